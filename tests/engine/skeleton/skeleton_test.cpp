// Bones, world transforms, attachments, skins, bounds and IK constraints.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/skeleton/animation.h"
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_json.h"
#include "skeleton_files.h"

namespace eng::skel {
namespace {

using testfiles::load;

// Angles compared on the circle (180 and -180 are the same turn).
::testing::AssertionResult sameAngle(float actual, float expected) {
    // remainder gives the shortest way round, between -180 and 180. For 180 against -180 the
    // difference of 360 becomes 0, where a plain subtraction would fail.
    const float diff = std::remainder(actual - expected, 360.f);
    if (std::abs(diff) < 1e-3f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

// One pose of the chain root, mid, tip and the world values it must give. The first group is
// written into the skeleton, and the rest is compared after one world update.
struct ChainCase {
    const char* what;
    // Local values that replace those loaded for the root and mid bones.
    float rootRotation, midRotation, midScaleX, midScaleY;
    bool flipX;
    float skeletonX;
    // tip: position, world rotation and scales; rigid (noScale) and fixed (onlyTranslation)
    // rotations
    float tipX, tipY, tipRotation, tipScaleX, tipScaleY;
    // "rigid" and "fixed" share the tip's position but inherit less from their parent: the first
    // drops its scale, the second its rotation as well.
    float rigidRotation, rigidScaleX, fixedRotation;
    // Given as minX, minY, maxX, maxY.
    Bounds box;  // of the 4 x 2 box on the tip
};

class ChainTransforms : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainTransforms, WorldValuesFollowTheChain) {
    const ChainCase& c = GetParam();
    auto data = load("chain.json");
    ASSERT_TRUE(data);
    Skeleton skeleton(data);
    // Local values are set first, because the world transforms are worked out from them in the
    // single update below. A change made after that update would not show.
    skeleton.findBone("root")->rotation = c.rootRotation;
    Bone& mid = *skeleton.findBone("mid");
    mid.rotation = c.midRotation;
    mid.scaleX = c.midScaleX;
    mid.scaleY = c.midScaleY;
    skeleton.flipX = c.flipX;
    skeleton.x = c.skeletonX;
    skeleton.updateWorldTransform();

    const Bone& tip = *skeleton.findBone("tip");
    EXPECT_NEAR(tip.worldX, c.tipX, 1e-4);
    EXPECT_NEAR(tip.worldY, c.tipY, 1e-4);
    // Compared on the circle, as a half turn may come out as 180 or -180.
    EXPECT_TRUE(sameAngle(tip.getWorldRotationX(), c.tipRotation));
    EXPECT_NEAR(tip.getWorldScaleX(), c.tipScaleX, 1e-4);
    EXPECT_NEAR(tip.getWorldScaleY(), c.tipScaleY, 1e-4);
    EXPECT_EQ(tip.worldFlipX(), c.flipX);

    const Bone& rigid = *skeleton.findBone("rigid");
    EXPECT_NEAR(rigid.worldX, c.tipX, 1e-4);
    EXPECT_TRUE(sameAngle(rigid.getWorldRotationX(), c.rigidRotation));
    EXPECT_NEAR(rigid.getWorldScaleX(), c.rigidScaleX, 1e-4);
    // Stays 1 even where mid is stretched by 3 in this direction.
    EXPECT_NEAR(rigid.getWorldScaleY(), 1, 1e-4);
    const Bone& fixed = *skeleton.findBone("fixed");
    EXPECT_NEAR(fixed.worldY, c.tipY, 1e-4);
    // Stays 0 however the parents turn. A mirrored skeleton gives 180, because mirroring points
    // the bone's x axis to the left.
    EXPECT_TRUE(sameAngle(fixed.getWorldRotationX(), c.fixedRotation));
    EXPECT_NEAR(fixed.getWorldScaleX(), 1, 1e-4);

    // The box surrounds the tip, so it checks the whole transform. In the set-up pose its half
    // sizes of 2 and 1 around (15, 0) give 13 to 17 and -1 to 1.
    const auto box = skeleton.getBounds();
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->minX, c.box.minX, 1e-4);
    EXPECT_NEAR(box->minY, c.box.minY, 1e-4);
    EXPECT_NEAR(box->maxX, c.box.maxX, 1e-4);
    EXPECT_NEAR(box->maxY, c.box.maxY, 1e-4);
}

// The tip lies 5 beyond mid, which lies 10 beyond the root. Stretching mid by 2 gives 10 + 5 * 2 =
// 20. With both turned by 90, mid stands at (0, 10) and the tip points back to (-5, 10). The
// mirrored skeleton at x 100 has its tip at 100 - 15 = 85.
INSTANTIATE_TEST_SUITE_P(
    Skeleton, ChainTransforms,
    ::testing::Values(
        ChainCase{"set-up pose", 0, 0, 1, 1, false, 0, 15, 0, 0, 1, 1, 0, 1, 0, {13, -1, 17, 1}},
        ChainCase{"root turned", 90, 0, 1, 1, false, 0, 0, 15, 90, 1, 1, 90, 1, 0, {-1, 13, 1, 17}},
        ChainCase{
            "both turned", 90, 90, 1, 1, false, 0, -5, 10, 180, 1, 1, 180, 1, 0, {-7, 9, -3, 11}},
        ChainCase{"mid stretched", 0, 0, 2, 1, false, 0, 20, 0, 0, 2, 1, 0, 1, 0, {16, -1, 24, 1}},
        // mid's world matrix is R(90) S(2, 3) = [0 -3; 2 0]; the box corners (±2, ±1) map to (∓3,
        // ±4).
        ChainCase{
            "turned and scaled", 90, 0, 2, 3, false, 0, 0, 20, 90, 2, 3, 90, 1, 0, {-3, 16, 3, 24}},
        ChainCase{"mirrored and moved",
                  0,
                  0,
                  1,
                  1,
                  true,
                  100,
                  85,
                  0,
                  180,
                  1,
                  1,
                  180,
                  1,
                  180,
                  {83, -1, 87, 1}}),
    [](const auto& info) {
        std::string name = info.param.what;
        // Test names may hold only letters, digits and underscores, so "set-up pose" becomes
        // "set_up_pose". Two cases that differ only in a space and a hyphen would collide.
        for (char& ch : name)
            if (ch == ' ' || ch == '-') ch = '_';
        return name;
    });

TEST(Skeleton, WeightedMeshFollowsItsBones) {
    auto data = load("rig.json");
    ASSERT_TRUE(data);
    Skeleton skeleton(data);
    skeleton.updateWorldTransform();
    const Slot& cloth = *skeleton.findSlot("cloth");
    const auto* mesh = dynamic_cast<const MeshAttachment*>(cloth.getAttachment());
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(mesh->weighted());
    // Checked before the call below, which writes two floats for each vertex into an array of six.
    ASSERT_EQ(mesh->vertexCount(), 3);
    float v[6];
    mesh->computeWorldVertices(cloth, v);
    // The arm's set-up rotation is 10 degrees, so a point at distance d along it lies at (d * cs,
    // d * sn).
    const float cs = std::cos(10 * 3.14159265f / 180), sn = std::sin(10 * 3.14159265f / 180);
    EXPECT_NEAR(v[0], 20 * cs, 1e-4);  // on the arm, 20 along it
    EXPECT_NEAR(v[1], 20 * sn, 1e-4);
    EXPECT_NEAR(v[2], 5, 1e-4);  // on the root
    EXPECT_NEAR(v[3], 5, 1e-4);
    // The arm's share is 30 along it, 20 to the hand and 10 more; with a weight of one half that
    // leaves 15.
    EXPECT_NEAR(v[4], 15 * cs, 1e-4);  // half the root's origin, half 10 past the hand
    EXPECT_NEAR(v[5], 15 * sn, 1e-4);

    // Turning the arm moves only the vertices bound to it.
    skeleton.findBone("arm")->rotation = 90;
    skeleton.updateWorldTransform();
    // The array is a snapshot, so it has to be filled again after the bones have moved. At 90
    // degrees the point 20 along the arm is (0, 20).
    mesh->computeWorldVertices(cloth, v);
    EXPECT_NEAR(v[0], 0, 1e-4);
    EXPECT_NEAR(v[1], 20, 1e-4);
    EXPECT_NEAR(v[2], 5, 1e-4);
    EXPECT_NEAR(v[5], 15, 1e-4);
}

TEST(Skeleton, SkinsSwapAttachmentsAndFallBackToTheDefault) {
    auto data = load("rig.json");
    ASSERT_TRUE(data);
    Skeleton skeleton(data);
    Slot& eye = *skeleton.findSlot("eye");
    ASSERT_NE(eye.getAttachment(), nullptr);
    EXPECT_EQ(eye.getAttachment()->name(), "open");

    // Changing the skin also replaces what a slot already shows. The skin files its attachment
    // under "open", but the attachment's own name is "open_alt", which tells the two apart.
    ASSERT_TRUE(skeleton.setSkin("alt"));
    EXPECT_EQ(eye.getAttachment()->name(), "open_alt");
    // Not in "alt": taken from the default skin.
    ASSERT_TRUE(skeleton.setAttachment("eye", "closed"));
    EXPECT_EQ(eye.getAttachment()->name(), "closed");
    ASSERT_TRUE(skeleton.setAttachment("eye", ""));
    EXPECT_EQ(eye.getAttachment(), nullptr);

    ScopedLogCapture log;
    EXPECT_FALSE(skeleton.setSkin("missing"));
    EXPECT_FALSE(skeleton.setAttachment("eye", "missing"));
    EXPECT_FALSE(skeleton.setAttachment("missing", "open"));
    // One line for each of the three refused requests, and none for the successful ones above.
    EXPECT_EQ(log.lines().size(), 3u);
    EXPECT_TRUE(log.contains("rig.json: no skin \"missing\""));
    // A refused skin leaves the current one in place.
    EXPECT_EQ(skeleton.getSkin()->name(), "alt");

    skeleton.setToSetupPose();
    // The set-up pose resets attachments but keeps the skin, so the slot's "open" is looked up in
    // "alt" again.
    EXPECT_EQ(eye.getAttachment()->name(), "open_alt");
    EXPECT_EQ(skeleton.findSlot("arm")->data().blendMode, BlendMode::Additive);
}

// ---------------------------------------------------------------- IK constraints

struct Point {
    float x, y;
};

// The far end of a bone in world space, at (length, 0) in its own coordinates. It uses the last
// computed world transform, so updateWorldTransform must come first.
Point tipOf(const Bone& bone) {
    Point p;
    bone.localToWorld(bone.data().length, 0, p.x, p.y);
    return p;
}

// Copies the argument once, so an expression with a call is evaluated a single time, and the loop
// makes the macro one statement. A braced Point has to be wrapped in parentheses, or its comma
// would split the arguments.
#define EXPECT_POINT(p, ex, ey)              \
    do {                                     \
        const Point q_ = (p);                \
        EXPECT_NEAR(q_.x, (ex), 1e-3) << #p; \
        EXPECT_NEAR(q_.y, (ey), 1e-3) << #p; \
    } while (0)

// An arm of two bones of 10 with a hand below the forearm, a pointer of one bone, and targets.
const char* kArm = R"({
  "bones": [
    {"name": "root"},
    {"name": "upper", "parent": "root", "length": 10},
    {"name": "lower", "parent": "upper", "length": 10, "x": 10},
    {"name": "hand", "parent": "lower", "length": 2, "x": 10},
    {"name": "pointer", "parent": "root", "length": 5, "x": -20, "rotation": 30},
    {"name": "target", "parent": "root", "x": 10, "y": 10},
    {"name": "goal", "parent": "root", "x": -20, "y": 7}
  ],
  "ik": [
    {"name": "reach", "bones": ["upper", "lower"], "target": "target"},
    {"name": "aim", "order": 1, "bones": ["pointer"], "target": "goal", "mix": 0.5}
  ],
  "animations": {
    "relax": {"ik": {"reach": [
      {"time": 0, "mix": 1},
      {"time": 1, "mix": 0, "bendPositive": false}
    ]}}
  }
})";

