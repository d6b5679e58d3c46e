/*
 * Draws panels, labels and simple white shapes into RGBA images in memory, and saves them as PNG
 * or JPEG. All drawing ends in blend(), which drops pixels outside the image, so shapes may
 * overhang its edges. Curved edges are smoothed by testing 4x4 points per pixel and using the
 * share of hits as alpha. Labels need initText() beforehand, and shutdownText() comes after the
 * last label. The font cache is shared under a mutex, but images are not locked, so one image must
 * not be drawn on by two threads at once.
 */
#include "tools/assetgen/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <png.h>

namespace assetgen {
namespace fs = std::filesystem;

namespace {

// Also held while drawLabel() measures and renders, because the cached fonts are shared between
// threads.
std::mutex textMutex;
// Read when a point size is first opened; sizes already cached keep the font they were opened
// with.
fs::path fontFile;
std::map<int, TTF_Font*> fonts;  // by point size; guarded by textMutex

// The caller must hold textMutex. A failed open is cached as null too, so that size is not tried
// again until shutdownText() clears the map.
TTF_Font* fontAt(int pt) {
    auto it = fonts.find(pt);
    if (it != fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontFile.c_str(), pt);
    fonts[pt] = f;
    return f;
}

inline void blend(Image& img, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x >= img.w || y >= img.h || a == 0) return;
    uint8_t* p = &img.px[(size_t(y) * size_t(img.w) + size_t(x)) * 4];
    // An opaque source or an empty target takes the colour unmixed; blending with the colour
    // stored in a fully transparent pixel would tint the edge.
    if (a == 255 || p[3] == 0) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = std::max(a, p[3]);
        if (a == 255) p[3] = 255;
        return;
    }
    // Integer source-over with straight alpha: 255 at alpha 128 over an opaque 0 gives 255 * 128 /
    // 255 = 128, and the alpha stays 128 + 127 = 255.
    const int ia = 255 - a;
    p[0] = uint8_t((r * a + p[0] * ia) / 255);
    p[1] = uint8_t((g * a + p[1] * ia) / 255);
    p[2] = uint8_t((b * a + p[2] * ia) / 255);
    p[3] = uint8_t(std::min(255, a + p[3] * ia / 255));
}

// Coverage (0..16) of pixel (px, py) by a rounded rectangle, 4x4 samples.
int coverage(int px, int py, int x, int y, int w, int h, int r) {
    int n = 0;
    for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
            const double fx = px + (sx + 0.5) / 4.0, fy = py + (sy + 0.5) / 4.0;
            // The nearest point of the rectangle shrunk by r on each side; a sample is inside when
            // it lies within r of it. clamp() needs 2 * r <= w and h, which fillRounded() ensures.
            const double cx = std::clamp(fx, double(x + r), double(x + w - r));
            const double cy = std::clamp(fy, double(y + r), double(y + h - r));
            const double dx = fx - cx, dy = fy - cy;
            if (dx * dx + dy * dy <= double(r) * r) ++n;
        }
    }
    return n;
}

// Fills a rounded rectangle; only the corner squares are sampled finely.
void fillRounded(Image& img, int x, int y, int w, int h, int r, Rgb c, uint8_t alpha) {
    // Limits the radius to half the shorter side so that opposite corners cannot overlap.
    r = std::max(0, std::min({r, w / 2, h / 2}));
    for (int py = y; py < y + h; ++py) {
        const bool edgeRow = py < y + r || py >= y + h - r;
        for (int px = x; px < x + w; ++px) {
            if (edgeRow && (px < x + r || px >= x + w - r)) {
                const int cov = coverage(px, py, x, y, w, h, r);
                if (cov) blend(img, px, py, c.r, c.g, c.b, uint8_t(alpha * cov / 16));
            } else {
                blend(img, px, py, c.r, c.g, c.b, alpha);
            }
        }
    }
}

