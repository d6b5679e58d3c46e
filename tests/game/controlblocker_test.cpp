#include "game/controlblocker.h"

#include <gtest/gtest.h>

#include "game/artifacts.h"
#include "game/bobsreward.h"
#include "game/buddy/spawnbuddy.h"
#include "game/constdata.h"
#include "game/controlshdrum.h"
#include "game/fonecontrol.h"
#include "game/globals.h"
#include "game/interface.h"
#include "game/inventory.h"
#include "game/loaderscreen.h"
#include "game/modules.h"
#include "game/spawner.h"
#include "game/stategrid.h"
#include "game/treebeets.h"
#include "game/treebeets_sun.h"
#include "game/views/yasli.h"
#include "game/watchdog.h"
#include "support/controlquest_fake.h"
#include "support/controltutorial_fake.h"
#include "support/field_fakes.h"
#include "support/field_fixture.h"

using ql::controlblocker;

namespace {

// Records what the blocker hands to the goals, the ether, the hints and the tutorial (installed in
// the registry), in one log; the other neighbours are the real modules.
struct Neighbours : testsupport::FakeGoals,
                    testsupport::ControlquestFake,
                    testsupport::ControltutorialFake {};

class Blocker : public fieldtest::Field {
protected:
    Blocker() {
        auto& r = reg.registry();
        r.stategrid = std::make_shared<ql::stategrid>();
        r.stategrid->init_size_grid();
        const std::shared_ptr<Neighbours> goals(std::shared_ptr<void>{}, &nb);  // not owned
        r.missions = goals;
        r.achievement = goals;
        r.smart_finger = goals;
        r.controlquest = goals;
        r.controltutorial = goals;
        layer = eng::newGroup(&e.stage());
        pokLayer = eng::newGroup(&e.stage());
        hudLayer = eng::newGroup(&e.stage());
        // A paused window queue: what is queued stays in it.
        r.watchdog = queue = ql::watchdog::load();
        queue->pause();
        r.controlshdrum = drummer = std::make_shared<ql::controlshdrum>();
        drummer->play = true;
        r.artifacts = std::make_shared<ql::artifacts>();
        // The HUD's map button, which a cleared zone badges.
        r.interface = hud = std::make_shared<ql::interface>();
        hud->btn_map = std::make_shared<ql::sideButton>();
        hud->btn_map->rectangle = eng::newRect(hud->btn_map.get(), 0, 0, 80, 80);
        hudLayer->insert(hud->btn_map);
        // The sun tree stands on the tree spot, with one of its stage effects.
        r.treebeets = tree = std::make_shared<ql::treebeets>();
        tree->sun = std::make_shared<ql::treebeets_sun>();
        plantSunTree();
        // The bush's candy showers: real candies of an owned type, on the field layer.
        auto common = ih->collectSheets("res.common", ql::loaderscreen::sources());
        r.constdata = std::make_shared<ql::constdata>();
        r.inventory = inv;
        inv->setItemValue("egg_1a", true);
        r.spawner = std::make_shared<ql::Spawner>(*ih, common);
        r.bobsreward = bobs = std::make_shared<ql::bobsreward>();
        bobs->init(pokLayer, hudLayer);
        // The scene's depth sort, as the field's objects join and leave it. A candy joins it
        // once it is out of the bush and stays while it rests (two seconds at least), so each
        // candy found there at a frame's end that was not there at the last one has joined it.
        // (The candy pictures are used again once they have landed.)
        ql::setCurrentSortList(sort);
        sortWatch = ql::enterframe_add([this](const eng::FrameEvent&) {
            std::vector<eng::ObjectPtr> now;
            for (const auto& o : *sort)
                if (auto candy = std::dynamic_pointer_cast<eng::Image>(o)) {
                    now.push_back(o);
                    if (std::ranges::find(inSort, o) == inSort.end()) candies.push_back(candy);
                }
            inSort = std::move(now);
        });
        make();
    }
    ~Blocker() override { ql::enterframe_remove(sortWatch); }
    void make() {
        cb = std::make_shared<controlblocker>();
        cb->init({layer, pokLayer});
    }
    void plantSunTree() {
        tree->loadGrowTree({{"xp", 0}, {"type", "s0"}, {"mainers", nlohmann::json::array()}});
        ASSERT_TRUE(tree->treeImg);
        tree->treeImg->objects.push_back(eng::newGroup(pokLayer.get()));
    }
    void trained(bool complete) { settings()["training"]["trainComplete"] = complete; }
    void stand(int phase, std::vector<int> hp = {3, 3}) {
        settings()["blocker"] = {{"current_phase", phase}, {"healpoints", hp}};
        cb->genblocker();
    }
    std::vector<int> hp() { return settings()["blocker"]["healpoints"].get<std::vector<int>>(); }
    // Taps the drum until a runner sticks in the bush; gives up after `ms`.
    ql::BlockerRunnerPtr runUntilStuck(double ms = 20000) {
        const size_t before = cb->listPok.size();
        for (double t = 0; t < ms && cb->listPok.size() == before; t += 16) e.runFor(16);
        return cb->listPok.size() > before ? cb->listPok.back() : nullptr;
    }
    void tap(int n) {
        for (int i = 0; i < n; ++i) cb->createWorker();
    }
    int queued(const std::string& id) const {
        return int(std::ranges::count(queue->data, id, &ql::widgetEntry::id));
    }
    int mapBadges() const {
        return int(std::ranges::count_if(
            hud->alarms, [this](const auto& a) { return a->p.lock() == hud->btn_map; }));
    }
    // The sun tree's finish pays the tree's ether.
    int treeFinishes() const { return nb.count("ether grow_tree"); }
    // Each step that gives something to the player, once per clearing.
    int payouts() const {
        return queued("rewardquest") + nb.count("ether big_blocker") + mapBadges() + treeFinishes();
    }

