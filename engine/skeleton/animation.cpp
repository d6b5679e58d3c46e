/*
 * Poses a skeleton from keyed timelines. Animation::apply turns track time into animation time and
 * passes it to its timelines in list order; each finds the keys around that time and writes its
 * property, mixing by alpha and blend except for attachments and draw order, which simply switch.
 * Events stay outside the pose: collectEvents gathers those lying between two track times. Keys
 * and events must be stored in time order, because the searches and durations rely on it. A
 * timeline keeps no state per skeleton, but a deform timeline has a shared scratch buffer, so it
 * must not be applied on two threads at once.
 */
#include "engine/skeleton/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/skeleton/skeleton.h"

namespace eng::skel {

namespace {

constexpr int kCurveLinear = 0, kCurveStepped = 1, kCurveBezier = 2;
// One type number, then 15 sampled (x, y) points, which makes 31 floats per key. The end points
// (0, 0) and (1, 1) are implied and not stored.
constexpr int kCurveStride = 1 + 2 * (CurveTimeline::kBezierSegments - 1);

// Degrees into -180..180, so that a change turns the short way round.
float wrapDegrees(float r) { return r - 360 * std::floor(r / 360 + 0.5f); }

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// With current 10, set-up 2, keyed 6 and alpha 0.5, Setup gives 4, Add gives 12 and Current gives
// 8. Only Setup ignores what the property held before, so it can be repeated without drift.
float blendValue(float current, float setup, float keyed, float alpha, MixBlend blend) {
    switch (blend) {
        case MixBlend::Setup:
            return setup + (keyed - setup) * alpha;
        case MixBlend::Add:
            return current + (keyed - setup) * alpha;
        case MixBlend::Current:
            return current + (keyed - current) * alpha;
    }
    return keyed;
}

}  // namespace

// ---------------------------------------------------------------------------

CurveTimeline::CurveTimeline(int frameCount, int values)
    : frameCount_(std::max(frameCount, 0)),
      values_(values),
      frames_(static_cast<std::size_t>(frameCount_ * (1 + values)), 0.f),
      curves_(static_cast<std::size_t>(frameCount_ * kCurveStride), 0.f) {}

float CurveTimeline::duration() const {
    return frameCount_ == 0 ? 0
                            : frames_[static_cast<std::size_t>((frameCount_ - 1) * (1 + values_))];
}

// The frame must lie in 0..frameCount - 1, and `values` must hold values_ numbers. With values_ at
// 0, as deform timelines have it, only the time is stored and the pointer is never read.
void CurveTimeline::setFrame(int frame, float time, const float* values) {
    float* f = &frames_[static_cast<std::size_t>(frame * (1 + values_))];
    f[0] = time;
    for (int i = 0; i < values_; ++i) f[1 + i] = values[i];
}

// The curve table starts zeroed, which already means linear, so this call matters only for a key
// that was given another curve before.
void CurveTimeline::setLinear(int frame) {
    curves_[static_cast<std::size_t>(frame * kCurveStride)] = kCurveLinear;
}

void CurveTimeline::setStepped(int frame) {
    curves_[static_cast<std::size_t>(frame * kCurveStride)] = kCurveStepped;
}

void CurveTimeline::setCurve(int frame, float cx1, float cy1, float cx2, float cy2) {
    // Only x is clamped. A y outside 0..1 is kept, so an eased value may overshoot either key.
    cx1 = clamp01(cx1);
    cx2 = clamp01(cx2);
    float* c = &curves_[static_cast<std::size_t>(frame * kCurveStride)];
    c[0] = kCurveBezier;
    // Sample the curve at even steps of its parameter; percentages are then read
    // off the polyline. With x clamped to 0..1 the samples rise monotonically in x.
    for (int i = 1; i < kBezierSegments; ++i) {
        // The weights are those of a cubic Bézier whose first point is 0, so that term drops out.
        // At i = 8, t is 0.5 and the weights are 0.375, 0.375 and 0.125; with cx1 = 0.25 and cx2 =
        // 0.75 the sample's x is 0.5.
        const float t = static_cast<float>(i) / kBezierSegments, u = 1 - t;
        const float w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        c[1 + 2 * (i - 1)] = w1 * cx1 + w2 * cx2 + w3;
        c[2 + 2 * (i - 1)] = w1 * cy1 + w2 * cy2 + w3;
    }
}

float CurveTimeline::curvePercent(int frame, float percent) const {
    percent = clamp01(percent);
    const float* c = &curves_[static_cast<std::size_t>(frame * kCurveStride)];
    const int type = static_cast<int>(c[0]);
    if (type == kCurveLinear) return percent;
    // A stepped key holds its value for its whole span; the jump comes when the search moves on to
    // the next key.
    if (type == kCurveStepped) return 0;
    float px = 0, py = 0;
    for (int i = 0; i < kBezierSegments - 1; ++i) {
        const float x = c[1 + 2 * i], y = c[2 + 2 * i];
        // The first sample at or beyond the wanted x closes the segment that holds it, and y is
        // read off in proportion. Where two samples share one x the segment is vertical, and
        // taking y directly avoids a division by zero.
        if (x >= percent) {
            return x > px ? py + (y - py) * (percent - px) / (x - px) : y;
        }
        px = x;
        py = y;
    }
    // Past the last stored sample, the final segment runs to the implied end point (1, 1).
    return 1 > px ? py + (1 - py) * (percent - px) / (1 - px) : 1;
}

// When this returns false `out` is left untouched, so callers fill it beforehand with the value
// that should hold before the first key.
bool CurveTimeline::valuesAt(float time, float* out) const {
    if (frameCount_ == 0) return false;
    const int stride = 1 + values_;
    if (time < frames_[0]) return false;
    const int last = frameCount_ - 1;
    // From the last key on its values hold. Returning here also guarantees that the search below
    // has a following key to interpolate towards.
    if (time >= frames_[static_cast<std::size_t>(last * stride)]) {
        for (int i = 0; i < values_; ++i)
            out[i] = frames_[static_cast<std::size_t>(last * stride + 1 + i)];
        return true;
    }
    // Last key at or before `time`.
    int lo = 0, hi = last;
    // The search keeps key lo at or before `time` and key hi after it, until they are neighbours.
    // With keys at 0, 1, 2, 3, 4 and time 2.5, lo moves to 2, then hi to 3.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (frames_[static_cast<std::size_t>(mid * stride)] <= time)
            lo = mid;
        else
            hi = mid;
    }
    const float* f0 = &frames_[static_cast<std::size_t>(lo * stride)];
    const float* f1 = f0 + stride;
    const float span = f1[0] - f0[0];
    const float percent = curvePercent(lo, span > 0 ? (time - f0[0]) / span : 1);
    for (int i = 0; i < values_; ++i) {
        float delta = f1[1 + i] - f0[1 + i];
        // From 170 to -170 degrees the plain difference is -340; wrapped it is 20, so the bone
        // turns through 180 and not back through 0. The result may pass 180, which callers wrap
        // again.
        if (!interpolateLinearly_) delta = wrapDegrees(delta);
        out[i] = f0[1 + i] + delta * percent;
    }
    return true;
}

