/*
 * Moves animation clocks along on numbered tracks, fades one animation into the next and poses a
 * skeleton from the result. Setting or queueing an animation makes a track entry; update advances
 * the current entries and those they fade from, and promotes queued entries whose start has come.
 * Apply then turns these clocks into a pose, so a frame calls update first and apply second.
 * Notices for listeners gather in one pending list while tracks change, and drain delivers them
 * once the change is finished. Animations that were replaced or faded out are remembered until the
 * next apply, which undoes what they keyed before it poses.
 */
#include "engine/skeleton/animation_state.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/skeleton/skeleton.h"

namespace eng::skel {

AnimationStateData::AnimationStateData(std::shared_ptr<const SkeletonData> skeletonData)
    : skeletonData_(std::move(skeletonData)) {}

bool AnimationStateData::setMix(std::string_view fromName, std::string_view toName,
                                float duration) {
    const Animation* from = skeletonData_->findAnimation(fromName);
    const Animation* to = skeletonData_->findAnimation(toName);
    if (!from || !to) {
        eng::log("skeleton " + skeletonData_->name + ": cannot mix \"" + std::string(fromName) +
                 "\" to \"" + std::string(toName) + "\": no such animation");
        return false;
    }
    setMix(from, to, duration);
    return true;
}

void AnimationStateData::setMix(const Animation* from, const Animation* to, float duration) {
    if (!from || !to) return;
    // The pair is ordered, so a mix from walk to run says nothing about run to walk. A stored 0
    // still counts as an entry: getMix finds it and returns a hard cut even when defaultMix is
    // positive.
    mixes_[{from, to}] = duration > 0 ? duration : 0;  // also turns NaN into "no mix"
}

float AnimationStateData::getMix(const Animation* from, const Animation* to) const {
    auto it = mixes_.find({from, to});
    if (it != mixes_.end()) return it->second;
    return defaultMix > 0 ? defaultMix : 0;
}

// A looping entry reports complete from the end of its first pass onwards, because its track time
// keeps growing and is not wrapped here.
bool TrackEntry::isComplete() const {
    return completed_ || (animation_ && time_ >= animation_->duration());
}

// ---------------------------------------------------------------------------

AnimationState::AnimationState(std::shared_ptr<AnimationStateData> data)
    : data_(std::move(data)), alive_(std::make_shared<bool>(true)) {}

// A drain in progress holds its own reference to this flag, so it can still read it after a
// listener has destroyed the state.
AnimationState::~AnimationState() { *alive_ = false; }

namespace {
bool trackInRange(int track, const SkeletonData& data) {
    if (track >= 0 && track < AnimationState::kMaxTracks) return true;
    eng::log("skeleton " + data.name + ": track " + std::to_string(track) + " is out of range");
    return false;
}
}  // namespace

std::shared_ptr<TrackEntry> AnimationState::setAnimationByName(int track, std::string_view name,
                                                               bool loop) {
    const Animation* animation = data_->skeletonData().findAnimation(name);
    // An unknown name returns before anything is changed, so the track keeps playing what it had,
    // queue included.
    if (!animation) {
        eng::log("skeleton " + data_->skeletonData().name + ": no animation \"" +
                 std::string(name) + "\"");
        return nullptr;
    }
    return setAnimation(track, animation, loop);
}

std::shared_ptr<TrackEntry> AnimationState::addAnimationByName(int track, std::string_view name,
                                                               bool loop, float delay) {
    const Animation* animation = data_->skeletonData().findAnimation(name);
    if (!animation) {
        eng::log("skeleton " + data_->skeletonData().name + ": no animation \"" +
                 std::string(name) + "\"");
        return nullptr;
    }
    return addAnimation(track, animation, loop, delay);
}

std::shared_ptr<TrackEntry> AnimationState::makeEntry(int track, const Animation* animation,
                                                      bool loop, const TrackEntry* last) {
    auto entry = std::make_shared<TrackEntry>();
    entry->track_ = track;
    entry->animation_ = animation;
    entry->loop = loop;
    // The duration is looked up once, when the entry is made. Later setMix calls do not reach this
    // entry, but a caller may change its public mixDuration before it becomes current. With no
    // predecessor there is nothing to fade from, hence 0.
    entry->mixDuration = last ? data_->getMix(last->animation_, animation) : 0;
    return entry;
}

std::shared_ptr<TrackEntry> AnimationState::setAnimation(int track, const Animation* animation,
                                                         bool loop) {
    if (!animation || !trackInRange(track, data_->skeletonData())) return nullptr;
    if (tracks_.size() <= static_cast<std::size_t>(track))
        tracks_.resize(static_cast<std::size_t>(track) + 1);
    const auto& current = tracks_[static_cast<std::size_t>(track)];
    auto entry = makeEntry(track, animation, loop, current.get());
    setCurrent(track, entry);
    drain();
    return entry;
}

std::shared_ptr<TrackEntry> AnimationState::addAnimation(int track, const Animation* animation,
                                                         bool loop, float delay) {
    if (!animation || !trackInRange(track, data_->skeletonData())) return nullptr;
    // A NaN or infinite delay would make the start comparison in update useless, so it is treated
    // as 0, which means "when the last entry ends".
    if (!std::isfinite(delay)) delay = 0;
    if (tracks_.size() <= static_cast<std::size_t>(track))
        tracks_.resize(static_cast<std::size_t>(track) + 1);
    auto last = tracks_[static_cast<std::size_t>(track)];
    if (!last) {
        auto entry = makeEntry(track, animation, loop, nullptr);
        // On an empty track the entry becomes current at once and its Start notice goes out now.
        // The delay is kept as negative time: with a delay of 0.5 the clock starts at -0.5, and
        // apply skips the entry until it reaches 0.
        entry->time_ = delay > 0 ? -delay : 0;
        setCurrent(track, entry);
        drain();
        return entry;
    }
    while (last->next_) last = last->next_;
    auto entry = makeEntry(track, animation, loop, last.get());
    // Turns a relative delay into a track time of the last entry. For a looping entry of duration
    // 1 at time 2.5, the next loop end is ceil(2.5) * 1 = 3; with a mix of 0.2 and a delay of 0
    // the new entry starts at 2.8, so the fade finishes as the loop does.
    if (delay <= 0) {
        const float duration = last->animation_->duration();
        float end = duration;
        if (last->loop && duration > 0 && last->time_ > 0)
            end = duration * std::ceil(last->time_ / duration);
        delay += end - entry->mixDuration;
    }
    entry->delay_ = delay;
    last->next_ = entry;
    return entry;
}

// By value: the entry may be one that the old entry's queue holds, which this releases.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void AnimationState::setCurrent(int track, std::shared_ptr<TrackEntry> entry) {
    // Makes the entry current and decides what it fades from. Taking the old entry's own source
    // away keeps a fade to two entries at most, so whichever is dropped is ended and its animation
    // queued for reset. End notices are queued before the new entry's Start.
    auto& slot = tracks_[static_cast<std::size_t>(track)];
    std::shared_ptr<TrackEntry> old = std::move(slot);
    slot = entry;
    if (old) {
        old->next_.reset();  // a replaced entry's queue never plays
        std::shared_ptr<TrackEntry> previous = std::move(old->from_);
        if (entry->mixDuration > 0) {
            entry->mixTime_ = 0;
            // With the old fade at 0.1 of 0.4 seconds the ratio is 0.25, so the source of that
            // fade is kept and the old entry dropped; from 0.5 on it is the other way round. The
            // check on mixDuration also guards the division.
            if (previous && old->mixDuration > 0 && old->mixTime_ / old->mixDuration < 0.5f) {
                // The old entry had barely faded in: fade from what it was fading from.
                entry->from_ = previous;
                endEntry(old);
                queueReset(old->animation_);
            } else {
                entry->from_ = old;
                if (previous) {
                    endEntry(previous);
                    queueReset(previous->animation_);
                }
            }
        } else {
            endEntry(old);
            queueReset(old->animation_);
            if (previous) {
                endEntry(previous);
                queueReset(previous->animation_);
            }
        }
    }
    pending_.push_back({Kind::Start, entry});
}

