/*
 * Drives the shared helpers of the game through an engine whose time moves as the tests call
 * runFor or step. Timers, frame listeners and atlas names are tracked in the registry ql::R(), and
 * clean_scene empties those lists at a scene change. Several tests go through more than one phase,
 * so each phase has to empty the list it used before the next one counts or orders entries. The
 * tests of option records and lists need no engine and work on plain values, while the printing
 * test opens its own registry scope.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/log.h"
#include "game/globals.h"
#include "support/core_fixture.h"

namespace {

using coretest::Core;
using eng::Json;

class Globals : public Core {};

// Both 0 and -1 mean endless. A positive count is the number of firings after which the timer
// leaves the registry by itself.
TEST_F(Globals, TimerCountsOneThreeAndEndless) {
    struct Case {
        int count;
        int wantFired;      // after 10 periods
        bool stillTracked;  // after 10 periods
    } cases[] = {{1, 1, false}, {3, 3, false}, {0, 10, true}, {-1, 10, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        int fired = 0;
        std::vector<size_t> trackedAtFiring;
        auto t = ql::timer_add(
            100,
            [&] {
                ++fired;
                trackedAtFiring.push_back(ql::R().timers.size());
            },
            c.count);
        EXPECT_EQ(ql::R().timers.size(), 1u);
        // The tenth firing is due at 1000 ms, so the extra millisecond keeps it inside the run;
        // the eleventh would come at 1100.
        e.runFor(1000 + 1);
        EXPECT_EQ(fired, c.wantFired);
        // The listener runs before its handle leaves the list.
        ASSERT_FALSE(trackedAtFiring.empty());
        EXPECT_EQ(trackedAtFiring.back(), 1u);
        EXPECT_EQ(ql::R().timers.size(), c.stillTracked ? 1u : 0u);
        // For counts 1 and 3 the handle has already left the list and this call finds nothing to
        // remove. For the endless cases it is what stops the timer: without it the next 500 ms
        // would add five firings.
        ql::timer_remove(t);
        EXPECT_TRUE(ql::R().timers.empty());
        e.runFor(500);
        EXPECT_EQ(fired, c.wantFired);
    }
    // A count of 3 stays tracked until the third firing.
    int fired = 0;
    ql::timer_add(
        100, [&] { ++fired; }, 3);
    // Covers the firings at 100 and 200 ms and stops before the third, so one is still owed.
    e.runFor(250);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(ql::R().timers.size(), 1u);
    ql::timer_remove(nullptr);  // harmless
}

TEST_F(Globals, TrackedTimerNeverFiresAfterSceneChange) {
    int fired = 0, groupLike = 0;
    struct SceneA : eng::Scene {
        int* fired;
        void create(eng::SceneEvent&) override {
            // Captures a copy of the pointer instead of the scene, so a late firing would count in
            // the test's own variable and not reach into a destroyed scene.
            ql::timer_add(1000, [f = fired] { ++*f; });
        }
        void hide(eng::SceneEvent& ev) override {
            // Limits the clean-up to the first part of hiding, before the next scene can have
            // registered anything that the clean-up would drop.
            if (ev.phase == eng::ScenePhase::Will) ql::clean_scene();
        }
    };
    struct SceneB : eng::Scene {};
    e.scenes().registerScene("a", [&] {
        auto s = std::make_unique<SceneA>();
        s->fired = &fired;
        return s;
    });
    e.scenes().registerScene("b", [] { return std::make_unique<SceneB>(); });
    ASSERT_TRUE(e.scenes().gotoScene("a"));
    // Leaves the tracked timer 900 ms short of its firing. The 3000 ms run after the scene change
    // is long enough to show it if it had survived.
    e.runFor(100);
    // An untracked engine timer is not ended by the clean-up.
    e.timers().performWithDelay(1000, [&](eng::TimerEvent&) { ++groupLike; });
    ASSERT_EQ(ql::R().timers.size(), 1u);
    ASSERT_TRUE(e.scenes().gotoScene("b"));
    e.runFor(3000);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(groupLike, 1);
    EXPECT_TRUE(ql::R().timers.empty());
}

// An owner can be gone in two ways: its last reference is dropped, or it is a display object taken
// off the stage. Both must silence the callback.
TEST_F(Globals, TimerBoundToAnOwnerIsANoOpOnceTheOwnerIsGone) {
    int fired = 0;
    auto owner = std::make_shared<int>(1);
    auto obj = eng::newRect(&e.stage(), 0, 0, 10, 10);
    ql::timer_add(std::weak_ptr<int>(owner), 100, [&] { ++fired; });
    ql::timer_add(std::weak_ptr<eng::Rect>(obj), 100, [&] { ++fired; });
    auto frame =
        ql::enterframe_add(std::weak_ptr<eng::Rect>(obj), [&](const eng::FrameEvent&) { ++fired; });
    owner.reset();
    // The weak pointer to obj can still be locked here, so a check for expiry alone would let the
    // callbacks run.
    obj->removeSelf();  // removed but still referenced here
    // Long enough for three firings of each 100 ms timer and for many frames.
    e.runFor(300);
    EXPECT_EQ(fired, 0);
}

// Records which listener ran in each frame.
class Dispatch : public Core {
protected:
    std::vector<std::string> calls;
    // The name is recorded before extra runs, so a listener that removes itself, cleans the scene
    // or throws still shows up in calls. The lambda holds this, which ties the listener to the
    // lifetime of the fixture.
    ql::EnterFramePtr add(const std::string& name, const std::function<void()>& extra = {}) {
        return ql::enterframe_add([this, name, extra](const eng::FrameEvent&) {
            calls.push_back(name);
            if (extra) extra();
        });
    }
    // Runs a single frame and returns a copy of its calls; the clearing keeps the names of an
    // earlier frame out of the result.
    std::vector<std::string> frame() {
        calls.clear();
        e.step(16);
        return calls;
    }
};

// The walk goes by position in the live list. A removal at or before the current position pulls
// the later listeners forward by one, and the one that lands on the current position misses this
// frame.
TEST_F(Dispatch, RemovalsDuringDispatchFollowTheListOrder) {
    using V = std::vector<std::string>;
    // Declared ahead of the lambdas, which capture them by reference: the handle is assigned after
    // the lambda has been built and is read when the listener runs.
    ql::EnterFramePtr a, b, c, d;
    // a removes itself: b moves into a's place and is passed over this frame.
    a = add("a", [&] { ql::enterframe_remove(a); });
    b = add("b");
    c = add("c");
    // With a gone from position 0, b sits there and the walk goes on at position 1, which is now
    // c.
    EXPECT_EQ(frame(), (V{"a", "c"}));
    EXPECT_EQ(frame(), (V{"b", "c"}));
    ql::R().enterframe_listeners.clear();

    // b removes a (before it): c moves forward and is passed over.
    a = add("a");
    b = add("b", [&] { ql::enterframe_remove(a); });
    c = add("c");
    d = add("d");
    // At position 1, b removes position 0 and the list becomes b, c, d. The walk goes on at
    // position 2 and finds d.
    EXPECT_EQ(frame(), (V{"a", "b", "d"}));
    EXPECT_EQ(frame(), (V{"b", "c", "d"}));
    ql::R().enterframe_listeners.clear();

    // a removes d (further on): the walk only gets shorter.
    a = add("a", [&] { ql::enterframe_remove(d); });
    b = add("b");
    d = add("d");
    EXPECT_EQ(frame(), (V{"a", "b"}));
}

TEST_F(Dispatch, AdditionsWaitAFrameAndCleanSceneStopsTheWalk) {
    using V = std::vector<std::string>;
    bool added = false;
    add("a", [&] {
        // Without the flag, each frame in which a runs would add one more "late".
        if (!added) add("late");
        added = true;
    });
    add("b");
    EXPECT_EQ(frame(), (V{"a", "b"}));
    EXPECT_EQ(frame(), (V{"a", "b", "late"}));
    ql::R().enterframe_listeners.clear();

    // A clean-up in the middle ends the frame, even when the next scene adds listeners at once.
    add("a", [&] {
        // Empties the list under the running walk. The listener added next takes position 0 of the
        // new list and must wait for the following frame, and b must not run at all.
        ql::clean_scene();
        add("next-scene");
    });
    add("b");
    EXPECT_EQ(frame(), (V{"a"}));
    EXPECT_EQ(frame(), (V{"next-scene"}));
}

// The list may hold the same handle more than once. Each entry runs, and a removal takes out one
// entry, not all equal ones.
TEST_F(Dispatch, SameListenerTwiceRunsTwiceAndOneRemoveLeavesOne) {
    auto a = add("a");
    ql::enterframe_add(a);
    EXPECT_EQ(frame().size(), 2u);
    ql::enterframe_remove(a);
    EXPECT_TRUE(ql::enterframe_find(a));
    EXPECT_EQ(frame().size(), 1u);
    ql::enterframe_remove(a);
    EXPECT_FALSE(ql::enterframe_find(a));
    ql::enterframe_remove(a);  // absent: nothing
    EXPECT_TRUE(frame().empty());
}

// An exception is caught around the single listener and its text goes to the log, so the walk
// reaches b.
TEST_F(Dispatch, AThrowingListenerDoesNotStopTheOthers) {
    eng::ScopedLogCapture log;
    add("a", [] { throw std::runtime_error("boom"); });
    add("b");
    EXPECT_EQ(frame(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(log.contains("boom"));
}

// An empty result means that nothing was thrown. Exceptions of other types pass through and fail
// the test.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}

// Lists merge by position as records merge by key: a stored list of 23 alone keeps it at position
// 0 and takes 13, 17, 14 and 23 from positions 1 to 4 of the defaults.
TEST(OptionRecords, SetDefaultParamsMerges) {
    struct Case {
        const char* name;
        Json options, defaults, want;
    } cases[] = {
        {"absent takes default, false stays",
         {{"a", false}},
         {{"a", true}, {"b", 2}},
         {{"a", false}, {"b", 2}}},
        {"null counts as absent", {{"a", nullptr}}, {{"a", 1}}, {{"a", 1}}},
        {"nested record filled at every level",
         {{"r", {{"x", 1}, {"deep", {{"p", "kept"}}}}}},
         {{"r", {{"x", 9}, {"y", 2}, {"deep", {{"p", "d"}, {"q", true}}}}}},
         {{"r", {{"x", 1}, {"y", 2}, {"deep", {{"p", "kept"}, {"q", true}}}}}}},
        {"shorter list gets the later entries",
         {{"l", {23}}},
         {{"l", {8, 13, 17, 14, 23}}},
         {{"l", {23, 13, 17, 14, 23}}}},
        {"longer list keeps its extras", {{"l", {1, 2, 3}}}, {{"l", {9}}}, {{"l", {1, 2, 3}}}},
        {"records inside lists merge by position",
         {{"l", Json::array({{{"a", 1}}})}},
         {{"l", Json::array({{{"a", 0}, {"b", 0}}, {{"a", 5}}})}},
         {{"l", Json::array({{{"a", 1}, {"b", 0}}, {{"a", 5}}})}}},
        {"extra keys untouched", {{"mine", "x"}}, Json::object(), {{"mine", "x"}}},
        {"empty stored list against a default map",
         {{"m", Json::array()}},
         {{"m", {{"k", 1}}}},
         {{"m", {{"k", 1}}}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The merge writes into its first argument, so it gets a copy and the returned reference
        // must be that same object.
        Json o = c.options;
        Json& result = ql::set_default_params(o, c.defaults);
        EXPECT_EQ(&result, &o);
        EXPECT_EQ(o, c.want);
    }
    // A default copied in is a copy: changing it does not change the defaults.
    Json defaults = {{"r", {{"x", 1}}}};
    Json o = Json::object();
    ql::set_default_params(o, defaults);
    o["r"]["x"] = 2;
    EXPECT_EQ(defaults["r"]["x"], 1);
}

TEST(OptionRecords, ErrorTexts) {
    const std::string notTable = "Arguments must be table type!";
    Json o = {{"a", 1}};
    Json notRecord = 5;
    EXPECT_EQ(errorOf([&] { ql::set_default_params(notRecord, Json::object()); }), notTable);
    EXPECT_EQ(errorOf([&] { ql::set_default_params(o, "text"); }), notTable);
    Json wrongNested = {{"r", 3}};
    // A plain value where the defaults hold a record is refused with the same text as a bad
    // argument. An empty list in that place is accepted and becomes the record.
    EXPECT_EQ(errorOf([&] { ql::set_default_params(wrongNested, {{"r", {{"x", 1}}}}); }), notTable);

    EXPECT_EQ(errorOf([&] { ql::check_required_params(5, Json::array({"a"})); }), notTable);
    EXPECT_EQ(errorOf([&] { ql::check_required_params(o, "a"); }), notTable);
    EXPECT_EQ(errorOf([&] {
                  ql::check_required_params({{"a", 1}}, Json::array({"a", "b"}));
              }),
              "No param b!");
    EXPECT_EQ(errorOf([&] {
                  ql::check_required_params({{"b", nullptr}}, Json::array({"b"}));
              }),
              "No param b!");
    // Presence is what counts, not truth: false passes, while null is reported as missing.
    EXPECT_EQ(errorOf([&] { ql::check_required_params({{"a", false}}, Json::array({"a"})); }), "");
}

TEST(Lists, FindAndRemoveCopyAndHasValue) {
    std::vector<int> v{1, 2, 1, 3};
    EXPECT_EQ(ql::find_and_remove(v, 1), (std::vector<int>{2, 1, 3}));
    // Removes nothing, and the result still lacks the first 1: the call before changed v itself
    // and took out only the first match.
    EXPECT_EQ(ql::find_and_remove(v, 9), (std::vector<int>{2, 1, 3}));
    Json l = {"x", "y", "x"};
    EXPECT_EQ(ql::find_and_remove(l, "x"), (Json{"y", "x"}));

    Json r = {{"a", 1}, {"b", "two"}, {"c", {{"d", 4}}}};
    EXPECT_TRUE(ql::hasValue(r, "two"));
    EXPECT_FALSE(ql::hasValue(r, 4));  // one level only
    EXPECT_TRUE(ql::hasValue(Json{3, 4}, 4));
    // A plain value holds nothing, so the answer is false even when both sides are equal.
    EXPECT_FALSE(ql::hasValue(7, 7));
    EXPECT_EQ(ql::copytable(r), r);
}

TEST(Logging, PrWritesWithoutSettingsAndPrintTableIndents) {
    ql::RegistryScope reg;
    eng::ScopedLogCapture log;
    EXPECT_TRUE(ql::pr("a", 1, true, Json{{"k", 2}}));
    EXPECT_EQ(log.lines().back(), "a\t1\ttrue\t{\"k\":2}");
    log.clear();
    // Keys come out in sorted order, r before s, whatever order they were written in, and list
    // entries are numbered from 1.
    ql::printTable({{"n", 1}, {"s", "t"}, {"r", {{"l", {true}}}}});
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"{", "  n: 1", "  r:", "  {", "    l:", "    {",
                                        "      1: true", "    }", "  }", "  s: \"t\"", "}"}));
    log.clear();
    ql::printTable(nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Globals, FadeCoverFadesFromWhereItIs) {
    ql::createFadeCover();
    auto cover = ql::fadeCover();
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->alpha, 1);
    EXPECT_EQ(cover->width(), e.screen().visibleWidth);
    EXPECT_FALSE(cover->hasTouchListeners());
    bool out = false;
    ql::screenFadeOut([&] { out = true; });
    e.runFor(400);
    EXPECT_NEAR(cover->alpha, 0.5, 0.05);
    // The callback is dropped along with the fade, which is why out stays false through the next
    // second.
    ql::clean_scene();  // stops the fade where it is
    e.runFor(1000);
    EXPECT_FALSE(out);
    EXPECT_NEAR(cover->alpha, 0.5, 0.05);
    // Starts from the alpha of about 0.5 that the stopped fade left behind, not from 1.
    ql::screenFadeOut([&] { out = true; });
    e.runFor(820);
    EXPECT_TRUE(out);
    EXPECT_EQ(cover->alpha, 0);

    // screenFadeInTime starts from 0, heads for 1.2 and comes to the front.
    auto later = eng::newRect(&e.stage(), 0, 0, 5, 5);
    bool black = false;
    ql::screenFadeInTime([&] { black = true; });
    EXPECT_EQ(cover->indexInParent(), e.stage().numChildren() - 1);
    e.runFor(540);
    EXPECT_GT(cover->alpha, 0.75);
    e.runFor(300);
    EXPECT_TRUE(black);
    // The alpha is stored as 1.2 and not cut to 1.
    EXPECT_NEAR(cover->alpha, 1.2, 1e-9);
}

TEST_F(Globals, OffsetsOfTheVisibleArea) {
    EXPECT_EQ(ql::getXOffset(), 0);
    EXPECT_EQ(ql::getYOffset(), 0);
    e.screen().setPixelSize(1125, 2436);  // taller than the content: the sides are cut
    EXPECT_GT(ql::getXOffset(), 0);
    EXPECT_EQ(ql::getYOffset(), 0);
    // The width that is cut off is shared equally by both sides: if 468 of 768 were visible, the
    // offset would be 150.
    EXPECT_NEAR(ql::getXOffset(), (768 - e.screen().visibleWidth) / 2, 1e-9);
}

}  // namespace

#include "game/imghelper.h"

namespace {

TEST_F(Globals, AtlasAddIsForgottenAtTheSceneCleanUp) {
    ql::R().ih = std::make_shared<ql::ImgHelper>();
    auto& ih = *ql::R().ih;
    ql::joinImageHelper(ih);  // as the game joins it
    const std::string name = "res.common.food";
    auto d = ql::atlas_add(name);
    EXPECT_TRUE(d.loaded());
    EXPECT_EQ(ql::R().atlases, std::vector<std::string>{name});
    EXPECT_TRUE(ih.descriptors().holds(name));
    // The helper's own loads are recorded the same way.
    std::vector<ql::SheetSource> cloth{ql::SheetSource::record("res.common.cloth")};
    EXPECT_EQ(ih.collectSheets("res.common", cloth).size(), 1u);
    EXPECT_EQ(ql::R().atlases, (std::vector<std::string>{name, "res.common.cloth"}));
    // Changed so that the reset to the resource folder during the clean-up can be seen.
    ih.baseDir = "/elsewhere";
    ql::clean_scene();
    EXPECT_TRUE(ql::R().atlases.empty());
    EXPECT_FALSE(ih.descriptors().holds(name));
    EXPECT_EQ(ih.baseDir, ql::ImgHelper::resourceFolder());
    EXPECT_TRUE(d.loaded());  // a holder goes on using its copy
}

}  // namespace
