/*
 * Renders draw lists into an ARGB8888 surface in memory through SDL's software renderer and turns
 * such pictures into PNG bytes or files. Construction sets up the surface, then the renderer on
 * it, then the drawer; if a step fails there is no drawer, and the drawing and saving calls then
 * return without doing anything. Each drawing call ends its work with a flush, so the surface's
 * pixels can be read or overwritten directly between calls. The partial redraws rely on the
 * surface still holding the previous frame outside their rectangles, and one of them also on a
 * copy of the early commands' picture taken beforehand.
 */
#include "engine/backend/sdl/offscreen.h"

#include <SDL.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/files.h"

namespace eng {

OffscreenRenderer::OffscreenRenderer(int pixelWidth, int pixelHeight, int threads)
    : width_(std::max(1, pixelWidth)), height_(std::max(1, pixelHeight)) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    makeDrawer(threads);
}

// The surface wraps the caller's memory without copying it, and freeing the surface later leaves
// that memory alone. A pixel takes 4 bytes, so a width of 100 needs a pitch of at least 400; with
// less, or with null pixels, no surface is made and ok() stays false.
OffscreenRenderer::OffscreenRenderer(void* pixels, int pitch, int pixelWidth, int pixelHeight,
                                     int threads)
    : width_(std::max(1, pixelWidth)), height_(std::max(1, pixelHeight)) {
    if (pixels && pitch >= width_ * 4)
        surface_ = SDL_CreateRGBSurfaceWithFormatFrom(pixels, width_, height_, 32, pitch,
                                                      SDL_PIXELFORMAT_ARGB8888);
    makeDrawer(threads);
}

void OffscreenRenderer::makeDrawer(int threads) {
    if (!surface_) {
        log("ERROR: cannot make an off-screen picture of " + std::to_string(width_) + " x " +
            std::to_string(height_) + ": " + SDL_GetError());
        return;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface_);
    if (!r) {
        log(std::string("ERROR: cannot make a software renderer: ") + SDL_GetError());
        return;
    }
    renderer_ = r;
    drawer_ = std::make_unique<SdlDrawer>(r, surface_, threads);
}

// SDL sets SDL_PREALLOC on surfaces made over memory it did not allocate, so a renderer with a
// surface of its own answers false here.
bool OffscreenRenderer::drawsInto(const void* pixels, int pitch) const {
    return surface_ && (surface_->flags & SDL_PREALLOC) && surface_->pixels == pixels &&
           surface_->pitch == pitch;
}

