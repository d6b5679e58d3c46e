// The HUD's side buttons: the drop-down of missions, artifacts, achievements and map, the right
// column with the free-time box icon and its countdown, and the daily-reward button with the
// streak rule it shares with the calendar (game/dailyrule.h).
#include <algorithm>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/adsoffers.h"
#include "game/constdata.h"
#include "game/dailyrule.h"
#include "game/freetimebox.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_layout.h"
#include "game/imghelper_paths.h"
#include "game/imghelper_time.h"
#include "game/interface.h"
#include "game/object_reward.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/src/achievement.h"
#include "game/toolkit_support.h"
#include "game/widgets/controlwidget.h"

namespace ql {

namespace {

eng::Engine& engine() { return eng::Engine::current(); }
eng::Transitions& transitions() { return engine().transitions(); }

}  // namespace

// ---------------------------------------------------------------- drop-down

bool dropDownMenu::holds(const eng::DisplayObject* button) const {
    return std::any_of(list.begin(), list.end(),
                       [button](const auto& b) { return b.get() == button; });
}

// position counts from 1, and a list that is still too short takes the button at its end. With
// buildSideButtons() adding slots 1, 3, 2 and 4 in that order, the list grows as [1], [1, 3], [1,
// 2, 3], [1, 2, 3, 4]. A null button or one already listed is ignored, so repeated calls do no
// harm.
void dropDownMenu::append(const std::shared_ptr<sideButton>& button, int position) {
    if (!button || holds(button.get())) return;
    if (parent) parent->insert(button);
    if (main_btn) {
        button->x = main_btn->x;
        button->y = main_btn->y;
    }
    button->isVisible = false;  // shown at the next opening
    if (position >= 1 && static_cast<size_t>(position) <= list.size())
        list.insert(list.begin() + (position - 1), button);
    else
        list.push_back(button);
    if (main_btn) main_btn->isVisible = true;
}

void dropDownMenu::show() {
    auto hud = hud_.lock();
    if (!main_btn || list.empty()) return;
    state = true;
    if (hud && hud->btn_tutorial) hud->btn_tutorial->isVisible = false;
    if (main_btn->btn) main_btn->btn->yScale = -1;
    double prevY = 0, prevH = 0;
    const double mainH = main_btn->height();
    for (size_t i = 0; i < list.size(); ++i) {
        auto& b = *list[i];
        // A closing transition still running would end by hiding the button, so it is cancelled
        // before the button is shown and put back at the main button's place.
        transitions().cancel(&b);
        b.isVisible = true;
        b.x = main_btn->x;
        b.y = main_btn->y;
        b.toFront();
        const double h = b.height();
        // Each centre is the previous centre plus both half heights and the margin. With the main
        // button at y 144, all heights 60 and a margin of 16: 144 + 30 + 16 + 30 = 220, then 296.
        // yBtn keeps this goal because hide() starts the way back from it.
        b.yBtn =
            i == 0 ? main_btn->y + mainH / 2 + margin + h / 2 : prevY + prevH / 2 + margin + h / 2;
        prevY = b.yBtn;
        prevH = h;
        transitions().to(list[i],
                         {.time = 80.0 * static_cast<double>(i + 1), .props = {.y = b.yBtn}});
    }
    main_btn->toFront();
    // Opening again restarts the 15 second wait before the menu closes by itself. The timer goes
    // through a weak pointer to the HUD and does nothing once that is gone.
    tk::timer_remove(timer);
    std::weak_ptr<interface> weak = hud;
    timer = tk::timer_add(15000, [weak] {
        if (auto h = weak.lock(); h && h->other_btns) h->other_btns->hide();
    });
}

void dropDownMenu::hide() {
    auto hud = hud_.lock();
    tk::timer_remove(timer);
    timer.reset();
    state = false;
    if (!main_btn) return;
    if (main_btn->btn) main_btn->btn->yScale = 1;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        auto& b = *list[i];
        transitions().cancel(&b);
        // Jumps to the open position first, as the menu may be closed while the buttons are still
        // sliding out.
        b.y = b.yBtn;
        b.toFront();
        const double k = static_cast<double>(i + 1);
        // Time and delay add up to 20 * n for every button, so all of them arrive together. With
        // four buttons the first waits 60 ms and moves for 20, while the last starts at once and
        // moves for 80.
        transitions().to(list[i], {.time = 20 * k,
                                   .delay = 20 * (static_cast<double>(n) - k),
                                   .props = {.y = main_btn->y},
                                   .onComplete = [](eng::DisplayObject* o) {
                                       if (o) o->isVisible = false;
                                   }});
    }
    main_btn->toFront();
    std::weak_ptr<interface> weak = hud;
    // The tutorial button that show() hid returns after 80 ms per button: 320 ms for four, when
    // the 80 ms collapse is long over.
    tk::timer_add(static_cast<double>(n) * 80, [weak] {
        if (auto h = weak.lock(); h && h->btn_tutorial) h->btn_tutorial->isVisible = true;
    });
}

