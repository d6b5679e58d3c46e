// What a player would see of the generated art: a sheet frame and a loose picture drawn by the
// game's lookup and rendered off screen show their panels in place and in their tint.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <filesystem>

#include "engine/backend/sdl/offscreen.h"
#include "support/sheet_catalogue.h"
#include "support/testdir.h"
#include "tools/assetgen/panel.h"

using assetstest::SheetCatalogue;

TEST_F(SheetCatalogue, ASheetFrameAndALoosePictureRenderInTheirTintAndPlace) {
    struct Case {
        const char* name;
        double x, y;
    };
    // Two of the frames the drawn art leaves as named panels: a sheet frame and a loose picture.
    const Case cases[] = {{"oldman", 100, 120}, {"other_extra_1", 420, 20}};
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
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto tint = assetgen::panelTint(cases[i].name);
        const auto& img = shown[i];
        // Inside the rim, above the label: the panel's own colour, where the lookup put it.
        EXPECT_EQ(at(cases[i].x + img->width() / 2, cases[i].y + 4),
                  (std::array<uint8_t, 3>{tint.r, tint.g, tint.b}));
        // Just left of it, the black of the empty screen.
        EXPECT_EQ(at(cases[i].x - 2, cases[i].y + img->height() / 2),
                  (std::array<uint8_t, 3>{0, 0, 0}));
    }
    SDL_FreeSurface(s);
}
