#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// A loaded sound. Its length comes from the file's headers, or from the decoded sound where a
// backend decodes it, so completion times keep to the real sound with and without a sound card.
struct Sound {
    std::string path;
    double lengthMs = 0;
    int id = -1;
    void* native = nullptr;  // backend data (a Mix_Chunk)
};
using SoundPtr = std::shared_ptr<Sound>;

// What actually makes the noise. The headless build has none.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // May set the sound's length from what it decoded.
    virtual void load(Sound&) {}
    virtual void unload(Sound&) {}
    virtual void play(int channel, const Sound&, int loops) = 0;
    virtual void stop(int channel) = 0;
    virtual void pause(int channel) = 0;
    virtual void resume(int channel) = 0;
    virtual void setVolume(int channel, double v) = 0;  // channel 0: master
};

struct PlayOptions {
    int channel = 0;  // 0: the first free channel from the reserved ones on
    int loops = 0;    // extra repeats; -1 forever
    std::function<void(bool completed)> onComplete;  // false when stopped
};

// A stepped volume change: `step` at once, then again every `everyMs`, until `to` is reached.
struct FadeOptions {
    double to = 0;
    double step = 0.1;
    double everyMs = 50;
    bool stopAtEnd = true;  // a fade down to 0 stops the channel (never the master)
    std::function<void()> onComplete;
};

// Channels 1..32, volume per channel and master, completion callbacks at the sound's length.
class Audio {
public:
    static constexpr int kChannels = 32;
    explicit Audio(const double* nowMs);
    ~Audio();
    void setOutput(AudioOutput* out);
    // Null (and a log line) when the file is missing or unreadable.
    SoundPtr loadSound(const std::string& path);
    // Stops the channels playing the sound and lets the backend release its data.
    void disposeSound(const SoundPtr& s);
    // Returns the channel, 0 when nothing could play.
    int play(const SoundPtr& s, PlayOptions opts = {});
    void stop(int channel = 0);  // 0: every channel
    void pause(int channel = 0);
    void resume(int channel = 0);
    void setVolume(double v, int channel = 0);
    double getVolume(int channel = 0) const;
    // Moves a channel's volume (0: the master) towards `to` in steps on the frame clock; a new
    // fade or a stop of the channel ends the one before, without its onComplete.
    void fade(int channel, FadeOptions opts);
    void cancelFade(int channel);
    bool isFading(int channel) const;
    bool isChannelPlaying(int channel) const;
    bool isChannelPaused(int channel) const;
    bool isChannelActive(int channel) const {
        return isChannelPlaying(channel) || isChannelPaused(channel);
    }
    int findFreeChannel(int from = 1) const;
    void reserveChannels(int n) { reserved_ = n; }
    int reservedChannels() const { return reserved_; }
    void update();

private:
    struct Channel {
        SoundPtr sound;
        double started = 0, pausedAt = 0, endsAt = 0;
        bool playing = false, paused = false;
        int loops = 0;
        double volume = 1;
        std::function<void(bool)> onComplete;
    };
    struct Fade {
        bool active = false;
        double from = 0, nextAt = 0;
        int steps = 0;
        FadeOptions opts;
    };
    void finish(int ch, bool completed);
    void stepFade(int ch);
    const double* now_;
    AudioOutput* out_ = nullptr;
    Channel ch_[kChannels + 1];
    Fade fades_[kChannels + 1];  // index 0: the master
    double master_ = 1;
    int reserved_ = 0;
    int nextId_ = 1;
};

}  // namespace eng
