/*
 * Turns local bone poses into world matrices in skeleton space and keeps the slots' attachments in
 * step with the chosen skin. The constructor builds bones, then slots, then IK constraints, since
 * each stage holds pointers into the vectors filled before it. Animations or code change the local
 * values; updateWorldTransform then runs down the bone list, parents first, and lets the
 * constraints re-pose their bones from the fresh matrices. Constraint results go into the world
 * matrices and leave the local pose alone. Hit tests, coordinate conversions and getBounds read
 * those matrices, so they are as current as the last update.
 */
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

// Copies the setup pose into the local values. The world matrix keeps its identity defaults until
// the first updateWorldTransform.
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
    updateWorldTransformWith(x, y, rotation, scaleX, scaleY, shearX, shearY);
}

// The parent's world matrix must already be up to date. The arguments stand in for the local
// fields, which are neither read nor written here, so a constrained pose does not build up from
// one update to the next.
void Bone::updateWorldTransformWith(float lx, float ly, float lrot, float lsx, float lsy,
                                    float lshx, float lshy) {
    // The skeleton's mirroring as factors of 1 or -1. A root bone applies them directly and Normal
    // children inherit them through the parent's matrix; the other modes multiply them in at the
    // end.
    const float sx = skeleton_->flipX ? -1.f : 1.f;
    const float sy = skeleton_->flipY ? -1.f : 1.f;
    // The direction of the y axis: a quarter turn past the x axis, plus its own shear. With
    // rotation 30 and shearY 10 it points at 130 degrees, while shearX moves the x axis alone.
    const float rotationY = lrot + 90 + lshy;

    if (!parent_) {
        a = cosDeg(lrot + lshx) * lsx * sx;
        b = cosDeg(rotationY) * lsy * sx;
        c = sinDeg(lrot + lshx) * lsx * sy;
        d = sinDeg(rotationY) * lsy * sy;
        worldX = lx * sx + skeleton_->x;
        worldY = ly * sy + skeleton_->y;
        return;
    }

    float pa = parent_->a, pb = parent_->b, pc = parent_->c, pd = parent_->d;
    // The origin goes through the full parent matrix in each transform mode; the modes differ in
    // how they build a, b, c and d.
    worldX = pa * lx + pb * ly + parent_->worldX;
    worldY = pc * lx + pd * ly + parent_->worldY;

    switch (data_->transformMode) {
        case TransformMode::Normal: {
            const float la = cosDeg(lrot + lshx) * lsx, lb = cosDeg(rotationY) * lsy;
            const float lc = sinDeg(lrot + lshx) * lsx, ld = sinDeg(rotationY) * lsy;
            a = pa * la + pb * lc;
            b = pa * lb + pb * ld;
            c = pc * la + pd * lc;
            d = pc * lb + pd * ld;
            // Returns instead of breaking: the parent's matrix already carries the flip, and the
            // multiplication after the switch would apply it a second time.
            return;
        }
        case TransformMode::OnlyTranslation: {
            a = cosDeg(lrot + lshx) * lsx;
            b = cosDeg(rotationY) * lsy;
            c = sinDeg(lrot + lshx) * lsx;
            d = sinDeg(rotationY) * lsy;
            break;
        }
        case TransformMode::NoRotationOrReflection: {
            // Keep the parent's scale and shear but none of its rotation.
            float s = pa * pa + pc * pc, prx;
            // s is the squared length of the parent's x axis. Near zero it can't be divided by and
            // the axis has no usable direction, so the other branch takes the angle from the y
            // axis.
            if (s > 0.0001f) {
                // Rebuilds the y column from the x axis, with length |det| / |x axis|. For a
                // parent scaled 2 by 3 and turned 90 degrees, pa = 0, pb = -3, pc = 2, pd = 0 give
                // s = 6 / 4 = 1.5, pb = 3, pd = 0 and prx = 90. An unrotated child of scale 1 then
                // ends with a = 3, d = 2 and b = c = 0: stretched, but not turned.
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
            const float rx = lrot + lshx - prx, ry = lrot + lshy - prx + 90;
            const float la = cosDeg(rx) * lsx, lb = cosDeg(ry) * lsy;
            const float lc = sinDeg(rx) * lsx, ld = sinDeg(ry) * lsy;
            a = pa * la - pb * lc;
            b = pa * lb - pb * ld;
            c = pc * la + pd * lc;
            d = pc * lb + pd * ld;
            break;
        }
        case TransformMode::NoScale:
        case TransformMode::NoScaleOrReflection: {
            // Follow the parent's rotation with unit scale.
            const float cs = cosDeg(lrot), sn = sinDeg(lrot);
            // The child's x direction carried through the parent, with the skeleton flip divided
            // out because it is put back after the switch. The local rotation is used up here, so
            // la to ld below hold just shear and scale.
            float za = (pa * cs + pb * sn) / sx, zc = (pc * cs + pd * sn) / sy;
            float s = std::sqrt(za * za + zc * zc);
            // Normalises the axis; the guard leaves a collapsed parent axis near zero rather than
            // dividing by it.
            if (s > 0.00001f) s = 1 / s;
            za *= s;
            zc *= s;
            s = std::sqrt(za * za + zc * zc);
            // True when the parent chain mirrors beyond what the skeleton's own flips explain. A
            // parent with pa = -1 and pd = 1 in an unflipped skeleton has a determinant of -1, so
            // s becomes -1 and the y axis comes out as (0, 1): the mirror is kept.
            // NoScaleOrReflection skips this and gets (0, -1), a plain half turn.
            if (data_->transformMode == TransformMode::NoScale &&
                ((pa * pd - pb * pc < 0) != ((sx < 0) != (sy < 0))))
                s = -s;
            const float r = std::numbers::pi_v<float> / 2 + std::atan2(zc, za);
            const float zb = std::cos(r) * s, zd = std::sin(r) * s;
            const float la = cosDeg(lshx) * lsx, lb = cosDeg(90 + lshy) * lsy;
            const float lc = sinDeg(lshx) * lsx, ld = sinDeg(90 + lshy) * lsy;
            a = za * la + zb * lc;
            b = za * lb + zb * ld;
            c = zc * la + zd * lc;
            d = zc * lb + zd * ld;
            break;
        }
    }
    // Reached by the modes that broke out of the switch, whose matrices were built without the
    // skeleton's flip. sx scales the x row (a, b) and sy the y row (c, d).
    a *= sx;
    b *= sx;
    c *= sy;
    d *= sy;
}

// The angle of the world x axis, from -180 to 180. The y version measures the y axis, so an
// unrotated bone gives 0 here and 90 there.
float Bone::getWorldRotationX() const { return std::atan2(c, a) * kRadDeg; }
float Bone::getWorldRotationY() const { return std::atan2(d, b) * kRadDeg; }
bool Bone::worldFlipX() const { return skeleton_->flipX; }
bool Bone::worldFlipY() const { return skeleton_->flipY; }

// Applies the inverse of the 2x2 matrix after taking off the origin. A bone scaled to zero on one
// axis has no inverse and yields (0, 0).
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

// Sets the colour but no attachment; the skeleton's constructor fills that in through
// setSlotsToSetupPose once the slots exist.
Slot::Slot(const SlotData& data, Bone& bone, Skeleton& skeleton)
    : data_(&data), bone_(&bone), skeleton_(&skeleton) {
    color = data.color;
}

// Clears the deform even when the attachment stays the same, unlike setAttachment. The name is
// looked up through the current skin, so the result depends on which skin is set.
void Slot::setToSetupPose() {
    color = data_->color;
    deform.clear();
    attachment_ = data_->attachmentName.empty()
                      ? nullptr
                      : skeleton_->getAttachment(data_->index, data_->attachmentName);
}

// ---------------------------------------------------------------------------
// IK constraints

namespace {

// Brings an angle into -180 up to but not including 180, so turns go the short way round: 190
// becomes -170, and 180 becomes -180.
float wrap180(float degrees) { return degrees - 360 * std::floor(degrees / 360 + 0.5f); }

// A world point in the space where `bone`'s local position lives: its parent's, or the
// skeleton's for a root bone.
void toParentSpace(const Bone& bone, float wx, float wy, float& lx, float& ly) {
    if (const Bone* p = bone.parent()) {
        p->worldToLocal(wx, wy, lx, ly);
        return;
    }
    // The inverse of the root branch in updateWorldTransformWith: take off the skeleton's
    // position, then undo the flip. Multiplying by -1 is its own inverse.
    const Skeleton& sk = bone.skeleton();
    lx = (wx - sk.x) * (sk.flipX ? -1.f : 1.f);
    ly = (wy - sk.y) * (sk.flipY ? -1.f : 1.f);
}

float angleOf(float x, float y) { return std::atan2(y, x) * kRadDeg; }

}  // namespace

// Stores pointers into the skeleton's bone vector, so the bones must be built before and must not
// move afterwards.
IkConstraint::IkConstraint(const IkConstraintData& data, Skeleton& skeleton)
    : mix(data.mix),
      bendDirection(data.bendDirection),
      data_(&data),
      target_(&skeleton.bones()[static_cast<std::size_t>(data.target)]) {
    for (int b : data.bones) bones_.push_back(&skeleton.bones()[static_cast<std::size_t>(b)]);
}

void IkConstraint::setToSetupPose() {
    mix = data_->mix;
    bendDirection = data_->bendDirection;
}

void IkConstraint::apply() {
    // With a mix of 0 the bones keep the world transforms that the plain bone pass gave them.
    if (mix == 0 || bones_.empty()) return;
    const float tx = target_->worldX, ty = target_->worldY;
    if (bones_.size() == 1)
        applyOne(*bones_[0], tx, ty);
    else
        applyTwo(*bones_[0], *bones_[1], tx, ty);
}

void IkConstraint::applyOne(Bone& bone, float tx, float ty) {
    float lx, ly;
    toParentSpace(bone, tx, ty, lx, ly);
    const float dx = lx - bone.x, dy = ly - bone.y;
    // A target on the bone's own origin gives no direction to turn to, so the pose is left as it
    // is.
    if (dx == 0 && dy == 0) return;
    // The bone's x axis, in its parent's space, turned onto the target: a linear map keeps
    // directions parallel, so in world space it points at the target too.
    float now = bone.rotation + bone.shearX;
    // A negative scaleX makes the bone's x axis point backwards, half a turn from its rotation.
    if (bone.scaleX < 0) now += 180;
    // Wrapping comes before mixing, so a partial mix follows the short way. From 170 to -170 the
    // raw difference of -340 becomes 20, and a mix of 0.5 turns the bone by 10.
    const float turn = wrap180(angleOf(dx, dy) - now) * mix;
    bone.updateWorldTransformWith(bone.x, bone.y, bone.rotation + turn, bone.scaleX, bone.scaleY,
                                  bone.shearX, bone.shearY);
}

void IkConstraint::applyTwo(Bone& parent, Bone& child, float tx, float ty) {
    // Everything in the parent's parent space, where turning the parent's local rotation turns
    // the whole arm by the same angle.
    float t[2], c[2], e[2], ew[2];
    toParentSpace(parent, tx, ty, t[0], t[1]);
    toParentSpace(parent, child.worldX, child.worldY, c[0], c[1]);
    // The tip of the arm lies at the child's length along its own x axis.
    child.localToWorld(child.data().length, 0, ew[0], ew[1]);
    toParentSpace(parent, ew[0], ew[1], e[0], e[1]);
    const float px = parent.x, py = parent.y;
    // Lengths are measured between transformed points rather than read from the data, so they
    // include the scale the bones have now.
    const float l1 = std::hypot(c[0] - px, c[1] - py), l2 = std::hypot(e[0] - c[0], e[1] - c[1]);
    const float d = std::hypot(t[0] - px, t[1] - py);
    // Without an upper arm, or with the target on the parent's origin, the triangle has no angle
    // to solve; the child alone turns to the target and the parent keeps its pose.
    if (l1 < 1e-4f || d < 1e-4f) {
        applyOne(child, tx, ty);
        return;
    }
    // The angle at the parent between the arm and the target line (law of cosines), on the side
    // the bend direction picks; an arm too short or too long reaches as far as it can.
    float armAngle = 0;
    if (l2 >= 1e-4f) {
        // Keeps the triangle solvable. With arms of 100 and 50 and a target at 200, reach becomes
        // 150 and the angle 0: a straight arm that stops short.
        const float reach = std::clamp(d, std::abs(l1 - l2), l1 + l2);
        const float cosA =
            std::clamp((l1 * l1 + reach * reach - l2 * l2) / (2 * l1 * reach), -1.f, 1.f);
        armAngle = std::acos(cosA) * kRadDeg;
    }
    // With both arms 100 and the target 100 away along x, cosA is 0.5 and armAngle 60, so a bend
    // direction of 1 sends the upper arm to -60 degrees and -1 sends it to 60.
    const float wantArm = angleOf(t[0] - px, t[1] - py) - bendDirection * armAngle;
    const float parentTurn = wrap180(wantArm - angleOf(c[0] - px, c[1] - py));

    // Where the elbow comes to lie, and the child's turn that then points its tip at the target.
    const float rad = parentTurn * kDegRad, cs = std::cos(rad), sn = std::sin(rad);
    const float ox = c[0] - px, oy = c[1] - py, fx = e[0] - c[0], fy = e[1] - c[1];
    // The elbow offset rotated by parentTurn around the parent's origin. In the example above it
    // lands at (50, -86.6), from where the target lies at 60 degrees.
    const float c1x = px + ox * cs - oy * sn, c1y = py + ox * sn + oy * cs;
    float childTurn = 0;
    if (l2 >= 1e-4f) {
        // The child is carried along by the parent's turn, so that is added to its present
        // direction first. If the arm began straight along x, the child turns by 60 - (0 - 60) =
        // 120.
        childTurn = wrap180(angleOf(t[0] - c1x, t[1] - c1y) - (angleOf(fx, fy) + parentTurn));
        // Turning the child's local rotation turns its tip the other way in a mirrored parent.
        if (parent.scaleX * parent.scaleY < 0) childTurn = -childTurn;
    }
    // The parent goes first because the child's update reads its parent's new world matrix. Both
    // turns are worked out for a full mix and scaled here.
    parent.updateWorldTransformWith(parent.x, parent.y, parent.rotation + parentTurn * mix,
                                    parent.scaleX, parent.scaleY, parent.shearX, parent.shearY);
    child.updateWorldTransformWith(child.x, child.y, child.rotation + childTurn * mix, child.scaleX,
                                   child.scaleY, child.shearX, child.shearY);
}

// ---------------------------------------------------------------------------

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
    // Children, slots and constraints hold the addresses of these bones, so the vector gets its
    // full size up front; growing later would leave those pointers dangling. The slots are
    // reserved for the same reason, as the draw order points at them.
    bones_.reserve(data_->bones.size());
    for (const auto& boneData : data_->bones) {
        // The parent's address is taken from the part already filled, which requires parents to
        // come before their children in the data.
        Bone* parent =
            boneData.parent >= 0 ? &bones_[static_cast<std::size_t>(boneData.parent)] : nullptr;
        bones_.emplace_back(boneData, *this, parent);
    }
    slots_.reserve(data_->slots.size());
    for (const auto& slotData : data_->slots)
        slots_.emplace_back(slotData, bones_[static_cast<std::size_t>(slotData.bone)], *this);
    drawOrder_.reserve(slots_.size());
    for (auto& slot : slots_) drawOrder_.push_back(&slot);
    // Constraints in their order; after each, the bones below the ones it turned follow them.
    std::vector<const IkConstraintData*> order;
    for (const auto& c : data_->ikConstraints) order.push_back(&c);
    // Sorts pointers, as the shared data is const. Being stable, it keeps constraints with equal
    // order values in the sequence the data lists them.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* l, const auto* r) { return l->order < r->order; });
    ik_.reserve(order.size());
    for (const IkConstraintData* c : order) {
        ik_.emplace_back(*c, *this);
        std::vector<bool> below(bones_.size(), false);
        for (int b : c->bones) below[static_cast<std::size_t>(b)] = true;
        // Parents come before children in the bone list, so one pass finds every descendant;
        // the constrained bones themselves are posed by the constraint.
        std::vector<Bone*> followers;
        for (auto& bone : bones_) {
            const int i = bone.data().index, p = bone.data().parent;
            if (below[static_cast<std::size_t>(i)] || p < 0 || !below[static_cast<std::size_t>(p)])
                continue;
            below[static_cast<std::size_t>(i)] = true;
            followers.push_back(&bone);
        }
        // Added even when empty, so that ikFollowers_[i] stays paired with ik_[i].
        ikFollowers_.push_back(std::move(followers));
    }
    setSlotsToSetupPose();
}

