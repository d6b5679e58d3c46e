#pragma once
// Plays animations on a skeleton: tracks (higher tracks layer over lower ones),
// queued animations, cross-fades ("mixes") with durations set per pair of
// animations by code, and listeners for start, complete, end and events.
//
// Listener calls never happen in the middle of a state change: they are queued
// and delivered at the end of the public call that caused them (update,
// setAnimation, ...). A listener may change the state, even destroy it.

#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/skeleton/animation.h"
#include "engine/skeleton/skeleton_data.h"

namespace eng::skel {

class Skeleton;

// Mix durations shared by every state made for one skeleton data.
class AnimationStateData {
public:
    explicit AnimationStateData(std::shared_ptr<const SkeletonData> skeletonData);

    const SkeletonData& skeletonData() const { return *skeletonData_; }
    const std::shared_ptr<const SkeletonData>& skeletonDataPtr() const { return skeletonData_; }

    // Used for every pair without its own duration; 0 cuts without a mix.
    float defaultMix = 0;

    // False (and a log line) when either name is not an animation of the skeleton.
    bool setMix(std::string_view fromName, std::string_view toName, float duration);
    void setMix(const Animation* from, const Animation* to, float duration);
    float getMix(const Animation* from, const Animation* to) const;

private:
    std::shared_ptr<const SkeletonData> skeletonData_;
    std::map<std::pair<const Animation*, const Animation*>, float> mixes_;
};

struct AnimationListeners {
    std::function<void(int track)> onStart;
    std::function<void(int track)> onEnd;  // the entry will not be applied again
    std::function<void(int track, int loopCount)> onComplete;
    std::function<void(int track, const Event& event)> onEvent;
};

class TrackEntry {
public:
    int trackIndex() const { return track_; }
    const Animation* animation() const { return animation_; }
    bool loop = false;
    float timeScale = 1;
    float alpha = 1;
    // Time on this track: seconds since the entry started, times timeScale.
    // Negative while the entry waits for its delay.
    float time() const { return time_; }
    // Start, relative to the previous entry's track time, of a queued entry.
    float delay() const { return delay_; }
    float mixDuration = 0;
    float mixTime() const { return mixTime_; }
    // The entry this one fades in from, while the fade lasts.
    std::shared_ptr<TrackEntry> mixingFrom() const { return from_; }
    std::shared_ptr<TrackEntry> next() const { return next_; }
    bool isComplete() const;

    AnimationListeners listeners;

private:
    friend class AnimationState;
    int track_ = 0;
    const Animation* animation_ = nullptr;
    float time_ = 0;
    float lastTime_ = -1;  // track time of the previous step; negative before the first
    float delay_ = 0;
    float mixTime_ = 0;
    bool completed_ = false;
    bool ended_ = false;
    std::shared_ptr<TrackEntry> from_;
    std::shared_ptr<TrackEntry> next_;
};

class AnimationState {
public:
    explicit AnimationState(std::shared_ptr<AnimationStateData> data);
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    AnimationStateData& getData() { return *data_; }
    const std::shared_ptr<AnimationStateData>& dataPtr() const { return data_; }

    static constexpr int kMaxTracks = 32;

    // Replaces what the track plays (and its queue). Null and a log line for an
    // unknown animation or a track outside 0..kMaxTracks-1.
    std::shared_ptr<TrackEntry> setAnimationByName(int track, std::string_view name, bool loop);
    std::shared_ptr<TrackEntry> setAnimation(int track, const Animation* animation, bool loop);
    // Queues after the track's last entry. A delay <= 0 starts it when the last entry
    // ends (its next loop end when looping), earlier by the mix duration, plus delay.
    std::shared_ptr<TrackEntry> addAnimationByName(int track, std::string_view name, bool loop,
                                                   float delay = 0);
    std::shared_ptr<TrackEntry> addAnimation(int track, const Animation* animation, bool loop,
                                             float delay = 0);

    // Stops a track; the pose stays as it is.
    void clearTrack(int track);
    void clearTracks();
    std::shared_ptr<TrackEntry> getCurrent(int track) const;

    void update(float delta);
    void apply(Skeleton& skeleton);

    float timeScale = 1;
    // Called for every track, after the entry's own listeners.
    AnimationListeners listeners;

private:
    enum class Kind { Start, End, Complete, Event };
    struct Pending {
        Kind kind;
        std::shared_ptr<TrackEntry> entry;
        int loopCount = 0;
        Event event{};
    };

    std::shared_ptr<TrackEntry> makeEntry(int track, const Animation* animation, bool loop,
                                          const TrackEntry* last);
    void setCurrent(int track, std::shared_ptr<TrackEntry> entry);
    void advance(const std::shared_ptr<TrackEntry>& entry, float delta);
    void endEntry(const std::shared_ptr<TrackEntry>& entry);
    void queueReset(const Animation* animation);
    void drain();

    std::shared_ptr<AnimationStateData> data_;
    std::vector<std::shared_ptr<TrackEntry>> tracks_;
    std::vector<Pending> pending_;
    std::vector<const Animation*>
        resets_;  // animations that stopped; what they keyed goes back to set-up
    std::vector<const Event*> eventScratch_;
    bool draining_ = false;
    std::shared_ptr<bool> alive_;
};

}  // namespace eng::skel
