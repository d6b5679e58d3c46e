#pragma once
// The field's horizontal scrolling: the meadow with the current tree spot lies at the right end of
// the field, the forest of grown trees stretches to the left. A drag on the current spot pulls a
// rubber band (half the finger's way) that snaps back; a longer drag, or any drag away from the
// spot, follows the finger; a quick release flings the field with inertia. The first plan moves at
// twice the field's speed. Away from the spot the forest back button takes the drum's slot and
// brings the view back. Field objects (forest trees, houses) tell a tap from a drag through
// `appendTouch`.
//
// The range's right end is read from the ground layer at every use, so it grows as strips are
// added after a grown tree.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/events.h"
#include "engine/display/object.h"
#include "game/links_listing.h"
#include "game/ql.h"

namespace ql {

struct SheetEntry;
using sheetList = std::vector<SheetEntry>;

struct FieldScrollParams {
    std::shared_ptr<eng::Group> scrollGroup;      // the field: its x is the scroll position
    std::shared_ptr<eng::Group> scrollInterface;  // moves with the field
    std::shared_ptr<eng::Group> bg_1_plan;        // the first plan, at twice the field's x
    std::shared_ptr<eng::Group> glade_group;      // the strips: its width fixes the range
    std::shared_ptr<eng::Group> front_group;      // the back button
    std::shared_ptr<eng::Group> blockwindow;      // the touch blocker
    std::shared_ptr<const sheetList> sheets;
    double window = 772;  // the view width of the range: content width + 4
};

class fieldscroll : public std::enable_shared_from_this<fieldscroll> {
public:
    static constexpr double porog = 10;         // a drag moves the field past this
    static constexpr double kFollowPast = 140;  // a drag longer than this leaves the spot
    static constexpr double kForestPast = 100;  // beyond R + this the view is in the forest
    static constexpr double kStepMax = 30;      // follow mode's most per frame
    static constexpr double kFlingMs = 300;     // a release sooner than this flings
    static constexpr double kDecay = 0.972;     // inertia per frame
    static constexpr double kTapLockMs = 5000;  // a tapped field object ignores touches
    static constexpr double kObjectSlop = 20;   // a field object's tap slop

    struct SpeedScroll {
        std::optional<double> speed, prevTime;
    };
    struct ParamsFone {
        double speedonebg = 2;
        bool cursorFocus = true;
        bool gameWindowFocus = true;
        SpeedScroll speedScroll;
    };

    // The initial position, the back button, the touch blocker and the field's touch listener.
    void init(const FieldScrollParams& params);

    // The right end R: at x = R the current spot is in view.
    double rightEnd() const;
    double x() const;
    // The field, the interface layer and the first plan to a field position.
    void set_x_scroll(double x);

    void scrollToEnd();
    void scroll_to_max_right();
    void setFrame();
    void visibleBtnBack();
    void invisibleBtnBack();
    // Tap versus drag for a field object; a tap runs `onTap`.
    void appendTouch(const std::shared_ptr<eng::DisplayObject>& object,
                     std::function<void()> onTap);
    // Units per ms, within -2 and 2; a gesture of 0 ms has no speed and counts as 0.
    static double generateSpeedScroll(double dx, double dt);

    // The field's touch listener and the per-frame step.
    bool touchScroll(eng::TouchEvent& e);
    void drawFrame(const eng::FrameEvent& e);
    bool frameRegistered() const;

    double needX = 0;
    double x_start_group = 0;
    ParamsFone paramsfone;
    std::shared_ptr<eng::DisplayObject> backscroll;
    double xStart = 0, xEnd = 0;  // the back button's centre shown and hidden
    std::string state = "invisible";
    std::shared_ptr<eng::Rect> blocker;
    // Whether `scrollToEnd` is moving the field.
    bool returning() const { return returning_; }

private:
    void setBoth(double x);
    void checkBackButton();
    void removeFrame();

    FieldScrollParams p_;
    EnterFramePtr frame_;
    // The start time of each gesture the field receives, by touch id.
    std::map<int, double> gestureStart_;
    bool returning_ = false;
};

// The field scrolling of the running main scene, as the global operations reach it.
std::shared_ptr<fieldscroll> currentFieldScroll();
void setCurrentFieldScroll(const std::shared_ptr<fieldscroll>& scroll);
// The view back to the current spot; and that only when the field is away from it.
void scrollToEnd();
void scroll_to_max_right();

}  // namespace ql
