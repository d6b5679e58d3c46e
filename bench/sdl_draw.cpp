// One frame of 3,000 sheet sprites and 100 texts drawn off screen in software at 768 × 1136 (the
// path that screenshots and headless CI use), and the same frame left entirely to SDL's software
// renderer for comparison. Each frame rebuilds the draw list and changes five of the texts, as
// counters do.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "engine/backend/sdl/offscreen.h"
#include "engine/display/sheet.h"
#include "engine/io/files.h"
#include "engine/runtime/engine.h"

using namespace eng;

namespace {

// A 512 × 512 sheet of 64 round frames, `size` pixels wide with soft edges, 2 pixels apart.
std::string writeSheet(int size, std::vector<SheetFrame>& frames) {
    const int n = 512;
    std::vector<uint8_t> px(static_cast<size_t>(n * n * 4), 0);
    int per = n / (size + 2);
    for (int i = 0; i < 64 && i / per < per; ++i) {
        int fx = (i % per) * (size + 2), fy = (i / per) * (size + 2);
        frames.push_back({static_cast<double>(fx), static_cast<double>(fy),
                          static_cast<double>(size), static_cast<double>(size)});
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                double d = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0) / (size / 2.0);
                uint8_t* p = &px[static_cast<size_t>(((fy + y) * n + fx + x) * 4)];
                p[0] = static_cast<uint8_t>(60 + i * 3);
                p[1] = static_cast<uint8_t>(200 - i * 2);
                p[2] = static_cast<uint8_t>(x * 255 / size);
                p[3] = static_cast<uint8_t>(std::clamp((1.0 - d) * 4, 0.0, 1.0) * 255);
            }
    }
    auto dir = std::filesystem::temp_directory_path() / "ql-bench-sdl";
    std::filesystem::create_directories(dir);
    auto path = dir / ("sheet" + std::to_string(size) + ".png");
    writeFileAtomic(path, encodePng(n, n, true, px.data(), n * 4));
    return path.string();
}

// Arguments: sprite size in units; percent of sprites tinted or faded (SDL blits those through
// its slower modulating loop); percent turned (drawn as triangles, not blits). `sdlOnly` leaves
// every picture to SDL's own software renderer, for comparison.
void frame(benchmark::State& state, bool sdlOnly) {
    const int size = static_cast<int>(state.range(0));
    const int tintedPercent = static_cast<int>(state.range(1));
    const int turnedPercent = static_cast<int>(state.range(2));
    Engine e;  // 768 × 1136 content at scale 1
    std::vector<SheetFrame> frames;
    std::string picture = writeSheet(size, frames);
    auto sheet = ImageSheet::create(picture, frames);
    if (!sheet || sheet->frameCount() == 0) {
        state.SkipWithError("no sheet");
        return;
    }
    std::mt19937 rng(1);
    auto uni = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng);
    };
    auto layer = newGroup(&e.stage());
    for (int i = 0; i < 3000; ++i) {
        auto img = sheet->newImage(layer.get(), 1 + i % sheet->frameCount());
        img->setPosition(uni(0, 768 - size), uni(0, 1136 - size));
        if (i % 100 < turnedPercent) img->rotation = uni(5, 355);
        if ((i * 7) % 100 < tintedPercent) {
            if (i % 2)
                img->setFillColor(1, 0.8f, 0.6f);
            else
                img->alpha = 0.6;
        }
    }
    std::vector<std::shared_ptr<Text>> texts;
    for (int i = 0; i < 100; ++i) {
        auto t = newText(&e.stage(), "Candies " + std::to_string(1000 + i * 37), uni(0, 600),
                         uni(0, 1100), "", 18 + i % 5 * 6);
        t->setFillColor(1, 1, static_cast<float>(i % 2));
        texts.push_back(t);
    }
    OffscreenRenderer off(768, 1136);
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 768, 1136, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    auto plain = std::make_unique<SdlDrawer>(sdl);  // no target surface: SDL draws everything
    long n = 0;
    for (auto _ : state) {
        for (int k = 0; k < 5; ++k)
            texts[static_cast<size_t>((n * 5 + k) % 100)]->setText(std::to_string(n * 7 + k));
        ++n;
        if (sdlOnly) {
            SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
            SDL_RenderClear(sdl);
            plain->draw(e.render(), View{});
            SDL_RenderFlush(sdl);
        } else {
            off.render(e.render(), View{});
        }
    }
    state.counters["drawCalls"] = e.lastDrawList().drawCalls();
    plain.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}

void BM_SoftwareFrame(benchmark::State& state) { frame(state, false); }
void BM_SdlOnlyFrame(benchmark::State& state) { frame(state, true); }

}  // namespace

BENCHMARK(BM_SdlOnlyFrame)
    ->ArgNames({"size", "tinted%", "turned%"})
    ->Args({32, 0, 0})
    ->Args({32, 30, 10})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftwareFrame)
    ->ArgNames({"size", "tinted%", "turned%"})
    ->Args({24, 0, 0})
    ->Args({32, 0, 0})
    ->Args({32, 30, 0})
    ->Args({32, 30, 10})
    ->Args({48, 30, 0})
    ->Unit(benchmark::kMillisecond);
