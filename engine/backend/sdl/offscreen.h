#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <vector>

#include "engine/backend/sdl/damage.h"
#include "engine/backend/sdl/drawer.h"
#include "engine/display/drawlist.h"
#include "engine/display/screen.h"

struct SDL_Surface;

namespace eng {

// Draws frames into memory with SDL's software renderer: no window and no video driver needed,
// so screenshots work on a machine without a display.
class OffscreenRenderer {
public:
    // `threads` composite together (0: a few, as many as the machine gives; see BlitQueue).
    OffscreenRenderer(int pixelWidth, int pixelHeight, int threads = 0);
    // Draws into pixels held elsewhere (a window's own, laid out as ARGB8888 or XRGB8888 rows of
    // `pitch` bytes), which must outlive it: nothing is copied out of the picture to show it.
    OffscreenRenderer(void* pixels, int pitch, int pixelWidth, int pixelHeight, int threads);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    bool ok() const { return drawer_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Clears to opaque black, then draws the list.
    void render(const DrawList& list, const View& view);
    // Draws the list again only inside `rects` (cleared first); the rest keeps its pixels.
    // `starts`, when given, holds for each rectangle a command its drawing may begin at without
    // clearing it (what comes before does not show there), or DamageTracker::kNoCommand.
    void render(const DrawList& list, const View& view, const std::vector<PixelRect>& rects,
                const std::vector<size_t>* starts = nullptr);
    // As render(list, view), keeping a copy of the picture the commands before `from` draw
    // (`from` begins outside any clip): a part of the frame that stays, such as a background.
    void renderKeeping(const DrawList& list, const View& view, size_t from);
    // As render(list, view, rects) for a list whose commands before `from` draw what the kept
    // picture holds: each rectangle starts from its copy and draws only the commands from `from`.
    void renderOverKept(const DrawList& list, const View& view, const std::vector<PixelRect>& rects,
                        size_t from, const std::vector<size_t>* starts = nullptr);
    bool kept() const { return !kept_.empty(); }
    void dropKept() { kept_ = {}; }
    // The picture itself: ARGB8888, width() x height().
    SDL_Surface* surface() const { return surface_; }
    // Whether it draws into these pixels held elsewhere.
    bool drawsInto(const void* pixels, int pitch) const;
    // The picture as a PNG file (written atomically); false, logged, when it cannot be.
    bool savePng(const std::string& path) const;
    SdlDrawer* drawer() { return drawer_.get(); }

private:
    void makeDrawer(int threads);

    int width_, height_;
    SDL_Surface* surface_ = nullptr;
    void* renderer_ = nullptr;
    std::unique_ptr<SdlDrawer> drawer_;
    std::vector<uint32_t> kept_;  // renderKeeping()'s copy, width_ x height_
};

// PNG bytes of 8-bit RGB (or RGBA) rows; empty when encoding fails.
std::string encodePng(int width, int height, bool alpha, const uint8_t* pixels, int stride);

// The whole content area at the screen's scale (content size × scale pixels) as a PNG file.
bool saveScreenshotPng(const DrawList& list, const Screen& screen, const std::string& path);

}  // namespace eng