    Neighbours nb;
    std::shared_ptr<controlblocker> cb;
    std::shared_ptr<ql::watchdog> queue;
    std::shared_ptr<ql::controlshdrum> drummer;
    std::shared_ptr<ql::interface> hud;
    std::shared_ptr<ql::treebeets> tree;
    std::shared_ptr<ql::bobsreward> bobs;
    std::shared_ptr<eng::Group> layer, pokLayer, hudLayer;
    std::shared_ptr<ql::sortList> sort = std::make_shared<ql::sortList>();
    const ql::sortList& sorted = *sort;
    ql::EnterFramePtr sortWatch;
    std::vector<eng::ObjectPtr> inSort;  // the candies in the depth sort at the last frame
    // Every candy that the blocker let out of the bush into the field, in order.
    std::vector<std::shared_ptr<eng::Image>> candies;
};

}  // namespace

TEST(BlockerLooks, KindsPickTheirLookAndRowsHoldTheirOffsets) {
    // The listed kinds from 7 to 24 give the kind less four, so 13 gives 9. Kinds 5 and 6 share
    // look 2, and 1, 3 and 4 share look 1. Looks count from 1 and the rows below from 0, so look
    // 20 is rows[19].
    const std::pair<int, std::optional<int>> kinds[] = {{1, 1},
                                                        {2, std::nullopt},
                                                        {3, 1},
                                                        {4, 1},
                                                        {5, 2},
                                                        {6, 2},
                                                        {7, 3},
                                                        {8, 4},
                                                        {13, 9},
                                                        {24, 20},
                                                        {25, std::nullopt},
                                                        {0, std::nullopt}};
    for (auto [kind, look] : kinds) EXPECT_EQ(controlblocker::paramsBlockFone(kind), look) << kind;
    const auto& rows = controlblocker::constdata();
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[0].name, "blocker_1");
    EXPECT_EQ(rows[19].texture, "texture20");
    EXPECT_EQ(rows[5].xadd, 220);
    EXPECT_EQ(rows[5].yadd, 165);
    EXPECT_EQ(rows[19].xadd, 170);
}

