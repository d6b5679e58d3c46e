#include "engine/backend/sdl/window.h"

#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/backend/sdl/drawer.h"
#include "engine/backend/sdl/offscreen.h"
#include "engine/backend/sdl/sound.h"
#include "engine/backend/sdl/window_size.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/runtime/engine.h"

namespace eng {

bool SdlBackend::displayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    const char* d = std::getenv("SDL_VIDEODRIVER");
    return (x && *x) || (w && *w) || (d && *d);
}

namespace {

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// What draws an OpenGL renderer's pictures, as the driver names it ("llvmpipe (LLVM 15.0.6, 256
// bits)"); empty for other renderers.
std::string glRendererName(const SDL_RendererInfo& info) {
    if (!info.name || std::strncmp(info.name, "opengl", 6) != 0) return {};
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* s = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    return s ? reinterpret_cast<const char*>(s) : "";
}

// OpenGL drivers that draw on the CPU.
bool softwareGl(std::string name) {
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software", "swiftshader"})
        if (name.find(soft) != std::string::npos) return true;
    return false;
}

// A graphics card's device node (Mesa's DRM devices, NVIDIA's own driver).
bool graphicsDevice() {
    std::error_code ec;
    if (std::filesystem::exists("/dev/dri", ec)) return true;
    for (const auto& f : std::filesystem::directory_iterator("/dev", ec))
        if (f.path().filename().string().rfind("nvidia", 0) == 0) return true;
    return false;
}

WindowDrawing fromEnvironment(WindowDrawing asked) {
    if (asked != WindowDrawing::Auto) return asked;
    const char* v = std::getenv("QL_WINDOW_DRAWING");
    if (!v || !*v) return asked;
    if (std::strcmp(v, "compositor") == 0) return WindowDrawing::Compositor;
    if (std::strcmp(v, "renderer") == 0) return WindowDrawing::Renderer;
    log(std::string("WARNING: QL_WINDOW_DRAWING is \"") + v +
        "\", neither \"compositor\" nor \"renderer\": chosen by the renderer");
    return asked;
}

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::create(int width, int height, WindowDrawing drawing) {
    if (!displayAvailable()) {
        log("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        return nullptr;
    }
#if defined(__GLIBC__)
    // Pictures are read whole and let go once their drawn parts are cut out of them: with the
    // allocator's threshold fixed, such large blocks go back to the system when freed, rather
    // than raising the threshold and staying in the heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    // Touch screens send finger events; their mouse copies would be a second touch.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log(std::string("no display: SDL video does not start: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlBackend> b(new SdlBackend());
    b->window_ = SDL_CreateWindow("Quellorn", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(1, width), std::max(1, height),
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!b->window_) {
        log(std::string("no display: cannot open a window: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    drawing = fromEnvironment(drawing);
    // Without a graphics device OpenGL would draw in software too, and its driver alone weighs
    // more than the whole game: the window goes to SDL's software renderer from the start.
    if (drawing != WindowDrawing::Renderer && !graphicsDevice()) {
        // SDL would otherwise show the software renderer's picture through an OpenGL texture,
        // which there is drawn in software as well: X11's shared memory is the cheaper way.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!b->renderer_) b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_ACCELERATED);
    if (!b->renderer_) {
        log(std::string("no accelerated renderer (") + SDL_GetError() + "): drawing in software");
        b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!b->renderer_) {
        log(std::string("no display: cannot make a renderer: ") + SDL_GetError());
        SDL_DestroyWindow(b->window_);
        b->window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_RendererInfo ri{};
    SDL_GetRendererInfo(b->renderer_, &ri);
    const std::string gl = glRendererName(ri);
    b->softwareTarget_ = (ri.flags & SDL_RENDERER_SOFTWARE) != 0;
    b->composited_ = drawing == WindowDrawing::Compositor ||
                     (drawing == WindowDrawing::Auto && (b->softwareTarget_ || softwareGl(gl)));
    if (!b->composited_) b->drawer_ = std::make_unique<SdlDrawer>(b->renderer_);
    b->audio_ = std::make_unique<SdlAudioOutput>();
    b->updateSize();
    log("window " + std::to_string(b->pixelW_) + " x " + std::to_string(b->pixelH_) +
        " pixels, renderer " + (ri.name ? ri.name : "?") + (gl.empty() ? "" : " (" + gl + ")") +
        (b->composited_ ? ", drawn by the engine's compositor" : ", drawn by SDL's renderer"));
    return b;
}

std::unique_ptr<SdlBackend> SdlBackend::create(const std::filesystem::path& sizeFile,
                                               WindowDrawing drawing) {
    int usableW = 0, usableH = 0;
    if (displayAvailable() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        SDL_Rect r{};
        if (SDL_GetDisplayUsableBounds(0, &r) == 0) {
            usableW = r.w;
            usableH = r.h;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    WindowSize size = fittedWindowSize(usableW, usableH);
    if (auto kept = keptWindowSize(sizeFile, usableW, usableH)) size = *kept;
    auto b = create(size.width, size.height, drawing);
    if (b) {
        b->sizeFile_ = sizeFile;
        SDL_GetWindowSize(b->window_, &b->keptW_, &b->keptH_);
    }
    return b;
}

SdlDrawer& SdlBackend::drawer() {
    if (!drawer_) drawer_ = std::make_unique<SdlDrawer>(renderer_);
    return *drawer_;
}

SdlBackend::~SdlBackend() {
    if (composited_)
        log("window: " + std::to_string(shown_) + " of " + std::to_string(frames_) +
            " frames shown, " + std::to_string(shownInPart_) + " of them drawn again in part, " +
            std::to_string(overKept_) + " over the kept picture of what stayed beneath; " +
            std::to_string(frame_ && frame_->drawer() ? frame_->drawer()->pictureReads() : 0) +
            " picture files read");
    drawer_.reset();  // textures before their renderer
    frame_.reset();
    if (frameTexture_) SDL_DestroyTexture(frameTexture_);
    audio_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

void SdlBackend::updateSize() {
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (SDL_GetRendererOutputSize(renderer_, &pw, &ph) != 0 || pw <= 0 || ph <= 0) {
        pw = ww;
        ph = wh;
    }
    pixelW_ = std::max(1, pw);
    pixelH_ = std::max(1, ph);
    input_.setWindowSize(ww, wh, pixelW_, pixelH_);
    if (engine_) {
        engine_->screen().setPixelSize(pixelW_, pixelH_);
        // The "@2x" pictures follow the scale of the window as it is now.
        Textures::instance().setContentScale(engine_->screen().scale);
    }
}

void SdlBackend::attach(Engine& engine) {
    engine_ = &engine;
    updateSize();
    engine.device().installDesktopAlerts();
}

AudioOutput* SdlBackend::audioOutput() { return audio_.get(); }

bool SdlBackend::pollInput(Engine& engine) {
    bool open = true;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (alertTakes(ev, engine)) continue;
        switch (input_.handle(ev, engine)) {
            case SdlInput::Action::Quit:
                open = false;
                break;
            case SdlInput::Action::Resized:
                surfaceLost_ = true;
                updateSize();
                keepSize();
                break;
            case SdlInput::Action::Screenshot:
                screenshotToDocuments(engine);
                break;
            case SdlInput::Action::Exposed:
                mustShow_ = true;
                break;
            case SdlInput::Action::None:
                break;
        }
    }
    return open;
}

void SdlBackend::keepSize() {
    if (sizeFile_.empty()) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w <= 0 || h <= 0 || (w == keptW_ && h == keptH_)) return;
    keptW_ = w;
    keptH_ = h;
    keepWindowSize(sizeFile_, {w, h});
}

bool SdlBackend::alertTakes(const SDL_Event& ev, Engine& engine) {
    if (ev.type != SDL_KEYDOWN && ev.type != SDL_KEYUP) return false;
    const SDL_Keycode k = ev.key.keysym.sym;
    if (k == SDLK_F12) return false;  // screenshots are the window's, not the game's
    auto* alerts = dynamic_cast<DesktopAlerts*>(&engine.device().nativeAlerts());
    if (ev.type == SDL_KEYUP) {
        // The release of a key that an alert took is the alert's too: an Escape that closed
        // the alert must not reach the game as its back key.
        return heldByAlert_.erase(k) > 0;
    }
    if (!alerts || alerts->open().empty()) return false;
    if (ev.key.repeat == 0) {
        heldByAlert_.insert(k);
        if (k == SDLK_RETURN || k == SDLK_KP_ENTER)
            alerts->key("return");
        else if (k == SDLK_ESCAPE || k == SDLK_AC_BACK)
            alerts->key("back");
    }
    return true;
}

bool SdlBackend::drawFrame(const DrawList& list) {
    if (composited_) return composite(list);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (engine_) {
        const Screen& s = engine_->screen();
        drawer().draw(list, View{s.scale, s.screenOriginX, s.screenOriginY});
    }
    return true;
}

SDL_Surface* SdlBackend::drawableSurface() {
    if (!softwareTarget_ || directRefused_) return nullptr;
    // SDL's software renderer draws into this surface too and shows it whole: the compositor
    // takes its place, drawing into it and showing the parts it drew.
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s || !s->pixels || s->w != pixelW_ || s->h != pixelH_) return nullptr;
    const uint32_t f = s->format->format;
    if (f != SDL_PIXELFORMAT_RGB888 && f != SDL_PIXELFORMAT_ARGB8888) {
        // ARGB and XRGB pixels are laid out alike; other layouts go through a texture.
        log(std::string("window: its pixels are ") + SDL_GetPixelFormatName(f) +
            ": composited into a picture of its own and copied");
        directRefused_ = true;
        return nullptr;
    }
    return s;
}

bool SdlBackend::makeFrame(SDL_Surface* target) {
    const int w = pixelW_, h = pixelH_;
    if (frameTexture_) SDL_DestroyTexture(frameTexture_);
    frameTexture_ = nullptr;
    // On the game's thread alone: a frame mostly redraws small parts, for which helper
    // threads waiting for their bands cost more processor time than they save.
    frame_.reset();
    direct_ = target != nullptr;
    frame_ = direct_ ? std::make_unique<OffscreenRenderer>(target->pixels, target->pitch, w, h, 1)
                     : std::make_unique<OffscreenRenderer>(w, h, 1);
    if (!frame_->ok()) {
        log("ERROR: no picture to composite the window into: drawing with SDL's renderer");
        frame_.reset();
        return false;
    }
    if (!direct_) {
        // SDL's software renderer copies a texture of the window's own format without
        // converting it; ARGB and XRGB pixels are laid out alike.
        frameFormat_ = SDL_PIXELFORMAT_ARGB8888;
        if (softwareTarget_ && SDL_GetWindowPixelFormat(window_) == SDL_PIXELFORMAT_RGB888)
            frameFormat_ = SDL_PIXELFORMAT_RGB888;
        frameTexture_ =
            SDL_CreateTexture(renderer_, frameFormat_, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!frameTexture_) {
            log(std::string("ERROR: cannot make the window's texture: ") + SDL_GetError());
            frame_.reset();
            return false;
        }
        SDL_SetTextureBlendMode(frameTexture_, SDL_BLENDMODE_NONE);
    }
    // A change beneath what the compositor draws opaque does not show: not drawn again.
    damage_.setOpaque(
        [this](int texture, FillEffect effect, float& u0, float& v0, float& u1, float& v1) {
            return frame_ && frame_->drawer() &&
                   frame_->drawer()->opaque(texture, effect, u0, v0, u1, v1);
        });
    damage_.invalidate();
    mustShow_ = true;
    return true;
}

bool SdlBackend::composite(const DrawList& list) {
    const int w = pixelW_, h = pixelH_;
    SDL_Surface* target = drawableSurface();
    // A new size or a new surface of the window: a new picture, drawn whole.
    if (!frame_ || frame_->width() != w || frame_->height() != h || surfaceLost_ ||
        direct_ != (target != nullptr) ||
        (target && !frame_->drawsInto(target->pixels, target->pitch))) {
        surfaceLost_ = false;
        if (!makeFrame(target)) {
            composited_ = false;
            direct_ = false;
            return drawFrame(list);
        }
    }
    std::vector<PixelRect> rects;
    auto t = std::chrono::steady_clock::now();
    if (engine_) {
        const Screen& s = engine_->screen();
        const View view{s.scale, s.screenOriginX, s.screenOriginY};
        frame_->drawer()->showing(&list, view);
        rects = damage_.update(list, view, w, h);
        frame_->drawer()->showing(nullptr, view);
        // Each rectangle walks the list again (quickly past what lies outside it): a frame changed
        // nearly everywhere is drawn whole.
        long area = 0;
        for (const PixelRect& r : rects) area += r.area();
        if (rects.size() > 1 && area * 4 > static_cast<long>(w) * h * 3) rects = {{0, 0, w, h}};
        if (measuring_) {
            ++costs_.frames;
            costs_.damageMs += msSince(t);
            costs_.changed += damage_.changedPixels();
            t = std::chrono::steady_clock::now();
        }
        if (!rects.empty()) keepOrRender(list, view, rects);
        if (measuring_) {
            for (const PixelRect& r : rects) costs_.composited += r.area();
            costs_.drawMs += msSince(t);
            t = std::chrono::steady_clock::now();
        }
    }
    if (rects.empty() && !mustShow_) return false;
    const bool whole = mustShow_ || (rects.size() == 1 && rects[0] == PixelRect{0, 0, w, h});
    if (!whole) ++shownInPart_;
    mustShow_ = false;
    if (direct_) {
        // Already in the window's pixels: show() hands X these parts.
        showParts_ = whole ? std::vector<PixelRect>{} : std::move(rects);
        return true;
    }
    SDL_Surface* pic = frame_->surface();
    std::vector<PixelRect> upload = whole ? std::vector<PixelRect>{{0, 0, w, h}} : rects;
    for (const PixelRect& r : upload) {
        const SDL_Rect rc{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
        const auto* px = static_cast<const uint8_t*>(pic->pixels) +
                         static_cast<ptrdiff_t>(r.y0) * pic->pitch +
                         static_cast<ptrdiff_t>(r.x0) * 4;
        SDL_UpdateTexture(frameTexture_, &rc, px, pic->pitch);
    }
    // SDL's software renderer keeps what it drew between frames: only the new parts are copied.
    // A graphics card's back buffer is undefined after a swap, so it gets the whole picture.
    if (softwareTarget_ && !whole) {
        for (const PixelRect& r : upload) {
            const SDL_Rect rc{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
            SDL_RenderCopy(renderer_, frameTexture_, &rc, &rc);
        }
    } else {
        SDL_RenderCopy(renderer_, frameTexture_, nullptr, nullptr);
    }
    if (measuring_) costs_.uploadMs += msSince(t);
    return true;
}

void SdlBackend::show() {
    if (!(composited_ && direct_)) {
        SDL_RenderPresent(renderer_);
        return;
    }
    if (showParts_.empty()) {
        SDL_UpdateWindowSurface(window_);
        return;
    }
    std::vector<SDL_Rect> parts;
    parts.reserve(showParts_.size());
    for (const PixelRect& r : showParts_) {
        const PixelRect c{std::max(0, r.x0), std::max(0, r.y0), std::min(pixelW_, r.x1),
                          std::min(pixelH_, r.y1)};
        if (!c.empty()) parts.push_back({c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0});
    }
    if (!parts.empty())
        SDL_UpdateWindowSurfaceRects(window_, parts.data(), static_cast<int>(parts.size()));
    showParts_.clear();
}

SdlBackend::Costs SdlBackend::costs() const {
    Costs c = costs_;
    c.blended = frame_ && frame_->drawer() ? frame_->drawer()->blendedPixels() : 0;
    return c;
}

size_t SdlBackend::pictureBytes() const {
    return frame_ && frame_->drawer() ? frame_->drawer()->pictureBytes() : 0;
}

long SdlBackend::pictureReads() const {
    return frame_ && frame_->drawer() ? frame_->drawer()->pictureReads() : 0;
}

void SdlBackend::keepOrRender(const DrawList& list, const View& view,
                              std::vector<PixelRect>& rects) {
    const int w = pixelW_, h = pixelH_;
    long area = 0;
    for (const PixelRect& r : rects) area += r.area();
    const bool most = area * 2 > static_cast<long>(w) * h;
    // The kept picture stands for the list's first pieces while the list still begins with them.
    size_t from = DamageTracker::kNoCommand;
    if (frame_->kept() && damage_.prefixKey(keptPieces_) == keptKey_)
        from = damage_.commandAfter(keptPieces_);
    if (from == DamageTracker::kNoCommand) {
        frame_->dropKept();
        ++unkeptFrames_;
    }
    // A new one is taken where the list's beginning stood still since the last frame: on a frame
    // drawn mostly anew anyway it costs little more, else after a while without one.
    const size_t stable = damage_.stablePieces();
    if (from == DamageTracker::kNoCommand && stable > 0 && (most || unkeptFrames_ >= 30)) {
        frame_->renderKeeping(list, view, damage_.commandAfter(stable));
        keptPieces_ = stable;
        keptKey_ = damage_.prefixKey(stable);
        unkeptFrames_ = 0;
        rects = {{0, 0, w, h}};
        return;
    }
    // A rectangle inside what a piece draws opaque is drawn from that piece on.
    damage_.cutAtCovers(rects, from == DamageTracker::kNoCommand ? 0 : from);
    std::vector<size_t> starts(rects.size());
    for (size_t i = 0; i < rects.size(); ++i) starts[i] = damage_.coveredFrom(rects[i]);
    if (from != DamageTracker::kNoCommand) {
        frame_->renderOverKept(list, view, rects, from, &starts);
        ++overKept_;
    } else {
        frame_->render(list, view, rects, &starts);
    }
}

void SdlBackend::present(const DrawList& list) {
    ++frames_;
    // A graphics card's back buffer is undefined after a swap: a screenshot needs it drawn.
    if (!pendingShots_.empty() && !softwareTarget_) mustShow_ = true;
    const bool changed = drawFrame(list);
    for (const auto& path : pendingShots_) writeWindowPng(path);
    pendingShots_.clear();
    if (!changed) return;
    const auto t = std::chrono::steady_clock::now();
    show();
    if (measuring_) costs_.presentMs += msSince(t);
    ++shown_;
}

bool SdlBackend::writeWindowPng(const std::string& path) {
    if (composited_ && frame_ && (direct_ || !softwareTarget_)) {
        // The picture the window shows: its own pixels, or those of its one texture. Read back
        // from OpenGL right after a resize, the window's pixels may still be cut to its former
        // size.
        if (!frame_->savePng(path)) {
            log("ERROR: cannot write the screenshot \"" + path + "\"");
            return false;
        }
        log("screenshot of the window: " + path);
        return true;
    }
    // What the window shows: the frame just drawn, read back before it is presented.
    const int w = pixelW_, h = pixelH_;
    std::vector<uint32_t> argb(static_cast<size_t>(w) * static_cast<size_t>(h));
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), w * 4) !=
        0) {
        log(std::string("ERROR: cannot read the window's pixels: ") + SDL_GetError());
        return false;
    }
    std::vector<uint8_t> rgb(argb.size() * 3);
    for (size_t i = 0; i < argb.size(); ++i) {
        rgb[i * 3] = static_cast<uint8_t>(argb[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(argb[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(argb[i]);
    }
    std::string png = encodePng(w, h, false, rgb.data(), w * 3);
    if (png.empty() || !writeFileAtomic(path, png)) {
        log("ERROR: cannot write the screenshot \"" + path + "\"");
        return false;
    }
    log("screenshot of the window: " + path);
    return true;
}

bool SdlBackend::saveScreenshot(const DrawList& list, const std::string& path) {
    if (!engine_) return false;
    if (!softwareTarget_) mustShow_ = true;
    const bool changed = drawFrame(list);
    bool ok = writeWindowPng(path);
    if (changed) {
        show();
        ++shown_;
    }
    return ok;
}

void SdlBackend::screenshotToDocuments(Engine& engine) {
    std::string stem = "screenshot-" + engine.clock().format("%Y%m%d-%H%M%S");
    std::optional<std::filesystem::path> path;
    for (int n = 1; n < 100; ++n) {
        path = engine.paths().file(Folder::Documents,
                                   stem + (n > 1 ? "-" + std::to_string(n) : "") + ".png");
        bool taken = path && std::find(pendingShots_.begin(), pendingShots_.end(),
                                       path->string()) != pendingShots_.end();
        if (!path || (!taken && !eng::exists(*path))) break;
    }
    if (!path) {
        log("ERROR: no documents folder for the screenshot");
        return;
    }
    // Taken from the window when the next frame is shown.
    pendingShots_.push_back(path->string());
}

}  // namespace eng
