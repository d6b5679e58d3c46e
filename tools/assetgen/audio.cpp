/*
 * Synthesises every sound from decaying sine tones and writes the samples as WAV. The three
 * generators mix tones into a buffer of doubles through addTone, then toPcm turns the finished mix
 * into 16-bit samples. Nothing is random, so the same id gives the same sound on each run.
 */
#include "tools/assetgen/audio.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include "tools/assetgen/panel.h"

namespace assetgen {
namespace fs = std::filesystem;

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

// Adds a tone to what the buffer already holds, growing it if needed, so overlapping tones mix.
// Times are in seconds; pitch slides linearly from f0 to f1.
void addTone(std::vector<double>& buf, double start, double dur, double f0, double f1, double amp,
             double decay) {
    const size_t s0 = size_t(start * kSampleRate);
    const size_t n = size_t(dur * kSampleRate);
    if (buf.size() < s0 + n) buf.resize(s0 + n, 0.0);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        const double f = f0 + (f1 - f0) * (t / dur);
        // Summing the phase sample by sample keeps the wave continuous while the frequency
        // changes.
        phase += kTau * f / kSampleRate;
        // Fades of 4 ms in and 10 ms out prevent clicks at the edges.
        const double attack = std::min(1.0, t / 0.004);
        const double release = std::min(1.0, (dur - t) / 0.01);
        buf[s0 + i] += amp * attack * release * std::exp(-decay * t) * std::sin(phase);
    }
}

std::vector<int16_t> toPcm(const std::vector<double>& buf) {
    std::vector<int16_t> out(buf.size());
    for (size_t i = 0; i < buf.size(); ++i) {
        // Mixed tones can exceed 1.0; clamping before scaling keeps the result within int16_t.
        out[i] = int16_t(std::lround(std::clamp(buf[i], -1.0, 1.0) * 32000.0));
    }
    return out;
}

}  // namespace

std::vector<int16_t> effectSound(const std::string& id) {
    const uint32_t h = nameHash(id);
    // Separate parts of the hash choose pitch (320 to 879 Hz), length (0.12 to 0.39 s) and
    // direction.
    const double f0 = 320.0 + double(h % 560u);
    const double dur = 0.12 + double((h >> 10) % 28u) / 100.0;
    const bool rising = (h >> 20) & 1u;
    std::vector<double> buf;
    addTone(buf, 0.0, dur, f0, rising ? f0 * 1.6 : f0 * 0.7, 0.45, 6.0);
    addTone(buf, 0.0, dur, f0 * 2.0, rising ? f0 * 3.2 : f0 * 1.4, 0.12, 9.0);
    return toPcm(buf);
}

std::vector<int16_t> drumLoop() {
    std::vector<double> buf(size_t(kSampleRate), 0.0);  // exactly one second
    for (int beat = 0; beat < 4; ++beat) addTone(buf, beat * 0.25, 0.2, 140.0, 55.0, 0.8, 14.0);
    buf.resize(size_t(kSampleRate));
    return toPcm(buf);
}

std::vector<int16_t> themeMusic() {
    // Four bars of broken chords, 2 s each; the tail is cut so the loop joins.
    const double chords[4][3] = {
        {261.6, 329.6, 392.0}, {220.0, 261.6, 329.6}, {174.6, 220.0, 261.6}, {196.0, 246.9, 293.7}};
    std::vector<double> buf(size_t(8 * kSampleRate), 0.0);
    for (int bar = 0; bar < 4; ++bar) {
        for (int step = 0; step < 8; ++step) {
            // Steps run through chord notes 0,1,2,0,1,2,0,1, the last two an octave up.
            const double f = chords[bar][step % 3] * (step >= 6 ? 2.0 : 1.0);
            addTone(buf, bar * 2.0 + step * 0.25, 0.24, f, f, 0.22, 5.0);
        }
        addTone(buf, bar * 2.0, 1.95, chords[bar][0] / 2, chords[bar][0] / 2, 0.15, 1.2);
    }
    buf.resize(size_t(8 * kSampleRate));
    return toPcm(buf);
}

void writeWav(const std::vector<int16_t>& samples, const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    auto u32 = [&](uint32_t v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        out.write(b, 4);
    };
    auto u16 = [&](uint16_t v) {
        const char b[2] = {char(v), char(v >> 8)};
        out.write(b, 2);
    };
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 is 36.
    u32(36 + dataBytes);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kSampleRate);
    u32(kSampleRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (int16_t s : samples) u16(uint16_t(s));
    if (!out) throw std::runtime_error(file.string() + ": cannot write");
}

}  // namespace assetgen
