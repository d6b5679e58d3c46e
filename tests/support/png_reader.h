#pragma once
// A PNG read back into RGBA for pixel checks of off-screen pictures.

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace testpng {

using Rgb = std::array<int, 3>;

class Png {
public:
    explicit Png(const std::string& path) {
        if (SDL_Surface* s = IMG_Load(path.c_str())) {
            s_ = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(s);
        }
    }
    ~Png() {
        if (s_) SDL_FreeSurface(s_);
    }
    Png(const Png&) = delete;
    Png& operator=(const Png&) = delete;
    bool ok() const { return s_; }
    int width() const { return s_ ? s_->w : 0; }
    int height() const { return s_ ? s_->h : 0; }
    // {-1, -1, -1} outside the picture or when it could not be read.
    Rgb at(double x, double y) const {
        const int px = static_cast<int>(x), py = static_cast<int>(y);
        if (!s_ || px < 0 || py < 0 || px >= s_->w || py >= s_->h) return {-1, -1, -1};
        const auto* p = static_cast<const uint8_t*>(s_->pixels) + py * s_->pitch + px * 4;
        return {p[0], p[1], p[2]};
    }

    // Red, green, blue and alpha of a pixel inside the picture (the caller keeps to its size).
    std::array<uint8_t, 4> rgba(int x, int y) const {
        const auto* p = static_cast<const uint8_t*>(s_->pixels) + y * s_->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }

private:
    SDL_Surface* s_ = nullptr;
};

// The double-resolution file of a picture: "a/b.png" -> "a/b@2x.png".
inline std::filesystem::path at2x(const std::filesystem::path& p) {
    std::filesystem::path q = p;
    q.replace_filename(p.stem().string() + "@2x" + p.extension().string());
    return q;
}

}  // namespace testpng
