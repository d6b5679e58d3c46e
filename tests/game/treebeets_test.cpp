#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/artifacts.h"
#include "game/constdata.h"
#include "game/controlshdrum.h"
#include "game/controlslots.h"
#include "game/fonecontrol.h"
#include "game/globals.h"
#include "game/interface.h"
#include "game/inventory.h"
#include "game/object_reward.h"
#include "game/seedling.h"
#include "game/tree_reward.h"
#include "game/treebeets.h"
#include "game/views/yasli.h"
#include "game/watchdog.h"
#include "support/controlquest_fake.h"
#include "support/field_fakes.h"
#include "support/forest_fixture.h"
#include "support/frame_finder.h"

using namespace ql;
using foresttest::json;

namespace {

// The HUD as the flights reach it at their arrival: the icons of its button badges and the
// elements of its side menu's badges, every one (the HUD keeps a badge only while it shows).
struct BadgeCount : ql::interface {
    std::vector<std::string> badges, elements;
    void showArrivalBadge(const std::string& icon, eng::Point) override { badges.push_back(icon); }
    void showElementBadge(const std::string& element) override { elements.push_back(element); }
};

// The tree module over the forest fixture's settings and catalogue, with real neighbours in the
// registry: the drum, the seed stock, a paused window queue (what is queued stays in it) and the
// background strips, whose forest records what moves into it.
class Tree : public foresttest::Forest {
protected:
    void SetUp() override {
        Forest::SetUp();
        cd.init();
        settings["training"] = {{"trainComplete", true}, {"numberTrain", 20}};
        settings["score"] = 0;
        settings["seedlings"] = {{"current", "s1"}, {"count", 5}};
        field = eng::newGroup();
        front = eng::newGroup();
        e.stage().insert(field);
        e.stage().insert(front);
        auto& r = reg.registry();
        r.constdata = std::shared_ptr<constdata>(std::shared_ptr<void>(), &cd);
        r.controlshdrum = drum = std::make_shared<controlshdrum>();
        r.seedling = seeds = std::make_shared<seedling>();
        r.watchdog = std::make_shared<watchdog>();
        r.watchdog->pause();
        // The token flights, the ether they hold and the booster signals the rewards send.
        r.object_reward = std::make_shared<object_reward>();
        r.controlquest = ether;
        r.controlslots = std::make_shared<controlslots>();
        r.controlslots->append("booster", [this](const SignalEvent& s) {
            boosters.push_back(s.params.value("product", std::string()) + " " +
                               std::to_string(s.params.value("count", 0)));
        });
        strips = std::make_shared<fonecontrol>();
        strips->forest = forest;
        strips->init({.group = field, .ukaz_gp = field, .pok_group = field});
        setCurrentFieldStrips(strips);
        tree = std::make_shared<treebeets>();
        tree->init({.sheets = sceneSheets,
                    .group = field,
                    .data_to_sort = sort,
                    .int8group = field,
                    .front_group = front,
                    .scrollGroup = field});
    }
    void TearDown() override { setCurrentFieldStrips(nullptr); }

    void seedStock(int n) { settings["seedlings"]["count"] = n; }
    std::vector<std::string> windows() {
        std::vector<std::string> ids;
        for (const auto& w : reg.registry().watchdog->data) ids.push_back(w.id);
        return ids;
    }
    // The grown trees' records that moved into the forest.
    std::vector<std::string> moved() const {
        std::vector<std::string> out;
        for (const auto& c : forest->calls)
            if (c.rfind("move_static_tree ", 0) == 0) out.push_back(c.substr(17));
        return out;
    }

    // A planted tree of type s1 at stage 0, as a fresh spot has it.
    TreeObject& planted(const json& record = {
                            {"xp", 0}, {"type", "s1"}, {"mainers", json::array()}}) {
        tree->loadGrowTree(record);
        return *tree->treeImg;
    }
    void frames(int n, double ms = 1000.0 / 60) {
        for (int i = 0; i < n; ++i) e.step(ms);
    }
    json& growtree() { return tree->treeImg->params["growtree"]; }

