// The tree's joins as the main scene's own wiring sets them up: a finish holds the next hint
// back, and the seventh tree brings the clothes back to the HUD and to the shop.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "engine/backend/sdl/offscreen.h"
#include "fixture.h"
#include "game/interface.h"
#include "game/smart_finger.h"
#include "game/treebeets.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_shop.h"

using viewstest::kNoon;
using viewstest::Scene;

TEST_F(Scene, AFinishedTreeHoldsTheHintsBackAndTheSeventhBringsTheClothesBack) {
    launch(
        kNoon, [](ql::yasliLinks& l) { l = ql::wiredLinks(); },
        [this] {
            settings()["training"] = {
                {"numberTrain", 11}, {"trainComplete", true}, {"zeroTree", {true, true, true}}};
            settings()["layer"]["tree_count"] = 6;
        });
    auto& r = ql::R();
    ASSERT_TRUE(r.treebeets && r.treebeets->treeImg);
    ASSERT_TRUE(r.smart_finger);
    ASSERT_TRUE(r.interface && r.interface->btns.cloth);
    auto shop = r.controlwidget->get<ql::wgt_shop>("store");
    ASSERT_TRUE(shop && shop->tabs[1]);
    // As the tutorial leaves them: no clothes button, no clothes tab.
    r.interface->btns.cloth->off();
    shop->hideDressTab();
    engine->runFor(1000);

    r.treebeets->finishGrow(*r.treebeets->treeImg, false, nullptr);
    EXPECT_EQ(settings()["layer"]["tree_count"], 7);
    EXPECT_EQ(dynamic_cast<ql::smart_finger&>(*r.smart_finger).timeout,
              ql::smart_finger::kAfterTree)
        << "the next hint waits 4 s longer after a finish";

    engine->runFor(4600);
    auto cloth = r.interface->btns.cloth;
    EXPECT_TRUE(cloth->isVisible);
    EXPECT_TRUE(shop->tabs[1]->isVisible) << "the shop's clothes tab is back";
    // The badge sits 15 units inside the button's top-right corner, where the player sees it.
    std::shared_ptr<ql::alarmBadge> badge;
    for (const auto& a : r.interface->alarms)
        if (a->p.lock() == cloth) badge = a;
    ASSERT_TRUE(badge && badge->group);
    EXPECT_TRUE(badge->group->isVisible);
    ASSERT_TRUE(cloth->rectangle);
    const auto button = cloth->rectangle->contentBounds();
    const auto at = badge->group->localToContent(0, 0);
    EXPECT_NEAR(at.x, button.xMax - 15, 1);
    EXPECT_NEAR(at.y, button.yMin + 15, 1);

    const auto dir = std::filesystem::path(QL_TEST_TMP) / "views";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "cloth_badge.png").string();
    EXPECT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path));
    std::cout << "picture: " << path << "\n";
}
