#include "engine/backend/sdl/damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/backend/sdl/fingerprint.h"

namespace eng {

namespace {

// Whole pixels that a span of pixel positions may touch (a pixel on each side for rounding).
PixelRect around(double x0, double y0, double x1, double y1) {
    auto lo = [](double v) { return static_cast<int>(std::clamp(std::floor(v) - 1, -1e8, 1e8)); };
    auto hi = [](double v) { return static_cast<int>(std::clamp(std::ceil(v) + 1, -1e8, 1e8)); };
    return {lo(x0), lo(y0), hi(x1), hi(y1)};
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The pixel box around points of a draw command; a point that is not finite makes it the clip.
struct PixelBox {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    bool finite = true;
    void add(double px, double py) {
        if (!std::isfinite(px) || !std::isfinite(py)) finite = false;
        x0 = std::min(x0, px);
        y0 = std::min(y0, py);
        x1 = std::max(x1, px);
        y1 = std::max(y1, py);
    }
    bool empty() const { return x1 < x0; }
    PixelRect in(const PixelRect& clip) const {
        return finite ? intersect(clip, around(x0, y0, x1, y1)) : clip;
    }
};

// Whether the drawer composites the triangles a b c, a c d as one quad: one colour, a
// parallelogram in place and in the picture (within less than the drawer's own tolerance), the
// picture coordinates near 0..1.
bool blitsAsQuad(const DrawList& list, const int* idx, double scale) {
    if (idx[3] != idx[0] || idx[4] != idx[2]) return false;
    const Vertex &a = list.vertices[static_cast<size_t>(idx[0])],
                 &b = list.vertices[static_cast<size_t>(idx[1])],
                 &c = list.vertices[static_cast<size_t>(idx[2])],
                 &d = list.vertices[static_cast<size_t>(idx[5])];
    for (const Vertex* v : {&a, &b, &c, &d}) {
        if (v->r != a.r || v->g != a.g || v->b != a.b || v->a != a.a) return false;
        if (!std::isfinite(v->x) || !std::isfinite(v->y)) return false;
        if (!(std::fabs(v->u) <= 16 && std::fabs(v->v) <= 16)) return false;
    }
    const double px = (static_cast<double>(a.x) + c.x - b.x - d.x) * scale;
    const double py = (static_cast<double>(a.y) + c.y - b.y - d.y) * scale;
    const double pu = static_cast<double>(a.u) + c.u - b.u - d.u;
    const double pv = static_cast<double>(a.v) + c.v - b.v - d.v;
    return std::fabs(px) <= 0.004 && std::fabs(py) <= 0.004 && std::fabs(pu) <= 4e-6 &&
           std::fabs(pv) <= 4e-6;
}

}  // namespace

PixelRect DamageTracker::coverOf(const DrawList& list, const int* idx, const DrawCmd& cmd,
                                 const PixelRect& clip, const View& view) const {
    // Two triangles a b c, a c d of an upright rectangle in one opaque colour, the picture region
    // upright on it: what the drawer composites as a rectangle (SDL fills a flat one).
    if (idx[3] != idx[0] || idx[4] != idx[2]) return {};
    const Vertex &a = list.vertices[static_cast<size_t>(idx[0])],
                 &b = list.vertices[static_cast<size_t>(idx[1])],
                 &c = list.vertices[static_cast<size_t>(idx[2])],
                 &d = list.vertices[static_cast<size_t>(idx[5])];
    if (a.x != d.x || b.x != c.x || a.y != b.y || c.y != d.y) return {};
    for (const Vertex* v : {&b, &c, &d})
        if (v->r != a.r || v->g != a.g || v->b != a.b || v->a != a.a) return {};
    if (a.a != 255) return {};
    if (cmd.texture >= 0 && (a.u != d.u || b.u != c.u || a.v != b.v || c.v != d.v)) return {};
    const float ua = std::min(a.u, c.u), va = std::min(a.v, c.v), ub = std::max(a.u, c.u),
                vb = std::max(a.v, c.v);
    float u0 = ua, v0 = va, u1 = ub, v1 = vb;
    if (!opaque_(cmd.texture, cmd.effect, u0, v0, u1, v1)) return {};
    // The opaque part of the picture region, in place: along each axis the picture coordinate
    // runs linearly from corner a to corner c (flipped when it falls).
    auto at = [](double p0, double p1, double t0, double t1, double t) {
        return t1 == t0 ? (t <= t0 ? p0 : p1) : p0 + (t - t0) * (p1 - p0) / (t1 - t0);
    };
    double x0 = a.x, x1 = c.x, y0 = a.y, y1 = c.y;
    if (cmd.texture >= 0 && ub > ua) {
        x0 = at(a.x, c.x, a.u, c.u, u0);
        x1 = at(a.x, c.x, a.u, c.u, u1);
    }
    if (cmd.texture >= 0 && vb > va) {
        y0 = at(a.y, c.y, a.v, c.v, v0);
        y1 = at(a.y, c.y, a.v, c.v, v1);
    }
    // Corners as the drawer rounds them, then a pixel in on every side: the pixels left are set
    // whichever way the corners round and whichever triangle draws the diagonal.
    const double s = view.scale;
    const double px0 = (std::min(x0, x1) - view.originX) * s,
                 px1 = (std::max(x0, x1) - view.originX) * s,
                 py0 = (std::min(y0, y1) - view.originY) * s,
                 py1 = (std::max(y0, y1) - view.originY) * s;
    if (!(std::isfinite(px0) && std::isfinite(px1) && std::isfinite(py0) && std::isfinite(py1)))
        return {};
    auto in = [](double v) { return static_cast<int>(std::clamp(std::ceil(v) + 1, -1e8, 1e8)); };
    auto out = [](double v) { return static_cast<int>(std::clamp(std::floor(v) - 1, -1e8, 1e8)); };
    const PixelRect r = intersect(clip, {in(px0), in(py0), out(px1), out(py1)});
    return r.empty() ? PixelRect{} : r;
}

void DamageTracker::uncovered(const PixelRect& box, size_t index, bool inPrev,
                              std::vector<PixelRect>& out) {
    // The covers drawn after the box: covers_ runs in the order of both lists (pieces are matched
    // in order), so they are the ones from the first drawn after it on.
    const auto after = std::upper_bound(
        covers_.begin(), covers_.end(), index,
        [inPrev](size_t i, const Cover& c) { return i < (inPrev ? c.prev : c.cur); });
    // Whether intersect(a, b) is not empty, without making it: most boxes meet none of them.
    // (A lambda: the compiler then inlines it in the loops.)
    const auto meet = [](const PixelRect& a, const PixelRect& b) {
        return std::max(a.x0, b.x0) < std::min(a.x1, b.x1) &&
               std::max(a.y0, b.y0) < std::min(a.y1, b.y1);
    };
    auto c = after;
    while (c != covers_.end() && !meet(box, c->r)) ++c;
    if (c == covers_.end()) {
        out.push_back(box);
        return;
    }
    parts_.assign(1, box);
    // A box cut into more pieces than this is kept as it stands: rectangles enough.
    constexpr size_t kMaxParts = 16;
    // The covers before the first it meets leave the box whole.
    for (auto it = c; it != covers_.end(); ++it) {
        const PixelRect& r = it->r;
        split_.clear();
        for (const PixelRect& p : parts_) {
            if (!meet(p, r)) {
                split_.push_back(p);
                continue;
            }
            const PixelRect o = intersect(p, r);
            if (p.y0 < o.y0) split_.push_back({p.x0, p.y0, p.x1, o.y0});
            if (o.y1 < p.y1) split_.push_back({p.x0, o.y1, p.x1, p.y1});
            if (p.x0 < o.x0) split_.push_back({p.x0, o.y0, o.x0, o.y1});
            if (o.x1 < p.x1) split_.push_back({o.x1, o.y0, p.x1, o.y1});
        }
        if (split_.size() > kMaxParts) break;
        std::swap(parts_, split_);
        if (parts_.empty()) return;
    }
    out.insert(out.end(), parts_.begin(), parts_.end());
}

void DamageTracker::collect(const DrawList& list, const View& view, int width, int height) {
    cur_.clear();
    outsideClips_.assign(list.cmds.size() + 1, 0);
    commands_ = list.cmds.size();
    const double s = view.scale, ox = view.originX, oy = view.originY;
    const PixelRect whole{0, 0, width, height};
    // The clip as the drawer applies it: content bounds taken to pixels, nested by intersection,
    // rounded to whole pixels.
    std::vector<Bounds> clips;
    PixelRect clip = whole;
    bool hidden = false;
    auto setClip = [&] {
        clip = whole;
        hidden = false;
        if (clips.empty()) return;
        const Bounds& b = clips.back();
        if (std::isnan(b.xMin) || std::isnan(b.yMin) || std::isnan(b.xMax) || std::isnan(b.yMax) ||
            b.empty()) {
            hidden = true;
            return;
        }
        auto edge = [](double v) { return static_cast<int>(std::clamp(std::round(v), -1e7, 1e7)); };
        clip = intersect(whole, {edge(b.xMin), edge(b.yMin), edge(b.xMax), edge(b.yMax)});
        hidden = clip.empty();
    };
    auto canvasVersion = [&](int texture) -> uint64_t {
        for (const RenderTarget& t : list.targets)
            if (t.texture == texture) return t.version;
        return 0;
    };
    const size_t nv = list.vertices.size();
    for (size_t ci = 0; ci < list.cmds.size(); ++ci) {
        const DrawCmd& cmd = list.cmds[ci];
        const auto at = static_cast<uint32_t>(ci);
        outsideClips_[ci] = clips.empty();
        switch (cmd.kind) {
            case DrawCmd::Kind::PushClip: {
                Bounds b{(cmd.clip.xMin - ox) * s, (cmd.clip.yMin - oy) * s,
                         (cmd.clip.xMax - ox) * s, (cmd.clip.yMax - oy) * s};
                if (!clips.empty()) b = b.intersect(clips.back());
                clips.push_back(b);
                setClip();
                break;
            }
            case DrawCmd::Kind::PopClip:
                if (!clips.empty()) clips.pop_back();
                setClip();
                break;
            case DrawCmd::Kind::Triangles: {
                if (hidden || cmd.indexCount < 3) break;
                const size_t first = cmd.firstIndex, count = cmd.indexCount - cmd.indexCount % 3;
                if (first > list.indices.size() || count > list.indices.size() - first) break;
                const uint64_t version = cmd.texture >= 0 ? canvasVersion(cmd.texture) : 0;
                // The drawer takes a picture's triangles six at a time while they make quads it
                // composites itself, else three: covers only while it keeps to the sixes.
                bool aligned = true;
                // Two triangles at a time: one picture of a batch.
                for (size_t i = 0; i < count; i += 6) {
                    const size_t n = std::min<size_t>(6, count - i);
                    const int* idx = &list.indices[first + i];
                    PixelBox pb;
                    bool bad = false;
                    for (size_t k = 0; k < n; ++k) {
                        if (idx[k] < 0 || static_cast<size_t>(idx[k]) >= nv) {
                            bad = true;
                            break;
                        }
                        const Vertex& v = list.vertices[static_cast<size_t>(idx[k])];
                        pb.add((v.x - ox) * s, (v.y - oy) * s);
                    }
                    if (bad) break;  // the drawer skips such a batch as well
                    // Over half a late game's pictures lie outside the window or their clip:
                    // they are not fingerprinted.
                    const PixelRect box = pb.in(clip);
                    if (box.empty()) continue;
                    Fingerprint h;
                    h.add(1);
                    h.add(static_cast<uint64_t>(static_cast<uint32_t>(cmd.texture)) << 16 |
                          static_cast<uint64_t>(cmd.blend) << 8 |
                          static_cast<uint64_t>(cmd.effect));
                    h.add(version);
                    h.addRect(clip);
                    h.add(n);
                    for (size_t k = 0; k < n; ++k)
                        h.addVertex(list.vertices[static_cast<size_t>(idx[k])]);
                    PixelRect cover;
                    if (opaque_ && cmd.texture >= 0 && aligned)
                        aligned = n == 6 && blitsAsQuad(list, &list.indices[first + i], s);
                    if (opaque_ && aligned && n == 6 && cmd.blend == BlendMode::Normal &&
                        box.area() >= kCoverFrom && (cmd.texture < 0 || version == 0))
                        cover = coverOf(list, &list.indices[first + i], cmd, clip, view);
                    cur_.push_back({h.h, box, at, cover});
                }
                break;
            }
            case DrawCmd::Kind::Text: {
                if (hidden || cmd.text < 0 || static_cast<size_t>(cmd.text) >= list.texts.size())
                    break;
                const TextRun& run = list.texts[static_cast<size_t>(cmd.text)];
                if (run.size <= 0) break;
                // A line's picture is as wide as the font draws it at the window's size, which
                // may exceed the laid-out width a little, and as tall as the font's line: the
                // box is taken generously around both.
                const double pad = run.size;
                PixelBox pb;
                for (const TextLine& line : run.lines) {
                    if (line.text.empty()) continue;
                    const double lx0 = line.x - pad, ly0 = line.y - pad,
                                 lx1 = line.x + std::max(0.0, line.width) * 1.25 + pad,
                                 ly1 = line.y + 2.5 * run.size + pad;
                    for (const Point& p :
                         {run.transform.apply(lx0, ly0), run.transform.apply(lx1, ly0),
                          run.transform.apply(lx1, ly1), run.transform.apply(lx0, ly1)})
                        pb.add((p.x - ox) * s, (p.y - oy) * s);
                }
                if (pb.empty()) break;  // no line shows
                const PixelRect box = pb.in(clip);
                if (box.empty()) break;  // outside the window or its clip: not fingerprinted
                Fingerprint h;
                h.add(2);
                h.add(static_cast<uint64_t>(cmd.blend));
                h.addBytes(run.fontPath.data(), run.fontPath.size());
                h.add(static_cast<uint64_t>(run.size));
                h.addBytes(&run.color, sizeof run.color);
                for (double d : {run.transform.a, run.transform.b, run.transform.c, run.transform.d,
                                 run.transform.tx, run.transform.ty})
                    h.addDouble(d);
                h.addRect(clip);
                for (const TextLine& line : run.lines) {
                    h.addBytes(line.text.data(), line.text.size());
                    h.addDouble(line.x);
                    h.addDouble(line.y);
                    h.addDouble(line.width);
                }
                cur_.push_back({h.h, box, at, {}});
                break;
            }
        }
    }
    outsideClips_[list.cmds.size()] = clips.empty();
}

uint64_t DamageTracker::prefixKey(size_t pieces) const {
    return pieces < prefixKeys_.size() ? prefixKeys_[pieces] : 0;
}

size_t DamageTracker::commandAfter(size_t pieces) const {
    // After the swap in update() the last list's pieces and commands are the prev_ ones.
    if (pieces == 0 || pieces > prev_.size()) return kNoCommand;
    const size_t cmd = pieces < prev_.size() ? prev_[pieces].cmd : prevCommands_;
    if (prev_[pieces - 1].cmd >= cmd || !prevOutsideClips_[cmd]) return kNoCommand;
    return cmd;
}

size_t DamageTracker::coveredFrom(const PixelRect& r) const {
    for (auto it = covering_.rbegin(); it != covering_.rend(); ++it) {
        const Piece& p = prev_[*it];
        if (p.cover.x0 <= r.x0 && p.cover.y0 <= r.y0 && r.x1 <= p.cover.x1 && r.y1 <= p.cover.y1)
            return prevOutsideClips_[p.cmd] ? p.cmd : kNoCommand;
    }
    return kNoCommand;
}

void DamageTracker::cutAtCovers(std::vector<PixelRect>& rects, size_t after) const {
    const size_t n = rects.size();
    for (size_t i = 0; i < n; ++i) {
        const PixelRect r = rects[i];
        const size_t whole = coveredFrom(r);
        const size_t from = whole == kNoCommand ? after : std::max(whole, after);
        for (auto it = covering_.rbegin(); it != covering_.rend(); ++it) {
            const Piece& p = prev_[*it];
            if (p.cmd <= from) break;  // the redraw begins there anyway
            if (!prevOutsideClips_[p.cmd]) continue;
            const PixelRect in{std::max(r.x0, p.cover.x0), std::max(r.y0, p.cover.y0),
                               std::min(r.x1, p.cover.x1), std::min(r.y1, p.cover.y1)};
            // A small part saves less than walking the list once more for each strip costs.
            if (in.area() < kCoverFrom || in.area() * 4 < r.area()) continue;
            rects[i] = in;
            if (r.y0 < in.y0) rects.push_back({r.x0, r.y0, r.x1, in.y0});
            if (in.y1 < r.y1) rects.push_back({r.x0, in.y1, r.x1, r.y1});
            if (r.x0 < in.x0) rects.push_back({r.x0, in.y0, in.x0, in.y1});
            if (in.x1 < r.x1) rects.push_back({in.x1, in.y0, r.x1, in.y1});
            break;
        }
    }
}

std::vector<PixelRect> DamageTracker::update(const DrawList& list, const View& view, int width,
                                             int height) {
    collect(list, view, width, height);
    const bool same = valid_ && width == width_ && height == height_ && view.scale == view_.scale &&
                      view.originX == view_.originX && view.originY == view_.originY;
    std::vector<PixelRect> boxes;
    if (!same) {
        boxes.push_back({0, 0, width, height});
    } else {
        // Pieces matched in order: each new piece takes the first old one with its fingerprint
        // after the last match (all of them unmatched still); what stays unmatched on either
        // side is damage. Mostly that is the old piece right after the last match; else the
        // old pieces sorted by fingerprint, then place, are searched (sorted when first needed).
        byKey_.clear();
        matched_.assign(prev_.size(), 0);
        fresh_.assign(cur_.size(), 0);
        covers_.clear();
        size_t next = 0;  // the first old piece after the last match
        for (size_t ci = 0; ci < cur_.size(); ++ci) {
            const Piece& p = cur_[ci];
            size_t found = prev_.size();
            if (next < prev_.size() && prev_[next].key == p.key) {
                found = next;
            } else {
                if (byKey_.empty() && !prev_.empty()) {
                    byKey_.resize(prev_.size());
                    for (uint32_t i = 0; i < prev_.size(); ++i) byKey_[i] = {prev_[i].key, i};
                    std::sort(byKey_.begin(), byKey_.end());
                }
                const auto at = std::lower_bound(byKey_.begin(), byKey_.end(),
                                                 KeyAt{p.key, static_cast<uint32_t>(next)});
                if (at != byKey_.end() && at->key == p.key) found = at->at;
            }
            if (found < prev_.size()) {
                matched_[found] = 1;
                if (!p.cover.empty())
                    covers_.push_back(
                        {p.cover, static_cast<uint32_t>(ci), static_cast<uint32_t>(found)});
                next = found + 1;
            }
            fresh_[ci] = found == prev_.size();
        }
        for (size_t i = 0; i < cur_.size(); ++i)
            if (fresh_[i]) uncovered(cur_[i].box, i, false, boxes);
        for (size_t i = 0; i < prev_.size(); ++i)
            if (!matched_[i]) uncovered(prev_[i].box, i, true, boxes);
    }
    // The leading pieces both lists drew alike.
    size_t k = 0;
    if (same)
        while (k < cur_.size() && k < prev_.size() && cur_[k].key == prev_[k].key) ++k;
    std::swap(prev_, cur_);
    std::swap(prevOutsideClips_, outsideClips_);
    prevCommands_ = commands_;
    prefixKeys_.resize(prev_.size() + 1);
    // Pieces are fingerprinted in content units: the same pieces seen otherwise are other
    // pixels.
    Fingerprint ph;
    ph.addDouble(view.scale);
    ph.addDouble(view.originX);
    ph.addDouble(view.originY);
    ph.add(static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32 |
           static_cast<uint32_t>(height));
    prefixKeys_[0] = ph.h;
    for (size_t i = 0; i < prev_.size(); ++i) {
        ph.add(prev_[i].key);
        prefixKeys_[i + 1] = ph.h;
    }
    covering_.clear();
    for (uint32_t i = 0; i < prev_.size(); ++i)
        if (!prev_[i].cover.empty()) covering_.push_back(i);
    while (k > 0 && commandAfter(k) == kNoCommand) --k;
    stable_ = k;
    valid_ = true;
    view_ = view;
    width_ = width;
    height_ = height;
    if (measure_) measured_ = boxes;
    return merge(boxes, width, height);
}

long DamageTracker::changedPixels() {
    // Counted on a mask of the boxes' bounding rectangle only: most frames change a small part.
    PixelRect all{width_, height_, 0, 0};
    for (const PixelRect& b0 : measured_) {
        const PixelRect b = intersect(b0, {0, 0, width_, height_});
        if (b.empty()) continue;
        all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1),
               std::max(all.y1, b.y1)};
    }
    if (all.empty()) return 0;
    const int w = all.x1 - all.x0;
    mask_.assign(static_cast<size_t>(w) * (all.y1 - all.y0), 0);
    for (const PixelRect& b0 : measured_) {
        const PixelRect b = intersect(b0, all);
        if (b.empty()) continue;
        for (int y = b.y0; y < b.y1; ++y)
            std::memset(&mask_[static_cast<size_t>(y - all.y0) * w + (b.x0 - all.x0)], 1,
                        static_cast<size_t>(b.x1 - b.x0));
    }
    return static_cast<long>(std::count(mask_.begin(), mask_.end(), 1));
}

