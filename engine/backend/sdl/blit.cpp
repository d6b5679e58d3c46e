#include "engine/backend/sdl/blit.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <limits>
#include <mutex>
#include <numbers>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
// AVX2 code is compiled for its own functions only and used where the CPU has it.
#define QL_BLIT_AVX2 1
#include <immintrin.h>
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

// The blend kernels, one per instruction set, give the same bytes: every step is the scalar
// formula above in 16-bit lanes (a * b + 128 < 65536, and (v + (v >> 8)) >> 8 == (v * 257) >> 16
// for every such v). Each is instantiated per mode, per "white colour" (nothing to multiply) and
// per source layout (a contiguous row, or an offset per pixel).
using RowFn = void (*)(uint32_t* d, const uint32_t* s, const int* offs, int w, BlitColor c);

template <BlitMode M, bool White, bool Contiguous>
inline void rowTail(uint32_t* d, const uint32_t* s, const int* offs, int x, int w, BlitColor c) {
    constexpr bool plain = White && M == BlitMode::Over;
    for (; x < w; ++x) {
        uint32_t p = Contiguous ? s[x] : s[offs[x]];
        if (plain && p >> 24 == 255)
            d[x] = p;
        else
            d[x] = blendPixel(p, d[x], c, M);
    }
}

struct PlainKernel {
    template <BlitMode M, bool White, bool Contiguous>
    static void row(uint32_t* d, const uint32_t* s, const int* offs, int w, BlitColor c) {
        rowTail<M, White, Contiguous>(d, s, offs, 0, w, c);
    }
};

#if defined(__SSE2__)
// a * b / 255 rounded, in 16-bit lanes.
inline __m128i mul255x(__m128i a, __m128i b) {
    return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128)),
                           _mm_set1_epi16(257));
}

// Two pixels in 16-bit lanes: the source (already times the colour) onto the destination.
template <BlitMode M>
inline __m128i blend2(__m128i sp, __m128i dp) {
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sp, 0xff), 0xff);  // alpha in every lane
    if constexpr (M == BlitMode::Erase)
        return _mm_or_si128(
            _mm_andnot_si128(alphaLanes, dp),
            _mm_and_si128(alphaLanes, mul255x(dp, _mm_sub_epi16(_mm_set1_epi16(255), a))));
    __m128i sa = mul255x(sp, a);
    if constexpr (M == BlitMode::Add)
        return _mm_adds_epu16(dp,
                              _mm_andnot_si128(alphaLanes, sa));  // the destination's alpha stays
    sa = _mm_or_si128(_mm_andnot_si128(alphaLanes, sa), _mm_and_si128(alphaLanes, a));
    return _mm_add_epi16(sa, mul255x(dp, _mm_sub_epi16(_mm_set1_epi16(255), a)));
}

// Four pixels at d from the four source pixels in sp.
template <BlitMode M, bool White>
inline void blend4(uint32_t* d, __m128i sp, __m128i mod) {
    constexpr bool plain = White && M == BlitMode::Over;
    const __m128i zero = _mm_setzero_si128();
    __m128i alpha = _mm_srli_epi32(sp, 24);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xffff) return;  // all clear
    if (plain && _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255))) == 0xffff) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), sp);
        return;
    }
    __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    __m128i lo = _mm_unpacklo_epi8(sp, zero), hi = _mm_unpackhi_epi8(sp, zero);
    if constexpr (!White) {
        lo = mul255x(lo, mod);
        hi = mul255x(hi, mod);
    }
    lo = blend2<M>(lo, _mm_unpacklo_epi8(dp, zero));
    hi = blend2<M>(hi, _mm_unpackhi_epi8(dp, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
}

template <bool Contiguous>
inline __m128i load4(const uint32_t* s, const int* offs, int x) {
    if constexpr (Contiguous) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    return _mm_set_epi32(static_cast<int>(s[offs[x + 3]]), static_cast<int>(s[offs[x + 2]]),
                         static_cast<int>(s[offs[x + 1]]), static_cast<int>(s[offs[x]]));
}

inline __m128i colorLanes(BlitColor c) {
    return _mm_set_epi16(c.a, c.r, c.g, c.b, c.a, c.r, c.g, c.b);
}

struct Sse2Kernel {
    template <BlitMode M, bool White, bool Contiguous>
    static void row(uint32_t* d, const uint32_t* s, const int* offs, int w, BlitColor c) {
        const __m128i mod = colorLanes(c);
        int x = 0;
        for (; x + 4 <= w; x += 4) blend4<M, White>(d + x, load4<Contiguous>(s, offs, x), mod);
        rowTail<M, White, Contiguous>(d, s, offs, x, w, c);
    }
};
#endif

#if defined(QL_BLIT_AVX2)
#define QL_AVX2 __attribute__((target("avx2")))

QL_AVX2 inline __m256i mul255y(__m256i a, __m256i b) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128)),
                              _mm256_set1_epi16(257));
}

// Four pixels in 16-bit lanes, as blend2.
template <BlitMode M>
QL_AVX2 inline __m256i blend4y(__m256i sp, __m256i dp) {
    const __m256i alphaLanes = _mm256_set1_epi64x(static_cast<int64_t>(0xffff000000000000ull));
    const __m256i c255 = _mm256_set1_epi16(255);
    __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sp, 0xff), 0xff);
    if constexpr (M == BlitMode::Erase)
        return _mm256_blendv_epi8(dp, mul255y(dp, _mm256_sub_epi16(c255, a)), alphaLanes);
    __m256i sa = mul255y(sp, a);
    if constexpr (M == BlitMode::Add)
        return _mm256_adds_epu16(dp, _mm256_andnot_si256(alphaLanes, sa));
    sa = _mm256_blendv_epi8(sa, a, alphaLanes);
    return _mm256_add_epi16(sa, mul255y(dp, _mm256_sub_epi16(c255, a)));
}

QL_AVX2 inline __m256i colorLanesY(BlitColor c) {
    return _mm256_set_epi16(c.a, c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a, c.r,
                            c.g, c.b);
}

