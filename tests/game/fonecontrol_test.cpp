#include "game/fonecontrol.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/display/assets.h"
#include "game/constdata.h"
#include "game/modules.h"
#include "game/stategrid.h"
#include "support/field_fakes.h"
#include "support/field_fixture.h"

using ql::fonecontrol;

namespace {

class Fone : public fieldtest::Field {
protected:
    Fone() {
        reg.registry().constdata = std::make_shared<ql::constdata>(ql::ScreenMetrics{});
        reg.registry().modules = std::make_shared<ql::modules>();
        params.group = eng::newGroup(&e.stage());
        params.pok_group = eng::newGroup(&e.stage());
        params.ukaz_gp = eng::newGroup(&e.stage());
        params.groupFP = eng::newGroup(&e.stage());
        params.scrollGroup = eng::newGroup(&e.stage());
        fone = std::make_unique<fonecontrol>();
        fone->forest = forest;
        fone->links.miniblockers = mini;
        fone->links.blocker = blocker;
    }
    std::vector<int> kinds() { return settings()["list_tpfones"].get<std::vector<int>>(); }
    std::vector<int> queue() { return settings()["next_fones"].get<std::vector<int>>(); }
    // The strip pictures by slot: the name of each strip group's pictures, joined by "+".
    std::vector<std::pair<double, std::string>> strips() {
        std::vector<std::pair<double, std::string>> out;
        for (const auto& g : fone->listfone) {
            std::string names;
            for (const auto& c : g->children()) names += (names.empty() ? "" : "+") + c->name;
            out.push_back({g->x / 257, names});
        }
        return out;
    }
    void grow() {
        setTreeCount(ql::stategrid::tree_count() + 1);
        fone->append();
    }

    ql::FoneParams params;
    std::shared_ptr<testsupport::FakeForest> forest = std::make_shared<testsupport::FakeForest>();
    std::shared_ptr<testsupport::FakeMiniBlockers> mini =
        std::make_shared<testsupport::FakeMiniBlockers>();
    std::shared_ptr<testsupport::FakeBigBlocker> blocker =
        std::make_shared<testsupport::FakeBigBlocker>();
    std::unique_ptr<fonecontrol> fone;
};

}  // namespace

TEST_F(Fone, NewGameShowsSixKindOneStripsThreeTreesAndNoSignpost) {
    fone->init(params);
    EXPECT_EQ(strips(), (std::vector<std::pair<double, std::string>>{{0, "fone_1_1"},
                                                                     {1, "fone_1_2"},
                                                                     {2, "fone_1_3"},
                                                                     {3, "fone_1_1"},
                                                                     {4, "fone_1_2"},
                                                                     {5, "fone_1_3"}}));
    // Each strip lies above its right neighbour: the right-most was added first.
    EXPECT_EQ(params.group->child(0), fone->listfone.back());
    EXPECT_TRUE(fone->listforest.empty());
    EXPECT_TRUE(fone->listukaz.empty());
    EXPECT_EQ(params.ukaz_gp->numChildren(), 0);
    // The pool first, then the grown trees of slots 2, 1, 0 as they are drawn.
    EXPECT_EQ(forest->calls,
              (std::vector<std::string>{"makePool", "generate_tree 3 2 0", "generate_tree 2 1 1",
                                        "generate_tree 1 0 2"}));
    // One first-plan row, of kind 1's design ("fr1_..." pieces of the sheet fone_1), 180 wider
    // than twice the ground.
    ASSERT_GT(params.groupFP->numChildren(), 0);
    for (const auto& piece : params.groupFP->children()) {
        auto img = std::dynamic_pointer_cast<eng::Image>(piece);
        ASSERT_TRUE(img);
        EXPECT_NE(eng::Textures::instance().info(img->texture).path.find("fone_opt/fone_1.png"),
                  std::string::npos);
    }
    EXPECT_GE(params.groupFP->width() - 180, 2 * params.group->width());
    EXPECT_EQ(params.group->width(), 6 * 257 + 1);
}

