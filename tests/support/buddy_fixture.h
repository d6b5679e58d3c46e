#pragma once
// The buddies on a headless engine over the generated art: a fresh registry with its image helper,
// the common sheets with the buddy parts and clothes, the catalogue, the registry's settings
// record and a fresh inventory, a built walkable grid and a buddy manager in the main scene's
// layers; the real sounds, haptics, event hub, drum and forest houses, and recording stand-ins
// for the goals. The random draws come from a generator the test seeds, or from a script of values
// the test sets.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/buddy/actionsbuddy.h"
#include "game/buddy/controlbuddy.h"
#include "game/constdata.h"
#include "game/controlshdrum.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/inventory.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/stategrid.h"
#include "game/statepanel.h"
#include "game/timercontrol.h"
#include "game/views/yasli.h"
#include "support/achievement_fake.h"
#include "support/audio_recorder.h"
#include "support/controlquest_fake.h"
#include "support/controltutorial_fake.h"
#include "support/missions_fake.h"
#include "support/testdir.h"

namespace buddytest {

using nlohmann::json;

// A food pile whose value the test sets.
class Pile : public ql::FoodPile {
public:
    Pile(std::string name, double value, eng::Point at = {300, 500}, bool booster = false)
        : name_(std::move(name)), value_(value), at_(at), booster_(booster) {}
    std::optional<int> update_value(int units) override {
        if (booster_) {
            value_ -= units;
            return std::nullopt;
        }
        const int taken = static_cast<int>(std::min<double>(units, std::max(0.0, value_)));
        value_ -= taken;
        return taken;
    }
    double current_value() const override { return value_; }
    eng::Point point() const override { return at_; }
    std::string name() const override { return name_; }
    bool booster() const override { return booster_; }

private:
    std::string name_;
    double value_;
    eng::Point at_;
    bool booster_;
};

// A bubble module that keeps only the states, as the tick and the actions read them.
class Bubbles : public ql::BuddyBubbles {
public:
    void init(std::shared_ptr<const ql::sheetList>, std::shared_ptr<eng::Group>) override {}
    ql::BubbleRecordPtr create(const std::shared_ptr<ql::buddy>&) override {
        return std::make_shared<ql::BubbleRecord>();
    }
    bool generate(ql::buddy& b) override {
        ++generated;
        if (!b.awish) {
            b.bubble->feature.reset();
            return true;
        }
        const std::string img = *b.awish == "eat" ? "food_1" : "cloth_2";
        const bool same = b.bubble->feature && b.bubble->feature->img == img;
        b.bubble->feature = ql::WishFeature{*b.awish, std::nullopt, img, 0.58};
        return !same;
    }
    void show(ql::buddy& b) override {
        ++shows;
        b.bubble->state = b.bubble->state == "show" ? "canshow" : "show";
        b.bubble->timeShow = 0;
    }
    void hide(ql::buddy& b, const std::string& state) override { b.bubble->state = state; }
    void destroy(const ql::BubbleRecordPtr& bubble) override {
        if (bubble && bubble->group) bubble->group->removeSelf();
    }
    void clearMemory() override {}
    int shows = 0, generated = 0;
};

// A wish module with one wish for every buddy and food found from a list of piles.
class Wishes : public ql::BuddyWishes {
public:
    void setAwishBuddy(ql::buddy& b) override { b.awish = wish; }
    bool findFood(ql::buddy& b) override {
        ++searches;
        if (piles.empty()) return false;
        b.item_target = piles.front();
        return true;
    }
    std::optional<std::string> wish = "eat";
    std::vector<ql::FoodPilePtr> piles;
    int searches = 0;
};

// A walker that records the walks asked for and sets the walk's state, as path making does.
class Walks : public ql::BuddyWalks {
public:
    struct Walk {
        ql::buddy* b;
        int target;
        std::string state;
    };
    void generatePath(ql::buddy& b, int target, const std::string& state) override {
        walks.push_back({&b, target, state});
        b.move_to = std::vector<ql::MoveTarget>{ql::MoveTarget(b.group->x + 36, b.group->y)};
        b.useAction("void");
        b.state = state;
    }
    // Every walk arrives at the next frame and the buddy stands.
    void walk(ql::controlbuddy& m) override {
        ++frames;
        if (!arrive) return;
        const auto list = m.listbuddys;
        for (const auto& b : list) {
            if (!b->move_to) continue;
            b->move_to.reset();
            b->useAction("stay");
        }
    }
    std::vector<eng::Point> route(int, int) override { return {}; }
    std::vector<Walk> walks;
    int frames = 0;
    bool arrive = true;
};

// Touch handling that counts the listeners a buddy holds.
class Touch : public ql::BuddyTouch {
public:
    void append(const std::shared_ptr<ql::buddy>& b) override {
        ++listeners[b.get()];
        ql::buddy* raw = b.get();
        b->removeTouch = [this, raw] { --listeners[raw]; };
    }
    std::map<ql::buddy*, int> listeners;
};

// The goals' stand-ins, keeping what each was handed.
struct Tutorial : testsupport::ControltutorialFake {
    bool event(const json& e) override {
        events.push_back(e);
        return ControltutorialFake::event(e);
    }
    std::vector<json> events;
};
struct Missions : testsupport::MissionsFake {
    void checkActive(const json& r) override { records.push_back(r); }
    std::vector<json> records;
};
struct Achievements : testsupport::AchievementFake {
    using AchievementFake::checkActiveAchievement;
    void checkActiveAchievement(const json& r) override { records.push_back(r); }
    std::vector<json> records;
};
struct Ether : testsupport::ControlquestFake {
    using ControlquestFake::appendEther;
    void appendEther(const std::optional<std::string>& action, std::optional<double>) override {
        actions.push_back(action.value_or(""));
    }
    std::vector<std::string> actions;
};

inline eng::EngineConfig engineConfig() {
    eng::EngineConfig c;
    c.resourceDir = QL_RES_DIR;
    c.unixStart = 1700000000;
    c.documentsDir = testsupport::testDir("buddy", ".documents").string();
    return c;
}

class Buddies : public ::testing::Test {
protected:
    void SetUp() override {
        e.addFrameListener(ql::enterframe_dispatch);
        ih = std::make_shared<ql::ImgHelper>();
        reg.registry().ih = ih;
        reg.registry().timercontrol = std::make_shared<ql::timercontrol>();
        std::vector<ql::SheetSource> s = {"common_other", "common_1", "common_2", "common_3",
                                          "common_4",     "cloth",    "food"};
        for (const char* a : {"res.common.other.other", "res.bird.bird_common", "res.bird.birds",
                              "res.bird.bird_1", "res.bird.bird_2", "res.bird.bird_3"})
            s.push_back(ql::SheetSource::record(a));
        sheets = std::make_shared<ql::sheetList>(ih->collectSheets("res.common", s));

        reg.registry().randomDraw = [this](int lo, int hi) { return draw(lo, hi); };
        auto& r = reg.registry();
        r.inventory = inventory;
        r.constdata = std::shared_ptr<ql::constdata>(std::shared_ptr<void>(), &cd);
        r.stategrid = std::shared_ptr<ql::stategrid>(std::shared_ptr<void>(), &grid);
        r.sfx = std::make_shared<ql::sfx>(e.audio());
        r.sfx->loadSounds(ql::sfx::catalogue());
        r.haptics.kind = ql::Haptics::Kind::Device;
        r.controlshdrum = drum;
        r.statepanel = houses;
        r.controltutorial = tutorialGoal;
        r.missions = missionsGoal;
        r.achievement = achievementsGoal;
        r.controlquest = etherGoal;

        settings = {{"lang", "en"},
                    {"levels_egg", {{"pok1", 1}}},
                    {"training", {{"numberTrain", 16}, {"trainComplete", true}}},
                    {"layer", {{"tree_count", 3}, {"lasttree", json::array()}}},
                    {"buddys", json::array()}};
        for (const char* item : {"cloth_1", "cloth_2", "food_1"}) stock(item, true);
        cd.set_difficulty_level();

        grid.init_size_grid();
        grid.paramsZone.count_x = 30;
        grid.paramsZone.count_y = 32;
        grid.paramsZone.left_margin = 100;
        grid.paramsZone.top_margin = 280;
        grid.createArrayField("standart");

        manager = std::make_shared<ql::controlbuddy>();
        reg.registry().controlbuddy = manager;
        field = eng::newGroup(&e.stage());
        field->x = -3 * 257;  // the current tree spot on screen
        pok_group = eng::newGroup(field.get());
        int8group = eng::newGroup(field.get());
        front = eng::newGroup(&e.stage());
        data_to_sort = std::make_shared<ql::sortList>();
    }

