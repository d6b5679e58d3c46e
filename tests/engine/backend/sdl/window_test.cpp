// The window backend itself. Needs a display: skipped without one; window_check.sh runs these
// under Xvfb.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "engine/backend/sdl/drawer.h"
#include "engine/backend/sdl/offscreen.h"
#include "engine/backend/sdl/window.h"
#include "engine/runtime/engine.h"
#include "support/picture_fixture.h"
#include "x_pixels.h"

using namespace eng;

namespace {

// A window (the default one, or `made`) with an engine attached to it.
struct OpenWindow {
    std::unique_ptr<SdlBackend> window;
    std::unique_ptr<Engine> e;
    explicit OpenWindow(const std::filesystem::path& docs,
                        std::unique_ptr<SdlBackend> made = SdlBackend::create())
        : window(std::move(made)) {
        if (!window) return;
        EngineConfig cfg;
        cfg.pixelWidth = window->pixelWidth();
        cfg.pixelHeight = window->pixelHeight();
        cfg.documentsDir = docs.string();
        e = std::make_unique<Engine>(cfg);
        window->attach(*e);
        e->setBackend(window.get());
    }
    ~OpenWindow() {
        if (e) e->setBackend(nullptr);
        e.reset();
    }
};

void push(Uint32 type, SDL_Keycode k = 0) {
    SDL_Event ev{};
    ev.type = type;
    if (type == SDL_KEYDOWN) ev.key.keysym.sym = k;
    SDL_PushEvent(&ev);
}

TEST(SdlWindow, F12WritesWhatTheWindowShowsIntoTheDocumentsAndClosingEndsTheLoop) {
    auto docs = sdltest::tmpDir("window-docs");
    OpenWindow w(docs);
    if (!w.window) GTEST_SKIP() << "no display";
    EXPECT_EQ(w.window->pixelWidth(), 432);
    EXPECT_EQ(w.window->pixelHeight(), 640);
    EXPECT_NEAR(w.e->screen().scale, 640.0 / 1136, 1e-9);
    newRect(&w.e->stage(), 0, 0, 768, 1136)->setFillColor(0, 0, 1);
    // A red bar at the window's left edge: the window shows it; the content area reaches
    // further left (the window cuts 0.4 units off each side).
    newRect(&w.e->stage(), w.e->screen().screenOriginX, 0, 3 / w.e->screen().scale, 1136)
        ->setFillColor(1, 0, 0);
    for (int i = 0; i < 3; ++i) {
        w.e->step(16);
        w.window->present(w.e->render());
    }
    push(SDL_KEYDOWN, SDLK_F12);
    push(SDL_KEYDOWN, SDLK_F12);  // the same second: a second name
    EXPECT_TRUE(w.window->pollInput(*w.e));
    w.window->present(w.e->render());  // taken from the window as it shows this frame
    std::vector<std::filesystem::path> shots;
    for (auto& f : std::filesystem::directory_iterator(docs)) shots.push_back(f.path());
    ASSERT_EQ(shots.size(), 2u);
    for (auto& p : shots) {
        EXPECT_EQ(p.extension(), ".png");
        EXPECT_EQ(p.filename().string().rfind("screenshot-", 0), 0u) << p;
        sdltest::Picture pic(p.string());
        ASSERT_TRUE(pic.ok());
        EXPECT_EQ(pic.width(), 432);
        EXPECT_EQ(pic.height(), 640);
        EXPECT_TRUE(sdltest::near(pic.at(200, 300), {0, 0, 255}));
        EXPECT_TRUE(sdltest::near(pic.at(0, 300), {255, 0, 0}, 8)) << sdltest::str(pic.at(0, 300));
    }
    push(SDL_QUIT);
    EXPECT_FALSE(w.window->pollInput(*w.e));
}

TEST(SdlWindow, AResizeRemapsTheContentAndChoosesTheAtTwoPicturesAgain) {
    auto dir = sdltest::tmpDir("window-resize");
    OpenWindow w(dir);
    if (!w.window) GTEST_SKIP() << "no display";
    auto& textures = Textures::instance();
    textures.setImageSuffix("@2x", 1.1);
    sdltest::writePicture(dir / "pic.png", 8, 8, [](int, int) { return sdltest::Rgba{255, 0, 0}; });
    sdltest::writePicture(dir / "pic@2x.png", 16, 16, [](int, int) {
        return sdltest::Rgba{0, 255, 0};
    });
    auto pic = newImage(&w.e->stage(), (dir / "pic.png").string(), 768, 1136);
    ASSERT_TRUE(pic);
    EXPECT_EQ(textures.info(pic->texture).pixelWidth, 8);  // scale 0.56: the plain file

    SDL_Window* win = SDL_GetWindowFromID(1);
    ASSERT_NE(win, nullptr);
    SDL_SetWindowSize(win, 864, 1280);
    for (int i = 0; i < 200 && w.window->pixelHeight() != 1280; ++i) {
        w.window->pollInput(*w.e);
        SDL_Delay(10);
    }
    ASSERT_EQ(w.window->pixelHeight(), 1280) << "the window was not resized";
    EXPECT_NEAR(w.e->screen().scale, 1280.0 / 1136, 1e-9);
    EXPECT_EQ(textures.info(pic->texture).pixelWidth, 16);
    EXPECT_EQ(textures.info(pic->texture).width, 8);  // the content size stays
    w.window->present(w.e->render());
    auto shot = (dir / "shot.png").string();
    ASSERT_TRUE(w.window->saveScreenshot(w.e->render(), shot));
    sdltest::Picture out(shot);
    EXPECT_EQ(out.width(), 864);
    EXPECT_TRUE(sdltest::near(out.at(432, 640), {0, 255, 0})) << sdltest::str(out.at(432, 640));
}

}  // namespace

