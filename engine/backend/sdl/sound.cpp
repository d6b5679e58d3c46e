/*
 * Passes the engine's sound calls on to SDL_mixer, whose channel numbers are one lower. Each file
 * is decoded at most once and its chunk cached by path until the destructor runs. Channel and
 * master volumes are stored here and multiplied whenever apply() hands them to the mixer. If the
 * device did not open, open_ stays false and the mixer is left alone.
 */
#include "engine/backend/sdl/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace eng {

namespace {
// Channel 0 is refused: only setVolume() gives it a meaning, the master volume.
bool validChannel(int c) { return c >= 1 && c <= Audio::kChannels; }
}  // namespace

SdlAudioOutput::SdlAudioOutput() {
    std::fill(std::begin(volume_), std::end(volume_), 1.0);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log(std::string("no audio device (") + SDL_GetError() + "): running silent");
        return;
    }
    // Remembered apart from open_, so that the subsystem is shut down even when the mixer fails to
    // open.
    subsystem_ = true;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log(std::string("no audio device (") + Mix_GetError() + "): running silent");
        return;
    }
    Mix_AllocateChannels(Audio::kChannels);
    open_ = true;
    for (int c = 1; c <= Audio::kChannels; ++c) apply(c);
}

SdlAudioOutput::~SdlAudioOutput() {
    if (open_) {
        // Playing channels read from the chunks, so they stop before these are freed.
        Mix_HaltChannel(-1);
        for (auto& [path, c] : chunks_)
            if (c) Mix_FreeChunk(static_cast<Mix_Chunk*>(c));
        Mix_CloseAudio();
    }
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void* SdlAudioOutput::chunk(const std::string& path) {
    auto it = chunks_.find(path);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = Mix_LoadWAV(path.c_str());
    if (!c) log("WARNING: cannot decode the sound \"" + path + "\": " + Mix_GetError());
    // A null is stored too: a file that cannot be decoded is tried, and warned about, once.
    chunks_[path] = c;
    return c;
}

void SdlAudioOutput::load(Sound& s) {
    if (!open_) return;
    s.native = chunk(s.path);
    // The decoded samples are in the mixer's own format: their count is the playing time.
    int freq = 0, channels = 0;
    Uint16 format = 0;
    auto* c = static_cast<Mix_Chunk*>(s.native);
    if (c && Mix_QuerySpec(&freq, &format, &channels) && freq > 0 && channels > 0) {
        const double frameBytes = double(SDL_AUDIO_BITSIZE(format) / 8 * channels);
        // At 44100 Hz in 16-bit stereo a frame has 4 bytes, so 176400 bytes last 1000 ms. Without
        // a usable chunk the length is left as it was.
        if (frameBytes > 0 && c->alen > 0) s.lengthMs = 1000.0 * c->alen / frameBytes / freq;
    }
}

// Chunks stay cached by file: other Sound objects of the same file may still be playing them.
void SdlAudioOutput::unload(Sound& s) { s.native = nullptr; }

void SdlAudioOutput::play(int channel, const Sound& s, int loops) {
    if (!open_ || !validChannel(channel)) return;
    auto* c = static_cast<Mix_Chunk*>(s.native ? s.native : chunk(s.path));
    if (!c) return;
    apply(channel);
    // SDL_mixer counts repeats after the first playing: 0 plays once, 2 three times, -1 without
    // end.
    if (Mix_PlayChannel(channel - 1, c, loops < 0 ? -1 : loops) < 0)
        log("WARNING: cannot play \"" + s.path + "\": " + Mix_GetError());
}

void SdlAudioOutput::stop(int channel) {
    if (open_ && validChannel(channel)) Mix_HaltChannel(channel - 1);
}

void SdlAudioOutput::pause(int channel) {
    if (open_ && validChannel(channel)) Mix_Pause(channel - 1);
}

void SdlAudioOutput::resume(int channel) {
    if (open_ && validChannel(channel)) Mix_Resume(channel - 1);
}

void SdlAudioOutput::setVolume(int channel, double v) {
    v = std::clamp(v, 0.0, 1.0);
    if (channel == 0) {
        master_ = v;
        for (int c = 1; c <= Audio::kChannels; ++c) apply(c);
    } else if (validChannel(channel)) {
        volume_[channel] = v;
        apply(channel);
    }
}

int SdlAudioOutput::mixerVolume(int channel) const {
    if (!validChannel(channel)) return 0;
    // Half volume under a half master gives 0.5 * 0.5 * 128 = 32.
    return static_cast<int>(std::lround(volume_[channel] * master_ * MIX_MAX_VOLUME));
}

void SdlAudioOutput::apply(int channel) {
    // Callers pass 1 to kChannels; 0 would become -1, which SDL_mixer takes as all channels.
    if (open_) Mix_Volume(channel - 1, mixerVolume(channel));
}

}  // namespace eng
