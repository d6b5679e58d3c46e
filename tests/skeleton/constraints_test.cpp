// IK constraints, deform keys, bounding boxes and texture-atlas descriptions, each on a small rig
// that uses it.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/skeleton/animation.h"
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_bounds.h"
#include "engine/skeleton/skeleton_json.h"

namespace eng::skel {
namespace {

// Poses small rigs written as JSON text and compares the world positions that come out with
// numbers worked out by hand. The text goes through SkeletonJson into shared SkeletonData, a test
// builds its Skeleton on that, changes bones or applies an animation, and updateWorldTransform
// turns the local pose into the world values that tip, world and SkeletonBounds read. A bone
// changed after that call does not show until the next one. read records a failure but still
// returns the null, since a function with a result cannot use ASSERT. Atlas text takes a separate
// path through Atlas::parse, with no skeleton.
std::shared_ptr<SkeletonData> read(const std::string& json) {
    SkeletonJson reader;
    auto data = reader.readSkeletonData(json, "rig");
    EXPECT_TRUE(data) << reader.getError();
    return data;
}

struct Point {
    float x, y;
};

// The far end of a bone is the point (length, 0) in its own axes, so the answer is only as fresh
// as the bone's last world transform.
Point tip(const Bone& bone) {
    Point p;
    bone.localToWorld(bone.data().length, 0, p.x, p.y);
    return p;
}

// A macro rather than a function, so that a failure reports the calling line and the expression's
// text. The point is copied into q_ first, so an expression such as tip(lower) is evaluated once
// although both coordinates are checked.
#define EXPECT_POINT(p, ex, ey)              \
    do {                                     \
        const Point q_ = (p);                \
        EXPECT_NEAR(q_.x, (ex), 1e-3) << #p; \
        EXPECT_NEAR(q_.y, (ey), 1e-3) << #p; \
    } while (0)

// ---------------------------------------------------------------- IK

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
    auto data = read(kArm);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->ikConstraints.size(), 2u);
    Skeleton sk(data);
    Bone& upper = *sk.findBone("upper");
    Bone& lower = *sk.findBone("lower");
    Bone& hand = *sk.findBone("hand");
    IkConstraint& reach = *sk.findIkConstraint("reach");

    // The target at (10, 10) is the square root of 200 away, so two bones of 10 meet at a right
    // angle. The elbow can then lie at (10, 0) or (0, 10), and the bend direction decides between
    // them.
    sk.updateWorldTransform();
    EXPECT_POINT(Point(lower.worldX, lower.worldY), 10, 0);  // the elbow bends upwards
    EXPECT_POINT(tip(lower), 10, 10);
    // Bones below the arm follow it.
    EXPECT_POINT(Point(hand.worldX, hand.worldY), 10, 10);
    EXPECT_FLOAT_EQ(upper.rotation, 0) << "the local pose stays as animated";

    reach.bendDirection = -1;
    sk.updateWorldTransform();
    EXPECT_POINT(Point(lower.worldX, lower.worldY), 0, 10);
    EXPECT_POINT(tip(lower), 10, 10);

    // Out of reach: the arm stretches straight towards the target.
    sk.findBone("target")->x = 30;
    // A distance of 30 is more than the 10 + 10 the arm can span, so its tip stops 20 along the
    // line to the target.
    sk.findBone("target")->y = 0;
    sk.updateWorldTransform();
    EXPECT_POINT(tip(lower), 20, 0);
    sk.findBone("target")->x = 0;
    sk.findBone("target")->y = -30;
    sk.updateWorldTransform();
    EXPECT_POINT(tip(lower), 0, -20);

    // A mirrored skeleton reaches its mirrored target.
    sk.findBone("target")->x = 10;
    sk.findBone("target")->y = 10;
    // The positive bend is put back so that the elbow is expected at the mirror image of the first
    // case: (10, 0) becomes (-10, 0).
    reach.bendDirection = 1;
    sk.flipX = true;
    sk.updateWorldTransform();
    EXPECT_POINT(tip(lower), -10, 10);
    EXPECT_POINT(Point(lower.worldX, lower.worldY), -10, 0);

    // No mix: the animated pose.
    sk.flipX = false;
    // With the constraint weighted to nothing both bones keep their unrotated local pose, which
    // lays the arm flat along x to 10 + 10 = 20.
    reach.mix = 0;
    sk.updateWorldTransform();
    EXPECT_POINT(tip(lower), 20, 0);
}

