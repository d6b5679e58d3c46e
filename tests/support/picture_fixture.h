/*
 * Builds images from a per-pixel colour function, saves them as PNG files in a scratch folder, and
 * loads files back so their pixels can be checked. The writer and the reader both use four bytes
 * per pixel in red, green, blue, alpha order, so a colour written can be compared directly with
 * one read.
 */
#pragma once
// Small pictures written for the tests, and a PNG read back pixel by pixel.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/backend/sdl/offscreen.h"
#include "engine/io/files.h"

namespace sdltest {

// Channels are ints so that -1 can mark a missing pixel and differences can go negative.
struct Rgba {
    int r = 0, g = 0, b = 0, a = 255;
};

// How many rows of two surfaces of one size differ in any byte.
inline long rowsThatDiffer(const SDL_Surface* a, const SDL_Surface* b) {
    long differ = 0;
    // Each row advances by its own surface's pitch but compares only w * 4 bytes, so row padding
    // is ignored. Both surfaces must have four bytes per pixel.
    for (int y = 0; y < a->h; ++y)
        differ += std::memcmp(static_cast<const uint8_t*>(a->pixels) + y * a->pitch,
                              static_cast<const uint8_t*>(b->pixels) + y * b->pitch,
                              static_cast<size_t>(a->w) * 4) != 0;
    return differ;
}

inline std::filesystem::path tmpDir(const std::string& name) {
    auto dir = std::filesystem::path(QL_TEST_TMP) / "sdl" / name;
    // A second call with the same name deletes what the first one left, so tests running at once
    // need different names.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A picture w × h whose pixel colours come from `at(x, y)`.
template <class F>
std::string writePicture(const std::filesystem::path& path, int w, int h, F at) {
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba c = at(x, y);
            // Rows are packed without padding: with w = 10, pixel (3, 2) starts at byte (2 * 10 +
            // 3) * 4 = 92.
            uint8_t* p = &px[static_cast<size_t>((y * w + x) * 4)];
            p[0] = static_cast<uint8_t>(c.r);
            p[1] = static_cast<uint8_t>(c.g);
            p[2] = static_cast<uint8_t>(c.b);
            p[3] = static_cast<uint8_t>(c.a);
        }
    eng::writeFileAtomic(path, eng::encodePng(w, h, true, px.data(), w * 4));
    return path.string();
}

// A PNG file loaded back for reading pixels.
class Picture {
public:
    explicit Picture(const std::string& path) {
        SDL_Surface* s = IMG_Load(path.c_str());
        if (s) {
            // RGBA32 fixes the byte order whatever the file's format or the machine's endianness;
            // at() relies on it.
            s_ = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(s);
        }
    }
    ~Picture() {
        if (s_) SDL_FreeSurface(s_);
    }
    // A copy would free the same surface twice.
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool ok() const { return s_ != nullptr; }
    int width() const { return s_ ? s_->w : 0; }
    int height() const { return s_ ? s_->h : 0; }
    Rgba at(int x, int y) const {
        if (!s_ || x < 0 || y < 0 || x >= s_->w || y >= s_->h) return {-1, -1, -1, -1};
        const uint8_t* p = static_cast<const uint8_t*>(s_->pixels) + y * s_->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }

private:
    SDL_Surface* s_ = nullptr;
};

// The tolerance is inclusive and per channel: 100 matches 103 but not 104. Alpha is not compared.
inline bool near(const Rgba& a, const Rgba& b, int tol = 3) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

inline std::string str(const Rgba& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

}  // namespace sdltest
