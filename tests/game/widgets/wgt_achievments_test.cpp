#include "game/widgets/wgt_achievments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/backend/sdl/offscreen.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper_buttons.h"
#include "game/loaderscreen.h"
#include "game/main.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/sfx.h"
#include "game/src/achievement.h"
#include "game/watchdog.h"
#include "support/goal_scene.h"
#include "support/layout_audit.h"
#include "support/testdir.h"
#include "support/window_fixture.h"

namespace {

using eng::Json;

class AchievementsWindow : public ::testing::Test {
protected:
    void SetUp() override { boot(); }
    void TearDown() override {
        window.reset();
        ql::R() = ql::QL{};
        engine.reset();
    }

    // The game as it starts, with the window registry of the main scene; the documents folder
    // stays between boots, so a second boot is a restart.
    void boot() {
        window.reset();
        layer.reset();
        ql::R() = ql::QL{};
        engine.reset();
        windowtest::boot(engine, layer, docs);
        window = ql::R().controlwidget->get<ql::wgt_achievments>("achievments");
        ASSERT_TRUE(window);
        parts = goalscene::build(*engine);
    }
    ql::controlmoney& money() { return *ql::R().controlmoney; }
    ql::controlshdrum& drum() { return *ql::R().controlshdrum; }
    // Where the level-up effects stand in the list, as the row heights they were asked at: the
    // effect's player puts it 200 units below.
    std::vector<double> effects() const {
        std::vector<double> at;
        for (const auto& c : window->list()->content().children())
            if (c->fields.count("animation_state")) at.push_back(c->y - 200);
        return at;
    }
    Json& progress() { return ql::R().GD->settings["achievement"]; }
    ql::achievement& ach() { return dynamic_cast<ql::achievement&>(*ql::R().achievement); }
    void set(const std::string& id, double value, int level) {
        progress()[id]["value"] = value;
        progress()[id]["level"] = level;
    }
    void openIt() {
        ql::R().watchdog->appendStart(ql::controlwidget::entry("achievments"));
        ASSERT_TRUE(window->isOpen());
        engine->runFor(1400);  // the jump, the pop-in and the slide
    }
    std::string text(const eng::Group& g) const {
        std::string all;
        std::function<void(const eng::Group&)> walk = [&](const eng::Group& gr) {
            for (const auto& c : gr.children()) {
                if (auto* t = dynamic_cast<const eng::Text*>(c.get())) all += t->text() + "|";
                if (c->isGroup()) walk(static_cast<const eng::Group&>(*c));
            }
        };
        walk(g);
        return all;
    }
    std::string shoot(const std::string& name) {
        auto dir = std::filesystem::path(QL_TEST_TMP) / "achievements";
        std::filesystem::create_directories(dir);
        auto path = (dir / (name + ".png")).string();
        EXPECT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path));
        return path;
    }

    eng::ScopedLogCapture quiet;
    std::filesystem::path docs = testsupport::freshDir("achievements", ".documents");
    std::unique_ptr<eng::Engine> engine;
    ql::RegistryScope reg;
    eng::GroupPtr layer;
    std::shared_ptr<ql::wgt_achievments> window;
    goalscene::Parts parts;
};

}  // namespace

// Where the list opens: at the top with nothing to claim, at the row before the first claimable
// one from row 4, at the end from row 8.
TEST_F(AchievementsWindow, TheListOpensAtTheFirstClaimableRow) {
    EXPECT_EQ(ql::wgt_achievments::scrollTarget(1), 0);
    EXPECT_EQ(ql::wgt_achievments::scrollTarget(3), 0);
    EXPECT_EQ(ql::wgt_achievments::scrollTarget(4), -290);
    EXPECT_EQ(ql::wgt_achievments::scrollTarget(7), -725);
    EXPECT_EQ(ql::wgt_achievments::scrollTarget(8), -725);
    EXPECT_EQ(ql::wgt_achievments::scrollTarget(10), -725);

    // The VIP clothes, owned from the first start on, count for the clothes track: left out here.
    progress()["open_dress"]["value"] = 0;
    openIt();
    EXPECT_EQ(window->firstClaimable(), 1);
    EXPECT_DOUBLE_EQ(window->list()->getContentPosition().y, 0);
    EXPECT_DOUBLE_EQ(window->window()->xScale, 1);
    EXPECT_TRUE(window->window()->isVisible);

    boot();
    progress()["open_dress"]["value"] = 0;
    set("distance", 150, 1);  // only the last row can be claimed
    openIt();
    EXPECT_EQ(window->firstClaimable(), 10);
    EXPECT_DOUBLE_EQ(window->list()->getContentPosition().y, -725);
}

TEST_F(AchievementsWindow, ProgressTexts) {
    using W = ql::wgt_achievments;
    EXPECT_EQ(W::progressText("distance", 40, 100), "40/100m");
    EXPECT_EQ(W::progressText("distance", 500, 1000), "0.5/1km");
    EXPECT_EQ(W::progressText("distance", 20, 1000), "0.02/1km");
    EXPECT_EQ(W::progressText("touch_drum", 500000, 5000000), "500000/5 mln");
    EXPECT_EQ(W::progressText("touch_drum", 4000, 5000), "4000/5000");
    EXPECT_EQ(W::progressText("daily", 7, 10), "7/10");
}