TEST(Ik, TwoBonesReachTheTargetOnTheSideTheirBendPicks) {
    auto data = testfiles::parse(kArm);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->ikConstraints.size(), 2u);
    Skeleton sk(data);
    Bone& upper = *sk.findBone("upper");
    Bone& lower = *sk.findBone("lower");
    Bone& hand = *sk.findBone("hand");
    IkConstraint& reach = *sk.findIkConstraint("reach");

    // The target is at (10, 10) and both bones are 10 long, so the elbow can be at (10, 0) or (0,
    // 10). Either lets the tip reach the target; the bend direction picks one.
    sk.updateWorldTransform();
    EXPECT_POINT((Point{lower.worldX, lower.worldY}), 10, 0);  // the elbow bends upwards
    EXPECT_POINT(tipOf(lower), 10, 10);
    // Bones below the arm follow it.
    EXPECT_POINT((Point{hand.worldX, hand.worldY}), 10, 10);
    EXPECT_FLOAT_EQ(upper.rotation, 0) << "the local pose stays as animated";

    // The constraint is changed on the skeleton, not in the shared data, and takes effect at the
    // next world update.
    reach.bendDirection = -1;
    sk.updateWorldTransform();
    EXPECT_POINT((Point{lower.worldX, lower.worldY}), 0, 10);
    EXPECT_POINT(tipOf(lower), 10, 10);

    // Out of reach: the arm stretches straight towards the target.
    sk.findBone("target")->x = 30;
    sk.findBone("target")->y = 0;
    sk.updateWorldTransform();
    // The target is 30 away and the bones together are 20 long, so the tip stops at 20. The bones
    // do not grow to close the gap.
    EXPECT_POINT(tipOf(lower), 20, 0);
    sk.findBone("target")->x = 0;
    sk.findBone("target")->y = -30;
    sk.updateWorldTransform();
    EXPECT_POINT(tipOf(lower), 0, -20);

    // A mirrored skeleton reaches its mirrored target.
    sk.findBone("target")->x = 10;
    sk.findBone("target")->y = 10;
    reach.bendDirection = 1;
    // Mirroring negates world x, which puts the target at (-10, 10) and the elbow at (-10, 0).
    sk.flipX = true;
    sk.updateWorldTransform();
    EXPECT_POINT(tipOf(lower), -10, 10);
    EXPECT_POINT((Point{lower.worldX, lower.worldY}), -10, 0);

    // No mix: the animated pose.
    sk.flipX = false;
    reach.mix = 0;
    sk.updateWorldTransform();
    // Both bones have a local rotation of 0, so without the constraint they lie in a line along x.
    EXPECT_POINT(tipOf(lower), 20, 0);
}

