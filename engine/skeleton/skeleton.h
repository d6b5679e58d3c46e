#pragma once
// A posable instance of SkeletonData: bones with local and world transforms,
// slots showing attachments, the active skin and the draw order.
// Skeleton space has its y axis pointing up; whoever draws it flips y.

#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/skeleton/skeleton_data.h"

namespace eng::skel {

class Skeleton;

class Bone {
public:
    Bone(const BoneData& data, Skeleton& skeleton, Bone* parent);
    Bone(Bone&&) = default;  // only while the skeleton fills its vector
    Bone& operator=(Bone&&) = delete;

    const BoneData& data() const { return *data_; }
    Bone* parent() const { return parent_; }
    Skeleton& skeleton() const { return *skeleton_; }

    void setToSetupPose();
    // World transform from the local values and the parent's world transform.
    void updateWorldTransform();
    // The same from other local values (a constraint's result); the local pose stays.
    void updateWorldTransformWith(float x, float y, float rotation, float scaleX, float scaleY,
                                  float shearX, float shearY);

    // Local pose, changed by animations or by code.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;

    // World transform: the matrix [a b; c d] and the origin, in skeleton space.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;

    float getWorldRotationX() const;  // degrees
    float getWorldRotationY() const;
    // Inline: the display binding asks for them for every part of every frame.
    float getWorldScaleX() const { return std::sqrt(a * a + c * c); }
    float getWorldScaleY() const { return std::sqrt(b * b + d * d); }
    // True when the skeleton is mirrored on that axis.
    bool worldFlipX() const;
    bool worldFlipY() const;

    void worldToLocal(float worldX, float worldY, float& localX, float& localY) const;
    void localToWorld(float localX, float localY, float& worldX, float& worldY) const;

private:
    const BoneData* data_;
    Skeleton* skeleton_;
    Bone* parent_;
};

class Slot {
public:
    Slot(const SlotData& data, Bone& bone, Skeleton& skeleton);
    Slot(Slot&&) = default;  // only while the skeleton fills its vector
    Slot& operator=(Slot&&) = delete;

    const SlotData& data() const { return *data_; }
    Bone& bone() const { return *bone_; }
    Skeleton& skeleton() const { return *skeleton_; }

    const Attachment* getAttachment() const { return attachment_; }
    // Another attachment drops the deform of the one before.
    void setAttachment(const Attachment* attachment) {
        if (attachment != attachment_) deform.clear();
        attachment_ = attachment;
    }
    void setToSetupPose();

    Color color;
    // The vertices of a deformed vertex attachment (absolute for unweighted ones, offsets for
    // weighted ones); empty: the attachment's own.
    std::vector<float> deform;

private:
    const SlotData* data_;
    Bone* bone_;
    Skeleton* skeleton_;
    const Attachment* attachment_ = nullptr;
};

class IkConstraint {
public:
    IkConstraint(const IkConstraintData& data, Skeleton& skeleton);
    IkConstraint(IkConstraint&&) = default;  // only while the skeleton fills its vector
    IkConstraint& operator=(IkConstraint&&) = delete;

    const IkConstraintData& data() const { return *data_; }
    const std::vector<Bone*>& bones() const { return bones_; }
    Bone& target() const { return *target_; }
    void setToSetupPose();
    // Poses the bones towards the target's world position; needs their world transforms.
    void apply();

    float mix = 1;
    int bendDirection = 1;

private:
    void applyOne(Bone& bone, float tx, float ty);
    void applyTwo(Bone& parent, Bone& child, float tx, float ty);

    const IkConstraintData* data_;
    std::vector<Bone*> bones_;
    Bone* target_;
};

struct Bounds {
    float minX, minY, maxX, maxY;
    float width() const { return maxX - minX; }
    float height() const { return maxY - minY; }
};

class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    const SkeletonData& data() const { return *data_; }
    const std::shared_ptr<const SkeletonData>& dataPtr() const { return data_; }

    std::vector<Bone>& bones() { return bones_; }
    const std::vector<Bone>& bones() const { return bones_; }
    std::vector<Slot>& slots() { return slots_; }
    const std::vector<Slot>& slots() const { return slots_; }
    // Slots back to front as they are drawn this frame.
    std::vector<Slot*>& drawOrder() { return drawOrder_; }
    const std::vector<Slot*>& drawOrder() const { return drawOrder_; }
    Bone* getRootBone() { return bones_.empty() ? nullptr : &bones_.front(); }
    std::vector<IkConstraint>& ikConstraints() { return ik_; }
    const std::vector<IkConstraint>& ikConstraints() const { return ik_; }
    IkConstraint* findIkConstraint(std::string_view name);

    // Bones, then each IK constraint in its order followed by the bones below those it turned.
    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();

    Bone* findBone(std::string_view name);
    Slot* findSlot(std::string_view name);
    int findSlotIndex(std::string_view name) const { return data_->findSlot(name); }

    const Skin* getSkin() const { return skin_; }
    // Switches skins. Slots that showed an attachment of the old skin show the new
    // skin's attachment of the same name; without an old skin every slot shows its
    // set-up attachment from the new skin. An unknown name logs and changes nothing.
    bool setSkin(std::string_view skinName);
    void setSkin(const Skin* skin);

    // The skin first, then the default skin. Null when neither has it.
    const Attachment* getAttachment(int slotIndex, std::string_view attachmentName) const;
    const Attachment* getAttachment(std::string_view slotName,
                                    std::string_view attachmentName) const;
    // An empty attachment name clears the slot. False (and a log line) for an unknown slot or
    // attachment.
    bool setAttachment(std::string_view slotName, std::string_view attachmentName);

    // Axis-aligned box around every region and mesh shown; none when nothing is shown.
    std::optional<Bounds> getBounds() const;

    Color color;
    float x = 0, y = 0;
    bool flipX = false, flipY = false;

private:
    std::shared_ptr<const SkeletonData> data_;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
    std::vector<Slot*> drawOrder_;
    std::vector<IkConstraint> ik_;  // in the order they are applied
    // Per constraint of ik_: the bones below its bones, parents first, updated after it.
    std::vector<std::vector<Bone*>> ikFollowers_;
    const Skin* skin_ = nullptr;
};

}  // namespace eng::skel
