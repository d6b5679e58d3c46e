// Timelines, curves, deform keys, the animation state: tracks, queues, mixes and listeners.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/skeleton/animation.h"
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/skeleton.h"
#include "skeleton_files.h"

namespace eng::skel {
namespace {

// Plays animations from rig.json on one skeleton, frame by frame, and compares the resulting
// bones, slots and listener calls with values worked out by hand. The tests start an animation on
// a track of the state, advance it through step or play, then read the pose back through eye, arm
// or the slots. The mix durations live in stateData, which more than one state can share. The
// deform tests further down build their own skeletons from JSON text and mostly apply an animation
// directly, without a state in between.
class Rig : public ::testing::Test {
protected:
    // Runs before each test, and is called again by the mix test to get a fresh skeleton and state
    // for each of its cases. A failed load ends SetUp before anything is built from the null data.
    void SetUp() override {
        data = testfiles::load("rig.json");
        ASSERT_TRUE(data);
        skeleton = std::make_unique<Skeleton>(data);
        stateData = std::make_shared<AnimationStateData>(data);
        state = std::make_unique<AnimationState>(stateData);
    }

    // One frame as a binding runs it.
    void step(float seconds) {
        // The order matters: update moves the track times, apply turns those times into local bone
        // and slot values, and the last call derives world transforms from them. A step of 0
        // therefore shows the pose at the current time without advancing it.
        state->update(seconds);
        state->apply(*skeleton);
        skeleton->updateWorldTransform();
    }
    // Many short frames, so a looping animation crosses its end one pass at a time, unlike a
    // single long step.
    void play(float seconds, float frame = 1.f / 60) {
        // Rounds instead of truncating: 3.05 seconds at 60 frames a second is 183 frames, but the
        // float quotient may fall just below that and lose the last one.
        const int frames = static_cast<int>(std::lround(seconds / frame));
        for (int i = 0; i < frames; ++i) step(frame);
    }
    // An empty slot reads as "(none)", so a wrong pose gives a readable mismatch instead of a null
    // dereference.
    std::string eye() {
        const Attachment* a = skeleton->findSlot("eye")->getAttachment();
        return a ? a->name() : "(none)";
    }
    Bone& arm() { return *skeleton->findBone("arm"); }

    // Shared by the skeleton and the state data built from it. Members are destroyed in reverse
    // order, so the state goes first and the data last.
    std::shared_ptr<SkeletonData> data;
    std::unique_ptr<Skeleton> skeleton;
    std::shared_ptr<AnimationStateData> stateData;
    std::unique_ptr<AnimationState> state;
};

TEST_F(Rig, AttachmentTimelineSwitchesAThenBThenA) {
    ASSERT_TRUE(state->setAnimationByName(0, "blink", false));
    // Applies the key at time 0; without a step the slot would still show whatever the set-up pose
    // gave it.
    step(0);
    EXPECT_EQ(eye(), "open");
    step(0.25f);
    EXPECT_EQ(eye(), "open");
    step(0.3f);  // 0.55
    EXPECT_EQ(eye(), "closed");
    step(0.5f);  // 1.05
    EXPECT_EQ(eye(), "open");
    step(0.5f);  // past the end of a one-shot: the last key holds
    EXPECT_EQ(eye(), "open");

    // Looping, the second pass switches again.
    state->setAnimationByName(0, "blink", true);
    // One pass lasts a second, so 1.6 wraps to 0.6, where the eye is closed. A state that did not
    // wrap would hold the last key and show "open".
    step(1.6f);
    EXPECT_EQ(eye(), "closed");
}

TEST_F(Rig, CurvesShapeTheValuesBetweenKeys) {
    struct Case {
        const char* animation;
        float time, rotation;
    };
    // The arm's set-up rotation is 10; keys add to it.
    const Case cases[] = {
        {"walk", 0.25f, 20},           // linear: halfway to 20
        {"ease", 0.5f, 10 + 31.536f},  // Bézier (0.42, 0, 1, 1): 0.3154 at the middle
        {"ease38", 0.5f, 10 + 31.536f},
        {"ease", 1.f, 110},
        {"steps", 0.99f, 10},  // stepped: holds until the next key
        {"steps", 1.f, 110},
        {"right", -1.f, 10},  // before the first key: the set-up pose
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.animation) + " at " + std::to_string(c.time));
        const Animation* animation = data->findAnimation(c.animation);
        ASSERT_NE(animation, nullptr);
        // Makes the cases independent of their order. The "right" case expects the set-up 10, yet
        // the "steps" case before it leaves the arm at 110.
        skeleton->setToSetupPose();
        // Applied without a state, so no mix or track takes part. The check reads the local
        // rotation, which needs no world transform.
        animation->apply(*skeleton, c.time, false);
        // The tolerance is 0.3 of a degree on a swing of 100, which leaves room for a curve that
        // is evaluated by approximation.
        EXPECT_NEAR(arm().rotation, c.rotation, 0.3f);
    }
}

