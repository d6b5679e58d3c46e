// Pictures follow the content scale across the "@2x" threshold, also after they were drawn.
#include <gtest/gtest.h>

#include "engine/backend/sdl/offscreen.h"
#include "engine/display/assets.h"
#include "engine/display/object.h"
#include "support/picture_fixture.h"

using namespace eng;

// Draws one image at content scales 1, 2 and 1 again and checks the colour that comes out, with
// red in the plain file and blue in the "@2x" one. Textures picks the file for each handle from
// the scale, and the renderer has to notice when a handle it has already drawn now means another
// file. The handles stay the same throughout; only the files behind them change.
TEST(Rescale, CrossingTheThresholdChoosesOtherFilesAndTheDrawerReloadsThem) {
    auto dir = sdltest::tmpDir("rescale");
    auto& t = Textures::instance();
    t.setImageSuffix("@2x", 1.1);
    t.setContentScale(1);
    sdltest::writePicture(dir / "a.png", 4, 4, [](int, int) { return sdltest::Rgba{255, 0, 0}; });
    sdltest::writePicture(dir / "a@2x.png", 8, 8, [](int, int) {
        return sdltest::Rgba{0, 0, 255};
    });
    // Only a high-resolution file: it serves once loaded at a high scale.
    sdltest::writePicture(dir / "b@2x.png", 8, 8, [](int, int) {
        return sdltest::Rgba{0, 255, 0};
    });
    int a = t.acquire((dir / "a.png").string());
    ASSERT_GE(a, 0);
    EXPECT_EQ(t.info(a).pixelWidth, 4);

    // One renderer serves all three drawA calls, so it still holds the picture of the previous
    // scale when the next one is drawn. A new renderer per call would load afresh and prove
    // nothing about reloading.
    OffscreenRenderer off(8, 8);
    auto drawA = [&](double scale) {
        DrawList list;
        auto g = newGroup();
        auto img = make<Image>(g.get(), a, 0.0, 0.0, 1.0, 1.0, 4.0, 4.0);
        img->anchorX = img->anchorY = 0;
        g->draw(list, Affine{}, Color{}, 1);
        off.render(list, View{scale, 0, 0});
        auto path = (dir / "out.png").string();
        off.savePng(path);
        return sdltest::Picture(path).at(1, 1);
    };
    EXPECT_TRUE(sdltest::near(drawA(1), {255, 0, 0}));

    const uint64_t before = t.choiceGeneration();
    t.setContentScale(1.05);  // still below: nothing changes
    EXPECT_EQ(t.choiceGeneration(), before);
    t.setContentScale(2);
    EXPECT_GT(t.choiceGeneration(), before);
    EXPECT_EQ(t.info(a).pixelWidth, 8);
    // The size in content units stays: 8 pixels at two per unit are still 4 units.
    EXPECT_EQ(t.info(a).width, 4);
    EXPECT_TRUE(sdltest::near(drawA(2), {0, 0, 255}));
    int b = t.acquire((dir / "b.png").string());
    ASSERT_GE(b, 0);
    EXPECT_EQ(t.info(b).width, 4);

    t.setContentScale(1);
    EXPECT_EQ(t.info(a).pixelWidth, 4);
    EXPECT_EQ(t.info(b).pixelWidth, 8);  // no plain file to go back to
    EXPECT_EQ(t.info(b).width, 4);
    EXPECT_TRUE(sdltest::near(drawA(1), {255, 0, 0}));
}
