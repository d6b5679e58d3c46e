#pragma once
// A posable instance of SkeletonData: bones with local and world transforms,
// slots showing attachments, the active skin and the draw order.
// Skeleton space has its y axis pointing up; whoever draws it flips y.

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

    // Local pose, changed by animations or by code.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;

    // World transform: the matrix [a b; c d] and the origin, in skeleton space.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;

    float getWorldRotationX() const;  // degrees
    float getWorldRotationY() const;
    float getWorldScaleX() const;
    float getWorldScaleY() const;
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
    void setAttachment(const Attachment* attachment) { attachment_ = attachment; }
    void setToSetupPose();

    Color color;

private:
    const SlotData* data_;
    Bone* bone_;
    Skeleton* skeleton_;
    const Attachment* attachment_ = nullptr;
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
    const Skin* skin_ = nullptr;
};

}  // namespace eng::skel
