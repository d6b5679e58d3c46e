#pragma once
// The skeletal animation binding `skelview`: turns a posed skeleton of the runtime into display
// objects. Every attachment a slot ever showed has one display object, made once and then hidden
// and shown as the slot switches; transforms and colours are applied as changes against what the
// binding applied last, so offsets that other code gives an image stay on top of the animation.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/object.h"
#include "engine/display/sheet.h"
#include "engine/io/json.h"
#include "engine/skeleton/animation.h"
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_bounds.h"
#include "engine/skeleton/skeleton_data.h"
#include "engine/skeleton/skeleton_json.h"

namespace ql {

// Geometry handed to a mesh maker: zero-based triangles, display-space vertices (y down), UVs.
struct MeshParams {
    const std::vector<unsigned short>* triangles = nullptr;
    const std::vector<eng::Point>* vertices = nullptr;
    const std::vector<eng::Point>* uvs = nullptr;
};

// What the binding last applied to one display object.
struct AppliedTransform {
    bool applied = false;
    double x = 0, y = 0, xScale = 1, yScale = 1, rotation = 0;
};
struct AppliedColour {
    bool tinted = false, faded = false;
    float r = 1, g = 1, b = 1, a = 1;
};
// The bone's world values a transform was worked out from: the same values give the same
// transform, which the object already has.
struct PoseKey {
    bool valid = false, flipX = false, flipY = false;
    float a = 0, b = 0, c = 0, d = 0, x = 0, y = 0;
};

// One entry of a slot's cache: an attachment and the object made for it.
struct SlotImage {
    const eng::skel::Attachment* attachment = nullptr;
    eng::ObjectPtr object;  // the failure marker when no object could be made
    // The attachment is turned by a quarter (or three quarters) turn: its scales swap axes.
    bool quarterTurned = false;
    PoseKey pose;
    AppliedTransform transform;
    AppliedColour colour;  // for a plain object
    // For a group: the last tint and alpha given to each of its children, nested ones included.
    struct Child {
        std::weak_ptr<eng::DisplayObject> object;
        AppliedColour colour;
    };
    std::vector<Child> children;
};

// The cache record of one slot.
struct SlotImages {
    bool present = false;
    // Attachments for which an object was made, in the order they were made.
    std::vector<SlotImage> list;
    // The attachment whose object the slot shows now.
    const eng::skel::Attachment* attachment = nullptr;
    // A mesh attachment's mesh, and the attachment it was made for.
    std::shared_ptr<eng::Mesh> mesh;
    const eng::skel::Attachment* meshAttachment = nullptr;
    bool meshFailed = false;
    AppliedColour meshColour;

    SlotImage* find(const eng::skel::Attachment* a) {
        for (auto& e : list)
            if (e.attachment == a) return &e;
        return nullptr;
    }
};

// A skeleton made by the binding: the runtime's skeleton, the group that holds its pictures,
// the per-slot cache and the replaceable makers.
class BoundSkeleton : public eng::skel::Skeleton {
public:
    BoundSkeleton(std::shared_ptr<const eng::skel::SkeletonData> data,
                  std::shared_ptr<eng::Group> group = nullptr);

    std::shared_ptr<eng::Group> group;
    // Indexed by slot index (the slot's place in the skeleton data).
    std::vector<SlotImages> images;

    using ImageMaker =
        std::function<eng::ObjectPtr(const eng::skel::RegionAttachment&, const eng::skel::Slot&)>;
    using MeshMaker = std::function<std::shared_ptr<eng::Mesh>(const eng::skel::MeshAttachment&,
                                                               const MeshParams&)>;
    using MeshChanger =
        std::function<bool(eng::Mesh&, const eng::skel::MeshAttachment&, const MeshParams&)>;
    // Default: the picture file named after the attachment + ".png".
    ImageMaker createImage;
    // Default: a mesh filled with the picture file named after the attachment + ".png".
    MeshMaker createMesh;
    // Asked whether a slot's mesh can be changed in place for another attachment; the default
    // answers no, so such a mesh is replaced.
    MeshChanger modifyMesh;

    // The runtime's world transform, then the display update.
    void updateWorldTransform();

    // Calls of createImage / createMesh so far (tests and benchmarks watch the caching).
    long imagesMade() const { return imagesMade_; }

    // Keeps a slot blank whatever its animation attaches, until shown again. Hiding the current
    // picture by hand would be undone at the next frame, when the slot's attachment is shown
    // anew. False for a slot the skeleton does not have.
    bool hideSlot(std::string_view name, bool hidden = true);
    bool slotHidden(std::string_view name) const;

private:
    void updateDisplay();
    void showRegion(eng::skel::Slot& slot, SlotImages& rec, const eng::skel::RegionAttachment& att);
    void showMesh(eng::skel::Slot& slot, SlotImages& rec, const eng::skel::MeshAttachment& att);
    void hideRegion(SlotImages& rec);

