/*
 * Keeps a tree of display objects and turns it into draw commands. Groups own their children
 * through shared pointers, while a child points back to its parent with a plain pointer that
 * insert and detach keep in step. Drawing goes from a group down through its children, handing on
 * the combined transform, tint and alpha, and shapes append triangles, text runs or render targets
 * to a DrawList. Removal first takes an object out of its parent, then marks it removed and runs
 * its finalize listeners. While a DrawPass is alive on the thread, groups reuse the bounds they
 * have worked out, so the tree should not change shape inside one.
 */
#include "engine/display/object.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

#include "engine/core/log.h"

namespace eng {

// The switch has no default, so a compiler can warn when a new phase lacks a case; the text after
// it answers a value outside the enum.
const char* toString(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Cancelled:
            return "cancelled";
    }
    return "?";
}
const char* toString(SystemEventType t) {
    switch (t) {
        case SystemEventType::ApplicationStart:
            return "applicationStart";
        case SystemEventType::ApplicationSuspend:
            return "applicationSuspend";
        case SystemEventType::ApplicationResume:
            return "applicationResume";
        case SystemEventType::ApplicationExit:
            return "applicationExit";
    }
    return "?";
}

DisplayObject::DisplayObject() : anchorX(defaultAnchorX), anchorY(defaultAnchorY) {}
DisplayObject::~DisplayObject() = default;

// Width and height go through their accessors, the rest are read straight from the fields. Count
// is no real property and reads as 0.
double DisplayObject::getProp(Prop p) const {
    switch (p) {
        case Prop::X:
            return x;
        case Prop::Y:
            return y;
        case Prop::XScale:
            return xScale;
        case Prop::YScale:
            return yScale;
        case Prop::Rotation:
            return rotation;
        case Prop::Alpha:
            return alpha;
        case Prop::Width:
            return width();
        case Prop::Height:
            return height();
        case Prop::FillR:
            return fill.r;
        case Prop::FillG:
            return fill.g;
        case Prop::FillB:
            return fill.b;
        case Prop::FillA:
            return fill.a;
        case Prop::Count:
            break;
    }
    return 0;
}

// The counterpart of getProp. Fill channels are narrowed to float, so a value may read back
// slightly changed: 0.1 returns as about 0.1000000015. Setting Count does nothing.
void DisplayObject::setProp(Prop p, double v) {
    switch (p) {
        case Prop::X:
            x = v;
            break;
        case Prop::Y:
            y = v;
            break;
        case Prop::XScale:
            xScale = v;
            break;
        case Prop::YScale:
            yScale = v;
            break;
        case Prop::Rotation:
            rotation = v;
            break;
        case Prop::Alpha:
            alpha = v;
            break;
        case Prop::Width:
            setWidth(v);
            break;
        case Prop::Height:
            setHeight(v);
            break;
        case Prop::FillR:
            fill.r = static_cast<float>(v);
            break;
        case Prop::FillG:
            fill.g = static_cast<float>(v);
            break;
        case Prop::FillB:
            fill.b = static_cast<float>(v);
            break;
        case Prop::FillA:
            fill.a = static_cast<float>(v);
            break;
        case Prop::Count:
            break;
    }
}

PlainProps DisplayObject::plainProps() const {
    return {x, y, xScale, yScale, rotation, alpha, anchorX, anchorY, width(), height(), isVisible};
}

// Puts back what plainProps saved, except that a group does not take the saved width and height.
void DisplayObject::applyPlainProps(const PlainProps& p) {
    x = p.x;
    y = p.y;
    xScale = p.xScale;
    yScale = p.yScale;
    rotation = p.rotation;
    alpha = p.alpha;
    anchorX = p.anchorX;
    anchorY = p.anchorY;
    isVisible = p.isVisible;
    if (!isGroup_) {
        setWidth(p.width);
        setHeight(p.height);
    }
}

// An override takes the place of the removal. When it calls removeSelf again, inRemoveOverride_ is
// set, so that inner call skips this branch and does the real removal. An override that makes no
// such call leaves the object in its parent.
void DisplayObject::removeSelf() {
    if (removeOverride && !inRemoveOverride_) {
        // The override may drop the last reference, yet the flag is still written after it
        // returns.
        auto keep = shared_from_this();
        auto f = removeOverride;  // the override may replace or clear itself
        inRemoveOverride_ = true;
        try {
            f();
        } catch (...) {
            // Without this reset a throwing override would be bypassed by later calls to
            // removeSelf.
            inRemoveOverride_ = false;
            throw;
        }
        inRemoveOverride_ = false;
        return;
    }
    // The parent may hold the last reference: stay alive until this object is marked removed.
    const auto keep = weak_from_this().lock();
    // Detaching comes before marking, so finalize listeners see an object that has no parent. On
    // an object already removed and without a parent both steps are skipped, so its listeners do
    // not run twice.
    if (parent_) parent_->detach(this);
    if (!removed_) markRemoved();
}

// The flag is set before any listener runs: a finalize listener that calls removeSelf again finds
// the object removed and its override gone, so it does not recurse, and deliver stops handing out
// events.
void DisplayObject::markRemoved() {
    removed_ = true;
    removeOverride = nullptr;
    touch_.clear();
    tap_.clear();
    // The list is moved out before it is walked, so a listener that changes finalize_ cannot upset
    // the loop. A moved-from container has no promised content, hence the clear.
    auto fins = std::move(finalize_);
    finalize_.clear();
    for (auto& f : fins) {
        // A listener that throws a std::exception is logged and the remaining ones still run.
        try {
            f();
        } catch (const std::exception& e) {
            log(std::string("ERROR: finalize listener: ") + e.what());
        }
    }
}

