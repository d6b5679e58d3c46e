#include "game/widgets/wgt_tutorialbonus.h"

#include "engine/skeleton/animation.h"
#include "engine/skeleton/animation_state.h"
#include "game/imghelper_anim.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/backend/sdl/offscreen.h"
#include "engine/runtime/engine.h"
#include "game/imghelper_text.h"
#include "game/loaderscreen.h"
#include "game/main.h"
#include "game/ql.h"
#include "game/sfx.h"
#include "game/watchdog.h"
#include "support/png_reader.h"
#include "support/testdir.h"
#include "support/window_fixture.h"

namespace {

class TutorialBonus : public ::testing::Test {
protected:
    void SetUp() override {
        windowtest::boot(engine, layer, docs);
        bonus = ql::R().controlwidget->get<ql::wgt_tutorialbonus>("tutorialbonus");
        ASSERT_TRUE(bonus);
    }
    void TearDown() override {
        bonus.reset();
        ql::R() = ql::QL{};
        engine.reset();
    }
    // Queued and opened as the tutorial does it.
    void open(const ql::TutorialBonusParams& p) {
        auto w = bonus;
        ql::R().watchdog->appendEnd({.id = "tutorialbonus", .void_ = [w, p] { w->show(p); }});
    }
    std::string countText() const {
        auto t = std::dynamic_pointer_cast<eng::Text>(bonus->countText);
        return t ? t->text() : "";
    }
    std::filesystem::path docs = testsupport::freshDir("widgets", "bonus");
    std::unique_ptr<eng::Engine> engine;
    std::shared_ptr<eng::Group> layer;
    std::shared_ptr<ql::wgt_tutorialbonus> bonus;
};

}  // namespace

// The count shows as "+N" in the given colour, white without one; the claim closes the window,
// its entry has left the queue when the callback runs, and the queue's next window waits 2000 ms.
TEST_F(TutorialBonus, TheClaimClosesTheWindowBeforeItsCallbackRuns) {
    bool queuedAtCallback = true;
    open({.item = "ic_skipads_wgt", .count = 1, .h = "Hurray!", .d = "Skip ads", .callback = [&] {
              queuedAtCallback = ql::R().watchdog->checkWgtToList("tutorialbonus");
          }});
    engine->runFor(100);
    ASSERT_TRUE(bonus->isOpen());
    EXPECT_EQ(countText(), "+1");
    auto t = std::dynamic_pointer_cast<eng::Text>(bonus->countText);
    ASSERT_TRUE(t);
    EXPECT_FLOAT_EQ(t->fill.r, 1.f) << "white without a colour";

    bool nextOpened = false;
    ql::R().watchdog->appendEnd({.id = "other", .void_ = [&] { nextOpened = true; }});
    bonus->claim();
    EXPECT_FALSE(bonus->isOpen());
    EXPECT_FALSE(queuedAtCallback);
    engine->runFor(1900);
    EXPECT_FALSE(nextOpened);
    engine->runFor(200);
    EXPECT_TRUE(nextOpened);

    ql::R().watchdog->delete_("other");
    engine->runFor(2100);
    open({.item = "ic_skiptime_wgt",
          .count = 3,
          .color_count = {{137, 8, 173}},
          .h = "Hurray!",
          .d = "Skip time"});
    engine->runFor(2100);
    ASSERT_TRUE(bonus->isOpen());
    EXPECT_EQ(countText(), "+3");
    t = std::dynamic_pointer_cast<eng::Text>(bonus->countText);
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->fill.r, 137 / 255.0, 1e-3);
    EXPECT_NEAR(t->fill.b, 173 / 255.0, 1e-3);

    // Drawn: the window's green just inside its left edge, halfway down.
    const auto path = (docs / "bonus.png").string();
    ASSERT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path));
    testpng::Png png(path);
    ASSERT_TRUE(png.ok());
    const auto& scr = engine->screen();
    const eng::Point p = bonus->window()->localToContent(-550 / 2.0 + 12, 0);
    const auto px = png.at(static_cast<int>((p.x - scr.screenOriginX) * scr.scale),
                           static_cast<int>((p.y - scr.screenOriginY) * scr.scale));
    EXPECT_NEAR(px[0], 124, 12);
    EXPECT_NEAR(px[1], 202, 12);
    EXPECT_NEAR(px[2], 23, 12);
    // The claim button is centred on the window.
    const eng::Point c = bonus->button->localToContent(bonus->button->width() / 2, 0);
    const eng::Point w = bonus->window()->localToContent(0, 0);
    EXPECT_NEAR(c.x, w.x, 2);
}

// The reward box's effect stands behind the icon with an empty "item" slot; it starts at 0.1,
// waits 200 ms, grows to 1 in 400 ms, plays "04_idle" after its entrance, and leaves with the
// window (its per-frame update too).
TEST_F(TutorialBonus, TheEffectPopsInLateAndLeavesWithTheWindow) {
    ql::R().watchdog->appendStart(ql::controlwidget::entry(
        "tutorialbonus",
        {{"item", "ic_skipads_wgt"}, {"count", 3}, {"color_count", {137, 8, 173}}}));
    ASSERT_TRUE(bonus->isOpen());
    ASSERT_TRUE(bonus->effect && bonus->anim);
    auto t = std::dynamic_pointer_cast<eng::Text>(bonus->countText);
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->fill.r, 137 / 255.0, 1e-3) << "the record's colour reaches the count";
    EXPECT_LT(bonus->effect->indexInParent(), bonus->icon->parent()->indexInParent())
        << "behind the icon";
    EXPECT_DOUBLE_EQ(bonus->effect->y, -677 / 2.0 + 310) << "in the window, 310 units down";
    EXPECT_DOUBLE_EQ(bonus->effect->xScale, 0.1);
    engine->runFor(190);
    EXPECT_DOUBLE_EQ(bonus->effect->xScale, 0.1) << "still waiting";
    engine->runFor(450);
    EXPECT_DOUBLE_EQ(bonus->effect->xScale, 1);
    ASSERT_TRUE(bonus->anim->state);
    engine->runFor(5000);
    auto track = bonus->anim->state->getCurrent(0);
    ASSERT_TRUE(track && track->animation());
    EXPECT_EQ(track->animation()->name(), "04_idle");
    auto effect = bonus->effect;
    bonus->claim();
    EXPECT_TRUE(effect->removed());
    EXPECT_FALSE(bonus->anim);
}
