#pragma once
// A headless engine on the generated art, a fresh registry with its image helper and common sheet
// list, and an in-memory settings record that the catalogue, the economy and the forest modules
// all read. The forest's services come with the real candy flights, tree rewards and token
// flights in the registry.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/runtime/engine.h"
#include "game/bobsreward.h"
#include "game/constdata.h"
#include "game/controlslots.h"
#include "game/currencyconvertor.h"
#include "game/forestservices.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/inventory.h"
#include "game/loaderscreen.h"
#include "game/modules.h"
#include "game/object_reward.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/sfx.h"
#include "game/spawner.h"
#include "game/tree_reward.h"
#include "game/treebeets.h"
#include "support/audio_recorder.h"
#include "support/controlquest_fake.h"
#include "support/controltutorial_fake.h"
#include "support/money_fixture.h"
#include "support/testdir.h"

namespace foresttest {

using nlohmann::json;

// The tutorial's stand-in, keeping the events it was handed.
struct Tutorial : testsupport::ControltutorialFake {
    bool event(const json& ev) override {
        events.push_back(ev);
        return ControltutorialFake::event(ev);
    }
    std::vector<json> events;
};

inline eng::EngineConfig engineConfig() {
    eng::EngineConfig c;
    c.resourceDir = QL_RES_DIR;
    c.unixStart = 1700000000;
    c.documentsDir = testsupport::testDir("forest", ".documents").string();
    return c;
}

class Forest : public ::testing::Test {
protected:
    void SetUp() override {
        e.addFrameListener(ql::enterframe_dispatch);
        ih = std::make_shared<ql::ImgHelper>();
        reg.registry().ih = ih;
        std::vector<ql::SheetSource> s = {"common_other", "common_1", "common_2", "common_3",
                                          "common_4",     "food",     "cloth",    "cloth_menu"};
        for (const char* a : {"res.common.other.other", "res.bird.birds", "res.bird.bird_2",
                              "res.bird.bird_common"})
            s.push_back(ql::SheetSource::record(a));
        sheets = std::make_shared<ql::sheetList>(ih->collectSheets("res.common", s));
        reg.registry().loadsheets = sheets;
        // The scene's list: the forest houses, the soils, then the common list.
        auto scene = ih->collectSheets("res", {ql::SheetSource::record("res.fone_opt.forest_house"),
                                               ql::SheetSource::record("res.tree.thesoil"),
                                               ql::SheetSource::record("res.tree.face")});
        scene.insert(scene.end(), sheets->begin(), sheets->end());
        sceneSheets = std::make_shared<ql::sheetList>(std::move(scene));

        // The real sounds and a recording tutorial.
        reg.registry().sfx = std::make_shared<ql::sfx>(e.audio());
        reg.registry().sfx->loadSounds(ql::sfx::catalogue());
        audio.calls.clear();
        reg.registry().controltutorial = tutorialGoal;
        // The registry holds this fixture's catalogue and economy (not owned).
        reg.registry().constdata = std::shared_ptr<ql::constdata>(std::shared_ptr<void>(), &cd);
        reg.registry().modules = std::shared_ptr<ql::modules>(std::shared_ptr<void>(), &md);
        cd.set_difficulty_level();
    }

    // The forest services over this fixture, its taps recorded; the flights are the real ones.
    ql::ForestServices services() {
        // The registry holds this fixture's catalogue and economy (not owned), as the game's
        // holds its own; the settings are already the registry's.
        reg.registry().constdata = std::shared_ptr<ql::constdata>(std::shared_ptr<void>(), &cd);
        reg.registry().modules = std::shared_ptr<ql::modules>(std::shared_ptr<void>(), &md);
        installFlights();
        ql::ForestServices f;
        f.appendTouch = [this](const std::shared_ptr<eng::DisplayObject>& o,
                               std::function<void()> onTap) {
            taps.push_back({o, std::move(onTap)});
        };
        return f;
    }

    // The real flights in the registry: candies to the balance, the tree's picture rewards and
    // the ether tokens (held by a recording ether), the boosters they credit recorded by name.
    void installFlights() {
        if (candyFlights) return;
        auto& r = reg.registry();
        money = testsupport::installMoney({{"candys", "0"}});
        r.spawner = std::make_shared<ql::Spawner>(
            *ih, ih->collectSheets("res.common", ql::loaderscreen::sources()));
        flightLayer = eng::newGroup(&e.stage());
        r.bobsreward = candyFlights = std::make_shared<ql::bobsreward>();
        candyFlights->init({}, flightLayer);
        r.treebeets = std::make_shared<ql::treebeets>();
        r.treebeets->rewards = treeRewards = std::make_shared<ql::tree_reward>();
        rewardLayer = eng::newGroup(&e.stage());
        treeRewards->init(sheets, rewardLayer);
        r.object_reward = std::make_shared<ql::object_reward>();
        r.object_reward->init(rewardLayer);
        r.controlquest = heldEther;
        r.controlslots = std::make_shared<ql::controlslots>();
        r.controlslots->append("booster", [this](const ql::SignalEvent& s) {
            creditedBoosters.push_back(s.params.value("product", std::string()));
        });
    }

