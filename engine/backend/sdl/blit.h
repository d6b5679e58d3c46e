#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

// Composites picture pixels onto an ARGB8888 surface for the off-screen renderer. SDL's software
// blitter takes a slow generic loop as soon as a picture is tinted or faded, and its triangle
// filler is slower still; most sprites are tinted, faded or turned, so pictures drawn as
// rectangles or parallelograms (any image under an affine transform) are composited here.
struct BlitColor {
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

struct BlitShown;

// A picture in memory: ARGB8888, pitch in pixels; with what of it is not clear, when known.
struct BlitSource {
    const uint32_t* pixels = nullptr;
    int width = 0, height = 0, pitch = 0;
    const BlitShown* shown = nullptr;
};

// Where the texels of a picture region that are not clear lie, found once and kept with the
// picture: each row's first and last such column. A clear texel leaves its pixel as it is, and
// most pictures have clear margins (a round part in its box), so drawing skips them without
// reading them.
struct BlitShown {
    int col0 = 0, col1 = -1, row0 = 0, row1 = -1;  // the region looked at, inclusive
    std::vector<int16_t> spans;  // per row from row0: first, last (first > last: all clear)
    bool any = false;            // some texel of the region is not clear
    // The convex hull of the texels not clear, widened by a quarter texel, as x y pairs in texel
    // coordinates (a texel spans [c, c + 1) x [r, r + 1)) counter-clockwise: a turned row blends
    // only its pixels whose sample may fall inside it. Empty when every texel is clear.
    std::vector<float> hull;
    // The region [c0, c1] x [r0, r1] of `src` looked at (it must lie inside the picture); none
    // (col1 < col0) for a picture too large to describe so.
    static BlitShown of(const BlitSource& src, int c0, int c1, int r0, int r1);
    // Whether columns [c0, c1] and rows [r0, r1] lie inside the region looked at.
    bool covers(int c0, int c1, int r0, int r1) const {
        return col0 <= c0 && c1 <= col1 && row0 <= r0 && r1 <= row1;
    }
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
    // Pixels blended so far, a pixel once per picture drawn over it (benchmarks).
    long blended() const { return blended_; }

    // dst(x0 + i, y0 + j) for i < w, j < h is blended with src(cols[i], rows[j]) times the colour.
    void rect(const BlitTarget& dst, int x0, int y0, int w, int h, const BlitSource& src,
              const int* cols, const int* rows, BlitColor color, BlitMode mode);
    // The parallelogram spanned by a→b and a→d (its fourth corner is b + d - a): every pixel whose
    // centre lies inside, sampled at the nearest texel and kept inside the corners' picture region.
    void parallelogram(const BlitTarget& dst, const BlitCorner& a, const BlitCorner& b,
                       const BlitCorner& d, const BlitSource& src, BlitColor color, BlitMode mode);

private:
    friend class BlitQueue;
    // rect() with the source column of pixel i at cols[i], or col0 + i when cols is null, and the
    // source row of row j at rows[j], or row0 + j when rows is null.
    void span(const BlitTarget& dst, int x0, int y0, int w, int h, const BlitSource& src,
              const int* cols, int col0, const int* rows, int row0, BlitColor color, BlitMode mode);

    // A picture's hull carried to the target at a parallelogram's corners: its corners (x y
    // pairs), and for each row from `top` whose pixel centre line meets it, where (from > to:
    // it does not).
    struct PlacedHull {
        BlitCorner a{}, b{}, d{};
        int width = -1, height = -1;
        std::vector<float> hull;  // what was carried
        std::vector<double> xy, from, to;
        int top = 0;
        bool row(int y, double& x0, double& x1) const {
            if (y < top || static_cast<size_t>(y - top) >= from.size()) return false;
            x0 = from[static_cast<size_t>(y - top)];
            x1 = to[static_cast<size_t>(y - top)];
            return x0 <= x1;
        }
    };
    // The hull of a turned picture's texels that are not clear, carried to its corners; null
    // when it has none or it cannot be used for this draw.
    const PlacedHull* hullFor(const BlitCorner& a, const BlitCorner& b, const BlitCorner& d,
                              const BlitSource& src, int colFirst, int colLast, int rowFirst,
                              int rowLast, double reach);
    // The hull carried, kept for the picture's next draws at the same corners (each rectangle of
    // the frame that changed and each band of it); null when the corners cannot carry it.
    const PlacedHull* placedHull(const BlitCorner& a, const BlitCorner& b, const BlitCorner& d,
                                 const BlitSource& src);

