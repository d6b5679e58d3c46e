#include "game/controlminiblocker.h"

#include <gtest/gtest.h>

#include <deque>

#include "game/artifacts.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/spawnbuddy.h"
#include "game/constdata.h"
#include "game/controlshdrum.h"
#include "game/freetimebox.h"
#include "game/globals.h"
#include "game/inventory.h"
#include "game/loaderscreen.h"
#include "game/modules.h"
#include "game/reach.h"
#include "game/stategrid.h"
#include "support/controlquest_fake.h"
#include "support/controltutorial_fake.h"
#include "support/field_fakes.h"
#include "support/field_fixture.h"

using nlohmann::json;
using ql::controlminiblocker;
using ql::miniBlockerObject;

namespace {

// Records what the mini blockers hand to the goals, the ether and the tutorial (installed in the
// registry), in one log; every other neighbour is the real module.
struct Neighbours : testsupport::FakeGoals,
                    testsupport::ControlquestFake,
                    testsupport::ControltutorialFake {
    std::deque<int> draws;  // scripted random draws; empty: the low end
};

class MiniBlocker : public fieldtest::Field {
protected:
    MiniBlocker() {
        auto& r = reg.registry();
        r.constdata = std::make_shared<ql::constdata>();
        r.stategrid = std::make_shared<ql::stategrid>();
        r.stategrid->init_size_grid();
        auto common = ih->collectSheets("res.common", ql::loaderscreen::sources());
        sheets = std::make_shared<ql::sheetList>(std::move(common));
        r.loadsheets = sheets;
        const std::shared_ptr<Neighbours> goals(std::shared_ptr<void>{}, &nb);  // not owned
        r.missions = goals;
        r.achievement = goals;
        r.controlquest = goals;
        r.controltutorial = goals;
        r.randomDraw = [this](int lo, int) {
            if (nb.draws.empty()) return lo;
            const int v = nb.draws.front();
            nb.draws.pop_front();
            return v;
        };
        r.inventory = inv;
        r.controlbuddy = buddies = std::make_shared<ql::controlbuddy>();
        r.controlshdrum = drummer = std::make_shared<ql::controlshdrum>();
        r.modules = mods = std::make_shared<ql::modules>();
        r.artifacts = found = std::make_shared<ql::artifacts>();
        r.freetimebox = box = std::make_shared<ql::freetimebox>();
        // A free box was given a moment ago: none is due.
        settings()["freetimebox"] = {{"timelast", ql::deviceSeconds()}};
        field = eng::newGroup(&e.stage());
        buddyLayer = eng::newGroup(&e.stage());
        setTreeCount(3);
        training(9, true);
        own({"red", "blue"});
    }
    void make() {
        mb = std::make_shared<controlminiblocker>();
        mb->init({.group = field, .sortarray = sorted, .int8group = field, .sheets = sheets});
    }
    void training(int step, bool complete) {
        settings()["training"]["numberTrain"] = step;
        settings()["training"]["trainComplete"] = complete;
    }
    // The open eggs owned are those of these buddy colours (the quests' colour pool).
    void own(const std::vector<std::string>& colours) {
        for (const auto& egg : reg.registry().constdata->eggs) {
            if (egg.type != "open") continue;
            const ql::PokType* t = reg.registry().constdata->findPokType(*egg.button.pok_type);
            const bool owned = t && std::ranges::find(colours, t->color) != colours.end();
            inv->setItemValue(egg.name, owned);
        }
        ASSERT_EQ(controlminiblocker::colourPool().size(), colours.size());
    }
    // Taps on the drum until it beats at `speed`.
    void drum(int speed) {
        drummer->count_taps = 0;
        while (drummer->get_speed() < speed) ++drummer->count_taps;
        ASSERT_EQ(drummer->get_speed(), speed);
    }
    void difficulty(int d) { reg.registry().constdata->difficulty_level_from_progress = d; }
    bool boxGiven() const { return box->checkBox(); }
    ql::buddyPtr buddyOf(const std::string& color, int level = 10, bool seeker = false) {
        auto b = std::make_shared<ql::buddy>();
        b->params.color = color;
        b->params.level = level;
        b->params.boost_seeker = seeker;
        b->p = buddies.get();
        buddyLayer->insert(b->group);
        buddies->listbuddys.push_back(b);
        return b;
    }
    // Releases the buddy over the blocker's animation.
    bool dropOn(miniBlockerObject& m, const ql::buddyPtr& b) {
        e.step(1000.0 / 60);  // the animation draws from its first frame on
        const eng::Bounds bounds = m.animation.group->contentBounds();
        b->group->x = (bounds.xMin + bounds.xMax) / 2;
        b->group->y = (bounds.yMin + bounds.yMax) / 2;
        return m.dropObject(b.get());
    }
    void seconds(double s) {
        for (int i = 0, n = int(s * 60); i < n; ++i) e.step(1000.0 / 60);
    }
    json& saved() { return settings()["miniblock"]; }
    const std::vector<ql::droppedElementPtr>& drops() const { return found->dropped_elements; }

