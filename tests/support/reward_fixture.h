#pragma once
// The reward windows' test bed: the game started headless with its window registry on a layer of
// the stage, the advert module started over the engine's scripted adverts (one rewarded video
// loaded), taps delivered as real touches, and a hand-driven advert stand-in for outcome orders
// the real service never produces.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/offscreen.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/services/device.h"
#include "game/adsapi.h"
#include "game/controlmoney.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/loaderscreen.h"
#include "game/main.h"
#include "game/ql.h"
#include "game/sfx.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_rewardframe.h"
#include "support/testdir.h"
#include "support/window_fixture.h"

namespace rewardtest {

// Adverts answered by hand: each show is recorded with its callbacks, which the test runs in any
// order and as often as it likes.
class HandAdverts : public ql::rewardAdverts {
public:
    bool isStarted = true, loaded = true;
    struct Show {
        std::string kind, placement;
        std::function<void()> ok, fail;
    };
    std::vector<Show> shows;
    bool started() const override { return isStarted; }
    bool isLoad(const std::string& kind) const override { return kind == "reward" && loaded; }
    void show_ads(const std::string& kind, const std::string& placement, std::function<void()> ok,
                  std::function<void()> fail) override {
        shows.push_back({kind, placement, std::move(ok), std::move(fail)});
    }
    void succeed(std::size_t i = 0) { shows.at(i).ok(); }
    void fail(std::size_t i = 0) { shows.at(i).fail(); }
};

class RewardBed : public ::testing::Test {
public:
    void SetUp() override {
        windowtest::boot(engine, layer, docs);
        ql::R().adsapi->init();
        engine->runFor(50);
        ASSERT_TRUE(ql::R().adsapi->isLoad("reward"));
    }
    void TearDown() override {
        ql::R() = ql::QL{};
        engine.reset();
    }

    eng::ScriptedAdverts& scripted() { return *engine->device().scriptedAdverts(); }
    eng::Json& settings() { return ql::R().GD->settings; }
    long long rubies() const { return ql::R().controlmoney->rubies; }
    std::string candies() const { return ql::R().controlmoney->candybobs.full; }
    // An inventory count; 0 when it is absent or not a number.
    double item(const std::string& key) const {
        const eng::Json* v = ql::R().inventory->getItemValue(key);
        return v && v->is_number() ? v->get<double>() : 0;
    }
    void setTickets(int n) { ql::R().inventory->setItemValue("skipads", n); }
    int tickets() const { return ql::wgt_rewardframe::tickets(); }
    // Opens the queue entry and lets the pop-in end.
    void openEntry(const ql::widgetEntry& entry) {
        ql::R().watchdog->appendStart(entry);
        engine->runFor(600);
    }
    // A finger down and up on the object's centre, then past the buttons' double-tap block.
    void tap(const eng::DisplayObject& obj) {
        const eng::Bounds b = obj.contentBounds();
        tapAt((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    void tapAt(double x, double y) {
        engine->injectTouch(eng::TouchPhase::Began, 7, x, y);
        engine->injectTouch(eng::TouchPhase::Ended, 7, x, y);
        engine->runFor(150);
    }
    // A touch on the dimmer beside the window.
    void tapDimmer(const ql::widgetModule& w) {
        const eng::Bounds b = w.dimmer()->contentBounds();
        tapAt(b.xMin + 5, b.yMin + 5);
    }
    bool queued(const std::string& id) const { return ql::R().watchdog->checkWgtToList(id); }
    // Renders the stage into build/tests/tmp/rewards/<name>.
    void picture(const std::string& name) {
        auto dir = std::filesystem::path(QL_TEST_TMP) / "rewards";
        std::filesystem::create_directories(dir);
        const auto path = (dir / name).string();
        ASSERT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path));
        std::cout << "picture: " << path << "\n";
    }

    eng::ScopedLogCapture log;
    std::filesystem::path docs = testsupport::freshDir("reward_windows", ".documents");
    std::unique_ptr<eng::Engine> engine;
    ql::RegistryScope reg;
    eng::GroupPtr layer;
};

}  // namespace rewardtest
