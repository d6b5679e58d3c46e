/*
 * Gives rectangles x and y positions so that they fit a sheet without overlapping. pack() runs a
 * skyline pass under several sort orders, then a slower free-rectangle search under three scoring
 * rules, and stops at the first success; packGrowing() repeats that with less padding and then
 * with larger sheets. Every pass writes positions into the caller's items as it goes, so after a
 * false return they hold leftovers of a failed attempt. Padding works by enlarging each item and
 * the sheet by the same amount on the right and bottom.
 */
#include "tools/assetgen/packer.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>

namespace assetgen {
namespace {

// A flat stretch of the skyline; y is the first free row there. The list runs left to right
// without gaps and spans the whole padded width.
struct Segment {
    int x, y, w;
};

// One skyline pass in the given order; false when an item finds no place.
bool skyline(std::vector<PackItem>& items, const std::vector<size_t>& order, int W, int H,
             int pad) {
    // The sheet is widened because the last item's padding may hang over the edge: with W 100 and
    // pad 2, two items 49 wide take 51 + 51 = 102.
    std::vector<Segment> sky{{0, 0, W + pad}};
    for (size_t idx : order) {
        PackItem& it = items[idx];
        const int w = it.w + pad, h = it.h + pad;
        int bestTop = std::numeric_limits<int>::max(), bestX = 0, bestY = 0;
        size_t bestI = 0;
        bool found = false;
        for (size_t i = 0; i < sky.size(); ++i) {
            const int x = sky[i].x;
            // Segments are sorted by x, so every later start would stick out as well.
            if (x + w > W + pad) break;
            int y = 0, covered = 0;
            // The item rests on the highest segment below it. Over segments at y 5 (0..10) and y 8
            // (10..30), an item 15 wide gets y 8.
            for (size_t j = i; j < sky.size() && covered < w; ++j) {
                y = std::max(y, sky[j].y);
                covered = sky[j].x + sky[j].w - x;
            }
            if (covered < w || y + h > H + pad) continue;
            // The lowest resulting top edge wins; on a tie the leftmost start stays.
            if (y + h < bestTop || (y + h == bestTop && x < bestX)) {
                bestTop = y + h;
                bestX = x;
                bestY = y;
                bestI = i;
                found = true;
            }
        }
        if (!found) return false;
        it.x = bestX;
        it.y = bestY;
        // Raise the skyline under the new item.
        Segment top{bestX, bestY + h, w};
        // The item starts exactly at the left edge of segment bestI, so the segments before it are
        // untouched.
        std::vector<Segment> next(sky.begin(), sky.begin() + static_cast<long>(bestI));
        next.push_back(top);
        const int end = bestX + w;
        for (size_t j = bestI; j < sky.size(); ++j) {
            const int sEnd = sky[j].x + sky[j].w;
            // Fully covered segments vanish and one that sticks out is trimmed: an item ending at
            // 25 turns 10..30 into 25..30.
            if (sEnd <= end) continue;
            const int sx = std::max(sky[j].x, end);
            next.push_back({sx, sky[j].y, sEnd - sx});
        }
        // Merge neighbours of equal height.
        sky.clear();
        for (const Segment& s : next) {
            if (!sky.empty() && sky.back().y == s.y)
                sky.back().w += s.w;
            else
                sky.push_back(s);
        }
    }
    return true;
}

struct Rect {
    int x, y, w, h;
};

// Shared edges count as inside, so two equal rectangles contain each other.
bool contains(const Rect& a, const Rect& b) {
    return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
}

// MaxRects with global best selection: at each step the item and free rectangle with
// the best score are taken. Slower than the skyline but packs dense sheets better.
bool maxRects(std::vector<PackItem>& items, int W, int H, int pad, int heuristic) {
    // Free rectangles may overlap; together they cover all the space still free.
    std::vector<Rect> freeRects{{0, 0, W + pad, H + pad}};
    std::vector<bool> placed(items.size(), false);
    for (size_t done = 0; done < items.size(); ++done) {
        long best1 = std::numeric_limits<long>::max(), best2 = best1;
        size_t bestItem = 0;
        Rect bestRect{};
        bool found = false;
        for (size_t i = 0; i < items.size(); ++i) {
            if (placed[i]) continue;
            const int w = items[i].w + pad, h = items[i].h + pad;
            for (const Rect& f : freeRects) {
                if (w > f.w || h > f.h) continue;
                long s1 = 0, s2 = 0;
                const int dw = f.w - w, dh = f.h - h;
                // Lower is better, s2 breaks ties. A 30x20 item in a 50x25 rectangle leaves 20 and
                // 5: case 0 scores 5 then 20, case 1 scores 1250 - 600 = 650 then 5.
                switch (heuristic) {
                    case 0:
                        s1 = std::min(dw, dh);
                        s2 = std::max(dw, dh);
                        break;  // best short side
                    case 1:
                        s1 = long(f.w) * f.h - long(w) * h;
                        s2 = std::min(dw, dh);
                        break;  // best area
                    default:
                        s1 = f.y + h;
                        s2 = f.x;
                        break;  // bottom-left
                }
                if (s1 < best1 || (s1 == best1 && s2 < best2)) {
                    best1 = s1;
                    best2 = s2;
                    bestItem = i;
                    bestRect = {f.x, f.y, w, h};
                    found = true;
                }
            }
        }
        if (!found) return false;
        placed[bestItem] = true;
        items[bestItem].x = bestRect.x;
        items[bestItem].y = bestRect.y;
        // Split every free rectangle that the new one overlaps.
        std::vector<Rect> next;
        for (const Rect& f : freeRects) {
            const Rect& u = bestRect;
            if (u.x >= f.x + f.w || u.x + u.w <= f.x || u.y >= f.y + f.h || u.y + u.h <= f.y) {
                next.push_back(f);
                continue;
            }
            // The strips keep the full height or width of f and so overlap. A 30x20 item in the
            // corner of 100x100 leaves 70x100 to the right and 100x80 below.
            if (u.x > f.x) next.push_back({f.x, f.y, u.x - f.x, f.h});
            if (u.x + u.w < f.x + f.w) next.push_back({u.x + u.w, f.y, f.x + f.w - u.x - u.w, f.h});
            if (u.y > f.y) next.push_back({f.x, f.y, f.w, u.y - f.y});
            if (u.y + u.h < f.y + f.h) next.push_back({f.x, u.y + u.h, f.w, f.y + f.h - u.y - u.h});
        }
        freeRects.clear();
        for (size_t i = 0; i < next.size(); ++i) {
            bool inside = false;
            for (size_t j = 0; j < next.size() && !inside; ++j) {
                // Of several equal rectangles the one with the lowest index stays; without the
                // index test they would all remove each other and the space would be lost.
                if (i != j && contains(next[j], next[i]) && (!contains(next[i], next[j]) || j < i))
                    inside = true;
            }
            if (!inside) freeRects.push_back(next[i]);
        }
    }
    return true;
}

}  // namespace

bool pack(std::vector<PackItem>& items, int width, int height, int padding) {
    using Key = std::function<long(const PackItem&)>;
    // The factor makes the first side decide and the second break ties, as long as the second
    // stays below 100000: height 64 and width 32 give 6400032.
    const std::vector<Key> keys = {
        [](const PackItem& a) { return long(a.h) * 100000 + a.w; },
        [](const PackItem& a) { return long(a.w) * 100000 + a.h; },
        [](const PackItem& a) { return long(a.w) * a.h; },
        [](const PackItem& a) { return long(std::max(a.w, a.h)) * 100000 + std::min(a.w, a.h); },
        [](const PackItem& a) { return long(a.w + a.h); },
    };
    for (const Key& key : keys) {
        std::vector<size_t> order(items.size());
        std::iota(order.begin(), order.end(), 0);
        // Only indices are sorted, so the items stay in place; equal keys keep input order, which
        // makes the layout repeatable.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return key(items[a]) > key(items[b]); });
        if (skyline(items, order, width, height, padding)) return true;
    }
    for (int heuristic : {0, 1, 2}) {
        if (maxRects(items, width, height, padding, heuristic)) return true;
    }
    return false;
}

PackResult packGrowing(std::vector<PackItem>& items, int width, int height) {
    for (int pad : {2, 1, 0}) {
        if (pack(items, width, height, pad)) return {width, height, pad, false};
    }
    // Grow one side at a time, the one that needs the smaller step.
    for (int step = 8;; step += 8) {
        // Both tries start from the requested size, and height wins when either would do: 256x128
        // goes to 256x136, 264x128, 256x144, 272x128 and so on.
        if (pack(items, width, height + step, 1)) return {width, height + step, 1, true};
        if (pack(items, width + step, height, 1)) return {width + step, height, 1, true};
    }
}

}  // namespace assetgen
