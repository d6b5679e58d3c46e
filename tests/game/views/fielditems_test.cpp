// The eggs and food piles in the real main scene: the start-up's controllers are started at
// their steps, the default egg hatches at a tap into a buddy of the manager, a food item handed
// over by the HUD's strip becomes a pile that a wishing buddy takes as its target, and the
// scene's save writes the eggs that are left.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/spawnbuddy.h"
#include "game/controlegg.h"
#include "game/controlfood.h"
#include "game/controlmoney.h"
#include "game/fielditems_wiring.h"
#include "game/imghelper_buttons.h"
#include "game/interface.h"

using namespace viewstest;

namespace {

// The recording links with the game's own steps and the eggs' records.
void wired(ql::yasliLinks& l) {
    ql::yasliLinks w = ql::wiredLinks();
    for (auto& [n, s] : w.steps) l.steps[n] = s;
    l.getSaveListBuddy = w.getSaveListBuddy;
    l.listeggs = w.listeggs;
    l.listneweggs = w.listneweggs;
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