    Neighbours nb;
    std::shared_ptr<controlminiblocker> mb;
    std::shared_ptr<ql::sheetList> sheets;
    std::shared_ptr<ql::controlbuddy> buddies;
    std::shared_ptr<ql::controlshdrum> drummer;
    std::shared_ptr<ql::modules> mods;
    std::shared_ptr<ql::artifacts> found;
    std::shared_ptr<ql::freetimebox> box;
    eng::GroupPtr field, buddyLayer;
    std::shared_ptr<ql::sortList> sorted = std::make_shared<ql::sortList>();
};

}  // namespace

// The number of colours from the difficulty's weights and a draw, and where they come from.
TEST_F(MiniBlocker, QuestCountsFollowTheDifficultyWeights) {
    struct Case {
        int difficulty, draw, count;
    };
    const Case cases[] = {{1, 1, 1}, {2, 3, 1}, {2, 4, 2}, {2, 5, 2}, {2, 6, 3},
                          {3, 3, 1}, {3, 6, 2}, {3, 7, 3}, {4, 2, 1}, {4, 5, 2},
                          {4, 6, 3}, {5, 1, 1}, {5, 3, 2}, {5, 4, 3}, {6, 6, 3}};
    make();
    for (const Case& c : cases) {
        SCOPED_TRACE("difficulty " + std::to_string(c.difficulty) + " draw " +
                     std::to_string(c.draw));
        difficulty(c.difficulty);
        nb.draws = {c.draw, 2, 1, 2};  // the count, then one colour per entry
        const json q = mb->createquest();
        ASSERT_EQ(int(q.size()), c.count);
        for (const auto& entry : q)
            EXPECT_TRUE(entry["color"] == "red" || entry["color"] == "blue");
    }
    // Before the tutorial is complete every entry asks for the first type's colour.
    training(9, false);
    difficulty(6);
    nb.draws = {6};
    const json q = mb->createquest();
    const std::string first = reg.registry().constdata->findPokType("pok1")->color;
    ASSERT_EQ(q.size(), 3u);
    for (const auto& entry : q) EXPECT_EQ(entry["color"], first);
}