    std::shared_ptr<eng::Group> field, front;
    std::shared_ptr<sortList> sort = std::make_shared<sortList>();
    std::shared_ptr<treebeets> tree;
    std::shared_ptr<controlshdrum> drum;
    std::shared_ptr<seedling> seeds;
    std::shared_ptr<fonecontrol> strips;
    std::shared_ptr<testsupport::FakeForest> forest = std::make_shared<testsupport::FakeForest>();
    std::shared_ptr<testsupport::ControlquestFake> ether =
        std::make_shared<testsupport::ControlquestFake>();
    std::vector<std::string> boosters;  // "product count", in order
};

}  // namespace

TEST_F(Tree, TheFirstTwoTreesGrowIn40And60Seconds) {
    settings["levels_egg"] = {{"pok1", 1}, {"pok3", 25}};
    struct Case {
        int trees;
        std::string type;
        int level;
        double seconds;
    };
    for (const Case& c : {Case{3, "pok1", 1, 40}, Case{4, "pok3", 25, 60}}) {
        settings["layer"]["tree_count"] = c.trees;
        EXPECT_DOUBLE_EQ(cd.getTimeToGrowTree(c.type, c.level), c.seconds) << c.trees;
    }
    // From the third tree on the buddy type's own time: at type level 1 its base.
    settings["layer"]["tree_count"] = 5;
    const PokType* row = cd.findPokType("pok1");
    ASSERT_TRUE(row);
    EXPECT_DOUBLE_EQ(cd.getTimeToGrowTree("pok1", 1), row->time_grow_tree.value_or(3600));
    settings["layer"]["tree_count"] = 3;
    // The growth of the first tree with a grower of tree size 2: 20 s a tick.
    TreeObject& t = planted();
    tree->startGrow(t, {{"fulltime", cd.getTimeToGrowTree("pok1", 1)}, {"tick", 2}});
    EXPECT_EQ(growtree()["time"], 20);
    EXPECT_EQ(growtree()["tick"], 2);
    EXPECT_EQ(growtree()["curtime"], 0);
}

TEST_F(Tree, GrowsTickByTickAtTheDrumSpeedAndFinishesAtTheLastStage) {
    TreeObject& t = planted(
        {{"xp", 0}, {"type", "s20"}, {"mainers", {{{"name", "realegg_2"}, {"level", 10}}}}});
    tree->startGrow(t, {{"fulltime", 40}, {"tick", 2}});
    frames(60 * 10);
    EXPECT_NEAR(growtree()["curtime"].get<double>(), 10, 0.1);
    drum->count_taps = 1;  // a beaten drum doubles the speed
    frames(60 * 5 + 2);
    EXPECT_EQ(t.xp(), 1);
    EXPECT_EQ(growtree()["tick"], 1);
    EXPECT_EQ(t.params["mainers"].size(), 2u);
    drum->count_taps = 0;
    frames(60 * 20 + 2);
    EXPECT_FALSE(t.params.contains("growtree"));
    EXPECT_FALSE(t.growth);
    EXPECT_EQ(t.xp(), 1);
    EXPECT_EQ(settings["layer"]["tree_count"], 4);
}

TEST_F(Tree, TheCatchUpPaysThePassedTicksAndLeavesTheRestToTheFrames) {
    struct Case {
        const char* what;
        double curtime;
        int tick;
        std::int64_t away;
        int newTick;
        double newCurtime;
        int stages;  // stage gains paid at once
    };
    for (const Case& c : {
             Case{"in between", 12.5, 3, 30, 1, 2.5, 2},
             Case{"an exact multiple of a tick left", 0, 3, 20, 2, 0, 1},
             Case{"an exact multiple after part of a tick", 5, 3, 35, 1, 0, 2},
             Case{"no time away", 4, 3, 0, 3, 4, 0},
             Case{"nothing left", 0, 3, 60, 0, 20, 2},
             Case{"longer than the rest", 0, 3, 600, 0, 20, 2},
         }) {
        tree->treeImg.reset();
        TreeObject& t =
            planted({{"xp", 0}, {"type", "s1"}, {"mainers", {{{"name", "pok1"}, {"level", 10}}}}});
        tree->startGrow(t, {{"curtime", c.curtime}, {"tick", c.tick}, {"time", 20}});
        tree->upInTimePause(t, c.away);
        EXPECT_EQ(growtree()["tick"].get<double>(), c.newTick) << c.what;
        EXPECT_DOUBLE_EQ(growtree()["curtime"].get<double>(), c.newCurtime) << c.what;
        EXPECT_EQ(t.xp(), c.stages) << c.what;
    }
    // Nothing left: the very next frame finishes the tree.
    frames(1);
    EXPECT_FALSE(tree->treeImg->params.contains("growtree"));
    EXPECT_FALSE(tree->treeImg->growth);
}