TEST(Ik, OneBonePointsAtItsTargetByItsMix) {
    Skeleton sk(read(kArm));
    Bone& pointer = *sk.findBone("pointer");
    IkConstraint& aim = *sk.findIkConstraint("aim");
    // "reach" gives no order and "aim" gives 1, so "aim" comes second.
    EXPECT_EQ(&sk.ikConstraints()[1], &aim) << "applied in their order";
    aim.mix = 1;
    sk.updateWorldTransform();
    // The pointer starts at (-20, 0) and the goal is at (-20, 7), straight above it, hence 90
    // degrees. The bone is turned but not stretched: its tip stops at its length of 5, short of
    // the goal.
    EXPECT_NEAR(pointer.getWorldRotationX(), 90, 1e-3);
    EXPECT_POINT(tip(pointer), -20, 5);
    aim.mix = 0.5f;  // half way from its own 30 degrees
    // The result is 30 + (90 - 30) x 0.5 = 60 degrees.
    sk.updateWorldTransform();
    EXPECT_NEAR(pointer.getWorldRotationX(), 60, 1e-3);
    // Under a turned and scaled parent it still points at the target.
    aim.mix = 1;
    sk.findBone("root")->rotation = 40;
    // Scaling only x makes the parent's axes uneven, so a world angle can no longer be turned into
    // a local one by subtracting the parent's rotation alone.
    sk.findBone("root")->scaleX = 2;
    sk.updateWorldTransform();
    const Point t = tip(pointer);
    const Bone& goal = *sk.findBone("goal");
    const float dx = goal.worldX - pointer.worldX, dy = goal.worldY - pointer.worldY;
    const float tx = t.x - pointer.worldX, ty = t.y - pointer.worldY;
    // The cross product is zero when tip and target lie on one line through the bone's origin. It
    // is also zero when the bone points exactly away, which is why the dot product below must be
    // positive.
    EXPECT_NEAR(dx * ty - dy * tx, 0, 1e-2) << "tip and target on one line";
    EXPECT_GT(dx * tx + dy * ty, 0) << "on the same side";
}

TEST(Ik, KeysMixAndBendAndASetUpPoseRestoresThem) {
    auto data = read(kArm);
    Skeleton sk(data);
    IkConstraint& reach = *sk.findIkConstraint("reach");
    const Animation* relax = data->findAnimation("relax");
    ASSERT_TRUE(relax);
    // The mix runs from 1 to 0 between the keys and is interpolated, giving 0.5 here. The bend has
    // no halfway value, so it stays with the key at time 0, which names none and therefore takes
    // the positive default.
    relax->apply(sk, 0.5f, false);
    EXPECT_FLOAT_EQ(reach.mix, 0.5f);
    EXPECT_EQ(reach.bendDirection, 1) << "the key at or before the time decides";
    relax->apply(sk, 1, false);
    EXPECT_FLOAT_EQ(reach.mix, 0);
    EXPECT_EQ(reach.bendDirection, -1);
    // The constraint's own entry in the rig names neither mix nor bend, so the set-up values are
    // the defaults, 1 and positive.
    sk.setToSetupPose();
    EXPECT_FLOAT_EQ(reach.mix, 1);
    EXPECT_EQ(reach.bendDirection, 1);

    // Through an animation state, which resets what an ended animation keyed.
    AnimationState state(std::make_shared<AnimationStateData>(data));
    state.setAnimation(0, relax, false);
    // update only moves the track's time; apply is what writes to the skeleton. A quarter of the
    // way from 1 to 0 leaves a mix of 0.75.
    state.update(0.25f);
    state.apply(sk);
    EXPECT_FLOAT_EQ(reach.mix, 0.75f);
}

TEST(Ik, BadConstraintsRejectTheFile) {
    // In order: a target that is no bone, a bone that is its own target, two bones that are
    // siblings instead of parent and child, an empty bone list, and keys for a constraint that
    // does not exist.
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
        // A new reader for each text, so that an error left over from an earlier one cannot
        // satisfy the check on getError.
        SkeletonJson reader;
        EXPECT_FALSE(reader.readSkeletonData(json, "bad")) << json;
        EXPECT_FALSE(reader.getError().empty());
    }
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
    // The size is compared first and the loop runs only while same holds, so lists of different
    // lengths fail without being indexed past their end. A NaN also fails, because its comparison
    // with the tolerance is false.
    bool same = got.size() == want.size();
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
    // The cast is unchecked: the slot must be showing a mesh or another attachment with vertices
    // when this is called.
    const auto& a = *static_cast<const VertexAttachment*>(slot.getAttachment());
    // Two floats, x and y, for each vertex; a weighted vertex still yields one point, however many
    // bones it follows.
    std::vector<float> out(static_cast<size_t>(a.vertexCount()) * 2);
    a.computeWorldVertices(slot, out.data());
    return out;
}

