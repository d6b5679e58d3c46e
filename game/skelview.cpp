/*
 * Each updateWorldTransform poses the runtime skeleton and then walks its draw order, showing a
 * cached image or mesh for a slot or blanking it. The cache keeps both the objects and the values
 * last written to them, so a frame applies differences and leaves adjustments by other code in
 * place. Objects come from the skeleton's replaceable makers, which by default load loose .png
 * pictures; an atlas installs makers that cut pictures from its page sheets. Region images already
 * cached are kept when the makers change, so applyTo belongs before the first update.
 */
#include "game/skelview.h"

#include <bit>
#include <cmath>
#include <cstdint>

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
    // Normal and a value outside the enumeration both end here, so there is a result for every
    // input.
    return eng::BlendMode::Normal;
}

// A tint of pure white never overrides the colour an image maker gave its picture (meshes pass
// `whiteKeepsColour` false: white is applied like any tint); alpha is applied whenever it changed.
void applyColour(eng::DisplayObject& o, AppliedColour& last, float r, float g, float b, float a,
                 bool whiteKeepsColour = true) {
    const bool white = r == 1 && g == 1 && b == 1;
    // The first tint that is not skipped is written even if it equals the record's default 1, 1,
    // 1: until `tinted` is set, the record says nothing about the object's real fill.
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
    // `faded` forces the first write: an object made with alpha 0.5 is set to a computed alpha of
    // 1, although 1 is also the record's default.
    if (!last.faded || last.a != a) {
        o.alpha = a;
        last.faded = true;
        last.a = a;
    }
}

// Groups pass the colour to every child, through nested groups; their own colour stays.
void applyColourToChildren(eng::Group& g, std::vector<SlotImage::Child>& records, float r, float gr,
                           float b, float a) {
    // Nested groups share the one flat `records` list, which holds entries for leaf objects and
    // none for the groups themselves.
    for (const eng::ObjectPtr& child : g.children()) {
        if (child->isGroup()) {
            applyColourToChildren(static_cast<eng::Group&>(*child), records, r, gr, b, a);
            continue;
        }
        SlotImage::Child* rec = nullptr;
        for (auto& c : records) {
            // Comparing owners tests identity without locking the weak pointer. The record keeps
            // the old control block alive, so a new child can't be mistaken for one that is gone,
            // even at a reused address.
            if (!c.object.owner_before(child) && !child.owner_before(c.object)) {
                rec = &c;
                break;
            }
        }
        if (!rec) {
            records.push_back({child, {}});
            // Taken only after the push, because growth of the vector may move its elements.
            rec = &records.back();
        }
        applyColour(*child, rec->colour, r, gr, b, a);
    }
}

// How a bone's world values compare with those a transform was last worked out from, to the
// bit: a zero's sign turns angles, and NaN never matches, so it is worked out anew as ever.
enum class PoseChange { None, Moved, Changed };

// Besides comparing, this stores the bone's values in the key, so the caller must act on the
// result at once: asking again about the same pose gives None.
PoseChange comparePose(PoseKey& key, const skel::Bone& bone, bool flipX, bool flipY) {
    const auto same = [](float p, float q) {
        // For example, atan2(0.0, -1) is 180 degrees and atan2(-0.0, -1) is -180, although the two
        // zeros compare equal with ==.
        return std::bit_cast<std::uint32_t>(p) == std::bit_cast<std::uint32_t>(q) && p == p;
    };
    PoseChange change = PoseChange::Changed;
    // With the flips and the 2x2 matrix unchanged, scales and rotation can't differ, which leaves
    // the position as the one thing to compare.
    if (key.valid && key.flipX == flipX && key.flipY == flipY && same(key.a, bone.a) &&
        same(key.b, bone.b) && same(key.c, bone.c) && same(key.d, bone.d)) {
        if (same(key.x, bone.worldX) && same(key.y, bone.worldY)) return PoseChange::None;
        change = PoseChange::Moved;
    }
    key = {true, flipX, flipY, bone.a, bone.b, bone.c, bone.d, bone.worldX, bone.worldY};
    return change;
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
    // If the animation had set x to 100 and other code nudged the object to 105, a new animated x
    // of 110 moves it to 115 and the nudge survives.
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
        // Scales change by a factor: with 2 recorded, 4 on the object and 3 wanted, the object
        // gets 4 * 3 / 2 = 6. The isfinite test also sends overflow and NaN to the plain
        // assignment.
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
    // The difference isn't wrapped: going from 179 to -179 adds -358, which still ends at the
    // right angle.
    if (rot != t.rotation) {
        o.rotation += rot - t.rotation;
        t.rotation = rot;
    }
}