namespace {

// Big flat blocks, so that smooth scaling on the graphics card and nearest sampling in software
// agree at their centres.
struct Blocks {
    std::string white;
    explicit Blocks(const std::filesystem::path& dir) {
        white = sdltest::writePicture(dir / "white.png", 16, 16, [](int x, int y) -> sdltest::Rgba {
            return x < 8 || y < 8 ? sdltest::Rgba{255, 255, 255, 255}
                                  : sdltest::Rgba{255, 255, 255, 0};
        });
    }
    // Returns the background, drawn first.
    std::shared_ptr<Rect> build(Group* st) const {
        auto back = newRect(st, 0, 0, 768, 1136);
        back->setFillColor(0.5f, 0, 0);
        auto tinted = newImage(st, white, 200, 200);
        tinted->setPosition(40, 40);
        tinted->setFillColor(0, 1, 0.5f);
        auto turned = newImage(st, white, 200, 200);
        turned->setPosition(560, 40);
        turned->rotation = 90;
        auto box = make<Container>(st, 200.0, 100.0);
        box->setPosition(40, 300);
        newRect(box.get(), -100, -100, 600, 600)->setFillColor(0, 0, 1);
        auto added = newRect(st, 300, 300, 200, 200);
        added->setFillColor(0, 0.5f, 0);
        added->blendMode = BlendMode::Add;
        auto mul = newRect(st, 540, 300, 200, 200);
        mul->setFillColor(0.5f, 1, 1);
        mul->blendMode = BlendMode::Multiply;
        auto sil = newImage(st, white, 200, 200);
        sil->setPosition(40, 560);
        sil->fillEffect = FillEffect::Silhouette;
        sil->setFillColor(1, 1, 0);
        // A canvas: green with its right half erased by a picture.
        auto canvas = make<CanvasImage>(st, 200.0, 200.0);
        canvas->setPosition(540, 560);
        newRect(canvas->group().get(), -100, -100, 200, 200)->setFillColor(0, 1, 0);
        auto hole = newImage(canvas->group().get(), white, 200, 400);
        hole->setPosition(0, -100);
        hole->blendMode = BlendMode::Erase;
        auto screen = newRect(st, 300, 560, 200, 200);
        screen->setFillColor(0, 0.5f, 0);
        screen->blendMode = BlendMode::Screen;
        return back;
    }
};

TEST(SdlWindow, TheWindowDrawsWhatTheOffscreenRendererDraws) {
    auto dir = sdltest::tmpDir("window-compare");
    OpenWindow w(dir);
    if (!w.window) GTEST_SKIP() << "no display";
    Blocks blocks(dir);
    blocks.build(&w.e->stage());
    const DrawList& list = w.e->render();
    const Screen& s = w.e->screen();
    const View view{s.scale, s.screenOriginX, s.screenOriginY};
    const int pw = w.window->pixelWidth(), ph = w.window->pixelHeight();

    SDL_Renderer* r = w.window->renderer();
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    w.window->drawer().draw(list, view);
    std::vector<uint32_t> shown(static_cast<size_t>(pw * ph));
    ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), pw * 4), 0)
        << SDL_GetError();
    SDL_RenderPresent(r);

    OffscreenRenderer off(pw, ph);
    off.render(list, view);
    auto path = (dir / "off.png").string();
    ASSERT_TRUE(off.savePng(path));
    sdltest::Picture pic(path);

    SDL_RendererInfo info{};
    SDL_GetRendererInfo(r, &info);
    const bool custom = !(info.flags & SDL_RENDERER_SOFTWARE);
    struct Probe {
        const char* what;
        double x, y;  // content units
    } probes[] = {
        {"background", 700, 1000},
        {"tinted picture", 90, 90},
        {"its clear quarter", 190, 190},
        {"turned picture", 510, 90},
        {"turned, clear quarter", 410, 190},
        {"clipped rect", 140, 350},
        {"outside the clip", 140, 420},
        {"added rect", 400, 400},
        {"multiplied rect", 640, 400},
        {"silhouette", 90, 610},
        {"silhouette, clear quarter", 190, 710},
        {"canvas", 590, 660},
        {"canvas, erased", 690, 600},
    };
    for (const auto& p : probes) {
        int x = static_cast<int>((p.x - view.originX) * view.scale),
            y = static_cast<int>((p.y - view.originY) * view.scale);
        uint32_t v = shown[static_cast<size_t>(y * pw + x)];
        sdltest::Rgba got{static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
                          static_cast<int>(v & 255)};
        EXPECT_TRUE(sdltest::near(got, pic.at(x, y), 4))
            << p.what << ": window " << sdltest::str(got) << ", off screen "
            << sdltest::str(pic.at(x, y)) << " (" << info.name << ")";
    }
    // Screen blending on a renderer with custom blend modes: 1 - (1 - 0.5)(1 - 0) = 0.5 red, 0.5
    // green.
    if (custom) {
        int x = static_cast<int>((400 - view.originX) * view.scale),
            y = static_cast<int>((660 - view.originY) * view.scale);
        uint32_t v = shown[static_cast<size_t>(y * pw + x)];
        EXPECT_TRUE(sdltest::near({static_cast<int>((v >> 16) & 255),
                                   static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)},
                                  {128, 128, 0}, 4));
    }
}

}  // namespace

