// Off-screen pictures of the HUD over the main scene as the game builds it, with each strip open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/backend/sdl/offscreen.h"
#include "fixture.h"
#include "game/interface.h"
#include "game/scrollmenu.h"
#include "support/picture_fixture.h"

using namespace viewstest;

namespace {

class HudPicture : public Scene {
protected:
    // The game's own links for every module of this build, the recording ones for the rest.
    void launchWithHud(const std::function<void()>& beforeScene = {}) {
        launch(
            kNoon,
            [](ql::yasliLinks& l) {
                for (auto& [n, s] : ql::wiredLinks().steps) l.steps[n] = s;
            },
            beforeScene);
        hud = ql::R().interface.get();
        ASSERT_TRUE(hud && hud->inter_menu);
    }
    std::string shoot(const std::string& name) {
        auto dir = std::filesystem::path(QL_TEST_TMP) / "hud";
        std::filesystem::create_directories(dir);
        auto path = (dir / (name + ".png")).string();
        EXPECT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path));
        return path;
    }
    ql::interface* hud = nullptr;
};

}  // namespace

TEST_F(HudPicture, EachStripOpenOverTheMainScene) {
    launchWithHud([this] {
        auto& s = settings();
        s["training"]["numberTrain"] = 10;
        s["training"]["trainComplete"] = true;
        auto& inv = *ql::R().inventory;
        inv.setItemValue("candys", "250000");
        inv.setItemValue("rubies", 35);
        for (const char* k : {"food_1", "food_2", "food_3", "cloth_1", "cloth_2", "egg_1c"})
            inv.setItemValue(k, true);
        inv.setItemValue("skip_time", 3);
        inv.setItemValue("boost_berry", 1);
    });
    engine->runFor(1000);
    shoot("hud_closed");
    for (const char* kind : {"food", "cloth", "eggs", "booster"}) {
        hud->btns.get(kind)->onRelease();
        engine->runFor(600);
        shoot(std::string("hud_") + kind);
    }
}
