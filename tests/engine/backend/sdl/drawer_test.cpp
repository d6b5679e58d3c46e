// Multiply blending that is partly transparent darkens by only its part, off screen: flat tints
// and tinted pictures, as the weather's night and evening draw them.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/backend/sdl/offscreen.h"
#include "engine/runtime/engine.h"
#include "support/picture_fixture.h"

using namespace eng;
using sdltest::Rgba;

// Draws five side-by-side strips in Multiply mode over one backdrop, saves the rendered frame as a
// PNG, and reads it back to compare one pixel per strip with a blend computed on the CPU. The case
// table drives both the drawing and the checking loop, so a strip's position and alphas are the
// same in both.
TEST(OffscreenMultiply, ATranslucentMultiplyDarkensByItsAlpha) {
    auto dir = sdltest::tmpDir("multiply");
    // Every texel is white, so the fill colour alone sets the tint and one formula serves pictures
    // and rectangles.
    const std::string white = sdltest::writePicture(dir / "white.png", 8, 8, [](int, int) {
        return Rgba{255, 255, 255};
    });
    EngineConfig cfg;
    cfg.contentWidth = cfg.contentHeight = 100;
    // Pixel size equals content size, so a strip's content x is also its column in the saved
    // picture.
    cfg.pixelWidth = cfg.pixelHeight = 100;
    Engine e(cfg);
    Group* st = &e.stage();
    newRect(st, 0, 0, 100, 100)->setFillColor(0.5f, 0.5f, 1);

    struct Case {
        double x;
        bool picture;
        float fillAlpha;
        double alpha;
    };
    // The second and third cases swap which alpha is stronger, yet both multiply to 0.4 and expect
    // the same colour.
    const Case cases[] = {{0, false, 1, 1},
                          {20, false, 0.5f, 0.8},
                          {40, false, 0.8f, 0.5},
                          {60, true, 1, 0.5},
                          {80, true, 1, 1}};
    for (const Case& c : cases) {
        std::shared_ptr<DisplayObject> o;
        if (c.picture)
            o = newImage(st, white, 20, 100);
        else
            o = newRect(st, 0, 0, 20, 100);
        o->setPosition(c.x, 0);
        o->setFillColor(0.5f, 1, 0.25f, c.fillAlpha);
        o->alpha = c.alpha;
        o->blendMode = BlendMode::Multiply;
    }
    const std::string path = (dir / "multiply.png").string();
    ASSERT_TRUE(saveScreenshotPng(e.render(), e.screen(), path));
    sdltest::Picture pic(path);
    ASSERT_TRUE(pic.ok());
    const double under[3] = {0.5, 0.5, 1}, tint[3] = {0.5, 1, 0.25};
    for (const Case& c : cases) {
        // What lies beneath, times 1 - a + a x the tint.
        const double a = c.fillAlpha * c.alpha;
        Rgba want;
        int* channel[3] = {&want.r, &want.g, &want.b};
        for (int i = 0; i < 3; ++i)
            *channel[i] = static_cast<int>(std::lround(255 * under[i] * (1 - a + a * tint[i])));
        // Samples the middle of the 20-wide strip, clear of its neighbours' edges.
        const Rgba got = pic.at(static_cast<int>(c.x) + 10, 50);
        EXPECT_TRUE(sdltest::near(got, want, 3))
            << "at " << c.x << ": " << sdltest::str(got) << " wanted " << sdltest::str(want);
    }
}
