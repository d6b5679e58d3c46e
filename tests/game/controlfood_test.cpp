// Food piles: buying, who eats, bites and the end of a pile.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/buddy/controlbuddy.h"
#include "game/buddy/wishbuddy.h"
#include "game/constdata.h"
#include "game/controlfood.h"
#include "game/controlmoney.h"
#include "game/timercontrol.h"
#include "game/views/yasli.h"
#include "support/grid_fixture.h"
#include "support/missions_fake.h"
#include "support/money_fixture.h"
#include "support/toolkit_fixture.h"

using nlohmann::json;

namespace {

class Food : public tkt::Screen {
protected:
    void SetUp() override {
        tkt::Screen::SetUp();
        money = testsupport::installMoney({{"candys", "500"}});
        reg.registry().timercontrol = std::make_shared<ql::timercontrol>();
        layer = eng::newGroup(&e.stage());
        // The buddy manager with its real wishes module, which lets a gone pile's eaters go.
        buddies->wishes = std::make_shared<ql::wishbuddy>(*buddies);
        reg.registry().controlbuddy = buddies;
        reg.registry().missions = missionsFake;
        food = std::make_shared<ql::controlfood>();
        food->init({.group = layer});
    }
    // Buddies on the meadow, one a wished-for food; what each is told to do is noted as
    // "<its index> <action>".
    void meadow(const std::vector<std::string>& wishes) {
        for (size_t i = 0; i < wishes.size(); ++i) {
            auto b = std::make_shared<ql::buddy>();
            b->bubble = std::make_shared<ql::BubbleRecord>();
            b->bubble->feature = ql::WishFeature{"eat", std::nullopt, wishes[i], 0.58};
            b->actions = std::make_shared<ql::ActionTable>();
            for (const std::string action : {"eat", "stay", "ai"})
                (*b->actions)[action] = [this, i, action](const ql::ActionParams&) {
                    told.push_back(std::to_string(i) + " " + action);
                };
            buddies->listbuddys.push_back(b);
        }
    }
    // What buddy `i` heads for: the pile's view the buddies hold, or null.
    ql::FoodPilePtr target(size_t i) const { return buddies->listbuddys[i]->item_target; }

