#include "engine/audio/sound_length.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

namespace eng {

namespace {

// Longer files are not sounds this game ships; reading them whole is not worth it.
constexpr std::streamoff kMaxFileBytes = 64ll << 20;

using Bytes = std::string_view;

uint32_t le16(Bytes b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
}
uint32_t le32(Bytes b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
uint64_t le64(Bytes b, size_t at) {
    return uint64_t(le32(b, at)) | uint64_t(le32(b, at + 4)) << 32;
}
uint32_t be32(Bytes b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}
uint64_t be64(Bytes b, size_t at) { return uint64_t(be32(b, at)) << 32 | be32(b, at + 4); }
bool has(Bytes b, size_t at, std::string_view tag) {
    return at + tag.size() <= b.size() && b.substr(at, tag.size()) == tag;
}

double wave(Bytes b) {
    uint32_t byteRate = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = le32(b, at + 4);
        if (has(b, at, "fmt ")) {
            if (size < 16 || at + 8 + 16 > b.size()) return 0;
            byteRate = le32(b, at + 8 + 8);
        } else if (has(b, at, "data")) {
            // A file cut short plays what it holds.
            const size_t held = std::min<size_t>(size, b.size() - (at + 8));
            return byteRate ? 1000.0 * double(held) / byteRate : 0;
        }
        at += 8 + size + (size & 1);
    }
    return 0;
}

// The first packet of the first page, and the granule position of the last page.
double ogg(Bytes b) {
    if (b.size() < 27 || b[4] != 0) return 0;
    const size_t segments = uint8_t(b[26]);
    if (27 + segments > b.size()) return 0;
    size_t packet = 0;
    for (size_t i = 0; i < segments; ++i) {
        const size_t lace = uint8_t(b[27 + i]);
        packet += lace;
        if (lace < 255) break;
    }
    const size_t start = 27 + segments;
    if (start + packet > b.size()) return 0;
    const Bytes first = b.substr(start, packet);
    double rate = 0;
    uint64_t skip = 0;
    if (has(first, 0, "\x01vorbis") && first.size() >= 16) {
        rate = le32(first, 12);
    } else if (has(first, 0, "OpusHead") && first.size() >= 19) {
        rate = 48000;  // Opus granules count at 48 kHz whatever the input rate was
        skip = le16(first, 10);
    }
    if (rate <= 0) return 0;
    for (size_t at = b.size() >= 27 ? b.size() - 27 : 0; at > 0; --at) {
        if (!has(b, at, "OggS") || b[at + 4] != 0) continue;
        const uint64_t granule = le64(b, at + 6);
        if (granule == ~uint64_t(0)) continue;  // a page on which no packet ends
        return granule > skip ? 1000.0 * double(granule - skip) / rate : 0;
    }
    return 0;
}

double flac(Bytes b, size_t at) {
    // The first metadata block is STREAMINFO: 10 bytes of block and frame sizes, then the
    // sample rate (20 bits), channels and bits (8 bits), total samples (36 bits).
    if (at + 8 + 18 > b.size() || (uint8_t(b[at + 4]) & 0x7f) != 0) return 0;
    const uint64_t packed = be64(b, at + 18);
    const double rate = double(packed >> 44);
    const double samples = double(packed & 0xfffffffffull);
    return rate > 0 ? 1000.0 * samples / rate : 0;
}

struct MpegFrame {
    int version = 0;  // 1: MPEG-1, 2: MPEG-2, 25: MPEG-2.5
    int layer = 0;
    int samples = 0;  // per frame
    int rate = 0;
    size_t bytes = 0;
    bool mono = false;
};

bool mpegFrame(Bytes b, size_t at, MpegFrame& f) {
    if (at + 4 > b.size()) return false;
    const uint32_t h = be32(b, at);
    if ((h & 0xffe00000u) != 0xffe00000u) return false;
    const int v = int(h >> 19) & 3, l = int(h >> 17) & 3, br = int(h >> 12) & 15,
              sr = int(h >> 10) & 3;
    if (v == 1 || l == 0 || br == 0 || br == 15 || sr == 3) return false;
    static const int kRates[3][3] = {
        {44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    static const int kBitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};         // MPEG-2 II, III
    f.version = v == 3 ? 1 : v == 2 ? 2 : 25;
    f.layer = 4 - l;
    f.rate = kRates[v == 3 ? 0 : v == 2 ? 1 : 2][sr];
    const int row = f.version == 1 ? f.layer - 1 : f.layer == 1 ? 3 : 4;
    const long bitrate = kBitrates[row][br] * 1000l;
    const int pad = int(h >> 9) & 1;
    f.mono = ((h >> 6) & 3) == 3;
    if (f.layer == 1) {
        f.samples = 384;
        f.bytes = size_t((12 * bitrate / f.rate + pad) * 4);
    } else {
        f.samples = f.layer == 3 && f.version != 1 ? 576 : 1152;
        f.bytes = size_t(f.samples / 8 * bitrate / f.rate + pad);
    }
    return f.bytes >= 4;
}

double mpeg(Bytes b, size_t start) {
    // The first frame whose successor (if any) also starts where it should.
    MpegFrame f;
    size_t at = start;
    const size_t searchEnd = std::min(b.size(), start + (64u << 10));
    for (; at < searchEnd; ++at) {
        if (!mpegFrame(b, at, f) || at + f.bytes > b.size()) continue;
        MpegFrame next;
        if (at + f.bytes + 4 > b.size() || mpegFrame(b, at + f.bytes, next)) break;
    }
    if (at >= searchEnd) return 0;
    // A Xing/Info or VBRI header in the first frame counts the frames of a variable bit rate.
    const size_t side = f.version == 1 ? (f.mono ? 17 : 32) : (f.mono ? 9 : 17);
    const size_t xing = at + 4 + side;
    if ((has(b, xing, "Xing") || has(b, xing, "Info")) && xing + 12 <= b.size() &&
        (be32(b, xing + 4) & 1)) {
        return 1000.0 * double(be32(b, xing + 8)) * f.samples / f.rate;
    }
    if (has(b, at + 36, "VBRI") && at + 36 + 18 <= b.size())
        return 1000.0 * double(be32(b, at + 36 + 14)) * f.samples / f.rate;
    double samples = 0;
    for (int frames = 0; frames < 4000000 && mpegFrame(b, at, f) && at + f.bytes <= b.size();
         ++frames) {
        samples += double(f.samples) * 1000.0 / f.rate;
        at += f.bytes;
    }
    return samples;
}

}  // namespace

double soundLengthMs(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return 0;
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > kMaxFileBytes) return 0;
    in.seekg(0);
    std::string data(static_cast<size_t>(size), '\0');
    if (!in.read(data.data(), size)) return 0;
    const Bytes b(data);
    if (has(b, 0, "RIFF") && has(b, 8, "WAVE")) return wave(b);
    if (has(b, 0, "OggS")) return ogg(b);
    size_t at = 0;
    if (has(b, 0, "ID3") && b.size() >= 10) {
        // A tag before the audio; its size is four 7-bit bytes, plus a footer when flagged.
        at = 10 + (size_t(uint8_t(b[6]) & 0x7f) << 21 | size_t(uint8_t(b[7]) & 0x7f) << 14 |
                   size_t(uint8_t(b[8]) & 0x7f) << 7 | size_t(uint8_t(b[9]) & 0x7f));
        if (uint8_t(b[5]) & 0x10) at += 10;
    }
    if (has(b, at, "fLaC")) return flac(b, at);
    return mpeg(b, at);
}

}  // namespace eng