void AnimationState::clearTrack(int track) {
    if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return;
    // Moving the entry out first means listeners called by drain already find the track empty. No
    // reset is queued on this path, which is what leaves the pose as it stands.
    std::shared_ptr<TrackEntry> current = std::move(tracks_[static_cast<std::size_t>(track)]);
    if (!current) return;
    current->next_.reset();
    if (current->from_) endEntry(std::exchange(current->from_, nullptr));
    endEntry(current);
    drain();
}

void AnimationState::clearTracks() {
    for (std::size_t i = 0; i < tracks_.size(); ++i) clearTrack(static_cast<int>(i));
}

std::shared_ptr<TrackEntry> AnimationState::getCurrent(int track) const {
    if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return nullptr;
    return tracks_[static_cast<std::size_t>(track)];
}

void AnimationState::endEntry(const std::shared_ptr<TrackEntry>& entry) {
    // The flag lets an entry send one End notice at most, however many paths try to end it.
    if (!entry || entry->ended_) return;
    entry->ended_ = true;
    pending_.push_back({Kind::End, entry});
}

void AnimationState::queueReset(const Animation* animation) {
    if (animation && std::find(resets_.begin(), resets_.end(), animation) == resets_.end())
        resets_.push_back(animation);
}

void AnimationState::advance(const std::shared_ptr<TrackEntry>& self, float delta) {
    TrackEntry& entry = *self;
    entry.time_ += delta;
    // lastTime_ stays at -1 during the wait, so the first step at or past 0 still collects events
    // keyed at time 0.
    if (entry.time_ < 0) return;  // still waiting for its delay
    const float last = entry.lastTime_, now = entry.time_;
    entry.lastTime_ = now;
    const Animation& animation = *entry.animation_;

    eventScratch_.clear();
    animation.collectEvents(last, now, entry.loop, eventScratch_);
    // The event is copied into the notice, so delivery does not depend on the scratch list, which
    // the next advance reuses. Events are queued ahead of the Complete notice of the same step.
    for (const Event* event : eventScratch_) pending_.push_back({Kind::Event, self, 0, *event});

    const float duration = animation.duration();
    // An animation of zero length takes this branch even when looping, since the loop count below
    // divides by the duration.
    if (!entry.loop || duration <= 0) {
        if (!entry.completed_ && now >= duration) {
            entry.completed_ = true;
            pending_.push_back({Kind::Complete, self, 1});
        }
    } else {
        const float lastLoops = last < 0 ? 0 : std::floor(last / duration);
        const float nowLoops = std::floor(now / duration);
        // A step that crosses several loop ends sends one notice carrying the latest count: going
        // from 0.9 to 2.1 with duration 1 gives floors 0 and 2, so one Complete with loopCount 2.
        if (nowLoops > lastLoops)
            pending_.push_back({Kind::Complete, self, static_cast<int>(nowLoops)});
    }
}

