/*
 * Drives scene changes on an engine and checks the order of the scenes' callbacks. Scenes are
 * registered as factories under a name, and a change creates the next one only when it is needed.
 * The leaving scene hears its "will" hide before the next is created; with an effect, both "did"
 * phases wait until the effect ends, and the old scene is destroyed last. One test records this
 * order in a shared log, the other checks what it means for timers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/engine.h"

using namespace eng;

namespace {
// Shared by all probes, since the engine makes and destroys them itself and the test needs the
// order across scenes. It outlives each engine, so a test must clear it first.
std::vector<std::string> gLog;

class Probe : public Scene {
public:
    explicit Probe(std::string n) : n_(std::move(n)) {}
    void create(SceneEvent&) override {
        gLog.push_back(n_ + ":create");
        newRect(&view(), 0, 0, 10, 10);
    }
    void show(SceneEvent& e) override {
        gLog.push_back(n_ + ":show:" + (e.phase == ScenePhase::Will ? "will" : "did"));
    }
    void hide(SceneEvent& e) override {
        gLog.push_back(n_ + ":hide:" + (e.phase == ScenePhase::Will ? "will" : "did"));
    }
    void destroy(SceneEvent&) override { gLog.push_back(n_ + ":destroy"); }
    std::string n_;
};
}  // namespace

TEST(Scenes, PhaseOrderWithAnEffectAndRecycling) {
    gLog.clear();
    Engine e;
    e.scenes().registerScene("a", [] { return std::make_unique<Probe>("a"); });
    e.scenes().registerScene("b", [] { return std::make_unique<Probe>("b"); });
    ASSERT_TRUE(e.scenes().gotoScene("a"));
    // Without an effect the whole change is over when the call returns.
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:create", "a:show:will", "a:show:did"}));
    gLog.clear();
    // Held so that the view can still be questioned after its scene is destroyed.
    auto aView = e.scenes().current()->viewPtr();
    e.scenes().gotoScene("b", {.effect = SceneEffect::Fade, .time = 400});
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:hide:will", "b:create", "b:show:will"}));
    e.transitions()
        .cancelAll();  // a leaving scene that cancels every transition cannot stall the change
    e.runFor(200);
    // Halfway through the 400 ms fade the leaving scene still counts as current; the name changes
    // only once the effect is over, here by 450 ms.
    EXPECT_EQ(e.scenes().currentName(), "a");
    e.runFor(250);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a:hide:will", "b:create", "b:show:will",
                                              "a:hide:did", "b:show:did", "a:destroy"}));
    EXPECT_EQ(e.scenes().currentName(), "b");
    EXPECT_EQ(e.scenes().previousName(), "a");
    EXPECT_TRUE(aView->removed());
    EXPECT_FALSE(e.scenes().gotoScene("nowhere"));
}

// A leaving scene that ends every timer as it goes cannot end the timers the next scene's
// creation starts.
TEST(Scenes, TheLeavingScenesCleanUpRunsBeforeTheNextSceneIsCreated) {
    struct Leaving : Scene {
        Engine* e;
        explicit Leaving(Engine* en) : e(en) {}
        void hide(SceneEvent& ev) override {
            // This cancels every timer of the engine, not just this scene's own, so one started
            // earlier by the next scene would be lost.
            if (ev.phase == ScenePhase::Will) e->timers().cancelAll();
        }
    };
    struct Arriving : Scene {
        Engine* e;
        bool* fired;
        Arriving(Engine* en, bool* f) : e(en), fired(f) {}
        void create(SceneEvent&) override {
            e->timers().performWithDelay(100, [this](TimerEvent&) { *fired = true; });
        }
    };
    Engine e;
    bool fired = false;
    e.scenes().registerScene("a", [&] { return std::make_unique<Leaving>(&e); });
    e.scenes().registerScene("b", [&] { return std::make_unique<Arriving>(&e, &fired); });
    e.scenes().gotoScene("a");
    e.scenes().gotoScene("b");
    // 200 ms is well past the 100 ms delay, so a timer that survived the change must have fired.
    e.runFor(200);
    EXPECT_TRUE(fired);
}
