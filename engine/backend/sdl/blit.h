#pragma once
#include <cstdint>
#include <vector>

namespace eng {

// Composites picture pixels onto an ARGB8888 surface for the off-screen renderer. SDL's software
// blitter takes a slow generic loop as soon as a picture is tinted or faded, and its triangle
// filler is slower still; most sprites are tinted, faded or turned, so pictures drawn as
// rectangles or parallelograms (any image under an affine transform) are composited here.
struct BlitColor {
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

// A picture in memory: ARGB8888, pitch in pixels.
struct BlitSource {
    const uint32_t* pixels = nullptr;
    int width = 0, height = 0, pitch = 0;
};

// How source pixels meet the destination: over it (normal), added to it, or erasing it by their
// alpha (what lies beneath keeps its colour and 1 - alpha of its alpha: colours are stored
// unmultiplied, so scaling them too would darken what a soft edge leaves).
enum class BlitMode : uint8_t { Over, Add, Erase };

// The surface drawn into and the part of it that may change.
struct BlitTarget {
    uint32_t* pixels = nullptr;
    int pitch = 0;
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
};

// One corner of a parallelogram: a pixel position and a picture position (0..1).
struct BlitCorner {
    double x, y, u, v;
};

// The instruction sets the compositing can use; each gives the same pixels.
enum class BlitPath : uint8_t { Plain, Sse2, Avx2 };

class Blitter {
public:
    // The fastest path this CPU runs.
    Blitter() : Blitter(bestPath()) {}
    explicit Blitter(BlitPath path) : path_(path) {}
    static BlitPath bestPath();
    // Whether this build and this CPU can run `path`.
    static bool available(BlitPath path);
    BlitPath path() const { return path_; }

    // dst(x0 + i, y0 + j) for i < w, j < h is blended with src(cols[i], rows[j]) times the colour.
    void rect(const BlitTarget& dst, int x0, int y0, int w, int h, const BlitSource& src,
              const int* cols, const int* rows, BlitColor color, BlitMode mode);
    // The parallelogram spanned by a→b and a→d (its fourth corner is b + d - a): every pixel whose
    // centre lies inside, sampled at the nearest texel and kept inside the corners' picture region.
    void parallelogram(const BlitTarget& dst, const BlitCorner& a, const BlitCorner& b,
                       const BlitCorner& d, const BlitSource& src, BlitColor color, BlitMode mode);

private:
    BlitPath path_;
    std::vector<int> offsets_;
};

}  // namespace eng
