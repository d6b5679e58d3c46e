#pragma once
// A clipped view over a larger content group that the finger scrolls:
// dragging moves the content, a fling carries on with momentum, and content
// pulled past an edge springs back. Offsets follow the usual convention:
// (0, 0) shows the content's top-left corner; scrolling right or down makes
// them negative.
//
// Objects inside may take a touch themselves (press buttons); such an object
// hands a touch in progress to the view with takeFocus(), after which the
// gesture scrolls the view.

#include <functional>
#include <memory>
#include <optional>

#include "engine/display/object.h"

namespace eng {

class Engine;

struct ScrollViewParams {
    double left = 0, top = 0;  // top-left corner in the parent
    double width = 0, height = 0;
    double scrollWidth = 0, scrollHeight = 0;  // 0: the content's own extent
    bool horizontalScrollDisabled = false;
    bool verticalScrollDisabled = false;
    bool isBounceEnabled = true;  // false: the content stops hard at the edges
    bool isLocked = false;
    double friction = 0.972;  // share of the fling speed kept per 1/60 s
};

struct ScrollToParams {
    std::optional<double> x, y;  // target offsets; an absent axis stays
    double time = 400;           // ms; 0 jumps
    std::function<void()> onComplete;
};

class ScrollView : public Container {
public:
    explicit ScrollView(const ScrollViewParams& params);
    ~ScrollView() override;

    // The group that scrolls; insert content here (or through insert()).
    Group& content() { return *content_; }
    const GroupPtr& contentPtr() const { return content_; }
    void insert(const ObjectPtr& object) { content_->insert(object); }

    Point getContentPosition() const;
    void scrollToPosition(ScrollToParams params);

    void setScrollWidth(double w) { scrollWidth_ = w; }
    void setScrollHeight(double h) { scrollHeight_ = h; }
    double scrollWidth() const;
    double scrollHeight() const;
    void setIsLocked(bool locked);
    bool isLocked() const { return locked_; }
    void setHorizontalScrollDisabled(bool disabled) { horizontalDisabled_ = disabled; }
    void setVerticalScrollDisabled(bool disabled) { verticalDisabled_ = disabled; }

    // Takes over a touch that an object inside began: the rest of the gesture scrolls
    // the view from where the finger is now, without a jump.
    void takeFocus(const TouchEvent& event);

    // True while a finger drags, a fling runs, content springs back or a scroll-to runs.
    bool isMoving() const;

    // Advances momentum, spring-back and scroll-to by one frame (the engine clock calls it).
    void update(double seconds, double nowMs);

    // Hooks the view to the current engine's frames (newScrollView does it).
    static void attachToClock(const std::shared_ptr<ScrollView>& view);

private:
    struct Axis {
        double velocity = 0;  // units per second
        double dragStart = 0, offsetAtDragStart = 0;
    };
    struct Sample {
        double time, x, y;
    };
    struct ScrollTo {
        Point from, to;
        double start, duration;
        bool moveX, moveY;
        std::function<void()> onComplete;
    };

    bool onTouch(TouchEvent& event);
    void beginDrag(const TouchEvent& event);
    // Moves the content with the finger during a drag.
    void follow(const TouchEvent& event);
    // Offset range of one axis: [min, 0].
    double minOffset(bool horizontal) const;
    double offset(bool horizontal) const;
    void setOffset(bool horizontal, double value);
    void stepAxis(bool horizontal, Axis& axis, double seconds);
    void detachFromClock();

    GroupPtr content_;
    ObjectPtr hitArea_;
    double scrollWidth_, scrollHeight_;
    bool horizontalDisabled_, verticalDisabled_, bounce_, locked_;
    double friction_;
    Axis ax_, ay_;
    bool dragging_ = false;
    int dragTouch_ = -1;
    std::vector<Sample> samples_;
    std::optional<ScrollTo> scrollTo_;
    Engine* engine_ = nullptr;
    int frameListener_ = 0;
};

// A scroll view inserted into `parent` (when given) at params.left, params.top.
std::shared_ptr<ScrollView> newScrollView(Group* parent, const ScrollViewParams& params);

}  // namespace eng
