#pragma once
#include <string>
#include <unordered_map>

#include "engine/audio/audio.h"

namespace eng {

// Plays the engine's channels 1..32 on SDL_mixer's channels 0..31, one Mix_Chunk per sound file.
// The engine itself decides when a sound has finished (from the length of the decoded sound,
// which `load` sets), so nothing here reports back. Without an audio device every call does nothing
// and the game runs silent.
class SdlAudioOutput : public AudioOutput {
public:
    SdlAudioOutput();
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    bool active() const { return open_; }
    void load(Sound& s) override;
    void unload(Sound& s) override;
    void play(int channel, const Sound& s, int loops) override;
    void stop(int channel) override;
    void pause(int channel) override;
    void resume(int channel) override;
    void setVolume(int channel, double v) override;
    // The mixer volume (0..128) a channel plays at: its own volume times the master volume.
    int mixerVolume(int channel) const;

private:
    void* chunk(const std::string& path);
    void apply(int channel);
    bool open_ = false;
    bool subsystem_ = false;
    double master_ = 1;
    double volume_[Audio::kChannels + 1];
    std::unordered_map<std::string, void*> chunks_;  // null: the file could not be decoded
};

}  // namespace eng