namespace {

// An alert inside the real window, answered by someone at the X server: alert_drive.sh runs it
// under Xvfb and answers with xdotool, naming the button it expects in QL_ALERT_EXPECT. The game
// goes on drawing frames meanwhile, and no key pressed for the alert reaches the game.
TEST(SdlAlertDriven, TheAnswerOfAnAlertReachesTheGame) {
    const char* expect = std::getenv("QL_ALERT_EXPECT");
    if (!expect) GTEST_SKIP() << "answered by tests/sdl/alert_drive.sh";
    auto docs = sdltest::tmpDir("window-alert");
    OpenWindow w(docs);
    ASSERT_TRUE(w.window) << "no window";
    newRect(&w.e->stage(), 0, 0, 768, 1136)->setFillColor(0, 0.4f, 0);
    int answer = -1, gameKeys = 0;
    w.e->addKeyListener([&](const KeyEvent&) {
        ++gameKeys;
        return true;
    });
    w.e->device().showAlert("Pick a colour", "Which one?", {"Red", "Green", "Blue"},
                            [&](int b) { answer = b; });
    bool told = false;
    long framesUnder = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto frame = [&] {
        w.e->step(16);
        w.window->present(w.e->render());
        SDL_Delay(5);
    };
    while (answer < 0 && std::chrono::steady_clock::now() < until) {
        frame();
        auto* alerts = dynamic_cast<DesktopAlerts*>(&w.e->device().nativeAlerts());
        if (!told && alerts && alerts->overlay()) {
            // Where the middle button is, in the window's points, for the driver's click.
            for (auto& c : alerts->overlay()->children())
                if (c->name == "alert button 2") {
                    const Bounds b = c->contentBounds();
                    const Screen& s = w.e->screen();
                    // Xvfb has no high-density screens: a point is a pixel.
                    std::printf("button 2 at %ld %ld\n",
                                std::lround(((b.xMin + b.xMax) / 2 - s.screenOriginX) * s.scale),
                                std::lround(((b.yMin + b.yMax) / 2 - s.screenOriginY) * s.scale));
                    std::fflush(stdout);
                }
            told = true;
        }
        ++framesUnder;
    }
    // The key's release and a while after it: still nothing for the game.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(answer, std::atoi(expect));
    EXPECT_TRUE(w.e->device().alerts().empty());
    EXPECT_GT(framesUnder, 5) << "the game ran while the alert was shown";
    EXPECT_EQ(gameKeys, 0) << "a key for the alert reached the game";
    std::printf("answered: %d\n", answer);
}

}  // namespace

