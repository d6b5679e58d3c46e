#pragma once
// The buddies on a headless engine over the generated art: a fresh registry with its image helper,
// the common sheets with the buddy parts and clothes, the catalogue and an in-memory settings
// record, a built walkable grid and a buddy manager in the main scene's layers. The random draws
// come from a generator the test seeds, or from a script of values the test sets.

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
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/inventory.h"
#include "game/stategrid.h"
#include "game/timercontrol.h"
#include "game/views/yasli.h"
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
        ql::CatalogueLinks cl;
        cl.settings = [this]() -> json& { return settings; };
        cl.getItemValue = [this](const std::string& k) { return inventory.value(k, json()); };
        cd.bind(std::move(cl));

        settings = {{"lang", "en"},
                    {"levels_egg", {{"pok1", 1}}},
                    {"training", {{"numberTrain", 16}, {"trainComplete", true}}},
                    {"layer", {{"tree_count", 3}, {"lasttree", json::array()}}},
                    {"buddys", json::array()}};
        inventory = {{"cloth_1", true}, {"cloth_2", true}, {"food_1", true}};

        grid.init_size_grid();
        grid.paramsZone.count_x = 30;
        grid.paramsZone.count_y = 32;
        grid.paramsZone.left_margin = 100;
        grid.paramsZone.top_margin = 280;
        grid.createArrayField("standart");

        manager = std::make_shared<ql::controlbuddy>(services());
        reg.registry().controlbuddy = manager;
        field = eng::newGroup(&e.stage());
        field->x = -3 * 257;  // the current tree spot on screen
        pok_group = eng::newGroup(field.get());
        int8group = eng::newGroup(field.get());
        front = eng::newGroup(&e.stage());
        data_to_sort = std::make_shared<ql::sortList>();
    }

    ql::BuddyServices services() {
        ql::BuddyServices s;
        s.settings = [this]() -> json& { return settings; };
        s.catalogue = [this]() -> ql::constdata& { return cd; };
        s.grid = [this] { return &grid; };
        s.playSound = [this](const std::string& id) { sounds.push_back(id); };
        s.vibrate = [this](const std::string& v) { vibrations.push_back(v); };
        s.pushEventPlayer = [this](const std::string& n, const json& p) {
            events.push_back({n, p});
        };
        s.getItemValue = [this](const std::string& k) { return inventory.value(k, json()); };
        s.tutorialEvent = [this](const json& ev) { tutorial.push_back(ev); };
        s.checkActive = [this](const json& r) { missions.push_back(r); };
        s.checkActiveAchievement = [this](const json& r) { achievements.push_back(r); };
        s.appendEther = [this](const std::string& a) { ether.push_back(a); };
        s.drumSpeed = [this] { return drum; };
        s.addPok = [this](const std::string& c) { forest.push_back(c); };
        return s;
    }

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
        settings["buddys"] = records;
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
    ql::RegistryScope reg;
    std::shared_ptr<ql::ImgHelper> ih;
    std::shared_ptr<ql::sheetList> sheets;
    json settings = json::object();
    json inventory = json::object();
    ql::constdata cd;
    ql::stategrid grid;
    std::mt19937 gen{20240310};
    std::deque<int> script;
    int drum = 1;

    std::shared_ptr<ql::controlbuddy> manager;
    std::shared_ptr<eng::Group> field, pok_group, int8group, front;
    std::shared_ptr<ql::sortList> data_to_sort;
    std::shared_ptr<Wishes> wishes = std::make_shared<Wishes>();
    std::shared_ptr<Walks> walks = std::make_shared<Walks>();
    std::shared_ptr<Bubbles> bubbles = std::make_shared<Bubbles>();
    std::shared_ptr<Touch> touch = std::make_shared<Touch>();

    std::vector<std::string> sounds, vibrations, ether;
    std::vector<std::pair<std::string, json>> events;
    std::vector<json> tutorial, missions, achievements;
    std::vector<std::string> forest;
};

}  // namespace buddytest
