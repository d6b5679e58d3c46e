#pragma once
// The sound manager `sfx`: the music theme, the drum's loop and the catalogue of short effects,
// played through small sound queues. The player's switches `musicOn` and `soundOn` are read from
// the settings at every call.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/timers.h"

namespace ql {

class sfx;

// What an entry of a queue hears when its sound ends.
struct SoundEvent {
    bool completed = false;  // false when it was stopped
    int channel = 0;
};

// Effects played one after another.
class soundQueue : public std::enable_shared_from_this<soundQueue> {
public:
    struct Entry {
        std::string snd;                                    // an id of the catalogue
        std::optional<double> delay;                        // ms before it starts
        std::function<void(const SoundEvent&)> onComplete;  // played to its end
        std::function<void(const SoundEvent&)> onCancel;    // stopped
    };

    // Plays the entry at `position` unless one is playing. False (and nothing changes) while sound
    // effects are switched off.
    bool playQueue();
    // Stops the playing entry (its onCancel runs; `position` stays, so a later playQueue plays it
    // again). False while effects are off or when the queue was already stopped.
    bool stopQueue();

    std::vector<Entry> sounds;
    int position = 1;            // the entry to play next, from 1
    std::optional<int> channel;  // of the sound now playing
    bool play = false;           // an entry is playing
    bool stopped = false;

private:
    friend class sfx;
    void start();
    void ended(bool completed);
    // The manager, while it lives.
    sfx* owner() const { return alive_.expired() ? nullptr : owner_; }
    sfx* owner_ = nullptr;
    std::weak_ptr<bool> alive_;
    eng::TimerPtr wait_;  // a delayed entry that has not started yet
};
using soundQueuePtr = std::shared_ptr<soundQueue>;

class sfx {
public:
    struct PlayOptions {
        int channel = 0;  // 0: any free channel
        double volume = 1;
        int loops = 0;  // -1: forever
    };

    // Picks the file suffix from the platform ("WinPhone" plays ".ogg") and loads the theme and
    // the drum's loop.
    explicit sfx(eng::Audio& audio, const std::string& platform = "linux");

    // Starts a music handle, unless music is off (false) or it is already the current music.
    bool play(const eng::SoundPtr& handle, const PlayOptions& options);
    // True when the handle is the current music.
    bool state(const eng::SoundPtr& handle) const;
    // Stops the channel and forgets the current music.
    void stop(int channel);
    // Loads every id not loaded yet from its path plus the suffix.
    void loadSounds(const std::map<std::string, std::string>& list);
    // A queue of the entries, started at once unless `not_play`.
    soundQueuePtr newQueue(std::vector<soundQueue::Entry> list, bool not_play = false);
    // Stops every channel and releases every sound. Called at exit.
    void destroy();
    // Releases every sound of the catalogue and empties it; the theme and the drum stay.
    void disposeSounds();
    // Stops every channel but `channel`.
    void stopAllBut(int channel);
    // One of a language's congratulation voices, drawn at random; null when it has none.
    eng::SoundPtr getCongrat(const std::string& lang) const;

    // The 22 effects the main scene loads, id to path without suffix.
    static std::map<std::string, std::string> catalogue();

    const std::string& suffix() const { return suffix_; }
    eng::Audio& audio() { return audio_; }

    eng::SoundPtr main_theme;
    eng::SoundPtr drummer;
    std::map<std::string, eng::SoundPtr> snd;
    // Four congratulation voices per language of the settings, "res/congrat/c1_en" ... "c4_en".
    std::map<std::string, std::vector<eng::SoundPtr>> congrat;

private:
    friend class soundQueue;
    eng::Audio& audio_;
    std::string suffix_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    eng::SoundPtr current_;
};

}  // namespace ql
