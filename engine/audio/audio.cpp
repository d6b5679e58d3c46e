/*
 * Keeps the state of the sound channels on a caller-supplied clock and passes each change on to an
 * optional backend, so playback ends and callbacks fire even with no output set. A sound is loaded
 * first, then play gives it a channel and works out its end time. From then on update must be
 * called regularly: it advances the fades and ends the channels whose time has come. Every way a
 * channel ends goes through finish, which frees it and tells the callback whether the sound ran to
 * its end.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <fstream>

#include "engine/audio/sound_length.h"
#include "engine/core/log.h"
#include "engine/display/assets.h"

namespace eng {

// The pointer is kept and read anew at each use, so the clock variable must outlive this object.
Audio::Audio(const double* nowMs) : now_(nowMs) {}
Audio::~Audio() = default;

void Audio::setOutput(AudioOutput* out) { out_ = out; }

SoundPtr Audio::loadSound(const std::string& path) {
    std::string full = Textures::instance().resolve(path);
    std::ifstream probe(full, std::ios::binary);
    if (!probe) {
        log("WARNING: sound \"" + path + "\" not found");
        return nullptr;
    }
    auto s = std::make_shared<Sound>();
    s->path = full;
    s->lengthMs = soundLengthMs(full);
    if (s->lengthMs <= 0) {
        log("WARNING: sound \"" + path + "\": length unknown, taken as 1000 ms");
        s->lengthMs = 1000;
    }
    s->id = nextId_++;
    // A backend that decodes the sound knows its length better than any header.
    if (out_) out_->load(*s);
    return s;
}

// Channels are stopped before the unload, so the backend is told to stop using the data before it
// is told to release it.
void Audio::disposeSound(const SoundPtr& s) {
    if (!s) return;
    for (int c = 1; c <= kChannels; ++c)
        if (ch_[c].sound == s) finish(c, false);
    if (out_) out_->unload(*s);
}

// A paused channel counts as taken. The search starts at 1 at the lowest, because 0 means the
// master elsewhere and "none" here.
int Audio::findFreeChannel(int from) const {
    for (int c = std::max(1, from); c <= kChannels; ++c)
        if (!ch_[c].playing && !ch_[c].paused) return c;
    return 0;
}

int Audio::play(const SoundPtr& s, PlayOptions opts) {
    if (!s) return 0;
    int c = opts.channel;
    // Automatic choice skips the reserved channels: with 4 reserved it starts at 5. Reserved ones
    // are reached by naming them in the options.
    if (c <= 0) c = findFreeChannel(reserved_ + 1);
    if (c <= 0 || c > kChannels) return 0;
    if (ch_[c].playing || ch_[c].paused) finish(c, false);
    auto& ch = ch_[c];
    ch.sound = s;
    ch.started = *now_;
    ch.loops = opts.loops;
    ch.playing = true;
    ch.paused = false;
    // Loops are extra repeats: 1500 ms with loops 2 ends 4500 ms from now. The -1 marks an endless
    // sound, which update never ends.
    ch.endsAt = opts.loops < 0 ? -1 : *now_ + s->lengthMs * (opts.loops + 1);
    ch.onComplete = std::move(opts.onComplete);
    if (out_) out_->play(c, *s, opts.loops);
    return c;
}

void Audio::finish(int c, bool completed) {
    auto& ch = ch_[c];
    if (!ch.playing && !ch.paused) return;
    ch.playing = ch.paused = false;
    ch.sound.reset();
    // The callback is moved out and the channel cleared before the call, so the callback can start
    // another sound on this same channel.
    auto cb = std::move(ch.onComplete);
    ch.onComplete = nullptr;
    if (!completed && out_) out_->stop(c);
    if (cb) cb(completed);
}

void Audio::stop(int channel) {
    if (channel > 0 && channel <= kChannels) {
        fades_[channel].active = false;
        finish(channel, false);
        return;
    }
    // Stopping everything leaves a fade of the master running, since slot 0 is not visited.
    if (channel == 0)
        for (int c = 1; c <= kChannels; ++c) {
            fades_[c].active = false;
            finish(c, false);
        }
}

void Audio::pause(int channel) {
    for (int c = 1; c <= kChannels; ++c) {
        if (channel != 0 && c != channel) continue;
        auto& ch = ch_[c];
        if (!ch.playing) continue;
        ch.playing = false;
        ch.paused = true;
        ch.pausedAt = *now_;
        if (out_) out_->pause(c);
    }
}

void Audio::resume(int channel) {
    for (int c = 1; c <= kChannels; ++c) {
        if (channel != 0 && c != channel) continue;
        auto& ch = ch_[c];
        if (!ch.paused) continue;
        ch.paused = false;
        ch.playing = true;
        // Shifts the end by the time spent paused: an end at 3000, paused at 1000 and resumed at
        // 5000, becomes 7000.
        if (ch.endsAt >= 0) ch.endsAt += *now_ - ch.pausedAt;
        if (out_) out_->resume(c);
    }
}

void Audio::setVolume(double v, int channel) {
    v = std::clamp(v, 0.0, 1.0);
    if (channel == 0)
        master_ = v;
    else if (channel > 0 && channel <= kChannels)
        ch_[channel].volume = v;
    else
        return;
    if (out_) out_->setVolume(channel, v);
}

double Audio::getVolume(int channel) const {
    if (channel == 0) return master_;
    if (channel > 0 && channel <= kChannels) return ch_[channel].volume;
    return 0;
}

void Audio::fade(int channel, FadeOptions opts) {
    if (channel < 0 || channel > kChannels) return;
    // Written as negated comparisons so that NaN is refused too.
    if (!(opts.step > 0) || !(opts.everyMs >= 0)) {
        log("WARNING: audio fade of channel " + std::to_string(channel) + " without a usable step");
        return;
    }
    opts.to = std::clamp(opts.to, 0.0, 1.0);
    Fade& f = fades_[channel];
    f = Fade{true, getVolume(channel), *now_, 0, std::move(opts)};
    stepFade(channel);  // the first step at once
}

void Audio::cancelFade(int channel) {
    if (channel >= 0 && channel <= kChannels) fades_[channel].active = false;
}

bool Audio::isFading(int channel) const {
    return channel >= 0 && channel <= kChannels && fades_[channel].active;
}

// Volumes are counted from the start value in whole steps, so ten steps of 0.1 reach 0 exactly.
void Audio::stepFade(int channel) {
    Fade& f = fades_[channel];
    while (f.active && *now_ >= f.nextAt) {
        ++f.steps;
        const double down = f.opts.to < f.from ? -1 : 1;
        double v = f.from + down * f.opts.step * f.steps;
        // The tolerance absorbs rounding in the multiplied steps. An interval of 0 jumps straight
        // to the target, and overshoot is cut back to it: from 1 to 0 by 0.3 goes 0.7, 0.4, 0.1,
        // 0.
        const bool reached =
            f.opts.everyMs <= 0 || (down < 0 ? v <= f.opts.to + 1e-9 : v >= f.opts.to - 1e-9);
        if (reached) v = f.opts.to;
        setVolume(v, channel);
        if (!reached) {
            f.nextAt += f.opts.everyMs;  // after a stall the missed steps are caught up
            continue;
        }
        // Cleared before the callbacks run, so they may start a new fade in this slot. The
        // channel's own callback, if the stop triggers it, comes before the fade's.
        f.active = false;
        auto done = std::move(f.opts.onComplete);
        if (channel > 0 && f.opts.stopAtEnd && v <= 0) stop(channel);
        if (done) done();
    }
}

bool Audio::isChannelPlaying(int c) const { return c > 0 && c <= kChannels && ch_[c].playing; }
bool Audio::isChannelPaused(int c) const { return c > 0 && c <= kChannels && ch_[c].paused; }

void Audio::update() {
    // Fades go first, so a sound whose fade stops it in the same update as its natural end reports
    // false, not completed.
    for (int c = 0; c <= kChannels; ++c)
        if (fades_[c].active) stepFade(c);
    for (int c = 1; c <= kChannels; ++c) {
        auto& ch = ch_[c];
        if (ch.playing && ch.endsAt >= 0 && *now_ >= ch.endsAt) finish(c, true);
    }
}

}  // namespace eng
