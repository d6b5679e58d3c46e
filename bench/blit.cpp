// The compositor's picture rows alone: a part of a figure (a disc with a soft rim in the clear
// box of its sheet region, about 45 x 56 pixels once drawn) at the window's scale, as the window
// draws a buddy's parts: upright, with what the picture says of its clear texels (shown:1) or
// without (shown:0, each row's clear ends found by reading its texels), and turned (with or without
// what the picture says: its hull). Counters:
// pixels blended a draw, and the share of the region's box that is clear. And the rays of a window
// turning behind its panel: large turned wedges, half of each box clear, added with a colour.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "engine/backend/sdl/blit.h"

namespace {

constexpr int kSheetW = 256, kSheetH = 256;
constexpr int kC0 = 40, kC1 = 119, kR0 = 30, kR1 = 129;  // the region: 80 x 100 texels
constexpr int kW = 432, kH = 640;                        // the window
constexpr double kScale = 0.56;                          // the window's scale

std::vector<uint32_t> sheet() {
    std::mt19937 rng(3);
    std::vector<uint32_t> px(static_cast<size_t>(kSheetW) * kSheetH);
    for (int y = 0; y < kSheetH; ++y)
        for (int x = 0; x < kSheetW; ++x) {
            const bool region = x >= kC0 && x <= kC1 && y >= kR0 && y <= kR1;
            const double d = std::hypot((x - 79.5) / 40, (y - 79.5) / 50);
            const uint32_t a = !region ? 255 : d < 0.92 ? 255 : d < 1 ? rng() % 256 : 0;
            px[static_cast<size_t>(y) * kSheetW + x] = a << 24 | (rng() & 0xffffffu);
        }
    return px;
}

void BM_PictureRows(benchmark::State& state) {
    const bool turned = state.range(0) != 0, told = state.range(1) != 0;
    const std::vector<uint32_t> px = sheet();
    eng::BlitSource src{px.data(), kSheetW, kSheetH, kSheetW};
    const eng::BlitShown shown = eng::BlitShown::of(src, kC0, kC1, kR0, kR1);
    if (told) src.shown = &shown;
    std::vector<uint32_t> target(static_cast<size_t>(kW) * kH, 0xff336699u);
    const eng::BlitTarget to{target.data(), kW, 0, 0, kW, kH};
    eng::Blitter b;
    const int w = static_cast<int>(std::lround((kC1 - kC0 + 1) * kScale));
    const int h = static_cast<int>(std::lround((kR1 - kR0 + 1) * kScale));
    std::vector<int> cols(static_cast<size_t>(w)), rows(static_cast<size_t>(h));
    for (int i = 0; i < w; ++i)
        cols[static_cast<size_t>(i)] = kC0 + (2 * i + 1) * (kC1 - kC0 + 1) / (2 * w);
    for (int j = 0; j < h; ++j)
        rows[static_cast<size_t>(j)] = kR0 + (2 * j + 1) * (kR1 - kR0 + 1) / (2 * h);
    const double u0 = double(kC0) / kSheetW, u1 = double(kC1 + 1) / kSheetW;
    const double v0 = double(kR0) / kSheetH, v1 = double(kR1 + 1) / kSheetH;
    long draws = 0;
    for (auto _ : state) {
        // Thirty figures over the window, each part a little turned as a walking buddy's are.
        for (int k = 0; k < 30; ++k) {
            const int col = k % 6, row = k / 6;
            const double x = 20 + col * 65.0, y = 30 + row * 110.0;
            if (!turned) {
                b.rect(to, static_cast<int>(x), static_cast<int>(y), w, h, src, cols.data(),
                       rows.data(), {}, eng::BlitMode::Over);
            } else {
                const double t = 0.05 + 0.09 * k, cs = std::cos(t), sn = std::sin(t);
                const double bw = w, bh = h;
                b.parallelogram(to, {x, y, u0, v0}, {x + bw * cs, y + bw * sn, u1, v0},
                                {x - bh * sn, y + bh * cs, u0, v1}, src, {}, eng::BlitMode::Over);
            }
            ++draws;
        }
        benchmark::DoNotOptimize(target.data());
    }
    state.counters["blended_px"] = static_cast<double>(b.blended()) / static_cast<double>(draws);
    long clear = 0;
    for (int y = kR0; y <= kR1; ++y)
        for (int x = kC0; x <= kC1; ++x)
            clear += px[static_cast<size_t>(y) * kSheetW + x] >> 24 == 0;
    state.counters["clear_share"] =
        static_cast<double>(clear) / ((kC1 - kC0 + 1) * (kR1 - kR0 + 1));
}
BENCHMARK(BM_PictureRows)
    ->ArgNames({"turned", "shown"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// Twelve rays about the window's middle, each a wedge 64 x 256 texels (its box half clear, its
// edge soft) drawn 1.2 times its size, added with a warm faded colour and turned a little more
// each time, as a window's rays are drawn anew every frame; with what the picture says of its
// clear texels. Counter: pixels blended a draw of all twelve.
void BM_TurnedRays(benchmark::State& state) {
    constexpr int kRayW = 64, kRayH = 256;
    std::mt19937 rng(5);
    std::vector<uint32_t> px(static_cast<size_t>(kRayW) * kRayH);
    for (int y = 0; y < kRayH; ++y)
        for (int x = 0; x < kRayW; ++x) {
            const double edge =
                (kRayW / 2.0) * (y + 0.5) / kRayH - std::fabs(x + 0.5 - kRayW / 2.0);
            const uint32_t a = edge < 0 ? 0 : edge < 2 ? 60 + rng() % 120 : 200;
            px[static_cast<size_t>(y) * kRayW + x] = a << 24 | 0xfff0c0u;
        }
    eng::BlitSource src{px.data(), kRayW, kRayH, kRayW};
    const eng::BlitShown shown = eng::BlitShown::of(src, 0, kRayW - 1, 0, kRayH - 1);
    src.shown = &shown;
    std::vector<uint32_t> target(static_cast<size_t>(kW) * kH, 0xff336699u);
    const eng::BlitTarget to{target.data(), kW, 0, 0, kW, kH};
    eng::Blitter b;
    const eng::BlitColor color{255, 240, 200, 180};
    const double cx = kW / 2.0, cy = kH / 2.0, w = kRayW * 1.2, h = kRayH * 1.2;
    double phase = 0;
    long draws = 0;
    for (auto _ : state) {
        for (int k = 0; k < 12; ++k) {
            const double t = phase + k * std::numbers::pi / 6, cs = std::cos(t), sn = std::sin(t);
            // The wedge's tip at the middle, its wide end outwards along (cs, sn).
            const double ax = cx + sn * w / 2, ay = cy - cs * w / 2;
            b.parallelogram(to, {ax, ay, 0, 0}, {ax - sn * w, ay + cs * w, 1, 0},
                            {ax + cs * h, ay + sn * h, 0, 1}, src, color, eng::BlitMode::Add);
        }
        phase += 0.01;
        ++draws;
        benchmark::DoNotOptimize(target.data());
    }
    state.counters["blended_px"] = static_cast<double>(b.blended()) / static_cast<double>(draws);
}
BENCHMARK(BM_TurnedRays)->Unit(benchmark::kMicrosecond);

}  // namespace
