/*
 * Checks how game objects notify each other and how they schedule work. Signals go by name to a
 * single slot and run before the call returns. Timers belong to groups, which a manager creates
 * and can end together, and they fire as the engine's time is advanced.
 */
#include <gtest/gtest.h>

#include "game/controlslots.h"
#include "game/timercontrol.h"
#include "support/core_fixture.h"

namespace {

TEST(Signals, OneSlotPerNameAndNothingWithoutASlot) {
    ql::controlslots bus;
    eng::Json inventory = {{"skipads", 2}};
    int oldCalls = 0;
    bus.call("booster", {{"product", "skipads"}, {"count", 3}});  // no slot yet: dropped
    EXPECT_EQ(inventory["skipads"], 2);

    bus.append("booster", [&](const ql::SignalEvent&) { ++oldCalls; });
    // Appending under a name already taken replaces the slot, so the first listener never runs and
    // the list holds two names after three appends. The stock goes from 2 to 5; a result of 8
    // would mean the earlier, dropped call had been kept.
    bus.append("booster", [&](const ql::SignalEvent& ev) {
        EXPECT_EQ(ev.name, "booster");
        const std::string product = ev.params["product"];
        inventory[product] = inventory[product].get<int>() + ev.params["count"].get<int>();
    });
    bus.append("use_booster", [](const ql::SignalEvent&) {});
    ASSERT_EQ(bus.list.size(), 2u);

    bus.call("booster", {{"product", "skipads"}, {"count", 3}});
    EXPECT_EQ(inventory["skipads"], 5);  // before call returned
    EXPECT_EQ(oldCalls, 0);
    bus.call("nobody", {{"x", 1}});
    EXPECT_EQ(inventory, (eng::Json{{"skipads", 5}}));
}

class Groups : public coretest::Core {
protected:
    ql::timercontrol tc;
};

// The last argument of append is the number of firings: one when omitted, three here, and 0 for no
// end.
TEST_F(Groups, FiniteTimersLeaveTheirGroupAfterTheLastFiring) {
    auto g = tc.create();
    std::vector<std::string> seen;
    auto once =
        g->append(100, [&](const std::any& p) { seen.push_back(std::any_cast<std::string>(p)); });
    // Set after append, yet still handed to the listener when the timer fires. A timer without
    // params passes an empty any.
    once->params = std::string("buddy");
    auto thrice = g->append(
        100, [&](const std::any&) { seen.push_back("3"); }, 3);
    auto endless = g->append(
        100, [&](const std::any& p) { seen.push_back(p.has_value() ? "?" : "e"); }, 0);
    e.runFor(120);
    EXPECT_FALSE(once->action);
    EXPECT_EQ(g->timers.size(), 2u);
    g->stop(once);  // already ended: nothing
    // At about 520 ms the three-shot timer has ended and the endless one has fired five times.
    e.runFor(400);
    EXPECT_FALSE(thrice->action);
    EXPECT_TRUE(endless->action);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "3"), 3);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "buddy"), 1);
    EXPECT_GE(std::count(seen.begin(), seen.end(), "e"), 5);
    g->stop(endless);
    EXPECT_TRUE(g->timers.empty());
    const auto n = seen.size();
    e.runFor(500);
    EXPECT_EQ(seen.size(), n);
}

// Each group holds a single shot at 1000 ms and an endless 500 ms timer. By 600 ms each endless
// timer has fired once, giving 3; by 1100 ms the two groups left add two firings each, giving 7.
TEST_F(Groups, DisposeAndClearMemoryEndPendingTimersButCleanSceneDoesNot) {
    int fired = 0;
    auto a = tc.create(), b = tc.create(), c = tc.create();
    for (auto& g : {a, b, c}) {
        g->append(1000, [&](const std::any&) { ++fired; });
        g->append(
            500, [&](const std::any&) { ++fired; }, 0);
    }
    ql::clean_scene();
    e.runFor(600);
    EXPECT_EQ(fired, 3);  // group timers survive the scene clean-up

    a->dispose();
    EXPECT_EQ(tc.collections.size(), 2u);
    EXPECT_TRUE(a->timers.empty());
    e.runFor(500);
    EXPECT_EQ(fired, 3 + 2 + 2);

    tc.clearMemory();
    EXPECT_TRUE(tc.collections.empty());
    e.runFor(3000);
    EXPECT_EQ(fired, 7);
}

TEST_F(Groups, AGroupDroppedByItsObjectFiresNoMore) {
    int fired = 0;
    struct Buddy {
        ql::timerGroupPtr timers;
        int* fired;
    };
    auto buddy = std::make_unique<Buddy>(Buddy{tc.create(), &fired});
    // The listener holds a raw pointer to the buddy, so a firing after the reset would touch freed
    // memory. The count lives outside the buddy to stay readable.
    buddy->timers->append(
        100, [b = buddy.get()](const std::any&) { ++*b->fired; }, 0);
    e.runFor(150);
    EXPECT_EQ(fired, 1);
    buddy.reset();  // freed without dispose
    e.runFor(1000);
    EXPECT_EQ(fired, 1);
    tc.clearMemory();  // harmless afterwards
}

TEST_F(Groups, ListenerMayReArmItself) {
    auto g = tc.create();
    int ticks = 0;
    std::function<void(const std::any&)> tick = [&](const std::any&) {
        ++ticks;
        // The fired timer leaves and its successor joins, so the group still holds one.
        g->append(100, tick);
    };
    g->append(100, tick);
    e.runFor(1050);
    // Ten firings would fit exactly; nine are accepted because each new delay starts only when the
    // previous timer actually fires.
    EXPECT_GE(ticks, 9);
    EXPECT_EQ(g->timers.size(), 1u);
    // The pending listener refers to locals of this test, so it is ended before they go.
    g->dispose();
}

}  // namespace