// ---------------------------------------------------------------------------

void RotateTimeline::apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const {
    Bone& bone = skeleton.bones()[static_cast<std::size_t>(bone_)];
    const float setup = bone.data().rotation;
    float r = 0;  // keyed offset from the set-up rotation
    // Before the first key r stays 0, which means the set-up rotation: Setup blending restores it,
    // Add changes nothing and Current draws the bone towards it.
    valuesAt(time, &r);
    switch (blend) {
        case MixBlend::Setup:
            bone.rotation = setup + wrapDegrees(r) * alpha;
            break;
        case MixBlend::Add:
            bone.rotation += wrapDegrees(r) * alpha;
            break;
        case MixBlend::Current:
            // The whole difference is wrapped, not just the key. A bone at 350 with a target of 10
            // turns by 20, so alpha 0.5 gives 360 and not 180.
            bone.rotation += wrapDegrees(setup + r - bone.rotation) * alpha;
            break;
    }
}

void RotateTimeline::resetToSetup(Skeleton& skeleton) const {
    Bone& bone = skeleton.bones()[static_cast<std::size_t>(bone_)];
    bone.rotation = bone.data().rotation;
}

void BonePairTimeline::apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const {
    Bone& bone = skeleton.bones()[static_cast<std::size_t>(bone_)];
    const BoneData& setup = bone.data();
    // These defaults mean no change from the set-up: scale keys multiply it and the others are
    // added to it. A scale key of 1.5 on a set-up scale of 2 gives 3.
    float v[2] = {kind_ == TimelineTarget::Scale ? 1.f : 0.f,
                  kind_ == TimelineTarget::Scale ? 1.f : 0.f};
    valuesAt(time, v);
    float *px, *py, sx, sy;
    switch (kind_) {
        case TimelineTarget::Translate:
            px = &bone.x, py = &bone.y, sx = setup.x, sy = setup.y;
            v[0] += sx, v[1] += sy;
            break;
        case TimelineTarget::Scale:
            px = &bone.scaleX, py = &bone.scaleY, sx = setup.scaleX, sy = setup.scaleY;
            v[0] *= sx, v[1] *= sy;
            break;
        default:
            px = &bone.shearX, py = &bone.shearY, sx = setup.shearX, sy = setup.shearY;
            v[0] += sx, v[1] += sy;
            break;
    }
    *px = blendValue(*px, sx, v[0], alpha, blend);
    *py = blendValue(*py, sy, v[1], alpha, blend);
}

