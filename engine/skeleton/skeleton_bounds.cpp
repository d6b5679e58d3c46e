/*
 * Collects the bounding boxes a skeleton shows as world-space polygons and answers hit tests on
 * them. update must run after the skeleton's world transform and again after each change of pose,
 * since the tests read only the stored copies. Polygons and attachments sit in two lists matched
 * by index, which is how a hit on a polygon leads back to its attachment.
 */
#include "engine/skeleton/skeleton_bounds.h"

#include <algorithm>
#include <cmath>

namespace eng::skel {

// Goes by slot order, not draw order, so where boxes overlap the earlier slot wins the hit tests.
// Without updateAabb the old outer box stays as it was.
void SkeletonBounds::update(const Skeleton& skeleton, bool updateAabb) {
    boxes_.clear();
    std::size_t used = 0;
    for (const Slot& slot : skeleton.slots()) {
        const Attachment* a = slot.getAttachment();
        if (!a || a->type() != AttachmentType::BoundingBox) continue;
        const auto* box = static_cast<const BoundingBoxAttachment*>(a);
        // Polygon buffers from the last call are reused; the list grows only when more boxes show
        // than before, and the surplus is cut off after the loop.
        if (used == polygons_.size()) polygons_.emplace_back();
        std::vector<float>& polygon = polygons_[used++];
        polygon.resize(static_cast<std::size_t>(box->vertexCount()) * 2);
        box->computeWorldVertices(slot, polygon.data());
        boxes_.push_back(box);
    }
    polygons_.resize(used);
    if (!updateAabb) return;
    if (polygons_.empty()) {
        minX = minY = maxX = maxY = 0;
        return;
    }
    minX = minY = INFINITY;
    maxX = maxY = -INFINITY;
    for (const auto& polygon : polygons_) {
        for (std::size_t i = 0; i + 1 < polygon.size(); i += 2) {
            minX = std::min(minX, polygon[i]);
            maxX = std::max(maxX, polygon[i]);
            minY = std::min(minY, polygon[i + 1]);
            maxY = std::max(maxY, polygon[i + 1]);
        }
    }
}

bool SkeletonBounds::aabbContainsPoint(float x, float y) const {
    return x >= minX && x <= maxX && y >= minY && y <= maxY;
}

bool SkeletonBounds::aabbIntersectsSegment(float x1, float y1, float x2, float y2) const {
    // Both ends beyond one side: no crossing; an end inside: a crossing.
    if ((x1 <= minX && x2 <= minX) || (y1 <= minY && y2 <= minY) || (x1 >= maxX && x2 >= maxX) ||
        (y1 >= maxY && y2 >= maxY))
        return false;
    if (aabbContainsPoint(x1, y1) || aabbContainsPoint(x2, y2)) return true;
    // Both ends can lie outside while the segment still cuts a corner: for a box from 0 to 10,
    // (-2, 5) to (5, 12) crosses the left side at y = 7.
    const std::vector<float> box = {minX, minY, maxX, minY, maxX, maxY, minX, maxY};
    return intersectsSegment(box, x1, y1, x2, y2);
}

// Strict comparisons: boxes that merely touch, such as 0 to 10 and 10 to 20, do not intersect.
bool SkeletonBounds::aabbIntersectsSkeleton(const SkeletonBounds& other) const {
    return minX < other.maxX && maxX > other.minX && minY < other.maxY && maxY > other.minY;
}

bool SkeletonBounds::containsPoint(const std::vector<float>& polygon, float x, float y) {
    // Even-odd rule: a ray to the right crosses the outline an odd number of times.
    const std::size_t n = polygon.size() / 2;
    bool inside = false;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = polygon[2 * i], yi = polygon[2 * i + 1];
        const float xj = polygon[2 * j], yj = polygon[2 * j + 1];
        // Treating y as above or not above counts a shared vertex once and skips level edges, so
        // yj - yi is never zero here.
        if ((yi > y) != (yj > y) && x < xi + (y - yi) * (xj - xi) / (yj - yi)) inside = !inside;
    }
    return inside;
}

bool SkeletonBounds::intersectsSegment(const std::vector<float>& polygon, float x1, float y1,
                                       float x2, float y2) {
    const std::size_t n = polygon.size() / 2;
    auto cross = [](float ax, float ay, float bx, float by) { return ax * by - ay * bx; };
    const float dx = x2 - x1, dy = y2 - y1;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const float ax = polygon[2 * j], ay = polygon[2 * j + 1];
        const float ex = polygon[2 * i] - ax, ey = polygon[2 * i + 1] - ay;
        const float denom = cross(dx, dy, ex, ey);
        if (denom == 0) continue;  // parallel
        // t is the fraction along the segment, u along the edge. Segment (0, 0) to (10, 0) and
        // edge (4, -2) to (4, 2) give 16 / 40 = 0.4 and 20 / 40 = 0.5, a hit. A segment wholly
        // inside the polygon meets no edge and is not reported.
        const float t = cross(ax - x1, ay - y1, ex, ey) / denom;
        const float u = cross(ax - x1, ay - y1, dx, dy) / denom;
        if (t >= 0 && t <= 1 && u >= 0 && u <= 1) return true;
    }
    return false;
}

const BoundingBoxAttachment* SkeletonBounds::containsPoint(float x, float y) const {
    for (std::size_t i = 0; i < polygons_.size(); ++i)
        if (containsPoint(polygons_[i], x, y)) return boxes_[i];
    return nullptr;
}

const BoundingBoxAttachment* SkeletonBounds::intersectsSegment(float x1, float y1, float x2,
                                                               float y2) const {
    for (std::size_t i = 0; i < polygons_.size(); ++i)
        if (intersectsSegment(polygons_[i], x1, y1, x2, y2)) return boxes_[i];
    return nullptr;
}

// The pointer refers to this object's own list, so it holds only until the next update.
const std::vector<float>* SkeletonBounds::getPolygon(const BoundingBoxAttachment* box) const {
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i] == box) return &polygons_[i];
    return nullptr;
}

}  // namespace eng::skel