    const eng::ObjectPtr* marker_;            // the failure marker, looked up once
    std::vector<char> hiddenSlots_;           // by slot index
    std::vector<eng::DisplayObject*> stack_;  // visible objects of this frame, in draw order
    std::vector<float> worldScratch_;
    std::vector<eng::Point> vertexScratch_, uvScratch_;
    long imagesMade_ = 0;
};

// Pictures of a texture atlas in the skeletal runtime's own format: one image sheet per page,
// filtered as the page says, and makers of region images and meshes drawn from those sheets.
class SkelAtlas : public std::enable_shared_from_this<SkelAtlas> {
public:
    // Reads the description `path` in `base` (the resource folder when absent); the page
    // pictures lie beside it. Null, with a log line, when it cannot be read or a page is missing.
    static std::shared_ptr<SkelAtlas> read(
        const std::string& path, std::optional<std::filesystem::path> base = std::nullopt);
    // The same from a description's text, its pages in `folder`.
    static std::shared_ptr<SkelAtlas> fromText(const std::string& text,
                                               const std::filesystem::path& folder,
                                               const std::string& name = "atlas");

    eng::skel::Atlas atlas;
    std::vector<std::shared_ptr<eng::ImageSheet>> sheets;  // one per page
    // The frame (1-based) of each region on its page's sheet, in the order of `atlas.regions`.
    std::vector<int> frames;

    // The region the attachment's picture names; null when the atlas has none.
    const eng::skel::AtlasRegion* region(const std::string& name) const;
    // The region at its original size, trimmed space included, centred on its origin; null when
    // the atlas has no region of the attachment's path. A region packed turned is a mesh.
    eng::ObjectPtr newImage(const eng::skel::RegionAttachment& att) const;
    // A mesh on the page of the attachment's region, its UVs mapped into that region.
    std::shared_ptr<eng::Mesh> newMesh(const eng::skel::MeshAttachment& att,
                                       const MeshParams& params) const;
    // Has a skeleton draw its region and mesh attachments from this atlas.
    void applyTo(BoundSkeleton& skeleton) const;

private:
    // A point of the region's original picture (0..1 each way, y down) on its page, 0..1.
    eng::Point pageUV(const eng::skel::AtlasRegion& r, double u, double v) const;
};

// The binding module, the registry's `skelview`.
class skelview {
public:
    // The runtime's classes, offered to the users of the binding.
    using SkeletonJson = eng::skel::SkeletonJson;
    using SkeletonData = eng::skel::SkeletonData;
    using BoneData = eng::skel::BoneData;
    using SlotData = eng::skel::SlotData;
    using Skin = eng::skel::Skin;
    using RegionAttachment = eng::skel::RegionAttachment;
    using MeshAttachment = eng::skel::MeshAttachment;
    using Attachment = eng::skel::Attachment;
    using AttachmentType = eng::skel::AttachmentType;
    using Skeleton = BoundSkeleton;
    using Bone = eng::skel::Bone;
    using Slot = eng::skel::Slot;
    using Animation = eng::skel::Animation;
    using AnimationStateData = eng::skel::AnimationStateData;
    using AnimationState = eng::skel::AnimationState;
    using EventData = eng::skel::EventData;
    using Event = eng::skel::Event;
    using BlendMode = eng::skel::BlendMode;
    using IkConstraintData = eng::skel::IkConstraintData;
    using IkConstraint = eng::skel::IkConstraint;
    using BoundingBoxAttachment = eng::skel::BoundingBoxAttachment;
    using SkeletonBounds = eng::skel::SkeletonBounds;
    using TextureAtlas = SkelAtlas;

    // The runtime's utilities the binding adds: reading a file and decoding JSON.
    struct Utils {
        // The whole text of `name` in `base` (the resource folder when absent); nothing when the
        // file cannot be opened or the name would leave the folder.
        static std::optional<std::string> readFile(
            const std::string& name, std::optional<std::filesystem::path> base = std::nullopt);
        // The decoded record; null (with a log line) when the text is not JSON.
        static eng::Json readJson(const std::string& text);
    };
    Utils utils;

    // The binding's skeleton constructor.
    static std::shared_ptr<BoundSkeleton> newSkeleton(
        std::shared_ptr<const eng::skel::SkeletonData> data,
        std::shared_ptr<eng::Group> group = nullptr);

    // The one object that stands in a cache record for an attachment no object could be made for.
    static const eng::ObjectPtr& failureMarker();
};

}  // namespace ql