void BonePairTimeline::resetToSetup(Skeleton& skeleton) const {
    Bone& bone = skeleton.bones()[static_cast<std::size_t>(bone_)];
    const BoneData& setup = bone.data();
    switch (kind_) {
        case TimelineTarget::Translate:
            bone.x = setup.x, bone.y = setup.y;
            break;
        case TimelineTarget::Scale:
            bone.scaleX = setup.scaleX, bone.scaleY = setup.scaleY;
            break;
        default:
            bone.shearX = setup.shearX, bone.shearY = setup.shearY;
            break;
    }
}

void ColorTimeline::apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const {
    Slot& slot = skeleton.slots()[static_cast<std::size_t>(slot_)];
    const Color& setup = slot.data().color;
    // Colour keys are absolute, not offsets, so the set-up colour itself is the default before the
    // first key.
    float v[4] = {setup.r, setup.g, setup.b, setup.a};
    valuesAt(time, v);
    // Add can leave the valid range, hence the clamp: 0.8 + (1 - 0.5) * 1 is 1.3 and becomes 1.
    slot.color.r = clamp01(blendValue(slot.color.r, setup.r, v[0], alpha, blend));
    slot.color.g = clamp01(blendValue(slot.color.g, setup.g, v[1], alpha, blend));
    slot.color.b = clamp01(blendValue(slot.color.b, setup.b, v[2], alpha, blend));
    slot.color.a = clamp01(blendValue(slot.color.a, setup.a, v[3], alpha, blend));
}

void ColorTimeline::resetToSetup(Skeleton& skeleton) const {
    Slot& slot = skeleton.slots()[static_cast<std::size_t>(slot_)];
    slot.color = slot.data().color;
}

namespace {
// The skeleton's constraint made from constraint `index` of its data (they run in their order).
IkConstraint* constraintOf(Skeleton& skeleton, int index) {
    const auto& all = skeleton.data().ikConstraints;
    if (index < 0 || static_cast<std::size_t>(index) >= all.size()) return nullptr;
    // The skeleton's list may be ordered differently from the data, so a constraint is matched by
    // the address of its data record and not by position.
    for (auto& c : skeleton.ikConstraints())
        if (&c.data() == &all[static_cast<std::size_t>(index)]) return &c;
    return nullptr;
}
}  // namespace

