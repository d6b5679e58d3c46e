/*
 * Turns the text of a JSON skeleton file into SkeletonData. The text is parsed into a JSON tree,
 * then a Reader walks it section by section, resolving names to indices or pointers as it goes, so
 * sections that are referred to must be read before those that refer to them. Malformed input
 * throws, and the public entry point turns the exception into a stored message, a log line and a
 * null result, so a half-filled skeleton is not handed out. Known features that are not supported
 * are collected by name and logged once at the end instead of failing the read. Older and newer
 * layouts of the format are accepted side by side.
 */
#include "engine/skeleton/skeleton_json.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/skeleton/animation.h"

namespace eng::skel {

namespace {

using json = nlohmann::json;

// Thrown for bad content and caught as std::exception in readSkeletonData, together with whatever
// the standard library or the JSON library throws.
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being [[noreturn]], it lets callers end a branch without a return value or leave a variable
// unset, as hexByte does with `digit` and readAttachment does at its end.
[[noreturn]] void fail(const std::string& message) { throw ParseError(message); }

// A null value counts as missing, so the typed getters below give their fallback for both. A value
// that is present but of the wrong type makes them fail instead. The pointer points into the JSON
// tree and is good only as long as that tree.
const json* member(const json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

float number(const json& object, const char* key, float fallback, const std::string& where) {
    const json* v = member(object, key);
    if (!v) return fallback;
    if (!v->is_number()) fail(where + ": \"" + key + "\" is not a number");
    const double d = v->get<double>();
    // The check is made on the double, before narrowing, because converting a double beyond float
    // range is undefined. Writing it as a negated <= also rejects NaN, for which every comparison
    // is false.
    if (!(std::abs(d) <= std::numeric_limits<float>::max()))
        fail(where + ": \"" + key + "\" is out of range");
    return static_cast<float>(d);
}

// Goes through number(), so 3.0 is accepted as 3 while 2.5 fails. The fallback passes through
// float as well and must satisfy the same limits.
int integer(const json& object, const char* key, int fallback, const std::string& where) {
    const float f = number(object, key, static_cast<float>(fallback), where);
    // Up to 1e6 in magnitude a float holds whole numbers exactly and the cast to int cannot
    // overflow, so nothing is rounded on the way.
    if (f != std::floor(f) || std::abs(f) > 1e6f)
        fail(where + ": \"" + key + "\" is not a whole number");
    return static_cast<int>(f);
}

std::string text(const json& object, const char* key, const std::string& fallback,
                 const std::string& where) {
    const json* v = member(object, key);
    if (!v) return fallback;
    if (!v->is_string()) fail(where + ": \"" + key + "\" is not a text");
    return v->get<std::string>();
}

bool boolean(const json& object, const char* key, bool fallback, const std::string& where) {
    const json* v = member(object, key);
    if (!v) return fallback;
    if (!v->is_boolean()) fail(where + ": \"" + key + "\" is not true or false");
    return v->get<bool>();
}

const json* objectMember(const json& object, const char* key, const std::string& where) {
    const json* v = member(object, key);
    if (v && !v->is_object()) fail(where + ": \"" + key + "\" is not a record");
    return v;
}

const json* arrayMember(const json& object, const char* key, const std::string& where) {
    const json* v = member(object, key);
    if (v && !v->is_array()) fail(where + ": \"" + key + "\" is not a list");
    return v;
}

void requireObject(const json& v, const std::string& where) {
    if (!v.is_object()) fail(where + " is not a record");
}

// Converts a whole list or fails; there is no partial result. Indices in the file also come
// through here as floats, which is why callers compare them with std::floor before casting.
std::vector<float> numbers(const json& list, const std::string& where) {
    std::vector<float> out;
    out.reserve(list.size());
    for (const auto& v : list) {
        if (!v.is_number()) fail(where + " holds something other than numbers");
        const double d = v.get<double>();
        if (!(std::abs(d) <= std::numeric_limits<float>::max()))
            fail(where + " holds a number out of range");
        out.push_back(static_cast<float>(d));
    }
    return out;
}

// Reads the two digits at `at` and maps 0..255 to 0..1: "80" gives 8 * 16 + 0 = 128, then 128 /
// 255, about 0.502. The caller must have checked that at + 1 lies inside the string.
float hexByte(const std::string& s, std::size_t at, const std::string& where) {
    int value = 0;
    for (std::size_t i = at; i < at + 2; ++i) {
        const char ch = s[i];
        int digit;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else
            fail(where + ": colour \"" + s + "\" is not hexadecimal");
        value = value * 16 + digit;
    }
    return static_cast<float>(value) / 255.f;
}

// With no colour given, the result is Color's default, opaque white. Six digits set red, green and
// blue and leave alpha at 1.
Color color(const json& object, const char* key, const std::string& where) {
    const std::string s = text(object, key, "", where);
    Color c;
    if (s.empty()) return c;
    if (s.size() != 6 && s.size() != 8)
        fail(where + ": colour \"" + s + "\" is not RRGGBB or RRGGBBAA");
    c.r = hexByte(s, 0, where);
    c.g = hexByte(s, 2, where);
    c.b = hexByte(s, 4, where);
    if (s.size() == 8) c.a = hexByte(s, 6, where);
    return c;
}

// Keys of a timeline, each a record, in time order.
std::vector<const json*> keysOf(const json& list, const std::string& where) {
    // The result holds pointers to the elements of `list`, so the JSON tree must outlive it. An
    // empty list gives an empty result, which callers treat as no timeline.
    if (!list.is_array()) fail(where + " is not a list of keys");
    std::vector<std::pair<float, const json*>> keyed;
    for (const auto& key : list) {
        requireObject(key, where + " key");
        keyed.emplace_back(number(key, "time", 0, where), &key);
    }
    // The sort is stable so that keys with the same time stay in file order. A key without a time
    // counts as time 0 and moves to the front.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& l, const auto& r) { return l.first < r.first; });
    std::vector<const json*> out;
    out.reserve(keyed.size());
    for (const auto& [time, key] : keyed) out.push_back(key);
    return out;
}

// Fills one SkeletonData from one JSON tree. It appends to the vectors of `data_` and looks names
// up in what has been appended so far, so an instance is meant for a single read into an empty
// object.
class Reader {
public:
    // `data` is held by reference and must outlive the reader.
    Reader(float scale, SkeletonData& data) : scale_(scale), data_(data) {}

    void read(const json& root);
    const std::set<std::string>& skipped() const { return skipped_; }

private:
    // A linked mesh whose parent could not be looked up yet. `mesh` does not own: the attachment
    // is kept alive by the skin it is added to. `where` is kept so that an error found later still
    // names the right attachment.
    struct PendingLink {
        MeshAttachment* mesh;
        std::string skin;
        int slot;
        std::string parent;
        std::string where;
    };

    void readBones(const json& list);
    void readSlots(const json& list);
    void readIkConstraints(const json& list);
    void readSkins(const json& skins);
    void readSkin(const std::string& name, const json& attachments);
    std::shared_ptr<Attachment> readAttachment(const json& map, const std::string& key, int slot,
                                               const std::string& skinName,
                                               const std::string& where);
    // `weightedOnly` is true for the type names that stand for weighted meshes alone; otherwise
    // the layout is worked out from the amount of numbers.
    void readMeshGeometry(MeshAttachment& mesh, const json& map, bool weightedOnly,
                          const std::string& where);
    void readVertices(VertexAttachment& attachment, const std::vector<float>& raw, int count,
                      bool weightedOnly, const std::string& where);
    void readDeform(const json& deform, std::vector<std::unique_ptr<Timeline>>& timelines,
                    const std::string& where);
    void resolveLinks();
    void readEvents(const json& events);
    void readAnimation(const std::string& name, const json& map);
    void readCurve(CurveTimeline& timeline, int frame, const json& key, const std::string& where);
    void skip(const std::string& feature) { skipped_.insert(feature); }
    // An empty list or record does not count as use of the feature, so files that merely carry the
    // key are not reported.
    void skipIfPresent(const json& object, const char* key, const std::string& feature) {
        const json* v = member(object, key);
        if (v && !v->empty()) skip(feature);
    }

    // Multiplies bone and attachment positions and sizes, vertex coordinates and translate keys.
    // Angles, scale factors, shear, weights and uvs stay as they are.
    float scale_;
    SkeletonData& data_;
    // A set, so a feature met many times is reported once, in alphabetical order.
    std::set<std::string> skipped_;
    std::vector<PendingLink> links_;
};

// The order of the calls matters. Slots and constraints look up bones, skins look up slots and
// check bone indices, links need every skin, and animations refer to all of these and to events.
void Reader::read(const json& root) {
    requireObject(root, "the file");
    if (const json* skeleton = objectMember(root, "skeleton", "the file")) {
        data_.hash = text(*skeleton, "hash", "", "skeleton");
        data_.version = text(*skeleton, "spine", "", "skeleton");
        data_.width = number(*skeleton, "width", 0, "skeleton");
        data_.height = number(*skeleton, "height", 0, "skeleton");
    }
    const json* bones = arrayMember(root, "bones", "the file");
    // Bones are the one section that must be there and hold something; the others may be left out.
    if (!bones || bones->empty()) fail("the file has no bones");
    readBones(*bones);
    if (const json* slots = arrayMember(root, "slots", "the file")) readSlots(*slots);
    if (const json* ik = arrayMember(root, "ik", "the file")) readIkConstraints(*ik);
    skipIfPresent(root, "transform", "transform constraints");
    skipIfPresent(root, "path", "path constraints");
    if (const json* skins = member(root, "skins")) readSkins(*skins);
    // Runs once all skins are in, because a parent mesh may sit in a skin read after the linked
    // one. It must come before the animations: until then a linked mesh has no vertices, and
    // deform keys are checked against their number.
    resolveLinks();
    if (const json* events = objectMember(root, "events", "the file")) readEvents(*events);
    if (const json* animations = objectMember(root, "animations", "the file")) {
        // nlohmann::json keeps the members of a record sorted by key, so animations are stored in
        // name order, not file order. The same holds for events and for skins given as a record.
        for (const auto& [name, map] : animations->items()) readAnimation(name, map);
    }
}

// Each bone is added only after it has been read in full, so findBone sees just the earlier ones.
// That is what keeps parents ahead of children and makes a bone that names itself or a later bone
// as parent fail.
void Reader::readBones(const json& list) {
    data_.bones.reserve(list.size());
    for (const auto& map : list) {
        const std::string where = "bone " + std::to_string(data_.bones.size());
        requireObject(map, where);
        BoneData bone;
        // Taken before the push, so a bone's index equals its position in the vector. The index is
        // what other records store, so bones must not be reordered afterwards.
        bone.index = static_cast<int>(data_.bones.size());
        bone.name = text(map, "name", "", where);
        if (bone.name.empty()) fail(where + " has no name");
        if (data_.findBone(bone.name) >= 0) fail("bone \"" + bone.name + "\" is defined twice");
        // From here on messages name the bone instead of giving its position, which the name was
        // needed for.
        const std::string at = "bone \"" + bone.name + "\"";
        const std::string parent = text(map, "parent", "", at);
        if (!parent.empty()) {
            bone.parent = data_.findBone(parent);
            if (bone.parent < 0)
                fail(at + ": parent \"" + parent + "\" is not a bone defined before it");
        }
        // Only length and position are distances and take the scale; the angles and factors below
        // do not.
        bone.length = number(map, "length", 0, at) * scale_;
        bone.x = number(map, "x", 0, at) * scale_;
        bone.y = number(map, "y", 0, at) * scale_;
        bone.rotation = number(map, "rotation", 0, at);
        bone.scaleX = number(map, "scaleX", 1, at);
        bone.scaleY = number(map, "scaleY", 1, at);
        bone.shearX = number(map, "shearX", 0, at);
        bone.shearY = number(map, "shearY", 0, at);
        // An unknown mode is an error and does not fall back to normal, since the bone would then
        // move differently from what the file asks for.
        const std::string mode = text(map, "transform", "normal", at);
        if (mode == "normal")
            bone.transformMode = TransformMode::Normal;
        else if (mode == "onlyTranslation")
            bone.transformMode = TransformMode::OnlyTranslation;
        else if (mode == "noRotationOrReflection")
            bone.transformMode = TransformMode::NoRotationOrReflection;
        else if (mode == "noScale")
            bone.transformMode = TransformMode::NoScale;
        else if (mode == "noScaleOrReflection")
            bone.transformMode = TransformMode::NoScaleOrReflection;
        else
            fail(at + ": unknown transform \"" + mode + "\"");
        // The older layout's flags.
        if (!boolean(map, "inheritRotation", true, at))
            bone.transformMode = TransformMode::NoRotationOrReflection;
        else if (!boolean(map, "inheritScale", true, at))
            bone.transformMode = TransformMode::NoScale;
        data_.bones.push_back(std::move(bone));
    }
}

// Slots keep file order, and a slot's index is its place in the set-up draw order, which the draw
// order keys later use as their starting point.
void Reader::readSlots(const json& list) {
    data_.slots.reserve(list.size());
    for (const auto& map : list) {
        const std::string where = "slot " + std::to_string(data_.slots.size());
        requireObject(map, where);
        SlotData slot;
        slot.index = static_cast<int>(data_.slots.size());
        slot.name = text(map, "name", "", where);
        if (slot.name.empty()) fail(where + " has no name");
        if (data_.findSlot(slot.name) >= 0) fail("slot \"" + slot.name + "\" is defined twice");
        const std::string at = "slot \"" + slot.name + "\"";
        const std::string bone = text(map, "bone", "", at);
        // A slot must have a bone, so a name that is not found ends the read; attachments are
        // later placed through this index.
        slot.bone = data_.findBone(bone);
        if (slot.bone < 0) fail(at + ": unknown bone \"" + bone + "\"");
        slot.color = color(map, "color", at);
        // Kept as a name and not checked here: skins are read after slots, and several skins may
        // hold an attachment of that name for the slot.
        slot.attachmentName = text(map, "attachment", "", at);
        const std::string blend = text(map, "blend", "normal", at);
        if (blend == "normal")
            slot.blendMode = BlendMode::Normal;
        else if (blend == "additive")
            slot.blendMode = BlendMode::Additive;
        else if (blend == "multiply")
            slot.blendMode = BlendMode::Multiply;
        else if (blend == "screen")
            slot.blendMode = BlendMode::Screen;
        else
            fail(at + ": unknown blend \"" + blend + "\"");
        // The second colour is dropped and the slot is still read with its ordinary one.
        if (member(map, "dark")) skip("two-colour tint");
        data_.slots.push_back(std::move(slot));
    }
}

// Constraints are stored in the order of the list, and animations refer to them by that position.
// `order` is only copied into the record.
void Reader::readIkConstraints(const json& list) {
    for (const auto& map : list) {
        const std::string where = "ik constraint " + std::to_string(data_.ikConstraints.size());
        requireObject(map, where);
        IkConstraintData ik;
        ik.name = text(map, "name", "", where);
        if (ik.name.empty()) fail(where + " has no name");
        if (data_.findIkConstraint(ik.name) >= 0)
            fail("ik constraint \"" + ik.name + "\" is defined twice");
        const std::string at = "ik constraint \"" + ik.name + "\"";
        ik.order = integer(map, "order", 0, at);
        const json* bones = arrayMember(map, "bones", at);
        // One bone is aimed directly; two must form a parent and its child, which is checked once
        // both names are resolved.
        if (!bones || bones->empty() || bones->size() > 2) fail(at + ": needs one or two bones");
        for (const auto& b : *bones) {
            if (!b.is_string()) fail(at + ": a bone name is not a text");
            const int bone = data_.findBone(b.get<std::string>());
            if (bone < 0) fail(at + ": unknown bone \"" + b.get<std::string>() + "\"");
            ik.bones.push_back(bone);
        }
        // The second bone's direct parent must be the first: with bones 2 and 3, bones[3].parent
        // has to be 2. A grandchild or the reverse order is rejected.
        if (ik.bones.size() == 2 &&
            data_.bones[static_cast<std::size_t>(ik.bones[1])].parent != ik.bones[0])
            fail(at + ": the second bone is not a child of the first");
        const std::string target = text(map, "target", "", at);
        ik.target = data_.findBone(target);
        if (ik.target < 0) fail(at + ": unknown target bone \"" + target + "\"");
        // A bone that takes part cannot be the target, as turning it would move or turn the very
        // point being aimed at.
        if (std::find(ik.bones.begin(), ik.bones.end(), ik.target) != ik.bones.end())
            fail(at + ": a bone cannot be its own target");
        // Values outside 0..1 are clamped and not reported; mix 1.5 becomes 1.
        ik.mix = std::clamp(number(map, "mix", 1, at), 0.f, 1.f);
        ik.bendDirection = boolean(map, "bendPositive", true, at) ? 1 : -1;
        // The constraint is still added and works without these options; they are only noted for
        // the log.
        if (boolean(map, "compress", false, at) || boolean(map, "stretch", false, at) ||
            number(map, "softness", 0, at) != 0)
            skip("ik stretch, compression and softness");
        data_.ikConstraints.push_back(std::move(ik));
    }
}

// Accepts two layouts: a record from skin name to attachments, or a list of records that each
// carry a name and their attachments.
void Reader::readSkins(const json& skins) {
    if (skins.is_object()) {
        for (const auto& [name, attachments] : skins.items()) readSkin(name, attachments);
    } else if (skins.is_array()) {
        for (const auto& skin : skins) {
            requireObject(skin, "a skin");
            const std::string name = text(skin, "name", "", "a skin");
            if (name.empty()) fail("a skin has no name");
            const json* attachments = member(skin, "attachments");
            // The singular key is tried only when the plural one is missing or null.
            if (!attachments) attachments = member(skin, "attachment");
            // A skin without attachments is read as an empty record, so it still exists and can be
            // found by name. The conditional makes a temporary that lives until the call returns,
            // and readSkin copies what it keeps.
            readSkin(name, attachments ? *attachments : json::object());
            skipIfPresent(skin, "bones", "skin bones");
            skipIfPresent(skin, "ik", "skin constraints");
        }
    } else {
        fail("\"skins\" is neither a record nor a list");
    }
}

// The record is nested: slot name, then attachment key, then the attachment itself. The skin is
// built on the side and joins `data_` only when complete.
void Reader::readSkin(const std::string& name, const json& attachments) {
    const std::string where = "skin \"" + name + "\"";
    requireObject(attachments, where);
    // This can happen in the list layout, where two records may carry the same name.
    if (data_.findSkin(name)) fail(where + " is defined twice");
    auto skin = std::make_unique<Skin>(name);
    for (const auto& [slotName, entries] : attachments.items()) {
        const int slot = data_.findSlot(slotName);
        if (slot < 0) fail(where + ": unknown slot \"" + slotName + "\"");
        requireObject(entries, where + " slot \"" + slotName + "\"");
        for (const auto& [key, map] : entries.items()) {
            const std::string at = where + " attachment \"" + key + "\"";
            requireObject(map, at);
            // A null result means the attachment was left out on purpose, so the skin gets no
            // entry and a later lookup finds nothing.
            if (auto attachment = readAttachment(map, key, slot, name, at))
                skin->addAttachment(slot, key, std::move(attachment));
        }
    }
    // The plain pointer stays good when `skins` grows, since the vector moves the unique_ptrs and
    // not the skins they own.
    if (name == "default") data_.defaultSkin = skin.get();
    data_.skins.push_back(std::move(skin));
}

// Builds one attachment of the kind named by "type", or returns null for kinds that are left out.
// `key` is the name the skin files it under; the attachment's own name may differ and in turn
// serves as the default picture path. `slot` and `skinName` matter only for linked meshes.
std::shared_ptr<Attachment> Reader::readAttachment(const json& map, const std::string& key,
                                                   int slot, const std::string& skinName,
                                                   const std::string& where) {
    const std::string name = text(map, "name", key, where);
    const std::string type = text(map, "type", "region", where);
    if (type == "region") {
        auto region = std::make_shared<RegionAttachment>(name);
        region->path = text(map, "path", name, where);
        region->x = number(map, "x", 0, where) * scale_;
        region->y = number(map, "y", 0, where) * scale_;
        region->scaleX = number(map, "scaleX", 1, where);
        region->scaleY = number(map, "scaleY", 1, where);
        region->rotation = number(map, "rotation", 0, where);
        region->width = number(map, "width", 32, where) * scale_;
        // The default size is scaled like a given one: with scale 0.5 a region without a height is
        // 16 high.
        region->height = number(map, "height", 32, where) * scale_;
        region->color = color(map, "color", where);
        // Must follow the assignments above, since the corners are computed from them and drawing
        // reads only the computed values.
        region->updateOffset();
        return region;
    }
    if (type == "mesh" || type == "skinnedmesh" || type == "weightedmesh" || type == "linkedmesh") {
        auto mesh = std::make_shared<MeshAttachment>(name);
        mesh->path = text(map, "path", name, where);
        mesh->color = color(map, "color", where);
        mesh->width = number(map, "width", 0, where) * scale_;
        mesh->height = number(map, "height", 0, where) * scale_;
        if (type == "linkedmesh") {
            const std::string parent = text(map, "parent", "", where);
            if (parent.empty()) fail(where + ": linked mesh without a parent");
            mesh->inheritDeform = boolean(map, "deform", true, where);
            // Only the link is noted here; geometry is copied in resolveLinks. Without a "skin"
            // key the parent is looked for in the skin being read. The raw pointer remains valid
            // because the caller puts the returned mesh into that skin.
            links_.push_back({mesh.get(), text(map, "skin", skinName, where), slot, parent, where});
            return mesh;
        }
        // For plain "mesh" the vertex list decides between weighted and unweighted; the other
        // names require the weighted form.
        readMeshGeometry(*mesh, map, type != "mesh", where);
        return mesh;
    }
    if (type == "boundingbox") {
        auto box = std::make_shared<BoundingBoxAttachment>(name);
        const json* vertices = arrayMember(map, "vertices", where);
        if (!vertices) fail(where + ": a bounding box needs vertices");
        const std::vector<float> raw = numbers(*vertices, where + " vertices");
        // The older layout gives unweighted x, y pairs only; the newer one counts the vertices.
        const bool counted = member(map, "vertexCount") != nullptr;
        const int count =
            counted ? integer(map, "vertexCount", 0, where) : static_cast<int>(raw.size() / 2);
        if (count < 3 || count > 65535) fail(where + ": a bounding box needs 3 vertices or more");
        // The division above rounds down: 7 numbers would give 3 vertices, and readVertices would
        // then take the mismatch for a weighted list.
        if (!counted && raw.size() % 2 != 0) fail(where + ": odd number of vertex numbers");
        // Set before use elsewhere because vertexCount() of a bounding box returns this field and
        // is not derived from the vertices.
        box->count = count;
        readVertices(*box, raw, count, false, where);
        return box;
    }
    if (type == "point") return nullptr;  // nothing to draw
    if (type == "path" || type == "clipping") {
        // The type name becomes part of the feature, so path and clipping attachments are reported
        // separately.
        skip(type + " attachments");
        return nullptr;
    }
    fail(where + ": unknown attachment type \"" + type + "\"");
}

// The uvs come first because they fix the vertex count; triangles, vertices, hull and edges are
// all checked against it.
void Reader::readMeshGeometry(MeshAttachment& mesh, const json& map, bool weightedOnly,
                              const std::string& where) {
    const json* uvs = arrayMember(map, "uvs", where);
    const json* triangles = arrayMember(map, "triangles", where);
    const json* vertices = arrayMember(map, "vertices", where);
    if (!uvs || !triangles || !vertices) fail(where + ": a mesh needs uvs, triangles and vertices");
    mesh.regionUVs = numbers(*uvs, where + " uvs");
    if (mesh.regionUVs.size() % 2 != 0) fail(where + ": odd number of uvs");
    const int count = mesh.vertexCount();
    // Keeps the largest index, count - 1, within the 16 bits of an unsigned short.
    if (count > 65535) fail(where + ": too many vertices");

    for (const float t : numbers(*triangles, where + " triangles")) {
        // All three tests are needed before the cast: a negative, fractional or too large index
        // would be changed by it and point at a wrong vertex.
        if (t < 0 || t != std::floor(t) || t >= static_cast<float>(count))
            fail(where + ": triangle index out of range");
        mesh.triangles.push_back(static_cast<unsigned short>(t));
    }
    if (mesh.triangles.size() % 3 != 0) fail(where + ": triangle list is not made of triples");

    readVertices(mesh, numbers(*vertices, where + " vertices"), count, weightedOnly, where);
    // The file counts hull vertices, while the field counts their numbers, x and y: a hull of 4 is
    // stored as 8.
    mesh.hullLength = integer(map, "hull", 0, where) * 2;
    if (mesh.hullLength < 0 || mesh.hullLength > count * 2) fail(where + ": hull out of range");
    if (const json* edges = arrayMember(map, "edges", where)) {
        for (const float e : numbers(*edges, where + " edges")) {
            // Edges refer to positions in the x, y number list and not to vertices, hence the
            // limit of count * 2: a mesh of 4 vertices allows 0 to 7.
            if (e < 0 || e != std::floor(e) || e >= static_cast<float>(count * 2))
                fail(where + ": edge out of range");
            mesh.edges.push_back(static_cast<int>(e));
        }
    }
}

// Fills `vertices` and, for weighted input, `bones`. An empty `bones` is what marks an attachment
// as unweighted, so the plain branch must leave it alone. `raw` holds the file's numbers before
// scaling.
void Reader::readVertices(VertexAttachment& attachment, const std::vector<float>& raw, int count,
                          bool weightedOnly, const std::string& where) {
    // Two numbers per vertex can only be plain pairs where each vertex has a bone, as the weighted
    // form then takes at least 1 + 4 numbers per vertex.
    if (!weightedOnly && raw.size() == static_cast<std::size_t>(count) * 2) {
        attachment.vertices = raw;
        for (float& v : attachment.vertices) v *= scale_;
    } else {
        // Per vertex: bone count, then (bone index, x, y, weight) for each bone.
        const auto boneCount = static_cast<float>(data_.bones.size());
        std::size_t i = 0;
        for (int v = 0; v < count; ++v) {
            if (i >= raw.size()) fail(where + ": weighted vertices end early");
            const float n = raw[i++];
            // The comparison with raw.size() comes before the cast, so an absurd count cannot
            // overflow in the conversion or the multiplication by 4. The last test makes sure that
            // all the groups of this vertex are there, so the inner loop can index without checks.
            if (n < 0 || n != std::floor(n) || n > static_cast<float>(raw.size()) ||
                raw.size() - i < static_cast<std::size_t>(n) * 4)
                fail(where + ": weighted vertices are malformed");
            // The flat layout is split in two: counts and bone indices go to `bones`, x, y and
            // weight to `vertices`. The input 1, 5, 10, 20, 1 at scale 2 gives bones 1, 5 and
            // vertices 20, 40, 1.
            attachment.bones.push_back(static_cast<int>(n));
            for (int k = 0; k < static_cast<int>(n); ++k) {
                const float bone = raw[i];
                // computeWorldVertices indexes the skeleton's bones with this number without
                // checking it, so a bad one must be stopped here.
                if (bone < 0 || bone != std::floor(bone) || bone >= boneCount)
                    fail(where + ": weighted vertex names a bone out of range");
                attachment.bones.push_back(static_cast<int>(bone));
                attachment.vertices.push_back(raw[i + 1] * scale_);
                attachment.vertices.push_back(raw[i + 2] * scale_);
                attachment.vertices.push_back(raw[i + 3]);
                i += 4;
            }
        }
        // Numbers left over mean that the count and the list disagree, even though each vertex
        // looked well formed.
        if (i != raw.size()) fail(where + ": vertices do not match the vertex count");
        // Reached with no vertices and the weighted form required; an empty `bones` would make the
        // attachment pass for unweighted.
        if (attachment.bones.empty()) fail(where + ": vertices do not match the vertex count");
    }
}

// Copies the parent's geometry into each linked mesh, so that drawing code can use it like any
// other, and remembers the parent for shared deform keys. Path, colour and a size given in the
// file stay the linked mesh's own.
void Reader::resolveLinks() {
    for (const PendingLink& link : links_) {
        const Skin* skin = data_.findSkin(link.skin);
        if (!skin) fail(link.where + ": unknown skin \"" + link.skin + "\"");
        // The parent is looked for in the same slot as the linked mesh, by the key it has in its
        // skin.
        const Attachment* parent = skin->getAttachment(link.slot, link.parent);
        if (!parent || parent->type() != AttachmentType::Mesh)
            fail(link.where + ": parent mesh \"" + link.parent + "\" not found");
        // The type test above makes this cast valid: only MeshAttachment passes
        // AttachmentType::Mesh to its base.
        const auto& source = *static_cast<const MeshAttachment*>(parent);
        // A mesh still waiting for its own link has neither uvs nor vertices, so there is nothing
        // to copy from it.
        if (source.regionUVs.empty() && source.vertices.empty())
            fail(link.where + ": parent \"" + link.parent + "\" is itself a linked mesh");
        MeshAttachment& mesh = *link.mesh;
        mesh.parentMesh = &source;
        mesh.regionUVs = source.regionUVs;
        mesh.triangles = source.triangles;
        mesh.vertices = source.vertices;
        mesh.bones = source.bones;
        mesh.edges = source.edges;
        mesh.hullLength = source.hullLength;
        // A zero size stands for one not given, and is taken from the parent. The parent's value
        // is already scaled, so no factor is applied here.
        if (mesh.width == 0) mesh.width = source.width;
        if (mesh.height == 0) mesh.height = source.height;
    }
}

// These are the definitions; the values read here become the defaults of the event keys in
// animations, which may override each of them.
void Reader::readEvents(const json& events) {
    for (const auto& [name, map] : events.items()) {
        const std::string where = "event \"" + name + "\"";
        requireObject(map, where);
        auto event = std::make_unique<EventData>();
        event->name = name;
        event->intValue = integer(map, "int", 0, where);
        event->floatValue = number(map, "float", 0, where);
        event->stringValue = text(map, "string", "", where);
        data_.events.push_back(std::move(event));
    }
}

// Sets how frame `frame` passes into the next one. The curve may be missing, a name, a list of
// four numbers, or a number with the other three in "c2" to "c4".
void Reader::readCurve(CurveTimeline& timeline, int frame, const json& key,
                       const std::string& where) {
    const json* curve = member(key, "curve");
    if (!curve) {
        timeline.setLinear(frame);
    } else if (curve->is_string()) {
        const auto s = curve->get<std::string>();
        if (s == "stepped")
            timeline.setStepped(frame);
        else if (s == "linear")
            timeline.setLinear(frame);
        else
            fail(where + ": unknown curve \"" + s + "\"");
    } else if (curve->is_array()) {
        const std::vector<float> c = numbers(*curve, where + " curve");
        if (c.size() != 4) fail(where + ": a curve needs four numbers");
        timeline.setCurve(frame, c[0], c[1], c[2], c[3]);
    } else if (curve->is_number()) {
        // The missing ones default to 0, 1 and 1: a key with curve 0.25 and c3 0.75 gives 0.25, 0,
        // 0.75, 1.
        timeline.setCurve(frame, number(key, "curve", 0, where), number(key, "c2", 0, where),
                          number(key, "c3", 1, where), number(key, "c4", 1, where));
    } else {
        fail(where + ": curve is neither a name, a number nor a list");
    }
}

// Gathers timelines for bones, slots, constraints, deforms and draw order in one list, keeps
// events apart, and hands everything to the Animation at the end. A name that is not known to the
// skeleton fails the read, so timelines carry only valid indices.
void Reader::readAnimation(const std::string& name, const json& map) {
    const std::string where = "animation \"" + name + "\"";
    requireObject(map, where);
    std::vector<std::unique_ptr<Timeline>> timelines;

    // The loop shared by the timelines that interpolate. `values` writes the leading entries of
    // `v` for its kind: one for rotate, two for bone pairs and constraints, four for colours.
    // Frame numbers follow the sorted keys, not file order.
    auto readCurveKeys = [&](CurveTimeline& timeline, const std::vector<const json*>& keys,
                             const std::string& at, auto&& values) {
        for (std::size_t f = 0; f < keys.size(); ++f) {
            const json& key = *keys[f];
            float v[4];
            values(key, v);
            timeline.setFrame(static_cast<int>(f), number(key, "time", 0, at), v);
            readCurve(timeline, static_cast<int>(f), key, at);
        }
    };

    if (const json* bones = objectMember(map, "bones", where)) {
        for (const auto& [boneName, boneTimelines] : bones->items()) {
            const int bone = data_.findBone(boneName);
            const std::string at = where + " bone \"" + boneName + "\"";
            if (bone < 0) fail(where + ": unknown bone \"" + boneName + "\"");
            requireObject(boneTimelines, at);
            for (const auto& [kind, list] : boneTimelines.items()) {
                const std::string tat = at + " " + kind;
                const auto keys = keysOf(list, tat);
                // A timeline is created only when it has at least one key.
                if (keys.empty()) continue;
                const int n = static_cast<int>(keys.size());
                if (kind == "rotate") {
                    auto timeline = std::make_unique<RotateTimeline>(n, bone);
                    readCurveKeys(*timeline, keys, tat, [&](const json& key, float* v) {
                        // The older key name "angle" wins over "value" when both are present; with
                        // neither, the rotation is 0.
                        v[0] = member(key, "angle") ? number(key, "angle", 0, tat)
                                                    : number(key, "value", 0, tat);
                    });
                    timelines.push_back(std::move(timeline));
                } else if (kind == "translate" || kind == "scale" || kind == "shear") {
                    const auto target = kind == "translate" ? TimelineTarget::Translate
                                        : kind == "scale"   ? TimelineTarget::Scale
                                                            : TimelineTarget::Shear;
                    // A missing axis must leave the bone as it was set up, which is 1 for a scale
                    // and 0 for a shift or shear.
                    const float fallback = target == TimelineTarget::Scale ? 1.f : 0.f;
                    // Only translation is a distance, so only it takes the file scale: x 10 at
                    // scale 0.5 is stored as 5, while a scale key of 2 stays 2.
                    const float factor = target == TimelineTarget::Translate ? scale_ : 1.f;
                    auto timeline = std::make_unique<BonePairTimeline>(target, n, bone);
                    readCurveKeys(*timeline, keys, tat, [&](const json& key, float* v) {
                        v[0] = number(key, "x", fallback, tat) * factor;
                        v[1] = number(key, "y", fallback, tat) * factor;
                    });
                    timelines.push_back(std::move(timeline));
                } else if (kind == "flipX" || kind == "flipY") {
                    skip("bone flip keys");
                } else {
                    fail(at + ": unknown timeline \"" + kind + "\"");
                }
            }
        }
    }

    if (const json* slots = objectMember(map, "slots", where)) {
        for (const auto& [slotName, slotTimelines] : slots->items()) {
            const int slot = data_.findSlot(slotName);
            const std::string at = where + " slot \"" + slotName + "\"";
            if (slot < 0) fail(where + ": unknown slot \"" + slotName + "\"");
            requireObject(slotTimelines, at);
            for (const auto& [kind, list] : slotTimelines.items()) {
                const std::string tat = at + " " + kind;
                const auto keys = keysOf(list, tat);
                if (keys.empty()) continue;
                if (kind == "attachment") {
                    auto timeline = std::make_unique<AttachmentTimeline>(slot);
                    // Attachment keys switch at once and have no curve, so they are added one by
                    // one without readCurveKeys. A null name is stored as an empty one.
                    for (const json* key : keys)
                        timeline->addFrame(number(*key, "time", 0, tat),
                                           text(*key, "name", "", tat));
                    timelines.push_back(std::move(timeline));
                } else if (kind == "color") {
                    auto timeline =
                        std::make_unique<ColorTimeline>(static_cast<int>(keys.size()), slot);
                    readCurveKeys(*timeline, keys, tat, [&](const json& key, float* v) {
                        const Color c = color(key, "color", tat);
                        v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
                    });
                    timelines.push_back(std::move(timeline));
                } else if (kind == "twoColor") {
                    skip("two-colour tint");
                } else {
                    fail(at + ": unknown timeline \"" + kind + "\"");
                }
            }
        }
    }

    if (const json* ik = objectMember(map, "ik", where)) {
        for (const auto& [constraintName, list] : ik->items()) {
            const int constraint = data_.findIkConstraint(constraintName);
            const std::string at = where + " ik \"" + constraintName + "\"";
            if (constraint < 0) fail(where + ": unknown ik constraint \"" + constraintName + "\"");
            const auto keys = keysOf(list, at);
            if (keys.empty()) continue;
            auto timeline =
                std::make_unique<IkConstraintTimeline>(static_cast<int>(keys.size()), constraint);
            readCurveKeys(*timeline, keys, at, [&](const json& key, float* v) {
                v[0] = std::clamp(number(key, "mix", 1, at), 0.f, 1.f);
                // The direction is stored as +1 or -1 among the float channels, the same signs
                // that IkConstraintData::bendDirection uses.
                v[1] = boolean(key, "bendPositive", true, at) ? 1.f : -1.f;
            });
            timelines.push_back(std::move(timeline));
        }
    }
    skipIfPresent(map, "transform", "transform constraints");
    skipIfPresent(map, "paths", "path constraints");
    // "deform" in the newer layout, "ffd" in the older one.
    if (const json* deform = objectMember(map, "deform", where))
        readDeform(*deform, timelines, where);
    // Both keys lead to the same reader, and a file with both gets the timelines of both.
    if (const json* ffd = objectMember(map, "ffd", where)) readDeform(*ffd, timelines, where);

    const json* drawOrder = member(map, "drawOrder");
    // The lower-case spelling is tried only when the other is absent.
    if (!drawOrder) drawOrder = member(map, "draworder");
    if (drawOrder) {
        const std::string at = where + " draw order";
        const auto keys = keysOf(*drawOrder, at);
        auto timeline = std::make_unique<DrawOrderTimeline>();
        const int slotCount = static_cast<int>(data_.slots.size());
        for (const json* key : keys) {
            // Holds, for each place in the drawing order, the index of the slot drawn there. It
            // stays empty for a key without offsets.
            std::vector<int> order;
            if (const json* offsets = arrayMember(*key, "offsets", at)) {
                // Slots named in the key move by their offset; the others keep their
                // relative order in the places left free.
                std::vector<std::pair<int, int>> moves;
                for (const auto& offset : *offsets) {
                    requireObject(offset, at + " offset");
                    const std::string slotName = text(offset, "slot", "", at);
                    const int slot = data_.findSlot(slotName);
                    if (slot < 0) fail(at + ": unknown slot \"" + slotName + "\"");
                    moves.emplace_back(slot, integer(offset, "offset", 0, at));
                }
                // Sorting by slot index lets the loop below walk the slots once, and puts two
                // moves of one slot next to each other.
                std::sort(moves.begin(), moves.end());
                // -1 marks a place that is still free.
                order.assign(static_cast<std::size_t>(slotCount), -1);
                std::vector<int> unchanged;
                int original = 0;
                for (const auto& [slot, offset] : moves) {
                    // After a move `original` is one past the moved slot, so a repeated slot is
                    // smaller than it.
                    if (slot < original) fail(at + ": a slot is moved twice");
                    while (original != slot) unchanged.push_back(original++);
                    // Here `original` equals `slot`, so the offset counts from the set-up place.
                    // Two slots sent to one place are rejected below along with places outside the
                    // list.
                    const int place = original + offset;
                    if (place < 0 || place >= slotCount ||
                        order[static_cast<std::size_t>(place)] != -1)
                        fail(at + ": offset of slot \"" +
                             data_.slots[static_cast<std::size_t>(slot)].name +
                             "\" is out of range");
                    order[static_cast<std::size_t>(place)] = original++;
                }
                while (original < slotCount) unchanged.push_back(original++);
                // Fills the free places from the back with the last unmoved slots, which keeps
                // their order. With 4 slots and slot 0 moved by 2, place 2 holds 0 and `unchanged`
                // is 1, 2, 3; the result is 1, 2, 0, 3.
                for (int i = slotCount - 1; i >= 0; --i) {
                    if (order[static_cast<std::size_t>(i)] != -1) continue;
                    if (unchanged.empty()) fail(at + ": offsets do not fit the slots");
                    order[static_cast<std::size_t>(i)] = unchanged.back();
                    unchanged.pop_back();
                }
            }
            timeline->addFrame(number(*key, "time", 0, at), std::move(order));
        }
        if (!keys.empty()) timelines.push_back(std::move(timeline));
    }

    // Passed on even when it has no events, unlike the other timelines, which are left out when
    // empty.
    EventTimeline events;
    if (const json* list = member(map, "events")) {
        const std::string at = where + " events";
        for (const json* key : keysOf(*list, at)) {
            const std::string eventName = text(*key, "name", "", at);
            const EventData* eventData = data_.findEvent(eventName);
            if (!eventData) fail(at + ": unknown event \"" + eventName + "\"");
            Event event;
            // Points at the definition owned by the skeleton data; it stays put when the vector
            // grows because each definition is allocated on its own.
            event.data = eventData;
            event.time = number(*key, "time", 0, at);
            // Whatever the key leaves out comes from the definition, so each event is complete and
            // needs no second lookup for its values.
            event.intValue = integer(*key, "int", eventData->intValue, at);
            event.floatValue = number(*key, "float", eventData->floatValue, at);
            event.stringValue = text(*key, "string", eventData->stringValue, at);
            events.addEvent(std::move(event));
        }
    }

    if (data_.findAnimation(name)) fail(where + " is defined twice");
    // The three counts are those of the finished skeleton, as bones, slots and constraints are all
    // read before the first animation.
    data_.animations.push_back(std::make_unique<Animation>(
        name, std::move(timelines), std::move(events), static_cast<int>(data_.bones.size()),
        static_cast<int>(data_.slots.size()), static_cast<int>(data_.ikConstraints.size())));
}

// The record is nested by skin, slot and attachment key. Each attachment with keys gets its own
// timeline, whose frames all hold a full set of numbers even when the file lists only the part
// that changes.
void Reader::readDeform(const json& deform, std::vector<std::unique_ptr<Timeline>>& timelines,
                        const std::string& where) {
    for (const auto& [skinName, slots] : deform.items()) {
        const Skin* skin = data_.findSkin(skinName);
        if (!skin) fail(where + ": deform of unknown skin \"" + skinName + "\"");
        requireObject(slots, where + " deform \"" + skinName + "\"");
        for (const auto& [slotName, attachments] : slots.items()) {
            const int slot = data_.findSlot(slotName);
            if (slot < 0) fail(where + ": deform of unknown slot \"" + slotName + "\"");
            requireObject(attachments, where + " deform slot \"" + slotName + "\"");
            for (const auto& [attachmentName, list] : attachments.items()) {
                const std::string at = where + " deform \"" + attachmentName + "\"";
                const Attachment* a = skin->getAttachment(slot, attachmentName);
                // Only these two types derive from VertexAttachment, so the test is also what
                // makes the cast below valid.
                if (!a ||
                    (a->type() != AttachmentType::Mesh && a->type() != AttachmentType::BoundingBox))
                    fail(at + ": no mesh or bounding box of that name in the slot");
                const auto& attachment = *static_cast<const VertexAttachment*>(a);
                const auto keys = keysOf(list, at);
                if (keys.empty()) continue;
                // Two numbers per vertex, or two per bone of each weighted vertex: a weighted
                // vertex on two bones counts 4. Frames must have exactly this length, or
                // computeWorldVertices ignores the deform.
                const std::size_t n = attachment.deformLength();
                auto timeline = std::make_unique<DeformTimeline>(static_cast<int>(keys.size()),
                                                                 slot, attachment);
                for (std::size_t f = 0; f < keys.size(); ++f) {
                    const json& key = *keys[f];
                    // Keyed numbers replace those from `offset` on; unweighted vertices are
                    // offsets from the set-up ones.
                    std::vector<float> v(n, 0.f);
                    if (const json* vertices = arrayMember(key, "vertices", at)) {
                        const std::vector<float> keyed = numbers(*vertices, at + " vertices");
                        const int offset = integer(key, "offset", 0, at);
                        // With n = 8 and offset 4 at most 4 numbers may follow. Testing the sign
                        // first keeps the cast to size_t from turning a negative offset into a
                        // huge one.
                        if (offset < 0 || static_cast<std::size_t>(offset) + keyed.size() > n)
                            fail(at + ": keyed vertices out of range");
                        for (std::size_t i = 0; i < keyed.size(); ++i)
                            v[static_cast<std::size_t>(offset) + i] = keyed[i] * scale_;
                    }
                    // Unweighted frames are stored as final positions, because
                    // computeWorldVertices uses them in place of the vertices. The set-up values
                    // are already scaled: at scale 0.5, a set-up x of 20 in the file and a keyed 2
                    // give 10 + 1 = 11. Weighted frames stay offsets and are added to the vertices
                    // when the pose is computed. A frame without keyed numbers thus gives the
                    // set-up shape in both cases.
                    if (!attachment.weighted())
                        for (std::size_t i = 0; i < n; ++i) v[i] += attachment.vertices[i];
                    const float time = number(key, "time", 0, at);
                    // Only the time goes in here; the numbers of a deform frame are handed over
                    // separately by setVertices.
                    timeline->setFrame(static_cast<int>(f), time, nullptr);
                    timeline->setVertices(static_cast<int>(f), std::move(v));
                    readCurve(*timeline, static_cast<int>(f), key, at);
                }
                timelines.push_back(std::move(timeline));
            }
        }
    }
}

}  // namespace

// Returns the finished data, or null with the reason in error_. The message is cleared first, so
// after a success it does not show an earlier failure. Exceptions derived from std::exception do
// not leave this function.
std::shared_ptr<SkeletonData> SkeletonJson::readSkeletonData(std::string_view jsonText,
                                                             std::string_view name) {
    error_.clear();
    auto data = std::make_shared<SkeletonData>();
    data->name = std::string(name);
    try {
        // The last argument turns off the parser's exceptions; a syntax error then shows as a
        // discarded value, which gets a plain message below.
        const json root = json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
        if (root.is_discarded()) fail("not valid JSON");
        Reader reader(scale_, *data);
        reader.read(root);
        if (!reader.skipped().empty()) {
            std::string list;
            for (const auto& feature : reader.skipped())
                list += (list.empty() ? "" : ", ") + feature;
            eng::log("skeleton " + data->name + ": ignored (not supported): " + list);
        }
    } catch (const std::exception& e) {
        error_ = e.what();
        eng::log("skeleton " + data->name + ": cannot read: " + error_);
        // The partly filled data is released here with the last shared_ptr to it.
        return nullptr;
    }
    return data;
}

// Reads the file in binary mode, so the bytes reach the parser unchanged, and passes the path on
// as the skeleton's name. A file that opens but is empty fails later as invalid JSON.
std::shared_ptr<SkeletonData> SkeletonJson::readSkeletonDataFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error_ = "cannot open the file";
        eng::log("skeleton " + path + ": cannot read: " + error_);
        return nullptr;
    }
    std::ostringstream content;
    content << in.rdbuf();
    // The temporary string lives until the call returns, which is long enough for the string_view
    // made from it: the result keeps copies and no views of the text.
    return readSkeletonData(content.str(), path);
}

}  // namespace eng::skel