// A linear search through the parent's children. Index 0 is drawn first and so lies at the back;
// -1 means there is no parent.
int DisplayObject::indexInParent() const {
    if (!parent_) return -1;
    const auto& c = parent_->children_;
    for (size_t i = 0; i < c.size(); ++i)
        if (c[i].get() == this) return static_cast<int>(i);
    return -1;
}

// Later children are drawn over earlier ones, so the front is the end of the parent's list.
void DisplayObject::toFront() {
    if (!parent_) return;
    auto& c = parent_->children_;
    int i = indexInParent();
    if (i < 0) return;
    // The list may hold the last reference to this object; without this copy the erase could
    // destroy it in the middle of its own method.
    auto keep = c[static_cast<size_t>(i)];
    c.erase(c.begin() + i);
    c.push_back(std::move(keep));
}

// Moves the object to index 0, where it is drawn before its siblings and so lies beneath them.
void DisplayObject::toBack() {
    if (!parent_) return;
    auto& c = parent_->children_;
    int i = indexInParent();
    if (i < 0) return;
    auto keep = c[static_cast<size_t>(i)];
    c.erase(c.begin() + i);
    c.insert(c.begin(), std::move(keep));
}

// The four turning and scaling figures are remembered between calls, since working them out takes
// a sine and a cosine. This is a const method that writes to the object, so two threads must not
// ask the same object at once.
Affine DisplayObject::localTransform() const {
    Affine m;
    if (rotation == 0) {
        m = Affine::fromTRS(x, y, rotation, xScale, yScale);
    } else {
        // Made from the same bits the result is the same, so the memo changes no figure.
        const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
        // Bits are compared, not values: a NaN then matches itself, and 0.0 and -0.0 count as
        // different although == calls them equal.
        if (!turnValid_ || turn_.rotation != bits(rotation) || turn_.xScale != bits(xScale) ||
            turn_.yScale != bits(yScale)) {
            const Affine t = Affine::fromTRS(0, 0, rotation, xScale, yScale);
            turn_ = {bits(rotation), bits(xScale), bits(yScale), t.a, t.b, t.c, t.d};
            turnValid_ = true;
        }
        // The position is not part of the memo, so moving a turned object does not make it stale.
        m = {turn_.a, turn_.b, turn_.c, turn_.d, x, y};
    }
    // The shift is multiplied on the right, so it acts on the children before the group's own
    // scale and turn. That makes the group turn and scale about its anchor point.
    if (isGroup_) {
        Point o = static_cast<const Group*>(this)->childrenOffset();
        if (o.x != 0 || o.y != 0) m = m * Affine{1, 0, 0, 1, o.x, o.y};
    }
    return m;
}

// Each ancestor is multiplied on the left, so the result for a child in group P inside group G is
// G * P * child: a point passes through the child's transform first and the topmost one last.
Affine DisplayObject::contentTransform() const {
    Affine m = localTransform();
    for (const Group* p = parent_; p; p = p->parent_) m = p->localTransform() * m;
    return m;
}

// The anchor is the fraction of the box that lies before the origin. A width of 100 with anchorX
// 0.5 gives -50 to 50, with anchorX 0 it gives 0 to 100.
Bounds DisplayObject::localBounds() const {
    double w = width(), h = height();
    return {-anchorX * w, -anchorY * h, (1 - anchorX) * w, (1 - anchorY) * h};
}

Bounds DisplayObject::contentBounds() const {
    Bounds b = localBounds();
    // An empty box has no corners worth mapping, so the answer is a box of no size at the object's
    // origin.
    if (b.empty()) {
        Point p = localToContent(0, 0);
        return {p.x, p.y, p.x, p.y};
    }
    return contentTransform().mapBounds(b);
}

// The product of the alphas up to the root: 0.5 inside a group of 0.5 gives 0.25. Nothing is
// clamped here.
double DisplayObject::worldAlpha() const {
    double a = alpha;
    for (const Group* p = parent_; p; p = p->parent_) a *= p->alpha;
    return a;
}

// One hidden ancestor is enough to make this false, while alpha is not looked at. The walk ends at
// whatever object has no parent, and the removed mark is checked on this object alone.
bool DisplayObject::onStage() const {
    if (removed_ || !isVisible) return false;
    const DisplayObject* o = this;
    while (o->parent_) {
        o = o->parent_;
        if (!o->isVisible) return false;
    }
    return true;
}

int DisplayObject::addTouchListener(TouchListener l) {
    // Touch and tap listeners draw their ids from the same counter, so removeListener can look
    // through both lists without dropping the wrong one.
    int id = nextListenerId_++;
    touch_.emplace_back(id, std::move(l));
    return id;
}
int DisplayObject::addTapListener(TapListener l) {
    int id = nextListenerId_++;
    tap_.emplace_back(id, std::move(l));
    return id;
}
void DisplayObject::removeListener(int id) {
    std::erase_if(touch_, [id](auto& p) { return p.first == id; });
    std::erase_if(tap_, [id](auto& p) { return p.first == id; });
}

// Every listener of the object hears the event (a copy of the list: a listener may add or remove
// listeners); it is handled when any of them says so.
template <class Event, class List>
static bool deliver(DisplayObject& self, const List& listeners, Event& e) {
    // Because of the copy, a listener that an earlier one removes during this event is still
    // called, and one that is added waits for the next event.
    auto ls = listeners;
    bool handled = false;
    // A listener may release the last reference to the object, which is still read on the next
    // round. The object must be owned by a shared_ptr, or shared_from_this throws.
    auto keep = self.shared_from_this();
    for (auto& [id, l] : ls) {
        // Once a listener has removed the object, the remaining ones do not hear the event.
        if (self.removed()) break;
        e.target = &self;
        if (l(e)) handled = true;
    }
    return handled;
}

