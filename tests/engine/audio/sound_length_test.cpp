// Sound lengths from file headers, so queues and completions keep time without a sound card.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/audio/audio.h"
#include "engine/audio/sound_length.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/runtime/engine.h"
#include "support/testdir.h"

namespace {

// Least significant byte first, the order RIFF and Ogg use: le(0x1234, 4) gives 34 12 00 00.
// Higher bytes that do not fit are dropped silently.
std::string le(uint64_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}
// Most significant byte first, the order FLAC, ID3 and Xing headers use: be(20, 4) gives 00 00 00
// 14.
std::string be(uint64_t v, int bytes) {
    std::string s;
    for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}

// Mono 16-bit PCM behind a 44-byte header, so a second takes rate * 2 bytes: 44100 data bytes at
// 22050 Hz last 1000 ms.
std::string wav(uint32_t rate, uint32_t dataBytes) {
    return "RIFF" + le(36 + dataBytes, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(dataBytes, 4) +
           std::string(dataBytes, '\0');
}

// One Ogg page holding one packet (or a piece of data) with the given granule position.
std::string oggPage(int type, uint64_t granule, uint32_t seq, const std::string& data) {
    std::string p = "OggS";
    // The version byte is zero and has to be appended as a char, since a zero inside a literal
    // would end the string there.
    p += '\0';
    p += static_cast<char>(type);
    // Granule, stream serial, page number, then a checksum left at zero: these pages suit only a
    // reader that does not verify it.
    p += le(granule, 8) + le(0x1234, 4) + le(seq, 4) + le(0, 4);
    std::string segments;
    size_t left = data.size();
    // The segment table: a value below 255 ends the packet, so 200 bytes give {200} and 255 bytes
    // give {255, 0}. The count must fit one byte, which limits data to 65024 bytes.
    do {
        const size_t n = std::min<size_t>(left, 255);
        segments += static_cast<char>(n);
        left -= n;
        if (n < 255) break;
    } while (true);
    p += static_cast<char>(segments.size());
    return p + segments + data;
}

// The last page's granule is the sample total: 110250 samples at 44100 Hz are 2500 ms. The middle
// page carries half of it, so a reader that stopped there would report half the length.
std::string vorbisFile(uint32_t rate, uint64_t samples) {
    std::string id = "\x01vorbis" + le(0, 4) + std::string(1, '\x01') + le(rate, 4) + le(0, 4) +
                     le(96000, 4) + le(0, 4) + std::string(1, '\xb8') + std::string(1, '\x01');
    return oggPage(2, 0, 0, id) + oggPage(0, samples / 2, 1, std::string(200, 'x')) +
           oggPage(4, samples, 2, std::string(120, 'y'));
}

// Opus granules count at 48 kHz whatever input rate the header names, and include the pre-skip.
// For 144000 samples and a pre-skip of 312 the last granule is 144312; the 312 must come off again
// to give 3000 ms.
std::string opusFile(uint64_t samples48k, uint16_t preSkip) {
    std::string head = "OpusHead" + std::string(1, '\x01') + std::string(1, '\x01') +
                       le(preSkip, 2) + le(44100, 4) + le(0, 2) + std::string(1, '\0');
    return oggPage(2, 0, 0, head) + oggPage(0, 0, 1, "OpusTags" + le(0, 4) + le(0, 4)) +
           oggPage(4, samples48k + preSkip, 2, std::string(60, 'z'));
}

// Rate must stay below 2^20 and samples below 2^36, or they spill into the neighbouring bit
// fields.
std::string flacFile(uint32_t rate, uint64_t samples) {
    // STREAMINFO: block sizes, frame sizes, then rate (20 bits), channels - 1 (3), bits - 1 (5),
    // total samples (36), then the MD5 of the audio.
    const uint64_t packed =
        (uint64_t(rate) << 44) | (uint64_t(1) << 41) | (uint64_t(15) << 36) | samples;
    std::string info =
        be(4096, 2) + be(4096, 2) + be(0, 3) + be(0, 3) + be(packed, 8) + std::string(16, '\0');
    // 0x80 marks a STREAMINFO block that is also the last metadata block. Zeros stand where audio
    // would be, so the length can come from the header alone.
    return "fLaC" + std::string(1, '\x80') + be(info.size(), 3) + info + std::string(50, '\0');
}

// MPEG-1 Layer III frames, 128 kbit/s, 44100 Hz, stereo: 417 bytes and 1152 samples each.
std::string mp3Frame(const std::string& payload = "") {
    // The explicit length keeps the header's final zero byte.
    std::string f("\xff\xfb\x90\x00", 4);
    f += payload;
    // Pads the frame to its full size, 144 * 128000 / 44100 rounded down; a payload beyond 413
    // bytes would be cut.
    f.resize(417, '\0');
    return f;
}

// No frame states a total here, so the length has to follow from the frames themselves, with the
// tag's bytes left out. ID3 sizes hold seven bits per byte; 20 is below 128, so be() writes it
// correctly.
std::string mp3Cbr(int frames, bool id3) {
    std::string s;
    if (id3)
        s = "ID3" + std::string(1, '\x03') + std::string(2, '\0') + be(20, 4) +
            std::string(20, 'T');
    for (int i = 0; i < frames; ++i) s += mp3Frame();
    return s;
}

// A first frame carrying a Xing header with the count of the frames that follow it.
std::string mp3Xing(uint32_t frames) {
    // The 32 zeros fill the side information of a stereo frame, after which the Xing header is
    // looked for. The flag value 1 says that a frame count follows.
    std::string xing = std::string(32, '\0') + "Xing" + be(1, 4) + be(frames, 4);
    // Only two frames follow whatever the count says, so a length of 1000 frames can come from the
    // header only.
    return mp3Frame(xing) + mp3Frame() + mp3Frame();
}

// GoogleTest builds a new fixture for each test, so dir is set up anew every time.
struct SoundLength : ::testing::Test {
    std::filesystem::path dir = testsupport::freshDir("engine-sound-length");
    std::string file(const std::string& name, const std::string& bytes) {
        auto p = dir / name;
        eng::writeFileAtomic(p, bytes);
        return p.string();
    }
};

}  // namespace

TEST_F(SoundLength, FromTheHeadersOfEveryFormatTheGameShips) {
    struct Case {
        const char* name;
        std::string bytes;
        double ms;
    };
    // The WAV cases count bytes: 22050 * 2 * 3 / 2 = 66150 bytes at 44100 a second make 1500 ms.
    // The cut-short file announces 44100 bytes but holds 22050, and its length follows what is
    // there.
    const Case cases[] = {
        {"tone.wav", wav(22050, 22050 * 2 * 3 / 2), 1500},
        {"wave-named.mp3", wav(22050, 44100), 1000},  // the generated sounds keep ".mp3" names
        {"cut-short.wav", wav(22050, 44100).substr(0, 44 + 22050), 500},
        {"theme.ogg", vorbisFile(44100, 44100 * 5 / 2), 2500},
        {"voice.opus", opusFile(48000 * 3, 312), 3000},
        {"drum.flac", flacFile(48000, 96000), 2000},
        {"cbr.mp3", mp3Cbr(100, false), 100 * 1152 * 1000.0 / 44100},
        {"tagged.mp3", mp3Cbr(50, true), 50 * 1152 * 1000.0 / 44100},
        {"xing.mp3", mp3Xing(1000), 1000 * 1152 * 1000.0 / 44100},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(eng::soundLengthMs(file(c.name, c.bytes)), c.ms, 0.5) << c.name;
    }
}

TEST_F(SoundLength, DamagedOrUnknownFilesHaveNoLength) {
    // Zero means "unknown". The cuts fall inside headers: 20 bytes of a 27-byte Ogg page header, 3
    // of 4 MP3 header bytes, and a WAV that ends before its data chunk. A zero rate must not
    // become a division by zero.
    const std::pair<const char*, std::string> cases[] = {
        {"empty.mp3", ""},
        {"text.mp3", "hello, this is not a sound at all"},
        {"cut.ogg", vorbisFile(44100, 1000).substr(0, 20)},
        {"zero-rate.ogg", vorbisFile(0, 1000)},
        {"half-frame.mp3", mp3Frame().substr(0, 3)},
        {"cut.wav", wav(22050, 100).substr(0, 30)},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_EQ(eng::soundLengthMs(file(name, bytes)), 0) << name;
    EXPECT_EQ(eng::soundLengthMs((dir / "missing.ogg").string()), 0);
}

TEST_F(SoundLength, LoadedSoundsTakeTheirLengthAndCompleteOnTime) {
    eng::Engine e;
    auto ogg = e.audio().loadSound(file("theme.ogg", vorbisFile(44100, 44100 * 5 / 2)));
    ASSERT_TRUE(ogg);
    EXPECT_NEAR(ogg->lengthMs, 2500, 0.5);
    bool done = false;
    // done takes the callback's argument, so it turns true only if the sound is reported as played
    // to its end.
    e.audio().play(ogg, {.onComplete = [&](bool completed) { done = completed; }});
    // 2400 ms stops short of the 2500 ms length; the 200 ms below carry the clock past it.
    e.runFor(2400);
    EXPECT_FALSE(done);
    e.runFor(200);
    EXPECT_TRUE(done);

    // A file of no known format still plays, for a second, and says so.
    eng::ScopedLogCapture log;
    auto odd = e.audio().loadSound(file("odd.mp3", "not a sound"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->lengthMs, 1000);
    EXPECT_TRUE(log.contains("length unknown"));
}