TEST_F(Tree, AFinishedTreeIsCountedMovedToTheForestAndPays) {
    settings["layer"]["lasttree"] = json::array();
    for (int i = 0; i < 9; ++i)
        settings["layer"]["lasttree"].push_back(
            {{"tree", {{"type", "s1"}, {"xp", i}}}, {"second", 0}});
    TreeObject& t = planted(
        {{"xp", 3}, {"type", "s20"}, {"mainers", {{{"name", "realegg_2"}, {"level", 10}}}}});
    const std::size_t stripsBefore = strips->listfone.size();
    tree->finishGrow(t, true, nullptr);
    EXPECT_EQ(settings["layer"]["tree_count"], 4);
    EXPECT_EQ(settings["score"], 20);
    EXPECT_FALSE(t.growth);
    json& last = settings["layer"]["lasttree"];
    ASSERT_EQ(last.size(), 9u);
    EXPECT_EQ(last[0]["tree"]["xp"], 1);  // the oldest left first
    EXPECT_EQ(last[8], json({{"tree", {{"type", "s20"}, {"xp", 3}}}, {"second", 0}}));
    EXPECT_EQ(strips->listfone.size(), stripsBefore + 1);
    // The seed kind pays a flight of 3 seeds at once; the move and the next tree come later.
    EXPECT_EQ(seeds->inFlight(), 3);  // the seed flight's 3, held from its launch
    EXPECT_EQ(ether->count("ether hold 200"), 0);
    EXPECT_TRUE(moved().empty());
    frames(1, 2000);
    frames(1, 1000);
    ASSERT_EQ(moved().size(), 1u);
    EXPECT_EQ(moved()[0], last[8].dump());
    EXPECT_TRUE(t.growth);  // the next tree is planted on the next spot
    EXPECT_EQ(t.type(), "s1");
    EXPECT_EQ(t.xp(), 0);
    // The planting took one of the 5 seeds; the flight's 3 are landed or still held in flight.
    EXPECT_EQ(seeds->count() + seeds->inFlight(), 4 + 3);
    EXPECT_DOUBLE_EQ(t.x, 140 + 4 * 257);
    EXPECT_FALSE(tree->sheetLoaded("s20"));
}

TEST_F(Tree, WithNoSeedTheMarkerShowsAndTheWindowIsQueued) {
    seedStock(0);
    tree->newGrowTree();  // at scene start, with no tree yet: no window
    EXPECT_TRUE(tree->sprout->isVisible);
    EXPECT_DOUBLE_EQ(tree->sprout->x, 140 + 3 * 257);
    EXPECT_TRUE(windows().empty());
    EXPECT_FALSE(tree->treeImg);
    // After a finish the window is queued as well.
    seedStock(1);
    tree->sprout->hide();
    tree->newGrowTree();
    ASSERT_TRUE(tree->treeImg);
    EXPECT_FALSE(tree->sprout->isVisible);
    EXPECT_TRUE(tree->treeImg->fly_seed_falg);
    frames(80);  // the lift-off and the 1 s flight
    EXPECT_FALSE(tree->treeImg->fly_seed_falg);
    EXPECT_TRUE(tree->seeds.empty());
    tree->treeImg->growth = false;
    tree->newGrowTree();
    EXPECT_TRUE(tree->sprout->isVisible);
    EXPECT_EQ(windows(), std::vector<std::string>{"noseeds"});
    EXPECT_TRUE(tree->sprout->checkShowDrag(nullptr));
}