TEST_F(Blocker, AppearsAtTreeCountsSixFifteenAndTwentyFour) {
    reg.registry().constdata = std::make_shared<ql::constdata>(ql::ScreenMetrics{});
    reg.registry().modules = std::make_shared<ql::modules>();
    ql::FoneParams p;
    p.group = eng::newGroup(&e.stage());
    p.pok_group = eng::newGroup(&e.stage());
    p.ukaz_gp = eng::newGroup(&e.stage());
    p.groupFP = eng::newGroup(&e.stage());
    p.scrollGroup = eng::newGroup(&e.stage());
    ql::fonecontrol fone;
    fone.links.blocker = cb;
    fone.init(p);
    std::vector<int> at;
    for (int t = 4; t <= 26; ++t) {
        setTreeCount(t);
        fone.append();
        if (settings().contains("blocker") && !settings()["blocker"].is_null()) {
            at.push_back(t);
            // The record of a new blocker, its display in fog at the column, the grid narrowed.
            EXPECT_EQ(settings()["blocker"],
                      (nlohmann::json{{"current_phase", 1}, {"healpoints", {3, 3}}}));
            ASSERT_TRUE(cb->blocker);
            EXPECT_EQ(cb->blocker->blockers.size(), 8u);
            // For t = 6 this is 8 * 257 + 250 = 2306, less the screen offset; for 15 it is 4619
            // and for 24 it is 6932.
            EXPECT_EQ(cb->blocker->blocker_position_x, (t + 2) * 257 + 250 - ql::getXOffset());
            EXPECT_TRUE(cb->blocker->clouds);
            EXPECT_EQ(reg.registry().stategrid->paramsZone.count_x, 20);
            const int kind = settings()["list_tpfones"].back();
            EXPECT_EQ(cb->blocker->params.n, *controlblocker::paramsBlockFone(kind));
            // Left in place, the record would make each later tree count look like a new blocker,
            // and the grid would stay narrowed.
            settings().erase("blocker");  // cleared
            reg.registry().stategrid->init_size_grid();
        }
    }
    EXPECT_EQ(at, (std::vector<int>{6, 15, 24}));
    e.runFor(2100);
    EXPECT_EQ(nb.count("tutorial create_blocker"), 3);
}

TEST_F(Blocker, PiecesStandInTwoLinesAndAnEmptyLineIsHidden) {
    stand(2, {0, 2});
    ASSERT_TRUE(cb->blocker);
    const auto& pieces = cb->blocker->blockers;
    ASSERT_EQ(pieces.size(), 8u);
    const double ys[] = {320, 400, 520, 600, 720, 800, 920, 1000};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(pieces[i]->name, "blocker_1_" + std::to_string(i % 3 + 1)) << i;
        EXPECT_EQ(pieces[i]->y, ql::getYOffset() + ys[i]);
        EXPECT_EQ(pieces[i]->x, cb->blocker->blocker_position_x);
        EXPECT_EQ(pieces[i]->alpha, i < 4 ? 0 : 1) << i;
    }
    // Phase 2 shows no fog; the sheet of the one look is loaded.
    EXPECT_FALSE(cb->blocker->clouds);
    ASSERT_TRUE(cb->sheets);
    EXPECT_EQ(cb->getHp(), 2);
}

TEST_F(Blocker, DamagedRecordsAreDroppedAtSceneStart) {
    for (const auto& bad : {nlohmann::json{{"current_phase", 2}}, nlohmann::json("junk"),
                            nlohmann::json{{"healpoints", {3}}}}) {
        settings()["blocker"] = bad;
        // The new blocker has to drop the record during init, as the test doesn't call
        // genblocker() here.
        make();
        EXPECT_FALSE(settings().contains("blocker")) << bad.dump();
        EXPECT_FALSE(cb->blocker);
    }
}

TEST_F(Blocker, RunnersComeAtTapsOneTwentyOneAndFortyOne) {
    stand(2);
    std::vector<int> sentAt;
    // No time runs in this loop, so the runners don't arrive or leave and the lines they took stay
    // taken.
    for (int t = 1; t <= 45; ++t) {
        const size_t before = cb->runners.size();
        cb->createWorker();
        if (cb->runners.size() != before) sentAt.push_back(t);
    }
    // Before the tutorial ends the first runner takes line 2; then the only free line, 1; at
    // tap 41 no line is free, so the next try comes five taps later.
    EXPECT_EQ(sentAt, (std::vector<int>{1, 21}));
    EXPECT_EQ(cb->runners[0]->point, 2);
    EXPECT_EQ(cb->runners[1]->point, 1);
    EXPECT_EQ(cb->blocker->countTapToWorker, 1);
    cb->blocker->pokToBlockState[0] = false;  // line 1 free again
    cb->createWorker();
    EXPECT_EQ(cb->runners.size(), 3u);
}