// Clamping makes factors above 1 saturate instead of wrapping round; fractions are cut off, so 201
// * 0.62 = 124.62 becomes 124.
Rgb scaled(Rgb c, double f) {
    return {uint8_t(std::clamp(c.r * f, 0.0, 255.0)), uint8_t(std::clamp(c.g * f, 0.0, 255.0)),
            uint8_t(std::clamp(c.b * f, 0.0, 255.0))};
}

}  // namespace

// Opening size 10 is a probe that reports an unusable font here, since drawLabel() would just
// leave its labels out.
bool initText(const fs::path& ttf) {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) return false;
    fontFile = ttf;
    std::lock_guard lock(textMutex);
    return fontAt(10) != nullptr;
}

// Fonts must be closed before TTF_Quit(). Clearing the map keeps a later initText() from handing
// out closed fonts.
void shutdownText() {
    std::lock_guard lock(textMutex);
    for (auto& [pt, f] : fonts) {
        if (f) TTF_CloseFont(f);
    }
    fonts.clear();
    TTF_Quit();
}

void drawPanel(Image& img, int x, int y, int w, int h, Rgb tint, int scale, bool rounded) {
    if (w <= 0 || h <= 0) return;
    const bool rim = w >= 8 * scale && h >= 8 * scale;
    // At most a quarter of the shorter side: 100x16 at scale 1 gives min(6, 25, 4) = 4.
    const int r = rounded ? std::min({6 * scale, w / 4, h / 4}) : 0;
    if (rim) {
        // The rim is what remains of this darker shape once the tint covers all but its outer
        // `scale` pixels. Reducing the inner radius by the same amount keeps the rim even around
        // the corners.
        fillRounded(img, x, y, w, h, r, scaled(tint, 0.62), 255);
        fillRounded(img, x + scale, y + scale, w - 2 * scale, h - 2 * scale, std::max(0, r - scale),
                    tint, 255);
    } else {
        fillRounded(img, x, y, w, h, r, tint, 255);
    }
}

void drawLabel(Image& img, int x, int y, int w, int h, const std::string& text, Rgb tint, int scale,
               int basePt) {
    const int pad = 2 * scale;
    // Boxes too small for readable text stay empty; at scale 1 that means a width up to 8 or a
    // height up to 10.
    if (w <= 2 * pad + 4 || h <= 2 * pad + 6) return;
    // Perceived brightness of the panel: a grey of 200 gets dark ink, a grey of 100 white.
    const double lum = 0.299 * tint.r + 0.587 * tint.g + 0.114 * tint.b;
    const SDL_Color ink = lum > 140 ? SDL_Color{40, 30, 50, 255} : SDL_Color{255, 255, 255, 255};
    SDL_Surface* s = nullptr;
    {
        std::lock_guard lock(textMutex);
        // Takes the first size that fits, going down; the smallest is used even if it does not fit
        // and is clipped below. With basePt 12 and scale 2 the sizes are 24, 22 and so on to 12.
        for (int pt = basePt * scale; pt >= 6 * scale; pt -= scale) {
            TTF_Font* f = fontAt(pt);
            if (!f) break;
            int tw = 0, th = 0;
            TTF_SizeUTF8(f, text.c_str(), &tw, &th);
            if ((tw <= w - 2 * pad && th <= h - 2 * pad) || pt - scale < 6 * scale) {
                s = TTF_RenderUTF8_Blended(f, text.c_str(), ink);
                break;
            }
        }
    }
    if (!s) return;
    // On little-endian machines this format lies in memory as R, G, B, A, the byte order blend()
    // is given below.
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(s);
    if (!c) return;
    // Centres the text but never starts inside the padding. Text 50 wide in a box of 40 with pad 2
    // starts at 2, not -5, and loses its right end.
    const int ox = x + std::max(pad, (w - c->w) / 2), oy = y + std::max(pad, (h - c->h) / 2);
    SDL_LockSurface(c);
    for (int ty = 0; ty < c->h && oy + ty < y + h - pad; ++ty) {
        // Rows are stepped by pitch, which may be larger than width * 4.
        const uint8_t* row = static_cast<const uint8_t*>(c->pixels) + size_t(ty) * size_t(c->pitch);
        for (int tx = 0; tx < c->w && ox + tx < x + w - pad; ++tx) {
            const uint8_t* p = row + tx * 4;
            blend(img, ox + tx, oy + ty, p[0], p[1], p[2], p[3]);
        }
    }
    SDL_UnlockSurface(c);
    SDL_FreeSurface(c);
}

