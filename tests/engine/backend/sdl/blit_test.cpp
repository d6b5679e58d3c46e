// The off-screen compositing against the blend formulas, and the coverage of parallelograms.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/backend/sdl/blit.h"

using namespace eng;

namespace {

uint32_t argb(int a, int r, int g, int b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
           static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}
int ch(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 255); }

// The blend in real numbers: source times colour, over (with its alpha), added, or erasing (the
// destination's alpha only).
uint32_t reference(uint32_t s, uint32_t d, BlitColor c, BlitMode mode) {
    const bool add = mode == BlitMode::Add;
    double sa = ch(s, 24) / 255.0 * c.a / 255.0;
    const int mods[3] = {c.r, c.g, c.b};
    int out[3];
    for (int i = 0; i < 3; ++i) {
        int shift = 16 - 8 * i;
        double sv = ch(s, shift) / 255.0 * mods[i] / 255.0, dv = ch(d, shift) / 255.0;
        double v = mode == BlitMode::Erase ? dv
                   : add                   ? std::min(1.0, dv + sv * sa)
                                           : sv * sa + dv * (1 - sa);
        out[i] = static_cast<int>(std::lround(v * 255));
    }
    double da = ch(d, 24) / 255.0;
    double av = mode == BlitMode::Erase ? da * (1 - sa) : add ? da : sa + da * (1 - sa);
    int a = static_cast<int>(std::lround(av * 255));
    return argb(a, out[0], out[1], out[2]);
}

TEST(Blitter, RectanglesFollowTheBlendFormulasForEveryWidthAndColour) {
    std::mt19937 rng(7);
    auto byte = [&] { return static_cast<int>(rng() % 256); };
    // Mostly edge alphas (clear, opaque) with the rest in between, as pictures have them.
    auto alpha = [&] {
        int k = static_cast<int>(rng() % 4);
        return k == 0 ? 0 : k == 1 ? 255 : byte();
    };
    const BlitColor colors[] = {{255, 255, 255, 255},
                                {255, 200, 150, 255},
                                {255, 255, 255, 128},
                                {0, 0, 0, 255},
                                {30, 255, 90, 17}};
    int worst = 0;
    for (const BlitColor& c : colors)
        for (BlitMode mode : {BlitMode::Over, BlitMode::Add, BlitMode::Erase})
            for (int w = 1; w <= 9; ++w) {
                const int h = 3;
                std::vector<uint32_t> src(static_cast<size_t>(w * h)),
                    dst(static_cast<size_t>(w * h));
                for (auto& p : src) p = argb(alpha(), byte(), byte(), byte());
                for (auto& p : dst) p = argb(alpha(), byte(), byte(), byte());
                std::vector<uint32_t> want(dst.size());
                for (size_t i = 0; i < dst.size(); ++i)
                    want[i] = reference(src[i], dst[i], c, mode);
                std::vector<int> cols(static_cast<size_t>(w)), rows(h);
                for (int i = 0; i < w; ++i) cols[static_cast<size_t>(i)] = i;
                for (int j = 0; j < h; ++j) rows[static_cast<size_t>(j)] = j;
                Blitter b;
                b.rect({dst.data(), w, 0, 0, w, h}, 0, 0, w, h, {src.data(), w, h, w}, cols.data(),
                       rows.data(), c, mode);
                for (size_t i = 0; i < dst.size(); ++i)
                    for (int shift : {24, 16, 8, 0})
                        worst = std::max(worst, std::abs(ch(dst[i], shift) - ch(want[i], shift)));
            }
    EXPECT_LE(worst, 2);  // two roundings to bytes
}

TEST(Blitter, SampledColumnsAndRowsPickThePictureRegion) {
    // Columns read backwards and rows doubled: a flipped picture at twice its height.
    std::vector<uint32_t> src = {argb(255, 1, 0, 0), argb(255, 2, 0, 0), argb(255, 3, 0, 0),
                                 argb(255, 4, 0, 0), argb(255, 5, 0, 0), argb(255, 6, 0, 0)};
    std::vector<uint32_t> dst(12, argb(255, 0, 0, 0));
    int cols[3] = {2, 1, 0}, rows[4] = {0, 0, 1, 1};
    Blitter b;
    b.rect({dst.data(), 3, 0, 0, 3, 4}, 0, 0, 3, 4, {src.data(), 3, 2, 3}, cols, rows, {},
           BlitMode::Over);
    std::vector<int> got;
    for (uint32_t p : dst) got.push_back(ch(p, 16));
    EXPECT_EQ(got, (std::vector<int>{3, 2, 1, 3, 2, 1, 6, 5, 4, 6, 5, 4}));
}