std::vector<PixelRect> DamageTracker::merge(const std::vector<PixelRect>& boxes, int width,
                                            int height) {
    std::vector<PixelRect> out;
    if (boxes.empty() || width <= 0 || height <= 0) return out;
    const int tw = (width + kTile - 1) / kTile, th = (height + kTile - 1) / kTile;
    tiles_.assign(static_cast<size_t>(tw) * th, 0);
    bool any = false;
    for (const PixelRect& b0 : boxes) {
        const PixelRect b = intersect(b0, {0, 0, width, height});
        if (b.empty()) continue;
        any = true;
        for (int ty = b.y0 / kTile; ty <= (b.y1 - 1) / kTile; ++ty)
            std::memset(&tiles_[static_cast<size_t>(ty) * tw + b.x0 / kTile], 1,
                        static_cast<size_t>((b.x1 - 1) / kTile - b.x0 / kTile + 1));
    }
    if (!any) return out;
    // Runs of damaged tiles per row, grown downwards while the row below has the same run.
    std::vector<PixelRect> rects;  // in tiles
    std::vector<size_t> open, stillOpen;
    for (int ty = 0; ty < th; ++ty) {
        stillOpen.clear();
        const uint8_t* row = &tiles_[static_cast<size_t>(ty) * tw];
        for (int tx = 0; tx < tw;) {
            if (!row[tx]) {
                ++tx;
                continue;
            }
            int end = tx;
            while (end < tw && row[end]) ++end;
            bool grown = false;
            for (size_t o : open)
                if (rects[o].x0 == tx && rects[o].x1 == end && rects[o].y1 == ty) {
                    rects[o].y1 = ty + 1;
                    stillOpen.push_back(o);
                    grown = true;
                    break;
                }
            if (!grown) {
                rects.push_back({tx, ty, end, ty + 1});
                stillOpen.push_back(rects.size() - 1);
            }
            tx = end;
        }
        std::swap(open, stillOpen);
    }
    if (rects.size() > 64) {
        // Damage everywhere: one rectangle around it all.
        PixelRect all = rects.front();
        for (const PixelRect& r : rects)
            all = {std::min(all.x0, r.x0), std::min(all.y0, r.y0), std::max(all.x1, r.x1),
                   std::max(all.y1, r.y1)};
        rects.assign(1, all);
    }
    if (rects.size() > static_cast<size_t>(kMaxRects)) {
        // Merged two at a time, the pair that grows least first (the first such pair in order),
        // until few enough are left. What each pair would grow is worked out once and again only
        // for the rectangle a merge changed.
        const size_t n = rects.size();
        auto joined = [&](size_t i, size_t j) {
            return PixelRect{std::min(rects[i].x0, rects[j].x0), std::min(rects[i].y0, rects[j].y0),
                             std::max(rects[i].x1, rects[j].x1),
                             std::max(rects[i].y1, rects[j].y1)};
        };
        auto growOf = [&](size_t i, size_t j) {
            return joined(i, j).area() - rects[i].area() - rects[j].area();
        };
        grow_.resize(n * n);
        alive_.assign(n, 1);
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j) grow_[i * n + j] = growOf(i, j);
        for (size_t left = n; left > static_cast<size_t>(kMaxRects); --left) {
            size_t bi = 0, bj = 1;
            long best = std::numeric_limits<long>::max();
            for (size_t i = 0; i < n; ++i) {
                if (!alive_[i]) continue;
                const long* row = &grow_[i * n];
                for (size_t j = i + 1; j < n; ++j)
                    if (alive_[j] && row[j] < best) {
                        best = row[j];
                        bi = i;
                        bj = j;
                    }
            }
            rects[bi] = joined(bi, bj);
            alive_[bj] = 0;
            for (size_t k = 0; k < n; ++k) {
                if (!alive_[k] || k == bi) continue;
                if (k < bi)
                    grow_[k * n + bi] = growOf(k, bi);
                else
                    grow_[bi * n + k] = growOf(bi, k);
            }
        }
        size_t kept = 0;
        for (size_t i = 0; i < n; ++i)
            if (alive_[i]) rects[kept++] = rects[i];
        rects.resize(kept);
    }
    for (const PixelRect& r : rects)
        out.push_back({r.x0 * kTile, r.y0 * kTile, std::min(width, r.x1 * kTile),
                       std::min(height, r.y1 * kTile)});
    return out;
}

}  // namespace eng
