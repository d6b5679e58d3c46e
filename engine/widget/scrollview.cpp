/*
 * Shows a window onto larger content that is dragged by touch, flung on release and pulled back
 * from its edges. Touch events go through onTouch(), which moves the content with the finger and
 * turns the last samples into a velocity. From then on a frame listener drives update(), which
 * advances either a timed scroll or each axis's fling and spring. An offset is 0 at the start of
 * the content and negative further in, so the resting range runs from minOffset() to 0. Finger,
 * timed scroll and fling share that offset, and starting a drag or a scroll cancels the others.
 */
#include "engine/widget/scrollview.h"

#include <algorithm>
#include <cmath>

#include "engine/core/easing.h"
#include "engine/runtime/engine.h"

namespace eng {

namespace {
constexpr double kSampleWindowMs = 100;  // the finger's speed at release: its last 100 ms
constexpr double kMaxSpeed = 8000;       // units per second
constexpr double kStopSpeed = 5;
constexpr double kRubberBand = 0.5;  // content pulled past an edge follows the finger at half speed
constexpr double kSpring = 24;       // per second: stiffness of the edges' pull
}  // namespace

ScrollView::ScrollView(const ScrollViewParams& p)
    : Container(p.width, p.height),
      content_(std::make_shared<Group>()),
      scrollWidth_(p.scrollWidth),
      scrollHeight_(p.scrollHeight),
      horizontalDisabled_(p.horizontalScrollDisabled),
      verticalDisabled_(p.verticalScrollDisabled),
      bounce_(p.isBounceEnabled),
      locked_(p.isLocked),
      friction_(std::clamp(p.friction, 0.0, 1.0)) {
    anchorX = anchorY = 0;
    x = p.left;
    y = p.top;
    name = "scrollView";
    // Makes the whole view touchable, also where no content lies.
    auto area = std::make_shared<Rect>(p.width, p.height);
    area->anchorX = area->anchorY = 0;
    area->isVisible = false;
    area->isHitTestable = true;
    hitArea_ = area;
    Group::insert(hitArea_);
    content_->anchorX = content_->anchorY = 0;
    content_->name = "scrollView.content";
    Group::insert(content_);
    addTouchListener([this](TouchEvent& e) { return onTouch(e); });
}

ScrollView::~ScrollView() { detachFromClock(); }

// Works on a shared_ptr because the listener needs a weak reference, which a constructor could not
// supply. The weak capture keeps the engine from prolonging the view's life. A view that is
// already attached is left as it is, and without an engine scrollToPosition() jumps instead of
// animating.
void ScrollView::attachToClock(const std::shared_ptr<ScrollView>& view) {
    if (!view || view->engine_ || !Engine::exists()) return;
    Engine& engine = Engine::current();
    std::weak_ptr<ScrollView> weak = view;
    view->engine_ = &engine;
    view->frameListener_ = engine.addFrameListener([weak](const FrameEvent& e) {
        // The step is converted to seconds for the velocities, while the time stays in
        // milliseconds to match ScrollTo's start and duration.
        if (auto self = weak.lock()) self->update(e.frameMs / 1000.0, e.time);
    });
    view->onFinalize([weak] {
        if (auto self = weak.lock()) self->detachFromClock();
    });
}

// Runs from both the finalize handler and the destructor; clearing engine_ makes the second call
// harmless.
void ScrollView::detachFromClock() {
    // The stored pointer is only compared, not followed, until it proves to be the current engine,
    // since the one attached to may be gone.
    if (engine_ && Engine::exists() && &Engine::current() == engine_)
        engine_->removeListener(frameListener_);
    engine_ = nullptr;
    frameListener_ = 0;
}

// An explicit positive size wins; otherwise the content is measured on each call, so the range
// follows children as they change. Only the extent to the right of the content's origin counts.
double ScrollView::scrollWidth() const {
    if (scrollWidth_ > 0) return scrollWidth_;
    const Bounds b = content_->localBounds();
    return b.empty() ? 0 : std::max(0.0, b.xMax);
}

double ScrollView::scrollHeight() const {
    if (scrollHeight_ > 0) return scrollHeight_;
    const Bounds b = content_->localBounds();
    return b.empty() ? 0 : std::max(0.0, b.yMax);
}

// The most negative resting offset: a 300 wide view over 1000 wide content gives -700. Content
// smaller than the view gives 0, which leaves no room to scroll.
double ScrollView::minOffset(bool horizontal) const {
    return horizontal ? std::min(0.0, width() - scrollWidth())
                      : std::min(0.0, height() - scrollHeight());
}

double ScrollView::offset(bool horizontal) const {
    const Bounds clip = clipRect();
    return horizontal ? content_->x - clip.xMin : content_->y - clip.yMin;
}

void ScrollView::setOffset(bool horizontal, double value) {
    if (!std::isfinite(value)) return;
    const Bounds clip = clipRect();
    if (horizontal)
        content_->x = clip.xMin + value;
    else
        content_->y = clip.yMin + value;
}

Point ScrollView::getContentPosition() const { return {offset(true), offset(false)}; }

// Locking drops the drag and the fling but leaves a timed scroll running, because update() handles
// that before it tests the lock.
void ScrollView::setIsLocked(bool locked) {
    locked_ = locked;
    if (locked) {
        dragging_ = false;
        ax_.velocity = ay_.velocity = 0;
    }
}

bool ScrollView::isMoving() const {
    if (dragging_ || scrollTo_ || ax_.velocity != 0 || ay_.velocity != 0) return true;
    const double ox = offset(true), oy = offset(false);
    // Content beyond an edge counts as moving even at zero velocity, as the spring still has to
    // bring it back.
    return ox > 0 || ox < minOffset(true) || oy > 0 || oy < minOffset(false);
}

void ScrollView::scrollToPosition(ScrollToParams p) {
    ax_.velocity = ay_.velocity = 0;
    dragging_ = false;
    const Point from = getContentPosition();
    const Point to{p.x.value_or(from.x), p.y.value_or(from.y)};
    // Without a clock nothing would advance the animation, so the target is applied at once. The
    // negated test also sends a NaN time this way.
    if (!(p.time > 0) || !engine_) {
        scrollTo_.reset();
        if (p.x) setOffset(true, to.x);
        if (p.y) setOffset(false, to.y);
        if (p.onComplete) p.onComplete();
        return;
    }
    // Replaces a scroll in progress, whose onComplete is then not called. The target is not
    // clamped, so one outside the range is pulled to the edge once stepAxis() takes over.
    scrollTo_ = ScrollTo{from,
                         to,
                         engine_->millis(),
                         p.time,
                         p.x.has_value(),
                         p.y.has_value(),
                         std::move(p.onComplete)};
}

void ScrollView::takeFocus(const TouchEvent& event) {
    if (locked_) return;
    beginDrag(event);
    if (Engine::exists()) Engine::current().setFocus(this, event.id);
}

void ScrollView::beginDrag(const TouchEvent& e) {
    scrollTo_.reset();  // the finger wins; its onComplete is not called
    dragging_ = true;
    dragTouch_ = e.id;
    ax_ = {0, e.x, offset(true)};
    ay_ = {0, e.y, offset(false)};
    samples_.assign(1, {e.time, e.x, e.y});
}

void ScrollView::follow(const TouchEvent& e) {
    auto along = [&](bool horizontal, const Axis& axis, double finger) {
        // Measured from the drag's start rather than the previous event, so rounding and damping
        // do not build up. With bounce and a lower limit of -700, a raw 40 shows as 20 and a raw
        // -760 as -730.
        double raw = axis.offsetAtDragStart + (finger - axis.dragStart);
        const double lo = minOffset(horizontal);
        if (bounce_) {
            if (raw > 0)
                raw *= kRubberBand;
            else if (raw < lo)
                raw = lo + (raw - lo) * kRubberBand;
        } else {
            raw = std::clamp(raw, lo, 0.0);
        }
        setOffset(horizontal, raw);
    };
    if (!horizontalDisabled_) along(true, ax_, e.x);
    if (!verticalDisabled_) along(false, ay_, e.y);
    samples_.push_back({e.time, e.x, e.y});
    std::erase_if(samples_, [&](const Sample& s) { return s.time < e.time - kSampleWindowMs; });
}

bool ScrollView::onTouch(TouchEvent& e) {
    if (locked_) return false;
    switch (e.phase) {
        case TouchPhase::Began:
            beginDrag(e);
            if (Engine::exists()) Engine::current().setFocus(this, e.id);
            return true;
        case TouchPhase::Moved:
            if (!dragging_ || e.id != dragTouch_) return false;
            follow(e);
            return true;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            if (!dragging_ || e.id != dragTouch_) return false;
            follow(e);  // where the finger left
            dragging_ = false;
            // The fling carries on at the speed of the finger's last moments.
            const Sample* oldest = nullptr;
            for (const Sample& s : samples_)
                if (s.time >= e.time - kSampleWindowMs) {
                    oldest = &s;
                    break;
                }
            ax_.velocity = ay_.velocity = 0;
            // follow() has just added the release sample and dropped old ones. If the finger
            // rested for over 100 ms, that sample is the only one left, the times are equal and no
            // fling starts. Otherwise 60 units in 50 ms give 1200 units per second.
            if (oldest && e.time > oldest->time) {
                const double seconds = (e.time - oldest->time) / 1000;
                auto speed = [&](double d) {
                    const double v = d / seconds;
                    return std::isfinite(v) ? std::clamp(v, -kMaxSpeed, kMaxSpeed) : 0.0;
                };
                if (!horizontalDisabled_) ax_.velocity = speed(e.x - oldest->x);
                if (!verticalDisabled_) ay_.velocity = speed(e.y - oldest->y);
            }
            samples_.clear();
            return true;
        }
    }
    return false;
}