void interface::buildSideMenu() {
    other_btns = std::make_shared<dropDownMenu>();
    other_btns->hud_ = weak_from_this();
    other_btns->parent = topMenuGroup.get();
    other_btns->margin = 16;
    std::weak_ptr<bool> alive = alive_;
    other_btns->main_btn = createButton(
        {.icon = "btn_allbtn", .scale = 1, .callback = [this, alive](const eng::TouchEvent&) {
             if (!ownerAlive(alive) || !other_btns) return;
             // The state flag, not the buttons' visibility, tells open from closed, since the
             // buttons stay visible while they slide back.
             if (other_btns->state) {
                 other_btns->hide();
             } else {
                 hideAlarm(other_btns->main_btn);
                 other_btns->show();
             }
         }});
    auto& main = other_btns->main_btn;
    main->name = "other_btns";
    topMenuGroup->insert(main);
    main->x = screenCentre().x - 240;
    main->y = 144;
    main->isVisible = false;  // until the first button joins
}

// ---------------------------------------------------------------- side buttons

void sideButton::show() {
    // This does not make the button visible at once: it joins the drop-down at its slot and
    // appears with the next opening.
    auto hud = hud_.lock();
    if (!hud || !hud->other_btns) return;
    hud->other_btns->append(std::static_pointer_cast<sideButton>(shared_from_this()), slot);
}

void sideButton::bubbleShow(const std::pair<std::string, std::string>& texts,
                            const std::string& style) {
    auto hud = hud_.lock();
    if (!hud || !hud->other_btns || !hud->other_btns->main_btn) return;
    // The bubble stands beside the main button, because this button is itself hidden while the
    // menu is closed.
    const auto& main = *hud->other_btns->main_btn;
    hud->showBubble(shared_from_this(), hud->topMenuGroup.get(), texts, "pairs", main.x + 80,
                    main.y, "left", style);
}

void sideButton::bubbleShow(const std::string& text, const std::string& style) {
    auto hud = hud_.lock();
    if (!hud || !hud->other_btns || !hud->other_btns->main_btn) return;
    const auto& main = *hud->other_btns->main_btn;
    auto* cd = reach(R().constdata);
    const std::string caption = cd ? cd->getText({"achievment", "unlocked"}) : "unlocked";
    eng::Group* into = hud->topMenuGroup.get();
    double x = main.x + 80, y = main.y;
    // Most achievements are reached in a window (the shop's unlocks): the bubble then stands
    // over the windows, where it would stand in the HUD, and not hidden behind them.
    auto* registryWindows = reach(R().controlwidget);
    eng::Group* windows = registryWindows ? registryWindows->group.get() : nullptr;
    const bool windowOpen = windows && into &&
                            std::any_of(windows->children().begin(), windows->children().end(),
                                        [](const auto& c) { return c && c->isVisible; });
    if (windowOpen) {
        // The spot is carried from one group to the other through content coordinates. If the HUD
        // group sits 20 units lower than the windows group and neither is scaled, a local y of 144
        // becomes 164 there.
        const eng::Point at = into->localToContent(x, y);
        const eng::Point local = windows->contentToLocal(at.x, at.y);
        into = windows;
        x = local.x;
        y = local.y;
    }
    hud->showBubble(shared_from_this(), into, {caption, text}, "center", x, y, "left", style);
}

