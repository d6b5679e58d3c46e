#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"

#include "game/pushevent.h"
#include "game/watchdog.h"
#include "support/core_fixture.h"

namespace {

using V = std::vector<std::string>;

// A queue whose windows only record that they were drawn.
class Queue : public coretest::Core {
protected:
    Queue() : q(ql::watchdog::load()) {}
    std::shared_ptr<ql::watchdog> q;
    ql::ScopedPlayerEventRecorder events;
    V opened;
    ql::widgetEntry win(const std::string& id) {
        return {id, [this, id] { opened.push_back(id); }};
    }
    V ids() const {
        V out;
        for (const auto& d : q->data) out.push_back(d.id);
        return out;
    }
};

TEST_F(Queue, AppendEndOpensAtOnceThenWaitsTwoSecondsAfterAClose) {
    q->appendEnd(win("A"));
    EXPECT_EQ(opened, V{"A"});
    EXPECT_FALSE(q->flag);
    EXPECT_EQ(q->data.front().type, "END");
    q->appendEnd(win("B"));
    q->appendEnd(win("bonussun"));
    q->appendEnd(win("bonussun"));  // queued once
    q->appendEnd(win("A"));         // the open one too
    EXPECT_EQ(ids(), (V{"A", "B", "bonussun"}));

    events.events.clear();
    q->delete_("A");
    EXPECT_TRUE(q->flag);
    e.runFor(1990);
    EXPECT_EQ(opened, V{"A"});
    e.runFor(30);
    EXPECT_EQ(opened, (V{"A", "B"}));
    EXPECT_EQ(events.names(), (V{"window: close A", "window: open B"}));

    // A queued entry that is not the head leaves without a gap.
    q->delete_("bonussun");
    EXPECT_EQ(ids(), V{"B"});
    EXPECT_FALSE(q->timer && !q->timer->finished());
}

TEST_F(Queue, AppendStartPreemptsTheOpenWindow) {
    q->appendEnd(win("A"));
    q->appendStart(win("shop"));
    EXPECT_EQ(opened, (V{"A", "shop"}));
    EXPECT_EQ(ids(), V{"shop"});
    EXPECT_EQ(q->data.front().type, "START");
    events.events.clear();
    // A's late close removes nothing but is still reported, and starts no gap.
    q->delete_("A");
    EXPECT_EQ(ids(), V{"shop"});
    EXPECT_EQ(events.names(), V{"window: close A"});

    // A menu that closes itself and opens another: the gap it started is cancelled.
    q->delete_("shop");
    q->appendEnd(win("later"));
    q->appendStart(win("settings"));
    EXPECT_EQ(ids(), (V{"settings", "later"}));
    e.runFor(3000);
    EXPECT_EQ(opened, (V{"A", "shop", "settings"}));
}

TEST_F(Queue, DrawingFunctionThatQueuesAnotherOnlyQueuesIt) {
    q->appendEnd({"A", [this] {
                      opened.push_back("A");
                      q->appendEnd(win("B"));
                  }});
    EXPECT_EQ(opened, V{"A"});
    EXPECT_EQ(ids(), (V{"A", "B"}));
}

TEST_F(Queue, PauseAndPlay) {
    // Nothing open: nothing opens during the pause; the head opens 2000 ms after play.
    q->pause();
    q->appendEnd(win("A"));
    e.runFor(5000);
    EXPECT_TRUE(opened.empty());
    q->play();
    e.runFor(1990);
    EXPECT_TRUE(opened.empty());
    e.runFor(30);
    EXPECT_EQ(opened, V{"A"});

    // A pause that began with a window open: its close still opens the next one 2000 ms later.
    q->appendEnd(win("B"));
    q->pause();
    EXPECT_TRUE(q->savewgt);
    q->delete_("A");
    e.runFor(2020);
    EXPECT_EQ(opened, (V{"A", "B"}));
    q->play();  // flag left as it is: B stays the only open window
    e.runFor(3000);
    EXPECT_EQ(opened, (V{"A", "B"}));
    EXPECT_FALSE(q->flag);
}

TEST_F(Queue, PlayWithoutAPauseDoesNothing) {
    // Scripted scenes end with play() whether or not anything paused the queue.
    q->appendEnd(win("A"));
    q->appendEnd(win("B"));
    q->play();
    e.runFor(5000);
    EXPECT_EQ(opened, V{"A"}) << "the open window is not drawn again, B waits for A's close";
    EXPECT_FALSE(q->flag);
    q->delete_("A");
    q->play();  // again without a pause: the gap of A's close stays as it was
    e.runFor(2020);
    EXPECT_EQ(opened, (V{"A", "B"}));
}

TEST_F(Queue, CheckLast) {
    q->appendEnd(win("A"));
    q->check_last();  // without all, an open window stays
    EXPECT_EQ(ids(), V{"A"});
    q->check_last(true);
    EXPECT_TRUE(q->data.empty());
    EXPECT_TRUE(q->flag);
    // An empty queue with flag false (a window that vanished) is opened up again.
    q->pause();
    q->state_pause = false;
    EXPECT_FALSE(q->flag);
    q->check_last();
    EXPECT_TRUE(q->flag);
    EXPECT_FALSE(q->checkWgtToList("A"));
}

TEST_F(Queue, ASceneChangeDuringTheGapDoesNotBlockTheQueue) {
    q->appendEnd(win("A"));
    q->appendEnd(win("B"));
    q->delete_("A");
    ql::clean_scene();  // the gap timer was tracked: it is gone
    q->data.clear();    // what the main scene does as it is left
    q->flag = true;
    q->appendEnd(win("C"));
    EXPECT_EQ(opened, (V{"A", "C"}));
}

TEST_F(Queue, LogAidEveryTwoSeconds) {
    EXPECT_EQ(q->logLines(), V{"0"});
    q->appendEnd(win("A"));
    q->appendEnd(win("B"));
    EXPECT_EQ(q->logLines(), (V{"2:", "A", "B"}));
    eng::ScopedLogCapture log;
    e.runFor(2020);
    EXPECT_EQ(log.lines(), (V{"2:", "A", "B"}));
    ql::clean_scene();  // untracked: survives the clean-up
    e.runFor(2000);
    auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "2:"), 2);
}