    std::shared_ptr<ql::controlmoney> money;
    std::shared_ptr<ql::controlfood> food;
    std::shared_ptr<ql::controlbuddy> buddies = std::make_shared<ql::controlbuddy>();
    eng::GroupPtr layer;
    std::vector<std::string> told;
    std::shared_ptr<testsupport::MissionsFake> missionsFake =
        std::make_shared<testsupport::MissionsFake>();
    std::vector<std::string>& missions = missionsFake->calls;
};

TEST_F(Food, APileFeedsAtMostThreeWishingBuddies) {
    meadow({"food_1", "food_2", "food_1", "food_1", "food_1"});
    ASSERT_TRUE(food->purjase({{"name", "food_1"}, {"price", "100"}, {"food_value", 6}}, 300, 500));
    EXPECT_EQ(money->candybobs.full, "400");
    ASSERT_EQ(food->listfoods.size(), 1u);
    auto pile = ql::buddyView(food->listfoods[0]);
    EXPECT_EQ(target(0), pile);
    EXPECT_EQ(target(1), nullptr);  // wishes for another food
    EXPECT_EQ(target(2), pile);
    EXPECT_EQ(target(3), pile);
    EXPECT_EQ(target(4), nullptr);  // the fourth of that wish waits
    // Each one that takes it stands, then thinks once.
    EXPECT_EQ(told,
              (std::vector<std::string>{"0 stay", "0 ai", "2 stay", "2 ai", "3 stay", "3 ai"}));
    EXPECT_DOUBLE_EQ(food->listfoods[0]->group->y, 540);  // 40 units below the drop point's cell
}

TEST_F(Food, TooFewCandiesBuyNothing) {
    // One candy more than the balance of 500, so the refusal is tested right at its edge.
    EXPECT_FALSE(food->purjase({{"name", "food_1"}, {"price", "501"}, {"food_value", 6}}, 0, 0));
    EXPECT_EQ(money->candybobs.full, "500");
    EXPECT_TRUE(food->listfoods.empty());
}

TEST_F(Food, BitesShrinkThePileAndTheLastOneEndsIt) {
    meadow({"food_3"});
    auto pile = food->append("food_3", 5, true, 200, 300);
    buddies->listbuddys[0]->item_target = ql::buddyView(pile);
    EXPECT_EQ(pile->update_value(2), 2);
    EXPECT_DOUBLE_EQ(pile->group->xScale, 0.76);
    EXPECT_EQ(pile->update_value(2), 2);
    EXPECT_EQ(pile->update_value(2), 1);
    EXPECT_TRUE(pile->gone());
    EXPECT_TRUE(food->listfoods.empty());
    EXPECT_EQ(target(0), nullptr) << "its eater lets it go";
    EXPECT_EQ(missions, std::vector<std::string>{R"(mission {"count":1,"id":"feed_buddys"})"});
    e.runFor(300);
    EXPECT_TRUE(pile->group->removed());
}

TEST_F(Food, APileGoesAtTheEndOfItsLife) {
    auto pile = food->append("food_3", 5, true, 200, 300);
    // At 119400 ms the pile still stands, and 1500 ms later, at 120900 ms, it is gone, so the end
    // of its life is pinned to that gap.
    e.runFor(400 + 119000);
    EXPECT_FALSE(pile->gone());
    e.runFor(1500);
    EXPECT_TRUE(pile->gone());
    EXPECT_TRUE(food->listfoods.empty());
}

// The auto-feeder's pile flies in over a second and only then joins the piles, on a free cell's
// point itself.
TEST_F(Food, AnAutoFedPileFliesInAndLandsOnItsCell) {
    reg.registry().constdata = std::make_shared<ql::constdata>(ql::ScreenMetrics{});
    auto grid = testsupport::installGrid();
    food->boosterpovar("food_1");
    EXPECT_TRUE(food->listfoods.empty()) << "in the air";
    e.runFor(1100);
    // An assertion that stops the test, since the next line takes the first element.
    ASSERT_EQ(food->listfoods.size(), 1u);
    const auto pile = food->listfoods[0];
    EXPECT_TRUE(testsupport::onAFreeCell(*grid, pile->point()))
        << pile->group->x << "," << pile->group->y;
    EXPECT_EQ(pile->params.max_value, 10) << "the catalogue's pile of that food";
    EXPECT_DOUBLE_EQ(*ql::sortYOf(*pile->group), pile->group->y);

    food->boosterpovar("");  // no wish: nothing flies
    e.runFor(1100);
    // The one pile is the earlier one, still far from the end of its life.
    EXPECT_EQ(food->listfoods.size(), 1u);
}

}  // namespace

// A pile stands on its point, its picture's bottom centre there, and its shadow centred under it:
// the buddies that walk to the point reach the food, and a drop lands it where it was dropped.
TEST_F(Food, APileStandsOnItsPoint) {
    auto pile = food->append("food_3", 5, false, 200, 300);
    ASSERT_TRUE(pile && pile->item) << "the pile's picture";
    const eng::Bounds pic = pile->item->contentBounds();
    // The bounds are in content coordinates while the pile was placed in the layer's own, so the
    // point is converted before the two are compared.
    const eng::Point at = layer->localToContent(200, 300);
    EXPECT_NEAR((pic.xMin + pic.xMax) / 2, at.x, 2) << "centred on its point";
    EXPECT_NEAR(pic.yMax, at.y, 2) << "standing on its point";
    if (pile->shad) {
        const eng::Bounds shad = pile->shad->contentBounds();
        EXPECT_NEAR((shad.xMin + shad.xMax) / 2, at.x, 2) << "the shadow under it";
    }
}