void sideButton::showItem(const std::string& ic, int count) {
    auto hud = hud_.lock();
    if (!hud || !hud->other_btns || !hud->other_btns->main_btn) return;
    const auto& main = hud->other_btns->main_btn;
    hud->showInfoInButton(main, hud->topMenuGroup.get(),
                          infoSource{.ic = ic, .count = count, .color = {0, 186, 175}}, main->x,
                          main->y);
}

void interface::buildSideButtons() {
    std::weak_ptr<bool> alive = alive_;
    // Makes a hidden button that knows its slot but is not in the menu yet; show() puts it there.
    // The guard keeps a late tap from using a HUD that is gone.
    auto side = [this](const char* icon, int slot, std::function<void()> tap) {
        std::weak_ptr<bool> guard = alive_;
        auto b = createButton<sideButton>(
            {.icon = icon, .callback = [guard, tap = std::move(tap)](const eng::TouchEvent&) {
                 if (ownerAlive(guard)) tap();
             }});
        b->hud_ = weak_from_this();
        b->slot = slot;
        b->name = icon;
        b->isVisible = false;
        return b;
    };
    // Missions, achievements and the map join from step 9 on. Artifacts follow the no_first flag
    // in the settings instead.
    const bool pastTutorial = tutorialStep() >= 9;

    missions = side("btn_mission", 1, [this] {
        hideBotMenu();
        openWindow("missions");
    });
    if (pastTutorial) missions->show();

    ahievment = side("btn_achiv", 3, [this] {
        hideBotMenu();
        hideAlarm(ahievment);
        openWindow("achievments");
    });
    if (pastTutorial) ahievment->show();
    if (auto* a = reach(R().achievement)) a->checkCompleteAchievement();

    artifact = side("btn_artifacts", 2, [this, alive] {
        if (auto& cb = btncallback["artifact"]) cb(eng::TouchEvent{});
    });
    const eng::Json* arts = eng::getObject(gameSettings(), "artifacts");
    if (arts && arts->contains("no_first") && tolerant::truthy((*arts)["no_first"]))
        artifact->show();

    btn_map = side("btn_map", 4, [this, alive] {
        // The map waits for its turn in the queue, and its badge is cleared when the entry starts,
        // not at the tap. With no window registry the entry takes itself off the queue.
        if (auto* queue = reach(R().watchdog))
            queue->appendStart({"map", [this, alive] {
                                    if (!ownerAlive(alive)) return;
                                    hideAlarm(btn_map);
                                    if (auto* windows = reach(R().controlwidget))
                                        windows->open("map");
                                    else if (auto* q = reach(R().watchdog))
                                        q->delete_("map");
                                }});
    });
    if (pastTutorial) btn_map->show();
}

// ---------------------------------------------------------------- right column

void rightColumn::append(const eng::ObjectPtr& button, int position) {
    // Same position rule as in dropDownMenu::append(): counted from 1, past the end means last,
    // null and duplicates ignored.
    if (!button || std::find(list.begin(), list.end(), button) != list.end()) return;
    if (group) group->insert(button);
    if (position >= 1 && static_cast<size_t>(position) <= list.size())
        list.insert(list.begin() + (position - 1), button);
    else
        list.push_back(button);
    positioning();
}

// Packs the visible buttons without gaps: if the second of three is hidden, the first gets y 50
// and the third 50 + padding. Alpha and scale are reset because an interrupted hide() may have
// left a button small or transparent.
void rightColumn::positioning() {
    int k = 0;
    for (const auto& b : list) {
        if (!b->isVisible) continue;
        transitions().cancel(b.get());
        b->y = 50 + padding * k;
        b->alpha = 1;
        b->xScale = b->yScale = 1;
        ++k;
    }
}

// Leaves isVisible as it was, since that flag says which buttons hold a place in the column; alpha
// 0 does the hiding. The callback runs at once, not after the animation, so reDraw() passes none
// and waits on a timer of its own.
void rightColumn::hide(const std::function<void()>& callback) {
    int k = 0;
    for (const auto& b : list) {
        if (!b->isVisible) continue;
        transitions().cancel(b.get());
        transitions().to(b, {.time = 200,
                             .delay = 80.0 * k,
                             .props = {.xScale = 0.1, .yScale = 0.1},
                             .onComplete = [](eng::DisplayObject* o) {
                                 if (o) o->alpha = 0;
                             }});
        ++k;
    }
    if (callback) callback();
}

