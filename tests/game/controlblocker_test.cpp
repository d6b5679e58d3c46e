#include "game/controlblocker.h"

#include <gtest/gtest.h>

#include "game/buddy/spawnbuddy.h"
#include "game/constdata.h"
#include "game/fonecontrol.h"
#include "game/globals.h"
#include "game/modules.h"
#include "game/stategrid.h"
#include "support/controlquest_fake.h"
#include "support/controltutorial_fake.h"
#include "support/field_fakes.h"
#include "support/field_fixture.h"

using ql::controlblocker;

namespace {

// Records what the blocker hands to its neighbours, the goals, the ether and the hints among them
// (installed in the registry), in one log.
struct Neighbours : testsupport::FakeGoals,
                    testsupport::ControlquestFake,
                    testsupport::ControltutorialFake {
    bool drumming = true;
    bool trained = false;
    std::vector<double> showers;  // line y of each candy shower

    ql::BlockerLinks links() {
        ql::BlockerLinks l;
        l.fellOutElement = [this](double, double) { calls.push_back("element"); };
        l.finishSunTree = [this] {
            calls.push_back("finishSunTree");
            // The tree's finish counts the tree, as the tree module does.
            auto& layer = ql::R().GD->settings["layer"];
            layer["tree_count"] = layer["tree_count"].get<int>() + 1;
        };
        l.queueRewardWindow = [this] { calls.push_back("rewardquest"); };
        l.showMapAlarm = [this] { calls.push_back("mapAlarm"); };
        l.drumPlayed = [this] { return drumming; };
        l.trainComplete = [this] { return trained; };
        l.createRunner = [] { return std::make_shared<ql::decorBuddy>(); };
        l.bushDrop = [this](double y, const std::function<void(const eng::ObjectPtr&)>&) {
            showers.push_back(y);
        };
        return l;
    }
    // Each step that gives something to the player, once per clearing.
    int payouts() const {
        return count("rewardquest") + count("ether big_blocker") + count("mapAlarm") +
               count("finishSunTree");
    }
};

class Blocker : public fieldtest::Field {
protected:
    Blocker() {
        reg.registry().stategrid = std::make_shared<ql::stategrid>();
        reg.registry().stategrid->init_size_grid();
        const std::shared_ptr<Neighbours> goals(std::shared_ptr<void>{}, &nb);  // not owned
        reg.registry().missions = goals;
        reg.registry().achievement = goals;
        reg.registry().smart_finger = goals;
        reg.registry().controlquest = goals;
        reg.registry().controltutorial = goals;
        layer = eng::newGroup(&e.stage());
        pokLayer = eng::newGroup(&e.stage());
        make();
    }
    void make() {
        cb = std::make_shared<controlblocker>(nb.links());
        ql::FieldLayerLinks field;
        field.group = pokLayer;
        field.addSort = [this](const eng::ObjectPtr& o) { sorted.push_back(o); };
        field.removeSort = [this](const eng::ObjectPtr& o) { std::erase(sorted, o); };
        cb->init({layer, field});
    }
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

    Neighbours nb;
    std::shared_ptr<controlblocker> cb;
    std::shared_ptr<eng::Group> layer, pokLayer;
    std::vector<eng::ObjectPtr> sorted;
};

}  // namespace

TEST(BlockerLooks, KindsPickTheirLookAndRowsHoldTheirOffsets) {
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
            EXPECT_EQ(cb->blocker->blocker_position_x, (t + 2) * 257 + 250 - ql::getXOffset());
            EXPECT_TRUE(cb->blocker->clouds);
            EXPECT_EQ(reg.registry().stategrid->paramsZone.count_x, 20);
            const int kind = settings()["list_tpfones"].back();
            EXPECT_EQ(cb->blocker->params.n, *controlblocker::paramsBlockFone(kind));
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
        make();
        EXPECT_FALSE(settings().contains("blocker")) << bad.dump();
        EXPECT_FALSE(cb->blocker);
    }
}

TEST_F(Blocker, RunnersComeAtTapsOneTwentyOneAndFortyOne) {
    stand(2);
    std::vector<int> sentAt;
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
    nb.drumming = false;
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
    ASSERT_EQ(nb.showers.size(), 1u);
    EXPECT_EQ(nb.showers[0], controlblocker::linePoint(2));
    e.runFor(1000);
    EXPECT_EQ(hp(), (std::vector<int>{3, 2}));
    EXPECT_FALSE(cb->blocker->pokToBlockState[1]);
    e.runFor(4000);
    EXPECT_TRUE(cb->runners.empty());
}

