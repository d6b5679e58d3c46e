#pragma once
// Set-up data of a skeleton as read from a JSON skeleton file: bones, slots,
// skins with their attachments, events and animations. Read once, shared
// (std::shared_ptr<const SkeletonData>) by every Skeleton made from it.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng::skel {

class Animation;
class Bone;
class Slot;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

enum class BlendMode { Normal, Additive, Multiply, Screen };

// How a bone inherits its parent's transform.
enum class TransformMode {
    Normal,
    OnlyTranslation,
    NoRotationOrReflection,
    NoScale,
    NoScaleOrReflection
};

struct BoneData {
    int index = 0;
    std::string name;
    int parent = -1;  // index into SkeletonData::bones, always lower than index
    float length = 0;
    float x = 0, y = 0, rotation = 0;
    float scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    TransformMode transformMode = TransformMode::Normal;
};

struct SlotData {
    int index = 0;
    std::string name;
    int bone = 0;
    Color color;
    std::string attachmentName;  // empty: the slot shows nothing in the set-up pose
    BlendMode blendMode = BlendMode::Normal;
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct Event {
    const EventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    const std::string& name() const { return data->name; }
};

// ---------------------------------------------------------------------------
// Attachments

enum class AttachmentType { Region, Mesh, BoundingBox };

class Attachment {
public:
    virtual ~Attachment() = default;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    AttachmentType type() const { return type_; }
    const std::string& name() const { return name_; }

protected:
    Attachment(AttachmentType type, std::string name) : type_(type), name_(std::move(name)) {}

private:
    AttachmentType type_;
    std::string name_;
};

// A picture placed relative to its slot's bone.
class RegionAttachment final : public Attachment {
public:
    explicit RegionAttachment(std::string name)
        : Attachment(AttachmentType::Region, std::move(name)) {}

    std::string path;  // picture name; the attachment name unless the file says otherwise
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 32, height = 32;
    Color color;

    // Recomputes the corner offsets after a change of the fields above.
    void updateOffset();
    // Corners in skeleton space (y up): bottom-left, top-left, top-right, bottom-right, as x, y
    // pairs.
    void computeWorldVertices(const Bone& bone, float out[8]) const;

private:
    float offset_[8] = {};
};

// An attachment made of vertices. Unweighted ones keep their vertices in the slot bone's space;
// weighted ("skinned") ones bind every vertex to several bones. A slot's deform, when it holds
// one for the attachment, replaces the unweighted vertices or offsets the weighted ones.
class VertexAttachment : public Attachment {
public:
    // Unweighted: x, y per vertex. Weighted: per vertex (x, y, weight) for each bone it follows.
    std::vector<float> vertices;
    // Weighted only: per vertex the number of bones, then their indices.
    std::vector<int> bones;

    bool weighted() const { return !bones.empty(); }
    virtual int vertexCount() const = 0;
    // The numbers a deform of this attachment holds: x, y per vertex, or per bone of a weighted
    // vertex.
    std::size_t deformLength() const {
        return weighted() ? vertices.size() / 3 * 2 : vertices.size();
    }
    // The attachment whose deform keys move this one (a linked mesh may borrow its parent's).
    virtual const VertexAttachment* deformSource() const { return this; }
    // x, y per vertex in skeleton space (y up); `out` holds 2 * vertexCount() floats.
    void computeWorldVertices(const Slot& slot, float* out) const;

protected:
    using Attachment::Attachment;
};

// A textured triangle mesh.
class MeshAttachment final : public VertexAttachment {
public:
    explicit MeshAttachment(std::string name)
        : VertexAttachment(AttachmentType::Mesh, std::move(name)) {}

    std::string path;
    Color color;
    float width = 0, height = 0;
    std::vector<float> regionUVs;           // u, v per vertex over the whole picture
    std::vector<unsigned short> triangles;  // zero-based vertex indices, three per triangle
    std::vector<int> edges;
    int hullLength = 0;
    // A linked mesh: the mesh it copies, and whether that mesh's deform keys move it too.
    const MeshAttachment* parentMesh = nullptr;
    bool inheritDeform = true;

    int vertexCount() const override { return static_cast<int>(regionUVs.size() / 2); }
    const VertexAttachment* deformSource() const override {
        return parentMesh && inheritDeform ? parentMesh : this;
    }
    // UVs of the vertices over the attachment's own picture.
    const std::vector<float>& uvs() const { return regionUVs; }
};

// A polygon that is never drawn: hit areas and bounds (SkeletonBounds).
class BoundingBoxAttachment final : public VertexAttachment {
public:
    explicit BoundingBoxAttachment(std::string name)
        : VertexAttachment(AttachmentType::BoundingBox, std::move(name)) {}
    int count = 0;  // vertices
    int vertexCount() const override { return count; }
};

// Turns one or two bones so that the tip of the last points at the target bone. `mix` 0 leaves
// the pose as it is, 1 applies it fully; `bendDirection` +1 or -1 picks the side of the elbow.
struct IkConstraintData {
    std::string name;
    int order = 0;
    std::vector<int> bones;  // one bone, or a parent and its child
    int target = 0;
    float mix = 1;
    int bendDirection = 1;
};

// ---------------------------------------------------------------------------

class Skin {
public:
    explicit Skin(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    void addAttachment(int slotIndex, const std::string& name,
                       std::shared_ptr<Attachment> attachment);
    const Attachment* getAttachment(int slotIndex, std::string_view name) const;

    // Calls f(slotIndex, attachmentName, attachment) for every entry.
    template <class F>
    void forEach(F&& f) const {
        for (const auto& [slot, byName] : entries_)
            for (const auto& [name, attachment] : byName) f(slot, name, *attachment);
    }

private:
    std::string name_;
    std::map<int, std::map<std::string, std::shared_ptr<Attachment>, std::less<>>> entries_;
};

class SkeletonData {
public:
    SkeletonData();
    ~SkeletonData();
    SkeletonData(const SkeletonData&) = delete;
    SkeletonData& operator=(const SkeletonData&) = delete;

    std::string name;     // the file's name, for log lines
    std::string version;  // "spine" of the file's "skeleton" record, when given
    std::string hash;
    float width = 0, height = 0;

    std::vector<BoneData> bones;                  // parents before children
    std::vector<SlotData> slots;                  // set-up draw order
    std::vector<IkConstraintData> ikConstraints;  // in the order they are applied
    std::vector<std::unique_ptr<Skin>> skins;
    const Skin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<EventData>> events;
    std::vector<std::unique_ptr<Animation>> animations;

    int findBone(std::string_view boneName) const;  // -1 when unknown
    int findSlot(std::string_view slotName) const;
    int findIkConstraint(std::string_view constraintName) const;  // -1 when unknown
    const Skin* findSkin(std::string_view skinName) const;
    const EventData* findEvent(std::string_view eventName) const;
    const Animation* findAnimation(std::string_view animationName) const;
};

}  // namespace eng::skel