IkConstraint* Skeleton::findIkConstraint(std::string_view name) {
    for (auto& c : ik_)
        if (c.data().name == name) return &c;
    return nullptr;
}

void Skeleton::updateWorldTransform() {
    for (auto& bone : bones_) bone.updateWorldTransform();
    // Followers are updated before the next constraint runs, so a later constraint sees its target
    // and bones where the earlier ones moved them.
    for (std::size_t i = 0; i < ik_.size(); ++i) {
        ik_[i].apply();
        for (Bone* bone : ikFollowers_[i]) bone->updateWorldTransform();
    }
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

// Resets local values and constraint settings; the world matrices stay as they were until the next
// updateWorldTransform.
void Skeleton::setBonesToSetupPose() {
    for (auto& bone : bones_) bone.setToSetupPose();
    for (auto& c : ik_) c.setToSetupPose();
}

void Skeleton::setSlotsToSetupPose() {
    // Goes back to the data's slot order, undoing changes made to the draw order.
    drawOrder_.clear();
    for (auto& slot : slots_) {
        drawOrder_.push_back(&slot);
        slot.setToSetupPose();
    }
}

// The index found in the data also serves as the position in bones_, since the constructor adds
// one bone per entry in the same order. Slots work the same way.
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

// A null skin just drops the current one: slots go on showing what they show, and later lookups
// use the default skin.
void Skeleton::setSkin(const Skin* skin) {
    if (skin == skin_) return;
    if (skin) {
        if (skin_) {
            // Slots that show an attachment of the old skin take the new skin's namesake.
            skin_->forEach(
                [&](int slotIndex, const std::string& name, const Attachment& attachment) {
                    Slot& slot = slots_[static_cast<std::size_t>(slotIndex)];
                    // Compares the attachment itself, not its name, so slots that were given
                    // something else are left alone. Where the new skin has no namesake, the old
                    // attachment stays.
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

// Looks in the current skin, then the default one. A failed lookup returns before the slot is
// touched, so it keeps what it was showing.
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
    // Starts inside out, so the first vertex sets all four sides. The flag records whether there
    // was one; without it an empty skeleton would return infinities.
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
    // Counts what is attached, whatever its colour, so a fully transparent slot still widens the
    // box. Attachments other than regions and meshes are passed over.
    for (const Slot* slot : drawOrder_) {
        const Attachment* attachment = slot->getAttachment();
        if (!attachment) continue;
        if (attachment->type() == AttachmentType::Region) {
            float corners[8];
            static_cast<const RegionAttachment*>(attachment)
                ->computeWorldVertices(slot->bone(), corners);
            take(corners, 8);
        } else if (attachment->type() == AttachmentType::Mesh) {
            const auto* mesh = static_cast<const MeshAttachment*>(attachment);
            // One buffer serves all meshes, resized to two floats per vertex so that take never
            // reads values left by a larger mesh.
            scratch.resize(static_cast<std::size_t>(mesh->vertexCount()) * 2);
            mesh->computeWorldVertices(*slot, scratch.data());
            take(scratch.data(), scratch.size());
        }
    }
    if (!any) return std::nullopt;
    return box;
}

}  // namespace eng::skel
