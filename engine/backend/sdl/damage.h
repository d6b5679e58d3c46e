#pragma once
#include <compare>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/backend/sdl/drawer.h"
#include "engine/display/drawlist.h"

namespace eng {

// A rectangle of target pixels: x0 <= x < x1, y0 <= y < y1.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long area() const { return empty() ? 0 : static_cast<long>(x1 - x0) * (y1 - y0); }
    bool operator==(const PixelRect&) const = default;
};

// Which parts of a window's picture a new frame changes. Each frame's draw list is cut into
// pieces (a picture's two triangles, a text, a clip's contents), each with a fingerprint of what
// it draws and the pixels it may touch. Pieces found in the last frame in the same order cover the
// same pixels with the same colours, so a pixel no unmatched piece (old or new) may touch shows
// what it showed: only the rest is drawn again.
class DamageTracker {
public:
    // At most this many rectangles: more are merged, each into the one it grows least.
    static constexpr int kMaxRects = 32;
    // Rectangles snap outwards to tiles of this many pixels, which keeps neighbours together.
    static constexpr int kTile = 16;

    // What differs between `list` and the list of the last call, in pixels of a `width` x
    // `height` target seen through `view`: nothing when the frame draws what the last one drew,
    // the whole target on the first call, after invalidate(), or when the view or size changed.
    std::vector<PixelRect> update(const DrawList& list, const View& view, int width, int height);
    // The next update() reports the whole target (its pixels were lost or replaced).
    void invalidate() { valid_ = false; }
    // Whether the drawer draws a rectangle of one colour of alpha 255 with plain blending over the
    // picture region u0..u1 x v0..v1 of `texture` (-1: no picture) as pixels that do not depend
    // on what lies beneath, narrowing the region to the part that does so. Given, a change
    // beneath such a rectangle that both frames draw alike, later in the list, is not reported:
    // it does not show.
    using OpaqueFn = std::function<bool(int texture, FillEffect effect, float& u0, float& v0,
                                        float& u1, float& v1)>;
    void setOpaque(OpaqueFn opaque) { opaque_ = std::move(opaque); }
    // Pieces smaller than this many pixels are not asked about: they hide too little.
    static constexpr long kCoverFrom = 1024;
    // Pieces of the last list (tests, benchmarks).
    size_t pieces() const { return prev_.size(); }
    // With `on`, each update() keeps the boxes of its changed pieces, old places and new, before
    // they are gathered into rectangles; changedPixels() counts the pixels they cover, apart from
    // the update so that the counting is not timed with it (benchmarks).
    void measure(bool on) { measure_ = on; }
    long changedPixels();

    // How many leading pieces of the last list the list before it drew alike, cut back to where
    // a command begins outside any clip (0 when none, or when the last update reported the whole
    // target): a part of the picture that stays, such as a background, worth keeping.
    size_t stablePieces() const { return stable_; }
    // A fingerprint of the first `pieces` pieces of the last list, and the command its drawing
    // goes on from after them; kNoCommand when they do not end where a command begins outside
    // any clip.
    static constexpr size_t kNoCommand = static_cast<size_t>(-1);
    uint64_t prefixKey(size_t pieces) const;
    size_t commandAfter(size_t pieces) const;
    // Where a redraw of `r` in the last list's frame may begin: the command of its last piece
    // that sets every pixel of r whatever lies beneath (see setOpaque()), when that command begins
    // outside any clip; kNoCommand when there is none. What comes before it does not show there.
    size_t coveredFrom(const PixelRect& r) const;
    // Cuts each rectangle that such a piece covers in good part, but not whole, into the part it
    // covers and the strips around it, so that part is drawn from the piece on: where the piece's
    // command comes after `after` and after the rectangle's own coveredFrom(), where its redraw
    // would begin anyway.
    void cutAtCovers(std::vector<PixelRect>& rects, size_t after = 0) const;

private:
    struct Piece {
        uint64_t key;
        PixelRect box;
        uint32_t cmd;     // the command that draws it
        PixelRect cover;  // pixels it sets whatever lies beneath (empty: none)
    };
    // `box` less what the covers of later pieces both lists draw alike hide, into out.
    void uncovered(const PixelRect& box, size_t index, bool inPrev, std::vector<PixelRect>& out);
    void collect(const DrawList& list, const View& view, int width, int height);
    PixelRect coverOf(const DrawList& list, const int* idx, const DrawCmd& cmd,
                      const PixelRect& clip, const View& view) const;
    std::vector<PixelRect> merge(const std::vector<PixelRect>& boxes, int width, int height);

    std::vector<Piece> prev_, cur_;
    OpaqueFn opaque_;
    // Covers of the pieces both lists draw alike: the piece's index in the new list and the old.
    struct Cover {
        PixelRect r;
        uint32_t cur, prev;
    };
    std::vector<Cover> covers_;
    std::vector<PixelRect> parts_, split_;
    std::vector<uint32_t> covering_;  // the last list's pieces with a cover, in order
    // The last list's pieces by fingerprint, then by place (index in prev_).
    struct KeyAt {
        uint64_t key;
        uint32_t at;
        auto operator<=>(const KeyAt&) const = default;
    };
    std::vector<KeyAt> byKey_;
    std::vector<uint8_t> matched_, fresh_;
    std::vector<uint8_t> tiles_;
    std::vector<long> grow_;      // merge(): what each pair of rectangles grows when merged
    std::vector<uint8_t> alive_;  // merge(): the rectangles not yet merged into another
    std::vector<uint8_t> outsideClips_, prevOutsideClips_;  // per command: no clip open before it
    size_t commands_ = 0, prevCommands_ = 0;
    std::vector<uint64_t> prefixKeys_;  // of the last list: [n] covers its first n pieces
    size_t stable_ = 0;
    bool valid_ = false;
    bool measure_ = false;
    std::vector<PixelRect> measured_;  // measure(): the last update's changed boxes
    std::vector<uint8_t> mask_;        // measure(): the changed pixels
    View view_;
    int width_ = 0, height_ = 0;
};

}  // namespace eng
