#pragma once
// The bounding boxes a posed skeleton shows, as world-space polygons, with hit tests against
// points, segments and the box around them all (taps on a rig's hit areas).
#include <vector>

#include "engine/skeleton/skeleton.h"

namespace eng::skel {

class SkeletonBounds {
public:
    // Gathers the bounding-box attachments the slots show now (after the world transform), and
    // with `updateAabb` the axis-aligned box around their polygons.
    void update(const Skeleton& skeleton, bool updateAabb);

    // The axis-aligned box (all 0 when no bounding box is shown).
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    float width() const { return maxX - minX; }
    float height() const { return maxY - minY; }
    bool aabbContainsPoint(float x, float y) const;
    bool aabbIntersectsSegment(float x1, float y1, float x2, float y2) const;
    bool aabbIntersectsSkeleton(const SkeletonBounds& other) const;

    // The first bounding box whose polygon holds the point; null when none does.
    const BoundingBoxAttachment* containsPoint(float x, float y) const;
    // The first bounding box whose outline the segment crosses; null when none.
    const BoundingBoxAttachment* intersectsSegment(float x1, float y1, float x2, float y2) const;
    static bool containsPoint(const std::vector<float>& polygon, float x, float y);
    static bool intersectsSegment(const std::vector<float>& polygon, float x1, float y1, float x2,
                                  float y2);

    const std::vector<const BoundingBoxAttachment*>& boundingBoxes() const { return boxes_; }
    // x, y per vertex in skeleton space, one list per bounding box.
    const std::vector<std::vector<float>>& polygons() const { return polygons_; }
    const std::vector<float>* getPolygon(const BoundingBoxAttachment* box) const;

private:
    std::vector<const BoundingBoxAttachment*> boxes_;
    std::vector<std::vector<float>> polygons_;
};

}  // namespace eng::skel
