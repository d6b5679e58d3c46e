#pragma once
// Animations: keyed timelines over bones and slots, with linear, stepped and
// Bézier curves between keys.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/skeleton/skeleton_data.h"

namespace eng::skel {

class Skeleton;

// How a timeline's value meets the value a property already holds.
//   Setup:   value = setup + (keyed - setup) * alpha   (the bottom layer)
//   Add:     value += (keyed - setup) * alpha          (second half of a cross-fade)
//   Current: value += (keyed - value) * alpha          (layers above the bottom track)
enum class MixBlend { Setup, Add, Current };

// The property a timeline drives; mixing asks whether two animations key the same one.
struct TimelineTarget {
    enum Kind : std::uint8_t {
        Rotate,
        Translate,
        Scale,
        Shear,
        Color,
        Attachment,
        DrawOrder,
        IkConstraint,
        Deform
    };
    Kind kind;
    int index;  // bone, slot or IK constraint index; 0 for the draw order
    bool discrete() const { return kind == Attachment || kind == DrawOrder; }
};

class Timeline {
public:
    virtual ~Timeline() = default;
    virtual void apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const = 0;
    virtual TimelineTarget target() const = 0;
    virtual float duration() const = 0;
    // Puts the driven property back to its set-up value.
    virtual void resetToSetup(Skeleton& skeleton) const = 0;
};

// Keys of `Values` numbers each, with a curve from every key to the next.
class CurveTimeline : public Timeline {
public:
    static constexpr int kBezierSegments = 16;

    explicit CurveTimeline(int frameCount, int values);
    int frameCount() const { return frameCount_; }
    float duration() const override;

    void setFrame(int frame, float time, const float* values);
    void setLinear(int frame);
    void setStepped(int frame);
    // Control points of a cubic Bézier from (0, 0) to (1, 1); x values are clamped to 0..1.
    void setCurve(int frame, float cx1, float cy1, float cx2, float cy2);
    // Progress 0..1 between key `frame` and the next, eased by that key's curve.
    float curvePercent(int frame, float percent) const;

protected:
    // Interpolated values at `time` into out[]; false before the first key.
    bool valuesAt(float time, float* out) const;