OffscreenRenderer::~OffscreenRenderer() {
    drawer_.reset();  // its textures belong to the renderer
    if (renderer_) SDL_DestroyRenderer(static_cast<SDL_Renderer*>(renderer_));
    if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenRenderer::render(const DrawList& list, const View& view) {
    if (!drawer_) return;
    auto* r = static_cast<SDL_Renderer*>(renderer_);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    drawer_->clear(0, 0, 0, 255);
    drawer_->draw(list, view);
    SDL_RenderFlush(r);
}

void OffscreenRenderer::render(const DrawList& list, const View& view,
                               const std::vector<PixelRect>& rects,
                               const std::vector<size_t>* starts) {
    if (!drawer_) return;
    auto* r = static_cast<SDL_Renderer*>(renderer_);
    bool again = false;  // the list's vertices are placed once for all the rectangles
    for (size_t i = 0; i < rects.size(); ++i) {
        const PixelRect& pr = rects[i];
        if (pr.empty()) continue;
        const SDL_Rect rc{pr.x0, pr.y0, pr.x1 - pr.x0, pr.y1 - pr.y0};
        drawer_->setBounds(&rc);
        const size_t start = starts ? (*starts)[i] : DamageTracker::kNoCommand;
        if (start == DamageTracker::kNoCommand) {
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
            drawer_->clear(0, 0, 0, 255);
        }
        drawer_->draw(list, view, start == DamageTracker::kNoCommand ? 0 : start,
                      static_cast<size_t>(-1), again);
        // Set only after a draw, so that skipped empty rectangles do not count: the first
        // rectangle drawn has to place the vertices the later ones reuse.
        again = true;
        SDL_RenderFlush(r);
    }
    // Without this the last rectangle would go on limiting later clears and draws, full frames
    // included.
    drawer_->setBounds(nullptr);
}

// Draws the frame in two halves split at `from` and copies the surface in between, so the copy
// holds the first half only while the surface ends up with the whole frame.
void OffscreenRenderer::renderKeeping(const DrawList& list, const View& view, size_t from) {
    if (!drawer_) return;
    auto* r = static_cast<SDL_Renderer*>(renderer_);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    drawer_->clear(0, 0, 0, 255);
    drawer_->draw(list, view, 0, from);
    // SDL queues its drawing; the copy below reads the pixels directly and would miss whatever had
    // not been flushed.
    SDL_RenderFlush(r);
    kept_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
    // Copied row by row because the surface's pitch may exceed the row's own bytes, while kept_ is
    // packed. With width 100 and pitch 512, row 2 starts at byte 1024 of the surface but at pixel
    // 200 of kept_.
    for (int y = 0; y < height_; ++y)
        std::memcpy(kept_.data() + static_cast<size_t>(y) * width_,
                    static_cast<const uint8_t*>(surface_->pixels) +
                        static_cast<ptrdiff_t>(y) * surface_->pitch,
                    static_cast<size_t>(width_) * 4);
    drawer_->draw(list, view, from, static_cast<size_t>(-1), true);
    SDL_RenderFlush(r);
}

void OffscreenRenderer::renderOverKept(const DrawList& list, const View& view,
                                       const std::vector<PixelRect>& rects, size_t from,
                                       const std::vector<size_t>* starts) {
    if (!drawer_) return;
    if (kept_.empty()) {
        render(list, view, rects, starts);
        return;
    }
    auto* r = static_cast<SDL_Renderer*>(renderer_);
    bool again = false;
    for (size_t i = 0; i < rects.size(); ++i) {
        const PixelRect& pr0 = rects[i];
        // The row copies below write straight to memory with no clipping by SDL, so the rectangle
        // is cut to the picture first. At width 100, x from 90 to 120 becomes 90 to 100, which is
        // 40 bytes a row.
        const PixelRect pr{std::max(0, pr0.x0), std::max(0, pr0.y0), std::min(width_, pr0.x1),
                           std::min(height_, pr0.y1)};
        if (pr.empty()) continue;
        const size_t start = starts ? (*starts)[i] : DamageTracker::kNoCommand;
        // With `from` 40, a start of 55 draws from command 55 with no copy. A start of 12 takes
        // the other path, since the copy already holds commands 12 to 39: it is put back and
        // drawing resumes at 40.
        if (start != DamageTracker::kNoCommand && start > from) {
            // What the kept picture holds does not show here.
            const SDL_Rect rc{pr.x0, pr.y0, pr.x1 - pr.x0, pr.y1 - pr.y0};
            drawer_->setBounds(&rc);
            drawer_->draw(list, view, start, static_cast<size_t>(-1), again);
            again = true;
            SDL_RenderFlush(r);
            continue;
        }
        // Putting the background back overwrites whatever the rectangle held, so no clear is
        // needed. The flush ending each earlier rectangle ensures that no queued drawing lands on
        // top of these rows afterwards.
        for (int y = pr.y0; y < pr.y1; ++y)
            std::memcpy(static_cast<uint8_t*>(surface_->pixels) +
                            static_cast<ptrdiff_t>(y) * surface_->pitch +
                            static_cast<ptrdiff_t>(pr.x0) * 4,
                        kept_.data() + static_cast<size_t>(y) * width_ + pr.x0,
                        static_cast<size_t>(pr.x1 - pr.x0) * 4);
        const SDL_Rect rc{pr.x0, pr.y0, pr.x1 - pr.x0, pr.y1 - pr.y0};
        drawer_->setBounds(&rc);
        drawer_->draw(list, view, from, static_cast<size_t>(-1), again);
        again = true;
        SDL_RenderFlush(r);
    }
    drawer_->setBounds(nullptr);
}

// Converting to RGB24 drops the alpha channel, so the file is opaque whatever alpha the surface
// holds. The PNG is encoded fully in memory first, so a failed encoding never touches the file at
// `path`.
bool OffscreenRenderer::savePng(const std::string& path) const {
    if (!drawer_) return false;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_RGB24, 0);
    if (!rgb) {
        log(std::string("ERROR: cannot convert the screenshot: ") + SDL_GetError());
        return false;
    }
    std::string png =
        encodePng(rgb->w, rgb->h, false, static_cast<const uint8_t*>(rgb->pixels), rgb->pitch);
    SDL_FreeSurface(rgb);
    if (png.empty()) {
        log("ERROR: cannot encode the screenshot \"" + path + "\"");
        return false;
    }
    return writeFileAtomic(path, png);
}

std::string encodePng(int width, int height, bool alpha, const uint8_t* pixels, int stride) {
    if (width <= 0 || height <= 0 || !pixels) return {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    std::string out;
    // libpng reports errors by jumping back to this setjmp, so a failure in the writing calls
    // below resumes in this branch, which frees both structs and returns an empty string instead
    // of partial bytes.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))
                ->append(reinterpret_cast<const char*>(data), n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    // Rows are found by `stride`, not by width, so padded rows work, as SDL's converted surfaces
    // may have.
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<ptrdiff_t>(y) * stride));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Draws the list afresh at the screen's scale. Sizes are rounded to the nearest pixel: 375 units
// at scale 1.5 make 562.5, hence 563 pixels.
bool saveScreenshotPng(const DrawList& list, const Screen& screen, const std::string& path) {
    int w = static_cast<int>(std::lround(screen.contentWidth * screen.scale));
    int h = static_cast<int>(std::lround(screen.contentHeight * screen.scale));
    OffscreenRenderer off(w, h);
    if (!off.ok()) return false;
    off.render(list, View{screen.scale, 0, 0});
    if (!off.savePng(path)) return false;
    log("screenshot written to \"" + path + "\" (" + std::to_string(w) + " x " + std::to_string(h) +
        ")");
    return true;
}

}  // namespace eng