void AnimationState::update(float delta) {
    delta *= timeScale;
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up as
    // 0.
    if (!(delta >= 0) || !std::isfinite(delta)) delta = 0;  // time never runs backwards
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        std::shared_ptr<TrackEntry> current = tracks_[i];
        if (!current) continue;
        if (std::shared_ptr<TrackEntry> from = current->from_) {
            // The outgoing entry's clock is moved directly and not through advance, so it keeps
            // posing during the fade but fires no more events or completions.
            from->time_ += delta * std::max(from->timeScale, 0.f);
            // The fade runs on the state's time, unaffected by the timeScale of either entry.
            current->mixTime_ += delta;
            if (current->mixTime_ >= current->mixDuration) {
                current->from_.reset();
                endEntry(from);
                queueReset(from->animation_);
            }
        }
        advance(current, delta * std::max(current->timeScale, 0.f));
        // One long step may pass through several queued entries, hence a loop. The overshoot
        // carries over: at time 1.05 with a delay of 1, the next entry starts at 0.05 instead of
        // losing that time.
        while (current->next_ && current->time_ >= current->next_->delay_) {
            std::shared_ptr<TrackEntry> next = current->next_;
            const float excess = current->time_ - next->delay_;
            current->next_.reset();
            setCurrent(static_cast<int>(i), next);
            // Has to follow setCurrent, which sets the fade clock to 0.
            if (next->from_) next->mixTime_ = excess;
            advance(next, excess);
            current = next;
        }
    }
    // Delivery waits until the loop is done, so a listener that changes tracks cannot disturb the
    // iteration.
    drain();
}

