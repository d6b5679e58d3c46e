// The engine's channels on SDL_mixer's, through SDL's dummy audio driver (no sound card needed).
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <cstdlib>
#include <string>

#include "engine/backend/sdl/sound.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "support/picture_fixture.h"

using namespace eng;

namespace {

// Two seconds of 16-bit mono silence at 22050 Hz.
std::string writeWav(const std::filesystem::path& path) {
    // 22050 samples a second, 2 seconds, 2 bytes a sample: 88200 bytes.
    const uint32_t rate = 22050, bytes = rate * 2 * 2;
    std::string w = "RIFF";
    // WAV numbers are little-endian, so the low byte goes first whatever the machine's own order.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) w += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&](uint16_t v) {
        w += static_cast<char>(v & 0xff);
        w += static_cast<char>(v >> 8);
    };
    // The RIFF size leaves out its own 8-byte start: 44 header bytes less 8 is 36, plus the
    // samples.
    u32(36 + bytes);
    w += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    w += "data";
    u32(bytes);
    w += std::string(bytes, '\0');
    writeFileAtomic(path, w);
    return path.string();
}

TEST(SdlAudio, EngineChannelsPlayOnMixerChannelsWithChannelTimesMasterVolume) {
    // Set before the output is constructed, since SDL reads the variable when it opens audio.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto dir = sdltest::tmpDir("sound");
    std::string wav = writeWav(dir / "tone.wav");
    SdlAudioOutput out;
    if (!out.active()) GTEST_SKIP() << "SDL has no dummy audio driver here";
    Engine e;
    e.audio().setOutput(&out);
    auto snd = e.audio().loadSound(wav);
    ASSERT_TRUE(snd);
    EXPECT_NE(snd->native, nullptr);

    EXPECT_EQ(e.audio().play(snd, {.channel = 3}), 3);
    // Engine channels count from 1 and the mixer's from 0, so engine channel 3 is mixer channel 2.
    EXPECT_EQ(Mix_Playing(2), 1);
    EXPECT_EQ(Mix_Playing(3), 0);
    e.audio().setVolume(0.5, 3);
    e.audio().setVolume(0.5);  // master
    // A volume of -1 only asks. The mixer's full volume is 128, so channel 3 gets 128 * 0.5 * 0.5
    // = 32, and a channel without its own volume gets 128 * 0.5 = 64.
    EXPECT_EQ(Mix_Volume(2, -1), 32);
    EXPECT_EQ(Mix_Volume(4, -1), 64);
    e.audio().pause(3);
    EXPECT_EQ(Mix_Paused(2), 1);
    e.audio().resume(3);
    EXPECT_EQ(Mix_Paused(2), 0);
    e.audio().stop(3);
    EXPECT_EQ(Mix_Playing(2), 0);

    // Music: channel 20, looping until stopped.
    EXPECT_EQ(e.audio().play(snd, {.channel = 20, .loops = -1}), 20);
    EXPECT_EQ(Mix_Playing(19), 1);
    // Without a channel, stop reaches the endlessly looping music too.
    e.audio().stop();
    EXPECT_EQ(Mix_Playing(19), 0);
    // The engine is detached while the output still exists.
    e.audio().setOutput(nullptr);
}

TEST(SdlAudio, ASoundsLengthIsThatOfTheDecodedSound) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto dir = sdltest::tmpDir("sound-length");
    std::string wav = writeWav(dir / "tone.wav");
    SdlAudioOutput out;
    if (!out.active()) GTEST_SKIP() << "SDL has no dummy audio driver here";
    Sound s;
    s.path = wav;
    s.lengthMs = 1;  // whatever the headers said
    out.load(s);
    ASSERT_NE(s.native, nullptr);
    // 88200 bytes are 44100 samples, or 2000 ms; the tolerance leaves room for rounding when the
    // sound is converted to the device's format.
    EXPECT_NEAR(s.lengthMs, 2000, 1);

    // Through the engine: the sound completes when the decoded sound ends.
    Engine e;
    e.audio().setOutput(&out);
    auto snd = e.audio().loadSound(wav);
    ASSERT_TRUE(snd);
    EXPECT_NEAR(snd->lengthMs, 2000, 1);
    e.audio().setOutput(nullptr);
}

TEST(SdlAudio, WithoutADeviceTheGameRunsSilentAndSaysSoOnce) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto dir = sdltest::tmpDir("silent");
    std::string wav = writeWav(dir / "tone.wav");
    // Capturing starts before the output is constructed, so a message logged while opening the
    // device is counted too.
    ScopedLogCapture logs;
    SdlAudioOutput out;
    EXPECT_FALSE(out.active());
    Engine e;
    e.audio().setOutput(&out);
    auto snd = e.audio().loadSound(wav);
    ASSERT_TRUE(snd);
    // The engine still times the sound, so completions arrive as with a sound card.
    bool completed = false;
    EXPECT_EQ(e.audio().play(snd, {.channel = 4, .onComplete = [&](bool c) { completed = c; }}), 4);
    e.audio().setVolume(0.3, 4);
    // 100 ms more than the sound's 2000, so its end falls within the run.
    e.runFor(2100);
    EXPECT_TRUE(completed);
    int said = 0;
    for (auto& l : logs.lines()) said += l.find("running silent") != std::string::npos;
    EXPECT_EQ(said, 1);
    e.audio().setOutput(nullptr);
    // The environment belongs to the whole process: left set, the bad driver name would reach
    // later tests.
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
