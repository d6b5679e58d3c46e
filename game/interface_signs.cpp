// The HUD's short-lived signs: badges, info bubbles, speech bubbles, the text plate, the hint board
// with the old man, and the one-shot effect.
#include <algorithm>
#include <cmath>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/artifacts.h"
#include "game/constdata.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_layout.h"
#include "game/interface.h"
#include "game/modules.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/toolkit_support.h"

namespace ql {

namespace {

eng::Engine& engine() { return eng::Engine::current(); }
eng::Transitions& transitions() { return engine().transitions(); }

colorList fractions(const rgb255& c) { return {c[0] / 255, c[1] / 255, c[2] / 255}; }

std::string fontName(const std::string& fnt) { return "res/fonts/" + fnt + ".fnt"; }

// Grows from 0.1 to 1 in 180 ms with an overshoot.
void popIn(const eng::ObjectPtr& o, std::function<void(eng::DisplayObject*)> done = {}) {
    // Nothing here stops an earlier transition, so each caller in this file cancels those on the
    // object first; two animations would otherwise write the same scale.
    o->xScale = o->yScale = 0.1;
    transitions().to(o, {.time = 180,
                         .easing = eng::easing::outBack,
                         .props = {.xScale = 1, .yScale = 1},
                         .onComplete = std::move(done)});
}

// Moves the anchors and shifts the object so it stays where it is on the screen.
void moveAnchors(eng::DisplayObject& o, double ax, double ay) {
    // The bounds are taken at the object's current scale, so callers put the scale at 1 before the
    // call. With a width of 560 and anchorX going from 0.5 to 0, x moves by 560 * (0 - 0.5) =
    // -280.
    const auto b = o.contentBounds();
    o.x += b.width() * (ax - o.anchorX);
    o.y += b.height() * (ay - o.anchorY);
    o.anchorX = ax;
    o.anchorY = ay;
}

}  // namespace

// ---------------------------------------------------------------- badges

void alarmBadge::setSize(double width) {
    if (group) group->xScale = group->yScale = 1;
    if (frame) frame->xScale = frame->yScale = width / 150;
}

// Badges form a pool. An entry whose weak owner no longer locks is free, either because its button
// is gone or because hideAlarm let go of it. The loop runs over the whole list before a free entry
// is used, since a later entry may already belong to this button.
void interface::showAlarm(const AlarmParams& params) {
    const auto& button = params.p;
    if (!button || !button->rectangle) return;
    std::shared_ptr<alarmBadge> badge;
    for (const auto& a : alarms) {
        auto owner = a->p.lock();
        if (owner == button) return;  // one badge per button
        if (!owner && !badge) badge = a;
    }
    if (!badge) {
        badge = std::make_shared<alarmBadge>();
        badge->group = eng::newGroup();
        badge->group->name = "alarm";
        badge->frame = frame("alarm", badge->group.get());
        if (badge->frame) badge->frame->anchorX = badge->frame->anchorY = 0.5;
        badge->group->isVisible = false;
        alarms.push_back(badge);
    }
    // A free badge can still be shrinking if its button was destroyed during hideAlarm. Left
    // running, that transition would end by hiding the badge and clearing its new owner.
    transitions().cancel(badge->group.get());
    badge->setSize(button->rectangle->width());
    // A null group falls back to the button's own parent. With neither, the method leaves before p
    // is set, so the badge stays free in the pool.
    eng::Group* into = params.group ? params.group : button->parent();
    if (!into) return;
    into->insert(badge->group);
    if (params.position) {
        badge->group->x = params.position->x;
        badge->group->y = params.position->y;
    } else {
        // Its top edge on the rectangle's top edge, its right edge on the rectangle's right edge.
        badge->group->x = badge->group->y = 0;
        IhLayout::moveFromTop(badge->group, 0, button->rectangle);
        IhLayout::moveFromRight(badge->group, badge->group->contentBounds().width(),
                                button->rectangle);
    }
    // The owner is set before the call for the main button below. A repeated request for a button
    // that already has its badge then stops at the check in the loop, which also ends the
    // recursion.
    badge->p = button;
    badge->group->isVisible = true;
    popIn(badge->group);
    // A badge on a button folded into the closed drop-down shows on its main button too.
    if (other_btns && !other_btns->state && other_btns->main_btn && other_btns->holds(button.get()))
        showAlarm({.p = other_btns->main_btn});
}

void interface::hideAlarm(const std::shared_ptr<hudButton>& button) {
    // This check matters for more than safety of access: a free badge locks to null too, so a null
    // button would match every free entry in the loop.
    if (!button) return;
    for (const auto& a : alarms) {
        if (a->p.lock() != button) continue;
        // It still belongs to the button until the shrink ends.
        std::weak_ptr<alarmBadge> weak = a;
        // Stops the growth if the badge is still popping in, so that growing and shrinking do not
        // compete for the scale. The copy that showAlarm puts on a drop-down's main button is a
        // badge of its own and needs its own call.
        transitions().cancel(a->group.get());
        transitions().to(a->group, {.time = 120,
                                    .props = {.xScale = 0.1, .yScale = 0.1},
                                    .onComplete = [weak](eng::DisplayObject*) {
                                        if (auto b = weak.lock()) {
                                            b->group->isVisible = false;
                                            b->p.reset();
                                        }
                                    }});
    }
}

// ---------------------------------------------------------------- info bubbles

void infoBubble::setContent(const infoContent& source, double width) {
    auto hud = hud_.lock();
    // The last shrink left the group at 0.1, so full scale is restored before anything is laid
    // out. The circle follows the button: a width of 80 gives 80 / 160 = 0.5.
    group->xScale = group->yScale = 1;
    if (circle) circle->xScale = circle->yScale = width / 160;
    if (content) content->removeSelf();
    content.reset();
    if (const auto* s = std::get_if<infoSource>(&source)) {
        auto g = eng::newGroup(group.get());
        auto icon = hud ? hud->frame(s->ic, g.get()) : nullptr;
        auto text = tk::fontText("+" + std::to_string(s->count), fontName(s->fnt),
                                 fractions(s->color), g.get());
        // Centres the text under the icon: with an icon 60 wide and text 40 wide, the text starts
        // 10 to the right of the icon's x. Without an icon the text stays where it was created.
        if (icon) {
            text->x = icon->x + (icon->width() - text->width()) / 2;
            text->y = icon->y + icon->height();
        }
        content = g;
    } else if (const auto* o = std::get_if<eng::ObjectPtr>(&source); o && *o) {
        group->insert(*o);
        content = *o;
    }
    if (content && circle) IhLayout::moveToCenter(content, circle);
}

// Picks whichever of the two buttons is nearer to the point and shows "+1" with the icon on it.
// The distance uses content coordinates, so the point must be in them as well. With distances of
// 300 to booster and 150 to eggs, eggs gets the bubble; on a tie booster keeps it, being tested
// first.
void interface::showArrivalBadge(const std::string& icon, eng::Point at) {
    std::shared_ptr<hudButton> best;
    double bestDistance = 0;
    for (const auto& b : {btns.booster, btns.eggs}) {
        // A button without a parent is passed over because the bubble is inserted into that
        // parent.
        if (!b || !b->parent()) continue;
        const eng::Point p = b->localToContent(0, 0);
        const double d = std::hypot(p.x - at.x, p.y - at.y);
        if (!best || d < bestDistance) best = b, bestDistance = d;
    }
    if (!best) return;
    // x and y are the button's own coordinates, which fit here because the bubble goes into the
    // same parent.
    showInfoInButton(best, best->parent(),
                     infoSource{.ic = icon, .count = 1, .color = {0, 186, 175}}, best->x, best->y);
}

// The id is looked up in the element table to get its small image; an id that is not there shows
// nothing.
void interface::showElementBadge(const std::string& element) {
    if (!artifact) return;
    for (const auto& e : artifacts::elements())
        if (e.id == element) artifact->showItem(e.img_small, 1);
}

// Each parent has at most one bubble. The search prefers the one it already owns, then the first
// free one, then a new one. A second call during the display therefore replaces the content and
// starts the timing again, without the queue that showBubble uses.
void interface::showInfoInButton(const eng::ObjectPtr& parent, eng::Group* into,
                                 const infoContent& content, double x, double y) {
    if (!parent || !into) return;
    std::shared_ptr<infoBubble> bubble, spare;
    for (const auto& b : infoBtn) {
        auto owner = b->p.lock();
        if (owner == parent) {
            bubble = b;
            break;
        }
        if (!owner && !spare) spare = b;
    }
    if (!bubble) bubble = spare;
    if (!bubble) {
        bubble = std::make_shared<infoBubble>();
        bubble->hud_ = weak_from_this();
        bubble->group = eng::newGroup();
        bubble->group->name = "infoBubble";
        bubble->circle = frame("circ_1", bubble->group.get());
        if (bubble->circle) bubble->circle->anchorX = bubble->circle->anchorY = 0.5;
        bubble->group->isVisible = false;
        infoBtn.push_back(bubble);
    }
    into->insert(bubble->group);
    // The bubble may be growing, waiting or shrinking for an earlier call. If that chain went on,
    // its end would hide the new content and release the owner.
    transitions().cancel(bubble->group.get());
    bubble->p = parent;
    // The parent's width sets the circle's size, and the group is back at scale 1 before popIn
    // starts it from 0.1.
    bubble->setContent(content, parent->width());
    bubble->group->x = x;
    bubble->group->y = y;
    bubble->state = true;
    bubble->group->isVisible = true;
    std::weak_ptr<infoBubble> weak = bubble;
    // The bubble lives for 180 ms of growth, 1200 ms of rest and 120 ms of shrinking, 1.5 s in
    // all. Each step holds a weak pointer, so the running animation does not keep the bubble
    // alive.
    popIn(bubble->group, [weak](eng::DisplayObject*) {
        auto b = weak.lock();
        if (!b) return;
        transitions().to(b->group, {.time = 120,
                                    .delay = 1200,
                                    .props = {.xScale = 0.1, .yScale = 0.1},
                                    .onComplete = [weak](eng::DisplayObject*) {
                                        auto me = weak.lock();
                                        if (!me) return;
                                        me->group->isVisible = false;
                                        if (me->content) me->content->removeSelf();
                                        me->content.reset();
                                        me->state = false;
                                        // Clearing the owner is what returns the bubble to the
                                        // pool, so it comes after the content has been removed.
                                        me->p.reset();
                                    }});
    });
    // The bubble has just been inserted on the same button, so that button's alarm badge is raised
    // again to stay visible.
    for (const auto& a : alarms)
        if (a->p.lock() == parent) a->group->toFront();
}

// ---------------------------------------------------------------- speech bubbles

const std::map<std::string, speechBubble::Style, std::less<>>& speechBubble::params() {
    static const std::map<std::string, Style, std::less<>> styles = {
        {"daily", {{255, 255, 255}, {255, 186, 0}, {255, 255, 255}}},
        {"weekly", {{255, 255, 255}, {255, 252, 236}, {238, 134, 0}}},
        {"achive", {{255, 255, 255}, {129, 189, 36}, {255, 255, 255}}},
    };
    return styles;
}

void speechBubble::setSide(const std::string& side) {
    if (side == "right") {
        group->anchorX = 1;
        group->xScale = -1;
    } else {
        group->anchorX = 0;
        group->xScale = 1;
    }
}

void speechBubble::setText(const eng::ObjectPtr& content, const std::string& style,
                           const std::string& side) {
    // A reused bubble comes back from hide at scale 0.1, so the scale is restored before the
    // ground is fitted to the content.
    group->xScale = group->yScale = 1;
    if (content) {
        ground->updateContent(content, true);
        content->x += 5;
    }
    // An unknown style leaves the ground with the colours it already has, which on a reused bubble
    // are those of the message before.
    auto it = params().find(style);
    if (it != params().end()) ground->set_color(it->second.border, it->second.ground);
    setSide(side);
}

void speechBubble::hide() {
    // Dropped at once, not at the end of the shrink, so that another touch during those 120 ms
    // does not start hide again; the touch listener tests it.
    state = false;
    // The bubble object is reused, so a timer left from this message could fire during the next
    // one and close it early.
    tk::timer_remove(hideTimer_);
    hideTimer_.reset();
    transitions().cancel(group.get());
    // Until the shrink ends the bubble stays taken.
    std::weak_ptr<speechBubble> self = weak_from_this();
    transitions().to(group, {.time = 120,
                             .props = {.xScale = 0.1, .yScale = 0.1},
                             .onComplete = [self](eng::DisplayObject*) {
                                 if (auto b = self.lock()) {
                                     b->group->isVisible = false;
                                     b->p.reset();
                                 }
                             }});
}

// Puts the two texts side by side, 12 units apart, each centred on the taller one. With heights of
// 20 and 30, the first goes to y = 5 and the second to y = 0.
std::shared_ptr<eng::Group> interface::pairText(const std::string& text1, const std::string& text2,
                                                const TextPairParams& params) {
    const std::string font = fontName(params.fnt.value_or("medium_20"));
    const colorList color = params.color.value_or(colorList{238 / 255.0, 134 / 255.0, 0});
    auto g = eng::newGroup();
    auto a = tk::fontText(text1, font, color, g.get());
    auto b = tk::fontText(text2, font, color, g.get());
    b->x = a->x + a->width() + 12;
    const double h = std::max(a->height(), b->height());
    a->y = (h - a->height()) / 2;
    b->y = (h - b->height()) / 2;
    return g;
}

// Puts the second text under the first, centred on it: with widths of 100 and 40, the second
// starts 30 to the right of the first. A font given in params is used for both lines; without it
// each line has its own default.
std::shared_ptr<eng::Group> interface::centerText(const std::string& text1,
                                                  const std::string& text2,
                                                  const TextPairParams& params) {
    const std::string f1 = fontName(params.fnt.value_or("medium_20"));
    const std::string f2 = fontName(params.fnt.value_or("bold_25"));
    const colorList color = params.color.value_or(colorList{1, 1, 1});
    auto g = eng::newGroup();
    auto a = tk::fontText(text1, f1, color, g.get());
    auto b = tk::fontText(text2, f2, color, g.get());
    b->x = a->x + (a->width() - b->width()) / 2;
    b->y = a->y + a->height();
    return g;
}

// Shows the message at once or queues it, so that one speech bubble is on show at a time for the
// whole HUD, whichever parent asks.
void interface::showBubble(const eng::ObjectPtr& parent, eng::Group* into,
                           const std::pair<std::string, std::string>& texts,
                           const std::string& view, double x, double y, const std::string& side,
                           const std::string& type) {
    if (!parent || !into) return;
    const bool taken =
        std::any_of(bubbles.begin(), bubbles.end(), [](const auto& b) { return !b->isFree(); });
    // The queue is tested too, because a bubble may be free for up to 2 s before the next waiting
    // request retries. A new message must not slip in ahead of it.
    if (!taken && bubbleQueue_.empty()) {
        placeBubble(parent, into, texts, view, x, y, side, type);
        return;
    }
    // The bubble is taken: this message waits its turn behind those asked before it.
    auto r = std::make_shared<BubbleRequest>();
    r->parent = parent;
    // The raw pointer may be used only while groupAlive still locks; retryBubble checks that
    // first. Waiting in the queue does not keep the group or the parent alive.
    r->group = into;
    r->groupAlive = into->shared_from_this();
    r->texts = texts;
    r->view = view;
    r->side = side;
    r->type = type;
    r->x = x;
    r->y = y;
    bubbleQueue_.push_back(r);
    armBubbleRetry(r);
}

// Each waiting request has its own 2000 ms timer, and retryBubble arms it again as long as the
// request has to wait. The queue owns the request; the timer holds weak pointers and does nothing
// once the HUD or the request is gone.
void interface::armBubbleRetry(const std::shared_ptr<BubbleRequest>& request) {
    std::weak_ptr<interface> self = weak_from_this();
    std::weak_ptr<BubbleRequest> weak = request;
    request->retry = timer_add(2000, [self, weak] {
        auto hud = self.lock();
        auto req = weak.lock();
        if (hud && req) hud->retryBubble(req);
    });
}

void interface::retryBubble(const std::shared_ptr<BubbleRequest>& req) {
    const bool busy =
        std::any_of(bubbles.begin(), bubbles.end(), [](const auto& b) { return !b->isFree(); });
    // Being free is not enough: a request behind the front one waits again even if its timer fires
    // first. With A and B queued, B goes on re-arming until A has left the queue and A's bubble is
    // gone.
    if (busy || bubbleQueue_.empty() || bubbleQueue_.front() != req) {
        armBubbleRetry(req);
        return;
    }
    // This drops the queue's reference. The request survives the rest of the method because the
    // timer's lambda holds a locked pointer to it, and req refers to that one.
    bubbleQueue_.erase(bubbleQueue_.begin());
    auto parentObj = req->parent.lock();
    auto groupObj = req->groupAlive.lock();
    // If the parent or the group has gone, or the group was removed, while the message waited, it
    // is dropped without being shown. The next request then gets its turn at its own timer.
    if (parentObj && groupObj && !groupObj->removed())
        placeBubble(parentObj, req->group, req->texts, req->view, req->x, req->y, req->side,
                    req->type);
}

// Does not test whether another bubble is on show; showBubble and retryBubble do that before
// calling. It takes the first free bubble or builds one that stays in the list for reuse.
void interface::placeBubble(const eng::ObjectPtr& parent, eng::Group* into,
                            const std::pair<std::string, std::string>& texts,
                            const std::string& view, double x, double y, const std::string& side,
                            const std::string& type) {
    std::shared_ptr<speechBubble> bubble;
    for (const auto& b : bubbles)
        if (b->isFree()) {
            bubble = b;
            break;
        }
    if (!bubble) {
        bubble = std::make_shared<speechBubble>();
        bubble->ground = getButtonGround({.size = 322, .width = 200});
        bubble->group = eng::newGroup();
        bubble->group->name = "speechBubble";
        bubble->group->anchorChildren = true;
        bubble->group->anchorY = 0.5;
        bubble->group->insert(bubble->ground);
        std::weak_ptr<speechBubble> weak = bubble;
        // The bubble owns the group and the group holds this listener, so a strong pointer here
        // would form a cycle and neither would be freed.
        bubble->group->addTouchListener([weak](eng::TouchEvent& e) {
            auto b = weak.lock();
            if (!b) return true;
            if (b->state && e.phase == eng::TouchPhase::Ended) {
                // The touch has to end inside the bubble, so sliding the finger off before lifting
                // it leaves the bubble open.
                auto bounds = b->group->contentBounds();
                if (bounds.contains(e.x, e.y)) b->hide();
            }
            return true;
        });
        bubbles.push_back(bubble);
    }
    into->insert(bubble->group);
    transitions().cancel(bubble->group.get());
    bubble->p = parent;
    auto style = speechBubble::params().find(type);
    // An unknown type gets white text.
    const colorList textColor =
        style != speechBubble::params().end() ? fractions(style->second.text) : colorList{1, 1, 1};
    // Any view other than "pairs" stacks the texts.
    eng::ObjectPtr content = view == "pairs"
                                 ? pairText(texts.first, texts.second, {.color = textColor})
                                 : centerText(texts.first, texts.second, {.color = textColor});
    bubble->setText(content, type, side);
    bubble->group->x = x;
    bubble->group->y = y;
    bubble->state = true;
    bubble->group->isVisible = true;
    std::weak_ptr<speechBubble> weak = bubble;
    // The 4000 ms count from the end of the growth, so an untouched bubble lasts 180 + 4000 + 120
    // = 4300 ms. The state is tested at both steps because a touch may have started hide in the
    // meantime.
    popIn(bubble->group, [weak](eng::DisplayObject*) {
        auto b = weak.lock();
        if (!b || !b->state) return;
        b->hideTimer_ = tk::timer_add(4000, [weak] {
            if (auto me = weak.lock(); me && me->state) me->hide();
        });
    });
}

// ---------------------------------------------------------------- text plate

void textPlate::show(const std::string& text, double ms) {
    auto hud = hud_.lock();
    if (!hud || !hud->group) return;
    if (object) {
        // One plate at a time: a caller that did not ask `state` replaces the shown one.
        tk::timer_remove(timer);
        transitions().cancel(object.get());
        object->removeSelf();
        object.reset();
    }
    eng::GroupPtr plate;
    // The plate is built by the economy module and needs the sheets. If either is lacking nothing
    // is shown, though a plate shown earlier has already been taken down above.
    if (auto* economy = reach(R().modules); economy && hud->sheets)
        plate = economy->textInPlashka(text, *hud->sheets);
    if (!plate) return;
    hud->group->insert(plate);
    plate->x = hud->screenCentre().x;
    plate->y = getYOffset() + 320 + hud->topInset;
    object = plate;
    plate->xScale = plate->yScale = 0.1;
    transitions().to(plate, {.time = 100, .props = {.xScale = 1, .yScale = 1}});
    std::weak_ptr<interface> weakHud = hud;
    // The listener and the timer go through the HUD's paneltext behind a weak pointer instead of
    // capturing this, so they do nothing once the HUD is gone.
    plate->addTouchListener([weakHud](eng::TouchEvent& e) {
        auto h = weakHud.lock();
        if (h && h->paneltext && e.phase == eng::TouchPhase::Began) h->paneltext->close();
        return true;
    });
    // A negative time counts as 0. The time runs from the start of the growth, not from its end.
    timer = tk::timer_add(std::max(0.0, ms), [weakHud] {
        if (auto h = weakHud.lock(); h && h->paneltext) h->paneltext->close();
    });
}

void textPlate::close() {
    // The object stays set during the 100 ms shrink, so closing_ remembers which plate is on its
    // way out, and a second close for it does nothing. A plate put up by show in the meantime is a
    // different object and can still be closed.
    if (!object || closing_.lock() == object) return;
    tk::timer_remove(timer);
    timer.reset();
    auto plate = object;
    closing_ = plate;
    std::weak_ptr<interface> weakHud = hud_;
    std::weak_ptr<eng::Group> weakPlate = plate;
    transitions().to(plate, {.time = 100,
                             .props = {.xScale = 0.1, .yScale = 0.1},
                             .onComplete = [weakHud, weakPlate](eng::DisplayObject*) {
                                 auto p = weakPlate.lock();
                                 if (p) p->removeSelf();
                                 auto h = weakHud.lock();
                                 // Clears the object only if it is still the plate that has just
                                 // shrunk; a newer plate from show must keep its place.
                                 if (h && h->paneltext && h->paneltext->object == p)
                                     h->paneltext->object.reset();
                             }});
}

// ---------------------------------------------------------------- hint board and old man

void hintBoard::setText(const BoardTextParams& params) {
    // Content that is passed in again is not removed first, since it is about to be reinserted.
    if (content && content != params.content) content->removeSelf();
    content.reset();
    if (params.content) {
        insert(params.content);
        params.content->isVisible = true;
        content = params.content;
    } else if (params.txt) {
        content = tk::ih().getFontTextCenter({.txt = *params.txt,
                                              .font = fontName(params.fnt),
                                              .group = this,
                                              .otstup = params.padding});
    }
    // The content is centred on the ground at full scale, because a board in the middle of an
    // animation would be measured too small.
    xScale = yScale = 1;
    if (content && ground) IhLayout::moveToCenter(content, ground);
}

void hintBoard::show(const BoardShowParams& params) {
    if (state) {
        // Shown: it shrinks first and then shows the new state.
        std::weak_ptr<hintBoard> self = std::static_pointer_cast<hintBoard>(shared_from_this());
        // hide clears state at once, so when its callback calls show again the second pass takes
        // the normal path below. The params are copied into the callback because the caller's
        // reference may be gone after 120 ms.
        hide({.anchors = {0, 0.5}, .callback = [self, params] {
                  if (auto b = self.lock()) b->show(params);
              }});
        return;
    }
    state = true;
    isVisible = true;
    // Order matters: the bounds must be measured at full size for moveAnchors to shift the board
    // by the right amount, and only then is it made small for the growth.
    xScale = yScale = 1;
    moveAnchors(*this, params.anchors.x, params.anchors.y);
    xScale = yScale = 0.1;
    // A shrink from hide may still be running, and its end would make the board invisible.
    transitions().cancel(this);
    auto cb = params.callback;
    transitions().to(shared_from_this(), {.time = 150,
                                          .easing = eng::easing::outBack,
                                          .props = {.xScale = 1, .yScale = 1},
                                          .onComplete = [cb](eng::DisplayObject*) {
                                              if (cb) cb();
                                          }});
}

void hintBoard::hide(const BoardShowParams& params) {
    // A board that is not shown returns without running the callback, so a caller must not rely on
    // it to go on.
    if (!state) return;
    state = false;
    xScale = yScale = 1;
    moveAnchors(*this, params.anchors.x, params.anchors.y);
    transitions().cancel(this);
    auto cb = params.callback;
    transitions().to(shared_from_this(), {.time = 120,
                                          .props = {.xScale = 0.1, .yScale = 0.1},
                                          .onComplete = [cb](eng::DisplayObject* o) {
                                              if (o) {
                                                  // Undoes the anchor change, again at full scale. A
                                                  // 560 wide board shown with anchor 0 stood 280 to
                                                  // the left of its normal x; going back to 0.5 adds
                                                  // those 280, so shifts do not add up over repeated
                                                  // use.
                                                  o->xScale = o->yScale = 1;
                                                  moveAnchors(*o, 0.5, 0.5);
                                                  o->isVisible = false;
                                              }
                                              // The callback comes last because it may call show,
                                              // as the restart in show does; hiding the board
                                              // after that would hide the new message.
                                              if (cb) cb();
                                          }});
}

// Slides him in to 42 units left of the visible edge, from wherever he stands, so a call during
// hide turns him round. If he is already shown, the callback is not run; hide treats a hidden one
// the same way.
void oldMan::show(const std::function<void()>& callback) {
    if (state) return;
    state = true;
    isVisible = true;
    transitions().cancel(this);
    transitions().to(shared_from_this(), {.time = 100,
                                          .props = {.x = visibleScreenRect().xMin - 42},
                                          .onComplete = [callback](eng::DisplayObject*) {
                                              if (callback) callback();
                                          }});
}

void oldMan::hide(const std::function<void()>& callback) {
    if (!state) return;
    state = false;
    transitions().cancel(this);
    // Moving a full width past the left edge takes him off the screen: with the edge at 0 and an
    // image 200 wide, x ends at -200. Without an image the group's own width is used.
    const double w = image ? image->width() : width();
    transitions().to(shared_from_this(), {.time = 100,
                                          .props = {.x = visibleScreenRect().xMin - w},
                                          .onComplete = [callback](eng::DisplayObject* o) {
                                              if (callback) callback();
                                              if (o) o->isVisible = false;
                                          }});
}

void interface::buildHelpAndBoards() {
    const double cx = screenCentre().x;
    std::weak_ptr<bool> alive = alive_;
    btn_tutorial = createButton<helpButton>(
        {.icon = "btn_help", .callback = [this, alive](const eng::TouchEvent&) {
             if (!ownerAlive(alive) || !btn_tutorial) return;
             if (auto& cb = btn_tutorial->click_callback) cb();
         }});
    btn_tutorial->name = "btn_tutorial";
    topMenuGroup->insert(btn_tutorial);
    btn_tutorial->x = cx - 240;
    btn_tutorial->y = 240;
    btn_tutorial->alpha = 0;

    boardtext = std::make_shared<hintBoard>();
    boardtext->name = "boardtext";
    boardtext->anchorChildren = true;
    boardtext->anchorX = boardtext->anchorY = 0.5;
    // Without sheets the board has no ground, and setText then leaves its content uncentred.
    if (sheets) {
        auto plate = tk::ih().drawRoundedRectangle("corners2", *sheets,
                                                   {5 / 255.0, 59 / 255.0, 170 / 255.0}, 560, 200);
        boardtext->insert(plate);
        boardtext->ground = plate;
    }
    topMenuGroup->insert(boardtext);
    boardtext->x = cx;
    boardtext->y = 270;
    boardtext->isVisible = false;
    // The board holds its own listener, so the capture is weak to avoid a cycle. touchCallback is
    // looked up on each touch and may be changed at any time.
    std::weak_ptr<hintBoard> board = boardtext;
    boardtext->addTouchListener([board](eng::TouchEvent& e) {
        auto b = board.lock();
        if (!b) return false;
        if (e.phase == eng::TouchPhase::Began && b->touchCallback) b->touchCallback(e);
        return true;
    });

    oldman = std::make_shared<oldMan>();
    oldman->name = "oldman";
    oldman->image = frame("oldman", oldman.get());
    topMenuGroup->insert(oldman);
    // Starts one image width left of x = 0 and invisible, so that the first show has him slide in
    // from the side.
    oldman->x = -(oldman->image ? oldman->image->width() : 0);
    oldman->y = 300;
    oldman->isVisible = false;
}

void interface::showAnimEffect(eng::Group* into, double x, double y) {
    if (!into) return;
    // Stays null both when there is no constdata and when it lacks the effect, so the two cases
    // end in the same log line and no animation.
    AnimationDataPtr data;
    if (auto* cd = reach(R().constdata)) {
        auto it = cd->animation.find("pok_up");
        if (it != cd->animation.end()) data = it->second;
    }
    if (!data) {
        eng::log("interface: the effect pok_up is not loaded; nothing is shown");
        return;
    }
    // The player adds its own 100, so the effect stands 200 units below y.
    tk::ih().showOneAnimation(
        {.group = into, .x = x, .y = y + 100, .dataanim = data, .sheets = sheets});
}

}  // namespace ql