TEST_F(Fone, SignpostsReadTheDistanceAndRiseIntoPlace) {
    const std::pair<int, const char*> texts[] = {{1, "20m"},    {5, "100m"},        {49, "980m"},
                                                 {50, "1km"},   {51, "1.02km"},     {55, "1.1km"},
                                                 {500, "10km"}, {900000, "18000km"}};
    for (auto [n, want] : texts) EXPECT_EQ(fonecontrol::distanceText(n), want) << n;

    setTreeCount(5);
    fone->init(params);
    ASSERT_EQ(fone->listukaz.size(), 1u);
    auto sign = fone->listukaz[0];
    EXPECT_EQ(sign->x, 4 * 257);
    EXPECT_EQ(sign->y, e.screen().contentHeight / 2 + 200);
    ASSERT_EQ(sign->numChildren(), 2);
    auto text = std::dynamic_pointer_cast<eng::Text>(sign->child(1));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "100m");
    // Centred on the post, its top 72 below the picture's top.
    auto post = sign->child(0)->contentBounds(), tb = text->contentBounds();
    EXPECT_NEAR((tb.xMin + tb.xMax) / 2, (post.xMin + post.xMax) / 2, 0.5);
    EXPECT_NEAR(tb.yMin, post.yMin + 72, 0.5);

    auto risen = fone->createUkaz(10, true);
    EXPECT_EQ(risen->y, e.screen().contentHeight / 2 + 600);
    e.runFor(600);
    EXPECT_EQ(risen->y, e.screen().contentHeight / 2 + 200);
}

TEST_F(Fone, BigBlockersStartAtTreeCountsSixFifteenAndTwentyFour) {
    fone->init(params);
    std::vector<int> blockerAt;
    for (int t = 4; t <= 26; ++t) {
        const size_t before = blocker->calls.size();
        grow();
        if (blocker->calls.size() != before) blockerAt.push_back(t);
        EXPECT_EQ(ql::stategrid::tree_count(), t);
        EXPECT_EQ(queue().size(), 5u);
        EXPECT_EQ(kinds().size(), 1u + (t + 3) / 9);
        EXPECT_LE(fone->listfone.size(), 13u);
    }
    EXPECT_EQ(blockerAt, (std::vector<int>{6, 15, 24}));
    // Each start: every mini blocker goes, then the record with the new head, then the display.
    EXPECT_EQ(blocker->calls[1], "genblocker");
    EXPECT_EQ(blocker->calls[0], "createblocker 13");
    // Otherwise a mini blocker at the spot two ahead, the early ones for level-10 buddies.
    EXPECT_EQ(mini->made.front().position, 7);
    EXPECT_EQ(mini->made.front().fone, 1);
    EXPECT_EQ(mini->made.front().additional,
              (std::vector<std::string>{"all_buddy_10", "no_bubble"}));
    for (const auto& m : mini->made) {
        EXPECT_EQ(m.additional.empty(), m.position - 3 >= 5) << m.position;
    }
    EXPECT_EQ(mini->count("clearAll"), 3);
    EXPECT_EQ(mini->count("clearInExcess"), static_cast<int>(mini->made.size()));
}

TEST_F(Fone, TheFirstKindChangeQueuesAnUnqueuedSuccessor) {
    setTreeCount(5);
    fone->init(params);
    grow();  // tree 6: the ninth strip of kind 1
    EXPECT_EQ(kinds(), (std::vector<int>{1, 8}));
    const auto q = queue();
    EXPECT_EQ((std::vector<int>(q.begin(), q.begin() + 4)), (std::vector<int>{13, 17, 14, 23}));
    EXPECT_TRUE(std::set<int>({6, 10, 21, 24}).count(q[4])) << q[4];
    // The new strip is variant 3 of the old kind with the new kind's joining strip over it,
    // right edges together, behind everything else.
    EXPECT_EQ(strips().back(), (std::pair<double, std::string>{8, "fone_1_3+fone_8"}));
    auto g = fone->listfone.back();
    EXPECT_EQ(params.group->child(0), g);
    EXPECT_EQ(g->child(1)->x + g->child(1)->width(), g->child(0)->width());
}

TEST_F(Fone, AQueueThatHoldsEverySuccessorRepeatsOne) {
    // The successors of 11 are 13, 19, 15 and 21, all queued already.
    settings()["next_fones"] = {13, 19, 15, 21, 11};
    setTreeCount(5);
    fone->init(params);
    grow();
    EXPECT_EQ(kinds(), (std::vector<int>{1, 13}));
    const int tail = queue().back();
    EXPECT_TRUE(std::set<int>({13, 19, 15, 21}).count(tail)) << tail;
    EXPECT_EQ(queue().size(), 5u);
}

