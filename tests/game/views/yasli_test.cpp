#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "engine/audio/audio.h"
#include "fixture.h"
#include "game/controlmoney.h"
#include "game/sfx.h"
#include "game/treebeets.h"
#include "game/treebeets_sun.h"
#include "game/watchdog.h"
#include "game/widgets/wgt_questreward.h"
#include "support/audio_recorder.h"
#include "support/missions_fake.h"

using namespace viewstest;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

int countLines(const eng::ScopedLogCapture& log, const std::string& fragment) {
    int n = 0;
    for (const auto& l : log.lines()) n += l.find(fragment) != std::string::npos;
    return n;
}

}  // namespace

// The construction runs its fifty steps in their order; a module's step runs at its place once
// its link is set, and a module that is not built is skipped with one line. Listeners of the
// steps before the depth sort run before it in every frame.
TEST_F(Scene, StepsRunInOrderAndAModuleNotBuiltIsSkippedWithOneLine) {
    eng::ScopedLogCapture log;
    ql::ScopedPlayerEventRecorder events;
    eng::ObjectPtr entry, moved;
    launch(kNoon, [&](ql::yasliLinks& l) {
        l.timespec = nullptr;
        l.steps[2] = [this](ql::yasli&) { calls("forest accrual"); };
        l.steps[21] = [this, &entry, &moved](ql::yasli& s) {
            calls("background strips");
            EXPECT_EQ(s.glade_group->parent(), s.scrollGroup.get()) << "layers attached first";
            EXPECT_EQ(s.scrollGroup->parent(), &s.view());
            entry = eng::newRect(s.pok_group.get(), 0, 0, 10, 10);
            moved = eng::newRect(s.pok_group.get(), 0, 0, 10, 10);
            entry->fields["sortY"] = 50.0;
            moved->fields["sortY"] = 100.0;
            s.data_to_sort->push_back(entry);
            s.data_to_sort->push_back(moved);
        };
        l.steps[28] = [&moved](ql::yasli&) {
            // A walk step: it moves its object every frame, before the sort.
            ql::enterframe_add([&moved](const eng::FrameEvent&) { moved->fields["sortY"] = 10.0; });
        };
    });
    const auto& run = scene->stepsRun();
    EXPECT_TRUE(std::is_sorted(run.begin(), run.end()));
    for (int n : {2, 3, 5, 6, 7, 8, 11, 12, 13, 15, 16, 18, 21, 28, 40, 41, 44, 45, 46, 47, 50})
        EXPECT_THAT(run, Contains(n)) << "step " << n;
    for (int n : {9, 19, 20, 24, 25, 29, 35, 43, 49})
        EXPECT_THAT(scene->stepsSkipped(), Contains(n)) << "step " << n;
    EXPECT_THAT(calls.seen, ElementsAre("forest accrual", "background strips"));
    EXPECT_EQ(countLines(log, "yasli: step 19 (buddy manager): controlbuddy is not in this build"),
              1);
    EXPECT_EQ(events.names().back(), "game: start");

    engine->step(16);
    EXPECT_EQ((*scene->data_to_sort)[0], moved) << "moved this frame, sorted this frame";
    EXPECT_EQ(scene->pok_group->children().back(), entry)
        << "the lower object is drawn over the higher one";
}