TEST_F(MiniBlocker, PlacementAndLooksFollowTheirTables) {
    // Row pattern {1, 2, 1, 3, ...} by spot; x from the spot width.
    const auto& rows = reg.registry().constdata->static_padding_y;
    EXPECT_EQ(controlminiblocker::placement(1).x, 257 - 160);
    EXPECT_EQ(controlminiblocker::placement(1).y, rows[0] - 40);
    EXPECT_EQ(controlminiblocker::placement(4).y, rows[2] - 40);
    EXPECT_EQ(controlminiblocker::placement(12).y, rows[1] - 40);  // (12 - 1) mod 10 + 1 = 2
    EXPECT_EQ(controlminiblocker::looksOfKind(18), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(controlminiblocker::looksOfKind(2), (std::vector<int>{2}));
    EXPECT_TRUE(controlminiblocker::looksOfKind(25).empty());
    make();
    EXPECT_EQ(mb->getBlockerFromFone(25), 1);
}

// A blocker asks for its colours, takes them, counts down at the drum's speed and pays.
TEST_F(MiniBlocker, TakesAskedColoursCountsDownWithTheDrumAndPays) {
    make();
    difficulty(2);
    nb.draws = {4, 2, 1};  // two colours of the pool {blue, red}: red, blue
    mb->new_({.position = 6, .fone = 2});
    ASSERT_EQ(mb->listminiblock.size(), 1u);
    miniBlockerObject& m = *mb->listminiblock[0];
    EXPECT_EQ(m.quest(), (std::vector<std::string>{"red", "blue"}));
    ASSERT_EQ(saved().size(), 1u);
    EXPECT_EQ(saved()[0]["pos"], 6);
    EXPECT_EQ(sorted->size(), 1u);

    auto red = buddyOf("red", 10, true);
    auto young = buddyOf("blue", 9);
    auto green = buddyOf("green");
    auto blue = buddyOf("blue");
    EXPECT_FALSE(m.checkShowDrag(young.get()));  // below level 10
    EXPECT_FALSE(m.checkShowDrag(green.get()));  // not asked
    EXPECT_FALSE(dropOn(m, green));
    // A release beside the blocker is not taken.
    red->group->x = -5000;
    EXPECT_FALSE(m.dropObject(red.get()));
    ASSERT_TRUE(dropOn(m, red));
    EXPECT_FALSE(m.checkShowDrag(buddyOf("red").get()));  // its entry is taken
    EXPECT_EQ(m.state, "stay");
    ASSERT_TRUE(dropOn(m, blue));
    EXPECT_EQ(m.state, "destroy");
    EXPECT_EQ(nb.count("tutorial startpars"), 1);
    // 60 s per asked colour past step 8, saved in the record.
    EXPECT_DOUBLE_EQ(*m.timeparse(), 120);
    EXPECT_DOUBLE_EQ(saved()[0]["timeparse"].get<double>(), 120);
    ASSERT_TRUE(red->params.parse_miniblock);
    EXPECT_EQ(red->params.parse_miniblock->id, 6);

    drum(3);
    seconds(10);
    EXPECT_NEAR(*m.timeparse(), 90, 0.2);
    drum(1);
    seconds(5);
    EXPECT_NEAR(*m.timeparse(), 85, 0.2);
    EXPECT_TRUE(drops().empty());

    drum(10);
    seconds(9);
    EXPECT_EQ(nb.count("ether mini_block_2"), 1);
    EXPECT_EQ(nb.count(R"(achievement {"id":"scavenge","value":1})"), 1);
    EXPECT_EQ(nb.count(R"(mission {"count":1,"id":"disable_mini_block"})"), 1);
    EXPECT_EQ(nb.count(R"(mission {"count":1,"id":"disable_mini_block_two"})"), 1);
    EXPECT_EQ(nb.count(R"(mission {"count":1,"id":"disable_mini_block_three"})"), 0);
    EXPECT_EQ(nb.count("tutorial finish_parse"), 1);
    // Paid: its record goes at once, while "02_fin" still plays, so a save now cannot bring it
    // back to pay a second time.
    EXPECT_FALSE(mb->listminiblock.empty());
    EXPECT_TRUE(saved().empty());
    // One element, plus two for the buddy with the seeker booster.
    seconds(1);
    EXPECT_EQ(drops().size(), 3u);
    EXPECT_FALSE(red->params.parse_miniblock);
    EXPECT_FALSE(red->m_blocker);
    // "02_fin" ends and the blocker goes, with its record.
    seconds(3);
    EXPECT_TRUE(mb->listminiblock.empty());
    EXPECT_TRUE(saved().empty());
    EXPECT_TRUE(sorted->empty());
    EXPECT_EQ(nb.count("ether mini_block_2"), 1);
}

TEST_F(MiniBlocker, TutorialCountdownFreeBoxAndEarlyGame) {
    // Up to step 8: 23 s whatever the quest, and no drop.
    training(8, false);
    make();
    mb->new_({.position = 6, .fone = 2, .additional = {"all_buddy_10", "no_bubble"}});
    miniBlockerObject& m = *mb->listminiblock[0];
    const std::string first = reg.registry().constdata->findPokType("pok1")->color;
    auto a = buddyOf(first);
    auto young = buddyOf("red", 4);
    // One buddy below level 10 on the meadow: every buddy is refused.
    EXPECT_FALSE(m.checkShowDrag(a.get()));
    young->death = true;
    ASSERT_TRUE(dropOn(m, a));
    // Before the tutorial is complete the first buddy takes the left side.
    ASSERT_TRUE(m.thereis[0]);
    EXPECT_EQ(m.thereis[0]->pos, "left");
    EXPECT_DOUBLE_EQ(*m.timeparse(), 23);
    seconds(24);
    EXPECT_EQ(nb.count("ether mini_block_1"), 1);
    EXPECT_TRUE(drops().empty());
    EXPECT_FALSE(boxGiven());

    // Past step 8 with a free box due: the box comes instead of the elements.
    training(9, true);
    settings().erase("freetimebox");  // no box given yet: one is due
    own({"red"});
    make();
    mb->new_({.position = 7, .fone = 2});
    auto r = buddyOf("red");
    ASSERT_TRUE(dropOn(*mb->listminiblock[0], r));
    seconds(61);
    EXPECT_TRUE(boxGiven());
    EXPECT_TRUE(drops().empty());
}

// A blocker being dismantled finishes after a restart, even two trees later.
TEST_F(MiniBlocker, DismantlingSurvivesARestartTwoTreesLater) {
    setTreeCount(5);
    saved() = json::array({
        {{"quest", {{{"color", "red"}}}}, {"number", 2}, {"pos", 6}, {"timeparse", 50}},
        {{"quest", {{{"color", "blue"}}}}, {"number", 1}, {"pos", 5}},  // waiting, passed
        {{"quest", {{{"color", "blue"}}}}, {"number", 1}, {"pos", 8}},  // waiting, ahead
    });
    auto worker = buddyOf("red", 10, true);
    worker->params.parse_miniblock = ql::MiniBlockWork{6, 1300, 700};
    mods->sec_off = 120;  // 2 minutes away: 1 s left
    make();
    ASSERT_EQ(mb->listminiblock.size(), 2u);
    auto dismantling = mb->find(6);
    ASSERT_TRUE(dismantling);
    EXPECT_EQ(dismantling->state, "destroy");
    EXPECT_DOUBLE_EQ(*dismantling->timeparse(), 1);
    EXPECT_FALSE(dismantling->bubble);
    EXPECT_TRUE(mb->find(8));
    EXPECT_FALSE(mb->find(5));
    // The buddy manager pins the saved worker to it again.
    worker->m_blocker = dismantling;

    seconds(2);
    EXPECT_EQ(nb.count("ether mini_block_1"), 1);
    EXPECT_EQ(drops().size(), 3u);
    EXPECT_DOUBLE_EQ(drops()[0]->x, 6 * 257 - 160);
    EXPECT_FALSE(worker->params.parse_miniblock);
    EXPECT_FALSE(worker->m_blocker);
    seconds(3);
    EXPECT_FALSE(mb->find(6));
    ASSERT_EQ(saved().size(), 1u);
    EXPECT_EQ(saved()[0]["pos"], 8);
}

TEST_F(MiniBlocker, RemovalWithoutRewardSparesTheOneBeingDismantled) {
    own({"red"});
    make();
    mb->new_({.position = 6, .fone = 2});
    mb->new_({.position = 7, .fone = 2});
    auto a = buddyOf("red");
    auto b = buddyOf("red");
    ASSERT_TRUE(dropOn(*mb->find(6), a));  // dismantling
    // The second asks for red too (pool of one); a second quest entry keeps it waiting.
    mb->find(7)->params["quest"] = json::array({{{"color", "red"}}, {{"color", "red"}}});
    mb->find(7)->thereis.assign(2, std::nullopt);
    ASSERT_TRUE(dropOn(*mb->find(7), b));
    EXPECT_EQ(mb->find(7)->state, "stay");
    mb->clearAll();
    // Only the waiting one's buddy walks again.
    EXPECT_TRUE(b->hasAction("move"));
    EXPECT_FALSE(a->hasAction("move"));
    EXPECT_FALSE(b->m_blocker);
    seconds(3);
    EXPECT_FALSE(mb->find(7));
    EXPECT_TRUE(mb->find(6));
    seconds(60);
    EXPECT_EQ(nb.count("ether mini_block_1"), 1);
    EXPECT_EQ(nb.count("ether mini_block_2"), 0);
}

TEST_F(MiniBlocker, SkipTimeIsSetOnceAndEndsTheRestQuickly) {
    own({"red"});
    make();
    mb->new_({.position = 6, .fone = 2});
    auto& m = *mb->listminiblock[0];
    EXPECT_FALSE(m.skipTime());  // only while dismantling
    ASSERT_TRUE(dropOn(m, buddyOf("red")));
    seconds(30);
    ASSERT_NEAR(*m.timeparse(), 30, 0.2);
    ASSERT_TRUE(m.skipTime());
    EXPECT_NEAR(*m.boostime(), 22.5, 0.2);
    EXPECT_FALSE(m.skipTime());
    EXPECT_NEAR(*m.boostime(), 22.5, 0.2);
    seconds(1.2);
    EXPECT_EQ(nb.count("ether mini_block_1"), 0);
    seconds(0.3);
    EXPECT_EQ(nb.count("ether mini_block_1"), 1);
}