TEST_F(Tree, ASavedTypeOutsideTheCatalogueLoadsThePlainTree) {
    for (const json& type :
         {json("../x"), json("s24"), json("s01"), json(7), json("res.tree.s3"), json(nullptr)}) {
        tree->treeImg.reset();
        TreeObject& t = planted({{"xp", 2}, {"type", type}, {"mainers", json::array()}});
        EXPECT_EQ(t.type(), "s1") << type;
        EXPECT_EQ(tree->saveRecord()->at("type"), "s1") << type;
    }
    for (const char* ok : {"s0", "s1", "s9", "s23"}) EXPECT_TRUE(treebeets::knownType(ok)) << ok;
    // A forest tree drawn from an edited grown-tree record loads no sheet of that name.
    auto look = std::make_shared<TreeLook>();
    look->params = {{"type", "../x"}, {"xp", 1}};
    tree->appenTreeSheets(look->type());
    tree->createAimationTree(*look);
    EXPECT_FALSE(tree->sheetLoaded("../x"));
    EXPECT_EQ(look->type(), "s1");
}

TEST_F(Tree, TreeSheetsAreCountedPerTypeAndReleasedAtTheLastUser) {
    tree->appenTreeSheets("s5");
    tree->appenTreeSheets("s5");
    tree->removeTreeSheets("s5");
    EXPECT_TRUE(tree->sheetLoaded("s5"));
    EXPECT_EQ(tree->sheetCount("s5"), 1);
    tree->removeTreeSheets("s5");
    EXPECT_FALSE(tree->sheetLoaded("s5"));
    tree->removeTreeSheets("s5");
    EXPECT_FALSE(tree->sheetLoaded("s5"));
    // The two base types are never counted nor released.
    tree->appenTreeSheets("s1");
    tree->removeTreeSheets("s1");
    tree->removeTreeSheets("s0");
    EXPECT_TRUE(tree->sheetLoaded("s1"));
    EXPECT_TRUE(tree->sheetLoaded("s0"));
}

TEST_F(Tree, TheQueueHoldsAtMostThreeDancesAndAGrowReplacesIt) {
    TreeObject& t = planted({{"xp", 3}, {"type", "s2"}, {"mainers", json::array()}});
    t.stateAnim = true;  // an animation plays: entries wait
    for (int i = 0; i < 6; ++i) tree->dance(t);
    EXPECT_EQ(t.list_animations.size(), 3u);
    tree->draw_tree(t);
    ASSERT_EQ(t.list_animations.size(), 1u);
    EXPECT_EQ(t.list_animations[0].type, "grow");
    EXPECT_EQ(t.list_animations[0].name, "3");
    tree->setParamsFace(t);
    EXPECT_DOUBLE_EQ(t.face->x, 4);
    EXPECT_DOUBLE_EQ(t.face->y, 30);
}

TEST_F(Tree, TreeRewardsCreditAtTheStartAndBadgeAtTheArrival) {
    auto hud = std::make_shared<BadgeCount>();
    reg.registry().interface = hud;
    const auto& badges = hud->badges;
    for (const char* kind : {"boost_berry", "skip_time", "boost_hat", "boost_seeker", "free_pip",
                             "free_pip", "exp", "candy", "nothing"})
        tree->rewards->rewardFromType({.x = 300, .y = 500, .type = kind, .pip_name = "pokvip2"});
    EXPECT_EQ(boosters, (std::vector<std::string>{"boost_berry 1", "skip_time 1", "boost_hat 1",
                                                  "boost_seeker 1"}));
    EXPECT_EQ(inv->getItemValue("free_pip") ? *inv->getItemValue("free_pip") : json(), 2);
    EXPECT_EQ(ether->calls, std::vector<std::string>{"ether hold 200"});  // 10 tokens of 20
    EXPECT_EQ(seeds->inFlight(), 0);
    EXPECT_TRUE(badges.empty());
    ASSERT_EQ(tree->rewards->flights.size(), 6u);
    frames(130);
    EXPECT_TRUE(tree->rewards->flights.empty());
    EXPECT_EQ(badges.size(), 6u);
}