bool DisplayObject::dispatchTouch(TouchEvent& e) { return deliver(*this, touch_, e); }

bool DisplayObject::dispatchTap(TapEvent& e) { return deliver(*this, tap_, e); }

void DisplayObject::draw(DrawList&, const Affine&, const Color&, double) const {}

bool DisplayObject::hitLocal(double lx, double ly) const { return localBounds().contains(lx, ly); }

// ---- Group

void Group::insert(const ObjectPtr& child) { insert(numChildren(), child); }

void Group::insert(int index, const ObjectPtr& child) {
    if (!child || child.get() == this) return;
    // Going up from this group, meeting the child means it is an ancestor. Inserting it would
    // close a loop, and the walks along parent_ would not end.
    for (const Group* p = this; p; p = p->parent_)
        if (p == child.get()) {
            log("ERROR: cannot insert a group into itself or its own children");
            return;
        }
    // `child` may be the old parent's own element, which the detach below releases.
    ObjectPtr keep = child;  // NOLINT(performance-unnecessary-copy-initialization)
    if (child->parent_) child->parent_->detach(child.get());
    // Just the mark is taken back: the listeners and override that markRemoved dropped must be set
    // again.
    child->removed_ = false;  // a pooled object may come back
    // Clamped after the detach, since a move within the same group shortens the list. With three
    // children, moving the first to index 3 leaves two, so the index becomes 2, the end.
    index = std::clamp(index, 0, numChildren());
    children_.insert(children_.begin() + index, keep);
    child->parent_ = this;
}

// Does not mark the child as removed, which lets insert use it to change parents and removeSelf to
// take an object away. A child that is not in the list is ignored.
void Group::detach(DisplayObject* child) {
    for (auto it = children_.begin(); it != children_.end(); ++it)
        if (it->get() == child) {
            ObjectPtr keep = *it;  // keep alive until the caller is done with it
            child->parent_ = nullptr;
            children_.erase(it);
            return;
        }
}

void Group::removeAll() {
    // The children are moved out first, so a finalize listener that looks at or adds to this group
    // does not touch the list being walked. They are marked directly, which means their
    // removeOverride is not run.
    auto kids = std::move(children_);
    children_.clear();
    for (auto& c : kids) {
        c->parent_ = nullptr;
        if (!c->removed_) c->markRemoved();
    }
}

// The group's own finalize listeners run first, while its children are still attached.
void Group::markRemoved() {
    DisplayObject::markRemoved();
    removeAll();
}

// Shifts the children so that the anchor point of their common box falls on the group's origin.
// Children spanning 20 to 120 with anchorX 0.5 give -(20 + 50) = -70, and so lie from -50 to 50.
Point Group::childrenOffset() const {
    if (!anchorChildren) return {0, 0};
    Bounds b = Group::localBounds();
    if (b.empty()) return {0, 0};
    return {-(b.xMin + anchorX * b.width()), -(b.yMin + anchorY * b.height())};
}

namespace {
// The number of the draw pass going on (0: none), and of the last one begun.
thread_local uint64_t passNow = 0, passLast = 0;
thread_local int passDepth = 0;
}  // namespace

// Passes may nest: just the outermost takes a new number, so inner ones share its kept bounds. A
// new number makes the bounds kept in earlier passes on this thread stale without visiting any
// group.
DrawPass::DrawPass() {
    if (passDepth++ == 0) passNow = ++passLast;
}
DrawPass::~DrawPass() {
    // Back at 0 groups measure afresh, so changes made between passes are seen.
    if (--passDepth == 0) passNow = 0;
}

// Joins the children's boxes, hidden children included, in the group's space before
// childrenOffset. Drawing asks for this again at each level of nesting, so within a pass the first
// answer is kept, and a child moved after that does not change it until the pass ends.
Bounds Group::localBounds() const {
    const uint64_t pass = passNow;
    if (pass != 0 && boundsPass_ == pass) return bounds_;
    Bounds b = Bounds::none();
    for (auto& c : children_) {
        Bounds cb = c->localBounds();
        // A child with an empty box adds nothing, not even its position.
        if (cb.empty()) continue;
        b.add(c->localTransform().mapBounds(cb));
    }
    if (pass != 0) {
        boundsPass_ = pass;
        bounds_ = b;
    }
    return b;
}

// The caller must pass m and alpha with this group's own transform and alpha already in them, but
// tint without its fill, which is multiplied in here. Children are handled the same way: their
// transform and alpha go in before draw is called.
void Group::drawChildren(DrawList& out, const Affine& m, const Color& tint, double alpha) const {
    Color t = tint * fill;
    for (auto& c : children_) {
        // Skipping the child skips its whole subtree.
        if (!c->isVisible || c->alpha <= 0) continue;
        c->draw(out, m * c->localTransform(), t, alpha * c->alpha);
    }
}

void Group::draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const {
    drawChildren(out, m, tint, alpha);
}

void Container::draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const {
    // The clip is an axis-aligned box, so a turned container clips to the box around its turned
    // rectangle.
    const Bounds clip = m.mapBounds(clipRect());
    // Nothing inside shows outside the clip: a container wholly out of sight adds nothing, and
    // inside one, what lies wholly outside its clip is not added either.
    if (out.unseen(clip)) return;
    out.pushClip(clip);
    // The visible area belongs to the whole list and is narrowed for the children alone. It must
    // be put back afterwards, or later siblings would be culled against this container's clip.
    const Bounds shown = out.shown;
    if (out.culling) {
        const double margin = out.shownMargin;
        out.shown = shown.intersect(
            {clip.xMin - margin, clip.yMin - margin, clip.xMax + margin, clip.yMax + margin});
    }
    drawChildren(out, m, tint, alpha);
    out.shown = shown;
    out.popClip();
}