namespace {

// A window that draws with the engine's compositor: under the X server when there is one, else
// on SDL's dummy video driver (a window in memory), so these run on every machine.
std::unique_ptr<SdlBackend> compositedBackend() {
    const bool dummy = !SdlBackend::displayAvailable();
    if (dummy) setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto window = SdlBackend::create(SdlBackend::kDefaultWidth, SdlBackend::kDefaultHeight,
                                     WindowDrawing::Compositor);
    if (dummy) unsetenv("SDL_VIDEODRIVER");
    return window;
}

struct CompositedWindow : OpenWindow {
    explicit CompositedWindow(const std::filesystem::path& docs)
        : OpenWindow(docs, compositedBackend()) {}
};

// Every pixel of two pictures of one size: how many differ, and the first that does.
std::string differences(const sdltest::Picture& a, const sdltest::Picture& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return "sizes " + std::to_string(a.width()) + " x " + std::to_string(a.height()) + " and " +
               std::to_string(b.width()) + " x " + std::to_string(b.height());
    long n = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const auto p = a.at(x, y), q = b.at(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b) {
                if (!n++)
                    first = " first at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                            sdltest::str(p) + " vs " + sdltest::str(q);
            }
        }
    return n ? std::to_string(n) + " pixels differ;" + first : "";
}

// The game's next frame shown in the window against the off-screen renderer's drawing of it
// whole: what differs (empty when every pixel is the same), or why they could not be compared.
std::string nextFrameAgainstOffscreen(CompositedWindow& w, const std::filesystem::path& dir,
                                      const View& view) {
    w.e->step(16);
    const DrawList& list = w.e->render();
    w.window->present(list);
    const auto windowPath = (dir / "window.png").string(), offPath = (dir / "off.png").string();
    if (!w.window->saveScreenshot(list, windowPath)) return "no screenshot of the window";
    OffscreenRenderer off(w.window->pixelWidth(), w.window->pixelHeight());
    off.render(list, view);
    if (!off.savePng(offPath)) return "no off-screen picture";
    sdltest::Picture shownPic(windowPath), offPic(offPath);
    if (!shownPic.ok() || !offPic.ok()) return "a picture could not be read back";
    return differences(shownPic, offPic);
}

