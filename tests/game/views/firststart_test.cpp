#include "game/views/firststart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/backend/sdl/offscreen.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/globdata.h"
#include "game/loaderscreen.h"
#include "game/main.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/sfx.h"
#include "support/layout_audit.h"
#include "support/testdir.h"

namespace {

// Stands for the main scene, which the intro only leads to.
struct MainStandIn : eng::Scene {};

class Intro : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<eng::Engine>(
            eng::EngineConfig{.resourceDir = QL_RES_DIR, .documentsDir = docs.string()});
        ql::start(*engine);
        engine->scenes().registerScene("views.yasli",
                                       [] { return std::make_unique<MainStandIn>(); });
        if (ql::R().loaderscreen) ql::R().loaderscreen->hide();
    }
    void TearDown() override {
        ql::R() = ql::QL{};
        engine.reset();
    }
    // A first start: the loading scene leads to the intro.
    ql::firststart* enter() {
        EXPECT_EQ(ql::R().GD->settings["start_count"], 1);
        for (int i = 0; i < 100 && engine->scenes().currentName() != ql::firststart::kName; ++i)
            engine->runFor(100);
        if (engine->scenes().currentName() != ql::firststart::kName) {
            engine->scenes().gotoScene(ql::firststart::kName);
            engine->runFor(50);
        }
        return dynamic_cast<ql::firststart*>(engine->scenes().find(ql::firststart::kName));
    }
    std::vector<std::string> introEvents() const {
        std::vector<std::string> out;
        for (const auto& n : events.names())
            if (n.rfind("intro: ", 0) == 0) out.push_back(n);
        return out;
    }
    std::string shoot(const std::string& name) {
        auto dir = std::filesystem::path(QL_TEST_TMP) / "intro";
        std::filesystem::create_directories(dir);
        auto path = (dir / (name + ".png")).string();
        EXPECT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path));
        // What a player sees: no text over another or drawn over; the rest is noted.
        EXPECT_EQ(layoutaudit::check(*engine, layoutaudit::screenSubject(*engine, "scene"),
                                     layoutaudit::sceneOptions()),
                  "")
            << path;
        return path;
    }

    eng::ScopedLogCapture quiet;
    std::filesystem::path docs = testsupport::freshDir("intro", ".documents");
    std::unique_ptr<eng::Engine> engine;
    ql::RegistryScope reg;
    ql::ScopedPlayerEventRecorder events;
};

}  // namespace

// Without a tap the three clips follow each other, each reported once, and the last picture of
// clip 3 stays.
TEST_F(Intro, TheClipsPlayInOrderAndTheLastPictureStays) {
    auto* intro = enter();
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->clip(), 1);
    EXPECT_EQ(intro->picture(), "pic_1");
    ASSERT_TRUE(intro->running()) << "the clip file was read";
    std::vector<std::string> pictures{"1 pic_1"};
    for (int i = 0; i < 600 && !(intro->clip() == 3 && intro->picture() == "pic_3"); ++i) {
        engine->runFor(50);
        const std::string now = std::to_string(intro->clip()) + " " + intro->picture();
        if (now != pictures.back()) {
            pictures.push_back(now);
            if (intro->clip() * 10 + intro->picture().back() - '0' <= 33)
                std::cout << "picture: "
                          << shoot("intro_clip_" + now.substr(0, 1) + "_" + intro->picture())
                          << "\n";
        }
    }
    EXPECT_EQ(pictures,
              (std::vector<std::string>{"1 pic_1", "1 pic_2", "1 pic_3", "2 pic_1", "2 pic_2",
                                        "2 pic_3", "3 pic_1", "3 pic_2", "3 pic_3"}));
    engine->runFor(5000);
    EXPECT_EQ(intro->clip(), 3);
    EXPECT_EQ(intro->picture(), "pic_3");
    EXPECT_EQ(engine->scenes().currentName(), ql::firststart::kName);
    EXPECT_EQ(introEvents(), (std::vector<std::string>{"intro: 1", "intro: 2", "intro: 3"}));
}

// The first tap freezes the clip, shows the spinner, drops the background and leaves 1000 ms
// later; a second tap in the wait changes nothing.
TEST_F(Intro, TheFirstTapLeavesAfterASecondAndLaterTapsAreIgnored) {
    auto* intro = enter();
    ASSERT_TRUE(intro);
    for (int i = 0; i < 400 && intro->clip() < 2; ++i) engine->runFor(50);
    ASSERT_EQ(intro->clip(), 2);
    const std::string picture = intro->picture();
    EXPECT_TRUE(intro->tap());
    EXPECT_TRUE(intro->leaving());
    EXPECT_FALSE(intro->tap());
    ASSERT_TRUE(intro->spinnerRing());
    EXPECT_TRUE(intro->background()->removed());
    engine->runFor(400);
    EXPECT_EQ(intro->picture(), picture) << "frozen";
    EXPECT_EQ(intro->clip(), 2);
    EXPECT_NE(intro->spinnerRing()->rotation, 0) << "the ring turns";
    std::cout << "picture: " << shoot("intro_leaving") << "\n";
    EXPECT_EQ(engine->scenes().currentName(), ql::firststart::kName);
    engine->runFor(700);
    EXPECT_EQ(engine->scenes().currentName(), "views.yasli");
    EXPECT_EQ(introEvents(), (std::vector<std::string>{"intro: 1", "intro: 2", "intro: tap play"}));
}

// With the music switched off the intro plays none.
TEST_F(Intro, NoMusicWhenItIsOff) {
    ql::R().sfx->stop(20);
    ql::R().GD->settings["musicOn"] = false;
    engine->scenes().removeScene(ql::firststart::kName);
    engine->scenes().gotoScene(ql::firststart::kName);
    engine->runFor(50);
    EXPECT_FALSE(ql::R().sfx->state(ql::R().sfx->main_theme));
}

// A second start goes to the main scene: the intro never shows again.
TEST_F(Intro, NotOnTheSecondStart) {
    ASSERT_TRUE(enter());
    ql::R().GD->save();
    ql::R() = ql::QL{};
    engine.reset();
    engine = std::make_unique<eng::Engine>(
        eng::EngineConfig{.resourceDir = QL_RES_DIR, .documentsDir = docs.string()});
    ql::start(*engine);
    engine->scenes().registerScene("views.yasli", [] { return std::make_unique<MainStandIn>(); });
    for (int i = 0; i < 100 && engine->scenes().currentName() != "views.yasli"; ++i)
        engine->runFor(100);
    EXPECT_EQ(ql::R().GD->settings["start_count"], 2);
    EXPECT_EQ(engine->scenes().currentName(), "views.yasli");
}

// The alternative intro: a tap moves to the next picture early, on the last one it leaves.
TEST_F(Intro, TheAlternativeIntroStepsOnTaps) {
    engine->scenes().gotoScene(ql::city::kName);
    engine->runFor(50);
    auto* c = dynamic_cast<ql::city*>(engine->scenes().find(ql::city::kName));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->picture(), "pic_1");
    c->tap();
    EXPECT_EQ(c->picture(), "pic_2");
    c->tap();
    EXPECT_EQ(c->picture(), "pic_3");
    c->tap();  // leaving replaces the scene, so `c` is gone after this
    EXPECT_NE(engine->scenes().currentName(), ql::city::kName);
    engine->runFor(3000);
    EXPECT_EQ(engine->scenes().currentName(), "views.yasli");
}