    // The candies claimed for the flights since `before` (the balance's candies in flight).
    std::string claimedSince(const std::string& before) const {
        return ql::currencyconvertor::subtract_str_str(money->candiesInFlight, before);
    }
    // Runs 800 ms of frames, time for all of a claim's pieces to leave (50 ms apart, 14 at most);
    // the point each piece showed at first, in leaving order. The flights' hidden templates stay.
    std::vector<eng::Point> candyStarts() {
        std::vector<eng::Point> starts;
        std::vector<const eng::DisplayObject*> seen;
        for (int f = 0; f < 48; ++f) {
            e.step(1000.0 / 60);
            for (const auto& c : flightLayer->children()) {
                if (!c->isVisible || std::find(seen.begin(), seen.end(), c.get()) != seen.end())
                    continue;
                seen.push_back(c.get());
                starts.push_back({c->x, c->y});
            }
        }
        return starts;
    }
    // The claim flies `pieces` candies, each leaving from `from` give or take the 20 units it is
    // scattered by.
    void expectCandiesLeaveFrom(eng::Point from, std::size_t pieces) {
        const auto starts = candyStarts();
        ASSERT_EQ(starts.size(), pieces);
        for (const auto& p : starts) {
            EXPECT_NEAR(p.x, from.x, 21);
            EXPECT_NEAR(p.y, from.y, 21);
        }
    }

    // Whole seconds of game time, one frame each, so one-shot timer chains fire on time.
    void secondsPass(int n) {
        for (int i = 0; i < n; ++i) e.step(1000);
    }

    // The tap handler registered for an object.
    std::function<void()> tapOf(const eng::DisplayObject* o) const {
        for (const auto& [obj, fn] : taps)
            if (obj.get() == o) return fn;
        return {};
    }

    // The registry's settings module holds the record, so modules that read the registry (the
    // background strips) see the same settings.
    json& makeSettings() {
        dir = testsupport::freshDir("forest");
        inv = std::make_shared<ql::inventory>(dir, "salt");
        reg.registry().inventory = inv;
        reg.registry().GD = std::make_shared<ql::globdata>(dir, *inv);
        json& s = reg.registry().GD->settings;
        s = {{"lang", "en"},
             {"levels_egg", {{"pok1", 1}}},
             {"layer", {{"tree_count", 3}, {"lasttree", json::array()}}},
             {"buddy_to_tree", json::object()},
             {"buddy_house", json::array()},
             {"candy_for_lack_of", "0"}};
        return s;
    }

    eng::Engine e{engineConfig()};
    testsupport::AudioRecorder audio{e.audio()};
    ql::RegistryScope reg;
    std::shared_ptr<ql::ImgHelper> ih;
    std::shared_ptr<ql::sheetList> sheets, sceneSheets;
    std::filesystem::path dir;
    std::shared_ptr<ql::inventory> inv;
    json& settings = makeSettings();
    ql::constdata cd;
    ql::modules md;

    std::vector<std::pair<std::shared_ptr<eng::DisplayObject>, std::function<void()>>> taps;
    std::shared_ptr<ql::controlmoney> money;
    std::shared_ptr<ql::bobsreward> candyFlights;
    std::shared_ptr<ql::tree_reward> treeRewards;
    eng::GroupPtr flightLayer, rewardLayer;  // the candies'; the other rewards'
    std::shared_ptr<testsupport::ControlquestFake> heldEther =
        std::make_shared<testsupport::ControlquestFake>();
    std::vector<std::string> creditedBoosters;  // the products credited, in order
    std::shared_ptr<Tutorial> tutorialGoal = std::make_shared<Tutorial>();
    std::vector<json>& tutorial = tutorialGoal->events;
    ql::ScopedPlayerEventRecorder hub;
    // The player events sent, by name.
    std::vector<std::string> events() const { return hub.names(); }
    // The catalogue sounds played, by id.
    std::vector<std::string> sounds() const { return audio.soundIds(); }
};

}  // namespace foresttest