void drawPill(Image& img, int x, int y, int w, int h, int radius) {
    fillRounded(img, x, y, w, h, radius, Rgb{200, 200, 200}, 255);
    // The grey rim is a thirtieth of the height, at least one pixel: 3 for a height of 90.
    const int rim = std::max(1, h / 30);
    fillRounded(img, x + rim, y + rim, w - 2 * rim, h - 2 * rim, std::max(0, radius - rim),
                Rgb{255, 255, 255}, 255);
}

namespace {

double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double vx = bx - ax, vy = by - ay;
    const double len2 = vx * vx + vy * vy;
    // Limiting t to 0..1 measures beyond the ends to the end point itself, which gives strokes
    // round caps. A segment of zero length counts as a point.
    const double t = len2 > 0 ? std::clamp(((px - ax) * vx + (py - ay) * vy) / len2, 0.0, 1.0) : 0;
    const double dx = px - (ax + t * vx), dy = py - (ay + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

// Whether a point of the frame (0..w, 0..h) lies inside the shape.
bool insideShape(Shape shape, double fx, double fy, double w, double h) {
    const double m = std::min(w, h);
    switch (shape) {
        case Shape::Disc:
        case Shape::Ring: {
            const double dx = fx - w / 2, dy = fy - h / 2, d = std::sqrt(dx * dx + dy * dy);
            const double r = m / 2;
            // The ring is 12% of the shorter side thick, at least 2: for a side of 100 it covers
            // distances 38 to 50.
            return d <= r && (shape == Shape::Disc || d >= r - std::max(2.0, m * 0.12));
        }
        case Shape::Rounded:
        case Shape::Deep: {
            const double r = m * 0.15;
            const double cx = std::clamp(fx, r, w - r), cy = std::clamp(fy, r, h - r);
            return (fx - cx) * (fx - cx) + (fy - cy) * (fy - cy) <= r * r;
        }
        case Shape::Fill:
            return true;
        case Shape::Cap: {
            // Round on the left, straight on the right: in a 100x40 frame the first 20 pixels form
            // a half disc and the rest is filled.
            const double r = std::min(w, h / 2);
            if (fx >= r) return true;
            const double dx = fx - r, dy = fy - h / 2;
            return dx * dx + dy * dy <= (h / 2) * (h / 2);
        }
        case Shape::Tick: {
            // In the frame's middle square: the tick is centred on a ring as high as its frame
            // but narrower, and a stroke out through the ring would read as a "no" sign.
            const double t = m * 0.09, x0 = (w - m) / 2, y0 = (h - m) / 2;
            auto at = [&](double u, double v) { return std::pair{x0 + u * m, y0 + v * m}; };
            const auto [ax, ay] = at(0.3, 0.52);
            const auto [bx, by] = at(0.45, 0.68);
            const auto [cx, cy] = at(0.72, 0.34);
            // t is half the stroke width, so a side of 100 gives strokes 18 wide. Both share the
            // middle point, which makes the joint round.
            return segmentDistance(fx, fy, ax, ay, bx, by) <= t ||
                   segmentDistance(fx, fy, bx, by, cx, cy) <= t;
        }
        case Shape::Dots: {
            // As many dots as whole squares fit side by side: 100x30 gives 3 dots, each with
            // radius 30 * 0.35 = 10.5.
            const int count = std::max(1, int(w / std::max(1.0, h)));
            const double step = w / count, r = std::min(h, step) * 0.35;
            // Only the dot of the point's own cell is tested; that is enough because the radius is
            // below half a step.
            const double cx = (std::floor(fx / step) + 0.5) * step, dx = fx - cx, dy = fy - h / 2;
            return dx * dx + dy * dy <= r * r;
        }
        case Shape::Smile: {
            // Between a deep lower arc and a shallow upper one, both through the two corners.
            const double u = fx / w * 2 - 1;
            // Both arcs start at 0.1 h in the corners; in the middle they reach 0.95 h and 0.4 h.
            const double low = h * (0.1 + 0.85 * (1 - u * u)), high = h * (0.1 + 0.3 * (1 - u * u));
            return std::abs(u) <= 1 && fy >= high && fy <= low;
        }
        case Shape::Ray:
            // Narrow at the bottom centre, where ray bursts anchor it, wide at the top.
            return std::abs(fx - w / 2) <= (1 - fy / h) * w / 2;
    }
    return false;
}

}  // namespace

void drawWhiteShape(Image& img, int x, int y, int w, int h, Shape shape) {
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            int n = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    n += insideShape(shape, px + (sx + 0.5) / 4.0, py + (sy + 0.5) / 4.0, w, h);
            // Deep has the same outline as Rounded and differs only in this darker grey.
            const uint8_t v = shape == Shape::Deep ? 150 : 255;
            if (n) blend(img, x + px, y + py, v, v, v, uint8_t(255 * n / 16));
        }
    }
}

