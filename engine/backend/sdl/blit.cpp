#include "engine/backend/sdl/blit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng {

namespace {

// a * b / 255, rounded.
inline uint32_t mul255(uint32_t a, uint32_t b) {
    uint32_t v = a * b + 128;
    return (v + (v >> 8)) >> 8;
}

inline uint32_t blendPixel(uint32_t s, uint32_t d, BlitColor c, BlitMode mode) {
    uint32_t sa = mul255(s >> 24, c.a);
    if (sa == 0) return d;
    if (mode == BlitMode::Erase) return mul255(d >> 24, 255 - sa) << 24 | (d & 0x00ffffffu);
    const bool add = mode == BlitMode::Add;
    uint32_t sr = mul255(mul255((s >> 16) & 255, c.r), sa);
    uint32_t sg = mul255(mul255((s >> 8) & 255, c.g), sa);
    uint32_t sb = mul255(mul255(s & 255, c.b), sa);
    uint32_t dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255, da = d >> 24;
    if (add) {
        return (da << 24) | (std::min(255u, dr + sr) << 16) | (std::min(255u, dg + sg) << 8) |
               std::min(255u, db + sb);
    }
    uint32_t ia = 255 - sa;
    uint32_t r = std::min(255u, sr + mul255(dr, ia)), g = std::min(255u, sg + mul255(dg, ia));
    uint32_t b = std::min(255u, sb + mul255(db, ia)), a = std::min(255u, sa + mul255(da, ia));
    return (a << 24) | (r << 16) | (g << 8) | b;
}

#if defined(__SSE2__)
// a * b / 255 rounded, in 16-bit lanes.
inline __m128i mul255x(__m128i a, __m128i b) {
    __m128i v = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
}
#endif

#if defined(__SSE2__)
// Two pixels in 16-bit lanes: the source (already times the colour) onto the destination.
inline __m128i blend2(__m128i sp, __m128i dp, BlitMode mode) {
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sp, 0xff), 0xff);  // alpha in every lane
    if (mode == BlitMode::Erase)
        return _mm_or_si128(
            _mm_andnot_si128(alphaLanes, dp),
            _mm_and_si128(alphaLanes, mul255x(dp, _mm_sub_epi16(_mm_set1_epi16(255), a))));
    __m128i sa = mul255x(sp, a);
    if (mode == BlitMode::Add)
        return _mm_adds_epu16(dp,
                              _mm_andnot_si128(alphaLanes, sa));  // the destination's alpha stays
    sa = _mm_or_si128(_mm_andnot_si128(alphaLanes, sa), _mm_and_si128(alphaLanes, a));
    return _mm_add_epi16(sa, mul255x(dp, _mm_sub_epi16(_mm_set1_epi16(255), a)));
}
#endif

// d[i] blended with s[offs[i]] (or s[i] when the source row is contiguous) times the colour.
template <bool Contiguous>
void blendRow(uint32_t* d, const uint32_t* s, const int* offs, int w, BlitColor c, BlitMode mode) {
    const bool white = c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
    const bool plain = white && mode == BlitMode::Over;
    auto at = [&](int i) { return Contiguous ? s[i] : s[offs[i]]; };
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i mod = _mm_set_epi16(c.a, c.r, c.g, c.b, c.a, c.r, c.g, c.b);
    const __m128i opaque = _mm_set1_epi32(255);
    for (; x + 4 <= w; x += 4) {
        __m128i sp = Contiguous
                         ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x))
                         : _mm_set_epi32(static_cast<int>(at(x + 3)), static_cast<int>(at(x + 2)),
                                         static_cast<int>(at(x + 1)), static_cast<int>(at(x)));
        __m128i alpha = _mm_srli_epi32(sp, 24);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xffff) continue;  // all clear
        if (plain && _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, opaque)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), sp);
            continue;
        }
        __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        __m128i lo = _mm_unpacklo_epi8(sp, zero), hi = _mm_unpackhi_epi8(sp, zero);
        if (!white) {
            lo = mul255x(lo, mod);
            hi = mul255x(hi, mod);
        }
        lo = blend2(lo, _mm_unpacklo_epi8(dp, zero), mode);
        hi = blend2(hi, _mm_unpackhi_epi8(dp, zero), mode);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < w; ++x) {
        uint32_t p = at(x);
        if (plain && p >> 24 == 255)
            d[x] = p;
        else
            d[x] = blendPixel(p, d[x], c, mode);
    }
}

// Integers n with lo <= f0 + n * k < hi, as the half-open range [from, to).
void solve(double f0, double k, double lo, double hi, double& from, double& to) {
    if (k == 0) {
        if (f0 < lo || f0 >= hi)
            from = to = 0;
        else {
            from = -1e18;
            to = 1e18;
        }
    } else if (k > 0) {
        from = std::ceil((lo - f0) / k);
        to = std::ceil((hi - f0) / k);
    } else {
        from = std::floor((hi - f0) / k) + 1;
        to = std::floor((lo - f0) / k) + 1;
    }
}

}  // namespace

