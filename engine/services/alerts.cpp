/*
 * Keeps the queue of open alerts and, on the desktop, draws the oldest as a panel on the stage.
 * show() only appends; the frame's update() first spends planned answers on the alerts already
 * open, then hands what is left to present(), which builds the overlay or keeps it in front.
 * Button taps, keys and planned answers all end in the virtual answer(), so on the desktop the
 * overlay goes before the listener runs.
 */
#include "engine/services/alerts.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/display/assets.h"
#include "engine/display/object.h"
#include "engine/display/screen.h"
#include "engine/services/host.h"

namespace eng {

void ScriptedAlerts::show(PendingAlert alert) {
    log("ALERT: " + alert.title + " | " + alert.text);
    open_.push_back(std::move(alert));
}

// The alert leaves the queue before its listener is called, so a listener may show or answer
// another alert without disturbing this one.
bool ScriptedAlerts::answer(int button) {
    if (open_.empty()) return false;
    auto a = std::move(open_.front());
    open_.erase(open_.begin());
    // The label serves the log alone: 0 or a number past the last button logs no label, yet
    // reaches the listener unchanged.
    std::string label = button >= 1 && static_cast<size_t>(button) <= a.buttons.size()
                            ? " (" + a.buttons[static_cast<size_t>(button) - 1] + ")"
                            : "";
    log("alert \"" + a.title + "\" answered: " + std::to_string(button) + label);
    if (a.listener) a.listener(button);
    return true;
}

void ScriptedAlerts::update() {
    // Only the alerts open now: one that an answer opens waits for the next frame.
    size_t ready = open_.size();
    // With two alerts open and three answers planned, two are used and the third stays queued for
    // an alert of a later frame.
    while (!planned_.empty() && ready > 0) {
        int button = planned_.front();
        planned_.pop_front();
        --ready;
        answer(button);
    }
    // A listener may itself have answered further alerts, so the count is capped at what is still
    // open.
    if (ready > 0) present(std::min(ready, open_.size()));
}

// --- desktop ---

struct DesktopAlerts::Overlay {
    GroupPtr group;
    // The visible area it was laid out for: a resized window lays it out again.
    double originX = 0, originY = 0, width = 0, height = 0;
};

DesktopAlerts::DesktopAlerts(ServiceHost& h) : host_(h) {}

// The button listeners on the stage hold a pointer to this object, so the overlay has to leave the
// stage with it.
DesktopAlerts::~DesktopAlerts() { removeOverlay(); }

Group* DesktopAlerts::overlay() const { return overlay_ ? overlay_->group.get() : nullptr; }

void DesktopAlerts::removeOverlay() {
    if (overlay_ && overlay_->group) overlay_->group->removeSelf();
    overlay_.reset();
}

bool DesktopAlerts::answer(int button) {
    // The overlay always shows the oldest alert, the one answered.
    removeOverlay();
    return ScriptedAlerts::answer(button);
}

void DesktopAlerts::update() {
    ScriptedAlerts::update();
    // present() does nothing while no alert is open, so an overlay still held then is dropped
    // here.
    if (open().empty()) removeOverlay();
}

bool DesktopAlerts::key(const std::string& key) {
    if (open().empty()) return false;
    // Read before answering, since answer() takes the alert out of the queue. With three buttons
    // Return answers 1 and back answers 3; without buttons both answer 0.
    const size_t buttons = open().front().buttons.size();
    if (key == "return") answer(buttons > 0 ? 1 : 0);
    if (key == "back") answer(static_cast<int>(buttons));
    return true;
}

void DesktopAlerts::present(size_t count) {
    if (count == 0 || open().empty()) return;
    const Screen& s = host_.screen;
    // An overlay taken off the stage elsewhere, or laid out for another visible area, is dropped
    // here and rebuilt further down in the same call.
    if (overlay_ && (overlay_->group->removed() || overlay_->originX != s.screenOriginX ||
                     overlay_->originY != s.screenOriginY || overlay_->width != s.visibleWidth ||
                     overlay_->height != s.visibleHeight))
        removeOverlay();
    Group* stage = &host_.stage;
    if (overlay_) {
        // Whatever the game put on the stage since stays beneath the alert.
        if (stage->numChildren() > 0 && stage->child(stage->numChildren() - 1) != overlay_->group)
            overlay_->group->toFront();
        return;
    }
    const PendingAlert& a = open().front();
    const std::string font = Fonts::fallbackFont();
    auto ov = std::make_unique<Overlay>();
    ov->originX = s.screenOriginX;
    ov->originY = s.screenOriginY;
    ov->width = s.visibleWidth;
    ov->height = s.visibleHeight;
    ov->group = newGroup(stage);
    ov->group->name = "alert";
    Group* g = ov->group.get();
    // Far beyond the window, so no touch reaches the game beneath, also after a resize.
    auto cover = newRect(g, -4000, -4000, s.contentWidth + 8000, s.contentHeight + 8000);
    cover->setFillColor(0, 0, 0);
    cover->alpha = 0.6;
    cover->addTouchListener([](TouchEvent&) { return true; });

    // The panel keeps 30 units free on each side up to a width of 640: a visible width of 600
    // gives 540, one of 1000 gives 640.
    const double pw = std::min(s.visibleWidth - 60, 640.0), pad = 36;
    const double x0 = s.screenOriginX + (s.visibleWidth - pw) / 2;
    // Created before the texts so that it lies beneath them; the height of 10 is provisional, as
    // the real one depends on how the texts wrap.
    auto panel = newRoundedRect(g, 0, 0, pw, 10, 24);
    panel->anchorX = panel->anchorY = 0;
    panel->setFillColor(1, 1, 1);
    auto title = newText(g, a.title, 0, 0, font, 40, pw - 2 * pad, TextAlign::Center);
    auto text = newText(g, a.text, 0, 0, font, 30, pw - 2 * pad, TextAlign::Center);
    for (const auto& t : {title, text}) {
        t->anchorX = t->anchorY = 0;
        t->setFillColor(0.1f, 0.1f, 0.14f);
    }
    std::vector<std::string> labels = a.buttons;
    // An alert without buttons still needs one to be closed; it answers "no button".
    const bool none = labels.empty();
    if (none) labels.push_back("Ok");
    const double gap = 20, bh = 90;
    const double n = static_cast<double>(labels.size());
    // Two buttons on a 640 panel get (640 - 72 - 20) / 2 = 274 each; the second starts 330 from
    // the panel's left edge and ends at 604, leaving the padding of 36.
    const double bw = (pw - 2 * pad - (n - 1) * gap) / n;
    const double h = pad + title->height() + 20 + text->height() + 40 + bh + pad;
    // A panel taller than the window starts 20 below the visible top instead of above it, so the
    // title stays in view.
    const double y0 = s.screenOriginY + std::max(20.0, (s.visibleHeight - h) / 2);
    panel->x = x0;
    panel->y = y0;
    panel->setHeight(h);
    title->x = x0 + (pw - title->width()) / 2;
    title->y = y0 + pad;
    text->x = x0 + (pw - text->width()) / 2;
    text->y = title->y + title->height() + 20;
    for (size_t i = 0; i < labels.size(); ++i) {
        auto button = newGroup(g);
        button->name = "alert button " + std::to_string(i + 1);
        button->x = x0 + pad + static_cast<double>(i) * (bw + gap);
        button->y = y0 + h - pad - bh;
        auto ground = newRoundedRect(button.get(), 0, 0, bw, bh, 20);
        ground->anchorX = ground->anchorY = 0;
        ground->setFillColor(0.08f, 0.3f, 0.68f);
        auto label = newText(button.get(), labels[i], 0, 0, font, 32);
        label->anchorX = label->anchorY = 0;
        label->setFillColor(1, 1, 1);
        // A label that is too wide shrinks evenly to leave 8 units on each side: at a button width
        // of 274, one 516 wide is scaled by 0.5. The centring below therefore uses the scaled
        // size.
        if (label->width() > bw - 16) label->xScale = label->yScale = (bw - 16) / label->width();
        label->x = (bw - label->width() * label->xScale) / 2;
        label->y = (bh - label->height() * label->yScale) / 2;
        const int answerWith = none ? 0 : static_cast<int>(i) + 1;
        // Only the end of a touch answers, but every phase is consumed.
        ground->addTouchListener([this, answerWith](TouchEvent& t) {
            if (t.phase == TouchPhase::Ended && !open().empty()) answer(answerWith);
            return true;
        });
    }
    overlay_ = std::move(ov);
}

}  // namespace eng