void rightColumn::show() {
    int k = 0;
    for (const auto& b : list) {
        if (!b->isVisible) continue;
        // Places are worked out afresh, so a button switched on or off since hide() is taken into
        // account.
        b->y = 50 + padding * k;
        transitions().cancel(b.get());
        transitions().to(b, {.time = 200,
                             .delay = 80.0 * k,
                             .props = {.xScale = 1, .yScale = 1},
                             .onStart = [](eng::DisplayObject* o) {
                                 if (!o) return;
                                 // Done when the button's own turn comes, so that it stays
                                 // transparent during its delay after a hide().
                                 o->xScale = o->yScale = 0.1;
                                 o->alpha = 1;
                             }});
        ++k;
    }
}

// Lets the column change while its buttons are out of sight: shrink, wait 800 ms, run the
// callback, grow again. The last of eight buttons ends its shrinking at 7 * 80 + 200 = 760 ms, so
// the wait covers up to eight. Changes of visibility belong in the callback, where the following
// show() sees them.
void rightColumn::reDraw(std::function<void()> callback) {
    hide();
    std::weak_ptr<eng::Group> alive = group;
    tk::timer_add(800, [this, alive, callback = std::move(callback)] {
        if (!ownerAlive(alive)) return;
        if (callback) callback();
        show();
    });
}

// The result is in the units of the group's parent. Hidden buttons ahead are not counted, and a
// hidden button gets the place it would take if shown: with one visible button ahead and the group
// at y 86 that is 86 + 50 + padding. An unlisted button gets the group's own position.
eng::Point rightColumn::getPostition(const eng::ObjectPtr& button) const {
    if (!group) return {0, 0};
    if (std::find(list.begin(), list.end(), button) == list.end()) return {group->x, group->y};
    int before = 0;
    for (const auto& b : list) {
        if (b == button) break;
        if (b->isVisible) ++before;
    }
    return {group->x, group->y + 50 + padding * before};
}

void interface::buildRightColumn() {
    // Must run before buildFreeTimeBox(), which appends to rightPanel without testing it.
    rightPanel = std::make_shared<rightColumn>();
    rightPanel->group = eng::newGroup(topMenuGroup.get());
    rightPanel->group->name = "rightPanel";
    rightPanel->group->x = screenCentre().x + 240 - (compact ? 10 : 0);
    rightPanel->group->y = 86;
}

// With a HUD and a column the icon appears in steps: an effect at the column's lower edge, a
// redraw 400 ms later, and 800 ms into that the icon itself, 1200 ms in all. Otherwise it is
// switched on at once.
void freeTimeBoxIcon::show() {
    auto hud = hud_.lock();
    if (!hud || !hud->rightPanel) {
        isVisible = true;
        setText();
        return;
    }
    const auto at = hud->rightPanel->getPostition(shared_from_this());
    const auto& col = hud->rightPanel->group;
    hud->showAnimEffect(hud->topMenuGroup.get(), at.x, col ? col->contentBounds().yMax : at.y);
    std::weak_ptr<eng::DisplayObject> weak = weak_from_this();
    tk::timer_add(400, [weak] {
        auto self = std::static_pointer_cast<freeTimeBoxIcon>(weak.lock());
        if (!self || !ownerAlive(weak)) return;
        auto h = self->hud_.lock();
        if (!h || !h->rightPanel) return;
        h->rightPanel->reDraw([weak] {
            auto me = std::static_pointer_cast<freeTimeBoxIcon>(weak.lock());
            if (!me) return;
            me->isVisible = true;
            me->setText();
        });
    });
}

void freeTimeBoxIcon::hide() {
    auto hud = hud_.lock();
    std::weak_ptr<eng::DisplayObject> weak = weak_from_this();
    // Handed to reDraw() so that the icon shrinks with the rest of the column before it is
    // switched off and its timers stop. Without a column the change is made directly.
    auto change = [weak] {
        auto me = std::static_pointer_cast<freeTimeBoxIcon>(weak.lock());
        if (!me) return;
        me->isVisible = false;
        me->stopAnimations();
    };
    if (hud && hud->rightPanel)
        hud->rightPanel->reDraw(change);
    else
        change();
}

