#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/buddy/actionsbuddy.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/spawnbuddy.h"
#include "game/constdata.h"
#include "game/globals.h"
#include "game/helper/helphand.h"
#include "game/reach.h"
#include "game/smart_finger.h"
#include "support/core_fixture.h"

using nlohmann::json;
using ::testing::ElementsAre;

namespace {

// Hints that show the registry's real hand under their own name and log what they do with it.
// Each takes the reports of its own name; its delayed second tap checks that the hand is still its
// own.
struct Catalogue : ql::HintCatalogue {
    struct Hint {
        std::string name;
    };
    std::vector<Hint> hints;  // tried in order; started in turn
    size_t next = 0;
    int starts = 0;
    bool startFirst(ql::smart_finger& c) override {
        ++starts;
        if (hints.empty()) return false;
        const std::string name = hints[next++ % hints.size()].name;
        const auto id = c.begin(
            [name](const json& report) { return report.value("name", std::string()) == name; });
        ql::R().helphand->show(name);
        eng::log("hint test: " + name + " taps");
        std::weak_ptr<ql::smart_finger> weak = c.weak_from_this();
        ql::timer_add(400, [weak, id, name] {
            auto ctl = weak.lock();
            if (ctl && ctl->owns(id)) eng::log("hint test: " + name + " taps again");
        });
        return true;
    }
};

class Hints : public coretest::Core {
protected:
    Hints() {
        catalogue = std::make_shared<Catalogue>();
        finger = std::make_shared<ql::smart_finger>();
        finger->catalogue = catalogue;
        ql::R().constdata = catalogueData;
        ql::R().controlbuddy = meadow;
        ql::R().helphand = pointer;
    }
    // The hints' taps and the real hand's stops (a stop of the shown hand logs it hidden), in
    // order.
    std::vector<std::string> hand() const {
        std::vector<std::string> out;
        for (const auto& line : log.lines()) {
            if (line.starts_with("hint test: ")) out.push_back(line.substr(11));
            if (line.starts_with("hand ") && line.ends_with(" hidden")) out.push_back("stop");
        }
        return out;
    }
    // Ticks by hand (each tick replaces the pending one) until a hint starts; the idle ticks
    // counted before it, or -1.
    int idleTicksUntilStart(int limit = 2000) {
        const int before = catalogue->starts;
        for (int calls = 1; calls <= limit; ++calls) {
            finger->time_check();
            if (catalogue->starts > before) return calls - 1;
        }
        return -1;
    }

    // The game's settings record, which the controller reads.
    json& settings =
        ql::gameSettings() = {{"hints", true}, {"training", {{"trainComplete", true}}}};
    // The catalogue, whose difficulty level sets the wait.
    std::shared_ptr<ql::constdata> catalogueData = std::make_shared<ql::constdata>();
    // The meadow's buddies, one unless a case empties it.
    std::shared_ptr<ql::controlbuddy> meadow = [] {
        auto m = std::make_shared<ql::controlbuddy>();
        m->listbuddys.push_back(std::make_shared<ql::buddy>());
        return m;
    }();
    eng::ScopedLogCapture log;
    // The registry's pointing hand and the label it shows with (none while hidden).
    std::shared_ptr<ql::helphand> pointer = std::make_shared<ql::helphand>();
    std::optional<std::string>& label = pointer->state;
    std::shared_ptr<Catalogue> catalogue;
    std::shared_ptr<ql::smart_finger> finger;
};

}  // namespace

