// Native alerts as tests and headless scripts answer them.
#include <gtest/gtest.h>

#include "engine/backend/headless/script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"

using namespace eng;

namespace {

TEST(ScriptedAlerts, AnAlertWaitsForItsAnswerWhichGoesToItsListenerOnce) {
    Engine e;
    ScopedLogCapture cap;
    std::vector<int> got;
    e.device().showAlert("OOPS!", "Something went wrong", {"Ok", "Retry"},
                         [&](int b) { got.push_back(b); });
    e.device().showAlert("Error", "File error.", {"Ok"}, nullptr);  // no listener: still answered
    e.runFor(1000);
    ASSERT_EQ(e.device().alerts().size(), 2u);
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(cap.contains("ALERT: OOPS! | Something went wrong"));

    EXPECT_TRUE(e.device().answerAlert(2));  // the oldest first
    EXPECT_EQ(got, std::vector<int>{2});
    EXPECT_TRUE(cap.contains("alert \"OOPS!\" answered: 2 (Retry)"));
    ASSERT_EQ(e.device().alerts().size(), 1u);
    EXPECT_EQ(e.device().alerts().front().title, "Error");
    EXPECT_TRUE(e.device().answerAlert(0));  // closed without a button
    EXPECT_TRUE(cap.contains("alert \"Error\" answered: 0"));
    EXPECT_FALSE(e.device().answerAlert(1));  // none left
    EXPECT_EQ(got, std::vector<int>{2});
}

TEST(ScriptedAlerts, PlannedAnswersComeAtTheNextFrameInOrder) {
    Engine e;
    auto* a = e.device().scriptedAlerts();
    ASSERT_NE(a, nullptr);
    std::vector<std::string> got;
    auto record = [&](const std::string& who) {
        return [&got, who](int b) { got.push_back(who + " " + std::to_string(b)); };
    };
    // Planned before any alert: they wait for the next alerts.
    a->answerNext(1);
    a->answerNext(3);
    e.step(16);
    a->show({"first", "", {"a"}, record("first")});
    EXPECT_TRUE(got.empty());  // never inside show()
    e.step(16);
    EXPECT_EQ(got, std::vector<std::string>{"first 1"});
    // An answer that opens another alert: that one waits for a frame of its own.
    a->show({"second", "", {"a", "b", "c"}, [&](int b) {
                 got.push_back("second " + std::to_string(b));
                 e.device().showAlert("third", "", {"x"}, record("third"));
             }});
    e.step(16);
    EXPECT_EQ(got, (std::vector<std::string>{"first 1", "second 3"}));
    EXPECT_EQ(e.device().alerts().size(), 1u);  // no plan left for the third
    a->answerNext(1);
    e.step(16);
    EXPECT_EQ(got.back(), "third 1");
    EXPECT_TRUE(e.device().alerts().empty());
}

TEST(ScriptedAlerts, AThrowingListenerIsReportedAndTheAlertIsGone) {
    Engine e;
    std::string reported;
    e.setUnhandledErrorHandler([&](const std::string& m, const std::string&) { reported = m; });
    e.device().showAlert("t", "", {"Ok"}, [](int) { throw std::runtime_error("boom"); });
    e.device().scriptedAlerts()->answerNext(1);
    e.runFor(100);
    EXPECT_EQ(reported, "boom");
    EXPECT_TRUE(e.device().alerts().empty());
}

TEST(ScriptedAlerts, AScriptAnswersAlertsAtItsTimes) {
    auto s = Script::parse(
        "500 alert 2\n"
        "1500 alert 0\n");
    Engine e;
    std::vector<std::pair<int, double>> got;
    e.device().showAlert("a", "", {"x", "y"}, [&](int b) { got.push_back({b, e.millis()}); });
    e.timers().performWithDelay(1000, [&](TimerEvent&) {
        e.device().showAlert("b", "", {"x"}, [&](int b) { got.push_back({b, e.millis()}); });
    });
    while (e.millis() < 2000) {
        s.feed(e);
        e.step(e.frameMs());
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, 2);
    EXPECT_NEAR(got[0].second, 500, 34);
    EXPECT_EQ(got[1].first, 0);
    EXPECT_NEAR(got[1].second, 1500, 34);
}

}  // namespace