    int frameCount_;
    int values_;
    bool interpolateLinearly_ = true;  // false: angles, which turn the short way between keys
    std::vector<float> frames_;        // per key: time, values...
    std::vector<float> curves_;        // per key: type, then sample points (x, y)
};

class RotateTimeline final : public CurveTimeline {
public:
    RotateTimeline(int frameCount, int boneIndex) : CurveTimeline(frameCount, 1), bone_(boneIndex) {
        interpolateLinearly_ = false;
    }
    void apply(Skeleton&, float time, float alpha, MixBlend) const override;
    TimelineTarget target() const override { return {TimelineTarget::Rotate, bone_}; }
    void resetToSetup(Skeleton&) const override;

private:
    int bone_;
};

// Translate, scale and shear share one shape: two numbers per key.
class BonePairTimeline final : public CurveTimeline {
public:
    BonePairTimeline(TimelineTarget::Kind kind, int frameCount, int boneIndex)
        : CurveTimeline(frameCount, 2), kind_(kind), bone_(boneIndex) {}
    void apply(Skeleton&, float time, float alpha, MixBlend) const override;
    TimelineTarget target() const override { return {kind_, bone_}; }
    void resetToSetup(Skeleton&) const override;

private:
    TimelineTarget::Kind kind_;
    int bone_;
};

class ColorTimeline final : public CurveTimeline {
public:
    ColorTimeline(int frameCount, int slotIndex) : CurveTimeline(frameCount, 4), slot_(slotIndex) {}
    void apply(Skeleton&, float time, float alpha, MixBlend) const override;
    TimelineTarget target() const override { return {TimelineTarget::Color, slot_}; }
    void resetToSetup(Skeleton&) const override;

private:
    int slot_;
};

// An IK constraint's mix and bend direction (+1 or -1, taken from the key at or before the time).
class IkConstraintTimeline final : public CurveTimeline {
public:
    IkConstraintTimeline(int frameCount, int constraintIndex)
        : CurveTimeline(frameCount, 2), constraint_(constraintIndex) {}
    void apply(Skeleton&, float time, float alpha, MixBlend) const override;
    TimelineTarget target() const override { return {TimelineTarget::IkConstraint, constraint_}; }
    void resetToSetup(Skeleton&) const override;

private:
    int constraint_;  // index into SkeletonData::ikConstraints
};

// Keyed vertices of one vertex attachment of one slot: the slot's deform while the slot shows
// that attachment (or a linked mesh that borrows its deform keys).
class DeformTimeline final : public CurveTimeline {
public:
    DeformTimeline(int frameCount, int slotIndex, const VertexAttachment& attachment)
        : CurveTimeline(frameCount, 0), slot_(slotIndex), attachment_(&attachment) {
        keyed_.resize(static_cast<std::size_t>(frameCount_));
    }
    // `vertices` holds attachment.deformLength() numbers.
    void setVertices(int frame, std::vector<float> vertices);
    void apply(Skeleton&, float time, float alpha, MixBlend) const override;
    TimelineTarget target() const override { return {TimelineTarget::Deform, slot_}; }
    void resetToSetup(Skeleton&) const override;

private:
    int slot_;
    const VertexAttachment* attachment_;
    std::vector<std::vector<float>> keyed_;
    mutable std::vector<float> scratch_;
};

class AttachmentTimeline final : public Timeline {
public:
    explicit AttachmentTimeline(int slotIndex) : slot_(slotIndex) {}
    void addFrame(float time, std::string attachmentName);  // empty name: the slot shows nothing
    void apply(Skeleton&, float time, float alpha, MixBlend) const override;
    TimelineTarget target() const override { return {TimelineTarget::Attachment, slot_}; }
    float duration() const override { return times_.empty() ? 0 : times_.back(); }
    void resetToSetup(Skeleton&) const override;

private:
    int slot_;
    std::vector<float> times_;
    std::vector<std::string> names_;
};

class DrawOrderTimeline final : public Timeline {
public:
    // `order` lists slot indices back to front; empty means the set-up order.
    void addFrame(float time, std::vector<int> order);
    void apply(Skeleton&, float time, float alpha, MixBlend) const override;
    TimelineTarget target() const override { return {TimelineTarget::DrawOrder, 0}; }
    float duration() const override { return times_.empty() ? 0 : times_.back(); }
    void resetToSetup(Skeleton&) const override;

private:
    std::vector<float> times_;
    std::vector<std::vector<int>> orders_;
};

// Events are not a pose: the animation state collects them as time passes.
class EventTimeline {
public:
    void addEvent(Event event);  // keep in time order
    // Events with lastTime < time <= now, in order.
    void collect(float lastTime, float now, std::vector<const Event*>& out) const;
    float duration() const { return events_.empty() ? 0 : events_.back().time; }
    const std::vector<Event>& events() const { return events_; }

private:
    std::vector<Event> events_;
};

class Animation {
public:
    Animation(std::string name, std::vector<std::unique_ptr<Timeline>> timelines,
              EventTimeline events, int boneCount, int slotCount, int ikCount = 0);

    const std::string& name() const { return name_; }
    float duration() const { return duration_; }
    const std::vector<std::unique_ptr<Timeline>>& timelines() const { return timelines_; }
    const EventTimeline& eventTimeline() const { return events_; }

    // Poses the skeleton at `time` (wrapped when looping).
    void apply(Skeleton& skeleton, float time, bool loop, float alpha = 1,
               MixBlend blend = MixBlend::Setup) const;
    // Events fired while the track time goes from lastTime (exclusive; negative before the first
    // step) to now: each event at most once per pass over the animation.
    void collectEvents(float lastTime, float now, bool loop, std::vector<const Event*>& out) const;

    bool keys(TimelineTarget target) const;
    // Track time -> animation time.
    float localTime(float trackTime, bool loop) const;

private:
    std::string name_;
    std::vector<std::unique_ptr<Timeline>> timelines_;
    EventTimeline events_;
    float duration_ = 0;
    std::vector<std::uint16_t> boneKeys_;  // bit per bone property kind
    std::vector<std::uint16_t> slotKeys_;
    std::vector<bool> ikKeys_;
    bool drawOrderKeyed_ = false;
};

}  // namespace eng::skel