// Eight pixels at d from the eight source pixels in sp.
template <BlitMode M, bool White>
QL_AVX2 inline void blend8(uint32_t* d, __m256i sp, __m256i mod) {
    constexpr bool plain = White && M == BlitMode::Over;
    const __m256i zero = _mm256_setzero_si256();
    __m256i alpha = _mm256_srli_epi32(sp, 24);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) == -1) return;
    if (plain && _mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, _mm256_set1_epi32(255))) == -1) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), sp);
        return;
    }
    // Unpacking and packing both stay within 128-bit halves, so the order comes back.
    __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    __m256i lo = _mm256_unpacklo_epi8(sp, zero), hi = _mm256_unpackhi_epi8(sp, zero);
    if constexpr (!White) {
        lo = mul255y(lo, mod);
        hi = mul255y(hi, mod);
    }
    lo = blend4y<M>(lo, _mm256_unpacklo_epi8(dp, zero));
    hi = blend4y<M>(hi, _mm256_unpackhi_epi8(dp, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_packus_epi16(lo, hi));
}

// Eight texels at s[at[0..7]]. Loaded one by one: on the processors this runs on, vpgatherdd
// costs more than eight loads put in place.
QL_AVX2 inline __m256i gather8(const uint32_t* s, const int* at) {
    __m128i lo = _mm_cvtsi32_si128(static_cast<int>(s[at[0]]));
    __m128i hi = _mm_cvtsi32_si128(static_cast<int>(s[at[4]]));
    lo = _mm_insert_epi32(lo, static_cast<int>(s[at[1]]), 1);
    hi = _mm_insert_epi32(hi, static_cast<int>(s[at[5]]), 1);
    lo = _mm_insert_epi32(lo, static_cast<int>(s[at[2]]), 2);
    hi = _mm_insert_epi32(hi, static_cast<int>(s[at[6]]), 2);
    lo = _mm_insert_epi32(lo, static_cast<int>(s[at[3]]), 3);
    hi = _mm_insert_epi32(hi, static_cast<int>(s[at[7]]), 3);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

QL_AVX2 inline __m256i gather8(const uint32_t* s, __m256i at) {
    alignas(32) int i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), at);
    return gather8(s, i);
}

struct Avx2Kernel {
    template <BlitMode M, bool White, bool Contiguous>
    QL_AVX2 static void row(uint32_t* d, const uint32_t* s, const int* offs, int w, BlitColor c) {
        const __m256i mod = colorLanesY(c);
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            __m256i sp;
            if constexpr (Contiguous)
                sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
            else
                sp = gather8(s, offs + x);
            blend8<M, White>(d + x, sp, mod);
        }
        if (x < w) {
            // The last few pixels as eight, the lanes past the row's end reading and writing
            // nothing (a texel of zero there is clear, and leaves its lane as it was).
            const __m256i on = _mm256_cmpgt_epi32(_mm256_set1_epi32(w - x),
                                                  _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            __m256i sp;
            if constexpr (Contiguous) {
                sp = _mm256_maskload_epi32(reinterpret_cast<const int*>(s + x), on);
            } else {
                // Past the end the lanes read the first pixel's texel again (the only texels
                // known to be there: a picture may hold only those it is drawn from), then
                // cleared.
                alignas(32) int at[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                                   _mm256_blendv_epi8(_mm256_set1_epi32(offs[x]),
                                                      _mm256_maskload_epi32(offs + x, on), on));
                sp = _mm256_and_si256(gather8(s, at), on);
            }
            alignas(32) uint32_t kept[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(kept),
                               _mm256_maskload_epi32(reinterpret_cast<const int*>(d + x), on));
            blend8<M, White>(kept, sp, mod);
            _mm256_maskstore_epi32(reinterpret_cast<int*>(d + x), on,
                                   _mm256_load_si256(reinterpret_cast<const __m256i*>(kept)));
        }
    }
};
// A turned row, blended eight pixels at a time straight from the texels the scalar loop in
// Blitter::parallelogram finds, while every fixed-point coordinate of the row fits in 32 bits (as
// it does for any picture of a sane size): no table of offsets between finding and blending.
// Returns how many pixels it drew: all of them, or none when the coordinates do not fit.
using TurnedFn = int (*)(uint32_t* d, const uint32_t* s, int n, int64_t fu, int64_t fv,
                         int64_t stepU, int64_t stepV, int colFirst, int colLast, int rowFirst,
                         int rowLast, int pitch, BlitColor c);

template <BlitMode M, bool White>
QL_AVX2 int turnedRowAvx2(uint32_t* d, const uint32_t* s, int n, int64_t fu, int64_t fv,
                          int64_t stepU, int64_t stepV, int colFirst, int colLast, int rowFirst,
                          int rowLast, int pitch, BlitColor c) {
    constexpr int64_t kLimit = int64_t{1} << 30;
    // (|step| + 1) (n + 8) <= kLimit is |step| < kLimit / (n + 8) without a division a row.
    auto small = [&](int64_t v, int64_t step) {
        const int64_t m = step < 0 ? -step : step;
        return v > -kLimit && v < kLimit && m < kLimit && (m + 1) * (n + 8) <= kLimit;
    };
    if (n < 1 || !small(fu, stepU) || !small(fv, stepV)) return 0;
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i u =
        _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(fu)),
                         _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(stepU))));
    __m256i v =
        _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(fv)),
                         _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(stepV))));
    const __m256i u8 = _mm256_set1_epi32(static_cast<int>(stepU * 8)),
                  v8 = _mm256_set1_epi32(static_cast<int>(stepV * 8));
    const __m256i c0 = _mm256_set1_epi32(colFirst), c1 = _mm256_set1_epi32(colLast),
                  r0 = _mm256_set1_epi32(rowFirst), r1 = _mm256_set1_epi32(rowLast),
                  p = _mm256_set1_epi32(pitch);
    const __m256i mod = colorLanesY(c);
    int i = 0;
    for (; i + 8 <= n; i += 8, u = _mm256_add_epi32(u, u8), v = _mm256_add_epi32(v, v8)) {
        __m256i col = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(u, 16), c0), c1);
        __m256i row = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(v, 16), r0), r1);
        __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(row, p), col);
        blend8<M, White>(d + i, gather8(s, at), mod);
    }
    if (i < n) {
        // The last few pixels as eight, the lanes past the row's end reading and writing nothing
        // (a texel of zero there is clear, and leaves its lane as it was).
        const __m256i on = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lane);
        __m256i col = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(u, 16), c0), c1);
        __m256i row = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(v, 16), r0), r1);
        __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(row, p), col);
        // Every lane's texel lies in the region (its coordinates are clamped to it): read all
        // eight, and clear the ones past the end.
        const __m256i sp = _mm256_and_si256(gather8(s, at), on);
        alignas(32) uint32_t kept[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(kept),
                           _mm256_maskload_epi32(reinterpret_cast<const int*>(d + i), on));
        blend8<M, White>(kept, sp, mod);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), on,
                               _mm256_load_si256(reinterpret_cast<const __m256i*>(kept)));
        i = n;
    }
    return i;
}