TEST(Blitter, APictureWithClearMarginsDrawsEachPixelAsItsOwnTexelWould) {
    // Rows with clear margins of every width (a whole clear row among them) and clear texels
    // inside, drawn at their own size, shrunk, grown and flipped, in each mode and on each path:
    // every pixel is what blending its one texel alone gives, and the clear margins of a picture
    // drawn at another size, read left to right, are not counted as blended (a row read in place
    // skips its clear texels on its own, eight at a time).
    std::mt19937 rng(5);
    auto byte = [&] { return static_cast<int>(rng() % 256); };
    const int sw = 24, sh = 9;
    std::vector<uint32_t> src(static_cast<size_t>(sw * sh));
    for (int y = 0; y < sh; ++y) {
        const int left = y * 3 % 13, right = sw - 1 - y * 5 % 11;  // row 8: clear throughout
        for (int x = 0; x < sw; ++x) {
            const bool inside = x >= left && x <= right && y != 8;
            const int a = !inside || rng() % 5 == 0 ? 0 : rng() % 2 ? 255 : byte();
            src[static_cast<size_t>(y * sw + x)] = argb(a, byte(), byte(), byte());
        }
    }
    struct Case {
        const char* name;
        int w;
        int (*col)(int i, int w);
        bool skipsMargins;
    };
    const Case cases[] = {
        {"own size", sw, [](int i, int) { return i; }, false},
        {"shrunk", 13, [](int i, int w) { return (2 * i + 1) * sw / (2 * w); }, true},
        {"grown", 41, [](int i, int w) { return (2 * i + 1) * sw / (2 * w); }, true},
        // Eight pixels reading nine texels, and sixteen or seventeen.
        {"shrunk a little", 21, [](int i, int w) { return (2 * i + 1) * sw / (2 * w); }, true},
        {"shrunk to less than half", 11, [](int i, int w) { return (2 * i + 1) * sw / (2 * w); },
         true},
        {"flipped", 17, [](int i, int w) { return sw - 1 - (2 * i + 1) * sw / (2 * w); }, false},
    };
    const BlitColor colors[] = {{255, 255, 255, 255}, {200, 90, 255, 140}};
    for (const Case& k : cases)
        for (BlitPath path : {BlitPath::Plain, BlitPath::Sse2, BlitPath::Avx2}) {
            if (!Blitter::available(path)) continue;
            for (const BlitColor& c : colors)
                for (BlitMode mode : {BlitMode::Over, BlitMode::Add, BlitMode::Erase}) {
                    const int w = k.w;
                    std::vector<uint32_t> dst(static_cast<size_t>(w * sh));
                    for (auto& p : dst) p = argb(byte(), byte(), byte(), byte());
                    std::vector<uint32_t> want = dst;
                    std::vector<int> cols(static_cast<size_t>(w)), rows(sh);
                    for (int i = 0; i < w; ++i) cols[static_cast<size_t>(i)] = k.col(i, w);
                    for (int j = 0; j < sh; ++j) rows[static_cast<size_t>(j)] = j;
                    // Pixels counted: those reading a texel from the row's first that is not
                    // clear to its last, or all of them.
                    long drawn = 0;
                    for (int j = 0; j < sh; ++j) {
                        int first = sw, last = -1;
                        for (int x = 0; x < sw; ++x)
                            if (src[static_cast<size_t>(j * sw + x)] >> 24) {
                                first = std::min(first, x);
                                last = x;
                            }
                        for (int i = 0; i < w; ++i) {
                            const size_t at = static_cast<size_t>(j * w + i);
                            Blitter one(path);
                            const int col = cols[static_cast<size_t>(i)];
                            one.rect({&want[at], 1, 0, 0, 1, 1}, 0, 0, 1, 1,
                                     {src.data(), sw, sh, sw}, &col, &rows[static_cast<size_t>(j)],
                                     c, mode);
                            if (!k.skipsMargins || (col >= first && col <= last)) ++drawn;
                        }
                    }
                    Blitter b(path);
                    b.rect({dst.data(), w, 0, 0, w, sh}, 0, 0, w, sh, {src.data(), sw, sh, sw},
                           cols.data(), rows.data(), c, mode);
                    EXPECT_EQ(dst, want) << k.name << " path " << static_cast<int>(path) << " mode "
                                         << static_cast<int>(mode);
                    EXPECT_EQ(b.blended(), drawn) << k.name;
                }
        }
}