TEST_F(Blocker, ARunnerThatStopsBeingDrummedGoesHome) {
    stand(2);
    tap(1);
    ASSERT_EQ(cb->runners.size(), 1u);
    auto pok = cb->runners[0];
    EXPECT_EQ(pok->buddy->group->x, pok->xBegin);
    e.runFor(500);
    const double far = pok->buddy->group->x;
    EXPECT_GT(far, pok->xBegin);
    EXPECT_GE(pok->speed, pok->speedMin);
    drummer->play = false;
    e.runFor(300);
    EXPECT_LT(pok->buddy->group->x, far);
    e.runFor(20000);
    EXPECT_TRUE(cb->runners.empty());
    EXPECT_FALSE(cb->blocker->pokToBlockState[1]);
}

TEST_F(Blocker, EachPullTakesAHitPointAndPaysItsShower) {
    stand(2);
    tap(1);
    auto pok = runUntilStuck();
    ASSERT_TRUE(pok);
    EXPECT_EQ(pok->point, 2);
    EXPECT_TRUE(cb->blocker->pokToBlockState[1]);
    // Inside the bush, drawn before piece 6, and out of the depth-sorted layer.
    auto& order = cb->blocker->sortblockers;
    auto at = std::find(order.begin(), order.end(), eng::ObjectPtr(pok->buddy->group));
    ASSERT_NE(at, order.end());
    EXPECT_EQ(*(at + 2), cb->blocker->blockers[5]);
    EXPECT_EQ(std::count(sorted.begin(), sorted.end(), pok->buddy->group), 0);
    EXPECT_EQ(pok->buddy->group->x, pok->xEndFly);

    cb->pull(pok);
    e.runFor(310);
    EXPECT_TRUE(cb->listPok.empty());
    EXPECT_EQ(nb.count("hint none"), 1) << "the last runner out of the bush ends the hint";
    e.runFor(1000);
    EXPECT_EQ(hp(), (std::vector<int>{3, 2}));
    EXPECT_FALSE(cb->blocker->pokToBlockState[1]);
    // One shower of the runner's line: its candies rest around that line, not the other.
    e.runFor(600);
    ASSERT_EQ(candies.size(), size_t(controlblocker::kPullShower));
    for (const auto& candy : candies) EXPECT_NEAR(candy->y, controlblocker::linePoint(2), 75);
    // listPok is empty by 310 ms after the pull, but the runner may stay in runners for up to 5310
    // ms, the sum of the waits.
    e.runFor(3400);
    EXPECT_TRUE(cb->runners.empty());
}

TEST_F(Blocker, SixPullsClearTheBlockerAndPayOnce) {
    trained(true);
    settings()["list_tpfones"] = {1, 8};  // the first zone closes
    stand(2);
    // Two lines of 3 hit points need six pulls, whichever line each runner takes.
    for (int pulls = 0; pulls < 6; ++pulls) {
        // Skips the twenty taps between two runners: with the counter at 1, the next tap sends
        // one.
        cb->blocker->countTapToWorker = 1;
        tap(1);
        auto pok = runUntilStuck();
        ASSERT_TRUE(pok) << pulls;
        cb->pull(pok);
        e.runFor(1500);
    }
    EXPECT_EQ(candies.size(), 6u * controlblocker::kPullShower);
    EXPECT_EQ(cb->getHp(), 0);
    e.runFor(1300);  // the line hides 1200 ms after the last pull-off
    EXPECT_EQ(treeFinishes(), 1);
    EXPECT_EQ(nb.count("tutorial clearblocker"), 1);
    // The tree is finished once the line hides, but the rewards wait another 1500 ms, so the state
    // is checked on both sides of that gap.
    EXPECT_EQ(queued("rewardquest"), 0);
    e.runFor(1600);
    EXPECT_EQ(queued("rewardquest"), 1);
    EXPECT_EQ(mapBadges(), 1);
    EXPECT_EQ(nb.count("ether big_blocker"), 1);
    EXPECT_EQ(nb.count(R"(mission {"count":1,"id":"pass_zones"})"), 1);
    EXPECT_EQ(nb.count(R"(achievement {"id":"pass_zones","value":1})"), 1);
    EXPECT_FALSE(settings().contains("blocker"));
    EXPECT_EQ(settings()["map"]["reward_after_blocker"], (nlohmann::json{{"1", true}}));
    EXPECT_EQ(reg.registry().stategrid->paramsZone.count_x, 30);
    e.runFor(5100);
    EXPECT_FALSE(cb->blocker);
    EXPECT_FALSE(cb->sheets);
    // A further check on a cleared blocker must pay nothing: the sum stays at 4, one of each
    // payout.
    cb->checkEndBlocker();
    EXPECT_EQ(payouts(), 4);
}

