#pragma once
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/backend/backend.h"
#include "engine/backend/sdl/damage.h"
#include "engine/backend/sdl/input.h"
#include "engine/backend/sdl/window_size.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace eng {

class SdlDrawer;
class SdlAudioOutput;
class OffscreenRenderer;

// How a window draws its frames: with the engine's own compositor (into the window's own pixels
// on SDL's software renderer, else into a picture in memory shown as one texture), or by handing
// every picture to SDL's renderer. Auto takes the compositor where SDL's renderer draws on the
// CPU anyway (SDL's software renderer, or OpenGL in software such as llvmpipe), SDL's renderer on
// a graphics card; QL_WINDOW_DRAWING=compositor or =renderer in the environment decides instead.
enum class WindowDrawing { Auto, Compositor, Renderer };

// The game in a desktop window: SDL2 window and renderer (accelerated, else software), mouse and
// touch input, SDL_mixer sound, alerts drawn inside the window, and F12 screenshots of what the
// window shows into the documents folder. Composited, a frame that draws what the last one drew
// is not drawn or shown again, and a changed one is drawn again only where it changed.
class SdlBackend : public Backend {
public:
    static constexpr int kDefaultWidth = 432, kDefaultHeight = 640;

    // True when a display server is named in the environment (DISPLAY or WAYLAND_DISPLAY), or
    // SDL is told which video driver to use (SDL_VIDEODRIVER, such as "dummy").
    static bool displayAvailable();
    // Opens the window; null (with a log line saying why) when there is no display or SDL's video
    // cannot start.
    static std::unique_ptr<SdlBackend> create(int width = kDefaultWidth,
                                              int height = kDefaultHeight,
                                              WindowDrawing drawing = WindowDrawing::Auto);
    // The game's window: at the size the player gave it last, kept in `sizeFile`, else at the
    // content's aspect as tall as most of the display's usable height; each resize by the player
    // is kept there for the next start.
    static std::unique_ptr<SdlBackend> create(const std::filesystem::path& sizeFile,
                                              WindowDrawing drawing = WindowDrawing::Auto);
    ~SdlBackend() override;

    // The drawable size in pixels (what the engine's screen maps the content onto).
    int pixelWidth() const { return pixelW_; }
    int pixelHeight() const { return pixelH_; }
    // Hands the window's size and scale to the engine and gives it alerts drawn inside the window;
    // call before any picture is loaded.
    void attach(Engine& engine);

    const char* name() const override { return "sdl"; }
    bool realTime() const override { return true; }
    bool pollInput(Engine& engine) override;
    void present(const DrawList& list) override;
    // Draws the list into the window and writes what the window shows as a PNG file.
    bool saveScreenshot(const DrawList& list, const std::string& path) override;
    AudioOutput* audioOutput() override;

    // What draws into the window (tests read the window's pixels back through these). The
    // drawer hands pictures to SDL's renderer; made when first asked for on a composited window.
    SDL_Renderer* renderer() const { return renderer_; }
    SdlDrawer& drawer();
    // Whether frames go through the engine's compositor, and how many were shown in all and of
    // those drawn again only in part (the rest were left as they were: nothing had changed).
    bool composited() const { return composited_; }
    long framesShown() const { return shown_; }
    long framesShownInPart() const { return shownInPart_; }
    // Frames drawn over the kept picture of what stayed beneath the changes.
    long framesOverKept() const { return overKept_; }
    // What composited frames cost so far, counted once measureCosts() is on (benchmarks): the
    // pixels that changed (the union of what moved, old places and new), the pixels drawn again,
    // the pixels blended (once per picture over them), and the time of each stage in ms.
    struct Costs {
        long frames = 0, changed = 0, composited = 0, blended = 0;
        double damageMs = 0, drawMs = 0, uploadMs = 0, presentMs = 0;
    };
    void measureCosts() {
        measuring_ = true;
        damage_.measure(true);
    }
    Costs costs() const;
    // Bytes of picture pixels the compositor holds, and how many picture files it read so far
    // (benchmarks).
    size_t pictureBytes() const;
    long pictureReads() const;
    // The next frame is drawn and shown whole, changed or not.
    void invalidate() {
        damage_.invalidate();
        mustShow_ = true;
    }

private:
    SdlBackend() = default;
    void updateSize();
    // A key while an alert is shown goes to the alert and not to the game: true when taken.
    bool alertTakes(const SDL_Event& ev, Engine& engine);
    // Writes the window's size, when the player changed it, into the size file.
    void keepSize();
    void screenshotToDocuments(Engine& engine);
    // Draws the frame into the window's back buffer; false when a composited window already
    // shows it and nothing needs presenting.
    bool drawFrame(const DrawList& list);
    bool composite(const DrawList& list);
    // The window's own pixels, when the compositor can draw straight into them (SDL's software
    // renderer, 32-bit XRGB or ARGB, of the drawable size); else null.
    SDL_Surface* drawableSurface();
    // Makes the compositor's picture for a new size or target; false when none can be made.
    bool makeFrame(SDL_Surface* target);
    // Shows the frame drawn: on the window's own pixels only the parts drawn again.
    void show();
    // Draws the frame's damaged rectangles, over the kept picture of the list's still beginning
    // when it has one (taking a new one when worth it; `rects` then becomes the whole window).
    void keepOrRender(const DrawList& list, const View& view, std::vector<PixelRect>& rects);
    bool writeWindowPng(const std::string& path);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlDrawer> drawer_;
    bool composited_ = false;
    bool softwareTarget_ = false;  // SDL's own software renderer: its back buffer is kept
    std::unique_ptr<OffscreenRenderer> frame_;  // the composited picture
    SDL_Texture* frameTexture_ = nullptr;       // it, on the window's renderer (when not direct_)
    // It is the window's own surface: shown by handing X the parts drawn again, with no texture.
    bool direct_ = false;
    bool surfaceLost_ = false;          // a resize replaced the window's surface
    bool directRefused_ = false;        // the window's pixels were found unusable (logged once)
    std::vector<PixelRect> showParts_;  // what show() hands over (empty: the whole window)
    uint32_t frameFormat_ = 0;
    DamageTracker damage_;
    size_t keptPieces_ = 0;  // what the compositor's kept picture holds: the list's first pieces
    uint64_t keptKey_ = 0;
    long unkeptFrames_ = 0;
    bool mustShow_ = true;  // the window needs its picture again (uncovered, new texture)
    long frames_ = 0, shown_ = 0, shownInPart_ = 0, overKept_ = 0;
    std::unique_ptr<SdlAudioOutput> audio_;
    SdlInput input_;
    Engine* engine_ = nullptr;
    int pixelW_ = kDefaultWidth, pixelH_ = kDefaultHeight;
    std::vector<std::string> pendingShots_;  // F12 presses, taken at the next frame shown
    std::set<int> heldByAlert_;              // keys pressed while an alert was shown
    std::filesystem::path sizeFile_;         // where the player's size is kept (empty: nowhere)
    int keptW_ = 0, keptH_ = 0;
    bool measuring_ = false;
    Costs costs_;
};

}  // namespace eng