// ---- Shapes

namespace {

// The axis-aligned box of `b` (either way round) grown by `by` on every side, in content space.
Bounds reach(const Affine& m, const Bounds& b, double by) {
    // Sorting makes the growth go outwards. A box from 0 to -10 grown by 2 would otherwise become
    // -2 to -8, smaller than before. The growth is in local units, so it is scaled along with the
    // shape.
    const double x0 = std::min(b.xMin, b.xMax), x1 = std::max(b.xMin, b.xMax);
    const double y0 = std::min(b.yMin, b.yMax), y1 = std::max(b.yMin, b.yMax);
    return m.mapBounds({x0 - by, y0 - by, x1 + by, y1 + by});
}

Bounds boundsOf(const Point (&q)[4]) {
    Bounds b = Bounds::none();
    for (const Point& p : q) b.add(p.x, p.y);
    return b;
}

Color withAlpha(Color c, double alpha) {
    c.a = static_cast<float>(c.a * alpha);
    return c;
}

// Outline of a rounded rectangle, clockwise, a fixed number of points per corner.
std::vector<Point> roundedOutline(double x0, double y0, double x1, double y1, double r) {
    // Seven points per corner, 28 in all, even for a radius of 0, where the seven fall together.
    // strokeRing relies on this to pair the points of two outlines.
    constexpr int kSeg = 6;
    // The radius is at most half the shorter side, so corners do not overlap: 30 on a 100 by 40
    // box becomes 20. An inside-out box gets 0.
    r = std::max(0.0, std::min(r, std::min(x1 - x0, y1 - y0) / 2));
    std::vector<Point> pts;
    pts.reserve(4 * (kSeg + 1));
    struct Corner {
        double cx, cy, a0;
    } corners[4] = {
        {x1 - r, y0 + r, -90}, {x1 - r, y1 - r, 0}, {x0 + r, y1 - r, 90}, {x0 + r, y0 + r, 180}};
    for (auto& c : corners)
        for (int i = 0; i <= kSeg; ++i) {
            // Steps of 15 degrees. The first corner starts at -90, which is its point on the y0
            // edge, and ends at 0, on the x1 edge.
            double a = (c.a0 + 90.0 * i / kSeg) * 3.14159265358979323846 / 180.0;
            pts.push_back({c.cx + r * std::cos(a), c.cy + r * std::sin(a)});
        }
    return pts;
}

void fillPolygon(DrawList& out, const Affine& m, const std::vector<Point>& pts, const Color& c,
                 BlendMode blend) {
    // The triangles fan out from point 0, which fills the shape correctly for convex outlines.
    // Five points give 0-1-2, 0-2-3 and 0-3-4.
    if (pts.size() < 3) return;
    int base = static_cast<int>(out.beginTriangles(-1, blend, FillEffect::None));
    for (auto& p : pts) out.addVertex(m.apply(p.x, p.y), c);
    for (int i = 1; i + 1 < static_cast<int>(pts.size()); ++i) out.addTriangle(base, 0, i, i + 1);
}

void strokeRing(DrawList& out, const Affine& m, const std::vector<Point>& outer,
                const std::vector<Point>& inner, const Color& c, BlendMode blend) {
    int n = static_cast<int>(outer.size());
    // Outer and inner points are joined by index, so both outlines need the same count.
    if (n < 2 || inner.size() != outer.size()) return;
    int base = static_cast<int>(out.beginTriangles(-1, blend, FillEffect::None));
    // Points are interleaved: outer point i becomes vertex 2i and inner point i becomes 2i + 1,
    // the numbering used by the triangles below.
    for (int i = 0; i < n; ++i) {
        out.addVertex(m.apply(outer[i].x, outer[i].y), c);
        out.addVertex(m.apply(inner[i].x, inner[i].y), c);
    }
    for (int i = 0; i < n; ++i) {
        // The last point joins the first again and closes the ring: with 28 points, 27 pairs with
        // 0.
        int j = (i + 1) % n;
        out.addTriangle(base, 2 * i, 2 * j, 2 * i + 1);
        out.addTriangle(base, 2 * i + 1, 2 * j, 2 * j + 1);
    }
}

// One stretch of a painted axis where the picture coordinate is k * s + c of the shape's
// coordinate s (in copies of the picture).
struct WrapSpan {
    // k is 1 for a copy as it is, -1 for a mirrored one, and 0 where one edge of the picture is
    // stretched out at the fixed coordinate c.
    double lo, hi, k, c;
};

// Paintings finer than this many pieces are drawn in their flat colour instead.
constexpr size_t kMaxPaintPieces = 16384;

// Cuts lo..hi at whole copies. Repeating from -0.5 to 1.5 gives three spans with c of 1, 0 and -1,
// so s = -0.25 reads the picture at 0.75. When mirrored, the copy from 1 to 2 has k = -1 and c =
// 2, so s = 1.25 also reads 0.75.
std::vector<WrapSpan> wrapSpans(WrapMode mode, double lo, double hi) {
    std::vector<WrapSpan> out;
    // At most three spans: the part before the picture held at 0, the picture itself, and the part
    // after it held at 1. Those that lo..hi does not reach are left out.
    if (mode == WrapMode::ClampToEdge) {
        if (lo < 0) out.push_back({lo, std::min(hi, 0.0), 0, 0});
        if (hi > 0 && lo < 1) out.push_back({std::max(lo, 0.0), std::min(hi, 1.0), 1, 0});
        if (hi > 1) out.push_back({std::max(lo, 1.0), hi, 0, 1});
        return out;
    }
    double first = std::floor(lo), last = std::ceil(hi);
    // Checked before the loop, so a tiny picture on a large shape cannot build a huge list. The
    // empty result makes paintPolygon give up.
    if (last - first > static_cast<double>(kMaxPaintPieces)) return {};
    for (double i = first; i < last; ++i) {
        // fmod keeps the sign of its argument, so without fabs an odd negative copy would give -1
        // and not be mirrored.
        bool mirrored = mode == WrapMode::MirroredRepeat && std::fmod(std::fabs(i), 2.0) == 1.0;
        out.push_back(
            {std::max(lo, i), std::min(hi, i + 1), mirrored ? -1.0 : 1.0, mirrored ? i + 1 : -i});
    }
    return out;
}

// Keeps the part of a convex polygon where coordinate `axis` (0: x, 1: y) of each point lies
// on the `keepAbove` side of `limit`.
void clipPolygon(std::vector<Point>& poly, int axis, double limit, bool keepAbove,
                 std::vector<Point>& scratch) {
    scratch.clear();
    auto coord = [axis](const Point& p) { return axis == 0 ? p.x : p.y; };
    auto inside = [&](const Point& p) { return keepAbove ? coord(p) >= limit : coord(p) <= limit; };
    // Walks the edges, the last point joining the first. Points inside are kept, and where an edge
    // crosses the limit a new point is put in. A point right on the limit counts as inside.
    for (size_t i = 0; i < poly.size(); ++i) {
        const Point& a = poly[i];
        const Point& b = poly[(i + 1) % poly.size()];
        bool ia = inside(a), ib = inside(b);
        if (ia) scratch.push_back(a);
        if (ia != ib) {
            // The two ends lie on different sides, so the divisor is not zero. With a at 0.5, b at
            // 1.5 and the limit at 1, t is 0.5.
            double t = (limit - coord(a)) / (coord(b) - coord(a));
            scratch.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    }
    // The result ends up in poly, and its old storage becomes scratch for the next cut.
    poly.swap(scratch);
}

// Paints `pts` (a convex outline in local space, inside `b`) with the picture; false when the
// painting cannot be drawn (the caller then uses the flat colour).
bool paintPolygon(DrawList& out, const Affine& m, const std::vector<Point>& pts, const Bounds& b,
                  const ImagePaint& paint, const Color& c, BlendMode blend, FillEffect effect) {
    // The size of one copy of the picture in local units: a box 200 wide with scaleX 0.5 has
    // copies 100 wide. A negative scale flips the picture.
    const double tw = b.width() * paint.scaleX, th = b.height() * paint.scaleY;
    // Sizes near zero would break the division below. The tests are written as a negated "greater
    // than" so that NaN fails them too.
    if (pts.size() < 3 || paint.texture < 0 || !(std::fabs(tw) > 1e-9) || !(std::fabs(th) > 1e-9))
        return false;
    // Local space to picture space (s, t in copies of the picture, 0..1 the centred copy).
    const double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
    // Read from right to left: move the box centre to the origin, undo the paint's turn, then
    // measure in copies. With no paint offset the centre lands on 0.5, and a point half a copy to
    // its right on 1.
    const Affine toPicture = Affine::fromTRS(0.5 - paint.x, 0.5 - paint.y, 0, 1 / tw, 1 / th) *
                             Affine::fromTRS(0, 0, -paint.rotation, 1, 1) *
                             Affine::fromTRS(-cx, -cy, 0, 1, 1);
    // The cutting is done in picture space, where the borders between copies run along the axes
    // even for a turned paint. This brings the finished pieces back to content space.
    const Affine toContent = m * toPicture.inverse();
    std::vector<Point> shape;
    Bounds sb = Bounds::none();
    for (const Point& p : pts) {
        shape.push_back(toPicture.apply(p.x, p.y));
        sb.add(shape.back().x, shape.back().y);
    }
    auto spansX = wrapSpans(paint.wrapX, sb.xMin, sb.xMax);
    auto spansY = wrapSpans(paint.wrapY, sb.yMin, sb.yMax);
    // Nothing has been added to the list yet, so the caller can fall back to the flat colour
    // without drawing twice.
    if (spansX.empty() || spansY.empty() || spansX.size() * spansY.size() > kMaxPaintPieces)
        return false;
    std::vector<Point> piece, scratch;
    for (const WrapSpan& sy : spansY) {
        for (const WrapSpan& sx : spansX) {
            // Each tile cuts the full outline afresh. Fewer than three points left means the tile
            // misses the shape.
            piece = shape;
            clipPolygon(piece, 0, sx.lo, true, scratch);
            if (piece.size() >= 3) clipPolygon(piece, 0, sx.hi, false, scratch);
            if (piece.size() >= 3) clipPolygon(piece, 1, sy.lo, true, scratch);
            if (piece.size() >= 3) clipPolygon(piece, 1, sy.hi, false, scratch);
            if (piece.size() < 3) continue;
            int base = static_cast<int>(out.beginTriangles(paint.texture, blend, effect));
            for (const Point& p : piece) {
                // Rounding in the cuts can leave a coordinate just outside 0..1, which would read
                // beyond the picture's own part of the texture.
                double u = std::clamp(sx.k * p.x + sx.c, 0.0, 1.0),
                       v = std::clamp(sy.k * p.y + sy.c, 0.0, 1.0);
                out.addVertex(toContent.apply(p.x, p.y), c,
                              static_cast<float>(paint.u0 + (paint.u1 - paint.u0) * u),
                              static_cast<float>(paint.v0 + (paint.v1 - paint.v0) * v));
            }
            for (int i = 1; i + 1 < static_cast<int>(piece.size()); ++i)
                out.addTriangle(base, 0, i, i + 1);
        }
    }
    return true;
}

// Points evenly spaced on a circle. The first is not repeated at the end, since the fan and the
// ring close themselves.
std::vector<Point> ellipse(double cx, double cy, double r, int seg) {
    std::vector<Point> pts;
    pts.reserve(static_cast<size_t>(seg));
    for (int i = 0; i < seg; ++i) {
        double a = 2 * 3.14159265358979323846 * i / seg;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

}  // namespace

void Rect::draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const {
    Bounds b = localBounds();
    Color c = withAlpha(effectiveTint(tint), alpha);
    if (cornerRadius <= 0 && strokeWidth <= 0 && !paint) {
        // The plain rectangle, most of them: its corners are mapped once.
        if (c.a <= 0) return;
        const Point q[4] = {m.apply(b.xMin, b.yMin), m.apply(b.xMax, b.yMin),
                            m.apply(b.xMax, b.yMax), m.apply(b.xMin, b.yMax)};
        if (out.culling && out.unseen(boundsOf(q))) return;
        out.beginTriangles(-1, blendMode, FillEffect::None);
        out.addQuad(q, c, {0, 0, 0, 0, 0, 0, 0, 0});
        return;
    }
    // A stroke reaches half its width beyond the edges.
    if (out.culling && out.unseen(reach(m, b, strokeWidth > 0 ? strokeWidth / 2 : 0))) return;
    const bool painted = c.a > 0 && paint &&
                         paintPolygon(out, m,
                                      cornerRadius <= 0 ? std::vector<Point>{{b.xMin, b.yMin},
                                                                             {b.xMax, b.yMin},
                                                                             {b.xMax, b.yMax},
                                                                             {b.xMin, b.yMax}}
                                                        : roundedOutline(b.xMin, b.yMin, b.xMax,
                                                                         b.yMax, cornerRadius),
                                      b, *paint, c, blendMode, fillEffect);
    // The flat fill also stands in when paintPolygon refused the picture.
    if (c.a > 0 && !painted) {
        if (cornerRadius <= 0) {
            int base = static_cast<int>(out.beginTriangles(-1, blendMode, FillEffect::None));
            out.addVertex(m.apply(b.xMin, b.yMin), c);
            out.addVertex(m.apply(b.xMax, b.yMin), c);
            out.addVertex(m.apply(b.xMax, b.yMax), c);
            out.addVertex(m.apply(b.xMin, b.yMax), c);
            out.addTriangle(base, 0, 1, 2);
            out.addTriangle(base, 0, 2, 3);
        } else {
            fillPolygon(out, m, roundedOutline(b.xMin, b.yMin, b.xMax, b.yMax, cornerRadius), c,
                        blendMode);
        }
    }
    // The stroke lies half inside and half outside the edge, goes over the fill, and is drawn even
    // when the fill is transparent. A width of 4 with corner radius 10 gives an outer radius of 12
    // and an inner of 8. With square corners the outer edge is still rounded by half the width.
    if (strokeWidth > 0) {
        double h = strokeWidth / 2;
        auto outer =
            roundedOutline(b.xMin - h, b.yMin - h, b.xMax + h, b.yMax + h, cornerRadius + h);
        auto inner = roundedOutline(b.xMin + h, b.yMin + h, b.xMax - h, b.yMax - h,
                                    std::max(0.0, cornerRadius - h));
        strokeRing(out, m, outer, inner, withAlpha(strokeColor * tint, alpha), blendMode);
    }
}

void Circle::draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const {
    Bounds b = localBounds();
    double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
    // The box starts as the bare centre point and is grown by the radius and half the stroke.
    if (out.culling &&
        out.unseen(reach(m, {cx, cy, cx, cy},
                         std::fabs(radius) + (strokeWidth > 0 ? strokeWidth / 2 : 0))))
        return;
    // More sides for larger circles, within limits: radius 10 gives 16, 40 gives 40, and 200 gives
    // 64. This is the local radius, so scaling the circle up does not add sides.
    int seg = std::clamp(static_cast<int>(radius), 16, 64);
    Color c = withAlpha(effectiveTint(tint), alpha);
    if (c.a > 0) {
        auto outline = ellipse(cx, cy, radius, seg);
        if (!paint || !paintPolygon(out, m, outline, b, *paint, c, blendMode, fillEffect))
            fillPolygon(out, m, outline, c, blendMode);
    }
    // A stroke wider than the circle closes the hole: radius 5 with stroke 12 gives an outer
    // radius of 11 and an inner of 0.
    if (strokeWidth > 0)
        strokeRing(out, m, ellipse(cx, cy, radius + strokeWidth / 2, seg),
                   ellipse(cx, cy, std::max(0.0, radius - strokeWidth / 2), seg),
                   withAlpha(strokeColor * tint, alpha), blendMode);
}

// Tests the disc, not its box, so the corners of the box do not respond. The part of a stroke
// outside the radius does not count.
bool Circle::hitLocal(double lx, double ly) const {
    Bounds b = localBounds();
    double dx = lx - (b.xMin + b.xMax) / 2, dy = ly - (b.yMin + b.yMax) / 2;
    return dx * dx + dy * dy <= radius * radius;
}

static Bounds boundsOf(const std::vector<Point>& pts) {
    Bounds b = Bounds::none();
    for (auto& p : pts) b.add(p.x, p.y);
    return b;
}

// The box of the points alone. The stroke's width is left out, and draw adds it for culling.
Bounds Line::localBounds() const { return boundsOf(points); }

void Line::draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const {
    Color c = withAlpha(effectiveTint(tint), alpha);
    if (c.a <= 0 || points.size() < 2) return;
    // A line is at least one local unit wide, however small its strokeWidth.
    double hw = std::max(0.5, strokeWidth / 2);
    if (out.culling && out.unseen(reach(m, boundsOf(points), hw))) return;
    // Each segment is a quad of its own, with no join shaped between neighbours.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        Point a = points[i], b = points[i + 1];
        double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        // Two equal points give no direction, and the division by len below would fail.
        if (len == 0) continue;
        // The segment's normal at half the width: from (0,0) to (10,0) with hw 1 it is (0,1), so
        // the quad runs from y 1 to y -1.
        double nx = -dy / len * hw, ny = dx / len * hw;
        int base = static_cast<int>(out.beginTriangles(-1, blendMode, FillEffect::None));
        out.addVertex(m.apply(a.x + nx, a.y + ny), c);
        out.addVertex(m.apply(b.x + nx, b.y + ny), c);
        out.addVertex(m.apply(b.x - nx, b.y - ny), c);
        out.addVertex(m.apply(a.x - nx, a.y - ny), c);
        out.addTriangle(base, 0, 1, 2);
        out.addTriangle(base, 0, 2, 3);
    }
}

Image::Image(int texture, double u0, double v0, double u1, double v1, double w, double h)
    : texture(texture), u0(u0), v0(v0), u1(u1), v1(v1) {
    w_ = w;
    h_ = h;
}

void Image::draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const {
    Color c = withAlpha(effectiveTint(tint), alpha);
    if (c.a <= 0) return;
    Bounds b = localBounds();
    double bw = b.width(), bh = b.height();
    // The trims are fractions of the box, and the texture region is spread over the trimmed part.
    // A 100 wide box from -50 with trims 0.1 and 0.9 draws from -40 to 40, while bounds and hits
    // keep the full box.
    double x0 = b.xMin + trimX0 * bw, x1 = b.xMin + trimX1 * bw;
    double y0 = b.yMin + trimY0 * bh, y1 = b.yMin + trimY1 * bh;
    const Point q[4] = {m.apply(x0, y0), m.apply(x1, y0), m.apply(x1, y1), m.apply(x0, y1)};
    if (out.culling && out.unseen(boundsOf(q))) return;
    out.beginTriangles(texture, blendMode, fillEffect);
    const float fu0 = static_cast<float>(u0), fv0 = static_cast<float>(v0),
                fu1 = static_cast<float>(u1), fv1 = static_cast<float>(v1);
    out.addQuad(q, c, {fu0, fv0, fu1, fv0, fu1, fv1, fu0, fv1});
}

namespace {
// Versions are unique across canvases, so a texture id used again never matches an old render.
uint64_t nextCanvasVersion() {
    static std::atomic<uint64_t> n{1};
    return n++;
}
// A canvas without a key takes a fresh name from the counter, so two such canvases do not ask for
// the same texture. Sizes are rounded up to whole pixels, 10.2 to 11, and a negative size becomes
// 0.
int canvasTexture(double w, double h, const std::string& key) {
    static std::atomic<uint64_t> n{1};
    return Textures::instance().acquireVirtual(key.empty() ? "layer " + std::to_string(n++) : key,
                                               static_cast<int>(std::ceil(std::max(0.0, w))),
                                               static_cast<int>(std::ceil(std::max(0.0, h))));
}
}  // namespace

CanvasImage::CanvasImage(double w, double h, const std::string& key)
    : Image(canvasTexture(w, h, key), 0, 0, 1, 1, w, h),
      group_(std::make_shared<Group>()),
      version_(nextCanvasVersion()) {}

// Must be called after changing what is in the group, so that the next render target carries a
// version not seen before.
void CanvasImage::invalidate() { version_ = nextCanvasVersion(); }

// Records the group into a render target of its own, then draws this object as a plain image
// showing that texture. The target is added even when the image itself turns out to be transparent
// or out of sight.
void CanvasImage::draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const {
    RenderTarget t;
    t.texture = texture;
    t.width = w_;
    t.height = h_;
    t.version = version_;
    // The flag stops endless recursion when the canvas is found somewhere inside its own group:
    // the inner draw then records no content. A hidden group likewise leaves the target empty.
    if (!drawing_ && group_->isVisible && group_->alpha > 0) {
        drawing_ = true;
        // The group's origin is placed at the middle of the canvas. The tint starts afresh,
        // because the canvas's own tint and alpha are applied once, when the image is drawn.
        group_->draw(t.content, Affine::fromTRS(w_ / 2, h_ / 2, 0, 1, 1) * group_->localTransform(),
                     Color{}, group_->alpha);
        drawing_ = false;
    }
    out.targets.push_back(std::move(t));
    Image::draw(out, m, tint, alpha);
}

void CanvasImage::markRemoved() {
    Image::markRemoved();
    // The group is held by the canvas but is not its child, so removal does not reach it by
    // itself.
    group_->removeSelf();
}

Bounds Mesh::localBounds() const { return boundsOf(vertices); }

void Mesh::draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const {
    Color c = withAlpha(effectiveTint(tint), alpha);
    if (c.a <= 0 || vertices.empty()) return;
    if (out.culling && out.unseen(reach(m, boundsOf(vertices), 0))) return;
    int base = static_cast<int>(out.beginTriangles(texture, blendMode, fillEffect));
    for (size_t i = 0; i < vertices.size(); ++i) {
        // Missing texture coordinates count as (0,0), so uvs may be shorter than vertices.
        Point uv = i < uvs.size() ? uvs[i] : Point{0, 0};
        out.addVertex(m.apply(vertices[i].x, vertices[i].y), c, static_cast<float>(uv.x),
                      static_cast<float>(uv.y));
    }
    int n = static_cast<int>(vertices.size());
    // Three indices make a triangle, and one or two left over are ignored: seven indices give two
    // triangles.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (indices[i] < 0 || indices[i] >= n || indices[i + 1] < 0 || indices[i + 1] >= n ||
            indices[i + 2] < 0 || indices[i + 2] >= n)
            continue;  // a bad index in a data file must not read out of bounds
        out.addTriangle(base, indices[i], indices[i + 1], indices[i + 2]);
    }
}