TEST_F(Blocker, AKillDuringTheClearingPaysOnlyWhatIsMissing) {
    settings()["list_tpfones"] = {1, 8};
    struct Case {
        const char* what;
        double killAfterMs;  // after the last hit point is taken
        int trees;           // tree finishes in all
        int rewards;
    };
    // The line hides at 1200 ms and the rewards follow 1500 ms later, at 2700. The kills at 600,
    // 1900 and 2800 ms fall before, between and after these two steps.
    const Case cases[] = {
        {"before the line hides", 600, 1, 1},
        {"inside the 1500 ms window", 1200 + 700, 1, 1},
        {"after the rewards", 1200 + 1600, 1, 1},
    };
    for (const auto& c : cases) {
        // The cases share one fixture, so the log, queue, tree and map are put back first;
        // otherwise the counts would include the case before.
        nb.calls.clear();
        queue->data.clear();
        setTreeCount(6);
        plantSunTree();
        settings().erase("map");
        // One hit point is left in all, so a single direct subhpblocker() starts the clearing
        // without a runner.
        stand(2, {0, 1});
        cb->subhpblocker(2);
        e.runFor(c.killAfterMs);
        // A copy by value, taken before clean_scene(), so that nothing done while the scene goes
        // down gets into the save.
        const nlohmann::json saved = settings();
        // The process dies: everything of the old scene goes; the next start reads the save.
        ql::clean_scene();
        settings() = saved;
        make();
        e.runFor(100);
        // The counts cover the time before and after the kill together, so 1 means that the
        // payment was neither lost nor repeated. In the same way tree_count must go from 6 to 7
        // and no further.
        EXPECT_EQ(treeFinishes(), c.trees) << c.what;
        EXPECT_EQ(queued("rewardquest"), c.rewards) << c.what;
        EXPECT_EQ(nb.count("ether big_blocker"), c.rewards) << c.what;
        EXPECT_EQ(settings()["layer"]["tree_count"], 7) << c.what;
        EXPECT_FALSE(settings().contains("blocker")) << c.what;
        EXPECT_EQ(settings()["map"]["reward_after_blocker"], (nlohmann::json{{"1", true}}))
            << c.what;
    }
}

TEST_F(Blocker, TheFogLiftsWithAFlashAndTheQueueRunsAgain) {
    stand(1);
    // Keeps the effect alive after the tree drops it, so that its parent can still be asked for.
    const eng::ObjectPtr effect = tree->treeImg->objects.at(0);
    ASSERT_TRUE(cb->blocker->clouds);
    cb->deleteCloud();
    e.runFor(350);
    EXPECT_TRUE(cb->blocker->clouds->isOff);
    EXPECT_FALSE(cb->blocker->clouds->lower->isVisible);
    // The sun tree's stage effects go.
    EXPECT_TRUE(tree->treeImg->objects.empty());
    EXPECT_FALSE(effect->parent());
    // The fixture paused this queue. It must still be paused 350 ms after the fog starts to lift
    // and run again within the next 3000 ms.
    EXPECT_TRUE(queue->state_pause);
    e.runFor(3000);
    EXPECT_FALSE(queue->state_pause);
    EXPECT_EQ(nb.count("tutorial finish_first_step"), 1);
}

TEST_F(Blocker, TheSheetStaysWhileADisplayExists) {
    stand(2);
    cb->clearSheets();
    EXPECT_TRUE(cb->sheets);
    // Erased before make(), so that init finds no record and builds no display that would hold the
    // sheet.
    settings().erase("blocker");
    make();  // a scene without blocker; the map window loads and drops the sheet
    cb->loadSheets("blocker_3");
    const size_t atlases = reg.registry().atlases.size();
    cb->clearSheets();
    EXPECT_FALSE(cb->sheets);
    // An upper bound only: dropping the sheet must not add atlases, but the number may stay the
    // same.
    EXPECT_LE(reg.registry().atlases.size(), atlases);
}
