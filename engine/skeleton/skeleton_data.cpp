/*
 * Turns attachments into skeleton-space coordinates and looks up set-up data by name. A region
 * goes through two stages: its own placement is baked into offset_, then a bone matrix is applied
 * to the baked corners, so a changed placement field shows only after updateOffset runs again.
 * Vertex attachments read the slot's bone or the whole skeleton's bones, plus the slot's deform.
 * Name lookups scan in order and give the first match, or -1 or null when there is none.
 */
#include "engine/skeleton/skeleton_data.h"

#include <cmath>
#include <numbers>

#include "engine/skeleton/animation.h"
#include "engine/skeleton/skeleton.h"

namespace eng::skel {

void RegionAttachment::updateOffset() {
    // The corners lie around the picture's centre, so rotation and scale pivot there: width 32
    // with scaleX 2 gives x1 = -32 and x2 = 32.
    const float x1 = -width / 2 * scaleX, y1 = -height / 2 * scaleY;
    const float x2 = width / 2 * scaleX, y2 = height / 2 * scaleY;
    const float radians = rotation * std::numbers::pi_v<float> / 180;
    const float cs = std::cos(radians), sn = std::sin(radians);
    auto corner = [&](int i, float lx, float ly) {
        offset_[i] = lx * cs - ly * sn + x;
        offset_[i + 1] = lx * sn + ly * cs + y;
    };
    corner(0, x1, y1);  // bottom left
    corner(2, x1, y2);  // top left
    corner(4, x2, y2);  // top right
    corner(6, x2, y1);  // bottom right
}

void RegionAttachment::computeWorldVertices(const Bone& bone, float out[8]) const {
    for (int i = 0; i < 8; i += 2) {
        const float ox = offset_[i], oy = offset_[i + 1];
        out[i] = ox * bone.a + oy * bone.b + bone.worldX;
        out[i + 1] = ox * bone.c + oy * bone.d + bone.worldY;
    }
}

void VertexAttachment::computeWorldVertices(const Slot& slot, float* out) const {
    const int count = vertexCount();
    // A deform made for this attachment stands in for its vertices or offsets them.
    const std::vector<float>& deform = slot.deform;
    // A deform of any other length is ignored, since the loops below index it in step with the
    // vertices.
    const bool deformed = deform.size() == deformLength() && !deform.empty();
    if (!weighted()) {
        const Bone& bone = slot.bone();
        const float* v = deformed ? deform.data() : vertices.data();
        for (int i = 0; i < count; ++i) {
            const float vx = v[2 * i], vy = v[2 * i + 1];
            out[2 * i] = vx * bone.a + vy * bone.b + bone.worldX;
            out[2 * i + 1] = vx * bone.c + vy * bone.d + bone.worldY;
        }
        return;
    }
    // The reader checked that `bones` and `vertices` describe exactly `count` vertices.
    const auto& skeletonBones = slot.skeleton().bones();
    std::size_t bi = 0, vi = 0, di = 0;
    for (int v = 0; v < count; ++v) {
        float wx = 0, wy = 0;
        const int n = bones[bi++];
        // The three cursors move at different rates: a vertex on two bones uses 3 entries of
        // `bones`, 6 of `vertices` and 4 of `deform`.
        for (int k = 0; k < n; ++k, vi += 3, di += 2) {
            const Bone& bone = skeletonBones[static_cast<std::size_t>(bones[bi++])];
            float vx = vertices[vi], vy = vertices[vi + 1];
            const float w = vertices[vi + 2];
            if (deformed) {
                vx += deform[di];
                vy += deform[di + 1];
            }
            // Weights are applied as stored, not normalised, so a vertex whose weights do not add
            // up to 1 is pulled towards or away from the origin.
            wx += (vx * bone.a + vy * bone.b + bone.worldX) * w;
            wy += (vx * bone.c + vy * bone.d + bone.worldY) * w;
        }
        out[2 * v] = wx;
        out[2 * v + 1] = wy;
    }
}

void Skin::addAttachment(int slotIndex, const std::string& name,
                         std::shared_ptr<Attachment> attachment) {
    // A second attachment under the same slot and name replaces the first.
    entries_[slotIndex][name] = std::move(attachment);
}

const Attachment* Skin::getAttachment(int slotIndex, std::string_view name) const {
    auto slot = entries_.find(slotIndex);
    if (slot == entries_.end()) return nullptr;
    // The map's std::less<> comparator allows a search by string_view without building a string.
    auto it = slot->second.find(name);
    return it == slot->second.end() ? nullptr : it->second.get();
}

// Defined here because the header only forward-declares Animation, and destroying the
// unique_ptr<Animation> vector needs the complete type.
SkeletonData::SkeletonData() = default;
SkeletonData::~SkeletonData() = default;

int SkeletonData::findBone(std::string_view boneName) const {
    for (const auto& bone : bones)
        if (bone.name == boneName) return bone.index;
    return -1;
}

int SkeletonData::findSlot(std::string_view slotName) const {
    for (const auto& slot : slots)
        if (slot.name == slotName) return slot.index;
    return -1;
}

int SkeletonData::findIkConstraint(std::string_view constraintName) const {
    for (std::size_t i = 0; i < ikConstraints.size(); ++i)
        if (ikConstraints[i].name == constraintName) return static_cast<int>(i);
    return -1;
}

const Skin* SkeletonData::findSkin(std::string_view skinName) const {
    for (const auto& skin : skins)
        if (skin->name() == skinName) return skin.get();
    return nullptr;
}

const EventData* SkeletonData::findEvent(std::string_view eventName) const {
    for (const auto& event : events)
        if (event->name == eventName) return event.get();
    return nullptr;
}

const Animation* SkeletonData::findAnimation(std::string_view animationName) const {
    for (const auto& animation : animations)
        if (animation->name() == animationName) return animation.get();
    return nullptr;
}

}  // namespace eng::skel