    // Sets an inventory entry; null removes it.
    void stock(const std::string& key, json value) {
        inventory->setItemValue(key, std::move(value));
    }
    json stocked(const std::string& key) const {
        const json* v = inventory->getItemValue(key);
        return v ? *v : json();
    }
    // The drum beaten `taps` times in the last second: its speed is floor(1.2 x taps) + 1.
    void drumTaps(int taps) { drum->count_taps = taps; }
    // The catalogue sounds played, by id, since the last `forgetSounds`.
    std::vector<std::string> sounds() const { return audio.soundIds(); }
    void forgetSounds() { audio.calls.clear(); }

    // The next random draw: a scripted value when one waits (clamped to the range), else the
    // seeded generator.
    int draw(int lo, int hi) {
        if (!script.empty()) {
            const int v = script.front();
            script.pop_front();
            return std::clamp(v, lo, hi);
        }
        return std::uniform_int_distribution<int>(lo, hi)(gen);
    }

    void initManager() { manager->init({sheets, pok_group, data_to_sort, int8group, front}); }
    // The manager with the standing companions, then the saved buddies loaded.
    void load(const json& records) {
        ql::gameSettings()["buddys"] = records;  // a test may have put game data in the registry
        manager->wishes = wishes;
        manager->walks = walks;
        manager->bubblebuddy = bubbles;
        manager->touchbuddy = touch;
        initManager();
        manager->loadBuddy();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.step(1000.0 / 60);
    }
    void waitMs(double ms) { e.runFor(ms); }

