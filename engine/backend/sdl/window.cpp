#include "engine/backend/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/backend/sdl/alerts.h"
#include "engine/backend/sdl/drawer.h"
#include "engine/backend/sdl/offscreen.h"
#include "engine/backend/sdl/sound.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/runtime/engine.h"

namespace eng {

bool SdlBackend::displayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

std::unique_ptr<SdlBackend> SdlBackend::create(int width, int height) {
    if (!displayAvailable()) {
        log("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        return nullptr;
    }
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
    b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_ACCELERATED);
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
    b->drawer_ = std::make_unique<SdlDrawer>(b->renderer_);
    b->audio_ = std::make_unique<SdlAudioOutput>();
    b->updateSize();
    SDL_RendererInfo ri{};
    SDL_GetRendererInfo(b->renderer_, &ri);
    log("window " + std::to_string(b->pixelW_) + " x " + std::to_string(b->pixelH_) +
        " pixels, renderer " + (ri.name ? ri.name : "?"));
    return b;
}

SdlBackend::~SdlBackend() {
    drawer_.reset();  // textures before their renderer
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
    engine.device().setNativeAlerts(std::make_unique<SdlAlerts>(window_));
}

AudioOutput* SdlBackend::audioOutput() { return audio_.get(); }

bool SdlBackend::pollInput(Engine& engine) {
    bool open = true;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (input_.handle(ev, engine)) {
            case SdlInput::Action::Quit:
                open = false;
                break;
            case SdlInput::Action::Resized:
                updateSize();
                break;
            case SdlInput::Action::Screenshot:
                screenshotToDocuments(engine);
                break;
            case SdlInput::Action::None:
                break;
        }
    }
    return open;
}

void SdlBackend::drawFrame(const DrawList& list) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (engine_) {
        const Screen& s = engine_->screen();
        drawer_->draw(list, View{s.scale, s.screenOriginX, s.screenOriginY});
    }
}

void SdlBackend::present(const DrawList& list) {
    drawFrame(list);
    for (const auto& path : pendingShots_) writeWindowPng(path);
    pendingShots_.clear();
    SDL_RenderPresent(renderer_);
}

bool SdlBackend::writeWindowPng(const std::string& path) {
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
    drawFrame(list);
    bool ok = writeWindowPng(path);
    SDL_RenderPresent(renderer_);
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