TEST(Deform, KeyedVerticesMoveTheMeshWhileItsSlotShowsIt) {
    auto data = read(kCloth);
    ASSERT_TRUE(data);
    Skeleton sk(data);
    sk.updateWorldTransform();
    Slot& s = *sk.findSlot("s");
    const Animation* wave = data->findAnimation("wave");
    ASSERT_TRUE(wave);
    EXPECT_TRUE(near(world(s), {100, 0, 110, 0, 100, 10}));

    // The offset of 2 counts floats, so it skips the first vertex and the key's (10, 4) belongs to
    // the second. Half way that is (5, 2), moving (110, 0) to (115, 2).
    wave->apply(sk, 0.5f, false);
    EXPECT_TRUE(near(world(s), {100, 0, 115, 2, 100, 10})) << "half way to the key";
    wave->apply(sk, 1, false);
    EXPECT_TRUE(near(world(s), {100, 0, 120, 4, 100, 10}));

    // Another attachment drops the deform; its own vertices are not touched by these keys.
    sk.setAttachment("s", "other");
    EXPECT_TRUE(s.deform.empty());
    // The same time is applied again, yet the 20-unit triangle comes out at its plain place: (20,
    // 0) and (0, 20) moved by the bone's 100.
    wave->apply(sk, 1, false);
    EXPECT_TRUE(near(world(s), {100, 0, 120, 0, 100, 20}));
    // A linked mesh takes its parent's keys.
    sk.setAttachment("s", "copy");
    wave->apply(sk, 1, false);
    EXPECT_TRUE(near(world(s), {100, 0, 120, 4, 100, 10}));
    sk.setSlotsToSetupPose();
    EXPECT_TRUE(s.deform.empty());

    // The older layout's "ffd" keys.
    sk.setAttachment("s", "tri");
    // This key gives no offset, so its (1, 1) starts at the first vertex and moves (100, 0) to
    // (101, 1).
    data->findAnimation("old")->apply(sk, 0, false);
    EXPECT_TRUE(near(world(s), {101, 1, 110, 0, 100, 10}));
}

TEST(Deform, WeightedMeshesAreOffsetPerBoneAndAMixBlendsFromTheSetUp) {
    auto data = read(kCloth);
    Skeleton sk(data);
    sk.updateWorldTransform();
    Slot& w = *sk.findSlot("w");
    // The third vertex follows root and c by halves: (0, 10) of root's and (0, 0) of c's, c
    // lying at (0, 50).
    EXPECT_TRUE(near(world(w), {0, 0, 5, 0, 0, 30}));
    const Animation* wave = data->findAnimation("wave");
    // Deform offsets count the x and y of each bone influence, without bone indices or weights.
    // The first two vertices have one influence each, which fills floats 0 to 3, so offset 4
    // starts at the third vertex's two. Its y becomes 0.5 x 16 + 0.5 x 56 = 36.
    wave->apply(sk, 0, false);
    // Both of its bone positions move up by 6.
    EXPECT_TRUE(near(world(w), {0, 0, 5, 0, 0, 36}));

    // Through an animation state, at half alpha: half way from the set-up pose.
    AnimationState state(std::make_shared<AnimationStateData>(data));
    // Drops the deform left by the direct apply above, so the blend below starts from the set-up
    // vertices.
    sk.setToSetupPose();
    auto entry = state.setAnimationByName(0, "wave", false);
    ASSERT_TRUE(entry);
    // Must be set before apply, which reads it. Half of the 6 gives 30 + 3 = 33, and half of the
    // (10, 4) reached at time 1 gives (5, 2) on the other slot.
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
    // The attachment here is a plain picture with a width and height; it has no vertex list for a
    // deform key to move.
    EXPECT_FALSE(reader.readSkeletonData(
        R"({"bones": [{"name": "r"}], "slots": [{"name": "s", "bone": "r"}],
            "skins": {"default": {"s": {"p": {"width": 4, "height": 4}}}},
            "animations": {"a": {"deform": {"default": {"s": {"p": [{"time": 0}]}}}}}})"));
    // Three vertices make 6 floats, while two values starting at offset 5 would need 7.
    EXPECT_FALSE(reader.readSkeletonData(
        R"({"bones": [{"name": "r"}], "slots": [{"name": "s", "bone": "r"}],
            "skins": {"default": {"s": {"m": {"type": "mesh", "uvs": [0, 0, 1, 0, 0, 1],
                      "triangles": [0, 1, 2], "vertices": [0, 0, 1, 0, 0, 1]}}}},
            "animations": {"a": {"deform": {"default": {"s": {"m": [
              {"time": 0, "offset": 5, "vertices": [1, 2]}]}}}}}})"));
    EXPECT_NE(reader.getError().find("out of range"), std::string::npos);
}