// The scene of TheWindowDrawsWhatTheOffscreenRendererDraws with a text, changed step by step as a
// game changes it. After each step the window, which draws again only where the frame changed,
// shows exactly (byte for byte) what the off-screen renderer draws of the whole frame: read back
// from the window on SDL's software renderer, from the picture its one texture shows on OpenGL.
TEST(SdlComposited, EachFrameShowsExactlyWhatTheOffscreenRendererDrawsOfIt) {
    auto dir = sdltest::tmpDir("window-composited");
    CompositedWindow w(dir);
    if (!w.window) GTEST_SKIP() << "no window, not even SDL's dummy one";
    ASSERT_TRUE(w.window->composited());
    Group* st = &w.e->stage();
    Blocks blocks(dir);
    auto back = blocks.build(st);
    const int aboveBlocks = st->numChildren();
    auto label = newText(st, "Candies 1200", 300, 820, "", 40);
    auto mover = newImage(st, blocks.white, 100, 100);
    mover->setPosition(100, 900);
    auto canvas = make<CanvasImage>(st, 120.0, 120.0);
    canvas->setPosition(600, 900);
    auto ink = newRect(canvas->group().get(), -60, -60, 60, 60);
    ink->setFillColor(1, 0, 1);
    auto boxed = make<Container>(st, 150.0, 150.0);
    boxed->setPosition(200, 1050);
    newRect(boxed.get(), -200, -200, 400, 400)->setFillColor(1, 0.5f, 0);
    auto bottom = newRect(st, 560, 820, 160, 60);
    bottom->setFillColor(0, 0, 0.8f);
    const Screen& s = w.e->screen();
    const View view{s.scale, s.screenOriginX, s.screenOriginY};
    // A rectangle given in window pixels: its right and bottom edges end three quarters into
    // the first column and row of a tile, pixels the rectangle covers only in part.
    auto framed = [&](Rect& r, double px0, double py0, double px1, double py1) {
        r.setPosition(px0 / s.scale + s.screenOriginX, py0 / s.scale + s.screenOriginY);
        r.setWidth((px1 - px0) / s.scale);
        r.setHeight((py1 - py0) / s.scale);
    };
    auto partly = newRect(st, 0, 0, 1, 1);
    partly->setFillColor(0, 1, 0);
    framed(*partly, 16.25, 436.25, 64.75, 464.75);

    std::shared_ptr<Rect> veil;
    struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"the first frame", [] {}},
        // Most of the window changes: drawn whole, and the blocks beneath the veil are kept for
        // the steps after it, which change only what is drawn above them.
        {"a veil over most of the window",
         [&] {
             veil = newRect(st, 0, 200, 768, 936);
             veil->setFillColor(1, 1, 1, 0.25f);
             st->insert(aboveBlocks, veil);
         }},
        {"a picture moved", [&] { mover->setPosition(160, 940); }},
        {"a picture tinted", [&] { mover->setFillColor(1, 0, 0); }},
        {"a picture turned", [&] { mover->rotation = 30; }},
        {"a text changed", [&] { label->setText("Candies 1215"); }},
        {"a picture hidden", [&] { mover->isVisible = false; }},
        {"a rectangle added on top",
         [&] { newRect(st, 500, 840, 100, 100)->setFillColor(0, 1, 1); }},
        {"the bottom rectangle brought to the front", [&] { bottom->toFront(); }},
        {"a canvas drawn anew",
         [&] {
             ink->setFillColor(0, 1, 0);
             canvas->invalidate();
         }},
        {"a clipping container moved", [&] { boxed->setPosition(260, 1030); }},
        {"an object removed", [&] { label->removeSelf(); }},
        {"the veil thinned", [&] { veil->setFillColor(1, 1, 1, 0.125f); }},
        // What was kept is no longer what the list begins with.
        {"the background tinted", [&] { back->setFillColor(0.25f, 0, 0.25f); }},
        {"a rectangle moved", [&] { bottom->setPosition(540, 800); }},
        {"the veil removed", [&] { veil->removeSelf(); }},
        // A clip that changes around content that stays put.
        {"a clipping container shrunk", [&] { boxed->setWidth(100); }},
        {"a clipping container grown", [&] { boxed->setWidth(180); }},
        // The partly covered column and row it leaves show what is beneath again.
        {"a rectangle at fractional pixels moved up and left",
         [&] { framed(*partly, 8.25, 428.25, 56.75, 456.75); }},
    };
    long inPart = 0;
    for (const Step& step : steps) {
        step.change();
        w.e->step(16);
        const long shown = w.window->framesShown();
        const DrawList& list = w.e->render();
        w.window->present(list);
        EXPECT_EQ(w.window->framesShown(), shown + 1) << step.what;
        const auto windowPath = (dir / "window.png").string(), offPath = (dir / "off.png").string();
        ASSERT_TRUE(w.window->saveScreenshot(list, windowPath)) << step.what;
        OffscreenRenderer off(w.window->pixelWidth(), w.window->pixelHeight());
        off.render(list, view);
        ASSERT_TRUE(off.savePng(offPath));
        sdltest::Picture shownPic(windowPath), offPic(offPath);
        ASSERT_TRUE(shownPic.ok() && offPic.ok());
        EXPECT_EQ(differences(shownPic, offPic), "") << step.what;
        inPart = w.window->framesShownInPart();
    }
    EXPECT_GE(inPart, 8) << "the changed frames were drawn again whole";
    EXPECT_GE(w.window->framesOverKept(), 8) << "the veil's background was not kept";

    // Nothing changes: the frames are neither drawn nor shown again, while the game goes on.
    const long shown = w.window->framesShown();
    int ticks = 0;
    w.e->timers().performWithDelay(
        16, [&](TimerEvent&) { ++ticks; }, 0);
    for (int i = 0; i < 30; ++i) {
        w.e->step(16);
        w.window->present(w.e->render());
    }
    EXPECT_EQ(w.window->framesShown(), shown);
    EXPECT_GE(ticks, 29);
    // Uncovered, the window shows its picture again without drawing it.
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&ev);
    w.e->step(16);
    w.window->present(w.e->render());
    EXPECT_EQ(w.window->framesShown(), shown + 1);
}

