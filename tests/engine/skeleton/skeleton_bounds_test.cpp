// Bounding boxes in world space and their hit tests, on a small rig that uses them.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_bounds.h"
#include "skeleton_files.h"

namespace eng::skel {
namespace {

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
    auto data = testfiles::parse(kBoxes);
    ASSERT_TRUE(data);
    Skeleton sk(data);
    sk.updateWorldTransform();
    SkeletonBounds bounds;
    bounds.update(sk, true);
    ASSERT_EQ(bounds.boundingBoxes().size(), 2u);
    const BoundingBoxAttachment* box = bounds.boundingBoxes()[0];
    EXPECT_EQ(box->name(), "box");
    const auto* polygon = bounds.getPolygon(box);
    ASSERT_TRUE(polygon);
    // Turned up: from (40, 0) to (60, 20).
    const std::vector<float> want{60, 0, 60, 20, 40, 20, 40, 0};
    ASSERT_EQ(polygon->size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR((*polygon)[i], want[i], 1e-4) << i;

    EXPECT_EQ(bounds.containsPoint(50, 10), box);
    EXPECT_EQ(bounds.containsPoint(65, 10), nullptr);
    EXPECT_EQ(bounds.containsPoint(-98, 1), bounds.boundingBoxes()[1]) << "the weighted one";
    EXPECT_EQ(bounds.intersectsSegment(30, 10, 45, 10), box);
    EXPECT_EQ(bounds.intersectsSegment(30, 30, 70, 30), nullptr);
    EXPECT_NEAR(bounds.minX, -100, 1e-4);
    EXPECT_NEAR(bounds.maxX, 60, 1e-4);
    EXPECT_NEAR(bounds.minY, 0, 1e-4);
    EXPECT_NEAR(bounds.maxY, 20, 1e-4);
    EXPECT_TRUE(bounds.aabbContainsPoint(0, 10));
    EXPECT_FALSE(bounds.aabbContainsPoint(0, 25));
    EXPECT_TRUE(bounds.aabbIntersectsSegment(0, 30, 0, -30));
    EXPECT_FALSE(bounds.aabbIntersectsSegment(-200, 30, 200, 30));

    // Hit areas are never drawn, and the skeleton's own bounds leave them out.
    const auto drawn = sk.getBounds();
    ASSERT_TRUE(drawn);
    EXPECT_FLOAT_EQ(drawn->minX, -2);
    EXPECT_FLOAT_EQ(drawn->maxX, 2);

    // A hidden hit area is gone at the next update.
    sk.setAttachment("hit", "");
    bounds.update(sk, true);
    EXPECT_EQ(bounds.boundingBoxes().size(), 1u);
    EXPECT_EQ(bounds.containsPoint(50, 10), nullptr);
}

}  // namespace
}  // namespace eng::skel
