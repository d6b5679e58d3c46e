// The window backend itself. Needs a display: skipped without one; window_check.sh runs these
// under Xvfb.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>

#include "engine/backend/sdl/window.h"
#include "engine/core/engine.h"
#include "fixture.h"

using namespace eng;

namespace {

// Runs a real window and an engine together and drives them through SDL's own event queue.
// OpenWindow sizes the engine to the window's pixels and makes the window its backend; without a
// display window and engine both stay null, so a test must check window before using either.
// Events queued by push wait until pollInput reads them. The destructor takes the backend away
// before the engine goes, and the window, declared first, is destroyed last.
struct OpenWindow {
  std::unique_ptr<SdlBackend> window = SdlBackend::create();
  std::unique_ptr<Engine> e;
  explicit OpenWindow(const std::filesystem::path& docs) {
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

TEST(SdlWindow, F12WritesAScreenshotIntoTheDocumentsAndClosingEndsTheLoop) {
  auto docs = sdltest::tmpDir("window-docs");
  OpenWindow w(docs);
  if (!w.window) GTEST_SKIP() << "no display";
  EXPECT_EQ(w.window->pixelWidth(), 432);
  EXPECT_EQ(w.window->pixelHeight(), 640);
  EXPECT_NEAR(w.e->screen().scale, 640.0 / 1136, 1e-9);
  newRect(&w.e->stage(), 0, 0, 768, 1136)->setFillColor(0, 0, 1);
  for (int i = 0; i < 3; ++i) {
    w.e->step(16);
    w.window->present(w.e->render());
  }
  push(SDL_KEYDOWN, SDLK_F12);
  push(SDL_KEYDOWN, SDLK_F12);  // the same second: a second name
  EXPECT_TRUE(w.window->pollInput(*w.e));
  std::vector<std::filesystem::path> shots;
  for (auto& f : std::filesystem::directory_iterator(docs)) shots.push_back(f.path());
  ASSERT_EQ(shots.size(), 2u);
  for (auto& p : shots) {
    EXPECT_EQ(p.extension(), ".png");
    EXPECT_EQ(p.filename().string().rfind("screenshot-", 0), 0u) << p;
    sdltest::Picture pic(p.string());
    ASSERT_TRUE(pic.ok());
    // At a scale of 640 / 1136 the stage's 768 units come to 432.68 pixels: the window has 432 of
    // them, the saved picture 433.
    EXPECT_EQ(pic.width(), 433);
    EXPECT_EQ(pic.height(), 640);
    EXPECT_TRUE(sdltest::near(pic.at(200, 300), {0, 0, 255}));
  }
  push(SDL_QUIT);
  EXPECT_FALSE(w.window->pollInput(*w.e));
}

}  // namespace