// ---------------------------------------------------------------- bounding boxes

// A square hit area of 20 on a bone turned by 90 degrees at (50, 0), and a weighted triangle.
const char* kBoxes = R"({
  "bones": [{"name": "root"}, {"name": "b", "parent": "root", "x": 50, "rotation": 90},
            {"name": "c", "parent": "root", "x": -100}],
  "slots": [{"name": "hit", "bone": "b", "attachment": "box"},
            {"name": "tri", "bone": "c", "attachment": "weighted"},
            {"name": "pic", "bone": "root", "attachment": "p"}],
  "skins": {"default": {
    "hit": {"box": {"type": "boundingbox", "vertexCount": 4,
                    "vertices": [0, -10, 20, -10, 20, 10, 0, 10]}},
    "tri": {"weighted": {"type": "boundingbox", "vertexCount": 3,
                         "vertices": [1, 2, 0, 0, 1, 1, 2, 10, 0, 1, 1, 2, 0, 10, 1]}},
    "pic": {"p": {"width": 4, "height": 4}}
  }}
})";

TEST(Bounds, HitAreasInWorldSpaceWithPointSegmentAndBoxTests) {
    auto data = read(kBoxes);
    ASSERT_TRUE(data);
    Skeleton sk(data);
    sk.updateWorldTransform();
    SkeletonBounds bounds;
    // The polygons are built from the bones' world transforms, so this has to follow
    // updateWorldTransform. The picture slot adds nothing: of three slots, two yield boxes.
    bounds.update(sk, true);
    ASSERT_EQ(bounds.boundingBoxes().size(), 2u);
    const BoundingBoxAttachment* box = bounds.boundingBoxes()[0];
    EXPECT_EQ(box->name(), "box");
    const auto* polygon = bounds.getPolygon(box);
    ASSERT_TRUE(polygon);
    // Turned up: from (40, 0) to (60, 20).
    const std::vector<float> want{60, 0, 60, 20, 40, 20, 40, 0};
    // A turn of 90 degrees at (50, 0) takes (x, y) to (50 - y, x), so the first corner (0, -10)
    // lands on (60, 0). The size is asserted before the loop because the loop indexes the polygon
    // by the wanted length.
    ASSERT_EQ(polygon->size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR((*polygon)[i], want[i], 1e-4) << i;

    EXPECT_EQ(bounds.containsPoint(50, 10), box);
    EXPECT_EQ(bounds.containsPoint(65, 10), nullptr);
    // The triangle hangs on the bone at x = -100, so this point is (2, 1) in its axes, inside the
    // corners (0, 0), (10, 0) and (0, 10).
    EXPECT_EQ(bounds.containsPoint(-98, 1), bounds.boundingBoxes()[1]) << "the weighted one";
    // This segment enters through the left edge at x = 40 and ends inside; the next one passes
    // above the top edge at y = 20.
    EXPECT_EQ(bounds.intersectsSegment(30, 10, 45, 10), box);
    EXPECT_EQ(bounds.intersectsSegment(30, 30, 70, 30), nullptr);
    EXPECT_NEAR(bounds.minX, -100, 1e-4);
    EXPECT_NEAR(bounds.maxX, 60, 1e-4);
    EXPECT_NEAR(bounds.minY, 0, 1e-4);
    EXPECT_NEAR(bounds.maxY, 20, 1e-4);
    // The point lies in the gap between the two areas: the outer box covers both and so contains
    // it, though neither polygon does. The box tests are therefore only a coarse first check.
    EXPECT_TRUE(bounds.aabbContainsPoint(0, 10));
    EXPECT_FALSE(bounds.aabbContainsPoint(0, 25));
    EXPECT_TRUE(bounds.aabbIntersectsSegment(0, 30, 0, -30));
    EXPECT_FALSE(bounds.aabbIntersectsSegment(-200, 30, 200, 30));

    // Hit areas are never drawn, and the skeleton's own bounds leave them out.
    const auto drawn = sk.getBounds();
    ASSERT_TRUE(drawn);
    // Only the picture counts here: 4 wide and centred on the root, it reaches from -2 to 2.
    EXPECT_FLOAT_EQ(drawn->minX, -2);
    EXPECT_FLOAT_EQ(drawn->maxX, 2);

    // A hidden hit area is gone at the next update.
    sk.setAttachment("hit", "");
    bounds.update(sk, true);
    EXPECT_EQ(bounds.boundingBoxes().size(), 1u);
    EXPECT_EQ(bounds.containsPoint(50, 10), nullptr);
}

// ---------------------------------------------------------------- atlas descriptions

TEST(AtlasText, BothLayoutsPagesRegionsAndBadText) {
    // The literal starts with a line break, so the parser must pass over blank lines before the
    // first page. Later a blank line ends a page, and the next name opens a new one.
    const char* older = R"(
parts.png
size: 256,128
format: RGBA8888
filter: Nearest,Linear
repeat: none
head
  rotate: false
  xy: 2, 2
  size: 60, 40
  orig: 64, 48
  offset: 1, 3
  index: -1
arm
  rotate: true
  xy: 70, 2
  size: 30, 10
  orig: 30, 10
  offset: 0, 0
  index: -1

more.png
size: 64,64
format: RGBA8888
filter: Linear,Linear
repeat: xy
step
  xy: 0, 0
  size: 8, 8
  index: 2
step
  xy: 8, 0
  size: 8, 8
  index: 1
)";
    std::string error;
    auto a = Atlas::parse(older, &error);
    ASSERT_TRUE(a) << error;
    ASSERT_EQ(a->pages.size(), 2u);
    EXPECT_EQ(a->pages[0].name, "parts.png");
    EXPECT_EQ(a->pages[0].width, 256);
    // The filter line holds the filter for shrinking first and the one for enlarging second.
    EXPECT_EQ(a->pages[0].minFilter, TextureFilter::Nearest);
    EXPECT_EQ(a->pages[0].magFilter, TextureFilter::Linear);
    EXPECT_TRUE(a->pages[1].repeatX && a->pages[1].repeatY);
    const AtlasRegion* head = a->findRegion("head");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->x, 2);
    EXPECT_EQ(head->width, 60);
    EXPECT_EQ(head->originalHeight, 48);
    EXPECT_EQ(head->offsetY, 3);
    const AtlasRegion* arm = a->findRegion("arm");
    ASSERT_TRUE(arm);
    EXPECT_TRUE(arm->rotated());
    // The size line gives the picture upright, 30 by 10. Turned on the page it takes up 10 across,
    // which is what packedWidth reports.
    EXPECT_EQ(arm->packedWidth(), 10);
    EXPECT_EQ(a->findRegion("step")->index, 1) << "a sequence starts at its lowest index";
    // A region stores its page as an index into pages, so 1 is more.png.
    EXPECT_EQ(a->findRegion("step")->page, 1);
    EXPECT_EQ(a->findRegion("nobody"), nullptr);

    // The newer layout puts x, y, width and height into one bounds line, and the offset followed
    // by the original size into one offsets line. The head is the same region as above, written in
    // 2 lines instead of 6.
    const char* newer = R"(parts.png
