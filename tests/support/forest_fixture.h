#pragma once
// A headless engine on the generated art, a fresh registry with its image helper and common sheet
// list, and an in-memory settings record that the catalogue, the economy and the forest modules
// all read.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/forestservices.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/inventory.h"
#include "game/modules.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/sfx.h"
#include "support/audio_recorder.h"
#include "support/controltutorial_fake.h"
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

    // The forest services over this fixture, candy flights and rewards recorded.
    ql::ForestServices services() {
        // The registry holds this fixture's catalogue and economy (not owned), as the game's
        // holds its own; the settings are already the registry's.
        reg.registry().constdata = std::shared_ptr<ql::constdata>(std::shared_ptr<void>(), &cd);
        reg.registry().modules = std::shared_ptr<ql::modules>(std::shared_ptr<void>(), &md);
        ql::ForestServices f;
        f.appendTouch = [this](const std::shared_ptr<eng::DisplayObject>& o,
                               std::function<void()> onTap) {
            taps.push_back({o, std::move(onTap)});
        };
        f.pushBobsRewards = [this](const ql::BobsRewardParams& p) { flights.push_back(p); };
        f.rewardFromType = [this](const ql::RewardFromTypeParams& p) {
            rewards.push_back({p, e.clock().millis()});
        };
        return f;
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

    struct Reward {
        ql::RewardFromTypeParams params;
        double atMs = 0;
    };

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
    std::vector<ql::BobsRewardParams> flights;
    std::vector<Reward> rewards;
    std::shared_ptr<Tutorial> tutorialGoal = std::make_shared<Tutorial>();
    std::vector<json>& tutorial = tutorialGoal->events;
    ql::ScopedPlayerEventRecorder hub;
    // The player events sent, by name.
    std::vector<std::string> events() const { return hub.names(); }
    // The catalogue sounds played, by id.
    std::vector<std::string> sounds() const { return audio.soundIds(); }
};

}  // namespace foresttest