TEST_F(Rig, MixBlendsBothAnimationsAndFadesOneSidedKeysToTheSetUpPose) {
    struct Case {
        const char* from;
        const char* to;
        float mix, after;
        float rotation, x, eyeGreen;
    };
    // "left" keys rotation +0, x 10 and a red eye; "right" keys rotation +90 only.
    const Case cases[] = {
        {"left", "right", 0.4f, 0.2f, 55, 5, 0.5f},  // midpoint
        {"right", "left", 0.4f, 0.2f, 55, 5, 0.5f},  // the same from the other side
        {"left", "right", 0.4f, 0.1f, 32.5f, 7.5f, 0.25f},
        {"left", "right", 0.4f, 0.4f, 100, 0, 1},  // done: "right" alone
        {"left", "right", 0, 0, 100, 0, 1},        // no mix set: a cut
    };
    // With the set-up rotation of 10, "left" gives 10 and "right" gives 100. A quarter of the way
    // from left to right is 10 + 0.25 * 90 = 32.5. "right" has no key for x or colour, so those
    // fade to the set-up pose: x is 10 * 0.75 = 7.5, and green rises from 0 to 0.25.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to + " after " + std::to_string(c.after));
        // Starts over with new state data. Otherwise the 0.4 set for left to right by earlier
        // cases would still hold in the last case, which expects a cut.
        SetUp();
        // A case with no mix leaves the pair unset, so it runs on the default duration instead of
        // an explicit zero.
        if (c.mix > 0) {
            ASSERT_TRUE(stateData->setMix(c.from, c.to, c.mix));
        }
        state->setAnimationByName(0, c.from, false);
        // Lets the first animation reach the skeleton before it is replaced, so there is a pose to
        // fade from.
        step(0.1f);
        const auto entry = state->setAnimationByName(0, c.to, false);
        ASSERT_TRUE(entry);
        EXPECT_FLOAT_EQ(entry->mixDuration, c.mix);
        // The share of the new animation is the time since the switch over the mix duration: 0.1
        // of 0.4 is a quarter. In the last case a step of 0 is enough, as a cut shows at once.
        step(c.after);
        EXPECT_NEAR(arm().rotation, c.rotation, 1e-3);
        EXPECT_NEAR(arm().x, c.x, 1e-3);
        EXPECT_NEAR(skeleton->findSlot("eye")->color.g, c.eyeGreen, 1e-3);
    }
}

