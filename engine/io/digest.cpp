/*
 * Turns bytes into MD5 hex text and converts between bytes and base64 text. md5Hex feeds its input
 * to an Md5 object, which gathers it into 64-byte blocks, compresses each into four state words
 * and pads the last one in finish. The base64 functions regroup bits between 8-bit bytes and 6-bit
 * characters, and the decoder checks the whole text before it produces a byte. Nothing is shared
 * between calls except constant tables.
 */
#include "engine/io/digest.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "engine/core/log.h"

// MD5 and base64 are written out here rather than taken from a crypto library: that library
// would be loaded by every launch for the few bytes of a save-file check.

namespace eng {
namespace {

// "=" is not accepted here, which is how the decoder catches padding in the wrong place.
bool isBase64Char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// The order has to agree with base64Value, which computes the same positions from the character
// ranges: "a" is 26, "0" is 52.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : 63;  // only called on checked characters
}

// MD5 as RFC 1321 gives it.
class Md5 {
public:
    void update(const unsigned char* p, size_t n) {
        total_ += n;
        if (used_ > 0) {
            // Tops up a block that an earlier call left partly filled, taking no more than it has
            // room for.
            const size_t take = std::min(n, sizeof block_ - used_);
            std::memcpy(block_ + used_, p, take);
            used_ += take;
            p += take;
            n -= take;
            // Still not full, so stop here: going on would set used_ to the remaining n, now 0,
            // and lose the gathered bytes.
            if (used_ < sizeof block_) return;
            compress(block_);
            used_ = 0;
        }
        // Whole blocks are compressed straight from the input; only the tail, under 64 bytes, is
        // copied for later.
        for (; n >= sizeof block_; p += sizeof block_, n -= sizeof block_) compress(p);
        std::memcpy(block_, p, n);
        used_ = n;
    }

    std::array<unsigned char, 16> finish() {
        // Taken before the padding, because update adds the padding bytes to total_ as well.
        const uint64_t bits = total_ * 8;
        const unsigned char one = 0x80, zero = 0;
        update(&one, 1);
        while (used_ != 56) update(&zero, 1);
        // The zeros stopped at 56, so these 8 bytes, lowest first, complete the last block. A
        // 3-byte message becomes 3 + 1 + 52 + 8 = 64 bytes. A 60-byte one has no room for the
        // length, so its zeros run over into a second block.
        unsigned char length[8];
        for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(bits >> (8 * i));
        update(length, 8);
        std::array<unsigned char, 16> out{};
        for (int i = 0; i < 16; ++i)
            out[i] = static_cast<unsigned char>(h_[i / 4] >> (8 * (i % 4)));
        return out;
    }

private:
    // c must stay between 1 and 31, as a shift by 32 is undefined; the table below uses 4 to 23.
    static uint32_t rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

    void compress(const unsigned char* p) {
        static constexpr uint32_t k[64] = {
            0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
            0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
            0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
            0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
            0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
            0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
            0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
            0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
            0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
            0xeb86d391};
        static constexpr int shift[64] = {
            7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
            14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
            4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
        // The words are put together lowest byte first by shifts, so the result does not depend on
        // the byte order of the machine.
        uint32_t m[16];
        for (int i = 0; i < 16; ++i)
            m[i] = uint32_t{p[4 * i]} | uint32_t{p[4 * i + 1]} << 8 | uint32_t{p[4 * i + 2]} << 16 |
                   uint32_t{p[4 * i + 3]} << 24;
        uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3];
        // One step changes a single word and passes the four round by one place. `f` is worked out
        // by the caller from b, c and d before they move, and the sums wrap at 32 bits as MD5
        // needs.
        auto step = [&](uint32_t f, int i, int g) {
            const uint32_t next = d;
            d = c;
            c = b;
            b += rotl(a + f + k[i] + m[g], shift[i]);
            a = next;
        };
        // Unrolled, so that each step's constant and rotation are fixed.
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) step((b & c) | (~b & d), i, i);
#pragma GCC unroll 16
        // The index formulas visit all 16 words once per round in a different order: this one
        // starts 1, 6, 11, the next 5, 8, 11 and the last 0, 7, 14.
        for (int i = 16; i < 32; ++i) step((d & b) | (~d & c), i, (5 * i + 1) % 16);
#pragma GCC unroll 16
        for (int i = 32; i < 48; ++i) step(b ^ c ^ d, i, (3 * i + 5) % 16);
#pragma GCC unroll 16
        for (int i = 48; i < 64; ++i) step(c ^ (b | ~d), i, (7 * i) % 16);
        // Added to the old state rather than stored over it, which chains each block to those
        // before it.
        h_[0] += a;
        h_[1] += b;
        h_[2] += c;
        h_[3] += d;
    }

    uint32_t h_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    unsigned char block_[64] = {};
    size_t used_ = 0;
    uint64_t total_ = 0;
};

}  // namespace

std::string md5Hex(std::string_view bytes) {
    Md5 md5;
    md5.update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    const auto md = md5.finish();
    static constexpr char hex[] = "0123456789abcdef";
    // Two digits for each byte, so 0x0f gives "0f" and the length stays 32. recoverCommit compares
    // these strings exactly, so the letter case matters too.
    std::string out(2 * md.size(), '0');
    for (size_t i = 0; i < md.size(); ++i) {
        out[2 * i] = hex[md[i] >> 4];
        out[2 * i + 1] = hex[md[i] & 15];
    }
    return out;
}

std::string base64Encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups of four characters: 4 bytes give 6 / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = uint32_t{p[i]} << 16 | uint32_t{p[i + 1]} << 8 | p[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (const size_t rest = bytes.size() - i; rest > 0) {
        // One or two bytes are left, with zero bits in place of the missing ones. "M" is 0x4D0000
        // and gives "TQ=="; "Ma" is 0x4D6100 and gives "TWE=".
        const uint32_t v = uint32_t{p[i]} << 16 | (rest == 2 ? uint32_t{p[i + 1]} << 8 : 0);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    auto bad = [&](const char* why) {
        log(std::string("base64: cannot decode ") + std::to_string(text.size()) +
            " characters: " + why);
        return std::nullopt;
    };
    if (text.size() % 4 != 0) return bad("length is not a multiple of 4");
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    // May also count a "=" that is followed by another character, as in "AB=C". The loop below
    // still reaches that "=" and rejects the text.
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        if (!isBase64Char(static_cast<unsigned char>(text[i]))) {
            return bad(text[i] == '=' ? "padding before the end" : "not a base64 character");
        }
    }

    std::string out;
    out.reserve(text.size() / 4 * 3);
    const size_t data = text.size() - padding;
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < data; ++i) {
        // Older bits fall off the top of acc, which does no harm: at most 12 bits are waiting at a
        // time.
        acc = acc << 6 | static_cast<uint32_t>(base64Value(static_cast<unsigned char>(text[i])));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // For "TQ==" the values 19 and 16 make 1232; shifted right by the 4 bits left over
            // this is 77, the letter "M".
            out += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    // Bits left over by the padding are dropped, as decoders do.
    return out;
}

}  // namespace eng