// Copies the geometry, because the vectors behind `p` may be the skeleton's scratch buffers, which
// are refilled for the next mesh.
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
    : skel::Skeleton(std::move(data)),
      group(g ? std::move(g) : eng::newGroup()),
      marker_(&skelview::failureMarker()) {
    images.resize(slots().size());
    // A maker needn't put its object into the group: updateDisplay inserts whatever is on the
    // stack.
    createImage = [](const skel::RegionAttachment& att, const skel::Slot&) -> eng::ObjectPtr {
        return eng::newImage(nullptr, att.name() + ".png");
    };
    createMesh = defaultMesh;
    modifyMesh = [](eng::Mesh&, const skel::MeshAttachment&, const MeshParams&) { return false; };
}

void BoundSkeleton::updateWorldTransform() {
    // The pose has to come first, since the display update reads the bones' world values.
    skel::Skeleton::updateWorldTransform();
    updateDisplay();
}

// Leaves `rec.attachment` as it is, so the picture can be found in the list and shown again when
// the attachment returns.
void BoundSkeleton::hideRegion(SlotImages& rec) {
    if (!rec.attachment) return;
    // The marker is one object shared by all failed records, so it is left untouched.
    if (SlotImage* cur = rec.find(rec.attachment); cur && cur->object != *marker_)
        cur->object->isVisible = false;
}

// Only notes the wish; the picture disappears or returns at the next updateWorldTransform. The
// flags grow up to the highest index asked for, and an index beyond their end counts as not
// hidden.
bool BoundSkeleton::hideSlot(std::string_view name, bool hidden) {
    const int index = findSlotIndex(name);
    if (index < 0) return false;
    if (hiddenSlots_.size() <= static_cast<size_t>(index))
        hiddenSlots_.resize(static_cast<size_t>(index) + 1, 0);
    hiddenSlots_[static_cast<size_t>(index)] = hidden ? 1 : 0;
    return true;
}

bool BoundSkeleton::slotHidden(std::string_view name) const {
    const int index = findSlotIndex(name);
    return index >= 0 && static_cast<size_t>(index) < hiddenSlots_.size() &&
           hiddenSlots_[static_cast<size_t>(index)];
}

void BoundSkeleton::updateDisplay() {
    // The pose is still computed for a skeleton whose group is gone, but nothing is made or drawn.
    if (!group || group->removed()) return;
    // `images` is public and may have been cleared from outside; blank records are added back
    // here.
    if (images.size() < slots().size()) images.resize(slots().size());
    stack_.clear();
    for (skel::Slot* slot : drawOrder()) {
        SlotImages& rec = images[static_cast<size_t>(slot->data().index)];
        // A record without `present` starts over, losing its cached objects and everything noted
        // as applied to them.
        if (!rec.present) {
            rec = SlotImages{};
            rec.present = true;
        }
        const auto index = static_cast<size_t>(slot->data().index);
        const bool hidden = index < hiddenSlots_.size() && hiddenSlots_[index];
        // A hidden slot is handled like an empty one, so both take the same blanking path.
        const skel::Attachment* a = hidden ? nullptr : slot->getAttachment();
        if (!a) {
            hideRegion(rec);
            // A mesh whose slot went empty must not stay on screen.
            if (rec.mesh) rec.mesh->isVisible = false;
            continue;
        }
        if (a->type() == skel::AttachmentType::Region) {
            // One record can hold both region images and a mesh, so the kind not being shown has
            // to be hidden on each switch.
            if (rec.mesh) rec.mesh->isVisible = false;
            showRegion(*slot, rec, static_cast<const skel::RegionAttachment&>(*a));
        } else if (a->type() == skel::AttachmentType::Mesh) {
            hideRegion(rec);
            showMesh(*slot, rec, static_cast<const skel::MeshAttachment&>(*a));
        } else {
            // A bounding box is a hit area, never drawn.
            hideRegion(rec);
            if (rec.mesh) rec.mesh->isVisible = false;
        }
    }
    // Visible pictures go on top of the group in this frame's draw order. When the group already
    // ends with them in that order, moving them would change nothing.
    const auto& kids = group->children();
    bool inOrder = kids.size() >= stack_.size();
    // With 5 children and 3 pictures, children 2 to 4 are compared. With fewer children than
    // pictures `base` wraps round, but `inOrder` is already false and the body never runs.
    for (size_t i = 0, base = kids.size() - stack_.size(); inOrder && i < stack_.size(); ++i)
        inOrder = kids[base + i].get() == stack_[i];
    if (!inOrder) {
        // Children that aren't on the stack, hidden pictures among them, end up beneath the
        // visible ones.
        for (eng::DisplayObject* o : stack_) group->insert(o->shared_from_this());
    }
}

