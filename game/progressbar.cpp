/*
 * Builds the sliding progress bars and drives their fill. `create` assembles a bar from one of the
 * looks in `params`; a "forceegg" bar also gets the show, hide and redraw closures that the
 * `progressbar` methods of the same names reach through `listbar`. `setProgress` animates the fill
 * and times the marks along it, while `setMomentProgress` puts band, cap and marks in their final
 * state at once. Both first cancel what an earlier call left running, so the latest fraction
 * decides.
 */
#include "game/progressbar.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/controlquest.h"
#include "game/globals.h"
#include "game/imghelper_paths.h"
#include "game/reach.h"
#include "game/toolkit_support.h"

namespace ql {

namespace {

// The glow and the icon box share this x, so the icon sits in the middle of the rays.
constexpr double kGlowX = 252;
// With `positionY` at 102 a hidden bar waits at y -98.
constexpr double kHiddenLift = 200;  // how far above positionY a hidden bar waits
constexpr double kSlideMs = 1000;
constexpr double kFillMs = 500;
constexpr double kMarkMs = 200;

eng::Color rgb(double r, double g, double b) {
    return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1};
}

// Replaces a slide already under way, so a bar heads for one y at a time. The bar must be owned by
// a shared_ptr, because the transition is given `shared_from_this()`.
void slide(ProgressBar& bar, double y, std::function<void(eng::DisplayObject*)> done = {}) {
    auto& tr = eng::Engine::current().transitions();
    tr.cancel(&bar);
    eng::TransitionParams p;
    p.time = kSlideMs;
    p.props.y = y;
    p.onComplete = std::move(done);
    tr.to(bar.shared_from_this(), p);
}

}  // namespace

// Mark positions count from the bar's left end, not from the indent. A full "forceegg" band runs
// from x 25 to 235, a full "blocker" band from 0 to 274. The order of the marks matters, since
// `setProgress` treats the first one specially.
const std::map<std::string, ProgressLook>& progressbar::params() {
    static const std::map<std::string, ProgressLook> looks = {
        {"forceegg",
         {210,
          25,
          {{17, "circ_20"},
           {64, "flask_pb"},
           {110, "flask_pb"},
           {156, "flask_pb"},
           {202, "flask_pb"}},
          rgb(1, 0.3176, 0.5569),
          "form_pb"}},
        {"blocker",
         {274,
          0,
          {{54, "flask_pb"},
           {108, "flask_pb"},
           {162, "flask_pb"},
           {217, "flask_pb"},
           {280, "circ_20"}},
          rgb(1, 0.5176, 0.0039),
          "progressbarForm"}},
    };
    return looks;
}

// ---------------------------------------------------------------- fill

double ProgressBar::markLeft(size_t i) const { return marks[i]->x - marks[i]->width() / 2; }

// The flag flips when the change is asked for, not when the growth ends, so a repeated request
// leaves a running animation alone. The scale is set to 0.4 first because a finished `hideMark`
// leaves it at 0.2.
void ProgressBar::showMark(size_t i) {
    if (markShown_[i]) return;
    markShown_[i] = true;
    auto& m = marks[i];
    auto& tr = eng::Engine::current().transitions();
    tr.cancel(m.get());
    m->isVisible = true;
    m->xScale = m->yScale = 0.4;
    eng::TransitionParams p;
    p.time = kMarkMs;
    p.easing = eng::easing::inSine;
    p.props.xScale = 1;
    p.props.yScale = 1;
    tr.to(m, p);
}

void ProgressBar::hideMark(size_t i) {
    if (!markShown_[i]) return;
    markShown_[i] = false;
    auto& m = marks[i];
    auto& tr = eng::Engine::current().transitions();
    tr.cancel(m.get());
    eng::TransitionParams p;
    p.time = kMarkMs;
    p.easing = eng::easing::inSine;
    p.props.xScale = 0.2;
    p.props.yScale = 0.2;
    // The mark stays visible until it has shrunk; hiding it earlier would swallow the animation.
    p.onComplete = [](eng::DisplayObject* o) {
        if (o) o->isVisible = false;
    };
    tr.to(m, p);
}

void ProgressBar::showFill(bool on) {
    band->isVisible = on;
    if (cap) cap->isVisible = on;
}