    BlitPath path_;
    std::vector<int> offsets_;
    std::vector<int> starts_;        // span(): where the pixels reading each texel column start
    std::vector<double> rowStarts_;  // parallelogram(): where each row starts, six numbers a row
    std::array<PlacedHull, 128> placed_;
    long blended_ = 0;
};

// Blits gathered over a frame and drawn band by band: the rows are cut into bands, each band is
// drawn by one thread at a time with every blit that touches it, in the order queued, so the
// picture is exactly the one the blits drawn one after another give. A band stays in the cache
// while it is drawn, and a few threads draw different bands at once. The queue copies the column
// and row tables; targets and sources must stay as they are until run() returns.
class BlitQueue {
public:
    // `threads` counts the calling one; 0 takes defaultThreads().
    explicit BlitQueue(BlitPath path = Blitter::bestPath(), int threads = 0, int bandRows = 64);
    ~BlitQueue();
    BlitQueue(const BlitQueue&) = delete;
    BlitQueue& operator=(const BlitQueue&) = delete;

    void rect(const BlitTarget& dst, int x0, int y0, int w, int h, const BlitSource& src,
              const int* cols, const int* rows, BlitColor color, BlitMode mode);
    void parallelogram(const BlitTarget& dst, const BlitCorner& a, const BlitCorner& b,
                       const BlitCorner& d, const BlitSource& src, BlitColor color, BlitMode mode);
    // Sets every pixel of the target's clip area to `argb`, as a clear does; drawn band by band
    // like the rest, so each band is still in the cache when the pictures are blended onto it.
    void fill(const BlitTarget& dst, uint32_t argb);
    // A rectangle of one colour, blended as a white picture tinted by it would be (an opaque one
    // over what lies beneath is stored as it is).
    void flat(const BlitTarget& dst, int x0, int y0, int w, int h, BlitColor color, BlitMode mode);
    // One white texel: what a flat colour is drawn from when it is turned.
    static BlitSource whiteTexel();
    bool empty() const { return jobs_.empty(); }
    // Draws everything queued, then empties the queue.
    void run();

    // A few threads, fewer where the process may use fewer cores.
    static int defaultThreads();
    // Pixels blended by every run so far (benchmarks).
    long blended() const;

private:
    // Kept small: a band reads every job that touches it.
    struct Job {
        BlitTarget dst;
        BlitSource src;
        BlitColor color;
        BlitMode mode;
        enum class Kind : uint8_t { Rect, Turned, Fill } kind;
        int x0, y0, w, h;  // a rectangle; rows y0 .. y0 + h of a parallelogram's reach
        uint32_t argb;     // a fill's colour
        // Source columns and rows of a rectangle: from col0 and row0 one by one, or (at 0 or
        // more) where they start in tables_. A parallelogram's corners are corners_[cols].
        int col0, row0, cols, rows;
    };
    struct Corners {
        BlitCorner a, b, d;
    };
    void add(const Job& job);
    void drawBand(int band, Blitter& blitter);

    int threads_, bandRows_;
    std::vector<Job> jobs_;
    std::vector<int> tables_;
    std::vector<Corners> corners_;
    std::vector<std::vector<uint32_t>> bands_;  // the jobs touching each band, in order
    std::vector<Blitter> blitters_;             // one per thread: each keeps its own scratch
    long pixels_ = 0;                           // roughly what the queue has to draw
};

}  // namespace eng