Text::Text(std::string text, std::string font, int fontSize, double wrapWidth, TextAlign align)
    : text_(std::move(text)),
      font_(std::move(font)),
      size_(fontSize),
      wrap_(wrapWidth),
      align_(align) {
    relayout();
}

void Text::setText(std::string t) {
    // Setting the same text again costs no new layout.
    if (t == text_) return;
    text_ = std::move(t);
    relayout();
}

void Text::setFont(std::string font, int size) {
    font_ = std::move(font);
    size_ = size;
    relayout();
}

void Text::setBoxHeight(double h) {
    // Zero, a negative height, infinity and NaN mean the same thing: no fixed box.
    const double box = std::isfinite(h) && h > 0 ? h : 0;
    if (box == boxH_) return;
    boxH_ = box;
    relayout();
}

// Rebuilds the lines and the size from the text, font, wrap and box. It must run after a change to
// any of them, since draw uses the stored lines as they are.
void Text::relayout() {
    fontPath_ = Fonts::instance().resolve(font_);
    lines_ = Fonts::instance().layout(fontPath_, size_, text_, wrap_, align_, w_, h_);
    if (boxH_ > 0) {
        const double lh = Fonts::instance().lineHeight(fontPath_, size_);
        // Lines that do not fit whole are dropped. In a box 50 high with lines of 20, those at 0
        // and 20 stay, and the one at 40 would end at 60 and goes. The small allowance keeps a
        // line that overshoots by rounding alone.
        std::erase_if(lines_, [&](const TextLine& l) { return l.y + lh > boxH_ + 1e-6; });
        h_ = boxH_;
    }
}