size:256,128
filter:Linear,Linear
pma:true
head
bounds:2,2,60,40
offsets:1,3,64,48
arm
bounds:70,2,30,10
rotate:90
)";
    auto b = Atlas::parse(newer, &error);
    ASSERT_TRUE(b) << error;
    EXPECT_TRUE(b->pages[0].premultipliedAlpha);
    EXPECT_EQ(b->findRegion("head")->originalWidth, 64);
    EXPECT_EQ(b->findRegion("head")->offsetX, 1);
    // The turn may be written as true or as a number of degrees; only the number form is used
    // here.
    EXPECT_EQ(b->findRegion("arm")->degrees, 90);

    const char* bad[] = {
        "",
        "size: 4, 4\n",                                         // no page; a setting before one
        "p.png\nsize: 64,64\nr\n  xy: 60, 60\n  size: 8, 8\n",  // off the page
        "p.png\nsize: 64,x\n",
        "p.png\nfilter: Blurry,Linear\n",
        "p.png\nr\n  rotate: 45\n",
    };
    // The region off the page would end at 60 + 8 = 68 on a page of 64. The last three fail on
    // their values: a size that is no number, an unknown filter name and a turn of 45 degrees.
    for (const char* text : bad) {
        EXPECT_FALSE(Atlas::parse(text, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace eng::skel
