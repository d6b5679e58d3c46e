#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/backend.h"
#include "engine/backend/sdl/input.h"

struct SDL_Window;
struct SDL_Renderer;

namespace eng {

class SdlDrawer;
class SdlAudioOutput;

// The game in a desktop window: SDL2 window and renderer (accelerated, else software), mouse and
// touch input, SDL_mixer sound, native alerts as message boxes, and F12 screenshots of what the
// window shows into the documents folder.
class SdlBackend : public Backend {
public:
    static constexpr int kDefaultWidth = 432, kDefaultHeight = 640;

    // True when a display server is named in the environment (DISPLAY or WAYLAND_DISPLAY).
    static bool displayAvailable();
    // Opens the window; null (with a log line saying why) when there is no display or SDL's video
    // cannot start.
    static std::unique_ptr<SdlBackend> create(int width = kDefaultWidth,
                                              int height = kDefaultHeight);
    ~SdlBackend() override;

    // The drawable size in pixels (what the engine's screen maps the content onto).
    int pixelWidth() const { return pixelW_; }
    int pixelHeight() const { return pixelH_; }
    // Hands the window's size and scale to the engine and gives it the window's native alerts;
    // call before any picture is loaded.
    void attach(Engine& engine);

    const char* name() const override { return "sdl"; }
    bool realTime() const override { return true; }
    bool pollInput(Engine& engine) override;
    void present(const DrawList& list) override;
    // Draws the list into the window and writes what the window shows as a PNG file.
    bool saveScreenshot(const DrawList& list, const std::string& path) override;
    AudioOutput* audioOutput() override;

    // What draws into the window (tests read the window's pixels back through these).
    SDL_Renderer* renderer() const { return renderer_; }
    SdlDrawer& drawer() { return *drawer_; }

private:
    SdlBackend() = default;
    void updateSize();
    void screenshotToDocuments(Engine& engine);
    void drawFrame(const DrawList& list);
    bool writeWindowPng(const std::string& path);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlDrawer> drawer_;
    std::unique_ptr<SdlAudioOutput> audio_;
    SdlInput input_;
    Engine* engine_ = nullptr;
    int pixelW_ = kDefaultWidth, pixelH_ = kDefaultHeight;
    std::vector<std::string> pendingShots_;  // F12 presses, taken at the next frame shown
};

}  // namespace eng
