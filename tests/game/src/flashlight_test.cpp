/*
 * Checks a spotlight that darkens the screen around a round hole and lets touches reach what lies
 * beneath only through that hole. A rectangle over the content area counts the events that arrive,
 * so blocking shows as counters that stay at zero. The picture is checked both as draw commands in
 * the overlay's render target and as pixels of a saved off-screen render.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>

#include "engine/backend/sdl/offscreen.h"
#include "engine/runtime/engine.h"
#include "game/src/flashlight.h"

using namespace ql;

namespace {

class SpotlightTest : public ::testing::Test {
protected:
    void SetUp() override {
        under = eng::newRect(&e.stage(), 0, 0, e.screen().contentWidth, e.screen().contentHeight);
        under->addTouchListener([this](eng::TouchEvent&) {
            ++touches;
            return true;
        });
        under->addTapListener([this](eng::TapEvent&) {
            ++taps;
            return true;
        });
    }
    // A whole tap at (x, y): began and ended.
    void tap(double x, double y) {
        // An unblocked listener gets two touch events and one tap event from this pair, hence the
        // expected counts of 2 and 1.
        e.injectTouch(eng::TouchPhase::Began, 1, x, y);
        e.injectTouch(eng::TouchPhase::Ended, 1, x, y);
    }
    int overlays() {
        int n = 0;
        for (auto& c : e.stage().children())
            n += dynamic_cast<eng::CanvasImage*>(c.get()) != nullptr;
        return n;
    }

    // Declared before the rectangle and the spotlight, so the engine is built first and destroyed
    // after both.
    eng::Engine e;
    std::shared_ptr<eng::Rect> under;
    int touches = 0, taps = 0;
    flashlight fl;
};

TEST_F(SpotlightTest, TouchesPassOnlyInsideTheHole) {
    fl.show(300, 400);
    // The hole has a radius of 100, and its edge counts as inside. The offset (-300, -400) lands
    // on the content origin, far from the hole.
    struct Case {
        double dx, dy;
        bool passes;
    } cases[] = {
        {0, 0, true},        {100, 0, true},  {0, -100, true}, {60, 80, true},  // exactly 100 away
        {101, 0, false},     {0, 101, false}, {72, 72, false},                  // 101.8
        {-300, -400, false},
    };
    for (const auto& c : cases) {
        touches = taps = 0;
        tap(300 + c.dx, 400 + c.dy);
        EXPECT_EQ(touches, c.passes ? 2 : 0) << c.dx << "," << c.dy;
        EXPECT_EQ(taps, c.passes ? 1 : 0) << c.dx << "," << c.dy;
    }
    fl.hide();
    touches = 0;
    tap(0, 0);
    EXPECT_EQ(touches, 2);
}

TEST_F(SpotlightTest, OneOverlayAtMostAndHideWithoutShow) {
    fl.hide();  // nothing to remove
    EXPECT_EQ(overlays(), 0);
    fl.show(100, 100);
    auto first = fl.overlay();
    fl.show(500, 700);
    EXPECT_EQ(overlays(), 1);
    EXPECT_TRUE(first->removed());
    // Later children are drawn in front, so the last child of the stage is the topmost one.
    EXPECT_EQ(e.stage().children().back(), fl.overlay());  // on top of everything
    touches = 0;
    tap(100, 100);  // the old hole is gone
    EXPECT_EQ(touches, 0);
    tap(500, 700);
    EXPECT_EQ(touches, 2);
    fl.hide();
    EXPECT_EQ(overlays(), 0);
    EXPECT_FALSE(fl.overlay());
}

TEST_F(SpotlightTest, TheOverlayIsACanvasOfTheDarkLayerAndAnErasingCircle) {
    fl.show(200, 300);
    const auto& s = e.screen();
    EXPECT_EQ(fl.overlay()->width(), s.visibleWidth);
    EXPECT_EQ(fl.overlay()->height(), s.visibleHeight);
    const eng::DrawList& list = e.render();
    ASSERT_EQ(list.targets.size(), 1u);
    const eng::RenderTarget& t = list.targets[0];
    EXPECT_EQ(t.texture, fl.overlay()->texture);
    EXPECT_EQ(t.version, fl.overlay()->version());
    ASSERT_EQ(t.content.cmds.size(), 2u);
    // The order matters: the dark layer is drawn first and the circle then erases from it. The
    // other way round, the layer would cover the hole.
    EXPECT_EQ(t.content.cmds[0].blend, eng::BlendMode::Normal);
    EXPECT_EQ(t.content.vertices[0].a, eng::toByte(0.8f));
    EXPECT_EQ(t.content.cmds[1].blend, eng::BlendMode::Erase);
    // The circle's centre, in the canvas's own units, is the point.
    eng::Bounds b = eng::Bounds::none();
    const auto& c = t.content.cmds[1];
    // Goes through the circle's own indices, because the vertex array also holds the dark layer's
    // vertices, which would widen the bounds.
    for (uint32_t i = 0; i < c.indexCount; ++i) {
        const auto& v =
            t.content.vertices[static_cast<size_t>(t.content.indices[c.firstIndex + i])];
        b.add(v.x, v.y);
    }
    // Canvas units count from the corner of the visible screen, so adding the screen origin gives
    // content coordinates again.
    EXPECT_NEAR((b.xMin + b.xMax) / 2 + s.screenOriginX, 200, 1e-3);
    EXPECT_NEAR((b.yMin + b.yMax) / 2 + s.screenOriginY, 300, 1e-3);
    EXPECT_NEAR(b.width(), 200, 1e-3);
    // The main list shows the canvas last, over the picture beneath.
    EXPECT_EQ(list.cmds.back().texture, fl.overlay()->texture);
}

// The picture, read back from an off-screen render: the screen beneath is darkened to a fifth
// everywhere except in the hole.
TEST_F(SpotlightTest, OffScreenPictureShowsTheHole) {
    // White gives the darkening a known result: under a layer of alpha 0.8, 255 falls to 0.2 x 255
    // = 51.
    under->setFillColor(1, 1, 1);
    fl.show(384, 568);
    auto path = (std::filesystem::path(QL_TEST_TMP) / "extras" / "spotlight.png").string();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(eng::saveScreenshotPng(e.render(), e.screen(), path));
    SDL_Surface* raw = IMG_Load(path.c_str());
    ASSERT_TRUE(raw);
    SDL_Surface* px = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    ASSERT_TRUE(px);
    auto red = [&](int x, int y) {
        // A row takes pitch bytes, which can be more than four per pixel, and RGBA32 stores red as
        // the first byte of a pixel.
        return static_cast<const uint8_t*>(px->pixels)[y * px->pitch + x * 4];
    };
    // Samples 90 from the centre lie inside the hole and the one at 115 outside, both well clear
    // of the edge at 100.
    struct Case {
        int x, y, value;
    } cases[] = {{384, 568, 255},      {384 + 90, 568, 255}, {384, 568 - 90, 255},
                 {384 + 115, 568, 51}, {10, 10, 51},         {700, 1100, 51}};
    for (const auto& c : cases) EXPECT_NEAR(red(c.x, c.y), c.value, 3) << c.x << "," << c.y;
    SDL_FreeSurface(px);
}

}  // namespace