TEST(Ik, OneBonePointsAtItsTargetByItsMix) {
    Skeleton sk(testfiles::parse(kArm));
    Bone& pointer = *sk.findBone("pointer");
    IkConstraint& aim = *sk.findIkConstraint("aim");
    // "reach" gives no order and still comes before "aim" with order 1. The order counts when one
    // constraint moves bones that another depends on.
    EXPECT_EQ(&sk.ikConstraints()[1], &aim) << "applied in their order";
    aim.mix = 1;
    sk.updateWorldTransform();
    // The bone starts at (-20, 0) and the goal is at (-20, 7), straight above it. With a length of
    // 5 the tip stops at y 5: a single bone turns towards its target without stretching.
    EXPECT_NEAR(pointer.getWorldRotationX(), 90, 1e-3);
    EXPECT_POINT(tipOf(pointer), -20, 5);
    aim.mix = 0.5f;  // half way from its own 30 degrees
    sk.updateWorldTransform();
    // From 30 to 90 is a turn of 60, and half of it gives 30 + 30 = 60.
    EXPECT_NEAR(pointer.getWorldRotationX(), 60, 1e-3);
    // Under a turned and scaled parent it still points at the target.
    aim.mix = 1;
    sk.findBone("root")->rotation = 40;
    // A turned parent with unequal scales distorts angles, so a rotation worked out from world
    // angles alone would miss. The target has to be seen in the parent's coordinates.
    sk.findBone("root")->scaleX = 2;
    sk.updateWorldTransform();
    const Point t = tipOf(pointer);
    const Bone& goal = *sk.findBone("goal");
    const float dx = goal.worldX - pointer.worldX, dy = goal.worldY - pointer.worldY;
    const float tx = t.x - pointer.worldX, ty = t.y - pointer.worldY;
    // The cross product is 0 when tip and goal lie on one line through the bone's origin. That
    // also holds when the bone points directly away, which the dot product below rules out.
    EXPECT_NEAR(dx * ty - dy * tx, 0, 1e-2) << "tip and target on one line";
    EXPECT_GT(dx * tx + dy * ty, 0) << "on the same side";
}