TEST(Blitter, WhatAPictureSaysOfItsClearTexelsChangesNoPixelAndSkipsTheirBlending) {
    // A sheet of 64 x 48 texels, not clear outside the region drawn (x 10..49, y 6..37): a disc
    // with a soft rim and clear holes, cut off by the region's left edge, and a bar along its
    // bottom, with a clear row between. Drawn upright at its own size, shrunk, grown and flipped
    // (and turned, all clear or not), in each mode, colour and path, with what BlitShown found of
    // the region and without: the same bytes, and at its own size fewer blends (there, without,
    // the row's clear ends are blended eight at a time).
    std::mt19937 rng(17);
    auto byte = [&] { return static_cast<int>(rng() % 256); };
    const int sw = 64, sh = 48, c0 = 10, c1 = 49, r0 = 6, r1 = 37;
    std::vector<uint32_t> sheet(static_cast<size_t>(sw * sh));
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            const bool region = x >= c0 && x <= c1 && y >= r0 && y <= r1;
            const double d = std::hypot(x - 16.5, y - 18.5);
            int a = 255;
            if (region) {
                const bool bar = y >= 35 && x >= 20 && x <= 44;
                a = bar || d < 11 ? (rng() % 7 == 0 ? 0 : 255) : d < 13 ? byte() : 0;
                if (y == 31) a = 0;
            }
            sheet[static_cast<size_t>(y * sw + x)] = argb(a, byte(), byte(), byte());
        }
    const BlitSource plain{sheet.data(), sw, sh, sw};
    const BlitShown said = BlitShown::of(plain, c0, c1, r0, r1);
    ASSERT_TRUE(said.any);
    BlitSource told = plain;
    told.shown = &said;
    // A region of the sheet wholly clear, said so.
    const BlitShown clear = BlitShown::of(plain, 30, 40, 20, 30);
    ASSERT_FALSE(clear.any);
    BlitSource toldClear = plain;
    toldClear.shown = &clear;
    const int n = 96;
    std::vector<uint32_t> start(static_cast<size_t>(n * n));
    for (auto& p : start) p = argb(byte(), byte(), byte(), byte());
    const BlitColor colors[] = {{255, 255, 255, 255}, {200, 90, 255, 140}};
    auto paint = [&](BlitPath path, bool withShown, long& blended) {
        std::vector<uint32_t> dst = start;
        Blitter b(path);
        const BlitTarget to{dst.data(), n, 0, 0, n, n};
        const BlitSource& from = withShown ? told : plain;
        std::vector<int> cols, rows;
        auto sampled = [](std::vector<int>& t, int w, int first, int size, bool flip) {
            t.resize(static_cast<size_t>(w));
            for (int i = 0; i < w; ++i) {
                const int k = (2 * i + 1) * size / (2 * w);
                t[static_cast<size_t>(i)] = first + (flip ? size - 1 - k : k);
            }
        };
        for (const BlitColor& c : colors)
            for (BlitMode mode : {BlitMode::Over, BlitMode::Add, BlitMode::Erase}) {
                for (int w : {40, 23, 71}) {
                    sampled(cols, w, c0, c1 - c0 + 1, false);
                    sampled(rows, w * 32 / 40, r0, r1 - r0 + 1, false);
                    b.rect(to, 3, 5, w, w * 32 / 40, from, cols.data(), rows.data(), c, mode);
                    sampled(cols, w, c0, c1 - c0 + 1, true);
                    b.rect(to, 9, 2, w, w * 32 / 40, from, cols.data(), rows.data(), c, mode);
                }
                for (double t = 0.05; t < 6.3; t += 0.83) {
                    const double cs = std::cos(t) * 40, sn = std::sin(t) * 40;
                    b.parallelogram(to, {48, 48, c0 / 64.0, r0 / 48.0},
                                    {48 + cs, 48 + sn, (c1 + 1) / 64.0, r0 / 48.0},
                                    {48 - sn, 48 + cs, c0 / 64.0, (r1 + 1) / 48.0}, from, c, mode);
                    b.parallelogram(to, {48, 48, 30 / 64.0, 20 / 48.0},
                                    {48 + cs, 48 + sn, 41 / 64.0, 20 / 48.0},
                                    {48 - sn, 48 + cs, 30 / 64.0, 31 / 48.0},
                                    withShown ? toldClear : plain, c, mode);
                }
            }
        blended = b.blended();
        return dst;
    };
    for (BlitPath path : {BlitPath::Plain, BlitPath::Sse2, BlitPath::Avx2}) {
        if (!Blitter::available(path)) continue;
        long all = 0, fewer = 0;
        const std::vector<uint32_t> want = paint(path, false, all);
        EXPECT_EQ(paint(path, true, fewer), want) << "path " << static_cast<int>(path);
        EXPECT_LT(fewer, all) << "path " << static_cast<int>(path);
    }
}

TEST(Blitter, ParallelogramsSharingAnEdgeCoverEveryPixelOnce) {
    const int n = 64;
    std::vector<uint32_t> dst(static_cast<size_t>(n * n), argb(255, 0, 0, 0));
    uint32_t white = argb(255, 255, 255, 255);
    BlitSource one{&white, 1, 1, 1};
    BlitTarget to{dst.data(), n, 0, 0, n, n};
    // A square of 40 turned by 30°, cut down its middle into two parallelograms, each
    // added at 100: a pixel covered twice would read 200.
    const double cs = std::cos(0.5236), sn = std::sin(0.5236);
    auto at = [&](double u, double v) {
        return BlitCorner{32 + 40 * (u - 0.5) * cs - 40 * (v - 0.5) * sn,
                          32 + 40 * (u - 0.5) * sn + 40 * (v - 0.5) * cs, 0, 0};
    };
    Blitter b;
    BlitColor grey{100, 100, 100, 255};
    b.parallelogram(to, at(0, 0), at(0.5, 0), at(0, 1), one, grey, BlitMode::Add);
    b.parallelogram(to, at(0.5, 0), at(1, 0), at(0.5, 1), one, grey, BlitMode::Add);
    int once = 0, twice = 0;
    for (uint32_t p : dst) {
        once += ch(p, 16) == 100;
        twice += ch(p, 16) > 100;
    }
    EXPECT_EQ(twice, 0);
    EXPECT_NEAR(once, 40 * 40, 40 * 4);  // the square's area, give or take its rim
    // No hole along the shared edge: the pixel under its middle is covered.
    EXPECT_EQ(ch(dst[static_cast<size_t>(32 * n + 32)], 16), 100);
}