// Expects premultiplied 32-bit pixels in native byte order with alpha in the top byte. stride is
// in bytes, and the buffer must cover the full width and height of img.
void compositeOver(Image& img, const unsigned char* argb, int stride) {
    for (int y = 0; y < img.h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(argb + size_t(y) * size_t(stride));
        for (int x = 0; x < img.w; ++x) {
            const uint32_t v = row[x];
            const uint8_t a = uint8_t(v >> 24);
            // Nothing to draw, and the division by a below needs it non-zero.
            if (a == 0) continue;
            // Undo the premultiplication, rounding to the nearest value.
            auto un = [a](uint32_t c) { return uint8_t(std::min(255u, (c * 255u + a / 2u) / a)); };
            // blend() takes straight colours: a stored 64 at alpha 128 becomes (64 * 255 + 64) /
            // 128 = 128.
            blend(img, x, y, un((v >> 16) & 0xff), un((v >> 8) & 0xff), un(v & 0xff), a);
        }
    }
}

void writePng(const Image& img, const fs::path& file) {
    fs::create_directories(file.parent_path());
    FILE* fp = std::fopen(file.c_str(), "wb");
    if (!fp) throw std::runtime_error(file.string() + ": cannot write");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so any failure up to png_write_end()
    // is cleaned up here. The jump skips destructors, so no object that needs one may be created
    // in between.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        throw std::runtime_error(file.string() + ": PNG encoding failed");
    }
    png_init_io(png, fp);
    // Flat panels compress well even at a low level; speed matters more here.
    png_set_compression_level(png, 2);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_IHDR(png, info, png_uint_32(img.w), png_uint_32(img.h), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < img.h; ++y) {
        png_write_row(png, const_cast<png_bytep>(&img.px[size_t(y) * size_t(img.w) * 4]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // fclose() writes out the last buffered bytes, so a full disk may show up only here.
    if (std::fclose(fp) != 0) throw std::runtime_error(file.string() + ": cannot write");
}

void writeJpg(const Image& img, const fs::path& file) {
    fs::create_directories(file.parent_path());
    // The surface borrows the image's pixels without copying, so img must outlive it; freeing the
    // surface leaves them alone. JPEG has no alpha channel, so transparency is not kept.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(img.px.data()), img.w, img.h, 32, img.w * 4, SDL_PIXELFORMAT_ABGR8888);
    if (!s) throw std::runtime_error(file.string() + ": " + SDL_GetError());
    const int rc = IMG_SaveJPG(s, file.c_str(), 90);
    // Freed before the result is checked, so the throw does not leak it.
    SDL_FreeSurface(s);
    if (rc != 0) throw std::runtime_error(file.string() + ": " + IMG_GetError());
}

}  // namespace assetgen