void ScrollView::stepAxis(bool horizontal, Axis& axis, double seconds) {
    double pos = offset(horizontal);
    const double lo = minOffset(horizontal);
    if (pos > 0 || pos < lo) {
        const double edge = pos > 0 ? 0 : lo;
        if (!bounce_) {
            pos = edge;
            axis.velocity = 0;
        } else {
            // Past an edge the content hangs on a critically damped spring: it slows,
            // turns and settles on the edge without swinging through it.
            const double x0 = pos - edge, v0 = axis.velocity, w = kSpring;
            // Exact solution for the step, so a long frame cannot make it unstable. From 40 units
            // out at rest, b is 960; after 1/60 s the decay is about 0.67, leaving 37.5 units and
            // a velocity near -257.
            const double b = v0 + w * x0, decay = std::exp(-w * seconds);
            const double x = (x0 + b * seconds) * decay;
            axis.velocity = (v0 - w * b * seconds) * decay;
            pos = edge + x;
            // The decay only approaches the edge, so without this snap isMoving() would stay true
            // long after the motion had become invisible.
            if (std::abs(x) < 0.5 && std::abs(axis.velocity) < 20) {
                pos = edge;
                axis.velocity = 0;
            }
        }
    } else if (axis.velocity != 0) {
        pos += axis.velocity * seconds;
        // Friction is the share of speed kept per 1/60 s, scaled to the real frame length: 0.95
        // over 1/30 s keeps 0.9025. Flings therefore slow alike at different frame rates.
        axis.velocity *= std::pow(friction_, seconds * 60);
        if (std::abs(axis.velocity) < kStopSpeed) axis.velocity = 0;
        if (!bounce_ && (pos > 0 || pos < lo)) {
            pos = std::clamp(pos, lo, 0.0);
            axis.velocity = 0;
        }
    }
    setOffset(horizontal, pos);
}