TEST_F(Rig, MixDurationsAreSharedAndDefaulted) {
    const Animation* left = data->findAnimation("left");
    const Animation* right = data->findAnimation("right");
    EXPECT_EQ(stateData->getMix(left, right), 0);
    // The default answers for pairs that have no duration of their own; an explicit setMix takes
    // precedence over it.
    stateData->defaultMix = 0.2f;
    EXPECT_FLOAT_EQ(stateData->getMix(left, right), 0.2f);
    stateData->setMix(left, right, 0.4f);
    EXPECT_FLOAT_EQ(stateData->getMix(left, right), 0.4f);
    EXPECT_FLOAT_EQ(stateData->getMix(right, left), 0.2f);  // pairs are ordered

    // A second state of the same data sees the mix set after it was made.
    AnimationState other(stateData);
    other.setAnimationByName(0, "left", false);
    // The second entry on the track takes its duration from the pair it forms with the first, left
    // to right.
    EXPECT_FLOAT_EQ(other.setAnimationByName(0, "right", false)->mixDuration, 0.4f);

    ScopedLogCapture log;
    // Both names must exist in the skeleton data. An unknown one makes setMix return false and log
    // the pair.
    EXPECT_FALSE(stateData->setMix("left", "nowhere", 1));
    EXPECT_TRUE(log.contains("cannot mix \"left\" to \"nowhere\""));
}

TEST_F(Rig, EventFiresOncePerLoop) {
    std::vector<std::string> events;
    std::vector<int> completes;
    state->listeners.onEvent = [&](int track, const Event& e) {
        EXPECT_EQ(track, 0);
        events.push_back(e.name() + ":" + std::to_string(e.intValue));
    };
    // Keeps the loop count passed with each completion, so the test sees how many passes were
    // reported as well as how often.
    state->listeners.onComplete = [&](int, int loops) { completes.push_back(loops); };
    state->setAnimationByName(0, "walk", true);

    // The extra 0.05 seconds carry the time safely past the third loop end, whatever the rounding
    // of the summed frames.
    play(3.05f);
    EXPECT_EQ(events, (std::vector<std::string>{"step:1", "step:1", "step:1"}));
    EXPECT_EQ(completes, (std::vector<int>{1, 2, 3}));

    // Ten missed seconds in one step: one event and one completion, not ten.
    events.clear();
    completes.clear();
    // Time goes from about 3.05 to 13.05. The completion reports the total number of finished
    // loops, 13, so a listener can tell that passes were skipped.
    step(10);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(completes, (std::vector<int>{13}));
}

TEST_F(Rig, QueuedAnimationFollowsWithListenersInOrder) {
    std::vector<std::string> log;
    // Looks the name up while the callback runs. That works because the new entry is already the
    // current one when onStart is called.
    auto name = [&](int track) { return state->getCurrent(track)->animation()->name(); };
    state->listeners.onStart = [&](int track) { log.push_back("start " + name(track)); };
    state->listeners.onComplete = [&](int, int) { log.push_back("complete"); };
    state->listeners.onEnd = [&](int) { log.push_back("end"); };

    auto blink = state->setAnimationByName(0, "blink", false);
    auto walk = state->addAnimationByName(0, "walk", true);
    ASSERT_TRUE(blink && walk);
    // No delay was given, so walk waits for blink to finish: one second, with nothing taken off
    // because the pair has no mix.
    EXPECT_FLOAT_EQ(walk->delay(), 1);
    int ownCompletes = 0;
    // An entry has listeners of its own beside those of the state, and a completion reaches both:
    // the log gains "complete" and this counter rises to 1.
    blink->listeners.onComplete = [&](int, int) { ++ownCompletes; };

    play(0.9f);
    EXPECT_EQ(state->getCurrent(0), blink);
    // Now at 1.15 seconds, past the switch at 1. The old animation reports its completion and its
    // end before the new one reports its start.
    play(0.25f);
    EXPECT_EQ(state->getCurrent(0), walk);
    EXPECT_EQ(log, (std::vector<std::string>{"start blink", "complete", "end", "start walk"}));
    EXPECT_EQ(ownCompletes, 1);
    EXPECT_EQ(eye(), "open");  // blink's key on the eye went back to the set-up pose
    // Walk has run for about 0.15 seconds, which puts the arm near 16 on its way up from 10.
    EXPECT_GT(arm().rotation, 10);
}