TEST_F(Scene, TheMasterVolumeRampsToFullIn2000MsExceptOnTheFirstRun) {
    auto audio = [this]() -> eng::Audio& { return engine->audio(); };
    launch();
    EXPECT_EQ(eng::getNumber(settings(), "start_count"), 1);
    EXPECT_EQ(audio().getVolume(0), 1) << "the first run is not ramped";

    launch();
    EXPECT_EQ(audio().getVolume(0), 0);
    double highest = 0;
    const double created = engine->millis();
    std::vector<std::pair<double, double>> seen;
    while (engine->millis() - created < 2100) {
        engine->step(10);
        highest = std::max(highest, audio().getVolume(0));
        seen.emplace_back(engine->millis() - created, audio().getVolume(0));
    }
    auto at = [&](double ms) {
        double v = 0;
        for (auto& [t, vol] : seen)
            if (t <= ms) v = vol;
        return v;
    };
    EXPECT_EQ(at(490), 0);
    EXPECT_NEAR(at(510), 0.1, 1e-9);
    EXPECT_LT(at(1990), 1);
    EXPECT_EQ(at(2010), 1) << "full volume 2000 ms after the creation";
    EXPECT_LE(highest, 1) << "never above full";
}

// The tree of the current slot, by what the settings hold.
TEST_F(Scene, TheTreeIsRestoredReplacedOrLeftToTheTutorial) {
    struct Case {
        const char* what;
        int tutorial;
        eng::Json record;  // null: none
        bool blockerPhase1;
        std::vector<std::string> want;
        bool kept;  // tree_cur still present afterwards
    };
    const eng::Json full = {{"type", "s2"}, {"xp", 3}, {"mainers", eng::Json::array()}};
    eng::Json growing = full;
    growing["growtree"] = {{"tick", 4}};
    const std::vector<Case> cases = {
        {"step 0, no record", 0, nullptr, false, {}, false},
        {"step 3, no record", 3, nullptr, false, {}, false},
        {"step 4, no record", 4, nullptr, false, {"new"}, false},
        {"a record without mainers", 5, {{"type", "s1"}, {"xp", 2}}, false, {"new"}, false},
        {"a growing tree", 5, growing, false, {"load", "grow"}, true},
        {"a tree waiting, sun tree in phase 1", 9, full, true, {"load", "pay bubble"}, true},
        {"a tree waiting", 9, full, false, {"load"}, true},
    };
    // What the real tree shows after the restore: a tree loaded from the record or a new one
    // from a seed, growing, with the sun tree's pay bubble.
    auto treeState = [] {
        std::vector<std::string> seen;
        const auto& tree = ql::R().treebeets;
        if (!tree || !tree->treeImg) return seen;
        seen.push_back(tree->treeImg->fly_seed_falg ? "new" : "load");
        if (tree->treeImg->params.contains("growtree")) seen.push_back("grow");
        if (tree->sun && tree->sun->bubble) seen.push_back("pay bubble");
        return seen;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        launch(
            kNoon,
            [](ql::yasliLinks& l) {
                l.timespec = nullptr;
                const auto wired = ql::wiredLinks();
                for (int n : {ql::BuildStep::gridGeometry, ql::BuildStep::tree})
                    l.steps[n] = wired.steps.at(n);
            },
            [&] {
                settings()["training"]["numberTrain"] = c.tutorial;
                if (c.record.is_null())
                    settings()["layer"].erase("tree_cur");
                else
                    settings()["layer"]["tree_cur"] = c.record;
                if (c.blockerPhase1)
                    settings()["blocker"] = {{"current_phase", 1}};
                else
                    settings().erase("blocker");
            });
        EXPECT_EQ(treeState(), c.want);
        // A new tree is saved at once as its own record; a damaged one is never kept.
        const bool planted = !c.want.empty() && c.want.front() == "new";
        const eng::Json& layer = settings()["layer"];
        EXPECT_EQ(layer.contains("tree_cur"), c.kept || planted);
        if (layer.contains("tree_cur") && !c.kept) {
            EXPECT_EQ(layer["tree_cur"], ql::R().treebeets->treeImg->params);
        }
        if (c.kept) {
            EXPECT_EQ(layer["tree_cur"]["type"], c.record["type"]);
        }
    }
}