TEST(Ik, KeysMixAndBendAndASetUpPoseRestoresThem) {
    auto data = testfiles::parse(kArm);
    Skeleton sk(data);
    IkConstraint& reach = *sk.findIkConstraint("reach");
    const Animation* relax = data->findAnimation("relax");
    ASSERT_TRUE(relax);
    // The mix runs evenly from 1 to 0 between the two keys, so it is 0.5 here. The bend direction
    // has no value in between and waits for the key at 1.
    relax->apply(sk, 0.5f, false);
    EXPECT_FLOAT_EQ(reach.mix, 0.5f);
    EXPECT_EQ(reach.bendDirection, 1) << "the key at or before the time decides";
    relax->apply(sk, 1, false);
    EXPECT_FLOAT_EQ(reach.mix, 0);
    EXPECT_EQ(reach.bendDirection, -1);
    sk.setToSetupPose();
    // The set-up values come from the constraint in the file, which names neither, so these are
    // the defaults.
    EXPECT_FLOAT_EQ(reach.mix, 1);
    EXPECT_EQ(reach.bendDirection, 1);

    // Through an animation state, which resets what an ended animation keyed.
    AnimationState state(std::make_shared<AnimationStateData>(data));
    state.setAnimation(0, relax, false);
    state.update(0.25f);
    state.apply(sk);
    // A quarter of the way from 1 to 0, and the same result as a direct apply would give at that
    // time.
    EXPECT_FLOAT_EQ(reach.mix, 0.75f);
}