// Changes beneath what is drawn opaque over them, a flat panel or a picture whose only
// transparent texels are its rounded corners, do not show: such a frame is not drawn again, and
// one that also changes beside the panels is drawn again only there; every frame still exactly
// what the off-screen renderer draws of it.
TEST(SdlComposited, AChangeBeneathAnOpaquePanelIsNotDrawnAgain) {
    auto dir = sdltest::tmpDir("window-covered");
    CompositedWindow w(dir);
    if (!w.window) GTEST_SKIP() << "no window, not even SDL's dummy one";
    Group* st = &w.e->stage();
    const std::string rounded =
        sdltest::writePicture(dir / "rounded.png", 32, 32, [](int x, int y) -> sdltest::Rgba {
            const int cx = std::min(x, 31 - x), cy = std::min(y, 31 - y);
            return cx + cy < 3 ? sdltest::Rgba{0, 0, 0, 0} : sdltest::Rgba{200, 180, 40, 255};
        });
    Blocks blocks(dir);
    newRect(st, 0, 0, 768, 1136)->setFillColor(0.1f, 0.2f, 0.3f);
    auto under = newImage(st, blocks.white, 64, 64);  // beneath the flat panel
    under->setPosition(200, 300);
    auto turning = newImage(st, blocks.white, 64, 64);  // beneath the rounded picture
    turning->setPosition(300, 750);
    auto flat = newRect(st, 100, 200, 400, 300);
    flat->setFillColor(0.2f, 0.6f, 0.2f);
    auto panel = newImage(st, rounded, 400, 300);
    panel->setPosition(150, 650);
    auto beside = newRect(st, 600, 900, 60, 60);
    beside->setFillColor(1, 1, 0);
    auto onPanel = newRect(st, 210, 310, 30, 30);  // over the panel, above `under`
    onPanel->setFillColor(1, 0, 1);
    const Screen& s = w.e->screen();
    const View view{s.scale, s.screenOriginX, s.screenOriginY};
    auto exact = [&](const char* what) {
        const DrawList& list = w.e->render();
        const auto windowPath = (dir / "window.png").string(), offPath = (dir / "off.png").string();
        ASSERT_TRUE(w.window->saveScreenshot(list, windowPath)) << what;
        OffscreenRenderer off(w.window->pixelWidth(), w.window->pixelHeight());
        off.render(list, view);
        ASSERT_TRUE(off.savePng(offPath));
        sdltest::Picture shownPic(windowPath), offPic(offPath);
        ASSERT_TRUE(shownPic.ok() && offPic.ok());
        EXPECT_EQ(differences(shownPic, offPic), "") << what;
    };
    for (int i = 0; i < 3; ++i) {
        w.e->step(16);
        w.window->present(w.e->render());
    }
    w.window->measureCosts();
    struct Step {
        const char* what;
        std::function<void()> change;
        bool shown;
        long most;         // pixels drawn again at most
        long blends = -1;  // pixels blended, when checked
    } steps[] = {
        {"moved and turned beneath the panels",
         [&] {
             under->setPosition(260, 340);
             turning->rotation = 30;
         },
         false, 0},
        {"beneath the panels and beside them",
         [&] {
             under->setPosition(250, 330);
             turning->rotation = 60;
             beside->setPosition(620, 920);
         },
         true, 64L * 64},
        // Drawn again from the panel on: what lies beneath it is not blended again.
        {"moved on the flat panel", [&] { onPanel->setPosition(215, 315); }, true, 64L * 64, 0},
        {"out from under the flat panel", [&] { under->setPosition(470, 300); }, true, 96L * 96},
        {"the flat panel moved", [&] { flat->setPosition(120, 200); }, true, 320L * 320},
    };
    for (const Step& step : steps) {
        step.change();
        w.e->step(16);
        const long shown = w.window->framesShown();
        const SdlBackend::Costs before = w.window->costs();
        w.window->present(w.e->render());
        EXPECT_EQ(w.window->framesShown(), shown + (step.shown ? 1 : 0)) << step.what;
        EXPECT_LE(w.window->costs().composited - before.composited, step.most) << step.what;
        if (step.blends >= 0) {
            EXPECT_EQ(w.window->costs().blended - before.blended, step.blends) << step.what;
        }
        exact(step.what);
    }
}

}  // namespace

