// The spotlight and the bitmap-font strings: a frame with the spotlight shown, drawn by the
// off-screen renderer (its canvas is rendered once and reused while it does not change), the same
// frame with a new hole each time (the canvas drawn anew), and laying out a bitmap-font string.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "engine/backend/sdl/offscreen.h"
#include "engine/io/files.h"
#include "engine/runtime/engine.h"
#include "game/src/flashlight.h"
#include "game/texthelper.h"

namespace {

void SpotlightFrame(benchmark::State& state, bool moveHole) {
    eng::Engine e;
    eng::newRect(&e.stage(), 0, 0, 768, 1136)->setFillColor(0.3f, 0.6f, 0.9f);
    ql::flashlight fl;
    fl.show(384, 568);
    eng::OffscreenRenderer off(768, 1136);
    double x = 300;
    for (auto _ : state) {
        if (moveHole) {
            x = x > 500 ? 300 : x + 1;
            fl.show(x, 568);
        }
        off.render(e.render(), eng::View{1, 0, 0});
    }
}
void BM_SpotlightFrameCached(benchmark::State& s) { SpotlightFrame(s, false); }
void BM_SpotlightFrameNewHole(benchmark::State& s) { SpotlightFrame(s, true); }
BENCHMARK(BM_SpotlightFrameCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpotlightFrameNewHole)->Unit(benchmark::kMicrosecond);

// A 95-glyph font with kerning pairs, and a two-line string of 60 characters.
void BM_BitmapStringLayout(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "ql-bench-font";
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> px(256 * 256 * 4, 255);
    eng::writeFileAtomic(dir / "f.png", eng::encodePng(256, 256, true, px.data(), 256 * 4));
    std::string fnt = "common lineHeight=32 base=26\npage id=0 file=\"f.png\"\n";
    for (int c = 32; c < 127; ++c)
        fnt += "char id=" + std::to_string(c) + " x=" + std::to_string((c % 16) * 16) +
               " y=" + std::to_string((c / 16) * 16) +
               " width=14 height=16 xoffset=1 yoffset=4 xadvance=15 page=0\n";
    for (int c = 65; c < 91; ++c)
        fnt += "kerning first=" + std::to_string(c) + " second=86 amount=-2\n";
    eng::EngineConfig cfg;
    cfg.resourceDir = dir.string();
    eng::Engine e(cfg);
    ql::texthelper th;
    auto font = ql::texthelper::parse(fnt, "");
    auto s = th.newString(font);
    s->setAlign("center");
    for (auto _ : state) {
        s->setText("QUELLORN AVAILABLE: 12,345 CANDIES\nVAVAVA AV WAVE ViVa 0123456789");
        benchmark::DoNotOptimize(s->numChildren());
    }
}
BENCHMARK(BM_BitmapStringLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