TEST_F(Fone, ALateFieldDrawsThirteenStripsAndThePattern) {
    setTreeCount(20);  // 23 slots: kinds 1, 8 and 13
    settings()["list_tpfones"] = {1, 8, 13};
    fone->init(params);
    auto got = strips();
    ASSERT_EQ(got.size(), 13u);
    const int kind[] = {1, 8, 13};
    for (int s = 10; s <= 22; ++s) {
        std::string want = "fone_" + std::to_string(kind[s / 9]) + "_" + std::to_string(s % 3 + 1);
        if (s % 9 == 8) want += "+fone_" + std::to_string(kind[s / 9 + 1]);
        EXPECT_EQ(got[static_cast<size_t>(s - 10)], (std::pair<double, std::string>{s, want}));
    }
    // "patt_4" over the left-most strip, then the tiles 3, 2, 1, 3, ... leftwards to slot 0.
    ASSERT_EQ(fone->listforest.size(), 11u);
    EXPECT_EQ(fone->listforest[0]->name, "patt_4");
    EXPECT_EQ(fone->listforest[0]->x, 10 * 257);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(fone->listforest[static_cast<size_t>(i)]->x, (10 - i) * 257);
        EXPECT_EQ(fone->listforest[static_cast<size_t>(i)]->name,
                  "patt_" + std::to_string(3 - (i - 1) % 3));
    }
    // The nine grown trees stand on slots 19 down to 11.
    EXPECT_EQ(forest->calls[1], "generate_tree 10 19 0");
    EXPECT_EQ(forest->calls.back(), "generate_tree 2 11 8");
    EXPECT_EQ(forest->calls.size(), 10u);

    // One more tree: the left-most strip goes, the tiles move a slot right, a tile at 0.
    const int next = fone->currentPattern;
    grow();
    got = strips();
    ASSERT_EQ(got.size(), 13u);
    EXPECT_EQ(got.front().first, 11);
    EXPECT_EQ(got.back(), (std::pair<double, std::string>{23, "fone_13_3"}));
    EXPECT_EQ(fone->listforest[0]->x, 11 * 257);
    EXPECT_EQ(fone->listforest.back()->x, 0);
    EXPECT_EQ(fone->listforest.back()->name, "patt_" + std::to_string(next));
}

TEST_F(Fone, TheTwelfthStripBringsTheJoiningTile) {
    setTreeCount(9);  // 12 strips, no pattern yet
    settings()["list_tpfones"] = {1, 8};
    fone->init(params);
    EXPECT_EQ(fone->listfone.size(), 12u);
    EXPECT_TRUE(fone->listforest.empty());
    grow();
    ASSERT_EQ(fone->listforest.size(), 1u);
    EXPECT_EQ(fone->listforest[0]->name, "patt_4");
    EXPECT_EQ(fone->listforest[0]->x, 0);
    EXPECT_EQ(fone->listfone.size(), 13u);
}

TEST_F(Fone, SoilFollowsTheCurrentAndThePreviousKind) {
    settings()["list_tpfones"] = {1, 8};
    setTreeCount(6);  // 9 slots, all kind 1; kind 8 opens with the next one
    EXPECT_EQ(fone->getFoneToNumber(0), 1);
    EXPECT_EQ(fone->getFoneToNumber(8), 1);
    EXPECT_EQ(fone->getFoneToNumber(9), 6);  // kind 8 is in soil group 6
    setTreeCount(8);                         // 11 slots: slots 9 and 10 are kind 8
    EXPECT_EQ(fone->getFoneToNumber(8), 1);
    EXPECT_EQ(fone->getFoneToNumber(9), 6);
    settings()["list_tpfones"] = {19};
    setTreeCount(3);
    EXPECT_EQ(fone->getFoneToNumber(2), 4);
    settings()["list_tpfones"] = "damaged";
    EXPECT_EQ(fone->getFoneToNumber(2), 1);
    EXPECT_EQ(kinds(), (std::vector<int>{1}));
}

TEST_F(Fone, ForestOperationsGoToThePool) {
    fone->move_static_tree({{"tree", {{"type", "s1"}}}}, nullptr);
    fone->clearMemory();
    EXPECT_EQ(forest->calls, (std::vector<std::string>{R"(move_static_tree {"tree":{"type":"s1"}})",
                                                       "clearMemory"}));
    fone->forest.reset();
    fone->clearMemory();  // no pool: nothing happens
    fone->init(params);
    EXPECT_EQ(fone->listfone.size(), 6u);
}