void Blitter::rect(const BlitTarget& dst, int x0, int y0, int w, int h, const BlitSource& src,
                   const int* cols, const int* rows, BlitColor color, BlitMode mode) {
    // Drawn at its own size the picture's columns follow each other: read them as they lie.
    bool contiguous = true;
    for (int i = 1; i < w && contiguous; ++i) contiguous = cols[i] == cols[0] + i;
    for (int j = 0; j < h; ++j) {
        uint32_t* row = dst.pixels + static_cast<ptrdiff_t>(y0 + j) * dst.pitch + x0;
        const uint32_t* from = src.pixels + static_cast<ptrdiff_t>(rows[j]) * src.pitch;
        if (contiguous)
            blendRow<true>(row, from + cols[0], nullptr, w, color, mode);
        else
            blendRow<false>(row, from, cols, w, color, mode);
    }
}

void Blitter::parallelogram(const BlitTarget& dst, const BlitCorner& a, const BlitCorner& b,
                            const BlitCorner& d, const BlitSource& src, BlitColor color,
                            BlitMode mode) {
    const double e1x = b.x - a.x, e1y = b.y - a.y, e2x = d.x - a.x, e2y = d.y - a.y;
    const double det = e1x * e2y - e1y * e2x;
    if (std::fabs(det) < 1e-9 || src.width <= 0 || src.height <= 0) return;
    const double cx = b.x + d.x - a.x, cy = b.y + d.y - a.y;
    // Clipped while still in floating point: far-away corners must not overflow an int.
    const int y0 =
        static_cast<int>(std::max<double>(std::floor(std::min({a.y, b.y, cy, d.y})), dst.clipY0));
    const int y1 =
        static_cast<int>(std::min<double>(std::ceil(std::max({a.y, b.y, cy, d.y})), dst.clipY1));
    const int x0 =
        static_cast<int>(std::max<double>(std::floor(std::min({a.x, b.x, cx, d.x})), dst.clipX0));
    const int x1 =
        static_cast<int>(std::min<double>(std::ceil(std::max({a.x, b.x, cx, d.x})), dst.clipX1));
    if (x1 <= x0 || y1 <= y0) return;
    // The picture region, in texels, that sampling stays inside.
    const double cu = b.u + d.u - a.u, cv = b.v + d.v - a.v;
    auto region = [](double t0, double t1, double t2, double t3, int size, int& first, int& last) {
        double lo = std::min({t0, t1, t2, t3}) * size, hi = std::max({t0, t1, t2, t3}) * size;
        first = std::clamp(static_cast<int>(std::floor(lo + 1e-6)), 0, size - 1);
        last = std::clamp(static_cast<int>(std::ceil(hi - 1e-6)) - 1, first, size - 1);
    };
    int colFirst, colLast, rowFirst, rowLast;
    region(a.u, b.u, cu, d.u, src.width, colFirst, colLast);
    region(a.v, b.v, cv, d.v, src.height, rowFirst, rowLast);
    // Pixel centre P = a + s (b - a) + t (d - a); s, t step linearly along a row.
    const double dsx = e2y / det, dtx = -e1y / det;
    const double du_s = b.u - a.u, du_t = d.u - a.u, dv_s = b.v - a.v, dv_t = d.v - a.v;
    offsets_.resize(static_cast<size_t>(x1 - x0));
    for (int py = y0; py < y1; ++py) {
        const double ry = py + 0.5 - a.y, rx = x0 + 0.5 - a.x;
        const double s0 = (rx * e2y - ry * e2x) / det, t0 = (e1x * ry - e1y * rx) / det;
        double sFrom, sTo, tFrom, tTo;
        solve(s0, dsx, 0, 1, sFrom, sTo);
        solve(t0, dtx, 0, 1, tFrom, tTo);
        int from =
            static_cast<int>(std::clamp(std::max(sFrom, tFrom), 0.0, static_cast<double>(x1 - x0)));
        int to =
            static_cast<int>(std::clamp(std::min(sTo, tTo), 0.0, static_cast<double>(x1 - x0)));
        if (to <= from) continue;
        // Texel coordinates in 16.16 fixed point, stepped along the row. Truncation instead of
        // floor only differs below zero, which the clamp to the region takes back to the first
        // texel.
        const double sf = s0 + from * dsx, tf = t0 + from * dtx;
        int64_t fu = static_cast<int64_t>((a.u + sf * du_s + tf * du_t) * src.width * 65536.0);
        int64_t fv = static_cast<int64_t>((a.v + sf * dv_s + tf * dv_t) * src.height * 65536.0);
        const int64_t stepU = static_cast<int64_t>((dsx * du_s + dtx * du_t) * src.width * 65536.0);
        const int64_t stepV =
            static_cast<int64_t>((dsx * dv_s + dtx * dv_t) * src.height * 65536.0);
        int* out = offsets_.data();
        for (int i = 0, n = to - from; i < n; ++i, fu += stepU, fv += stepV) {
            int col = std::clamp(static_cast<int>(fu >> 16), colFirst, colLast);
            int row = std::clamp(static_cast<int>(fv >> 16), rowFirst, rowLast);
            out[i] = row * src.pitch + col;
        }
        blendRow<false>(dst.pixels + static_cast<ptrdiff_t>(py) * dst.pitch + x0 + from, src.pixels,
                        offsets_.data(), to - from, color, mode);
    }
}

}  // namespace eng
