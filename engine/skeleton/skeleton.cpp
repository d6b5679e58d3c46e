#include "engine/skeleton/skeleton.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/core/log.h"

namespace eng::skel {

namespace {
constexpr float kDegRad = std::numbers::pi_v<float> / 180;
constexpr float kRadDeg = 180 / std::numbers::pi_v<float>;
float cosDeg(float degrees) { return std::cos(degrees * kDegRad); }
float sinDeg(float degrees) { return std::sin(degrees * kDegRad); }
}  // namespace

Bone::Bone(const BoneData& data, Skeleton& skeleton, Bone* parent)
    : data_(&data), skeleton_(&skeleton), parent_(parent) {
    setToSetupPose();
}

void Bone::setToSetupPose() {
    x = data_->x;
    y = data_->y;
    rotation = data_->rotation;
    scaleX = data_->scaleX;
    scaleY = data_->scaleY;
    shearX = data_->shearX;
    shearY = data_->shearY;
}

void Bone::updateWorldTransform() {
    const float sx = skeleton_->flipX ? -1.f : 1.f;
    const float sy = skeleton_->flipY ? -1.f : 1.f;
    const float rotationY = rotation + 90 + shearY;

    if (!parent_) {
        a = cosDeg(rotation + shearX) * scaleX * sx;
        b = cosDeg(rotationY) * scaleY * sx;
        c = sinDeg(rotation + shearX) * scaleX * sy;
        d = sinDeg(rotationY) * scaleY * sy;
        worldX = x * sx + skeleton_->x;
        worldY = y * sy + skeleton_->y;
        return;
    }

    float pa = parent_->a, pb = parent_->b, pc = parent_->c, pd = parent_->d;
    worldX = pa * x + pb * y + parent_->worldX;
    worldY = pc * x + pd * y + parent_->worldY;

    switch (data_->transformMode) {
        case TransformMode::Normal: {
            const float la = cosDeg(rotation + shearX) * scaleX, lb = cosDeg(rotationY) * scaleY;
            const float lc = sinDeg(rotation + shearX) * scaleX, ld = sinDeg(rotationY) * scaleY;
            a = pa * la + pb * lc;
            b = pa * lb + pb * ld;
            c = pc * la + pd * lc;
            d = pc * lb + pd * ld;
            return;
        }
        case TransformMode::OnlyTranslation: {
            a = cosDeg(rotation + shearX) * scaleX;
            b = cosDeg(rotationY) * scaleY;
            c = sinDeg(rotation + shearX) * scaleX;
            d = sinDeg(rotationY) * scaleY;
            break;
        }
        case TransformMode::NoRotationOrReflection: {
            // Keep the parent's scale and shear but none of its rotation.
            float s = pa * pa + pc * pc, prx;
            if (s > 0.0001f) {
                s = std::abs(pa * pd - pb * pc) / s;
                pa /= sx;
                pc /= sy;
                pb = pc * s;
                pd = pa * s;
                prx = std::atan2(pc, pa) * kRadDeg;
            } else {
                pa = 0;
                pc = 0;
                prx = 90 - std::atan2(pd, pb) * kRadDeg;
            }
            const float rx = rotation + shearX - prx, ry = rotation + shearY - prx + 90;
            const float la = cosDeg(rx) * scaleX, lb = cosDeg(ry) * scaleY;
            const float lc = sinDeg(rx) * scaleX, ld = sinDeg(ry) * scaleY;
            a = pa * la - pb * lc;
            b = pa * lb - pb * ld;
            c = pc * la + pd * lc;
            d = pc * lb + pd * ld;
            break;
        }
        case TransformMode::NoScale:
        case TransformMode::NoScaleOrReflection: {
            // Follow the parent's rotation with unit scale.
            const float cs = cosDeg(rotation), sn = sinDeg(rotation);
            float za = (pa * cs + pb * sn) / sx, zc = (pc * cs + pd * sn) / sy;
            float s = std::sqrt(za * za + zc * zc);
            if (s > 0.00001f) s = 1 / s;
            za *= s;
            zc *= s;
            s = std::sqrt(za * za + zc * zc);
            if (data_->transformMode == TransformMode::NoScale &&
                ((pa * pd - pb * pc < 0) != ((sx < 0) != (sy < 0))))
                s = -s;
            const float r = std::numbers::pi_v<float> / 2 + std::atan2(zc, za);
            const float zb = std::cos(r) * s, zd = std::sin(r) * s;
            const float la = cosDeg(shearX) * scaleX, lb = cosDeg(90 + shearY) * scaleY;
            const float lc = sinDeg(shearX) * scaleX, ld = sinDeg(90 + shearY) * scaleY;
            a = za * la + zb * lc;
            b = za * lb + zb * ld;
            c = zc * la + zd * lc;
            d = zc * lb + zd * ld;
            break;
        }
    }
    a *= sx;
    b *= sx;
    c *= sy;
    d *= sy;
}

float Bone::getWorldRotationX() const { return std::atan2(c, a) * kRadDeg; }
float Bone::getWorldRotationY() const { return std::atan2(d, b) * kRadDeg; }
float Bone::getWorldScaleX() const { return std::sqrt(a * a + c * c); }
float Bone::getWorldScaleY() const { return std::sqrt(b * b + d * d); }
bool Bone::worldFlipX() const { return skeleton_->flipX; }
bool Bone::worldFlipY() const { return skeleton_->flipY; }

void Bone::worldToLocal(float wx, float wy, float& lx, float& ly) const {
    const float det = a * d - b * c;
    if (det == 0) {
        lx = ly = 0;
        return;
    }
    const float dx = wx - worldX, dy = wy - worldY;
    lx = (dx * d - dy * b) / det;
    ly = (dy * a - dx * c) / det;
}

void Bone::localToWorld(float lx, float ly, float& wx, float& wy) const {
    wx = lx * a + ly * b + worldX;
    wy = lx * c + ly * d + worldY;
}

Slot::Slot(const SlotData& data, Bone& bone, Skeleton& skeleton)
    : data_(&data), bone_(&bone), skeleton_(&skeleton) {
    color = data.color;
}

void Slot::setToSetupPose() {
    color = data_->color;
    attachment_ = data_->attachmentName.empty()
                      ? nullptr
                      : skeleton_->getAttachment(data_->index, data_->attachmentName);
}

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
    bones_.reserve(data_->bones.size());
    for (const auto& boneData : data_->bones) {
        Bone* parent =
            boneData.parent >= 0 ? &bones_[static_cast<std::size_t>(boneData.parent)] : nullptr;
        bones_.emplace_back(boneData, *this, parent);
    }
    slots_.reserve(data_->slots.size());
    for (const auto& slotData : data_->slots)
        slots_.emplace_back(slotData, bones_[static_cast<std::size_t>(slotData.bone)], *this);
    drawOrder_.reserve(slots_.size());
    for (auto& slot : slots_) drawOrder_.push_back(&slot);
    setSlotsToSetupPose();
}