TEST(Blitter, AParallelogramTurnedAQuarterIsThePictureTransposed) {
    // A 3 × 2 picture turned 90° clockwise about (2, 0): columns become rows.
    std::vector<uint32_t> src = {argb(255, 1, 0, 0), argb(255, 2, 0, 0), argb(255, 3, 0, 0),
                                 argb(255, 4, 0, 0), argb(255, 5, 0, 0), argb(255, 6, 0, 0)};
    std::vector<uint32_t> dst(6, argb(255, 0, 0, 0));
    Blitter b;
    b.parallelogram({dst.data(), 2, 0, 0, 2, 3}, {2, 0, 0, 0}, {2, 3, 1, 0}, {0, 0, 0, 1},
                    {src.data(), 3, 2, 3}, {}, BlitMode::Over);
    std::vector<int> got;
    for (uint32_t p : dst) got.push_back(ch(p, 16));
    EXPECT_EQ(got, (std::vector<int>{4, 1, 5, 2, 6, 3}));
}

TEST(Blitter, EveryInstructionSetGivesThePlainPathsBytes) {
    // Rows of every width from 1 to 40 (whole vectors and tails), read in place, sampled through
    // columns (in any order, and left to right), and turned, in each mode and colour: the vector
    // paths must match byte for byte.
    std::mt19937 rng(11);
    auto byte = [&] { return static_cast<int>(rng() % 256); };
    auto alpha = [&] {
        int k = static_cast<int>(rng() % 3);
        return k == 0 ? 0 : k == 1 ? 255 : byte();
    };
    const BlitColor colors[] = {{255, 255, 255, 255}, {255, 204, 153, 255}, {255, 255, 255, 153}};
    const int n = 48;
    std::vector<uint32_t> src(static_cast<size_t>(n * n)), start(src.size());
    for (auto& p : src) p = argb(alpha(), byte(), byte(), byte());
    for (auto& p : start) p = argb(alpha(), byte(), byte(), byte());
    auto paint = [&](BlitPath path) {
        std::vector<uint32_t> dst = start;
        Blitter b(path);
        const BlitTarget to{dst.data(), n, 0, 0, n, n};
        const BlitSource from{src.data(), n, n, n};
        std::vector<int> cols(n), rows(n);
        for (int i = 0; i < n; ++i) rows[static_cast<size_t>(i)] = (i * 7) % n;
        for (const BlitColor& c : colors)
            for (BlitMode mode : {BlitMode::Over, BlitMode::Add, BlitMode::Erase})
                for (int w = 1; w <= 40; ++w) {
                    const int x = w % 8, y = w % 5;
                    for (int i = 0; i < w; ++i) cols[static_cast<size_t>(i)] = i + 3;
                    b.rect(to, x, y, w, 4, from, cols.data(), rows.data(), c, mode);
                    for (int i = 0; i < w; ++i) cols[static_cast<size_t>(i)] = (i * 5) % n;
                    b.rect(to, x, y + 6, w, 4, from, cols.data(), rows.data(), c, mode);
                    // Left to right, eight pixels reading 4 to 16 texels' width.
                    for (int i = 0; i < w; ++i)
                        cols[static_cast<size_t>(i)] = std::min(n - 1, 1 + i * (4 + w % 13) / 7);
                    b.rect(to, x, y + 12, w, 4, from, cols.data(), rows.data(), c, mode);
                    const double t = w * 0.37, cs = std::cos(t), sn = std::sin(t);
                    b.parallelogram(to, {20, 20, 0, 0}, {20 + w * cs, 20 + w * sn, 1, 0},
                                    {20 - 12 * sn, 20 + 12 * cs, 0, 1}, from, c, mode);
                }
        return dst;
    };
    const std::vector<uint32_t> plain = paint(BlitPath::Plain);
    for (BlitPath path : {BlitPath::Sse2, BlitPath::Avx2}) {
        if (!Blitter::available(path)) continue;
        EXPECT_EQ(paint(path), plain) << "path " << static_cast<int>(path);
    }
    EXPECT_TRUE(Blitter::available(Blitter::bestPath()));
}