TEST(Ik, BadConstraintsRejectTheFile) {
    // In order: a target that does not exist, a target that is the constrained bone itself, two
    // bones that are siblings instead of parent and child, an empty bone list, and keys for a
    // constraint that was not defined.
    const char* cases[] = {
        R"({"bones": [{"name": "r"}], "ik": [{"name": "x", "bones": ["r"], "target": "nobody"}]})",
        R"({"bones": [{"name": "r"}], "ik": [{"name": "x", "bones": ["r"], "target": "r"}]})",
        R"({"bones": [{"name": "r"}, {"name": "a", "parent": "r"}, {"name": "b", "parent": "r"}],
            "ik": [{"name": "x", "bones": ["a", "b"], "target": "r"}]})",
        R"({"bones": [{"name": "r"}, {"name": "a", "parent": "r"}],
            "ik": [{"name": "x", "bones": [], "target": "a"}]})",
        R"({"bones": [{"name": "r"}, {"name": "a", "parent": "r"}],
            "animations": {"x": {"ik": {"nobody": [{"time": 0}]}}}})",
    };
    ScopedLogCapture log;
    for (const char* json : cases) {
        // A new reader for each text, so the error checked below belongs to this case and not to
        // an earlier one.
        SkeletonJson reader;
        EXPECT_FALSE(reader.readSkeletonData(json, "bad")) << json;
        EXPECT_FALSE(reader.getError().empty());
    }
}

}  // namespace
}  // namespace eng::skel