// Also restores what setText() tests: the bar hidden and bounceTimer_ empty. Without both, the ray
// and the bounce would not start again when the icon returns.
void freeTimeBoxIcon::stopAnimations() {
    tk::timer_remove(textTimer_);
    tk::timer_remove(bounceTimer_);
    textTimer_.reset();
    bounceTimer_.reset();
    if (icon) {
        transitions().cancel(icon.get());
        icon->xScale = icon->yScale = 1;
    }
    if (bar) {
        transitions().cancel(bar.get());
        bar->isVisible = false;
    }
}

// Shows either the countdown or the ready look. timeOpen, when set, replaces the box's own time;
// with neither source the time left is 0, which counts as ready. While time is left the method
// calls itself again after a second, and the run that finds none left starts the ray and the
// bounce.
void freeTimeBoxIcon::setText() {
    tk::timer_remove(textTimer_);
    textTimer_.reset();
    auto* box = timeOpen ? nullptr : reach(R().freetimebox);
    const std::int64_t left = timeOpen ? timeOpen() : box ? box->getTimeOpenBox() : 0;
    if (left > 0) {
        if (caption) caption->isVisible = true;
        setCaption(generateTextTime(static_cast<double>(left), 3), rgb255{255, 255, 255}, true);
        std::weak_ptr<eng::DisplayObject> weak = weak_from_this();
        textTimer_ = tk::timer_add(1000, [weak] {
            if (auto me = std::static_pointer_cast<freeTimeBoxIcon>(weak.lock());
                me && ownerAlive(weak))
                me->setText();
        });
        return;
    }
    if (caption) caption->isVisible = false;
    // A bar that is already visible is already turning, so repeated calls do not stack
    // transitions. One turn of 360 degrees takes 12 seconds.
    if (bar && !bar->isVisible) {
        bar->isVisible = true;
        transitions().cancel(bar.get());
        transitions().to(
            bar, {.time = 12000, .props = {.rotation = 360}, .delta = true, .iterations = 0});
    }
    // The handle stays set while the bounce loop runs, so a second loop is not started beside it.
    if (!bounceTimer_) animBox();
}

// One round waits 5000 ms, grows the icon to 1.2 in 200 ms, shrinks it in 80 ms and calls
// animBox() again. Each step locks the weak pointer anew, because the icon may be gone by then.
void freeTimeBoxIcon::animBox() {
    std::weak_ptr<eng::DisplayObject> weak = weak_from_this();
    bounceTimer_ = tk::timer_add(5000, [weak] {
        auto me = std::static_pointer_cast<freeTimeBoxIcon>(weak.lock());
        if (!me || !ownerAlive(weak) || !me->icon) return;
        transitions().to(
            me->icon, {.time = 200,
                       .easing = eng::easing::outBounce,
                       .props = {.xScale = 1.2, .yScale = 1.2},
                       .onComplete = [weak](eng::DisplayObject* o) {
                           if (!o) return;
                           auto me2 = std::static_pointer_cast<freeTimeBoxIcon>(weak.lock());
                           if (!me2 || !me2->icon) return;
                           transitions().to(
                               me2->icon, {.time = 80,
                                           .easing = eng::easing::inSine,
                                           .props = {.xScale = 1, .yScale = 1},
                                           .onComplete = [weak](eng::DisplayObject*) {
                                               auto me3 = std::static_pointer_cast<freeTimeBoxIcon>(
                                                   weak.lock());
                                               if (me3 && ownerAlive(weak)) me3->animBox();
                                           }});
                       }});
    });
}

void freeTimeBoxIcon::setCaption(const std::string& text, std::optional<rgb255> color,
                                 bool centre) {
    if (!caption) return;
    caption->setText(text);
    if (color) caption->setColor({(*color)[0] / 255, (*color)[1] / 255, (*color)[2] / 255});
    // Comes after setText(), as the width depends on the new text: a caption 80 units wide under
    // an icon at x 0 gets x -40.
    if (centre && icon) caption->x = icon->x - caption->width() / 2;
}