TEST_F(Rig, ListenersMayRestartOrDestroyTheState) {
    // A pulse: every completion starts the animation again.
    int completes = 0;
    // Called from inside update, this replaces the very entry whose completion is being reported,
    // so update has to cope with its track changing under it.
    state->listeners.onComplete = [&](int track, int) {
        ++completes;
        state->setAnimationByName(track, "blink", false);
    };
    state->setAnimationByName(0, "blink", false);
    // Three passes of 60 frames need 180 of the 183 frames. The spare three allow each pass to end
    // one frame late through rounding, and are far too few for a fourth completion.
    play(3.05f);
    EXPECT_EQ(completes, 3);

    // The owner removes the animation from its own completion callback.
    state->listeners.onComplete = [&](int, int) { state.reset(); };
    state->setAnimationByName(0, "right", false);
    // Calls update by itself because step would go on to use the state, which the callback has
    // destroyed by then. The update must return without touching its own members after that
    // callback.
    state->update(0.1f);
    EXPECT_EQ(state, nullptr);
}

TEST_F(Rig, UpperTrackLayersOverTheBottomTrack) {
    state->setAnimationByName(0, "walk", true);
    state->setAnimationByName(1, "right", false);
    step(0.25f);
    // The upper track replaces the lower one's value: 10 + 90 = 100. Adding the two would give
    // 110, since walk alone contributes 10 at this time.
    EXPECT_NEAR(arm().rotation, 100, 1e-3);
    state->clearTrack(1);
    // Applies the remaining track without moving its time, so a difference can come only from the
    // cleared track.
    step(0);
    EXPECT_NEAR(arm().rotation, 20, 1e-3);  // walk again, at 0.25
}

TEST_F(Rig, DrawOrderKeysMoveSlots) {
    // Each name is followed by a space, the last one too, so the expected strings end in a space.
    auto order = [&] {
        std::string names;
        for (const Slot* slot : skeleton->drawOrder()) names += slot->data().name + " ";
        return names;
    };
    EXPECT_EQ(order(), "eye arm cloth ");
    state->setAnimationByName(0, "order", false);
    step(0.5f);
    EXPECT_EQ(order(), "arm cloth eye ");
    // At time 1 the set-up order is back, so a draw-order key replaces the order before it and
    // does not build on it.
    step(0.5f);
    EXPECT_EQ(order(), "eye arm cloth ");
}

TEST_F(Rig, BadRequestsAreRefused) {
    ScopedLogCapture log;
    EXPECT_EQ(state->setAnimationByName(0, "nowhere", false), nullptr);
    EXPECT_EQ(state->setAnimationByName(-1, "walk", false), nullptr);
    // Tracks run from 0 to kMaxTracks - 1, which makes this the first index past the end.
    EXPECT_EQ(state->setAnimationByName(AnimationState::kMaxTracks, "walk", false), nullptr);
    EXPECT_EQ(state->addAnimationByName(0, "nowhere", false), nullptr);
    // None of the refused requests may leave a half-made entry behind on track 0.
    EXPECT_EQ(state->getCurrent(0), nullptr);
    EXPECT_EQ(state->getCurrent(99), nullptr);
    EXPECT_TRUE(log.contains("rig.json: no animation \"nowhere\""));
    EXPECT_TRUE(log.contains("rig.json: track -1 is out of range"));
    // Clearing a track where nothing plays must leave the state usable for the request that
    // follows.
    state->clearTrack(99);
    state->setAnimationByName(0, "walk", true);
    step(-5);  // time never runs backwards
    EXPECT_FLOAT_EQ(state->getCurrent(0)->time(), 0);
}

// ---------------------------------------------------------------- deform keys