// Fractions above 1 count as 1, so the band never outgrows its look. Example for "forceegg" at
// 0.5: `w1` is 210 * 0.5 = 105, `end` is 25 + 105 = 130, and the cap moves to 128.
void ProgressBar::setProgress(double fraction) {
    fraction = std::min(fraction, 1.0);
    const double w0 = band->width();
    const double w1 = look_.width * fraction;
    const double end = look_.indent + w1;
    if (fraction > 0) showFill(true);
    std::weak_ptr<ProgressBar> self = as<ProgressBar>();
    for (size_t i = 0; i < marks.size(); ++i) {
        const double left = markLeft(i);
        // An unchanged length would make the delay below divide by zero, so the marks then change
        // without waiting.
        const bool atOnce = w1 == w0;
        const double delay = atOnce ? 0 : (left - w0) / (w1 - w0) * 100;
        // The left edge is compared, not the centre: the last "blocker" mark is centred at 280,
        // past the full fill's end at 274, and is reached only if it is wider than 12.
        const bool passed = left < end && fraction != 0;
        // Cancelled before the check for an unchanged mark: a hidden mark may still have a timer
        // waiting to show it, and a lower fraction must stop that too.
        timer_remove(markTimers_[i]);
        markTimers_[i].reset();
        if (passed == markShown_[i]) continue;
        auto change = [this, i, passed] { passed ? showMark(i) : hideMark(i); };
        // A negative delay means the mark lies behind the starting point in the direction of
        // travel, for example at 40 when the band grows from 60 to 100, so there is nothing to
        // wait for.
        if ((passed && i == 0) || atOnce || delay < 0)
            change();
        else
            markTimers_[i] = timer_add(self, delay, change);
    }
    needProc = w1;
    auto& tr = eng::Engine::current().transitions();
    tr.cancel(band.get());
    eng::TransitionParams p;
    p.time = kFillMs;
    p.props.width = w1;
    tr.to(band, p);
    if (cap) {
        tr.cancel(cap.get());
        // The parameters are reused for their time, which keeps the cap in step with the band;
        // without clearing the width the cap would be stretched as well.
        p.props = {};
        p.props.x = end - 2;
        tr.to(cap, p);
    }
}

void ProgressBar::setMomentProgress(double fraction) {
    fraction = std::min(fraction, 1.0);
    auto& tr = eng::Engine::current().transitions();
    // The cap moves with the band: a slide still under way would carry it off again.
    tr.cancel(band.get());
    if (cap) tr.cancel(cap.get());
    const double end = look_.indent + look_.width * fraction;
    band->setWidth(look_.width * fraction);
    if (cap) cap->x = end - 2;
    if (fraction != 0) {
        showFill(true);
    } else if (cap) {
        cap->isVisible = false;
    }
    for (size_t i = 0; i < marks.size(); ++i) {
        const bool on = markLeft(i) < end && fraction != 0;
        timer_remove(markTimers_[i]);
        markTimers_[i].reset();
        tr.cancel(marks[i].get());
        // A cancelled growth or shrink leaves a size in between, so the scale is reset along with
        // the visibility.
        marks[i]->xScale = marks[i]->yScale = 1;
        marks[i]->isVisible = on;
        markShown_[i] = on;
    }
}

// ---------------------------------------------------------------- the component