    // Whether a field point is the point of a free cell of the grid.
    bool onFreeCell(double x, double y) const {
        for (int id : grid.valid_cell) {
            const ql::GridNode* n = grid.node(id);
            if (!n) continue;
            if (x == n->x * 18 + 100 + 3 * 257 && y == n->y * 18 + 280) return true;
        }
        return false;
    }
    int eventCount(const std::string& name) const {
        int n = 0;
        for (const auto& [ev, p] : events) n += ev == name;
        return n;
    }

    eng::Engine e{engineConfig()};
    testsupport::AudioRecorder audio{e.audio()};
    ql::RegistryScope reg;
    std::shared_ptr<ql::ImgHelper> ih;
    std::shared_ptr<ql::sheetList> sheets;
    json& settings = ql::gameSettings();
    std::shared_ptr<ql::inventory> inventory =
        std::make_shared<ql::inventory>(testsupport::testDir("buddy", ".inventory"), "salt");
    ql::constdata cd;
    ql::stategrid grid;
    std::mt19937 gen{20240310};
    std::deque<int> script;
    std::shared_ptr<ql::controlshdrum> drum = std::make_shared<ql::controlshdrum>();
    // The forest houses a buddy goes home to.
    std::shared_ptr<ql::statepanel> houses = std::make_shared<ql::statepanel>();

    std::shared_ptr<ql::controlbuddy> manager;
    std::shared_ptr<eng::Group> field, pok_group, int8group, front;
    std::shared_ptr<ql::sortList> data_to_sort;
    std::shared_ptr<Wishes> wishes = std::make_shared<Wishes>();
    std::shared_ptr<Walks> walks = std::make_shared<Walks>();
    std::shared_ptr<Bubbles> bubbles = std::make_shared<Bubbles>();
    std::shared_ptr<Touch> touch = std::make_shared<Touch>();

    ql::ScopedPlayerEventRecorder hub;
    const std::vector<std::pair<std::string, json>>& events = hub.events;
    const std::vector<std::string>& vibrations = e.device().haptics;
    std::shared_ptr<Tutorial> tutorialGoal = std::make_shared<Tutorial>();
    std::shared_ptr<Missions> missionsGoal = std::make_shared<Missions>();
    std::shared_ptr<Achievements> achievementsGoal = std::make_shared<Achievements>();
    std::shared_ptr<Ether> etherGoal = std::make_shared<Ether>();
    std::vector<json>& tutorial = tutorialGoal->events;
    std::vector<json>& missions = missionsGoal->records;
    std::vector<json>& achievements = achievementsGoal->records;
    std::vector<std::string>& ether = etherGoal->actions;
};

}  // namespace buddytest