TurnedFn turnedKernel(BlitMode mode, BlitColor c) {
    const bool white = c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
    switch (mode) {
        case BlitMode::Add:
            return white ? &turnedRowAvx2<BlitMode::Add, true>
                         : &turnedRowAvx2<BlitMode::Add, false>;
        case BlitMode::Erase:
            return white ? &turnedRowAvx2<BlitMode::Erase, true>
                         : &turnedRowAvx2<BlitMode::Erase, false>;
        case BlitMode::Over:
            break;
    }
    return white ? &turnedRowAvx2<BlitMode::Over, true> : &turnedRowAvx2<BlitMode::Over, false>;
}
#endif

template <class K, bool Contiguous>
RowFn kernelFor(BlitMode mode, bool white) {
    switch (mode) {
        case BlitMode::Add:
            return white ? &K::template row<BlitMode::Add, true, Contiguous>
                         : &K::template row<BlitMode::Add, false, Contiguous>;
        case BlitMode::Erase:
            return white ? &K::template row<BlitMode::Erase, true, Contiguous>
                         : &K::template row<BlitMode::Erase, false, Contiguous>;
        case BlitMode::Over:
            break;
    }
    return white ? &K::template row<BlitMode::Over, true, Contiguous>
                 : &K::template row<BlitMode::Over, false, Contiguous>;
}

template <bool Contiguous>
RowFn rowKernel(BlitPath path, BlitMode mode, BlitColor c) {
    const bool white = c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
    switch (path) {
#if defined(QL_BLIT_AVX2)
        case BlitPath::Avx2:
            return kernelFor<Avx2Kernel, Contiguous>(mode, white);
#endif
#if defined(__SSE2__)
        case BlitPath::Sse2:
            return kernelFor<Sse2Kernel, Contiguous>(mode, white);
#endif
        default:
            return kernelFor<PlainKernel, Contiguous>(mode, white);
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

// Where each row of a parallelogram starts (its first pixel centre's s and t) and which of its
// pixels lie inside in s and in t, for rows y0 .. y1, six numbers a row: s0 t0 sFrom sTo tFrom tTo.
struct RowFrame {
    double ay, rx, e1x, e1y, e2x, e2y, det, dsx, dtx;
};

inline void rowStart(const RowFrame& f, int py, double* out) {
    const double ry = py + 0.5 - f.ay;
    const double s0 = (f.rx * f.e2y - ry * f.e2x) / f.det, t0 = (f.e1x * ry - f.e1y * f.rx) / f.det;
    out[0] = s0;
    out[1] = t0;
    solve(s0, f.dsx, 0, 1, out[2], out[3]);
    solve(t0, f.dtx, 0, 1, out[4], out[5]);
}

void rowStarts(const RowFrame& f, int y0, int y1, double* out) {
    for (int py = y0; py < y1; ++py, out += 6) rowStart(f, py, out);
}

#if defined(QL_BLIT_AVX2)
// Integers n with 0 <= f0 + n k < 1 in each lane, as solve() finds them for k other than 0.
template <bool Up>
QL_AVX2 inline void range4(__m256d f0, __m256d k, __m256d& from, __m256d& to) {
    const __m256d one = _mm256_set1_pd(1);
    const __m256d lo = _mm256_div_pd(_mm256_sub_pd(_mm256_setzero_pd(), f0), k),
                  hi = _mm256_div_pd(_mm256_sub_pd(one, f0), k);
    if constexpr (Up) {
        from = _mm256_round_pd(lo, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
        to = _mm256_round_pd(hi, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
    } else {
        from = _mm256_add_pd(_mm256_round_pd(hi, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), one);
        to = _mm256_add_pd(_mm256_round_pd(lo, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), one);
    }
}

// As rowStarts, four rows at a time: each lane does the scalar steps in the same order, so the
// numbers are the same to the bit (and a turned picture's many short rows pay their divisions a
// quarter as often).
QL_AVX2 void rowStartsAvx2(const RowFrame& f, int y0, int y1, double* out) {
    if (f.dsx == 0 || f.dtx == 0) return rowStarts(f, y0, y1, out);
    const __m256d det = _mm256_set1_pd(f.det), dsx = _mm256_set1_pd(f.dsx),
                  dtx = _mm256_set1_pd(f.dtx);
    const __m256d rxe2y = _mm256_set1_pd(f.rx * f.e2y), e1yrx = _mm256_set1_pd(f.e1y * f.rx);
    const __m256d e2x = _mm256_set1_pd(f.e2x), e1x = _mm256_set1_pd(f.e1x),
                  ay = _mm256_set1_pd(f.ay), half = _mm256_set1_pd(0.5);
    const bool sUp = f.dsx > 0, tUp = f.dtx > 0;
    int py = y0;
    for (; py + 4 <= y1; py += 4, out += 24) {
        const __m256d ry = _mm256_sub_pd(
            _mm256_add_pd(
                _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(py), _mm_setr_epi32(0, 1, 2, 3))),
                half),
            ay);
        const __m256d s0 = _mm256_div_pd(_mm256_sub_pd(rxe2y, _mm256_mul_pd(ry, e2x)), det);
        const __m256d t0 = _mm256_div_pd(_mm256_sub_pd(_mm256_mul_pd(e1x, ry), e1yrx), det);
        __m256d sFrom, sTo, tFrom, tTo;
        if (sUp)
            range4<true>(s0, dsx, sFrom, sTo);
        else
            range4<false>(s0, dsx, sFrom, sTo);
        if (tUp)
            range4<true>(t0, dtx, tFrom, tTo);
        else
            range4<false>(t0, dtx, tFrom, tTo);
        alignas(32) double lanes[6][4];
        _mm256_store_pd(lanes[0], s0);
        _mm256_store_pd(lanes[1], t0);
        _mm256_store_pd(lanes[2], sFrom);
        _mm256_store_pd(lanes[3], sTo);
        _mm256_store_pd(lanes[4], tFrom);
        _mm256_store_pd(lanes[5], tTo);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 6; ++k) out[6 * r + k] = lanes[k][r];
    }
    rowStarts(f, py, y1, out);
}
#endif

}  // namespace

