// The buddies in the real main scene: the start-up's manager is started and fed the saved records
// at their steps, the buddies stand on the grid built before them in the depth-sorted layer, and
// the scene's saves write the records back, the unusable one included.
#include <gtest/gtest.h>

#include "fixture.h"
#include "game/buddy/controlbuddy.h"
#include "game/stategrid.h"

using namespace viewstest;

namespace {

// The recording links with the wiring of the grid and the buddies.
void withBuddies(ql::yasliLinks& l) {
    ql::yasliLinks wired = ql::wiredLinks();
    for (int step : {14, 19, 26, 28}) l.steps[step] = wired.steps.at(step);
}

}  // namespace

TEST_F(Scene, SavedBuddiesComeBackOnTheMeadowAndAreSavedAgain) {
    const eng::Json records = {
        {{"color", "orange"},
         {"level", 6},
         {"current_exp", 1},
         {"dress", {{"glasses", "cloth_3"}, {"hat_1", false}, {"hat_2", false}}},
         {"quest", {{"glasses", false}, {"hat", "cloth_4"}}}},
        {{"color", "no_such_colour"}, {"level", 2}},
        {{"color", "green"},
         {"level", 2},
         {"current_exp", 0},
         {"dress", {{"glasses", false}, {"hat_1", false}, {"hat_2", false}}},
         {"quest", {{"glasses", false}, {"hat", false}}}},
    };
    launch(kNoon, withBuddies, [this, &records] { settings()["buddys"] = records; });
    auto& m = *ql::R().controlbuddy;
    ASSERT_EQ(m.listbuddys.size(), 2u);
    const auto& grid = *ql::R().stategrid;
    ASSERT_TRUE(grid.built());
    for (const auto& b : m.listbuddys) {
        EXPECT_EQ(b->group->parent(), scene->pok_group.get());
        EXPECT_EQ(std::count(scene->data_to_sort->begin(), scene->data_to_sort->end(), b->group),
                  1);
        EXPECT_EQ(ql::sortYOf(*b->group), b->group->y);
        // On the grid of the current tree spot.
        const auto cell = grid.getNearestValidCellGrid(
            b->group->x - ql::stategrid::tree_count() * grid.paramsZone.constWidthPix, b->group->y);
        ASSERT_TRUE(cell);
        EXPECT_EQ(grid.getPosition(cell->x, cell->y).x, b->group->x);
    }
    engine->runFor(500);

    // The scene's save writes the live buddies in order, then the record it could not use.
    scene->savePoks(false);
    settle();
    const eng::Json saved = settings()["buddys"];
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0], records[0]);
    EXPECT_EQ(saved[1], records[2]);
    EXPECT_EQ(saved[2], records[1]);
    EXPECT_NE(file("settings.json").find("no_such_colour"), std::string::npos);

    // A later launch finds them again.
    launch(kNoon + 60, withBuddies);
    EXPECT_EQ(ql::R().controlbuddy->listbuddys.size(), 2u);
    EXPECT_EQ(ql::R().controlbuddy->getSaveListBuddy(), saved);
}