TEST_F(Scene, MusicFollowsTheSwitchAndTheSoundEffectsAreRegisteredEither) {
    for (bool music : {true, false}) {
        SCOPED_TRACE(music);
        std::optional<testsupport::AudioRecorder> audio;
        launch(kNoon, {}, [&] {
            settings()["musicOn"] = music;
            audio.emplace(engine->audio());
        });
        const auto& played = audio->calls;
        const bool theme = std::any_of(played.begin(), played.end(), [](const std::string& c) {
            return c.rfind("play 20 ", 0) == 0 && c.find("main_theme") != std::string::npos;
        });
        EXPECT_EQ(theme, music);
        if (music) {
            EXPECT_EQ(engine->audio().getVolume(20), 0.5);
        }
        EXPECT_EQ(ql::R().sfx->snd.size(), 22u);
    }
}

TEST_F(Scene, TheMissionsStartOnlyPastTutorialStep8) {
    for (int step : {8, 9}) {
        auto missions = std::make_shared<testsupport::MissionsFake>();
        launch(kNoon, {}, [&] {
            settings()["training"]["numberTrain"] = step;
            ql::R().missions = missions;
        });
        EXPECT_EQ(missions->count("missions init"), step > 8 ? 1 : 0) << step;
    }
}

// The windows left pending: the pick-a-chest window about 400 ms after the creation when it was
// open and unclaimed, and the daily VIP bonus 5000 ms after it, both through the queue.
TEST_F(Scene, ThePendingWindowsAreQueuedAfterTheCreation) {
    for (bool pending : {true, false}) {
        SCOPED_TRACE(pending);
        ql::ScopedPlayerEventRecorder events;
        launch(kNoon, {}, [&] { settings()["showboxreward"] = pending; });
        engine->runFor(450);
        const auto names = events.names();
        EXPECT_EQ(std::count(names.begin(), names.end(), "window: open rewardquest"),
                  pending ? 1 : 0);
        engine->runFor(5000);
        const auto later = events.names();
        // The chest window stays open until its chests are opened, and the daily VIP bonus
        // waits behind it; without a chest the bonus opens and waits for its claim.
        EXPECT_EQ(std::count(later.begin(), later.end(), "window: open subscribe_reward"),
                  pending ? 0 : 1);
        std::vector<std::string> ids;
        for (const auto& w : ql::R().watchdog->data) ids.push_back(w.id);
        const std::vector<std::string> waiting =
            pending ? std::vector<std::string>{"rewardquest", "subscribe_reward"}
                    : std::vector<std::string>{"subscribe_reward"};
        EXPECT_EQ(ids, waiting);
        ASSERT_TRUE(ql::R().controlwidget);
        auto chest = ql::R().controlwidget->get<ql::wgt_questreward>("questreward");
        ASSERT_TRUE(chest);
        EXPECT_EQ(chest->isOpen(), pending);
    }
}

// The modules of this build take their steps through the scene's own wiring.
TEST_F(Scene, TheFieldAndForestModulesOfThisBuildTakeTheirSteps) {
    launch(kNoon, [](ql::yasliLinks& l) { l = ql::wiredLinks(); });
    for (int n : {2, 10, 14, 21, 26, 27, 34, 36, 42})
        EXPECT_THAT(scene->stepsRun(), Contains(n)) << "step " << n;
    EXPECT_EQ(scene->glade_group->numChildren(), 6) << "tree_count 3 + 3 strips";
    const auto trees =
        std::count_if(scene->data_to_sort->begin(), scene->data_to_sort->end(),
                      [](const eng::ObjectPtr& o) { return o->name.rfind("forest tree", 0) == 0; });
    EXPECT_EQ(trees, 9) << "the nine pooled forest trees are sorted with the rest";
    EXPECT_GT(scene->bg_1_plan->numChildren(), 0);
    const double before = settings()["layer"]["lasttree"][0]["second"].get<double>();
    engine->runFor(1050);
    EXPECT_EQ(settings()["layer"]["lasttree"][0]["second"].get<double>(), before + 1)
        << "the forest accrual ticks";
}