bool Blitter::available(BlitPath path) {
#if defined(__SSE2__)
    constexpr bool sse2 = true;
#else
    constexpr bool sse2 = false;
#endif
    switch (path) {
        case BlitPath::Plain:
            return true;
        case BlitPath::Sse2:
            return sse2;
        case BlitPath::Avx2:
#if defined(QL_BLIT_AVX2)
            return __builtin_cpu_supports("avx2");
#else
            return false;
#endif
    }
    return false;
}

BlitPath Blitter::bestPath() {
    static const BlitPath best = available(BlitPath::Avx2)   ? BlitPath::Avx2
                                 : available(BlitPath::Sse2) ? BlitPath::Sse2
                                                             : BlitPath::Plain;
    return best;
}

namespace {
// Whether t[i] == t[0] + i for every i < n: a picture drawn at its own size reads its columns
// (and rows) as they lie.
bool runsOn(const int* t, int n) {
    for (int i = 1; i < n; ++i)
        if (t[i] != t[0] + i) return false;
    return true;
}
}  // namespace

namespace {
// The first texel of t[from..to] that is not clear, to + 1 when none is; four at a time.
int firstShown(const uint32_t* t, int from, int to) {
    int c = from;
#if defined(__SSE2__)
    for (; c + 3 <= to; c += 4) {
        const __m128i a =
            _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + c)), 24);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) != 0xffff) break;
    }
#endif
    while (c <= to && t[c] >> 24 == 0) ++c;
    return c;
}
// The last texel of t[from..to] that is not clear, given that t[from] is not.
int lastShown(const uint32_t* t, int from, int to) {
    int c = to;
#if defined(__SSE2__)
    for (; c - 3 > from; c -= 4) {
        const __m128i a =
            _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + c - 3)), 24);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) != 0xffff) break;
    }
#endif
    while (t[c] >> 24 == 0) --c;
    return c;
}
}  // namespace

