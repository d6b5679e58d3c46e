#pragma once
// Reader of JSON skeleton files in the common layout:
//   "skeleton" {hash, spine, width, height}
//   "bones"    [{name, parent, length, x, y, rotation, scaleX, scaleY, shearX, shearY,
//                transform | inheritRotation/inheritScale}]          parents first
//   "slots"    [{name, bone, color "RRGGBBAA", attachment, blend normal|additive|multiply|screen}]
//   "skins"    {"skinName": {slot: {attachment: {...}}}}  or  [{name, attachments: {...}}]
//              attachment type region (default) | mesh | skinnedmesh | weightedmesh | linkedmesh
//   "events"   {name: {int, float, string}}
//   "animations" {name: {bones: {bone: {rotate|translate|scale|shear: [keys]}},
//                        slots: {slot: {attachment|color: [keys]}}, drawOrder, events}}
//   keys: {time, angle | x, y | color | name, curve: "linear" | "stepped" | [cx1, cy1, cx2, cy2]
//          | cx1 with c2, c3, c4}
//   "ik"       [{name, order, bones [one, or a parent and its child], target, mix, bendPositive}]
//   animation "ik" {constraint: [{time, mix, bendPositive, curve}]}, "deform" (or "ffd")
//              {skin: {slot: {attachment: [{time, offset, vertices, curve}]}}}
//   attachment type boundingbox {vertexCount, vertices}
// Anything malformed (bad JSON, a wrong type, a reference to an unknown bone, slot,
// skin or event, a mesh index out of range) rejects the whole file: a log line and no
// data. Features this runtime does not pose (transform and path constraints, clipping and
// path attachments, IK stretch) are skipped with one log line.

#include <memory>
#include <string>
#include <string_view>

#include "engine/skeleton/skeleton_data.h"

namespace eng::skel {

class SkeletonJson {
public:
    explicit SkeletonJson(float scale = 1) : scale_(scale) {}

    // `name` appears in log lines and becomes SkeletonData::name.
    std::shared_ptr<SkeletonData> readSkeletonData(std::string_view json,
                                                   std::string_view name = "skeleton");
    std::shared_ptr<SkeletonData> readSkeletonDataFile(const std::string& path);

    // Why the last read failed; empty after a good read.
    const std::string& getError() const { return error_; }

private:
    float scale_;
    std::string error_;
};

}  // namespace eng::skel
