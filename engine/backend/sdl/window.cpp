#include "engine/backend/sdl/window.h"

#include <SDL.h>

#include <cstdlib>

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
    if (engine_) engine_->screen().setPixelSize(pixelW_, pixelH_);
}

void SdlBackend::attach(Engine& engine) {
    engine_ = &engine;
    updateSize();
    Textures::instance().setContentScale(engine.screen().scale);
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

void SdlBackend::present(const DrawList& list) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (engine_) {
        const Screen& s = engine_->screen();
        drawer_->draw(list, View{s.scale, s.screenOriginX, s.screenOriginY});
    }
    SDL_RenderPresent(renderer_);
}

bool SdlBackend::saveScreenshot(const DrawList& list, const std::string& path) {
    if (!engine_) return false;
    return saveScreenshotPng(list, engine_->screen(), path);
}

void SdlBackend::screenshotToDocuments(Engine& engine) {
    std::string stem = "screenshot-" + engine.clock().format("%Y%m%d-%H%M%S");
    std::optional<std::filesystem::path> path;
    for (int n = 1; n < 100; ++n) {
        path = engine.paths().file(Folder::Documents,
                                   stem + (n > 1 ? "-" + std::to_string(n) : "") + ".png");
        if (!path || !eng::exists(*path)) break;
    }
    if (!path) {
        log("ERROR: no documents folder for the screenshot");
        return;
    }
    saveScreenshotPng(engine.lastDrawList(), engine.screen(), path->string());
}

}  // namespace eng