namespace {

// A window's own pictures on its opaque panel beneath a picture that turns each frame (its
// lights beneath its turning rays), the changed rectangles cutting the turned picture at their
// edges: whatever changes beneath, on or above it, every frame is exactly what the off-screen
// renderer draws of it.
TEST(SdlComposited, APictureTurningEachFrameOnAPanelShowsExactlyInEveryFrame) {
    auto dir = sdltest::tmpDir("window-turning");
    CompositedWindow w(dir);
    if (!w.window) GTEST_SKIP() << "no window, not even SDL's dummy one";
    Group* st = &w.e->stage();
    const std::string soft =
        sdltest::writePicture(dir / "soft.png", 32, 32, [](int x, int y) -> sdltest::Rgba {
            return {255, static_cast<uint8_t>(8 * x), static_cast<uint8_t>(8 * y),
                    static_cast<uint8_t>(x + y < 12 ? 0 : 120 + 4 * y)};
        });
    Blocks blocks(dir);
    newRect(st, 0, 0, 768, 1136)->setFillColor(0.1f, 0.2f, 0.3f);
    auto under = newImage(st, blocks.white, 64, 64);  // beneath the panel
    under->setPosition(200, 300);
    auto panel = newRect(st, 100, 200, 560, 600);
    panel->setFillColor(0.4f, 0.1f, 0.6f);
    auto light = newImage(st, blocks.white, 360, 360);
    light->setPosition(200, 300);
    light->setFillColor(1, 1, 0.5f, 0.6f);
    auto glow = newRect(st, 250, 350, 260, 260);
    glow->setFillColor(1, 0.5f, 0, 0.3f);
    auto rays = newImage(st, soft, 300, 300);
    rays->setPosition(230, 330);
    auto chest = newImage(st, blocks.white, 200, 120);
    chest->setPosition(280, 420);
    chest->setFillColor(0.6f, 0.3f, 0.1f, 0.5f);
    auto beside = newRect(st, 20, 900, 60, 60);
    beside->setFillColor(1, 1, 0);
    const Screen& s = w.e->screen();
    const View view{s.scale, s.screenOriginX, s.screenOriginY};
    struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"turning", [] {}},
        {"turning while a picture moves beneath the panel", [&] { under->setPosition(260, 340); }},
        {"turning while a rectangle beside the panel moves", [&] { beside->setPosition(40, 920); }},
        {"turning over a light tinted anew", [&] { light->setFillColor(0.5f, 1, 1, 0.6f); }},
        {"turning beneath a picture moved above", [&] { chest->setPosition(300, 440); }},
        {"turning with a glow gone from beneath", [&] { glow->isVisible = false; }},
        {"turning on a panel moved", [&] { panel->setPosition(110, 210); }},
        {"a glow back in beneath", [&] { glow->isVisible = true; }},
    };
    // Each change, then the turning alone for a few frames.
    for (const Step& step : steps) {
        step.change();
        for (int frame = 0; frame < 6; ++frame) {
            rays->rotation += 7;
            EXPECT_EQ(nextFrameAgainstOffscreen(w, dir, view), "")
                << step.what << ", frame " << frame;
        }
    }
    EXPECT_GE(w.window->framesShownInPart(), 40) << "the turning frames were drawn again whole";
}

// The first window SDL holds (the tests open one at a time).
SDL_Window* openWindow() {
    for (Uint32 id = 1; id < 256; ++id)
        if (SDL_Window* win = SDL_GetWindowFromID(id)) return win;
    return nullptr;
}

// What the X server shows, read back from it after each frame, is exactly what the off-screen
// renderer draws of the whole frame, though the window hands it only the parts drawn again:
// through changes here and there, a resize (a new surface of the window), and an uncovering.
TEST(SdlComposited, WhatTheXServerShowsAfterFramesDrawnInPartIsTheWholeFrame) {
    auto dir = sdltest::tmpDir("window-xserver");
    CompositedWindow w(dir);
    if (!w.window) GTEST_SKIP() << "no window, not even SDL's dummy one";
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string(driver) != "x11") GTEST_SKIP() << "not under an X server";
    SDL_Window* win = openWindow();
    ASSERT_NE(win, nullptr);
    Group* st = &w.e->stage();
    Blocks blocks(dir);
    blocks.build(st);
    auto label = newText(st, "Candies 1200", 300, 820, "", 40);
    auto mover = newImage(st, blocks.white, 100, 100);
    mover->setPosition(100, 900);
    auto corner = newRect(st, 700, 1080, 40, 40);
    corner->setFillColor(0, 1, 1);
    auto resize = [&](int pw, int ph) {
        SDL_SetWindowSize(win, pw, ph);
        for (int i = 0; i < 200 && w.window->pixelWidth() != pw; ++i) {
            w.window->pollInput(*w.e);
            SDL_Delay(10);
        }
        ASSERT_EQ(w.window->pixelWidth(), pw) << "the window was not resized";
    };
    auto uncover = [&] {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = SDL_WINDOWEVENT_EXPOSED;
        SDL_PushEvent(&ev);
        w.window->pollInput(*w.e);
    };
    struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"the first frame", [] {}},
        {"a picture moved", [&] { mover->setPosition(160, 940); }},
        {"a picture tinted", [&] { mover->setFillColor(1, 0, 0); }},
        {"a text changed", [&] { label->setText("Candies 1215"); }},
        {"a corner and a picture moved apart",
         [&] {
             corner->setPosition(20, 1080);
             mover->setPosition(500, 100);
         }},
        {"the window made smaller", [&] { resize(400, 592); }},
        {"a picture moved after the resize", [&] { mover->setPosition(300, 600); }},
        {"the window uncovered", [&] { uncover(); }},
        {"a picture turned", [&] { mover->rotation = 30; }},
        {"the window made larger", [&] { resize(448, 664); }},
        {"a picture hidden", [&] { mover->isVisible = false; }},
    };
    for (const Step& step : steps) {
        step.change();
        if (HasFatalFailure()) return;
        w.e->step(16);
        const DrawList& list = w.e->render();
        w.window->present(list);
        const int pw = w.window->pixelWidth(), ph = w.window->pixelHeight();
        std::vector<uint32_t> shown;
        std::string why;
        ASSERT_TRUE(sdltest::readXWindow(win, pw, ph, shown, why)) << step.what << ": " << why;
        const Screen& s = w.e->screen();
        OffscreenRenderer off(pw, ph);
        off.render(list, View{s.scale, s.screenOriginX, s.screenOriginY});
        const SDL_Surface* pic = off.surface();
        long differ = 0;
        std::string first;
        for (int y = 0; y < ph; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(pic->pixels) + static_cast<ptrdiff_t>(y) * pic->pitch);
            for (int x = 0; x < pw; ++x) {
                const uint32_t want = row[x] & 0xFFFFFFu;
                const uint32_t got = shown[static_cast<size_t>(y) * pw + x];
                if (want != got && !differ++) {
                    char b[96];
                    std::snprintf(b, sizeof b, " first at %d,%d: %06x shown, %06x drawn", x, y, got,
                                  want);
                    first = b;
                }
            }
        }
        EXPECT_EQ(differ, 0) << step.what << ":" << first;
    }
    EXPECT_GE(w.window->framesShownInPart(), 5) << "the changed frames were shown whole";
}

}  // namespace