void interface::buildFreeTimeBox() {
    freetimebox = std::make_shared<freeTimeBoxIcon>();
    freetimebox->hud_ = weak_from_this();
    freetimebox->name = "freetimebox";
    auto square = eng::newRect(freetimebox.get(), -45, -45, 90, 90);
    square->isVisible = false;
    freetimebox->icon = frame("mistery_icon", freetimebox.get());
    std::weak_ptr<bool> alive = alive_;
    // The caption and the ray bar are made only if the icon's frame was found, and the bar also
    // needs the sheets. The methods above therefore test each of them before use.
    if (auto& icon = freetimebox->icon) {
        icon->anchorX = icon->anchorY = 0.5;
        newButtonFromElement({.btn = icon, .onRelease = [this, alive](const eng::TouchEvent&) {
                                  if (ownerAlive(alive)) openWindow("freetimebox");
                              }});
        freetimebox->caption =
            tk::fontText("", "res/fonts/medium_20.fnt", {1, 1, 1}, freetimebox.get());
        freetimebox->caption->y = icon->y + icon->height() / 2 + 6;
        if (sheets) {
            auto& bar = freetimebox->bar;
            bar = createRayEffect("ray_progresbar", *sheets, 12, 1, eng::BlendMode::Add);
            freetimebox->insert(0, bar);
            bar->xScale = bar->yScale = 1.2;
            bar->y = icon->y + 4;
            bar->setFillColor(1, 1, 0.22);
            bar->isVisible = false;
        }
    }
    // The icon joins the column even while hidden, as the column gives places to visible buttons
    // only. If checkBox() passes, it is made visible before append() lays out the column, and so
    // gets its place without a redraw.
    freetimebox->isVisible = false;
    if (auto* box = reach(R().freetimebox); box && box->checkBox()) {
        freetimebox->isVisible = true;
        freetimebox->setText();
    }
    rightPanel->append(freetimebox, 1);
}

// ---------------------------------------------------------------- free-ruby button

std::shared_ptr<freeRubyButton> interface::createFreeRubyButton(std::shared_ptr<adsOffers> ads) {
    auto b = std::make_shared<freeRubyButton>();
    b->hud_ = weak_from_this();
    b->name = "free_ruby";
    b->adverts = ads ? std::move(ads) : deviceAdsOffers();
    b->square = eng::newRect(b.get(), -45, -45, 90, 90);
    // Not drawn but still hit by touches, so it serves as the tap area for the animation.
    b->square->isVisible = false;
    b->square->isHitTestable = true;
    if (auto* ih = reach(R().ih); ih && sheets) {
        AnimParams p;
        p.group = b.get();
        p.sheet_list = sheets;
        p.loop = true;
        p.offscreen = true;
        ih->setAnimationFromData(ih->getAnimationData("res/animations/daily_cry.json"), p);
    }
    std::weak_ptr<eng::DisplayObject> weak = b;
    newButtonFromElement({.btn = b->square, .onRelease = [weak](const eng::TouchEvent&) {
                              if (auto me = std::static_pointer_cast<freeRubyButton>(weak.lock());
                                  me && ownerAlive(weak))
                                  me->tap();
                          }});
    if (rightPanel) rightPanel->append(b, 2);
    return b;
}