namespace {

// The middle of an overlay's child by its name.
std::pair<double, double> middleOf(Group* overlay, const std::string& name) {
    for (auto& c : overlay->children())
        if (c->name == name) {
            const Bounds b = c->contentBounds();
            return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
        }
    ADD_FAILURE() << "no " << name;
    return {-1, -1};
}

void tapAt(Engine& e, std::pair<double, double> p) {
    e.injectTouch(TouchPhase::Began, 1, p.first, p.second);
    e.injectTouch(TouchPhase::Ended, 1, p.first, p.second);
}

// The desktop's alert is drawn in the game's window: the game's frames and timers go on beneath
// it, no touch reaches the game, a tapped button answers through the listener, and the keys
// answer as a dialog's do (Return the first button, the back key the last) without reaching
// the game's own key listeners.
TEST(DesktopAlerts, TheGameRunsBeneathAndOnlyTheAlertTakesTouchesAndKeys) {
    Engine e;
    e.device().installDesktopAlerts();
    auto& alerts = dynamic_cast<DesktopAlerts&>(e.device().nativeAlerts());
    int gameTouches = 0, gameKeys = 0;
    auto game = newRect(&e.stage(), 0, 0, 768, 1136);
    game->anchorX = game->anchorY = 0;
    game->addTouchListener([&](TouchEvent& t) {
        if (t.phase == TouchPhase::Began) ++gameTouches;
        return true;
    });
    e.addKeyListener([&](const KeyEvent&) {
        ++gameKeys;
        return true;
    });
    std::vector<int> got;
    e.device().showAlert("Share", "Please, connect to internet!", {"Ok", "Later", "Never"},
                         [&](int b) { got.push_back(b); });
    e.device().showAlert("Rate us", "Do you like the game?", {"Yes", "No"},
                         [&](int b) { got.push_back(10 + b); });
    const long framesBefore = e.frameCount();
    e.runFor(500);
    EXPECT_GT(e.frameCount(), framesBefore + 20) << "the game loop runs under the alert";
    ASSERT_NE(alerts.overlay(), nullptr);
    // Something the game puts on the stage later stays beneath the alert.
    newRect(&e.stage(), 0, 0, 10, 10);
    e.runFor(20);
    EXPECT_EQ(e.stage().child(e.stage().numChildren() - 1).get(), alerts.overlay());

    tapAt(e, {384, 100});  // the cover over the game
    EXPECT_EQ(gameTouches, 0);
    EXPECT_TRUE(got.empty());
    tapAt(e, middleOf(alerts.overlay(), "alert button 2"));
    EXPECT_EQ(got, std::vector<int>{2});
    EXPECT_EQ(alerts.overlay(), nullptr);

    e.runFor(20);  // the next alert comes at the next frame
    ASSERT_NE(alerts.overlay(), nullptr);
    EXPECT_TRUE(alerts.key("back"));
    EXPECT_EQ(got, (std::vector<int>{2, 12}));
    EXPECT_EQ(gameKeys, 0);

    e.runFor(20);
    EXPECT_EQ(alerts.overlay(), nullptr);
    EXPECT_FALSE(alerts.key("back")) << "with no alert shown the key is the game's";
    tapAt(e, {384, 100});
    EXPECT_EQ(gameTouches, 1);
}

TEST(DesktopAlerts, ReturnPicksTheFirstButtonAndAnAlertWithoutButtonsAnswersNone) {
    Engine e;
    e.device().installDesktopAlerts();
    auto& alerts = dynamic_cast<DesktopAlerts&>(e.device().nativeAlerts());
    std::vector<int> got;
    e.device().showAlert("Error", "File error.", {"Ok", "Retry"}, [&](int b) { got.push_back(b); });
    e.device().showAlert("Note", "Nothing to choose", {}, [&](int b) { got.push_back(b); });
    e.runFor(20);
    EXPECT_TRUE(alerts.key("return"));
    e.runFor(20);
    tapAt(e, middleOf(alerts.overlay(), "alert button 1"));  // its "Ok" closes it
    EXPECT_EQ(got, (std::vector<int>{1, 0}));
}

}  // namespace