// Finds or makes the object for `att`, brings its transform and colour up to date and puts it on
// the stack. An attachment left at the failure marker adds nothing to the stack.
void BoundSkeleton::showRegion(skel::Slot& slot, SlotImages& rec,
                               const skel::RegionAttachment& att) {
    const eng::ObjectPtr& marker = *marker_;
    // Must run before `rec.attachment` changes, because hideRegion finds the old picture through
    // that field.
    if (rec.attachment != &att) hideRegion(rec);
    SlotImage* e = rec.find(&att);
    rec.attachment = &att;
    if (!e) {
        rec.list.push_back(SlotImage{&att, marker});
        e = &rec.list.back();
        // 90, -90 and 270 all qualify, as fmod(270, 180) is 90. The comparison is exact, so 89.5
        // counts as not turned.
        e->quarterTurned = std::fmod(std::fabs(att.rotation), 180.0f) == 90.0f;
        ++imagesMade_;
        // The marker stays unless a maker returns an object, so a throwing maker is not asked
        // again.
        eng::ObjectPtr obj = createImage ? createImage(att, slot) : nullptr;
        // Looked up afresh because the maker is outside code that may have changed the list, which
        // would leave the earlier pointer dangling.
        e = rec.find(&att);
        if (!e) return;  // the maker reset this skeleton's images
        if (!obj) {
            eng::log("Error creating image: " + att.name());
            return;
        }
        obj->fields["attachment"] = att.name();
        // The position worked out below is that of the picture's centre, so the anchor has to be
        // there too.
        obj->anchorX = obj->anchorY = 0.5;
        obj->blendMode = displayBlend(slot.data().blendMode);
        e->object = std::move(obj);
    } else if (e->object == marker) {
        // An earlier attempt failed: the maker isn't asked again and the log line isn't repeated.
        return;
    }
    eng::DisplayObject& o = *e->object;
    o.isVisible = true;

    const skel::Bone& bone = slot.bone();
    const bool flipX = bone.skeleton().flipX, flipY = bone.skeleton().flipY;
    // Most parts hold still for frames on end, and many only move: an unchanged bone gives the
    // transform the object already has, an unturned one its scales and rotation.
    const PoseChange change = comparePose(e->pose, bone, flipX, flipY);
    if (change != PoseChange::None) {
        // The attachment's offset goes through the bone's matrix: worldX 100, a 2, b 0 and an
        // offset of (10, 5) give x = 120. The y result is negated because the skeleton's y runs up
        // and the display's runs down.
        const double x = bone.worldX + att.x * bone.a + att.y * bone.b;
        const double y = -(bone.worldY + att.x * bone.c + att.y * bone.d);
        if (change == PoseChange::Moved) {
            // A new key always gives Changed first, so the record is filled by the time Moved can
            // occur. Passing its own scales and rotation back leaves those parts of the object
            // alone.
            const AppliedTransform& t = e->transform;
            applyTransform(o, e->transform, x, y, t.xScale, t.yScale, t.rotation);
        } else {
            const double fx = flipX ? -1 : 1, fy = flipY ? -1 : 1;
            double sx = att.scaleX * fx, sy = att.scaleY * fy;
            const double wsx = bone.getWorldScaleX(), wsy = bone.getWorldScaleY();
            // A quarter turn lays the picture's width along the bone's y axis: bone scales of 2
            // and 1 then multiply sx by 1 and sy by 2.
            if (e->quarterTurned) {
                sx *= wsy;
                sy *= wsx;
            } else {
                sx *= wsx;
                sy *= wsy;
            }
            // The bone's world rotation without the skeleton's mirroring, which the flips carry.
            const double worldRotation = std::atan2(bone.c * fy, bone.a * fx) * kRadDeg;
            // The sign turns once for the display's downward y and once more for each flip, since
            // mirroring one axis reverses the sense of turning and mirroring both cancels out. A
            // world rotation of 30 and an attachment rotation of 15 give -45, or 45 with a single
            // flip.
            const double rot = -(worldRotation + att.rotation) * fx * fy;
            applyTransform(o, e->transform, x, y, sx, sy, rot);
        }
    }

    const skel::Color& k = color;
    const skel::Color& s = slot.color;
    const skel::Color& c = att.color;
    // Skeleton, slot and attachment colours multiply: alphas of 0.5, 0.5 and 1 give 0.25. This
    // runs for a still bone too, because colours can change without the pose.
    const float r = k.r * s.r * c.r, g = k.g * s.g * c.g, b = k.b * s.b * c.b, a = k.a * s.a * c.a;
    if (o.isGroup())
        applyColourToChildren(static_cast<eng::Group&>(o), e->children, r, g, b, a);
    else
        applyColour(o, e->colour, r, g, b, a);
    // The raw pointer serves this pass only; the cache record owns the object, and the stack is
    // cleared at the start of the next pass.
    stack_.push_back(&o);
}