// A triangle mesh on a bone at (100, 0), a weighted mesh over two bones, a linked mesh that
// borrows the first one's keys and a plain second mesh.
const char* kCloth = R"({
  "bones": [{"name": "root"}, {"name": "b", "parent": "root", "x": 100},
            {"name": "c", "parent": "root", "x": 0, "y": 50}],
  "slots": [{"name": "s", "bone": "b", "attachment": "tri"},
            {"name": "w", "bone": "root", "attachment": "weighted"}],
  "skins": {"default": {
    "s": {"tri": {"type": "mesh", "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2],
                  "vertices": [0, 0, 10, 0, 0, 10], "hull": 3},
          "other": {"type": "mesh", "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2],
                    "vertices": [0, 0, 20, 0, 0, 20], "hull": 3},
          "copy": {"type": "linkedmesh", "parent": "tri"}},
    "w": {"weighted": {"type": "mesh", "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2],
                       "vertices": [1, 0, 0, 0, 1, 1, 0, 5, 0, 1, 2, 0, 0, 10, 0.5, 2, 0, 0, 0.5],
                       "hull": 3}}
  }},
  "animations": {
    "wave": {"deform": {"default": {
      "s": {"tri": [{"time": 0}, {"time": 1, "offset": 2, "vertices": [10, 4]}]},
      "w": {"weighted": [{"time": 0, "offset": 4, "vertices": [0, 6, 0, 6]}]}
    }}},
    "old": {"ffd": {"default": {"s": {"tri": [{"time": 0, "vertices": [1, 1]}]}}}}
  }
})";

::testing::AssertionResult near(const std::vector<float>& got, const std::vector<float>& want) {
    bool same = got.size() == want.size();
    // The size check guards the indexing, and the loop stops at the first difference. A NaN also
    // counts as a difference, because comparing it with the tolerance is false.
    for (size_t i = 0; same && i < got.size(); ++i) same = std::abs(got[i] - want[i]) < 1e-3f;
    if (same) return ::testing::AssertionSuccess();
    auto text = [](const std::vector<float>& v) {
        std::string t;
        for (float f : v) t += std::to_string(f) + " ";
        return t;
    };
    return ::testing::AssertionFailure() << "got " << text(got) << "wanted " << text(want);
}

std::vector<float> world(const Slot& slot) {
    // The cast is unchecked: the slot must be showing an attachment with vertices, such as a mesh.
    // An empty slot or a plain image may not be passed here.
    const auto& a = *static_cast<const VertexAttachment*>(slot.getAttachment());
    std::vector<float> out(static_cast<size_t>(a.vertexCount()) * 2);
    // Takes the slot as well as the vertices, because the deform is kept in the slot and belongs
    // to one skeleton, while the attachment is shared data.
    a.computeWorldVertices(slot, out.data());
    return out;
}

TEST(Deform, KeyedVerticesMoveTheMeshWhileItsSlotShowsIt) {
    auto data = testfiles::parse(kCloth);
    ASSERT_TRUE(data);
    Skeleton sk(data);
    // World vertices use the bones' world transforms, so these must exist first. Deform keys move
    // no bone, so one call serves the whole test.
    sk.updateWorldTransform();
    Slot& s = *sk.findSlot("s");
    const Animation* wave = data->findAnimation("wave");
    ASSERT_TRUE(wave);
    EXPECT_TRUE(near(world(s), {100, 0, 110, 0, 100, 10}));

    // The offset counts floats, so 2 starts at the second vertex. Its key adds (10, 4); half of
    // that moves (110, 0) to (115, 2).
    wave->apply(sk, 0.5f, false);
    EXPECT_TRUE(near(world(s), {100, 0, 115, 2, 100, 10})) << "half way to the key";
    wave->apply(sk, 1, false);
    EXPECT_TRUE(near(world(s), {100, 0, 120, 4, 100, 10}));

    // Another attachment drops the deform; its own vertices are not touched by these keys.
    sk.setAttachment("s", "other");
    EXPECT_TRUE(s.deform.empty());
    // The keys belong to "tri", so they must not land on "other", even though both have the same
    // number of vertices.
    wave->apply(sk, 1, false);
    EXPECT_TRUE(near(world(s), {100, 0, 120, 0, 100, 20}));
    // A linked mesh takes its parent's keys.
    sk.setAttachment("s", "copy");
    // Applied again because changing the attachment emptied the slot's deform.
    wave->apply(sk, 1, false);
    EXPECT_TRUE(near(world(s), {100, 0, 120, 4, 100, 10}));
    sk.setSlotsToSetupPose();
    EXPECT_TRUE(s.deform.empty());

    // The older layout's "ffd" keys.
    sk.setAttachment("s", "tri");
    // This key has no offset, so its (1, 1) goes to the first vertex.
    data->findAnimation("old")->apply(sk, 0, false);
    EXPECT_TRUE(near(world(s), {101, 1, 110, 0, 100, 10}));
}