void freeRubyButton::tap() {
    // A button switched off during its break starts no advert.
    if (!adverts || !isVisible) return;
    std::weak_ptr<eng::DisplayObject> weak = weak_from_this();
    adverts->showReward("Halyavnii cristall", [weak](bool watched) {
        auto me = std::static_pointer_cast<freeRubyButton>(weak.lock());
        // The answer may come long after the tap, so the button is locked again first. An advert
        // that was not watched gives nothing and leaves the button in place.
        if (!me || !ownerAlive(weak) || !watched) return;
        const eng::Point from = me->localToContent(0, 0);
        // flyRubies, when set, replaces the standard reward of 3 rubies flying from the button.
        if (me->flyRubies)
            me->flyRubies(from);
        else if (auto* rewards = reach(R().object_reward))
            rewards->fly_ruby({.x = from.x, .y = from.y, .count = 3});
        auto change = [weak](bool shown) {
            return [weak, shown] {
                if (auto b = weak.lock()) b->isVisible = shown;
            };
        };
        auto hud = me->hud_.lock();
        if (hud && hud->rightPanel)
            hud->rightPanel->reDraw(change(false));
        else
            change(false)();
        // The break is counted from the reward, not from the moment the button disappears. With a
        // column both changes go through reDraw(), so each takes effect 800 ms after it is asked
        // for.
        me->back_ = tk::timer_add(freeRubyButton::kBackMs, [weak, change] {
            auto b = std::static_pointer_cast<freeRubyButton>(weak.lock());
            if (!b || !ownerAlive(weak)) return;
            auto h = b->hud_.lock();
            if (h && h->rightPanel)
                h->rightPanel->reDraw(change(true));
            else
                change(true)();
        });
    });
}

// ---------------------------------------------------------------- daily button

void dailyButton::show() {
    isVisible = true;
    auto hud = hud_.lock();
    // The badge is added only when check_daily_state() returns a day; the button itself is shown
    // either way.
    if (hud && check_daily_state()) {
        auto self = std::static_pointer_cast<hudButton>(shared_from_this());
        hud->showAlarm({.p = self, .group = this});
    }
}

void interface::buildDailyButton() {
    std::weak_ptr<bool> alive = alive_;
    btn_daily = createButton<dailyButton>(
        {.icon = "btn_daily", .rectangle = 0, .callback = [this, alive](const eng::TouchEvent& e) {
             if (!ownerAlive(alive)) return;
             if (auto& cb = btncallback["daily"]) cb(e);
         }});
    btn_daily->hud_ = weak_from_this();
    btn_daily->name = "btn_daily";
    if (!btn_daily->dayRule) {
        // Installed before show() below, which asks for the daily state. The settings are tested
        // with is_object() first, because the lookup of "dailyreward" on a non-const value may
        // have to add the key.
        btn_daily->dayRule = [this, alive]() -> std::optional<int> {
            if (!ownerAlive(alive)) return std::nullopt;
            eng::Json& s = gameSettings();
            if (!s.is_object()) return std::nullopt;
            return dailyrule::due(s["dailyreward"], engine().clock().localTime());
        };
    }
    inter_menu->insert(btn_daily);
    IhLayout::moveFromTop(btn_daily, -5, inter_menu->rect);
    IhLayout::moveFromRight(btn_daily, btn_daily->contentBounds().width(), inter_menu->rect);
    btn_daily->isVisible = false;
    if (trainComplete()) btn_daily->show();
}

void interface::makeSideCallbacks() {
    std::weak_ptr<bool> alive = alive_;
    btncallback["daily"] = [this, alive](const eng::TouchEvent&) {
        if (!ownerAlive(alive)) return;
        hideBotMenu();
        hideAlarm(btn_daily);
        if (auto* queue = reach(R().watchdog))
            queue->appendStart(
                {"daily", [this, alive] {
                     if (!ownerAlive(alive)) return;
                     // Worked out when the queue starts the entry, not at the tap, so the window
                     // gets the state of that moment. A day that is due is sent as claimable: 3
                     // gives day 3 and true. With nothing due the saved day is sent: 2 gives day 2
                     // and false, and with no saved record the day is 0.
                     const auto due = btn_daily ? btn_daily->check_daily_state() : std::nullopt;
                     int day = due.value_or(0);
                     if (!due)
                         if (const eng::Json* d = eng::getObject(gameSettings(), "dailyreward"))
                             day = savedInt(*d, "day", "settings.dailyreward.day", 0,
                                            kSavedCountMax, 0);
                     const eng::Json args = {{"day", day}, {"claimable", due.has_value()}};
                     if (auto* windows = reach(R().controlwidget))
                         windows->open("daily", args);
                     else if (auto* q = reach(R().watchdog))
                         q->delete_("daily");
                 }});
    };
    btncallback["artifact"] = [this, alive](const eng::TouchEvent&) {
        if (!ownerAlive(alive)) return;
        hideAlarm(artifact);
        hideBotMenu();
        openWindow("collections");
    };
}

}  // namespace ql
