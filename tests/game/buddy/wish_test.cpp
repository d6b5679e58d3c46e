// Wishes by level and difficulty, the open cloth quest, the nearest matching food pile, a pile that
// goes, and the candies an adult drops on every fifth drum tap.
#include <gtest/gtest.h>

#include "game/buddy/wishbuddy.h"
#include "game/constdata.h"
#include "support/buddy_fixture.h"

using namespace ql;
using buddytest::json;

namespace {

class Piles : public FoodPiles {
public:
    std::vector<FoodPilePtr> listfoods() const override { return piles; }
    int maxbuddy(const FoodPile&) const override { return 3; }
    std::vector<FoodPilePtr> piles;
};

class Wish : public buddytest::Buddies {
protected:
    buddyPtr one(int level, const json& extra = json::object()) {
        json rec = {{"color", "orange"}, {"level", level}};
        rec.update(extra);
        load(json::array({rec}));
        wishes2 = std::make_shared<wishbuddy>(*manager);
        manager->wishes = wishes2;
        wishes2->foods = piles;
        wishes2->pushBobsRewards = [this](const CandyDrop& d) { drops.push_back(d); };
        return manager->listbuddys.front();
    }
    std::shared_ptr<wishbuddy> wishes2;
    std::shared_ptr<Piles> piles = std::make_shared<Piles>();
    std::vector<CandyDrop> drops;
};

const json kGlassesQuest = {{"quest", {{"glasses", "cloth_2"}, {"hat", "cloth_3"}}}};

TEST_F(Wish, TheWishFollowsLevelDifficultyAndQuest) {
    struct Case {
        int level, difficulty, treeCount, roll;
        json extra;
        const char* blocker;
        std::optional<std::string> wish;
    };
    const Case cases[] = {
        {3, 6, 7, 5, kGlassesQuest, nullptr, "eat"},
        {6, 1, 7, 5, kGlassesQuest, nullptr, "eat"},     // difficulty 1: never a cloth
        {6, 2, 7, 5, kGlassesQuest, nullptr, "dress"},   // 5 > 4
        {6, 2, 7, 4, kGlassesQuest, nullptr, "eat"},     // 4 is not > 4
        {6, 6, 6, 5, kGlassesQuest, nullptr, "eat"},     // no quest while 6 trees or fewer
        {10, 1, 7, 1, kGlassesQuest, nullptr, "dress"},  // level 10: the quest, no roll
        {10, 1, 6, 1, kGlassesQuest, nullptr, std::nullopt},
        {2, 1, 7, 1, kGlassesQuest, "phase2", "blocker"},  // big blocker phase 2
    };
    for (const Case& c : cases) {
        auto b = one(c.level, c.extra);
        cd.difficulty_level_from_progress = c.difficulty;
        settings["layer"]["tree_count"] = c.treeCount;
        if (c.blocker) settings["blocker"] = {{"current_phase", 2}};
        script = {c.roll};
        wishes2->setAwishBuddy(*b);
        EXPECT_EQ(b->awish, c.wish) << c.level << " " << c.difficulty << " " << c.treeCount;
        settings.erase("blocker");
    }
}

TEST_F(Wish, AVipClothOrTheQuestsClothClosesItsSlot) {
    settings["layer"]["tree_count"] = 7;
    auto b = one(10, kGlassesQuest);
    EXPECT_EQ(wishes2->check_dress(*b), "glasses");
    b->params.dress.glasses = "cloth_vip_1";
    EXPECT_EQ(wishes2->check_dress(*b), "hat_1");  // the hat slot may still be open
    b->params.dress.hat_1 = "cloth_3";
    EXPECT_EQ(wishes2->check_dress(*b), std::nullopt);
    b->params.dress.glasses = "cloth_9";  // another cloth: open again
    EXPECT_EQ(wishes2->check_dress(*b), "glasses");
}

TEST_F(Wish, TheNearestPileWithRoomThatMatchesTheWishIsTaken) {
    auto b = one(3);
    b->setPosition(400, 500);
    b->bubble->feature = WishFeature{"eat", std::nullopt, "food_1", 0.58};
    auto other = std::make_shared<buddytest::Pile>("food_2", 10, eng::Point{401, 500});
    auto farther = std::make_shared<buddytest::Pile>("food_1", 10, eng::Point{300, 500});
    auto tieA = std::make_shared<buddytest::Pile>("food_1", 10, eng::Point{350, 500});
    auto tieB = std::make_shared<buddytest::Pile>("food_1", 10, eng::Point{450, 500});
    piles->piles = {other, farther, tieA, tieB};
    ASSERT_TRUE(wishes2->findFood(*b));
    EXPECT_EQ(b->item_target, tieA);  // equal distance: the earlier pile
    // Three buddies heading for a pile fill it; a fourth takes the next one.
    for (int i = 0; i < 2; ++i) manager->appendType("pok1")->item_target = tieA;
    auto fourth = manager->appendType("pok1");
    fourth->setPosition(400, 500);
    fourth->bubble->feature = b->bubble->feature;
    ASSERT_TRUE(wishes2->findFood(*fourth));
    EXPECT_EQ(fourth->item_target, tieB);
    // A cloth wish finds no pile and keeps what it had.
    fourth->bubble->feature = WishFeature{"dress", "glasses", "cloth_2", 0.58};
    EXPECT_FALSE(wishes2->findFood(*fourth));
    EXPECT_EQ(fourth->item_target, tieB);
}

TEST_F(Wish, APileThatGoesIsForgottenUnlessItIsABoosterBerry) {
    auto b = one(3);
    auto pile = std::make_shared<buddytest::Pile>("food_1", 10);
    auto berry = std::make_shared<buddytest::Pile>("food_1", 10, eng::Point{}, true);
    b->item_target = berry;
    wishes2->find_remove_food(berry);
    EXPECT_EQ(b->item_target, berry);
    b->item_target = pile;
    wishes2->find_remove_food(pile);
    EXPECT_EQ(b->item_target, nullptr);
}

TEST_F(Wish, EveryFifthDanceDropsCandiesAndAFlightWorthNothingIsSkipped) {
    auto b = one(10);
    int dances = 0;
    (*b->actions)["dance"] = [&dances](const ActionParams&) { ++dances; };
    for (int i = 0; i < 4; ++i) wishes2->danceAll();
    EXPECT_TRUE(drops.empty());
    wishes2->danceAll();
    ASSERT_EQ(drops.size(), 1U);
    EXPECT_EQ(drops[0].value, "45");  // "4500" × 0.01
    EXPECT_EQ(drops[0].count, 1);     // two digits: 2 − 1
    EXPECT_EQ(drops[0].kind, "subscibe");
    EXPECT_EQ(b->gen_candy, 0);
    EXPECT_EQ(dances, 5);
    // A tree that pays something else: its "2" is worth 0 candies and flies nothing.
    cd.pok_types[b->params.name].treereward = "2";
    for (int i = 0; i < 5; ++i) wishes2->danceAll();
    EXPECT_EQ(drops.size(), 1U);
    EXPECT_EQ(b->gen_candy, 0);
    // Below level 10, or without a dance entry (pinned), no dance and no count.
    b->actions->erase("dance");
    wishes2->danceAll();
    EXPECT_EQ(b->gen_candy, 0);
}

}  // namespace
