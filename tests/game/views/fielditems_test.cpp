// The eggs and food piles in the real main scene: the start-up's controllers are started at
// their steps, the default egg hatches at a tap into a buddy of the manager, a food item handed
// over by the HUD's strip becomes a pile that a wishing buddy takes as its target, the scene's
// save writes the eggs that are left, and a candy on the meadow flies to the HUD's counter.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.h"
#include "game/bobsreward.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/spawnbuddy.h"
#include "game/controlbooster.h"
#include "game/controlegg.h"
#include "game/controlfood.h"
#include "game/controlmoney.h"
#include "game/imghelper_buttons.h"
#include "game/interface.h"
#include "game/views/wiring_creatures.h"

using namespace viewstest;

namespace {

// The recording links with the game's own steps.
void wired(ql::yasliLinks& l) {
    for (auto& [n, s] : ql::wiredLinks().steps) l.steps[n] = s;
}

}  // namespace

TEST_F(Scene, TheDefaultEggHatchesIntoABuddyAndIsNoLongerSaved) {
    launch(kNoon, wired, [this] {
        settings().erase("eggs");
        settings()["buddys"] = eng::Json::array();
    });
    auto& eggs = *ql::R().controlegg;
    auto& buddies = *ql::R().controlbuddy;
    ASSERT_EQ(eggs.listeggs.size(), 1u);
    const auto egg = eggs.listeggs[0];
    EXPECT_EQ(std::count(scene->data_to_sort->begin(), scene->data_to_sort->end(), egg->group), 1);
    const eng::Point at{egg->group->x, egg->group->y};
    ASSERT_TRUE(buddies.listbuddys.empty());

    ql::getPressButton(*egg->group)->onRelease({});
    ASSERT_EQ(buddies.listbuddys.size(), 1u);
    EXPECT_EQ(buddies.listbuddys[0]->params.name, "pok1");
    EXPECT_DOUBLE_EQ(buddies.listbuddys[0]->group->x, at.x);
    EXPECT_EQ(std::count(scene->data_to_sort->begin(), scene->data_to_sort->end(), egg->group), 0);
    engine->runFor(500);

    scene->savePoks(false);
    settle();
    EXPECT_EQ(settings()["eggs"], eng::Json::array());
    EXPECT_EQ(settings()["buddys"].size(), 1u);
}

TEST_F(Scene, FoodFromTheStripBecomesAPileThatAWishingBuddyTakes) {
    launch(kNoon, wired, [this] {
        settings()["eggs"] = eng::Json::array();
        settings()["buddys"] = {{{"color", "orange"}, {"level", 2}, {"current_exp", 0}}};
        ql::R().inventory->setItemValue("candys", "1000");
    });
    auto& buddies = *ql::R().controlbuddy;
    ASSERT_EQ(buddies.listbuddys.size(), 1u);
    auto b = buddies.listbuddys[0];
    // The buddy wishes for the first food.
    b->awish = "eat";
    ASSERT_TRUE(b->bubble);
    b->bubble->feature = ql::WishFeature{"eat", std::nullopt, "food_1", 0.58};

    ql::hudItem item;
    item.params.name = "food_1";
    item.params.price = "90";
    item.params.food_value = 10;
    item.at = eng::Point{400, 600};
    auto* taker = ql::R().interface->links().takers.food.get();
    ASSERT_TRUE(taker) << "the food strip hands its items to the food controller";
    taker->purjase(item);

    auto& food = *ql::R().controlfood;
    ASSERT_EQ(food.listfoods.size(), 1u);
    EXPECT_EQ(ql::R().controlmoney->candybobs.full, "910");
    EXPECT_EQ(b->item_target, ql::buddyView(food.listfoods[0])) << "the pile is its target";
    EXPECT_EQ(std::count(scene->data_to_sort->begin(), scene->data_to_sort->end(),
                         food.listfoods[0]->group),
              1);
}