void Text::draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const {
    Color c = withAlpha(effectiveTint(tint), alpha);
    if (c.a <= 0 || text_.empty()) return;
    Bounds b = DisplayObject::localBounds();
    if (out.culling) {
        // Lines may run past the box and glyphs past their lines: two font sizes of room.
        Bounds drawn = b;
        for (const TextLine& l : lines_) {
            drawn.add(b.xMin + l.x, b.yMin + l.y);
            drawn.add(b.xMin + l.x + l.width, b.yMin + l.y + size_);
        }
        if (out.unseen(reach(m, drawn, 2.0 * std::max(size_, 1)))) return;
    }
    TextRun run;
    run.fontPath = fontPath_;
    run.size = size_;
    run.color = c;
    // Line positions count from the box's top left corner, so the origin is moved there from the
    // anchor point.
    run.transform = m * Affine::fromTRS(b.xMin, b.yMin, 0, 1, 1);
    run.lines = lines_;
    // A plain pointer that does not keep the text alive.
    run.source = this;
    DrawCmd cmd;
    cmd.kind = DrawCmd::Kind::Text;
    cmd.blend = blendMode;
    // The index is taken before the run is pushed, so it names that run.
    cmd.text = static_cast<int>(out.texts.size());
    out.texts.push_back(std::move(run));
    out.cmds.push_back(cmd);
}