namespace {

// Large pictures added onto the meadow beneath them that hold still for many frames (a game's
// lights): the window adds them from one copy of what they add once they have held still, and
// every frame is still exactly what the off-screen renderer draws of it, whatever moves beneath
// or above them, while they hold still, when they move, change colour or go, and when two of
// them turn over one another in one batch.
TEST(SdlComposited, PicturesAddedOntoTheSceneShowExactlyWhileTheyHoldStillAndWhenTheyChange) {
    auto dir = sdltest::tmpDir("window-added");
    CompositedWindow w(dir);
    if (!w.window) GTEST_SKIP() << "no window, not even SDL's dummy one";
    Group* st = &w.e->stage();
    const std::string ray =
        sdltest::writePicture(dir / "ray.png", 64, 64, [](int x, int y) -> sdltest::Rgba {
            return {static_cast<uint8_t>(100 + 2 * x), static_cast<uint8_t>(4 * y), 90,
                    static_cast<uint8_t>(x + y < 8 ? 0 : 30 + 3 * x)};
        });
    Blocks blocks(dir);
    newRect(st, 0, 0, 768, 1136)->setFillColor(0.3f, 0.6f, 0.2f);
    auto walker = newImage(st, blocks.white, 80, 80);
    walker->setPosition(150, 400);
    walker->setFillColor(0.9f, 0.4f, 0.1f);
    // Two lights of one picture (one batch), turned, over most of the window.
    std::shared_ptr<Image> lights[2];
    for (int i = 0; i < 2; ++i) {
        lights[i] = newImage(st, ray, 900, 700);
        lights[i]->setPosition(384 + 60 * i, 500 + 80 * i);
        lights[i]->rotation = 25.0 + 40 * i;
        lights[i]->setFillColor(1, 0.9f, 0.7f, 0.8f);
        lights[i]->blendMode = BlendMode::Add;
    }
    auto bird = newImage(st, blocks.white, 40, 40);
    bird->setPosition(500, 200);
    const Screen& s = w.e->screen();
    const View view{s.scale, s.screenOriginX, s.screenOriginY};
    int frame = 0;
    auto exact = [&](const std::string& what) {
        EXPECT_EQ(nextFrameAgainstOffscreen(w, dir, view), "") << what << ", frame " << frame;
        ++frame;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"lights still", [] {}},
        {"lights moved", [&] { lights[0]->setPosition(400, 520); }},
        {"lights tinted", [&] { lights[1]->setFillColor(0.6f, 1, 1, 0.9f); }},
        {"a light gone", [&] { lights[1]->isVisible = false; }},
        {"the light back", [&] { lights[1]->isVisible = true; }},
    };
    // Each change, then frames enough for the lights to be added from their copy, a picture
    // walking beneath them and one flying above.
    for (const Step& step : steps) {
        step.change();
        for (int i = 0; i < 16; ++i) {
            walker->setPosition(100 + 5 * frame, 820 + 3 * (frame % 7));
            bird->setPosition(600 - 4 * frame, 950 + 2 * (frame % 5));
            exact(step.what);
        }
    }
    EXPECT_GE(w.window->framesShownInPart(), 60) << "the frames were drawn again whole";
}

}  // namespace