namespace {
// The convex hull of the texels a region's row spans hold (each widened by kHullMargin), by the
// monotone chain: counter-clockwise, x y pairs.
constexpr double kHullMargin = 0.25;
constexpr size_t kHullCorners = 16;  // the most a hull keeps
std::vector<float> hullOf(const BlitShown& s) {
    struct P {
        double x, y;
    };
    std::vector<P> pts;
    for (int r = s.row0; r <= s.row1; ++r) {
        const auto k = static_cast<size_t>(r - s.row0) * 2;
        const int f = s.spans[k], l = s.spans[k + 1];
        if (f > l) continue;
        const double x0 = f - kHullMargin, x1 = l + 1 + kHullMargin;
        const double y0 = r - kHullMargin, y1 = r + 1 + kHullMargin;
        pts.insert(pts.end(), {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}});
    }
    if (pts.empty()) return {};
    std::sort(pts.begin(), pts.end(),
              [](const P& a, const P& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto turn = [](const P& o, const P& a, const P& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<P> h(pts.size() * 2);
    size_t k = 0;
    for (const P& p : pts) {  // the lower chain, left to right
        while (k >= 2 && turn(h[k - 2], h[k - 1], p) <= 0) --k;
        h[k++] = p;
    }
    for (size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {  // the upper, right to left
        while (k >= lower && turn(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    std::vector<float> out;
    if (k - 1 <= kHullCorners) {
        for (size_t i = 0; i + 1 < k; ++i) {
            out.push_back(static_cast<float>(h[i].x));
            out.push_back(static_cast<float>(h[i].y));
        }
        return out;
    }
    // A round shape's hull has many corners, and a picture turned anew each frame carries them
    // all each time: the polygon of its supporting lines in kHullCorners directions holds it with
    // few (a little wider, for the rounding of its corners to floats).
    const double step = 2 * std::numbers::pi / kHullCorners;
    double offset[kHullCorners];
    for (size_t j = 0; j < kHullCorners; ++j) {
        const double cs = std::cos(step * j), sn = std::sin(step * j);
        offset[j] = -std::numeric_limits<double>::infinity();
        for (size_t i = 0; i + 1 < k; ++i)
            offset[j] = std::max(offset[j], cs * h[i].x + sn * h[i].y);
        offset[j] += 1e-3;
    }
    const double det = std::sin(step);
    for (size_t j = 0; j < kHullCorners; ++j) {
        const size_t n = (j + 1) % kHullCorners;
        const double c0 = std::cos(step * j), s0 = std::sin(step * j);
        const double c1 = std::cos(step * n), s1 = std::sin(step * n);
        out.push_back(static_cast<float>((offset[j] * s1 - offset[n] * s0) / det));
        out.push_back(static_cast<float>((c0 * offset[n] - c1 * offset[j]) / det));
    }
    return out;
}
}  // namespace

BlitShown BlitShown::of(const BlitSource& src, int c0, int c1, int r0, int r1) {
    BlitShown s;
    constexpr int kMost = 32767;  // a row's span is kept in 16 bits
    if (!src.pixels || c1 < c0 || r1 < r0 || c1 > kMost || r1 > kMost) return s;
    s.col0 = c0;
    s.col1 = c1;
    s.row0 = r0;
    s.row1 = r1;
    s.spans.assign(static_cast<size_t>(r1 - r0 + 1) * 2, 0);
    for (int r = r0; r <= r1; ++r) {
        const uint32_t* t = src.pixels + static_cast<ptrdiff_t>(r) * src.pitch;
        const int f = firstShown(t, c0, c1);
        const auto k = static_cast<size_t>(r - r0) * 2;
        s.spans[k] = static_cast<int16_t>(f > c1 ? c1 : f);
        s.spans[k + 1] = static_cast<int16_t>(f > c1 ? c1 - 1 : lastShown(t, f, c1));
        s.any = s.any || f <= c1;
    }
    s.hull = hullOf(s);
    return s;
}

void Blitter::rect(const BlitTarget& dst, int x0, int y0, int w, int h, const BlitSource& src,
                   const int* cols, const int* rows, BlitColor color, BlitMode mode) {
    if (w <= 0 || h <= 0) return;
    span(dst, x0, y0, w, h, src, runsOn(cols, w) ? nullptr : cols, cols[0], rows, 0, color, mode);
}

void Blitter::span(const BlitTarget& dst, int x0, int y0, int w, int h, const BlitSource& src,
                   const int* cols, int col0, const int* rows, int row0, BlitColor color,
                   BlitMode mode) {
    const int first = cols ? cols[0] : col0;
    auto source = [&](int j) {
        return src.pixels + static_cast<ptrdiff_t>(rows ? rows[j] : row0 + j) * src.pitch;
    };
    // A sprite's rows lie far apart in the target: asking for the rows ahead early keeps the
    // blending from waiting on memory.
    constexpr int kAhead = 2;
    const int last = cols ? cols[w - 1] : col0 + w - 1;
    // The texels a row reads lie between its first and last column: more of them than pixels
    // where the picture is shrunk.
    const int reads = std::max(first, last) - std::min(first, last) + 1;
    auto prefetch = [&](int j) {
        const uint32_t* row = dst.pixels + static_cast<ptrdiff_t>(y0 + j) * dst.pitch + x0;
        const uint32_t* from = source(j) + std::min(first, last);
        for (int i = 0; i < w; i += 16) __builtin_prefetch(row + i, 1);
        __builtin_prefetch(row + w - 1, 1);
        for (int i = 0; i < reads; i += 16) __builtin_prefetch(from + i, 0);
        __builtin_prefetch(from + reads - 1, 0);
    };
    // A clear texel leaves its pixel as it is whatever the mode and the colour, and most pictures
    // have clear margins (a round part in its box): where a picture reads its columns in one
    // direction, a row's pixels before its first texel that is not clear and after its last are
    // skipped, rather than each gathered and found clear. The picture says where they are when
    // it can (see BlitShown), else a row drawn at another size reads its texels to find them (a
    // row read in place without it finds its clear texels eight at a time already).
    const bool sorted = !cols || std::is_sorted(cols, cols + w);
    const BlitShown* shown =
        src.shown && sorted && src.shown->col0 <= first && last <= src.shown->col1 ? src.shown
                                                                                   : nullptr;
    const bool trim = cols && sorted;
    const RowFn blend =
        cols ? rowKernel<false>(path_, mode, color) : rowKernel<true>(path_, mode, color);
    // Where a row's pixels reading texel columns from c on start, for every c from first to last
    // + 1: found once for all the rows rather than searched for in each (the rows of a picture
    // read the same columns). Not worth it for a row or two.
    const bool table = trim && static_cast<long>(h) * 16 >= static_cast<long>(w) + reads;
    if (table) {
        starts_.resize(static_cast<size_t>(reads) + 1);
        int i = 0;
        for (int c = 0; c <= reads; ++c) {
            while (i < w && cols[i] < first + c) ++i;
            starts_[static_cast<size_t>(c)] = i;
        }
    }
    auto pixelsFrom = [&](int c) {  // the first i with cols[i] >= c, for first <= c <= last + 1
        return table ? starts_[static_cast<size_t>(c - first)]
                     : static_cast<int>(std::lower_bound(cols, cols + w, c) - cols);
    };
    for (int j = 0; j < std::min(h, kAhead); ++j) prefetch(j);
    for (int j = 0; j < h; ++j) {
        if (j + kAhead < h) prefetch(j + kAhead);
        uint32_t* row = dst.pixels + static_cast<ptrdiff_t>(y0 + j) * dst.pitch + x0;
        const uint32_t* texels = source(j);
        int i0 = 0, i1 = w;
        const int r = rows ? rows[j] : row0 + j;
        if (shown && r >= shown->row0 && r <= shown->row1) {
            const auto k = static_cast<size_t>(r - shown->row0) * 2;
            const int c0 = std::max<int>(first, shown->spans[k]);
            const int c1 = std::min<int>(last, shown->spans[k + 1]);
            if (c0 > c1) continue;  // a clear row
            if (cols) {
                i0 = pixelsFrom(c0);
                i1 = pixelsFrom(c1 + 1);
            } else {
                i0 = c0 - col0;
                i1 = c1 - col0 + 1;
            }
        } else if (trim) {
            const int c0 = firstShown(texels, first, last);
            if (c0 > last) continue;  // a clear row
            const int c1 = lastShown(texels, c0, last);
            i0 = pixelsFrom(c0);
            i1 = pixelsFrom(c1 + 1);
        }
        if (i1 <= i0) continue;
        blended_ += i1 - i0;
        blend(row + i0, cols ? texels : texels + col0 + i0, cols ? cols + i0 : nullptr, i1 - i0,
              color);
    }
}

namespace {
// Rows longer than this are not cut to the hull: along them the fixed-point stepping could stray
// from the exact sample by more than the hull is widened (a 65536th of a texel a pixel).
constexpr double kHullReach = 4096;
// Hulls reaching over more rows than this are not used (a picture far larger than any target).
constexpr double kHullRows = 16384;
// Pixels, beyond the hull on either side, that are still blended: more than the rounding of
// carrying the hull to the target can move its edges.
constexpr double kHullSlack = 0.01;
}  // namespace

const Blitter::PlacedHull* Blitter::hullFor(const BlitCorner& a, const BlitCorner& b,
                                            const BlitCorner& d, const BlitSource& src,
                                            int colFirst, int colLast, int rowFirst, int rowLast,
                                            double reach) {
    const BlitShown* shown = src.shown;
    if (!shown || shown->hull.size() < 6 || reach > kHullReach ||
        !shown->covers(colFirst, colLast, rowFirst, rowLast))
        return nullptr;
    // Only where no sample is clamped from far outside the region onto its edge texels: the
    // corners' picture box lies in the region's texels.
    const double cu = b.u + d.u - a.u, cv = b.v + d.v - a.v;
    const double w = src.width, h = src.height, tol = 1e-3;
    if (std::min({a.u, b.u, cu, d.u}) * w < colFirst - tol ||
        std::max({a.u, b.u, cu, d.u}) * w > colLast + 1 + tol ||
        std::min({a.v, b.v, cv, d.v}) * h < rowFirst - tol ||
        std::max({a.v, b.v, cv, d.v}) * h > rowLast + 1 + tol)
        return nullptr;
    return placedHull(a, b, d, src);
}

const Blitter::PlacedHull* Blitter::placedHull(const BlitCorner& a, const BlitCorner& b,
                                               const BlitCorner& d, const BlitSource& src) {
    // A picture is drawn through each rectangle of the frame that changed and each band of it,
    // at the same corners: its hull is carried to the target once for all of them.
    const std::vector<float>& hull = src.shown->hull;
    auto same = [](const BlitCorner& p, const BlitCorner& q) {
        return p.x == q.x && p.y == q.y && p.u == q.u && p.v == q.v;
    };
    size_t key = std::hash<const void*>{}(hull.data());
    for (double v : {a.x, a.y, b.x, b.y, d.x, d.y}) key = key * 1000003u ^ std::hash<double>{}(v);
    PlacedHull& slot = placed_[key % placed_.size()];
    if (slot.width == src.width && slot.height == src.height && same(slot.a, a) &&
        same(slot.b, b) && same(slot.d, d) && slot.hull == hull)
        return &slot;
    // A texel point (U, V) is a + s (b - a) + t (d - a) in the picture's own coordinates.
    const double du_s = b.u - a.u, du_t = d.u - a.u, dv_s = b.v - a.v, dv_t = d.v - a.v;
    const double m = du_s * dv_t - du_t * dv_s;
    if (!(std::fabs(m) > 1e-12)) return nullptr;
    const double w = src.width, h = src.height;
    const double sU = dv_t / (w * m), sV = -du_t / (h * m), s0 = (a.v * du_t - a.u * dv_t) / m;
    const double tU = -dv_s / (w * m), tV = du_s / (h * m), t0 = (a.u * dv_s - a.v * du_s) / m;
    const double e1x = b.x - a.x, e1y = b.y - a.y, e2x = d.x - a.x, e2y = d.y - a.y;
    const double xU = sU * e1x + tU * e2x, xV = sV * e1x + tV * e2x, x0 = a.x + s0 * e1x + t0 * e2x;
    const double yU = sU * e1y + tU * e2y, yV = sV * e1y + tV * e2y, y0 = a.y + s0 * e1y + t0 * e2y;
    slot.width = -1;  // not valid until filled
    std::vector<double>& xy = slot.xy;
    xy.resize(hull.size());
    double top = std::numeric_limits<double>::infinity(), bottom = -top;
    for (size_t i = 0; i + 1 < hull.size(); i += 2) {
        const double u = hull[i], v = hull[i + 1];
        xy[i] = x0 + xU * u + xV * v;
        xy[i + 1] = y0 + yU * u + yV * v;
        if (!std::isfinite(xy[i]) || !std::isfinite(xy[i + 1])) return nullptr;
        top = std::min(top, xy[i + 1]);
        bottom = std::max(bottom, xy[i + 1]);
    }
    // Each row whose centre line r + 0.5 meets the hull, from the first such row on: where.
    const double first = std::ceil(top - 0.5), last = std::floor(bottom - 0.5);
    if (!(last - first < kHullRows) || std::fabs(first) > kHullRows * 64) return nullptr;
    slot.top = static_cast<int>(first);
    const auto rows = static_cast<size_t>(std::max(0.0, last - first + 1));
    slot.from.assign(rows, std::numeric_limits<double>::infinity());
    slot.to.assign(rows, -std::numeric_limits<double>::infinity());
    const size_t n = xy.size() / 2;
    double px = xy[2 * n - 2], py = xy[2 * n - 1];
    for (size_t i = 0; i < n; ++i) {
        const double qx = xy[2 * i], qy = xy[2 * i + 1];
        if (py != qy) {
            const double lo = std::min(py, qy), hi = std::max(py, qy);
            const double xlo = std::min(px, qx), xhi = std::max(px, qx);
            const double slope = (qx - px) / (qy - py);
            for (double r = std::ceil(lo - 0.5); r <= std::floor(hi - 0.5); ++r) {
                const double x = std::clamp(px + (r + 0.5 - py) * slope, xlo, xhi);
                const auto k = static_cast<size_t>(static_cast<int>(r) - slot.top);
                slot.from[k] = std::min(slot.from[k], x);
                slot.to[k] = std::max(slot.to[k], x);
            }
        }
        px = qx;
        py = qy;
    }
    slot.a = a;
    slot.b = b;
    slot.d = d;
    slot.hull = hull;
    slot.width = src.width;
    slot.height = src.height;
    return &slot;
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
    const int64_t stepU = static_cast<int64_t>((dsx * du_s + dtx * du_t) * src.width * 65536.0);
    const int64_t stepV = static_cast<int64_t>((dsx * dv_s + dtx * dv_t) * src.height * 65536.0);
    // Every texel read here clear, by what the picture says: nothing to draw.
    if (src.shown && !src.shown->any && src.shown->covers(colFirst, colLast, rowFirst, rowLast))
        return;
    offsets_.resize(static_cast<size_t>(x1 - x0));
    const RowFn blend = rowKernel<false>(path_, mode, color);
#if defined(QL_BLIT_AVX2)
    const TurnedFn turned = path_ == BlitPath::Avx2 ? turnedKernel(mode, color) : nullptr;
#endif
    // Each row is worked out from the parallelogram's own left edge, not the clip's: drawn
    // through several clips (the rectangles a window draws again), its pixels are those it has
    // drawn whole.
    const double left = std::max(std::floor(std::min({a.x, b.x, cx, d.x})), -1048576.0);
    const double reach =
        std::max(0.0, std::min(std::ceil(std::max({a.x, b.x, cx, d.x})), left + 4194304.0) - left);
    const PlacedHull* hull = hullFor(a, b, d, src, colFirst, colLast, rowFirst, rowLast, reach);
    const RowFrame frame{a.y, left + 0.5 - a.x, e1x, e1y, e2x, e2y, det, dsx, dtx};
    rowStarts_.resize(static_cast<size_t>(y1 - y0) * 6);
#if defined(QL_BLIT_AVX2)
    if (path_ == BlitPath::Avx2)
        rowStartsAvx2(frame, y0, y1, rowStarts_.data());
    else
#endif
        rowStarts(frame, y0, y1, rowStarts_.data());
    for (int py = y0; py < y1; ++py) {
        double hl = 0, hr = 0;
        if (hull && !hull->row(py, hl, hr)) continue;  // it misses the hull: all it reads is clear
        const double* start = rowStarts_.data() + static_cast<size_t>(py - y0) * 6;
        const double s0 = start[0], t0 = start[1];
        const double sFrom = start[2], sTo = start[3], tFrom = start[4], tTo = start[5];
        const auto first = static_cast<int64_t>(std::clamp(std::max(sFrom, tFrom), 0.0, reach));
        const auto last = static_cast<int64_t>(std::clamp(std::min(sTo, tTo), 0.0, reach));
        // The part of the row inside the clip, from x0 on.
        const auto shift = static_cast<int64_t>(x0 - left);
        int from = static_cast<int>(std::max<int64_t>(first - shift, 0));
        int to = static_cast<int>(std::min<int64_t>(last - shift, x1 - x0));
        if (hull) {
            // The pixels whose centres lie within the hull's reach on this row, a little wider.
            const double span = x1 - x0;
            from = std::max(from, static_cast<int>(std::clamp(std::ceil(hl - 0.5 - kHullSlack) - x0,
                                                              0.0, span)));
            to = std::min(to, static_cast<int>(std::clamp(
                                  std::floor(hr - 0.5 + kHullSlack) - x0 + 1, 0.0, span)));
        }
        if (to <= from) continue;
        // Texel coordinates in 16.16 fixed point, stepped along the row from its first pixel.
        // Truncation instead of floor only differs below zero, which the clamp to the region
        // takes back to the first texel.
        const double sf = s0 + static_cast<double>(first) * dsx,
                     tf = t0 + static_cast<double>(first) * dtx;
        const int64_t skipped = from + shift - first;
        int64_t fu = static_cast<int64_t>((a.u + sf * du_s + tf * du_t) * src.width * 65536.0) +
                     stepU * skipped;
        int64_t fv = static_cast<int64_t>((a.v + sf * dv_s + tf * dv_t) * src.height * 65536.0) +
                     stepV * skipped;
        uint32_t* d = dst.pixels + static_cast<ptrdiff_t>(py) * dst.pitch + x0 + from;
        const int n = to - from;
        blended_ += n;
        int* out = offsets_.data();
        int done = 0;
#if defined(QL_BLIT_AVX2)
        if (turned) {
            done = turned(d, src.pixels, n, fu, fv, stepU, stepV, colFirst, colLast, rowFirst,
                          rowLast, src.pitch, color);
            fu += stepU * done;
            fv += stepV * done;
        }
#endif
        for (int i = done; i < n; ++i, fu += stepU, fv += stepV) {
            int col = std::clamp(static_cast<int>(fu >> 16), colFirst, colLast);
            int row = std::clamp(static_cast<int>(fv >> 16), rowFirst, rowLast);
            out[i - done] = row * src.pitch + col;
        }
        if (done < n) blend(d + done, src.pixels, out, n - done, color);
    }
}

}  // namespace eng

namespace eng {

namespace {

inline void pause() {
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// Worker threads shared by every queue of the process, started when first needed. A run hands
// its bands out through one atomic counter and the calling thread draws bands as well, so a
// worker that is slow to wake on a busy machine costs its share of the work, never a wait.
class BandPool {
public:
    using Task = std::function<void(int band, int slot)>;

    static BandPool& instance() {
        static BandPool pool;
        return pool;
    }

    ~BandPool() {
        {
            std::lock_guard<std::mutex> l(m_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : workers_) t.join();
    }

    // task(band, slot) for every band in [0, bands), each once; slot 0 is the caller's, the
    // others below `threads`.
    void run(int bands, int threads, const Task& task) {
        std::lock_guard<std::mutex> one(runMutex_);  // one run at a time
        uint32_t gen;
        {
            std::lock_guard<std::mutex> l(m_);
            while (static_cast<int>(workers_.size()) < threads - 1) {
                const int slot = static_cast<int>(workers_.size()) + 1;
                workers_.emplace_back([this, slot] { work(slot); });
            }
            gen = ++gen_;
            task_ = &task;
            bands_ = bands;
            invited_ = threads;
            done_.store(0);
            claim_.store(static_cast<uint64_t>(gen) << 32);
        }
        wake_.notify_all();
        drain(gen, bands, task, 0);
        // Whatever is left is being drawn right now: waiting for it awake is shorter than being
        // woken again on a busy machine.
        for (int spins = 0; done_.load() < bands; ++spins) {
            if (spins < 2000)
                pause();
            else
                std::this_thread::yield();
        }
    }

private:
    void work(int slot) {
        uint32_t seen = 0;
        for (;;) {
            uint32_t gen;
            const Task* task;
            int bands;
            {
                std::unique_lock<std::mutex> l(m_);
                wake_.wait(l, [&] { return stop_ || (gen_ != seen && slot < invited_); });
                if (stop_) return;
                gen = seen = gen_;
                task = task_;
                bands = bands_;
            }
            drain(gen, bands, *task, slot);
        }
    }

    // Claims and draws bands of run `gen` until none is left. A band is claimed only while its
    // run is still waiting for it, so `task` is alive whenever it is called.
    void drain(uint32_t gen, int bands, const Task& task, int slot) {
        for (;;) {
            uint64_t c = claim_.load();
            if (static_cast<uint32_t>(c >> 32) != gen || static_cast<int>(c & 0xffffffffu) >= bands)
                return;
            if (!claim_.compare_exchange_weak(c, c + 1)) continue;
            task(static_cast<int>(c & 0xffffffffu), slot);
            done_.fetch_add(1);
        }
    }

    std::mutex runMutex_, m_;
    std::condition_variable wake_;
    std::vector<std::thread> workers_;
    bool stop_ = false;
    uint32_t gen_ = 0;
    const Task* task_ = nullptr;
    int bands_ = 0, invited_ = 0;
    std::atomic<uint64_t> claim_{0};  // the run's generation above, its next band below
    std::atomic<int> done_{0};
};

// Below this many pixels a frame is drawn on the calling thread alone: waking threads costs more.
constexpr long kPixelsForThreads = 150000;

}  // namespace

int BlitQueue::defaultThreads() {
    int cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
#endif
    return std::clamp(cores, 1, 4);
}

BlitQueue::BlitQueue(BlitPath path, int threads, int bandRows)
    : threads_(threads > 0 ? threads : defaultThreads()),
      bandRows_(std::max(1, bandRows)),
      blitters_(static_cast<size_t>(threads_), Blitter(path)) {}

BlitQueue::~BlitQueue() = default;

long BlitQueue::blended() const {
    long n = 0;
    for (const Blitter& b : blitters_) n += b.blended();
    return n;
}

void BlitQueue::add(const Job& job) {
    const int first = std::max(0, job.y0) / bandRows_;
    const int last = std::max(0, job.y0 + job.h - 1) / bandRows_;
    if (static_cast<int>(bands_.size()) <= last) bands_.resize(static_cast<size_t>(last) + 1);
    const auto index = static_cast<uint32_t>(jobs_.size());
    for (int b = first; b <= last; ++b) bands_[static_cast<size_t>(b)].push_back(index);
    jobs_.push_back(job);
}

void BlitQueue::rect(const BlitTarget& dst, int x0, int y0, int w, int h, const BlitSource& src,
                     const int* cols, const int* rows, BlitColor color, BlitMode mode) {
    if (w <= 0 || h <= 0) return;
    Job job{dst, src, color, mode, Job::Kind::Rect, x0, y0, w, h, 0, cols[0], rows[0], -1, -1};
    // Tables only for pictures drawn at another size or flipped: the rest need none.
    if (!runsOn(cols, w)) {
        job.cols = static_cast<int>(tables_.size());
        tables_.insert(tables_.end(), cols, cols + w);
    }
    if (!runsOn(rows, h)) {
        job.rows = static_cast<int>(tables_.size());
        tables_.insert(tables_.end(), rows, rows + h);
    }
    pixels_ += static_cast<long>(w) * h;
    add(job);
}

void BlitQueue::parallelogram(const BlitTarget& dst, const BlitCorner& a, const BlitCorner& b,
                              const BlitCorner& d, const BlitSource& src, BlitColor color,
                              BlitMode mode) {
    // The rows it can reach, found as the blitter finds them.
    const double cx = b.x + d.x - a.x, cy = b.y + d.y - a.y;
    const double top = std::max<double>(std::floor(std::min({a.y, b.y, cy, d.y})), dst.clipY0);
    const double bottom = std::min<double>(std::ceil(std::max({a.y, b.y, cy, d.y})), dst.clipY1);
    const double left = std::max<double>(std::floor(std::min({a.x, b.x, cx, d.x})), dst.clipX0);
    const double right = std::min<double>(std::ceil(std::max({a.x, b.x, cx, d.x})), dst.clipX1);
    if (!(bottom > top) || !(right > left)) return;
    const int y0 = static_cast<int>(top), h = static_cast<int>(bottom) - y0;
    pixels_ += static_cast<long>(right - left) * h;
    add(Job{dst, src, color, mode, Job::Kind::Turned, 0, y0, 0, h, 0, 0, 0,
            static_cast<int>(corners_.size()), -1});
    corners_.push_back({a, b, d});
}

void BlitQueue::fill(const BlitTarget& dst, uint32_t argb) {
    const int w = dst.clipX1 - dst.clipX0, h = dst.clipY1 - dst.clipY0;
    if (w <= 0 || h <= 0) return;
    pixels_ += static_cast<long>(w) * h / 4;  // a store per pixel, no blend
    add(Job{dst,
            {},
            {},
            BlitMode::Over,
            Job::Kind::Fill,
            dst.clipX0,
            dst.clipY0,
            w,
            h,
            argb,
            0,
            0,
            -1,
            -1});
}

namespace {
// White texels read along a row of a flat colour; every row of the colour reads the same ones.
constexpr int kWhiteRow = 1024;
const uint32_t* whiteRow() {
    static const std::vector<uint32_t> row(kWhiteRow, 0xffffffffu);
    return row.data();
}
}  // namespace

BlitSource BlitQueue::whiteTexel() { return {whiteRow(), 1, 1, 1}; }

void BlitQueue::flat(const BlitTarget& dst, int x0, int y0, int w, int h, BlitColor color,
                     BlitMode mode) {
    if (w <= 0 || h <= 0 || color.a == 0) return;  // nothing shows
    if (mode == BlitMode::Over && color.a == 255) {
        BlitTarget to = dst;
        to.clipX0 = x0;
        to.clipY0 = y0;
        to.clipX1 = x0 + w;
        to.clipY1 = y0 + h;
        fill(to, 0xff000000u | static_cast<uint32_t>(color.r) << 16 |
                     static_cast<uint32_t>(color.g) << 8 | color.b);
        return;
    }
    // A row of white texels with no pitch: the picture of a flat colour is its first row again.
    for (int x = x0; x < x0 + w; x += kWhiteRow) {
        const int n = std::min(kWhiteRow, x0 + w - x);
        pixels_ += static_cast<long>(n) * h;
        add(Job{dst,
                {whiteRow(), kWhiteRow, 1, 0},
                color,
                mode,
                Job::Kind::Rect,
                x,
                y0,
                n,
                h,
                0,
                0,
                0,
                -1,
                -1});
    }
}

void BlitQueue::drawBand(int band, Blitter& blitter) {
    const int b0 = band * bandRows_, b1 = b0 + bandRows_;
    for (uint32_t i : bands_[static_cast<size_t>(band)]) {
        const Job& j = jobs_[i];
        if (j.kind == Job::Kind::Fill) {
            const int r0 = std::max(j.y0, b0), r1 = std::min(j.y0 + j.h, b1);
            for (int y = r0; y < r1; ++y)
                std::fill_n(j.dst.pixels + static_cast<ptrdiff_t>(y) * j.dst.pitch + j.x0, j.w,
                            j.argb);
            continue;
        }
        if (j.kind == Job::Kind::Turned) {
            BlitTarget t = j.dst;
            t.clipY0 = std::max(t.clipY0, b0);
            t.clipY1 = std::min(t.clipY1, b1);
            const Corners& c = corners_[static_cast<size_t>(j.cols)];
            blitter.parallelogram(t, c.a, c.b, c.d, j.src, j.color, j.mode);
            continue;
        }
        const int r0 = std::max(j.y0, b0), r1 = std::min(j.y0 + j.h, b1);
        if (r1 <= r0) continue;
        const int* cols = j.cols >= 0 ? tables_.data() + j.cols : nullptr;
        const int* rows = j.rows >= 0 ? tables_.data() + j.rows + (r0 - j.y0) : nullptr;
        blitter.span(j.dst, j.x0, r0, j.w, r1 - r0, j.src, cols, j.col0, rows, j.row0 + (r0 - j.y0),
                     j.color, j.mode);
    }
}

void BlitQueue::run() {
    if (jobs_.empty()) return;
    const int bands = static_cast<int>(bands_.size());
    if (threads_ <= 1 || bands <= 1 || pixels_ < kPixelsForThreads) {
        for (int b = 0; b < bands; ++b) drawBand(b, blitters_[0]);
    } else {
        BandPool::instance().run(bands, threads_, [this](int band, int slot) {
            drawBand(band, blitters_[static_cast<size_t>(slot)]);
        });
    }
    jobs_.clear();
    tables_.clear();
    corners_.clear();
    for (auto& b : bands_) b.clear();
    pixels_ = 0;
}

}  // namespace eng