// ---- Factories

std::shared_ptr<Group> newGroup(Group* parent) { return make<Group>(parent); }

std::shared_ptr<Rect> newRect(Group* parent, double x, double y, double w, double h) {
    auto r = make<Rect>(parent, w, h);
    r->setPosition(x, y);
    return r;
}

std::shared_ptr<Rect> newRoundedRect(Group* parent, double x, double y, double w, double h,
                                     double radius) {
    auto r = make<Rect>(parent, w, h, radius);
    r->setPosition(x, y);
    return r;
}

std::shared_ptr<Circle> newCircle(Group* parent, double x, double y, double radius) {
    auto c = make<Circle>(parent, radius);
    c->setPosition(x, y);
    return c;
}

// Returns null when the texture cannot be had. A width or height of 0 or less takes the picture's
// own, each by itself: asking for 0 by 50 of a 200 by 100 picture gives 200 by 50.
std::shared_ptr<Image> newImage(Group* parent, const std::string& path, double w, double h) {
    int id = Textures::instance().acquire(path);
    if (id < 0) return nullptr;
    const auto& info = Textures::instance().info(id);
    return make<Image>(parent, id, 0.0, 0.0, 1.0, 1.0, w > 0 ? w : info.width,
                       h > 0 ? h : info.height);
}

std::shared_ptr<Text> newText(Group* parent, const std::string& text, double x, double y,
                              const std::string& font, int size, double wrapWidth,
                              TextAlign align) {
    auto t = make<Text>(parent, text, font, size, wrapWidth, align);
    t->setPosition(x, y);
    return t;
}

}  // namespace eng