TEST(Deform, WeightedMeshesAreOffsetPerBoneAndAMixBlendsFromTheSetUp) {
    auto data = testfiles::parse(kCloth);
    Skeleton sk(data);
    sk.updateWorldTransform();
    Slot& w = *sk.findSlot("w");
    // The third vertex follows root and c by halves: (0, 10) of root's and (0, 0) of c's, c
    // lying at (0, 50).
    EXPECT_TRUE(near(world(w), {0, 0, 5, 0, 0, 30}));
    const Animation* wave = data->findAnimation("wave");
    // A weighted mesh has one offset pair for each bone of each vertex. The first two vertices
    // have one bone each and use floats 0 to 3, so offset 4 reaches the third vertex, whose two
    // pairs are both (0, 6). Weighted by halves they raise it by 3 + 3 = 6.
    wave->apply(sk, 0, false);
    // Both of its bone positions move up by 6.
    EXPECT_TRUE(near(world(w), {0, 0, 5, 0, 0, 36}));

    // Through an animation state, at half alpha: half way from the set-up pose.
    AnimationState state(std::make_shared<AnimationStateData>(data));
    // Clears the deform left by the direct apply above, so the half-strength result has a known
    // starting point.
    sk.setToSetupPose();
    auto entry = state.setAnimationByName(0, "wave", false);
    ASSERT_TRUE(entry);
    // Set on the entry before it is first applied. The rise of 6 becomes 3, which takes the third
    // vertex from 30 to 33.
    entry->alpha = 0.5f;
    state.update(1);
    state.apply(sk);
    sk.updateWorldTransform();
    EXPECT_TRUE(near(world(w), {0, 0, 5, 0, 0, 33}));
    EXPECT_TRUE(near(world(*sk.findSlot("s")), {100, 0, 115, 2, 100, 10}));
}

TEST(Deform, KeysOfAnUnknownOrDrawnlessAttachmentRejectTheFile) {
    ScopedLogCapture log;
    SkeletonJson reader;
    // The attachment "p" is a plain image with no vertices, so there is nothing for a deform key
    // to move.
    EXPECT_FALSE(reader.readSkeletonData(
        R"({"bones": [{"name": "r"}], "slots": [{"name": "s", "bone": "r"}],
            "skins": {"default": {"s": {"p": {"width": 4, "height": 4}}}},
            "animations": {"a": {"deform": {"default": {"s": {"p": [{"time": 0}]}}}}}})"));
    // Three vertices make six floats. Two values starting at offset 5 would need a seventh, so the
    // key is refused instead of being cut short.
    EXPECT_FALSE(reader.readSkeletonData(
        R"({"bones": [{"name": "r"}], "slots": [{"name": "s", "bone": "r"}],
            "skins": {"default": {"s": {"m": {"type": "mesh", "uvs": [0, 0, 1, 0, 0, 1],
                      "triangles": [0, 1, 2], "vertices": [0, 0, 1, 0, 0, 1]}}}},
            "animations": {"a": {"deform": {"default": {"s": {"m": [
              {"time": 0, "offset": 5, "vertices": [1, 2]}]}}}}}})"));
    EXPECT_NE(reader.getError().find("out of range"), std::string::npos);
}

}  // namespace
}  // namespace eng::skel
