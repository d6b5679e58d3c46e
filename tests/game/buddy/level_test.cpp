// Experience and levels: a buddy levels up when what it ate reaches the full need of its level,
// keeps the surplus, and reloads with exactly the progress it had; the look changes at levels 5
// and 10 through the morph, and a booster berry takes a buddy to level 10 in one morph.
#include <gtest/gtest.h>

#include "support/buddy_fixture.h"

using namespace ql;
using buddytest::json;

namespace {

class Levels : public buddytest::Buddies {
protected:
    buddyPtr one(const json& record) {
        load(json::array({record}));
        buddyPtr b = manager->listbuddys.at(0);
        // Its behaviour tick neither wanders nor shows the bubble meanwhile.
        b->chanceMove = b->chanceBubble = 100;
        return b;
    }
    // One bite of `amount` from a large pile.
    void bite(buddy& b, int amount) {
        b.exp = amount;
        b.update_exp();
    }
};

}  // namespace

TEST_F(Levels, LevelUpsFallOnTheSameBitesWithAndWithoutReloads) {
    // pok3 (green) needs 3 per level. Bites of 2: the level rises at bites 2, 3, 5, 6, 8, ...
    struct Case {
        int startLevel, startExp;
        std::vector<int> levelsAfterBites;  // the level after each bite of 2
    };
    const Case cases[] = {
        {1, 0, {1, 2, 3, 3, 4, 5, 5, 6}},
        // A saved buddy of level 3 with 2 eaten: its first bite of 2 reaches 4 >= 3; the surplus
        // of 1 stays, so the second bite reaches the next mark.
        {3, 2, {4, 5, 5, 6, 7, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startLevel);
        // Online all the way.
        manager->clearMemory();
        buddyPtr b =
            one({{"color", "green"}, {"level", c.startLevel}, {"current_exp", c.startExp}});
        EXPECT_EQ(b->to_levelup, 3);
        std::vector<int> online;
        for (size_t i = 0; i < c.levelsAfterBites.size(); ++i) {
            bite(*b, 2);
            online.push_back(b->params.level);
            EXPECT_GE(b->to_levelup, 3);
            EXPECT_LT(b->params.current_exp, 3);
        }
        EXPECT_EQ(online, c.levelsAfterBites);

        // Saved and reloaded after every bite.
        json record = {{"color", "green"}, {"level", c.startLevel}, {"current_exp", c.startExp}};
        std::vector<int> reloaded;
        for (size_t i = 0; i < c.levelsAfterBites.size(); ++i) {
            manager->clearMemory();
            buddyPtr r = one(record);
            bite(*r, 2);
            reloaded.push_back(r->params.level);
            record = manager->getSaveListBuddy()[0];
        }
        EXPECT_EQ(reloaded, c.levelsAfterBites);
    }
}

TEST_F(Levels, ABiteTakesNoMoreThanThePileHoldsAndTheMarkIsTheFullNeed) {
    buddyPtr b = one({{"color", "green"}, {"level", 2}, {"current_exp", 1}});
    EXPECT_EQ(b->getToLevelup(), 2);  // what is left to eat
    EXPECT_EQ(manager->getNecessaryFood(*b), 8 * 3 - 1);
    auto pile = std::make_shared<buddytest::Pile>("food_1", 1);
    b->item_target = pile;
    b->peck();
    EXPECT_EQ(b->exp, 1);
    EXPECT_EQ(b->params.current_exp, 2);
    EXPECT_EQ(b->params.level, 2);
    // Without a pile a bite makes it stand.
    b->item_target.reset();
    b->state = "eat";
    b->peck();
    EXPECT_EQ(b->state, "stay");
}

TEST_F(Levels, TheLookChangesAtTheStageLevelsThroughTheMorph) {
    struct Case {
        int level;
        bool morph;
    };
    for (const Case c : {Case{3, false}, Case{4, true}, Case{8, false}, Case{9, true}}) {
        SCOPED_TRACE(c.level);
        manager->clearMemory();
        forgetSounds();
        ether.clear();
        buddyPtr b = one({{"color", "orange"}, {"level", c.level}, {"current_exp", 1}});
        bite(*b, 2);  // orange needs 2
        EXPECT_EQ(b->params.level, c.level + 1);
        EXPECT_EQ(b->current_animation_position,
                  controlbuddy::getCurrentAnimationPosition(c.level + 1));
        if (!c.morph) {
            EXPECT_NE(b->state, "update");
            EXPECT_TRUE(b->hasAction("ai"));
            EXPECT_TRUE(ether.empty());
            continue;
        }
        EXPECT_EQ(b->state, "update");
        EXPECT_EQ(b->animName(), "pok_up_in");
        ASSERT_EQ(b->actions->size(), 1u);
        EXPECT_TRUE(b->hasAction("update"));
        EXPECT_EQ(sounds(), std::vector<std::string>{"upPok"});
        EXPECT_EQ(vibrations.back(), "light");
        EXPECT_EQ(ether, std::vector<std::string>{"level_up"});
        auto oldSkeleton = b->anim->skeleton;
        // The morph: pok_up_in, the new stage's skeleton with pok_up_out, then the idle.
        waitMs(700);
        EXPECT_NE(b->anim->skeleton, oldSkeleton);
        EXPECT_TRUE(oldSkeleton->group->removed());
        EXPECT_EQ(
            b->anim->skeletonData,
            manager->buddy_animations["orange"].sets[b->current_animation_position]->skeleton_json);
        EXPECT_EQ(b->animName(), "pok_up_out");
        waitMs(700);
        EXPECT_EQ(b->state, "stay");
        EXPECT_TRUE(b->hasAction("ai"));
        EXPECT_TRUE(b->hasAction("move"));
        if (c.level + 1 < 10) {
            EXPECT_EQ(b->bubble->state, "show");  // the wish shows again
        } else {
            EXPECT_EQ(b->bubble->state, "canshow");
            EXPECT_EQ(tutorial.back(), json({{"type", "buddyup"}}));
        }
    }
}

TEST_F(Levels, ABoosterBerryTakesALowBuddyToLevelTenInOneMorph) {
    buddyPtr b = one({{"color", "orange"}, {"level", 2}});
    const int listenersBefore = touch->listeners[b.get()];
    b->useAction("stay");
    (*b->actions)["eat"] = actionsbuddy::actEatBoosterFood;
    auto berry = std::make_shared<buddytest::Pile>("sugarberry", 4,
                                                   eng::Point{b->group->x, b->group->y}, true);
    b->item_target = berry;
    b->useAction("eat");
    EXPECT_EQ(touch->listeners[b.get()], listenersBefore - 1);
    b->peck();  // the pile holds 2 more: nothing yet
    EXPECT_EQ(b->params.level, 2);
    b->peck();  // emptied
    EXPECT_EQ(b->params.level, 10);
    EXPECT_EQ(b->params.current_exp, 0);
    EXPECT_EQ(touch->listeners[b.get()], listenersBefore);
    EXPECT_EQ(eventCount("pip: feedup orange"), 1);
    EXPECT_EQ(events[0].second, json({{"level", 10}}));
    EXPECT_EQ(missions,
              std::vector<json>{json({{"id", "grow_buddys"}, {"count", 1}, {"name", "pok1"}})});
    EXPECT_EQ(achievements.size(), 1u);
    EXPECT_EQ(b->state, "update");
    EXPECT_FALSE(b->item_target);  // level 10: the pile is let go
    waitMs(1500);
    // Stage 1 to stage 3 in one morph; the level-10 buddy reports to the tutorial.
    EXPECT_EQ(b->anim->skeletonData, manager->buddy_animations["orange"].sets[3]->skeleton_json);
    EXPECT_EQ(b->state, "stay");
    EXPECT_EQ(tutorial.back(), json({{"type", "buddyup"}}));
    // A level-10 buddy gains nothing more and counts nothing twice.
    b->exp = 2;
    b->update_exp();
    EXPECT_EQ(missions.size(), 1u);
    EXPECT_FALSE(b->wantstoeat());
}