std::shared_ptr<ProgressBar> progressbar::create(const sheetList& sheets, eng::Group* group,
                                                 const std::optional<std::string>& name) {
    const std::string lookName = name.value_or("forceegg");
    auto found = params().find(lookName);
    if (found == params().end()) {
        eng::log("ERROR: progressbar: no look \"" + eng::printable(lookName) + "\"");
        return nullptr;
    }
    const ProgressLook& look = found->second;
    auto& ih = tk::ih();
    auto& tr = eng::Engine::current().transitions();

    auto bar = std::make_shared<ProgressBar>();
    bar->look_ = look;
    bar->sheets_ = sheets;
    bar->body = eng::make<eng::Group>(bar.get());
    eng::Group* body = bar->body.get();

    bar->glow = createRayEffect("ray_progresbar", sheets, 12, 1, eng::BlendMode::Add);
    body->insert(bar->glow);
    bar->glow->x = kGlowX;
    bar->glow->fill = rgb(1, 1, 0.2196);
    {
        eng::TransitionParams p;
        p.time = 12000;
        // A full turn ends at the angle it began with, so repeated turns join without a jump.
        p.props.rotation = 360;
        p.iterations = 0;
        tr.to(bar->glow, p);
    }

    bar->form = ih.findInSheets(look.form, sheets, 0, 0, body);
    if (bar->form) bar->form->anchorY = 0.5;

    bar->band = eng::make<eng::Rect>(body, 0, 8);
    // Anchored at its left end, so a growing width extends the band to the right only.
    bar->band->anchorX = 0;
    bar->band->anchorY = 0.5;
    bar->band->x = look.indent;
    bar->band->fill = look.color;
    bar->band->isVisible = false;

    bar->cap = ih.findInSheets("pbcap", sheets, 0, 0, body);
    if (bar->cap) {
        bar->cap->anchorY = 0.5;
        bar->cap->x = look.indent - 2;
        bar->cap->fill = look.color;
        bar->cap->isVisible = false;
    }

    bar->iconBox = eng::make<eng::Rect>(body, 65, 65);
    bar->iconBox->anchorX = bar->iconBox->anchorY = 0.5;
    bar->iconBox->x = kGlowX;
    bar->iconBox->isVisible = false;

    for (const auto& m : look.marks) {
        auto img = ih.findInSheets(m.frame, sheets, 0, 0, body);
        if (!img) continue;  // logged by the lookup
        img->anchorX = img->anchorY = 0.5;
        img->x = m.x;
        img->fill = look.color;
        img->isVisible = false;
        bar->marks.push_back(img);
    }
    // Sized after the loop, because a mark without a picture is skipped: the indexes follow
    // `bar->marks`, not `look.marks`.
    bar->markShown_.assign(bar->marks.size(), false);
    bar->markTimers_.resize(bar->marks.size());

    // Placed by its centre once: the turning glow must not move it afterwards.
    eng::Bounds b = body->localBounds();
    if (!b.empty()) {
        // Example: bounds from -10 to 290 have their centre at 140, so the body moves to x -140.
        body->x = -(b.xMin + b.width() / 2);
        body->y = -(b.yMin + b.height() / 2);
    }
    const auto& screen = eng::Engine::current().screen();
    bar->x = screen.contentWidth / 2 + 18;
    bar->positionY = getYOffset() + 102;
    if (group) group->insert(bar);
    if (!name) return bar;

    bar->y = bar->positionY - kHiddenLift;
    bar->state = "hide";
    // A second bar of the same name takes the first one's place in the list.
    listbar[*name] = bar;
    if (*name != "forceegg") return bar;

    // The closures are stored in the bar itself, so capturing a shared_ptr would make the bar keep
    // itself alive.
    ProgressBar* raw = bar.get();
    bar->setIcon = [raw](const std::string& frame) {
        if (raw->icon) raw->icon->removeSelf();
        raw->icon = tk::ih().findInSheets(frame, raw->sheets_, 0, 0, raw->body.get());
        if (raw->icon) IhLayout::moveToCenter(raw->icon, raw->iconBox);
    };
    bar->show = [raw] {
        slide(*raw, raw->positionY);
        raw->state = "show";
    };
    bar->hide = [raw] {
        slide(*raw, raw->positionY - kHiddenLift);
        raw->state = "hide";
    };
    bar->redraw = [raw] {
        std::optional<std::string> egg;
        // Without the ether module the fill stays where it is.
        double fraction = raw->band->width() / raw->look_.width;
        if (hasRegistry()) {
            if (const auto* fe = eng::getObject(gameSettings(), "forceegg"))
                egg = eng::getString(*fe, "n_egg");
            if (!egg) egg = catalogue().getOpenEggName();
            if (auto* ether = reach(R().controlquest)) fraction = ether->getProcent();
        }
        auto apply = [raw, egg, fraction] {
            if (egg) raw->setIcon(*egg + "_mini");
            raw->setMomentProgress(fraction);
        };
        // A shown bar leaves the screen first and changes its icon and fill while out of sight; a
        // hidden one changes at once and slides in. The egg and fraction are those read at the
        // call, not at the end of the slide.
        if (raw->state == "show") {
            slide(*raw, raw->positionY - kHiddenLift, [raw, apply](eng::DisplayObject*) {
                apply();
                slide(*raw, raw->positionY);
            });
        } else {
            apply();
            slide(*raw, raw->positionY);
        }
        raw->state = "show";
    };
    return bar;
}

void progressbar::show(const std::string& name) {
    auto it = listbar.find(name);
    // The state changes when a slide starts, so a second call during the slide does nothing, while
    // the opposite call turns the bar round.
    if (it == listbar.end() || !it->second->show || it->second->state != "hide") return;
    it->second->show();
}

void progressbar::hide(const std::string& name) {
    auto it = listbar.find(name);
    if (it == listbar.end() || !it->second->hide || it->second->state != "show") return;
    it->second->hide();
}

void progressbar::redraw(const std::string& name) {
    auto it = listbar.find(name);
    if (it == listbar.end() || !it->second->redraw) return;
    it->second->redraw();
}

}  // namespace ql