// A claim pays the level's rubies once, stores the drum style and asks the drum to redraw,
// rebuilds the row at the next level; a second tap does nothing, and after a restart the level
// stays claimed.
TEST_F(AchievementsWindow, AClaimPaysOnceAlsoAcrossARestart) {
    set("touch_drum", 6000, 2);
    ql::ScopedPlayerEventRecorder events;
    openIt();
    const auto* row = window->row("touch_drum");
    ASSERT_TRUE(row && row->claimable);
    EXPECT_FALSE(row->press->disableClick);
    EXPECT_NE(text(*row->group).find("5000/5000|"), std::string::npos) << text(*row->group);
    EXPECT_FALSE(window->row("daily")->claimable);
    EXPECT_TRUE(window->row("daily")->press->disableClick);

    ASSERT_EQ(parts.drumPicture(), "res/common/other/tex_bong_1.png");
    ASSERT_EQ(drum().state, "drummer");
    const auto press = row->press;
    press->onRelease(eng::TouchEvent{});
    press->onRelease(eng::TouchEvent{});  // the used button
    window->claim("touch_drum");          // and the new row, not claimable
    EXPECT_EQ(parts.tokens(), 5) << "5 rubies fly one by one";
    EXPECT_EQ(money().rubiesInFlight, 5);
    EXPECT_EQ(drum().state, "null") << "the drum slides out to change its picture";
    EXPECT_EQ(progress()["touch_drum"]["style"], 2);
    EXPECT_EQ(progress()["touch_drum"]["level"], 3);
    EXPECT_EQ(effects(), std::vector<double>{8 * 145});
    EXPECT_EQ(events.names(),
              (std::vector<std::string>{"window: open achievments", "achievments: get reward"}));
    engine->runFor(1500);
    EXPECT_EQ(drum().state, "drummer") << "and back in";
    EXPECT_EQ(parts.drumPicture(), "res/common/other/tex_bong_2.png");
    EXPECT_EQ(money().rubiesInFlight, 0) << "the rubies landed";
    row = window->row("touch_drum");
    EXPECT_FALSE(row->claimable);
    EXPECT_NE(text(*row->group).find("6000/50000|"), std::string::npos) << text(*row->group);

    ASSERT_TRUE(ql::R().GD->save());
    boot();
    EXPECT_EQ(progress()["touch_drum"]["level"], 3);
    openIt();
    EXPECT_FALSE(window->row("touch_drum")->claimable);
    window->claim("touch_drum");
    EXPECT_EQ(parts.tokens(), 0);
}

// A claim whose next goal is already met leaves the row claimable; after level 5 the row shows
// the last title and the tick; rubies fly in tokens worth 5 above 5, else 1.
TEST_F(AchievementsWindow, ClaimsUpToTheLastLevel) {
    set("pass_zones", 60, 1);
    openIt();
    const int worth[] = {1, 1, 5, 5, 5};
    const int tokens[] = {3, 5, 2, 5, 10};
    for (int level = 1; level <= 5; ++level) {
        ASSERT_TRUE(window->row("pass_zones")->claimable) << level;
        const int before = parts.tokens();
        const long long held = money().rubiesInFlight;
        window->claim("pass_zones");
        EXPECT_EQ(parts.tokens() - before, tokens[level - 1]);
        EXPECT_EQ(money().rubiesInFlight - held, worth[level - 1] * tokens[level - 1]);
    }
    EXPECT_EQ(ach().level("pass_zones"), 6);
    const auto* row = window->row("pass_zones");
    EXPECT_FALSE(row->claimable);
    EXPECT_FALSE(row->button) << "the tick stands in the button's place";
    EXPECT_NE(text(*row->group).find("Conqueror|"), std::string::npos) << text(*row->group);
    const int before = parts.tokens();
    window->claim("pass_zones");
    EXPECT_EQ(parts.tokens(), before);
}

// The window scrolled part way, as a player sees it.
TEST_F(AchievementsWindow, APictureScrolledPartWay) {
    set("grow_buddys", 4, 1);
    set("weekly", 1, 1);
    set("open_dress", 12, 3);
    set("open_food", 40, 6);
    set("touch_drum", 4200, 2);
    set("scavenge", 30, 3);
    if (ql::R().loaderscreen) ql::R().loaderscreen->hide();
    openIt();
    EXPECT_EQ(window->firstClaimable(), 3);
    window->list()->scrollToPosition({.y = -300, .time = 0});
    engine->runFor(100);
    const std::string path = shoot("achievements_window");
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(*engine, "achievments"), "");
    EXPECT_TRUE(std::filesystem::exists(path));
    std::cout << "picture: " << path << "\n";
}