// A slot keeps a single mesh, unlike its region images, which are cached per attachment. Switching
// between two mesh attachments therefore calls createMesh each time, unless modifyMesh accepts the
// change.
void BoundSkeleton::showMesh(skel::Slot& slot, SlotImages& rec, const skel::MeshAttachment& att) {
    // The failure is remembered for this attachment until the slot meets another mesh attachment.
    if (rec.meshFailed && rec.meshAttachment == &att) return;
    const int n = att.vertexCount();
    // Must hold an x and a y for each vertex before computeWorldVertices writes through the bare
    // pointer.
    worldScratch_.resize(static_cast<size_t>(2 * n));
    att.computeWorldVertices(slot, worldScratch_.data());
    vertexScratch_.resize(static_cast<size_t>(n));
    uvScratch_.resize(static_cast<size_t>(n));
    const auto& uv = att.uvs();
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        // Vertex 1 is read from elements 2 and 3. Positions have their y negated for the display,
        // while the UVs pass through unchanged.
        vertexScratch_[i] = {worldScratch_[2 * i], -worldScratch_[2 * i + 1]};
        uvScratch_[i] = {uv[2 * i], uv[2 * i + 1]};
    }
    const MeshParams params{&att.triangles, &vertexScratch_, &uvScratch_};

    bool fresh = !rec.mesh || rec.meshAttachment != &att;
    // A changer that answers true must have set UVs and triangles itself, since only the vertices
    // are replaced afterwards. The colour record stays valid because the object is the same.
    if (fresh && rec.mesh && modifyMesh && modifyMesh(*rec.mesh, att, params)) {
        fresh = false;
        rec.meshAttachment = &att;
    }
    if (fresh) {
        if (rec.mesh) rec.mesh->removeSelf();
        rec.meshAttachment = &att;
        // Nothing has been applied to the new mesh yet; an empty record makes applyColour write
        // both tint and alpha.
        rec.meshColour = {};
        // Set before the maker runs and cleared only on success, so a maker that throws also
        // counts as failed.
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
        // The vertices already carry the bones' world pose, so the mesh object's own position,
        // scale and rotation are never written here and keep what other code gave them.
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

// ---------------------------------------------------------------- texture atlases

std::shared_ptr<SkelAtlas> SkelAtlas::read(const std::string& path,
                                           std::optional<std::filesystem::path> base) {
    const std::filesystem::path dir =
        base ? *base : std::filesystem::path(eng::Textures::instance().resourceDir());
    // A name that joinPath turns down ends in the same log line and null result as an unreadable
    // file.
    auto file = eng::joinPath(dir, path);
    auto text = file ? eng::readText(*file) : std::nullopt;
    if (!text) {
        eng::log("atlas " + path + ": cannot read the file");
        return nullptr;
    }
    // For `ui/hero.atlas` the page pictures are looked for in `ui`, not in `dir` itself.
    return fromText(*text, file->parent_path(), path);
}

// Sorts the regions into one frame list per page, then makes one sheet per page; a single missing
// page gives up the whole atlas. `frames` runs parallel to `atlas.regions` and `sheets` to
// `atlas.pages`, and the lookups below depend on that order.
std::shared_ptr<SkelAtlas> SkelAtlas::fromText(const std::string& text,
                                               const std::filesystem::path& folder,
                                               const std::string& name) {
    std::string error;
    auto parsed = skel::Atlas::parse(text, &error);
    if (!parsed) {
        eng::log("atlas " + name + ": cannot read: " + error);
        return nullptr;
    }
    auto out = std::make_shared<SkelAtlas>();
    out->atlas = std::move(*parsed);
    std::vector<std::vector<eng::SheetFrame>> perPage(out->atlas.pages.size());
    for (const auto& r : out->atlas.regions) {
        eng::SheetFrame f{double(r.x), double(r.y), double(r.packedWidth()),
                          double(r.packedHeight())};
        // A picture packed without its empty border keeps its place in the original (the
        // atlas counts the offset from the bottom-left).
        if (r.degrees == 0 && (r.width != r.originalWidth || r.height != r.originalHeight)) {
            f.sourceX = double(r.offsetX);
            // Turns the offset from the bottom into one from the top: an original height of 100, a
            // packed picture 60 high and offsetY 10 give 100 - 60 - 10 = 30.
            f.sourceY = double(r.originalHeight - r.height - r.offsetY);
            f.sourceWidth = double(r.originalWidth);
            f.sourceHeight = double(r.originalHeight);
        }
        auto& frames = perPage[static_cast<size_t>(r.page)];
        frames.push_back(f);
        // The size after the push is the 1-based frame number. Numbering restarts on each page, so
        // a frame number is meaningful only together with its region's page.
        out->frames.push_back(static_cast<int>(frames.size()));
    }
    for (size_t i = 0; i < out->atlas.pages.size(); ++i) {
        const auto& page = out->atlas.pages[i];
        auto picture = eng::joinPath(folder, page.name);
        auto sheet = picture ? eng::ImageSheet::create(picture->string(), perPage[i], page.width,
                                                       page.height)
                             : nullptr;
        if (!sheet) {
            eng::log("atlas " + name + ": the page picture \"" + page.name + "\" is missing");
            return nullptr;
        }
        // The texture stays unsmoothed only when both filters are Nearest; any other filter in
        // either place makes it smooth.
        eng::Textures::instance().setSmooth(sheet->texture(),
                                            page.minFilter != skel::TextureFilter::Nearest ||
                                                page.magFilter != skel::TextureFilter::Nearest);
        out->sheets.push_back(std::move(sheet));
    }
    return out;
}

const skel::AtlasRegion* SkelAtlas::region(const std::string& name) const {
    return atlas.findRegion(name);
}

// Blends the rectangle's four page corners, so a turned region needs only another corner order and
// no formula of its own.
eng::Point SkelAtlas::pageUV(const skel::AtlasRegion& r, double u, double v) const {
    // The packed rectangle's corners, top-left round to bottom-left; a region packed turned by
    // 90 degrees has its picture's top-left corner at the rectangle's bottom-left, and so on.
    const double x0 = r.x, y0 = r.y, x1 = r.x + r.packedWidth(), y1 = r.y + r.packedHeight();
    const eng::Point corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const int turn = r.degrees / 90;
    // For 90 degrees `turn` is 1 and corner(0) is corners[3], the bottom-left. Adding 4 is needed
    // because -1 % 4 is -1 in C++.
    auto corner = [&](int k) { return corners[((k - turn) % 4 + 4) % 4]; };
    const eng::Point ul = corner(0), ur = corner(1), br = corner(2), bl = corner(3);
    // The four weights add up to 1: between x 10 and x 30, u = 0.5 gives 20.
    const double px =
        ul.x * (1 - u) * (1 - v) + ur.x * u * (1 - v) + br.x * u * v + bl.x * (1 - u) * v;
    const double py =
        ul.y * (1 - u) * (1 - v) + ur.y * u * (1 - v) + br.y * u * v + bl.y * (1 - u) * v;
    const auto& page = atlas.pages[static_cast<size_t>(r.page)];
    const auto& info =
        eng::Textures::instance().info(sheets[static_cast<size_t>(r.page)]->texture());
    // Region coordinates are in the description's pixels, so its page size is the right divisor
    // even for a picture stored at another size. The texture's size is used when none is given,
    // and is at least 1 to avoid dividing by zero.
    const double pw = page.width > 0 ? page.width : std::max(1, info.width);
    const double ph = page.height > 0 ? page.height : std::max(1, info.height);
    return {px / pw, py / ph};
}

eng::ObjectPtr SkelAtlas::newImage(const skel::RegionAttachment& att) const {
    // The lookup uses the attachment's path, whereas the default makers build a file name from its
    // name.
    const skel::AtlasRegion* r = region(att.path);
    if (!r) return nullptr;
    // Works because the region pointer points into `atlas.regions` itself; the index then selects
    // the matching entry of `frames`.
    const size_t index = static_cast<size_t>(r - atlas.regions.data());
    const auto& sheet = *sheets[static_cast<size_t>(r->page)];
    // The attachment's own size, which the picture fills (an atlas may be packed smaller).
    const double ow = r->originalWidth, oh = r->originalHeight;
    const double w = att.width > 0 ? att.width : ow, h = att.height > 0 ? att.height : oh;
    if (r->degrees == 0) return sheet.newImageRect(nullptr, frames[index], w, h);
    auto mesh = std::make_shared<eng::Mesh>();
    mesh->texture = sheet.texture();
    const double sx = ow > 0 ? w / ow : 1, sy = oh > 0 ? h / oh : 1;
    // An original width of 100 trimmed to 60 with offsetX 10, shown 200 wide, has sx = 2, left =
    // (-50 + 10) * 2 = -80 and right = -80 + 120 = 40. The trimmed border thus still counts
    // towards the centre.
    const double left = (-ow / 2 + r->offsetX) * sx;
    const double top = (-oh / 2 + (oh - r->height - r->offsetY)) * sy;
    const double right = left + r->width * sx, bottom = top + r->height * sy;
    mesh->vertices = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    // Listed in the same corner order as the vertices; pageUV undoes the packing turn, so the
    // picture appears upright.
    mesh->uvs = {pageUV(*r, 0, 0), pageUV(*r, 1, 0), pageUV(*r, 1, 1), pageUV(*r, 0, 1)};
    mesh->indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

std::shared_ptr<eng::Mesh> SkelAtlas::newMesh(const skel::MeshAttachment& att,
                                              const MeshParams& params) const {
    const skel::AtlasRegion* r = region(att.path);
    // Null makes showMesh record the attachment as failed.
    if (!r || !params.vertices || !params.triangles) return nullptr;
    auto mesh = std::make_shared<eng::Mesh>();
    mesh->texture = sheets[static_cast<size_t>(r->page)]->texture();
    mesh->vertices = *params.vertices;
    mesh->indices.assign(params.triangles->begin(), params.triangles->end());
    const auto& uv = att.uvs();
    mesh->uvs.reserve(uv.size() / 2);
    // The attachment's UVs run over its region, so each pair is mapped to the page; used directly
    // they would address the whole page. An odd value at the end is ignored.
    for (size_t i = 0; i + 1 < uv.size(); i += 2) mesh->uvs.push_back(pageUV(*r, uv[i], uv[i + 1]));
    return mesh;
}

void SkelAtlas::applyTo(BoundSkeleton& skeleton) const {
    // The makers share ownership, so the atlas lives as long as a skeleton still draws from it.
    // The atlas must itself be held by a shared_ptr, as those from `read` and `fromText` are, or
    // shared_from_this throws.
    std::shared_ptr<const SkelAtlas> self = shared_from_this();
    skeleton.createImage = [self](const skel::RegionAttachment& att, const skel::Slot&) {
        return self->newImage(att);
    };
    skeleton.createMesh = [self](const skel::MeshAttachment& att, const MeshParams& p) {
        return self->newMesh(att, p);
    };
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
    // Recognised by comparing pointers, so it must remain one and the same object. Each
    // BoundSkeleton keeps the address of this static, which is never reassigned.
    static const eng::ObjectPtr marker = std::make_shared<eng::Group>();
    return marker;
}

}  // namespace ql