// A "res" reward flies the element's own big picture from the elements table, and the side
// menu's badge names the element; an id outside the table flies no picture and says so.
TEST_F(Tree, AnElementRewardFliesTheElementsBigPicture) {
    auto hud = std::make_shared<BadgeCount>();
    reg.registry().interface = hud;
    auto& shown = hud->elements;
    // The registry's real collection draws the element: past its first one, a free draw (3 of
    // 1..3) of the table's row the script names.
    auto collection = std::make_shared<artifacts>();
    reg.registry().artifacts = collection;
    collection->state()["no_first"] = true;
    int row = 1;
    reg.registry().randomDraw = [&row](int, int hi) { return hi == 9 ? row : 3; };
    eng::ScopedLogCapture log;
    for (int r : {1, 9}) {
        row = r;
        tree->rewards->rewardFromType({.x = 300, .y = 500, .type = "res", .pip_name = "pok1"});
    }
    ASSERT_EQ(tree->rewards->flights.size(), 2u);
    for (const auto& f : tree->rewards->flights) EXPECT_TRUE(f->img) << "a picture flies";
    EXPECT_FALSE(log.contains("not found in sheets")) << ::testing::PrintToString(log.lines());
    // Credited at the start, one each.
    EXPECT_EQ(collection->count("e1"), 1);
    EXPECT_EQ(collection->count("e9"), 1);
    EXPECT_EQ(collection->count("e2"), 0);

    tree->rewards->resFromTree(300, 500, "e10");
    ASSERT_EQ(tree->rewards->flights.size(), 3u);
    EXPECT_FALSE(tree->rewards->flights.back()->img);
    EXPECT_TRUE(log.contains("tree reward: \"e10\" is no artifact element"));
    frames(130);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"e1", "e10", "e9"})) << "each badge on arrival";
}

namespace {

// The pictures a display object shows now, each by its frame's name with its box on the screen.
void shownFrames(const eng::DisplayObject& o,
                 std::vector<std::pair<std::string, eng::Bounds>>& out) {
    if (!o.isVisible || o.alpha < 0.05) return;
    if (auto* img = dynamic_cast<const eng::Image*>(&o))
        if (auto f = framefinder::FrameFinder::shared().find(*img))
            out.emplace_back(f->name, img->contentBounds());
    if (auto* g = dynamic_cast<const eng::Group*>(&o))
        for (const auto& c : g->children()) shownFrames(*c, out);
}

}  // namespace

// A tap on a planted tree that waits for its grower shows which kind of buddy to bring: that
// kind's small egg in the one-icon bubble over the tree, centred on the bubble, and the bubble
// goes by itself a little after 4 s; a second tap while it shows takes it away.
TEST_F(Tree, ATapOnAWaitingTreeShowsTheKindsEggInItsBubbleUntilItGoesByItself) {
    inv->setItemValue("egg_1b", true);  // the only kind owned, no buddy on the meadow
    TreeObject& t = planted();
    auto shown = [&] {
        std::vector<std::pair<std::string, eng::Bounds>> out;
        shownFrames(t, out);
        std::erase_if(out, [](const auto& f) {
            return f.first != "mb_bubble_1" && f.first.find("_menu") == std::string::npos;
        });
        return out;
    };
    auto tap = [&](double ms) {
        eng::TouchEvent ev;
        ev.phase = eng::TouchPhase::Ended;
        ev.time = ms;
        tree->tap(t, ev);
    };
    ASSERT_TRUE(shown().empty());
    tap(1000);
    frames(20);  // its pop-in
    const auto frames1 = shown();
    ASSERT_EQ(frames1.size(), 2u) << ::testing::PrintToString(frames1.size());
    EXPECT_EQ(frames1[0].first, "mb_bubble_1");
    EXPECT_EQ(frames1[1].first, "egg_1b_menu");
    const eng::Bounds bg = frames1[0].second, icon = frames1[1].second;
    EXPECT_NEAR((icon.xMin + icon.xMax) / 2, (bg.xMin + bg.xMax) / 2, 1) << "centred across";
    EXPECT_NEAR((icon.yMin + icon.yMax) / 2, (bg.yMin + bg.yMax) / 2 - 5, 1)
        << "5 above the middle";
    EXPECT_LT(icon.width(), bg.width()) << "the egg inside its bubble";
    frames(250);  // 4 s more, and its pop-out
    EXPECT_TRUE(shown().empty()) << "gone by itself";

    tap(6000);
    frames(20);
    EXPECT_EQ(shown().size(), 2u);
    tap(9000);
    frames(20);
    EXPECT_TRUE(shown().empty()) << "a second tap takes it away";
}