TEST(Blitter, TallTurnedPicturesOfEveryOrientationGiveThePlainPathsBytesOnEveryPath) {
    // Rows are set up several at a time on the vector paths: parallelograms of many rows (and row
    // counts that leave every remainder), turned every way, mirrored, upright (a row then steps
    // in one of its axes only), sheared, reaching past the target, and through clips that start
    // and end mid-picture, in each mode with a colour.
    std::mt19937 rng(31);
    const int n = 120, sw = 40, sh = 36;
    std::vector<uint32_t> src(static_cast<size_t>(sw * sh)), start(static_cast<size_t>(n * n));
    for (auto& p : src) p = rng() % 3 == 0 ? rng() & 0x00ffffffu : rng();
    for (auto& p : start) p = rng();
    const BlitSource pic{src.data(), sw, sh, sw};
    struct Case {
        const char* name;
        BlitCorner a, b, d;
    };
    std::vector<Case> cases = {
        {"upright", {10.25, 7.5, 0, 0}, {71.75, 7.5, 1, 0}, {10.25, 90.5, 0, 1}},
        {"upright, flipped", {71.5, 90.25, 1, 1}, {10.5, 90.25, 0, 1}, {71.5, 7.75, 1, 0}},
        {"quarter turn", {100, 5.5, 0, 0}, {100, 70.5, 1, 0}, {17.25, 5.5, 0, 1}},
        {"mirrored", {20.5, 10.5, 0, 0}, {20.5, 100.25, 0, 1}, {90.75, 14.5, 1, 0}},
        {"sheared", {5.5, 3.25, 0.1, 0.2}, {60.5, 40.75, 0.9, 0.2}, {30.25, 110.5, 0.1, 0.8}},
        {"past the target", {-30.5, -20.25, 0, 0}, {150.5, 30.5, 1, 0}, {-60.75, 140.5, 0, 1}},
    };
    for (double t = 0.1; t < 6.28; t += 0.55) {
        const double cs = std::cos(t), sn = std::sin(t), cx = 60.3, cy = 58.7;
        auto at = [&](double u, double v) {
            return BlitCorner{cx + 70 * (u - 0.5) * cs - 55 * (v - 0.5) * sn,
                              cy + 70 * (u - 0.5) * sn + 55 * (v - 0.5) * cs, u, v};
        };
        cases.push_back({"turned", at(0, 0), at(1, 0), at(0, 1)});
    }
    const BlitColor colors[] = {{255, 255, 255, 255}, {250, 200, 150, 230}};
    auto paint = [&](BlitPath path, const Case& c) {
        std::vector<uint32_t> dst = start;
        Blitter b(path);
        for (const BlitColor& color : colors)
            for (BlitMode mode : {BlitMode::Over, BlitMode::Add, BlitMode::Erase}) {
                b.parallelogram({dst.data(), n, 0, 0, n, n}, c.a, c.b, c.d, pic, color, mode);
                for (int y0 : {3, 29, 58})
                    b.parallelogram({dst.data(), n, 7, y0, 113, y0 + 1 + y0 % 7}, c.a, c.b, c.d,
                                    pic, color, mode);
            }
        return dst;
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> plain = paint(BlitPath::Plain, c);
        EXPECT_NE(plain, start) << c.name;
        for (BlitPath path : {BlitPath::Sse2, BlitPath::Avx2}) {
            if (!Blitter::available(path)) continue;
            EXPECT_EQ(paint(path, c), plain) << c.name << ", path " << static_cast<int>(path);
        }
    }
}

TEST(Blitter, APictureHoldingOnlyAPartOfItselfIsReadOnlyInsideIt) {
    // Pictures cut into parts keep a part's texels at the picture's own coordinates, and nothing
    // around them: drawn from the part, upright (in place and sampled, every width, so every
    // row's end) and turned, each path gives the bytes drawn from the whole picture, and reads
    // nothing outside the part (which a memory checker sees).
    std::mt19937 rng(41);
    const int pw = 64, ph = 40, x0 = 40, x1 = 64, y0 = 10, y1 = 22, n = 48;
    std::vector<uint32_t> whole(static_cast<size_t>(pw * ph));
    for (auto& p : whole) p = rng() % 4 == 0 ? 0 : rng();
    std::vector<uint32_t> part;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) part.push_back(whole[static_cast<size_t>(y * pw + x)]);
    const int pitch = x1 - x0;
    const auto* base = reinterpret_cast<const uint32_t*>(reinterpret_cast<uintptr_t>(part.data()) -
                                                         static_cast<uintptr_t>(y0 * pitch + x0) *
                                                             sizeof(uint32_t));
    const BlitSource fromWhole{whole.data(), pw, ph, pw}, fromPart{base, pw, ph, pitch};
    const BlitColor tint{250, 200, 150, 230};
    auto paint = [&](BlitPath path, const BlitSource& src) {
        std::vector<uint32_t> dst(static_cast<size_t>(n * n), argb(255, 20, 40, 60));
        Blitter b(path);
        const BlitTarget to{dst.data(), n, 0, 0, n, n};
        std::vector<int> cols(static_cast<size_t>(n)), rows(static_cast<size_t>(y1 - y0));
        for (int j = 0; j < y1 - y0; ++j) rows[static_cast<size_t>(j)] = y0 + j;
        for (BlitMode mode : {BlitMode::Over, BlitMode::Add})
            for (int w = 1; w <= x1 - x0; ++w) {
                for (int i = 0; i < w; ++i) cols[static_cast<size_t>(i)] = x1 - w + i;
                b.rect(to, w % 9, 0, w, y1 - y0, src, cols.data(), rows.data(), tint, mode);
                for (int i = 0; i < w; ++i) cols[static_cast<size_t>(i)] = x0 + i * (x1 - x0) / w;
                b.rect(to, w % 7, 14, w, y1 - y0, src, cols.data(), rows.data(), tint, mode);
                const double t = w * 0.41, cs = std::cos(t), sn = std::sin(t);
                const double u0 = double(x0) / pw, u1 = double(x1) / pw, v0 = double(y0) / ph,
                             v1 = double(y1) / ph;
                b.parallelogram(to, {24, 34, u0, v0}, {24 + w * cs, 34 + w * sn, u1, v0},
                                {24 - 11 * sn, 34 + 11 * cs, u0, v1}, src, tint, mode);
            }
        return dst;
    };
    for (BlitPath path : {BlitPath::Plain, BlitPath::Sse2, BlitPath::Avx2}) {
        if (!Blitter::available(path)) continue;
        EXPECT_EQ(paint(path, fromPart), paint(path, fromWhole))
            << "path " << static_cast<int>(path);
    }
}

