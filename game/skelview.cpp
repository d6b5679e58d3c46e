#include "game/skelview.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/display/assets.h"
#include "engine/io/files.h"
#include "engine/io/paths.h"

namespace ql {

namespace skel = eng::skel;

namespace {

constexpr double kRadDeg = 180.0 / 3.14159265358979323846;

eng::BlendMode displayBlend(skel::BlendMode m) {
    switch (m) {
        case skel::BlendMode::Additive:
            return eng::BlendMode::Add;
        case skel::BlendMode::Multiply:
            return eng::BlendMode::Multiply;
        case skel::BlendMode::Screen:
            return eng::BlendMode::Screen;
        case skel::BlendMode::Normal:
            break;
    }
    return eng::BlendMode::Normal;
}

// A tint of pure white never overrides the colour an image maker gave its picture (meshes pass
// `whiteKeepsColour` false: white is applied like any tint); alpha is applied whenever it changed.
void applyColour(eng::DisplayObject& o, AppliedColour& last, float r, float g, float b, float a,
                 bool whiteKeepsColour = true) {
    const bool white = r == 1 && g == 1 && b == 1;
    if (!(whiteKeepsColour && white) &&
        !(last.tinted && last.r == r && last.g == g && last.b == b)) {
        o.fill.r = r;
        o.fill.g = g;
        o.fill.b = b;
        last.tinted = true;
        last.r = r;
        last.g = g;
        last.b = b;
    }
    if (!last.faded || last.a != a) {
        o.alpha = a;
        last.faded = true;
        last.a = a;
    }
}

// Groups pass the colour to every child, through nested groups; their own colour stays.
void applyColourToChildren(eng::Group& g, std::vector<SlotImage::Child>& records, float r, float gr,
                           float b, float a) {
    for (const eng::ObjectPtr& child : g.children()) {
        if (child->isGroup()) {
            applyColourToChildren(static_cast<eng::Group&>(*child), records, r, gr, b, a);
            continue;
        }
        SlotImage::Child* rec = nullptr;
        for (auto& c : records) {
            if (!c.object.owner_before(child) && !child.owner_before(c.object)) {
                rec = &c;
                break;
            }
        }
        if (!rec) {
            records.push_back({child, {}});
            rec = &records.back();
        }
        applyColour(*child, rec->colour, r, gr, b, a);
    }
}

// Sets a value at the first update; later, moves the object by the change only.
void applyTransform(eng::DisplayObject& o, AppliedTransform& t, double x, double y, double sx,
                    double sy, double rot) {
    if (!t.applied) {
        o.x = x;
        o.y = y;
        o.xScale = sx;
        o.yScale = sy;
        o.rotation = rot;
        t = {true, x, y, sx, sy, rot};
        return;
    }
    if (x != t.x) {
        o.x += x - t.x;
        t.x = x;
    }
    if (y != t.y) {
        o.y += y - t.y;
        t.y = y;
    }
    // A ratio against a recorded 0 means nothing: the object then takes the computed scale.
    if (sx != t.xScale) {
        if (t.xScale != 0 && std::isfinite(sx / t.xScale))
            o.xScale *= sx / t.xScale;
        else
            o.xScale = sx;
        t.xScale = sx;
    }
    if (sy != t.yScale) {
        if (t.yScale != 0 && std::isfinite(sy / t.yScale))
            o.yScale *= sy / t.yScale;
        else
            o.yScale = sy;
        t.yScale = sy;
    }
    if (rot != t.rotation) {
        o.rotation += rot - t.rotation;
        t.rotation = rot;
    }
}

std::shared_ptr<eng::Mesh> defaultMesh(const skel::MeshAttachment& att, const MeshParams& p) {
    auto mesh = std::make_shared<eng::Mesh>();
    mesh->texture = eng::Textures::instance().acquire(att.name() + ".png");
    mesh->vertices = *p.vertices;
    mesh->uvs = *p.uvs;
    mesh->indices.assign(p.triangles->begin(), p.triangles->end());
    return mesh;
}

}  // namespace

// ---------------------------------------------------------------- the skeleton

BoundSkeleton::BoundSkeleton(std::shared_ptr<const skel::SkeletonData> data,
                             std::shared_ptr<eng::Group> g)
    : skel::Skeleton(std::move(data)), group(g ? std::move(g) : eng::newGroup()) {
    images.resize(slots().size());
    createImage = [](const skel::RegionAttachment& att, const skel::Slot&) -> eng::ObjectPtr {
        return eng::newImage(nullptr, att.name() + ".png");
    };
    createMesh = defaultMesh;
    modifyMesh = [](eng::Mesh&, const skel::MeshAttachment&, const MeshParams&) { return false; };
}

void BoundSkeleton::updateWorldTransform() {
    skel::Skeleton::updateWorldTransform();
    updateDisplay();
}

void BoundSkeleton::hideRegion(SlotImages& rec) {
    if (!rec.attachment) return;
    if (SlotImage* cur = rec.find(rec.attachment); cur && cur->object != skelview::failureMarker())
        cur->object->isVisible = false;
}

void BoundSkeleton::updateDisplay() {
    if (!group || group->removed()) return;
    if (images.size() < slots().size()) images.resize(slots().size());
    stack_.clear();
    for (skel::Slot* slot : drawOrder()) {
        SlotImages& rec = images[static_cast<size_t>(slot->data().index)];
        if (!rec.present) {
            rec = SlotImages{};
            rec.present = true;
        }
        const skel::Attachment* a = slot->getAttachment();
        if (!a) {
            hideRegion(rec);
            // A mesh whose slot went empty must not stay on screen.
            if (rec.mesh) rec.mesh->isVisible = false;
            continue;
        }
        if (a->type() == skel::AttachmentType::Region) {
            if (rec.mesh) rec.mesh->isVisible = false;
            showRegion(*slot, rec, static_cast<const skel::RegionAttachment&>(*a));
        } else {
            hideRegion(rec);
            showMesh(*slot, rec, static_cast<const skel::MeshAttachment&>(*a));
        }
    }
    // Visible pictures go on top of the group in this frame's draw order. When the group already
    // ends with them in that order, moving them would change nothing.
    const auto& kids = group->children();
    bool inOrder = kids.size() >= stack_.size();
    for (size_t i = 0, base = kids.size() - stack_.size(); inOrder && i < stack_.size(); ++i)
        inOrder = kids[base + i].get() == stack_[i];
    if (!inOrder) {
        for (eng::DisplayObject* o : stack_) group->insert(o->shared_from_this());
    }
}

void BoundSkeleton::showRegion(skel::Slot& slot, SlotImages& rec,
                               const skel::RegionAttachment& att) {
    const eng::ObjectPtr& marker = skelview::failureMarker();
    if (rec.attachment != &att) hideRegion(rec);
    SlotImage* e = rec.find(&att);
    rec.attachment = &att;
    if (!e) {
        rec.list.push_back(SlotImage{&att, marker, {}, {}, {}});
        e = &rec.list.back();
        ++imagesMade_;
        // The marker stays unless a maker returns an object, so a throwing maker is not asked
        // again.
        eng::ObjectPtr obj = createImage ? createImage(att, slot) : nullptr;
        e = rec.find(&att);
        if (!e) return;  // the maker reset this skeleton's images
        if (!obj) {
            eng::log("Error creating image: " + att.name());
            return;
        }
        obj->fields["attachment"] = att.name();
        obj->anchorX = obj->anchorY = 0.5;
        obj->blendMode = displayBlend(slot.data().blendMode);
        e->object = std::move(obj);
    } else if (e->object == marker) {
        return;
    }
    eng::DisplayObject& o = *e->object;
    o.isVisible = true;

    const skel::Bone& bone = slot.bone();
    const double fx = bone.worldFlipX() ? -1 : 1, fy = bone.worldFlipY() ? -1 : 1;
    const double x = bone.worldX + att.x * bone.a + att.y * bone.b;
    const double y = -(bone.worldY + att.x * bone.c + att.y * bone.d);
    double sx = att.scaleX * fx, sy = att.scaleY * fy;
    const double wsx = bone.getWorldScaleX(), wsy = bone.getWorldScaleY();
    if (std::fmod(std::fabs(att.rotation), 180.0f) == 90.0f) {
        sx *= wsy;
        sy *= wsx;
    } else {
        sx *= wsx;
        sy *= wsy;
    }
    // The bone's world rotation without the skeleton's mirroring, which the flips carry.
    const double worldRotation = std::atan2(bone.c * fy, bone.a * fx) * kRadDeg;
    const double rot = -(worldRotation + att.rotation) * fx * fy;
    applyTransform(o, e->transform, x, y, sx, sy, rot);

    const skel::Color& k = color;
    const skel::Color& s = slot.color;
    const skel::Color& c = att.color;
    const float r = k.r * s.r * c.r, g = k.g * s.g * c.g, b = k.b * s.b * c.b, a = k.a * s.a * c.a;
    if (o.isGroup())
        applyColourToChildren(static_cast<eng::Group&>(o), e->children, r, g, b, a);
    else
        applyColour(o, e->colour, r, g, b, a);
    stack_.push_back(&o);
}

void BoundSkeleton::showMesh(skel::Slot& slot, SlotImages& rec, const skel::MeshAttachment& att) {
    if (rec.meshFailed && rec.meshAttachment == &att) return;
    const int n = att.vertexCount();
    worldScratch_.resize(static_cast<size_t>(2 * n));
    att.computeWorldVertices(slot, worldScratch_.data());
    vertexScratch_.resize(static_cast<size_t>(n));
    uvScratch_.resize(static_cast<size_t>(n));
    const auto& uv = att.uvs();
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        vertexScratch_[i] = {worldScratch_[2 * i], -worldScratch_[2 * i + 1]};
        uvScratch_[i] = {uv[2 * i], uv[2 * i + 1]};
    }
    const MeshParams params{&att.triangles, &vertexScratch_, &uvScratch_};

