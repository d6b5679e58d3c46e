#pragma once
// A PNG read back into RGBA for pixel checks of off-screen pictures.

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <cstdint>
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
    // {-1, -1, -1} outside the picture or when it could not be read.
    Rgb at(double x, double y) const {
        const int px = static_cast<int>(x), py = static_cast<int>(y);
        if (!s_ || px < 0 || py < 0 || px >= s_->w || py >= s_->h) return {-1, -1, -1};
        const auto* p = static_cast<const uint8_t*>(s_->pixels) + py * s_->pitch + px * 4;
        return {p[0], p[1], p[2]};
    }

private:
    SDL_Surface* s_ = nullptr;
};

}  // namespace testpng