TEST(BlitQueue, DrawingByBandsOnSeveralThreadsGivesThePictureOfOneBlitAfterAnother) {
    // Overlapping pictures, upright and turned, in every mode: drawn at once one after another,
    // then through queues that cut the rows into bands of 7 (so most blits are split) on one and
    // on three threads. Enough pixels that the queue does use its threads.
    const int n = 300;
    std::mt19937 rng(5);
    auto uni = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
    std::vector<uint32_t> src(64 * 64), start(static_cast<size_t>(n * n), argb(255, 9, 9, 9));
    for (auto& p : src) p = argb(uni(0, 255), uni(0, 255), uni(0, 255), uni(0, 255));
    const BlitSource from{src.data(), 64, 64, 64};
    struct Shape {
        bool turned;
        int x, y, w, h;
        double angle;
        BlitColor color;
        BlitMode mode;
    };
    std::vector<Shape> shapes;
    const BlitMode modes[] = {BlitMode::Over, BlitMode::Over, BlitMode::Add, BlitMode::Erase};
    for (int i = 0; i < 400; ++i)
        shapes.push_back({i % 3 == 0, uni(-20, n - 20), uni(-20, n - 20), uni(1, 60), uni(1, 60),
                          uni(0, 359) * 0.01745,
                          BlitColor{static_cast<uint8_t>(uni(0, 255)), 255, 200,
                                    static_cast<uint8_t>(i % 2 ? 255 : 140)},
                          modes[i % 4]});
    std::vector<int> cols(64), rows(64);
    auto paint = [&](auto&& rect, auto&& turned) {
        for (const Shape& sh : shapes) {
            const BlitTarget to{nullptr, n, 10, 0, n - 10, n};
            if (sh.turned) {
                const double c = std::cos(sh.angle), s = std::sin(sh.angle);
                turned(to, BlitCorner{double(sh.x), double(sh.y), 0, 0},
                       BlitCorner{sh.x + sh.w * c, sh.y + sh.w * s, 1, 0},
                       BlitCorner{sh.x - sh.h * s, sh.y + sh.h * c, 0, 1}, sh.color, sh.mode);
                continue;
            }
            const int x0 = std::max(sh.x, to.clipX0), y0 = std::max(sh.y, 0);
            const int x1 = std::min(sh.x + sh.w, to.clipX1), y1 = std::min(sh.y + sh.h, n);
            if (x1 <= x0 || y1 <= y0) continue;
            // Columns read as they lie (a picture at its own size) or sampled.
            for (int i = 0; i < x1 - x0; ++i)
                cols[static_cast<size_t>(i)] = sh.w % 2 ? i + 2 : (i * 3) % 64;
            for (int j = 0; j < y1 - y0; ++j) rows[static_cast<size_t>(j)] = (j + sh.w) % 64;
            rect(to, x0, y0, x1 - x0, y1 - y0, sh.color, sh.mode);
        }
    };
    std::vector<uint32_t> want = start;
    Blitter one;
    paint(
        [&](BlitTarget to, int x, int y, int w, int h, BlitColor c, BlitMode m) {
            to.pixels = want.data();
            one.rect(to, x, y, w, h, from, cols.data(), rows.data(), c, m);
        },
        [&](BlitTarget to, BlitCorner a, BlitCorner b, BlitCorner d, BlitColor c, BlitMode m) {
            to.pixels = want.data();
            one.parallelogram(to, a, b, d, from, c, m);
        });
    for (int threads : {1, 3}) {
        std::vector<uint32_t> got = start;
        BlitQueue queue(Blitter::bestPath(), threads, 7);
        for (int frame = 0; frame < 2; ++frame) {  // a second frame reuses the emptied queue
            // The background comes from a queued clear, as a frame's does.
            got.assign(got.size(), argb(0, 1, 2, 3));
            queue.fill({got.data(), n, 0, 0, n, n}, start[0]);
            paint(
                [&](BlitTarget to, int x, int y, int w, int h, BlitColor c, BlitMode m) {
                    to.pixels = got.data();
                    queue.rect(to, x, y, w, h, from, cols.data(), rows.data(), c, m);
                },
                [&](BlitTarget to, BlitCorner a, BlitCorner b, BlitCorner d, BlitColor c,
                    BlitMode m) {
                    to.pixels = got.data();
                    queue.parallelogram(to, a, b, d, from, c, m);
                });
            EXPECT_FALSE(queue.empty());
            queue.run();
            EXPECT_TRUE(queue.empty());
            EXPECT_TRUE(got == want) << threads << " threads, frame " << frame;
        }
    }
}

}  // namespace