TEST_F(Scene, TheBoostersMeadowFindsHungryBuddiesFreePilesAndPutsABerryUnderABuddy) {
    launch(kNoon, wired, [this] {
        settings()["eggs"] = eng::Json::array();
        settings()["buddys"] = {{{"color", "orange"}, {"level", 2}, {"current_exp", 0}},
                                {{"color", "orange"}, {"level", 3}, {"current_exp", 0}}};
        ql::R().inventory->setItemValue("candys", "1000");
    });
    auto& buddies = *ql::R().controlbuddy;
    ASSERT_EQ(buddies.listbuddys.size(), 2u);
    for (auto& b : buddies.listbuddys) {
        b->awish = "eat";
        ASSERT_TRUE(b->bubble);
        b->bubble->feature = ql::WishFeature{"eat", std::nullopt, "food_1", 0.58};
    }
    auto field = ql::meadowBoosterField();
    auto hungry = field->hungryBuddies();
    ASSERT_EQ(hungry.size(), 2u);
    EXPECT_EQ(hungry[0].wish, "food_1");
    EXPECT_FALSE(field->pileWithRoom("food_1")) << "no pile lies on the meadow yet";

    // A bought pile taken by both buddies still has room for a third; one of food_2 does not
    // count for food_1.
    ql::hudItem item;
    item.params.name = "food_1";
    item.params.price = "90";
    item.params.food_value = 10;
    item.at = eng::Point{400, 600};
    ql::R().interface->links().takers.food->purjase(item);
    auto& food = *ql::R().controlfood;
    ASSERT_EQ(food.listfoods.size(), 1u);
    EXPECT_TRUE(field->pileWithRoom("food_1"));
    EXPECT_FALSE(field->pileWithRoom("food_2"));
    food.listfoods[0]->params.maxbuddy = 2;
    EXPECT_FALSE(field->pileWithRoom("food_1")) << "both buddies head for it";
    EXPECT_TRUE(field->hungryBuddies().empty()) << "buddies with a target do not want to eat";

    // The berry dropped on a buddy: a 3-unit booster pile under it, its target, eaten at once.
    auto b = buddies.listbuddys[0];
    b->clearTarget();
    ASSERT_TRUE(b->buddy_gp);
    // The placeholder rig draws nothing here: a body to hit.
    eng::newRect(b->buddy_gp.get(), 0, -40, 80, 80);
    const eng::Bounds box = b->buddy_gp->contentBounds();
    const eng::Point at{(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2};
    ASSERT_TRUE(field->feedBerry(at, "sugarberry"));
    ASSERT_EQ(food.listfoods.size(), 2u);
    const auto& berry = food.listfoods[1];
    EXPECT_TRUE(berry->booster);
    EXPECT_EQ(berry->params.name, "sugarberry");
    EXPECT_DOUBLE_EQ(berry->params.current_value, 3);
    EXPECT_DOUBLE_EQ(berry->group->x, b->position().x);
    EXPECT_DOUBLE_EQ(berry->group->y, b->position().y + 40);
    EXPECT_EQ(b->item_target, ql::buddyView(berry));
    EXPECT_EQ(b->state, "eat");
    // Nothing under an empty point.
    EXPECT_FALSE(field->feedBerry({-500, -500}, "sugarberry"));
    EXPECT_EQ(food.listfoods.size(), 2u);
}

// A candy on the meadow lies in the scene's depth sort; tapped, it flies to the HUD's candy
// counter, leaves the sort, credits its value and bounces the counter as it lands.
TEST_F(Scene, AGroundCandyIsDepthSortedAndLandsOnTheHudsCandyCounter) {
    launch(kNoon, wired, [this] {
        settings()["eggs"] = eng::Json::array();
        ql::R().inventory->setItemValue("candys", "100");
    });
    auto& panel = *ql::R().interface->inter_menu;
    ASSERT_TRUE(panel.candybobs && panel.candybobs->icon);
    const auto& icon = *panel.candybobs->icon;
    auto sorted = [this](const eng::ObjectPtr& o) {
        return std::count(scene->data_to_sort->begin(), scene->data_to_sort->end(), o);
    };
    auto candy =
        ql::R().bobsreward->toTheGround({140, 300}, {300, 500}, panel.getPositionCandy(), "25");
    ASSERT_TRUE(candy);
    EXPECT_EQ(sorted(candy), 1) << "lying on the meadow";
    engine->runFor(900);  // it falls and rests
    ql::getPressButton(*candy)->onRelease({});
    double biggest = icon.xScale;
    for (int f = 0; f < 60; ++f) {
        engine->step(1000.0 / 60);
        biggest = std::max(biggest, icon.xScale);
    }
    EXPECT_EQ(sorted(candy), 0) << "landed";
    EXPECT_EQ(ql::R().controlmoney->candybobs.full, "125");
    EXPECT_GT(biggest, 1.2) << "the counter bounces";
}