void Skeleton::updateWorldTransform() {
    for (auto& bone : bones_) bone.updateWorldTransform();
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
    for (auto& bone : bones_) bone.setToSetupPose();
}

void Skeleton::setSlotsToSetupPose() {
    drawOrder_.clear();
    for (auto& slot : slots_) {
        drawOrder_.push_back(&slot);
        slot.setToSetupPose();
    }
}

Bone* Skeleton::findBone(std::string_view name) {
    const int i = data_->findBone(name);
    return i < 0 ? nullptr : &bones_[static_cast<std::size_t>(i)];
}

Slot* Skeleton::findSlot(std::string_view name) {
    const int i = data_->findSlot(name);
    return i < 0 ? nullptr : &slots_[static_cast<std::size_t>(i)];
}

bool Skeleton::setSkin(std::string_view skinName) {
    const Skin* skin = data_->findSkin(skinName);
    if (!skin) {
        eng::log("skeleton " + data_->name + ": no skin \"" + std::string(skinName) + "\"");
        return false;
    }
    setSkin(skin);
    return true;
}

void Skeleton::setSkin(const Skin* skin) {
    if (skin == skin_) return;
    if (skin) {
        if (skin_) {
            // Slots that show an attachment of the old skin take the new skin's namesake.
            skin_->forEach(
                [&](int slotIndex, const std::string& name, const Attachment& attachment) {
                    Slot& slot = slots_[static_cast<std::size_t>(slotIndex)];
                    if (slot.getAttachment() == &attachment) {
                        if (const Attachment* replacement = skin->getAttachment(slotIndex, name))
                            slot.setAttachment(replacement);
                    }
                });
        } else {
            for (auto& slot : slots_) {
                const auto& name = slot.data().attachmentName;
                if (name.empty()) continue;
                if (const Attachment* attachment = skin->getAttachment(slot.data().index, name))
                    slot.setAttachment(attachment);
            }
        }
    }
    skin_ = skin;
}

const Attachment* Skeleton::getAttachment(int slotIndex, std::string_view attachmentName) const {
    if (skin_) {
        if (const Attachment* attachment = skin_->getAttachment(slotIndex, attachmentName))
            return attachment;
    }
    if (data_->defaultSkin) return data_->defaultSkin->getAttachment(slotIndex, attachmentName);
    return nullptr;
}

const Attachment* Skeleton::getAttachment(std::string_view slotName,
                                          std::string_view attachmentName) const {
    const int i = data_->findSlot(slotName);
    return i < 0 ? nullptr : getAttachment(i, attachmentName);
}

bool Skeleton::setAttachment(std::string_view slotName, std::string_view attachmentName) {
    Slot* slot = findSlot(slotName);
    if (!slot) {
        eng::log("skeleton " + data_->name + ": no slot \"" + std::string(slotName) + "\"");
        return false;
    }
    if (attachmentName.empty()) {
        slot->setAttachment(nullptr);
        return true;
    }
    const Attachment* attachment = getAttachment(slot->data().index, attachmentName);
    if (!attachment) {
        eng::log("skeleton " + data_->name + ": no attachment \"" + std::string(attachmentName) +
                 "\" for slot \"" + std::string(slotName) + "\"");
        return false;
    }
    slot->setAttachment(attachment);
    return true;
}

std::optional<Bounds> Skeleton::getBounds() const {
    Bounds box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    bool any = false;
    std::vector<float> scratch;
    auto take = [&](const float* v, std::size_t n) {
        for (std::size_t i = 0; i + 1 < n; i += 2) {
            box.minX = std::min(box.minX, v[i]);
            box.maxX = std::max(box.maxX, v[i]);
            box.minY = std::min(box.minY, v[i + 1]);
            box.maxY = std::max(box.maxY, v[i + 1]);
            any = true;
        }
    };
    for (const Slot* slot : drawOrder_) {
        const Attachment* attachment = slot->getAttachment();
        if (!attachment) continue;
        if (attachment->type() == AttachmentType::Region) {
            float corners[8];
            static_cast<const RegionAttachment*>(attachment)
                ->computeWorldVertices(slot->bone(), corners);
            take(corners, 8);
        } else {
            const auto* mesh = static_cast<const MeshAttachment*>(attachment);
            scratch.resize(static_cast<std::size_t>(mesh->vertexCount()) * 2);
            mesh->computeWorldVertices(*slot, scratch.data());
            take(scratch.data(), scratch.size());
        }
    }
    if (!any) return std::nullopt;
    return box;
}

}  // namespace eng::skel