namespace {

TEST(BlitQueue, AFlatColourBlendsAsAWhiteTexelTintedByIt) {
    // Every mode, opaque and translucent, on rows wider than the queue's row of white texels;
    // the clip may cut into the rectangle, as a window's changed rectangle does.
    struct Case {
        BlitColor color;
        BlitMode mode;
        int x, y, w, h;
    } cases[] = {
        {{200, 100, 50, 255}, BlitMode::Over, 0, 0, 3, 2},
        {{200, 100, 50, 255}, BlitMode::Over, -5, 3, 2500, 4},
        {{255, 255, 255, 64}, BlitMode::Over, 7, 1, 2100, 9},
        {{10, 250, 90, 128}, BlitMode::Add, 1, 2, 1030, 5},
        {{0, 0, 0, 200}, BlitMode::Erase, 3, 0, 17, 11},
        {{0, 0, 0, 0}, BlitMode::Over, 0, 0, 40, 12},
    };
    const int n = 2600, rows = 12;
    std::mt19937 rng(11);
    std::vector<uint32_t> start(static_cast<size_t>(n * rows));
    for (auto& p : start) p = rng();
    const uint32_t white = 0xffffffffu;
    const std::vector<int> zeros(n, 0);
    for (const Case& c : cases) {
        const BlitTarget clip{nullptr, n, 2, 1, n - 3, rows};
        const int x0 = std::max(c.x, clip.clipX0), y0 = std::max(c.y, clip.clipY0);
        const int x1 = std::min(c.x + c.w, clip.clipX1), y1 = std::min(c.y + c.h, clip.clipY1);
        std::vector<uint32_t> want = start, got = start;
        BlitTarget to = clip;
        to.pixels = want.data();
        Blitter().rect(to, x0, y0, x1 - x0, y1 - y0, {&white, 1, 1, 1}, zeros.data(), zeros.data(),
                       c.color, c.mode);
        BlitQueue queue(Blitter::bestPath(), 1, 5);
        to.pixels = got.data();
        queue.flat(to, x0, y0, x1 - x0, y1 - y0, c.color, c.mode);
        queue.run();
        EXPECT_TRUE(got == want) << "mode " << static_cast<int>(c.mode) << ", alpha "
                                 << static_cast<int>(c.color.a) << ", width " << c.w;
    }
}

}  // namespace