    bool fresh = !rec.mesh || rec.meshAttachment != &att;
    if (fresh && rec.mesh && modifyMesh && modifyMesh(*rec.mesh, att, params)) {
        fresh = false;
        rec.meshAttachment = &att;
    }
    if (fresh) {
        if (rec.mesh) rec.mesh->removeSelf();
        rec.meshAttachment = &att;
        rec.meshColour = {};
        rec.meshFailed = true;
        ++imagesMade_;
        rec.mesh = createMesh ? createMesh(att, params) : nullptr;
        if (!rec.mesh) {
            eng::log("Error creating image: " + att.name());
            return;
        }
        rec.meshFailed = false;
        rec.mesh->blendMode = displayBlend(slot.data().blendMode);
    } else {
        rec.mesh->vertices = vertexScratch_;
    }
    eng::Mesh& m = *rec.mesh;
    m.isVisible = true;
    // The attachment's own colour does not count for meshes, and white is applied like any tint.
    const float r = color.r * slot.color.r, g = color.g * slot.color.g, b = color.b * slot.color.b;
    const float a = color.a * slot.color.a;
    applyColour(m, rec.meshColour, r, g, b, a, /*whiteKeepsColour=*/false);
    stack_.push_back(&m);
}

// ---------------------------------------------------------------- the module

std::optional<std::string> skelview::Utils::readFile(const std::string& name,
                                                     std::optional<std::filesystem::path> base) {
    const std::filesystem::path dir =
        base ? *base : std::filesystem::path(eng::Textures::instance().resourceDir());
    auto file = eng::joinPath(dir, name);
    if (!file) return std::nullopt;
    return eng::readText(*file);
}

eng::Json skelview::Utils::readJson(const std::string& text) {
    auto j = eng::parseJson(text, "skeleton");
    return j ? std::move(*j) : eng::Json();
}

std::shared_ptr<BoundSkeleton> skelview::newSkeleton(std::shared_ptr<const skel::SkeletonData> data,
                                                     std::shared_ptr<eng::Group> group) {
    if (!data) return nullptr;
    return std::make_shared<BoundSkeleton>(std::move(data), std::move(group));
}

const eng::ObjectPtr& skelview::failureMarker() {
    static const eng::ObjectPtr marker = std::make_shared<eng::Group>();
    return marker;
}

}  // namespace ql