void IkConstraintTimeline::apply(Skeleton& skeleton, float time, float alpha,
                                 MixBlend blend) const {
    IkConstraint* constraint = constraintOf(skeleton, constraint_);
    if (!constraint) return;
    const IkConstraintData& data = constraint->data();
    float v[2] = {data.mix, float(data.bendDirection)};
    // Before the first key only Setup acts, restoring mix and bend together; the other blends
    // leave the constraint as it is.
    if (!valuesAt(time, v)) {
        if (blend == MixBlend::Setup) constraint->setToSetupPose();
        return;
    }
    constraint->mix = blendValue(constraint->mix, data.mix, v[0], alpha, blend);
    // The bend is a choice, not a value to blend: the key at or before the time decides.
    const int stride = 1 + values_;
    // Starting at key 0 is valid because valuesAt has just confirmed that `time` is not before it.
    // The interpolated bend in v[1] goes unused.
    int key = 0;
    while (key + 1 < frameCount_ && frames_[static_cast<std::size_t>((key + 1) * stride)] <= time)
        ++key;
    // Any alpha above 0 switches the bend completely, while alpha 0 leaves it alone. Offset 2
    // skips the key's time and mix.
    if (alpha > 0)
        constraint->bendDirection =
            frames_[static_cast<std::size_t>(key * stride + 2)] < 0 ? -1 : 1;
}

void IkConstraintTimeline::resetToSetup(Skeleton& skeleton) const {
    if (IkConstraint* constraint = constraintOf(skeleton, constraint_))
        constraint->setToSetupPose();
}

// The key's time is set separately through setFrame. Every key needs its vertices before apply
// runs, since apply reads deformLength() numbers from the key it starts at.
void DeformTimeline::setVertices(int frame, std::vector<float> vertices) {
    keyed_[static_cast<std::size_t>(frame)] = std::move(vertices);
}

void DeformTimeline::apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const {
    Slot& slot = skeleton.slots()[static_cast<std::size_t>(slot_)];
    const Attachment* shown = slot.getAttachment();
    if (!shown ||
        (shown->type() != AttachmentType::Mesh && shown->type() != AttachmentType::BoundingBox))
        return;
    // The slot may be showing another attachment, whose vertices these keys do not fit. The type
    // test above must come first, because it is what makes this cast valid.
    if (static_cast<const VertexAttachment*>(shown)->deformSource() != attachment_) return;
    const std::size_t n = attachment_->deformLength();
    if (frameCount_ == 0 || time < frames_[0]) {
        // An empty deform stands for the set-up shape, so clearing is enough to reset it.
        if (blend == MixBlend::Setup) slot.deform.clear();
        return;
    }
    // The keyed vertices at `time`, between the keys around it.
    const int last = frameCount_ - 1;
    // With no values per key, frames_ holds just one time per key and is indexed without a stride.
    // At or after the last key, lo equals last and its vertices are used as they are.
    int lo = 0;
    while (lo < last && frames_[static_cast<std::size_t>(lo + 1)] <= time) ++lo;
    const std::vector<float>& a = keyed_[static_cast<std::size_t>(lo)];
    scratch_.assign(a.begin(), a.end());
    if (lo < last) {
        const std::vector<float>& b = keyed_[static_cast<std::size_t>(lo + 1)];
        const float t0 = frames_[static_cast<std::size_t>(lo)];
        const float span = frames_[static_cast<std::size_t>(lo + 1)] - t0;
        const float percent = curvePercent(lo, span > 0 ? (time - t0) / span : 1);
        for (std::size_t i = 0; i < n && i < b.size(); ++i) scratch_[i] += (b[i] - a[i]) * percent;
    }
    // The set-up: the attachment's own vertices, or no offsets for a weighted one.
    const bool weighted = attachment_->weighted();
    auto setup = [&](std::size_t i) { return weighted ? 0.f : attachment_->vertices[i]; };
    // A deform of another length, such as an empty one after a reset, is first filled with the
    // set-up. Add and Current then have a proper value to build on.
    if (slot.deform.size() != n) {
        slot.deform.resize(n);
        for (std::size_t i = 0; i < n; ++i) slot.deform[i] = setup(i);
    }
    for (std::size_t i = 0; i < n; ++i)
        slot.deform[i] = blendValue(slot.deform[i], setup(i), scratch_[i], alpha, blend);
}

void DeformTimeline::resetToSetup(Skeleton& skeleton) const {
    skeleton.slots()[static_cast<std::size_t>(slot_)].deform.clear();
}

// ---------------------------------------------------------------------------