TEST_F(Queue, DeleteWithoutIdClosesAll) {
    q->appendEnd(win("A"));
    q->appendStart(win("A2"));
    q->appendEnd(win("B"));
    events.events.clear();
    q->delete_(std::nullopt);
    EXPECT_EQ(ids(), V{"B"});
    EXPECT_EQ(events.names(), V{"window: close all"});
    e.runFor(2020);
    EXPECT_EQ(opened.back(), "B");
}

class Hub : public coretest::Core {
protected:
    ql::ScopedPlayerEventRecorder events;
};

TEST_F(Hub, DrumTapsGoOutAsOneEventBeforeTheNext) {
    for (int i = 0; i < 10; ++i) ++ql::R().tupsToDrum;
    ql::pushEventPlayer("menu: open food");
    ASSERT_EQ(events.events.size(), 2u);
    EXPECT_EQ(events.events[0].first, "drum: tap");
    EXPECT_EQ(events.events[0].second, (eng::Json{{"count", 10}}));
    EXPECT_EQ(events.events[1].first, "menu: open food");
    EXPECT_TRUE(events.events[1].second.is_null());
    EXPECT_EQ(ql::R().tupsToDrum, 0);
    // No taps: no drum event.
    ql::pushEventPlayer("shop: open tab booster", {{"priceCandy", "1500"}});
    EXPECT_EQ(events.names(), (V{"drum: tap", "menu: open food", "shop: open tab booster"}));
    EXPECT_EQ(events.events[2].second, (eng::Json{{"priceCandy", "1500"}}));
}

}  // namespace
