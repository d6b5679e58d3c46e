// The saved buddies: what goes into the settings comes back out unchanged, missing fields take
// their defaults, working buddies are pinned again, and a record that cannot be used is kept.
#include <gtest/gtest.h>

#include "support/buddy_fixture.h"

using namespace ql;
using buddytest::json;

namespace {

class Records : public buddytest::Buddies {};

const json kFree1 = {{"color", "orange"},
                     {"level", 4},
                     {"current_exp", 1},
                     {"dress", {{"glasses", "cloth_3"}, {"hat_1", false}, {"hat_2", false}}},
                     {"quest", {{"glasses", "cloth_5"}, {"hat", false}}},
                     {"boost_seeker", true}};
// Its mini blocker is gone: the buddy lives free and keeps the field.
const json kFree2 = {{"color", "pink_girl"},
                     {"level", 7},
                     {"current_exp", 2},
                     {"dress", {{"glasses", false}, {"hat_1", "cloth_vip_2"}, {"hat_2", false}}},
                     {"quest", {{"glasses", false}, {"hat", "cloth_4"}}},
                     {"parse_miniblock", {{"id", 4}, {"x", 900}, {"y", 700}}}};
const json kGrower = {{"color", "green"},
                      {"level", 10},
                      {"current_exp", 0},
                      {"dress", {{"glasses", false}, {"hat_1", false}, {"hat_2", false}}},
                      {"quest", {{"glasses", false}, {"hat", false}}},
                      {"growtree", {{"x", 1000.5}, {"y", 640}}}};

}  // namespace

TEST_F(Records, EveryFieldComesBackUnchangedAndFreeBuddiesStandOnFreeCells) {
    const json records = {kFree1, kFree2, kGrower};
    load(records);
    ASSERT_EQ(manager->listbuddys.size(), 3u);
    EXPECT_EQ(manager->getSaveListBuddy(), records);
    EXPECT_EQ(manager->getSaveListBuddy().dump(), records.dump());

    for (int i = 0; i < 2; ++i) {
        const buddy& b = *manager->listbuddys[static_cast<size_t>(i)];
        EXPECT_TRUE(onFreeCell(b.group->x, b.group->y)) << i;
        EXPECT_EQ(b.state, "stay");
        EXPECT_TRUE(b.hasAction("ai"));
        EXPECT_EQ(touch->listeners[manager->listbuddys[static_cast<size_t>(i)].get()], 1);
    }
    EXPECT_FALSE(manager->listbuddys[1]->m_blocker);

    // The grower is pinned at its point, dancing, without touch or behaviour tick.
    const buddy& g = *manager->listbuddys[2];
    EXPECT_DOUBLE_EQ(g.group->x, 1000.5);
    EXPECT_DOUBLE_EQ(g.group->y, 640);
    EXPECT_EQ(g.state, "dance");
    EXPECT_EQ(g.animName(), "dance_2");
    for (const char* a : {"ai", "move", "dress", "eat", "cheer", "stay", "dance"})
        EXPECT_FALSE(g.hasAction(a)) << a;
    EXPECT_EQ(touch->listeners[manager->listbuddys[2].get()], 0);

    // Another save and load gives the same again.
    const json saved = manager->getSaveListBuddy();
    manager->clearMemory();
    load(saved);
    EXPECT_EQ(manager->getSaveListBuddy(), records);
}

TEST_F(Records, MissingFieldsTakeTheirDefaults) {
    load(json::array({{{"color", "orange"}},
                      {{"color", "green"}, {"level", "high"}, {"dress", 7}, {"quest", "none"}},
                      {{"color", "orange"},
                       {"level", 3},
                       {"dress", {{"hat_1", "leaflet_hat2"}, {"hat_2", "cloth_9"}}}}}));
    ASSERT_EQ(manager->listbuddys.size(), 3u);
    const json saved = manager->getSaveListBuddy();
    for (int i = 0; i < 2; ++i) {
        const json& r = saved[static_cast<size_t>(i)];
        EXPECT_EQ(r["level"], 1) << i;
        EXPECT_EQ(r["current_exp"], 0) << i;
        EXPECT_EQ(r["dress"], json({{"glasses", false}, {"hat_1", false}, {"hat_2", false}}));
        // A missing quest is drawn anew: both slots are present, each a cloth or false.
        ASSERT_TRUE(r["quest"].is_object()) << i;
        for (const char* slot : {"glasses", "hat"})
            EXPECT_TRUE(r["quest"][slot].is_string() || r["quest"][slot] == false);
        EXPECT_FALSE(r.contains("growtree"));
        EXPECT_FALSE(r.contains("parse_miniblock"));
        EXPECT_FALSE(r.contains("boost_seeker"));
    }
    // A retired hat is taken off; the second hat slot is always empty.
    EXPECT_EQ(saved[2]["dress"], json({{"glasses", false}, {"hat_1", false}, {"hat_2", false}}));
    EXPECT_EQ(saved[2]["level"], 3);
    // Levels outside 1..10 are brought into it.
    manager->clearMemory();
    load(json::array({{{"color", "orange"}, {"level", 14}}, {{"color", "orange"}, {"level", -2}}}));
    EXPECT_EQ(manager->listbuddys[0]->params.level, 10);
    EXPECT_EQ(manager->listbuddys[1]->params.level, 1);
}

TEST_F(Records, ARecordThatCannotBeUsedIsLoggedAndKeptThroughTheNextSave) {
    const json unknown = {{"color", "sky_blue"}, {"level", 3}, {"odd", {1, 2}}};
    const json noColour = {{"level", 5}};
    const json notARecord = "buddy";
    eng::ScopedLogCapture log;
    load(json::array({unknown, kFree1, noColour, notARecord}));
    ASSERT_EQ(manager->listbuddys.size(), 1u);
    int logged = 0;
    for (const auto& line : log.lines()) logged += line.find("cannot be used") != std::string::npos;
    EXPECT_EQ(logged, 3);
    // The live buddy first, then the kept records as they were.
    EXPECT_EQ(manager->getSaveListBuddy(), json::array({kFree1, unknown, noColour, notARecord}));

    // A list of the wrong type starts an empty meadow, and the walker and speed poll still run.
    manager->clearMemory();
    settings["buddys"] = {{"color", "orange"}};
    initManager();
    manager->loadBuddy();
    EXPECT_TRUE(manager->listbuddys.empty());
    EXPECT_EQ(settings["buddys"], json::array());
    frames(2);
    EXPECT_EQ(walks->frames, 2);
}

TEST_F(Records, BeforeLoadingTheStoredListIsSavedAsItIs) {
    settings["buddys"] = json::array({kFree1, {{"color", "sky_blue"}}});
    initManager();
    EXPECT_EQ(manager->getSaveListBuddy(), settings["buddys"]);
}

TEST_F(Records, ABuddyRunningHomeIsNotSaved) {
    load(json::array({kFree1, kFree2}));
    manager->listbuddys[0]->useAction("home");
    EXPECT_TRUE(manager->listbuddys[0]->death);
    ASSERT_FALSE(walks->walks.empty());
    EXPECT_EQ(walks->walks.back().state, "gohome");
    // Its walk ends 220 units left of the first column, off the grid.
    const auto& route = *manager->listbuddys[0]->move_to;
    EXPECT_DOUBLE_EQ(route.back().x, manager->listbuddys[0]->group->x + 36 - 220);
    EXPECT_DOUBLE_EQ(manager->listbuddys[0]->getSpeed(), 2);
    const json saved = manager->getSaveListBuddy();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], kFree2);
}