namespace {
// Index of the last key at or before `time`; -1 before the first.
int keyAt(const std::vector<float>& times, float time) {
    // upper_bound finds the first key after `time`, and the one before it is wanted. With keys at
    // 0, 1, 2 and time 1 it finds index 2, giving 1; among keys with equal times the last one
    // wins.
    auto it = std::upper_bound(times.begin(), times.end(), time);
    return static_cast<int>(it - times.begin()) - 1;
}

void showAttachment(Skeleton& skeleton, Slot& slot, const std::string& name) {
    if (name.empty()) {
        slot.setAttachment(nullptr);
        return;
    }
    const Attachment* shown = slot.getAttachment();
    // A key holds over many frames, so the slot is left alone while it already shows an attachment
    // of that name.
    if (shown && shown->name() == name) return;
    slot.setAttachment(skeleton.getAttachment(slot.data().index, name));
}
}  // namespace

void AttachmentTimeline::addFrame(float time, std::string attachmentName) {
    times_.push_back(time);
    names_.push_back(std::move(attachmentName));
}

// Alpha and blend are ignored: a name cannot be half shown, so even a faint layer switches the
// slot completely. Callers can tell such timelines by TimelineTarget::discrete().
void AttachmentTimeline::apply(Skeleton& skeleton, float time, float, MixBlend) const {
    Slot& slot = skeleton.slots()[static_cast<std::size_t>(slot_)];
    const int i = keyAt(times_, time);
    showAttachment(skeleton, slot,
                   i < 0 ? slot.data().attachmentName : names_[static_cast<std::size_t>(i)]);
}

void AttachmentTimeline::resetToSetup(Skeleton& skeleton) const {
    Slot& slot = skeleton.slots()[static_cast<std::size_t>(slot_)];
    showAttachment(skeleton, slot, slot.data().attachmentName);
}

void DrawOrderTimeline::addFrame(float time, std::vector<int> order) {
    times_.push_back(time);
    orders_.push_back(std::move(order));
}

void DrawOrderTimeline::apply(Skeleton& skeleton, float time, float, MixBlend) const {
    const int i = keyAt(times_, time);
    if (i < 0 || orders_[static_cast<std::size_t>(i)].empty()) {
        resetToSetup(skeleton);
        return;
    }
    auto& slots = skeleton.slots();
    auto& drawOrder = skeleton.drawOrder();
    const auto& order = orders_[static_cast<std::size_t>(i)];
    // An order of {2, 0, 1} puts slot 2 at the back. The entries point into the skeleton's slots,
    // so each index must be valid and the slots must not move in memory afterwards. Positions
    // beyond a short order keep what they had.
    for (std::size_t k = 0; k < order.size() && k < drawOrder.size(); ++k)
        drawOrder[k] = &slots[static_cast<std::size_t>(order[k])];
}

void DrawOrderTimeline::resetToSetup(Skeleton& skeleton) const {
    auto& slots = skeleton.slots();
    auto& drawOrder = skeleton.drawOrder();
    for (std::size_t k = 0; k < slots.size() && k < drawOrder.size(); ++k) drawOrder[k] = &slots[k];
}

void EventTimeline::addEvent(Event event) { events_.push_back(std::move(event)); }

// Because lastTime is excluded and now included, consecutive steps neither repeat nor miss an
// event: one at time 1 fires in the step 0 to 1 and not in 1 to 2. The early break needs events in
// time order.
void EventTimeline::collect(float lastTime, float now, std::vector<const Event*>& out) const {
    for (const Event& event : events_) {
        if (event.time > now) break;
        if (event.time > lastTime) out.push_back(&event);
    }
}

// ---------------------------------------------------------------------------

