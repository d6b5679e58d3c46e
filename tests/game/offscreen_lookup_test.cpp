// What a player would see of the generated art: a sheet frame and a loose picture drawn by the
// game's lookup and rendered off screen show their pictures in place, as the generator drew them.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <filesystem>

#include "engine/backend/sdl/offscreen.h"
#include "support/drawn_frame.h"
#include "support/sheet_catalogue.h"
#include "support/testdir.h"

using assetstest::SheetCatalogue;

TEST_F(SheetCatalogue, ASheetFrameAndALoosePictureRenderAsDrawnAndInPlace) {
    struct Case {
        const char* name;
        double x, y;
    };
    // A sheet frame and a loose picture.
    const Case cases[] = {{"oldman", 100, 120}, {"iconRate", 420, 20}};
    std::vector<std::shared_ptr<eng::Image>> shown;
    for (const auto& c : cases) {
        auto img = ih->findInSheets(c.name, loadsheets, c.x, c.y, &engine->stage());
        ASSERT_TRUE(img) << c.name;
        shown.push_back(img);
    }
    const auto path = testsupport::freshDir("assets") / "shot.png";
    ASSERT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path.string()));

    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_TRUE(loaded);
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_TRUE(s);
    auto at = [&](double x, double y) {
        const auto* p = static_cast<const uint8_t*>(s->pixels) + int(y) * s->pitch + int(x) * 4;
        return std::array<uint8_t, 3>{p[0], p[1], p[2]};
    };
    drawntest::DrawnFrames frames;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto& img = shown[i];
        // A point of the picture the generator drew opaque, where the lookup put it.
        const double u = 0.5, v = 0.35;
        const auto drawn = frames.at(cases[i].name, u, v);
        ASSERT_TRUE(drawn && (*drawn)[3] == 255);
        const auto got = at(cases[i].x + img->width() * u, cases[i].y + img->height() * v);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[size_t(k)], (*drawn)[size_t(k)], 2);
        // Just left of it, the black of the empty screen.
        EXPECT_EQ(at(cases[i].x - 2, cases[i].y + img->height() / 2),
                  (std::array<uint8_t, 3>{0, 0, 0}));
    }
    SDL_FreeSurface(s);
}