void AnimationState::apply(Skeleton& skeleton) {
    // Resets come before posing, so a property that is still keyed by a playing animation is
    // written again below, and one that nothing keys any more stays at set-up.
    for (const Animation* animation : resets_)
        for (const auto& timeline : animation->timelines()) timeline->resetToSetup(skeleton);
    resets_.clear();

    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        const TrackEntry* current = tracks_[i].get();
        if (!current || current->time_ < 0) continue;
        const bool bottom = i == 0;
        const Animation& to = *current->animation_;
        const TrackEntry* from = current->from_.get();
        const float mix = from && current->mixDuration > 0
                              ? std::min(1.f, current->mixTime_ / current->mixDuration)
                              : 1;

        // The pose is setup + (fromPose - setup) * (1 - mix) + (toPose - setup) * mix on the
        // bottom track, so properties keyed by only one side fade to or from the set-up pose.
        if (from) {
            const Animation& fromAnimation = *from->animation_;
            const float fromTime = fromAnimation.localTime(from->time_, from->loop);
            for (const auto& timeline : fromAnimation.timelines()) {
                const TimelineTarget target = timeline->target();
                if (target.discrete()) {
                    // Attachments and draw order cannot be blended. The outgoing value shows only
                    // while the fade lasts and the incoming animation does not key the same
                    // property; otherwise the incoming one takes over at once.
                    if (mix < 1 && !to.keys(target))
                        timeline->apply(skeleton, fromTime, 1, MixBlend::Setup);
                    continue;
                }
                timeline->apply(skeleton, fromTime, (1 - mix) * from->alpha,
                                bottom ? MixBlend::Setup : MixBlend::Current);
            }
        }
        const float toTime = to.localTime(current->time_, current->loop);
        for (const auto& timeline : to.timelines()) {
            const TimelineTarget target = timeline->target();
            if (target.discrete()) {
                timeline->apply(skeleton, toTime, 1, MixBlend::Setup);
                continue;
            }
            MixBlend blend = MixBlend::Current;
            if (bottom)
                blend = from && from->animation_->keys(target) ? MixBlend::Add : MixBlend::Setup;
            timeline->apply(skeleton, toTime, current->alpha * mix, blend);
        }
    }
}

void AnimationState::drain() {
    // The outer drain delivers what nested calls queue; most frames queue nothing at all.
    if (draining_ || pending_.empty()) return;
    draining_ = true;
    const std::shared_ptr<bool> alive = alive_;
    std::size_t i = 0;
    try {
        // Goes by index and re-reads the size, because listeners can append notices and make the
        // vector reallocate.
        for (; i < pending_.size(); ++i) {
            const Pending p = pending_[i];  // a copy: listeners may queue more, or end this state
            const int track = p.entry->track_;
            // Copies of the callbacks, so a listener may replace itself while it runs.
            const AnimationListeners own = p.entry->listeners;
            switch (p.kind) {
                case Kind::Start:
                    if (own.onStart) own.onStart(track);
                    // After destruction no member may be touched, not even draining_, so the flag
                    // is tested through the local pointer after each listener call.
                    if (!*alive) return;
                    if (auto f = listeners.onStart) f(track);
                    break;
                case Kind::End:
                    if (own.onEnd) own.onEnd(track);
                    if (!*alive) return;
                    if (auto f = listeners.onEnd) f(track);
                    break;
                case Kind::Complete:
                    if (own.onComplete) own.onComplete(track, p.loopCount);
                    if (!*alive) return;
                    if (auto f = listeners.onComplete) f(track, p.loopCount);
                    break;
                case Kind::Event:
                    if (own.onEvent) own.onEvent(track, p.event);
                    if (!*alive) return;
                    if (auto f = listeners.onEvent) f(track, p.event);
                    break;
            }
            if (!*alive) return;
        }
    } catch (...) {
        if (*alive) {
            // Drop what was delivered (the throwing call included); the rest waits for the next
            // drain.
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i + 1));
            // Without this, a listener that throws would leave the state marked as draining and
            // later notices would pile up undelivered.
            draining_ = false;
        }
        throw;
    }
    pending_.clear();
    draining_ = false;
}

}  // namespace eng::skel