TEST_F(Hints, TheWaitFollowsTheLevelTheBuddiesAndTheLastReport) {
    struct Case {
        const char* name;
        int level;
        bool buddies;
        std::optional<int> reportTimeout;  // a report after init, with this counter
        int idleTicks;                     // 200 ms each
    };
    const Case cases[] = {
        {"level 1 with buddies: 3 s", 1, true, std::nullopt, 15},
        {"level 1 without buddies: 5 s", 1, false, std::nullopt, 25},
        {"level 1 after a tree grew: 7 s", 1, true, ql::smart_finger::kAfterTree, 35},
        {"level 3, first hint: 184 s", 3, true, std::nullopt, 920},
        {"level 6 after a report: 180 s", 6, true, 0, 900},
    };
    catalogue->hints = {{"eggs"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        catalogueData->difficulty_level_from_progress = c.level;
        meadow->listbuddys.clear();
        if (c.buddies) meadow->listbuddys.push_back(std::make_shared<ql::buddy>());
        finger->controller();  // no hint left over from the case before
        finger->init();        // the first tick counts at once
        if (c.reportTimeout) finger->controller(std::nullopt, *c.reportTimeout);
        const int counted = c.reportTimeout ? 0 : 1;
        EXPECT_EQ(idleTicksUntilStart() + counted, c.idleTicks);
        EXPECT_TRUE(finger->active);
    }
}

TEST_F(Hints, TheTickRunsByItselfAndCountsTheIdleTime) {
    catalogue->hints = {{"eggs"}};
    finger->init();
    e.runFor(2500);
    EXPECT_EQ(catalogue->starts, 0);
    EXPECT_NEAR(finger->timework, 2.4, 0.41) << "0.2 s per counted tick";
    e.runFor(1500);
    EXPECT_EQ(catalogue->starts, 1) << "about 3 s after the start";
    const double counted = finger->timework;
    e.runFor(5000);
    EXPECT_EQ(catalogue->starts, 1) << "nothing counts while the hint runs";
    EXPECT_DOUBLE_EQ(finger->timework, counted);
}

TEST_F(Hints, NothingCountsWhileHintsAreOffOrTheTutorialHoldsTheHand) {
    catalogue->hints = {{"eggs"}};
    finger->init();
    const int at = finger->timeout;
    settings["hints"] = false;
    for (int i = 0; i < 50; ++i) finger->time_check();
    EXPECT_EQ(finger->timeout, at) << "frozen, not reset";
    settings["hints"] = true;
    label = "tutorial";
    for (int i = 0; i < 50; ++i) finger->time_check();
    EXPECT_EQ(finger->timeout, at);
    EXPECT_EQ(catalogue->starts, 0);

    // A report while the tutorial shows its hand leaves the hand alone but restarts the count.
    finger->controller();
    EXPECT_TRUE(hand().empty());
    EXPECT_EQ(finger->timeout, 0);
    EXPECT_EQ(label, "tutorial");
}

TEST_F(Hints, TheBlockerStageOfTheTutorialHintsAfterOneSecond) {
    catalogue->hints = {{"blocker"}};
    settings["training"]["trainComplete"] = false;
    settings["blocker"] = {{"current_phase", 2}};
    finger->init();
    EXPECT_EQ(idleTicksUntilStart() + 1, 5);
}

TEST_F(Hints, AReportMovesItsOwnHintOnAndEndsAnyOther) {
    catalogue->hints = {{"eggs"}};
    finger->init();
    ASSERT_GE(idleTicksUntilStart(), 0);
    label = "buy_egg";
    finger->timeout = 7;

    finger->controller(json{{"step", 2}, {"name", "eggs"}});
    EXPECT_TRUE(finger->active) << "the egg strip opened: the egg hint goes on";
    EXPECT_EQ(finger->timeout, 0);
    EXPECT_THAT(hand(), ElementsAre("eggs taps"));

    finger->controller(json{{"step", 2}, {"name", "food"}});
    EXPECT_FALSE(finger->active);
    EXPECT_FALSE(finger->current_callback);
    EXPECT_THAT(hand(), ElementsAre("eggs taps", "stop"));

    // A report while no hint runs stops a hand still shown and sets the counter it carries.
    label = "egg";
    finger->controller(std::nullopt, ql::smart_finger::kAfterTree);
    EXPECT_THAT(hand(), ElementsAre("eggs taps", "stop", "stop"));
    EXPECT_EQ(finger->timeout, -20);
}

TEST_F(Hints, WhenNoHintAppliesTheListIsTriedAgainAfterAFullWait) {
    finger->init();
    EXPECT_EQ(idleTicksUntilStart() + 1, 15);
    EXPECT_FALSE(finger->active);
    EXPECT_EQ(finger->timeout, 0);
    EXPECT_EQ(idleTicksUntilStart(), 15);
}

// The hand goes from one hint to the next: the ended hint's pending step never moves it again.
TEST_F(Hints, TheHandPassesFromOneHintToTheNext) {
    catalogue->hints = {{"eggs"}, {"food"}};
    finger->init();
    ASSERT_GE(idleTicksUntilStart(), 0);
    e.runFor(500);
    EXPECT_THAT(hand(), ElementsAre("eggs taps", "eggs taps again"));

    EXPECT_EQ(idleTicksUntilStart(50), -1) << "nothing starts while a hint runs";
    log.clear();
    finger->controller();  // the egg hint ends
    ASSERT_GE(idleTicksUntilStart(), 0);
    EXPECT_THAT(hand(), ElementsAre("stop", "food taps"));
    finger->controller();  // the food hint ends before its second tap
    catalogue->next = 0;
    ASSERT_GE(idleTicksUntilStart(), 0);  // the egg hint again, its own id
    e.runFor(500);
    EXPECT_THAT(hand(), ElementsAre("stop", "food taps", "stop", "eggs taps", "eggs taps again"))
        << "only the running hint taps again";
}

TEST_F(Hints, AFrozenBuddyGetsItsBehaviourBackWhenTheHintEnds) {
    auto b = std::make_shared<ql::buddy>();
    std::vector<std::string> acted;
    (*b->actions)["ai"] = [&](const ql::ActionParams&) { acted.push_back("own ai"); };
    (*b->actions)["stay"] = [&](const ql::ActionParams& p) {
        acted.push_back(p.buddy == b ? "stays" : "stays (no buddy)");
    };
    b->move_to = std::vector<ql::MoveTarget>{};
    catalogue->hints = {{"tree"}};
    finger->init();
    ASSERT_GE(idleTicksUntilStart(), 0);
    finger->freezeBuddy(b);
    EXPECT_FALSE(b->move_to);
    EXPECT_FALSE(b->hasAction("ai"));
    EXPECT_THAT(acted, ElementsAre("stays"));

    finger->controller();  // the lift of the buddy
    EXPECT_TRUE(finger->freez_buddy.empty());
    ASSERT_TRUE(b->hasAction("ai"));
    auto* fn = (*b->actions)["ai"].target<void (*)(const ql::ActionParams&)>();
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(*fn, &ql::actionsbuddy::actionAI) << "the buddy AI, whatever it had before";
}