void ScrollView::update(double seconds, double nowMs) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    if (scrollTo_) {
        const ScrollTo& s = *scrollTo_;
        const double elapsed = nowMs - s.start;
        const double t =
            elapsed >= s.duration - 1e-6 ? 1 : std::clamp(elapsed / s.duration, 0.0, 1.0);
        const double k = easing::outQuad(t);
        if (s.moveX) setOffset(true, s.from.x + (s.to.x - s.from.x) * k);
        if (s.moveY) setOffset(false, s.from.y + (s.to.y - s.from.y) * k);
        if (t >= 1) {
            // The callback is moved out and the scroll cleared before the call, so that it can
            // start another scrollToPosition() without having it erased here.
            auto done = std::move(scrollTo_->onComplete);
            scrollTo_.reset();
            if (done) done();
        }
        return;
    }
    // While a finger holds the content, follow() alone sets the offset; stepping here would pull
    // against it.
    if (dragging_ || locked_) return;
    if (!horizontalDisabled_) stepAxis(true, ax_, seconds);
    if (!verticalDisabled_) stepAxis(false, ay_, seconds);
}

std::shared_ptr<ScrollView> newScrollView(Group* parent, const ScrollViewParams& params) {
    auto view = std::make_shared<ScrollView>(params);
    ScrollView::attachToClock(view);
    if (parent) parent->insert(view);
    return view;
}

}  // namespace eng