// A field longer than the shown slots: the strips, trees and the newest slots are as on any field,
// and what is built of the older ones is bounded: the pattern only on the shown slots and at slot 0
// (the field keeps its width and scroll range), signposts only on shown slots, and a first plan
// that starts at the oldest shown slot but reaches as far right as the whole row would. The next
// growth carries on as after a full build.
TEST_F(Fone, AFieldBeyondTheShownSlotsIsBuiltForItsNewestSlotsAndKeepsItsWidth) {
    constexpr int kShown = fonecontrol::kShownSlots;
    const int trees = kShown + 997;  // 5000 slots
    const int count = trees + 3;
    setTreeCount(trees);
    settings()["list_tpfones"] = eng::Json(std::vector<int>(size_t(count / 9 + 1), 1));
    fone->init(params);

    EXPECT_EQ(fone->listfone.size(), 13u);
    EXPECT_EQ(forest->calls.size(), 10u);
    EXPECT_EQ(params.group->width(), count * 257 + 1) << "the scroll range is the whole field";
    // "patt_4", the tiles of the shown slots, and the one at slot 0.
    ASSERT_EQ(fone->listforest.size(), size_t(kShown - 13 + 2));
    EXPECT_EQ(fone->listforest.back()->x, 0);
    const int tiles = count - 13;  // slots count - 14 down to 0 would hold one each
    EXPECT_EQ(fone->listforest.back()->name, "patt_" + std::to_string(3 - (tiles - 1) % 3));
    EXPECT_EQ(fone->currentPattern, 3 - tiles % 3);
    for (size_t i = 1; i + 1 < fone->listforest.size(); ++i)
        ASSERT_GE(fone->listforest[i]->x, (count - kShown) * 257);

    // Signposts: every fifth tree on the shown slots.
    ASSERT_FALSE(fone->listukaz.empty());
    EXPECT_LE(fone->listukaz.size(), size_t(kShown / 5));
    EXPECT_GE(fone->listukaz.front()->x, (count - kShown) * 257);
    EXPECT_EQ(fone->listukaz.back()->x, (trees / 5 * 5 - 1) * 257);

    // The first plan: a hidden mark at the row's usual start, pieces from the oldest shown slot.
    ASSERT_GT(params.groupFP->numChildren(), 1);
    EXPECT_FALSE(params.groupFP->child(0)->isVisible);
    EXPECT_EQ(params.groupFP->child(1)->x, 2.0 * 257 * (count - kShown) - 40);
    EXPECT_GE(params.groupFP->width() - 180, 2 * params.group->width());
    EXPECT_LT(params.groupFP->numChildren(), 2 * 257 * (kShown + 3) / 100);

    // The next tree: a tile at 0 in the cycle, the first plan extended as on any field.
    const int next = fone->currentPattern;
    grow();
    EXPECT_EQ(fone->listforest.back()->x, 0);
    EXPECT_EQ(fone->listforest.back()->name, "patt_" + std::to_string(next));
    EXPECT_GE(params.groupFP->width() - 180, 2 * params.group->width());
}

// The first plan hides the bottom edge of the strips (they stop 40 short of the screen's foot):
// at the field's right end, scrolled as far as it goes, its row still reaches the window's right
// edge. A kind list shorter than the field (one started again from kind 1 after damage, or a
// prepared save) plans fewer rows than the field has kinds; the row must still get there.
TEST_F(Fone, TheFirstPlanReachesTheRightEndOfAnyField) {
    struct Case {
        int trees;
        std::vector<int> kinds;
    };
    const Case cases[] = {
        {0, {1}},              // a new game
        {6, {1, 8}},           // the ninth slot of kind 1, kind 8 queued
        {20, {1, 8, 13}},      // between two changes of kind
        {24, {1, 8, 13, 17}},  // at a change of kind
        {60, {1}},             // 63 slots, the list started again
        {24, {1, 8}},          // a change of kind, the list two kinds short
        {6, {1}},              // the ninth slot, its successor not queued
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("trees " + std::to_string(c.trees) + ", kinds " +
                     std::to_string(c.kinds.size()));
        params.group = eng::newGroup(&e.stage());
        params.groupFP = eng::newGroup(&e.stage());
        params.ukaz_gp = eng::newGroup(&e.stage());
        setTreeCount(c.trees);
        settings()["list_tpfones"] = c.kinds;
        fone = std::make_unique<fonecontrol>();
        fone->forest = forest;
        fone->links.miniblockers = mini;
        fone->links.blocker = blocker;
        fone->init(params);
        double right = 0;
        for (const auto& piece : params.groupFP->children())
            if (piece->isVisible) right = std::max(right, piece->x + piece->width());
        // The first plan moves at twice the field's speed: at the right end, with the field
        // scrolled by its width less the window's, the window's right edge is at this row's
        // twice the field's width less one window.
        const double field = params.group->width();
        EXPECT_GE(right, 2 * field - 768) << "the field is " << field << " wide";
    }
}
