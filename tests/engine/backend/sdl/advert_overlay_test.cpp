// What the player sees of the desktop's advert: it covers the whole window, the game beneath
// included, with its countdown and its button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/sdl/offscreen.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "support/picture_fixture.h"

using namespace eng;

TEST(AdvertOverlay, CoversTheWindowWithItsCountdownAndButton) {
    auto dir = sdltest::tmpDir("advert");
    Engine e(EngineConfig{.pixelWidth = 432, .pixelHeight = 640, .documentsDir = dir.string()});
    e.device().installDesktop();
    newRect(&e.stage(), 0, 0, 768, 1136)->setFillColor(1, 1, 0);  // the game: yellow
    auto& ads = static_cast<DesktopAdverts&>(e.device().adverts());
    ads.start({}, nullptr);
    e.runFor(1100);
    ads.show(AdKind::Rewarded, "Udvoenie bobov");
    e.runFor(500);
    auto path = (dir / "advert.png").string();
    ASSERT_TRUE(saveScreenshotPng(e.render(), e.screen(), path));
    sdltest::Picture pic(path);
    ASSERT_TRUE(pic.ok());
    const double s = e.screen().scale;
    auto at = [&](double x, double y) { return pic.at(int(x * s), int(y * s)); };
    // No yellow anywhere along the edges and the middle.
    for (double y : {1.0, 300.0, 700.0, 1134.0})
        for (double x : {1.0, 384.0, 766.0})
            EXPECT_FALSE(sdltest::near(at(x, y), {255, 255, 0}, 40)) << x << "," << y;
    // The button: blue, three quarters down, in the middle.
    Bounds b{};
    for (auto& c : ads.overlay()->children())
        if (c->name == "advert button") b = c->contentBounds();
    EXPECT_TRUE(sdltest::near(at((b.xMin + b.xMax) / 2, b.yMin + 5), {51, 128, 230}, 6))
        << sdltest::str(at((b.xMin + b.xMax) / 2, b.yMin + 5));
    EXPECT_NEAR((b.xMin + b.xMax) / 2, 384, 1);
}

// The placement is the game's id of where the advert shows ("Udvoenie bobov"), no title for a
// player: the overlay says what the advert is, and the id goes to the log.
TEST(AdvertOverlay, TitlesTheAdvertForThePlayerAndLogsItsPlacement) {
    auto dir = sdltest::tmpDir("advert-title");
    ScopedLogCapture log;
    Engine e(EngineConfig{.pixelWidth = 432, .pixelHeight = 640, .documentsDir = dir.string()});
    e.device().installDesktop();
    auto& ads = static_cast<DesktopAdverts&>(e.device().adverts());
    ads.start({}, nullptr);
    e.runFor(1100);
    ads.show(AdKind::Rewarded, "Udvoenie bobov");
    e.runFor(100);
    ASSERT_NE(ads.overlay(), nullptr);
    std::vector<std::string> texts;
    for (auto& c : ads.overlay()->children())
        if (auto* t = dynamic_cast<Text*>(c.get())) texts.push_back(t->text());
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Rewarded video");
    for (const auto& t : texts) EXPECT_EQ(t.find("Udvoenie"), std::string::npos) << t;
    EXPECT_TRUE(log.contains("placement \"Udvoenie bobov\""));
}