namespace {

// A window draws again only the rectangles of a frame that changed, each through its own clip:
// a picture drawn so, part by part, must be the picture drawn whole, whatever its turn, size and
// place, and wherever the clips cut it.
TEST(Blitter, AParallelogramDrawnClipByClipIsTheOneDrawnWhole) {
    const int n = 96;
    std::mt19937 rng(7);
    std::vector<uint32_t> src(32 * 32);
    for (uint32_t& p : src) p = rng() | 0x40000000u;
    const BlitSource pic{src.data(), 32, 32, 32};
    const BlitColor tint{250, 200, 150, 230};
    int differing = 0, cases = 0;
    for (double turn = 0; turn < 6.28; turn += 0.37) {
        for (double size : {20.5, 57.25, 90.0}) {
            const double cs = std::cos(turn), sn = std::sin(turn), cx = 47.3, cy = 45.8;
            auto at = [&](double u, double v) {
                return BlitCorner{cx + size * (u - 0.5) * cs - size * (v - 0.5) * sn,
                                  cy + size * (u - 0.5) * sn + size * (v - 0.5) * cs, u, v};
            };
            for (BlitMode mode : {BlitMode::Over, BlitMode::Add}) {
                std::vector<uint32_t> whole(static_cast<size_t>(n * n), argb(255, 20, 40, 60));
                std::vector<uint32_t> parts = whole;
                Blitter b;
                b.parallelogram({whole.data(), n, 0, 0, n, n}, at(0, 0), at(1, 0), at(0, 1), pic,
                                tint, mode);
                for (int step : {16, 23}) {
                    std::fill(parts.begin(), parts.end(), argb(255, 20, 40, 60));
                    for (int y = 0; y < n; y += step)
                        for (int x = 0; x < n; x += step)
                            b.parallelogram({parts.data(), n, x, y, std::min(n, x + step),
                                             std::min(n, y + step)},
                                            at(0, 0), at(1, 0), at(0, 1), pic, tint, mode);
                    ++cases;
                    if (parts != whole) ++differing;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0) << "of " << cases;
}

}  // namespace

namespace {

// A turned picture blends only the pixels whose samples may fall near its texels that are not
// clear (the hull of them): the rest read clear texels and change nothing, so the bytes are those
// of the picture drawn without knowing its clear texels. Shapes whose hull is tight (a wedge, as
// the turning rays) and loose (a ring: its clear middle lies inside the hull; a glow with a soft
// rim; a disc where the ring was, at the same corners), one touching the region's edge at the
// sheet's corner (samples clamped onto it), the others cut from a sheet that is not clear around
// them, each shrunk, grown, skewed and turned, through clips, and with its picture box reaching
// past the region (the hull then not used), in each mode, colour and path.
TEST(Blitter, ATurnedPictureBlendsOnlyNearItsTexelsThatAreNotClear) {
    std::mt19937 rng(23);
    auto byte = [&] { return static_cast<int>(rng() % 256); };
    const int sw = 72, sh = 64;
    // Each shape fills the region [c0, c1] x [r0, r1] of its own sheet; texels outside the
    // region are opaque.
    struct Shape {
        const char* name;
        int c0, c1, r0, r1;
        int (*alpha)(double x, double y, int noise);  // x, y in 0..1 over the region
        bool tight;                                   // its box is mostly clear around its hull
    };
    const Shape shapes[] = {
        {"wedge", 4, 67, 2, 61,
         [](double x, double y, int) { return std::fabs(x - 0.5) < (1 - y) / 2 ? 255 : 0; }, true},
        {"ring", 0, 71, 0, 63,
         [](double x, double y, int) {
             const double r = std::hypot(x - 0.5, y - 0.5);
             return r > 0.25 && r < 0.45 ? 200 : 0;
         },
         false},
        {"disc in the ring's place", 0, 71, 0, 63,
         [](double x, double y, int) { return std::hypot(x - 0.5, y - 0.5) < 0.2 ? 90 : 0; }, true},
        {"glow", 10, 49, 8, 47,
         [](double x, double y, int noise) {
             const double r = std::hypot(x - 0.5, y - 0.5) * 2;
             return r < 1 ? std::max(1, static_cast<int>(255 * (1 - r)) ^ (noise & 7)) : 0;
         },
         false},
        {"edge", 0, 39, 0, 39, [](double x, double y, int) { return x < 0.2 || y < 0.1 ? 255 : 0; },
         false},
    };
    const BlitColor colors[] = {{255, 255, 255, 255}, {255, 198, 45, 14}, {200, 90, 255, 140}};
    const int n = 120;
    std::vector<uint32_t> start(static_cast<size_t>(n * n));
    for (auto& p : start) p = argb(byte(), byte(), byte(), byte());
    // One blitter for each path draws every shape, as a window's does frame after frame.
    Blitter kept[] = {Blitter(BlitPath::Plain), Blitter(BlitPath::Sse2), Blitter(BlitPath::Avx2)};
    for (const Shape& shape : shapes) {
        std::vector<uint32_t> sheet(static_cast<size_t>(sw * sh));
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                const bool region =
                    x >= shape.c0 && x <= shape.c1 && y >= shape.r0 && y <= shape.r1;
                const double u = (x - shape.c0 + 0.5) / (shape.c1 - shape.c0 + 1);
                const double v = (y - shape.r0 + 0.5) / (shape.r1 - shape.r0 + 1);
                const int a = region ? shape.alpha(u, v, byte()) : 255;
                sheet[static_cast<size_t>(y * sw + x)] = argb(a, byte(), byte(), byte());
            }
        const BlitSource plain{sheet.data(), sw, sh, sw};
        const BlitShown said = BlitShown::of(plain, shape.c0, shape.c1, shape.r0, shape.r1);
        ASSERT_FALSE(said.hull.empty()) << shape.name;
        BlitSource told = plain;
        told.shown = &said;
        const double u0 = shape.c0 / double(sw), u1 = (shape.c1 + 1) / double(sw);
        const double v0 = shape.r0 / double(sh), v1 = (shape.r1 + 1) / double(sh);
        for (BlitPath path : {BlitPath::Plain, BlitPath::Sse2, BlitPath::Avx2}) {
            if (!Blitter::available(path)) continue;
            int differing = 0, cases = 0;
            long blendedPlain = 0, blendedTold = 0;
            for (double turn = 0.1; turn < 6.3; turn += 0.7)
                for (double size : {9.5, 41.0, 130.0})
                    for (double skew : {0.0, 0.4})
                        for (double reach : {0.0, 0.1}) {  // the picture box past the region
                            const double cs = std::cos(turn) * size, sn = std::sin(turn) * size;
                            const double cx = 60 - cs / 2 + sn / 2, cy = 60 - sn / 2 - cs / 2;
                            const BlitCorner a{cx, cy, u0, v0 - reach};
                            const BlitCorner b{cx + cs, cy + sn, u1, v0 - reach};
                            const BlitCorner d{cx - sn + skew * cs, cy + cs + skew * sn, u0, v1};
                            const BlitColor& c = colors[cases % 3];
                            const BlitMode mode = static_cast<BlitMode>(cases % 3);
                            std::vector<uint32_t> want = start, got = start;
                            Blitter wb(path);
                            Blitter& gb = kept[static_cast<int>(path)];
                            const long before = gb.blended();
                            wb.parallelogram({want.data(), n, 0, 0, n, n}, a, b, d, plain, c, mode);
                            // Through clips, as a window draws its changed rectangles.
                            for (int y = 0; y < n; y += 37)
                                for (int x = 0; x < n; x += 29)
                                    gb.parallelogram({got.data(), n, x, y, std::min(n, x + 29),
                                                      std::min(n, y + 37)},
                                                     a, b, d, told, c, mode);
                            ++cases;
                            differing += got != want;
                            if (reach == 0) {
                                blendedPlain += wb.blended();
                                blendedTold += gb.blended() - before;
                            }
                        }
            EXPECT_EQ(differing, 0)
                << shape.name << ", path " << static_cast<int>(path) << ", of " << cases;
            EXPECT_LE(blendedTold, blendedPlain) << shape.name;
            // The wedge's box is half clear, the disc's more: most of that is not blended.
            if (shape.tight) {
                EXPECT_LT(blendedTold * 3, blendedPlain * 2) << shape.name;
            }
        }
    }
}

}  // namespace