Animation::Animation(std::string name, std::vector<std::unique_ptr<Timeline>> timelines,
                     EventTimeline events, int boneCount, int slotCount, int ikCount)
    : name_(std::move(name)),
      timelines_(std::move(timelines)),
      events_(std::move(events)),
      boneKeys_(static_cast<std::size_t>(std::max(boneCount, 0)), 0),
      slotKeys_(static_cast<std::size_t>(std::max(slotCount, 0)), 0),
      ikKeys_(static_cast<std::size_t>(std::max(ikCount, 0)), false) {
    // Events count towards the length, so one placed after the last key still falls within a
    // looping pass.
    duration_ = events_.duration();
    for (const auto& timeline : timelines_) {
        duration_ = std::max(duration_, timeline->duration());
        const TimelineTarget t = timeline->target();
        // Each kind gets its own bit: Scale is 2 and gives 4, while Deform is 8 and gives 256,
        // which is why the masks are 16 bits wide.
        const auto bit = static_cast<std::uint16_t>(1u << t.kind);
        switch (t.kind) {
            case TimelineTarget::Rotate:
            case TimelineTarget::Translate:
            case TimelineTarget::Scale:
            case TimelineTarget::Shear:
                // The index is used unchecked, so it must be below the bone count given; slot
                // indices below follow the same rule.
                boneKeys_[static_cast<std::size_t>(t.index)] |= bit;
                break;
            case TimelineTarget::Color:
            case TimelineTarget::Attachment:
            case TimelineTarget::Deform:
                slotKeys_[static_cast<std::size_t>(t.index)] |= bit;
                break;
            case TimelineTarget::DrawOrder:
                drawOrderKeyed_ = true;
                break;
            case TimelineTarget::IkConstraint:
                // An index at or above ikCount, which defaults to 0, is not recorded: keys() then
                // answers false although the timeline is still applied.
                if (static_cast<std::size_t>(t.index) < ikKeys_.size())
                    ikKeys_[static_cast<std::size_t>(t.index)] = true;
                break;
        }
    }
}

bool Animation::keys(TimelineTarget t) const {
    const auto bit = static_cast<std::uint16_t>(1u << t.kind);
    // A negative index turns into a huge unsigned number, so the size tests below reject it too.
    const auto index = static_cast<std::size_t>(t.index);
    switch (t.kind) {
        case TimelineTarget::Rotate:
        case TimelineTarget::Translate:
        case TimelineTarget::Scale:
        case TimelineTarget::Shear:
            return index < boneKeys_.size() && (boneKeys_[index] & bit);
        case TimelineTarget::Color:
        case TimelineTarget::Attachment:
        case TimelineTarget::Deform:
            return index < slotKeys_.size() && (slotKeys_[index] & bit);
        case TimelineTarget::DrawOrder:
            return drawOrderKeyed_;
        case TimelineTarget::IkConstraint:
            return index < ikKeys_.size() && ikKeys_[index];
    }
    return false;
}

float Animation::localTime(float trackTime, bool loop) const {
    // With a duration of 2, track time 5 becomes 1 and exactly 2 becomes 0, so a loop never shows
    // its end time. Without looping the time passes through unchanged and the timelines hold their
    // last keys.
    if (loop && duration_ > 0) return std::fmod(std::max(trackTime, 0.f), duration_);
    return trackTime;
}

void Animation::apply(Skeleton& skeleton, float time, bool loop, float alpha,
                      MixBlend blend) const {
    const float t = localTime(time, loop);
    // List order matters: a deform timeline checks which attachment its slot shows, so an
    // attachment timeline for that slot must come earlier to count in the same call.
    for (const auto& timeline : timelines_) timeline->apply(skeleton, t, alpha, blend);
}

void Animation::collectEvents(float lastTime, float now, bool loop,
                              std::vector<const Event*>& out) const {
    if (events_.events().empty() || now < 0) return;
    if (!loop || duration_ <= 0) {
        events_.collect(lastTime, now, out);
        return;
    }
    // Before the first step the lower bound is -1, so that an event at time 0 passes the exclusive
    // test and fires.
    float lastLoop = 0, lastLocal = -1;
    if (lastTime >= 0) {
        lastLoop = std::floor(lastTime / duration_);
        lastLocal = lastTime - lastLoop * duration_;
    }
    const float nowLoop = std::floor(now / duration_);
    const float nowLocal = now - nowLoop * duration_;
    if (nowLoop == lastLoop) {
        events_.collect(lastLocal, nowLocal, out);
    } else {
        // However much time passed, each event fires at most once per step:
        // at the end of the pass that was under way and in the pass now begun.
        events_.collect(lastLocal, duration_, out);
        // With a duration of 2, a step from 1.5 to 6.3 collects events after 1.5 up to 2, then
        // those from 0 to 0.3; the two full passes between are skipped. The -1 lets an event at
        // time 0 fire again.
        events_.collect(-1, nowLocal, out);
    }
}

}  // namespace eng::skel