TEST_F(Blocker, SixPullsClearTheBlockerAndPayOnce) {
    nb.trained = true;
    settings()["list_tpfones"] = {1, 8};  // the first zone closes
    stand(2);
    for (int pulls = 0; pulls < 6; ++pulls) {
        cb->blocker->countTapToWorker = 1;
        tap(1);
        auto pok = runUntilStuck();
        ASSERT_TRUE(pok) << pulls;
        cb->pull(pok);
        e.runFor(1500);
    }
    EXPECT_EQ(nb.showers.size(), 6u);
    EXPECT_EQ(cb->getHp(), 0);
    e.runFor(1300);  // the line hides 1200 ms after the last pull-off
    EXPECT_EQ(nb.count("finishSunTree"), 1);
    EXPECT_EQ(nb.count("tutorial clearblocker"), 1);
    EXPECT_EQ(nb.count("rewardquest"), 0);
    e.runFor(1600);
    EXPECT_EQ(nb.count("rewardquest"), 1);
    EXPECT_EQ(nb.count("ether big_blocker"), 1);
    EXPECT_EQ(nb.count(R"(mission {"count":1,"id":"pass_zones"})"), 1);
    EXPECT_EQ(nb.count(R"(achievement {"id":"pass_zones","value":1})"), 1);
    EXPECT_FALSE(settings().contains("blocker"));
    EXPECT_EQ(settings()["map"]["reward_after_blocker"], (nlohmann::json{{"1", true}}));
    EXPECT_EQ(reg.registry().stategrid->paramsZone.count_x, 30);
    e.runFor(5100);
    EXPECT_FALSE(cb->blocker);
    EXPECT_FALSE(cb->sheets);
    cb->checkEndBlocker();
    EXPECT_EQ(nb.payouts(), 4);
}

TEST_F(Blocker, AKillDuringTheClearingPaysOnlyWhatIsMissing) {
    settings()["list_tpfones"] = {1, 8};
    struct Case {
        const char* what;
        double killAfterMs;  // after the last hit point is taken
        int trees;           // tree finishes in all
        int rewards;
    };
    const Case cases[] = {
        {"before the line hides", 600, 1, 1},
        {"inside the 1500 ms window", 1200 + 700, 1, 1},
        {"after the rewards", 1200 + 1600, 1, 1},
    };
    for (const auto& c : cases) {
        nb.calls.clear();
        setTreeCount(6);
        settings().erase("map");
        stand(2, {0, 1});
        cb->subhpblocker(2);
        e.runFor(c.killAfterMs);
        const nlohmann::json saved = settings();
        // The process dies: everything of the old scene goes; the next start reads the save.
        ql::clean_scene();
        settings() = saved;
        make();
        e.runFor(100);
        EXPECT_EQ(nb.count("finishSunTree"), c.trees) << c.what;
        EXPECT_EQ(nb.count("rewardquest"), c.rewards) << c.what;
        EXPECT_EQ(nb.count("ether big_blocker"), c.rewards) << c.what;
        EXPECT_EQ(settings()["layer"]["tree_count"], 7) << c.what;
        EXPECT_FALSE(settings().contains("blocker")) << c.what;
        EXPECT_EQ(settings()["map"]["reward_after_blocker"], (nlohmann::json{{"1", true}}))
            << c.what;
    }
}

TEST_F(Blocker, TheFogLiftsWithAFlashAndTheQueueRunsAgain) {
    stand(1);
    int played = 0;
    cb->links().queuePlay = [&] { ++played; };
    cb->links().setOffEffect = [&] { nb.calls.push_back("setOffEffect"); };
    ASSERT_TRUE(cb->blocker->clouds);
    cb->deleteCloud();
    e.runFor(350);
    EXPECT_TRUE(cb->blocker->clouds->isOff);
    EXPECT_FALSE(cb->blocker->clouds->lower->isVisible);
    EXPECT_EQ(nb.count("setOffEffect"), 1);
    e.runFor(3000);
    EXPECT_EQ(played, 1);
    EXPECT_EQ(nb.count("tutorial finish_first_step"), 1);
}

TEST_F(Blocker, TheSheetStaysWhileADisplayExists) {
    stand(2);
    cb->clearSheets();
    EXPECT_TRUE(cb->sheets);
    settings().erase("blocker");
    make();  // a scene without blocker; the map window loads and drops the sheet
    cb->loadSheets("blocker_3");
    const size_t atlases = reg.registry().atlases.size();
    cb->clearSheets();
    EXPECT_FALSE(cb->sheets);
    EXPECT_LE(reg.registry().atlases.size(), atlases);
}
