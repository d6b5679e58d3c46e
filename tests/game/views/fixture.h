#pragma once
// The main scene as the game builds it: the real start-up on a headless engine over a documents
// folder of the test's own, then the scene entered as the loading scene enters it, with links to
// recording stand-ins for the modules around it. A later launch keeps the folder.

#include <gtest/gtest.h>

#include "support/testdir.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/async_write.h"
#include "engine/io/files.h"
#include "engine/runtime/engine.h"
#include "game/adsapi.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/main.h"
#include "game/modules.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/views/yasli.h"
#include "game/watchdog.h"

namespace viewstest {

// 2024-03-10 12:00:00 UTC, far from any year end.
constexpr int64_t kNoon = 1710072000;

// What the stand-ins were asked, in order.
struct Calls {
    std::vector<std::string> seen;
    void operator()(std::string what) { seen.push_back(std::move(what)); }
    int count(const std::string& what) const {
        int n = 0;
        for (const auto& s : seen) n += s == what;
        return n;
    }
};

class Scene : public ::testing::Test {
protected:
    // The game's own build steps over the recording links: the scene as the game
    // assembles it, for the pictures and the layout audit.
    static void gameSteps(ql::yasliLinks& l) {
        for (auto& [n, s] : ql::wiredLinks().steps) l.steps[n] = s;
    }
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        docs = testsupport::freshDir("views", ".documents");
    }
    void TearDown() override { quit(); }

    // Starts the game at `clock` and enters the main scene with the links `adjust` leaves.
    void launch(int64_t clock = kNoon, const std::function<void(ql::yasliLinks&)>& adjust = {},
                const std::function<void()>& beforeScene = {}) {
        quit();
        engine = std::make_unique<eng::Engine>(eng::EngineConfig{
            .resourceDir = QL_RES_DIR, .documentsDir = docs.string(), .unixStart = clock});
        reg = std::make_unique<ql::RegistryScope>();
        ql::start(*engine);
        links = recordingLinks();
        if (adjust) adjust(links);
        engine->scenes().registerScene(ql::yasli::kName,
                                       [this] { return std::make_unique<ql::yasli>(links); });
        // What the loading scene does before it opens the main scene.
        ql::clean_scene();
        ql::R().modules->time_off_game();
        if (beforeScene) beforeScene();
        engine->scenes().gotoScene(ql::yasli::kName);
        scene = dynamic_cast<ql::yasli*>(engine->scenes().current());
        ASSERT_TRUE(scene);
    }
    void quit() {
        if (!engine) return;
        eng::AsyncWriter::shared().waitIdle();
        scene = nullptr;
        engine.reset();
        reg.reset();
    }
    // Lets every save handed over reach the disk and report back.
    void settle() { eng::AsyncWriter::shared().waitIdle(); }

    ql::yasliLinks recordingLinks() {
        ql::yasliLinks l;
        l.timespec = [this](int64_t away) { calls("timespec " + std::to_string(away)); };
        return l;
    }

    eng::Json& settings() { return ql::R().GD->settings; }
    // An advert covers the game, as the advertising service says.
    void showAdvert(bool on) { ql::R().adsapi->flag_show = on; }
    // Whether the window queue holds an entry with that id.
    bool queued(const std::string& id) const {
        const auto& data = ql::R().watchdog->data;
        return std::any_of(data.begin(), data.end(), [&](const auto& w) { return w.id == id; });
    }
    const eng::Json* item(const std::string& key) { return ql::R().inventory->getItemValue(key); }
    std::string file(const char* name) { return eng::readText(docs / name).value_or(""); }

    eng::ScopedLogCapture quiet;  // the start-up's lines
    std::filesystem::path docs;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<ql::RegistryScope> reg;
    ql::yasliLinks links;
    ql::yasli* scene = nullptr;
    Calls calls;
};

}  // namespace viewstest
