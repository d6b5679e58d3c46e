// The HUD's bottom bar: the store, food, cloth, eggs and booster buttons, the four item strips on
// the scroll strip, their taps and drags onto the meadow, and the calls that open the shop at a
// given tab or booster row.
#include <algorithm>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_layout.h"
#include "game/interface.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/scrollmenu.h"
#include "game/toolkit_support.h"
#include "game/views/fieldscroll.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_shop.h"

namespace ql {

namespace {

eng::Engine& engine() { return eng::Engine::current(); }

eng::Json event(const char* type) { return {{"type", type}}; }
eng::Json hintReport(const char* name) { return {{"step", 2}, {"name", name}}; }

constexpr const char* kStrips[] = {"food", "cloth", "eggs", "booster"};

}  // namespace

// ---------------------------------------------------------------- button actions

void interface::makeCallbacks() {
    // Handlers kept in btncallback or in the queue can run after this HUD is gone, so they hold a
    // weak copy of the alive_ token and test it before touching `this`.
    std::weak_ptr<bool> alive = alive_;
    auto act = [alive](std::function<void()> f) {
        return [alive, f = std::move(f)](const eng::TouchEvent&) {
            if (ownerAlive(alive)) f();
        };
    };
    btncallback["settings"] = act([this] {
        hideBotMenu();
        openWindow("mainmenu");
    });
    // The tap does not open the window itself. It closes the bar quietly and puts a "shop" entry
    // on the watchdog queue; the sound, the window and the "openshop" event come when the queue
    // starts that entry, hence the second alive test. Without a watchdog the tap ends once the bar
    // has closed.
    btncallback["store"] = act([this, alive] {
        hint(hintReport("store"));
        hideBotMenu(true);
        if (auto* queue = reach(R().watchdog))
            queue->appendStart({"shop", [this, alive] {
                                    if (!ownerAlive(alive)) return;
                                    sound("open");
                                    showShopWindow();
                                    tutorialEvent(event("openshop"));
                                }});
    });
    for (const char* kind : kStrips) btncallback[kind] = act([this, kind] { openStrip(kind); });
    makeSideCallbacks();
}

// Runs as the body of the queued "shop" entry. With no window registry there is nothing to show,
// so the entry is taken off the queue here.
void interface::showShopWindow() const {
    auto* windows = reach(R().controlwidget);
    if (!windows) {
        if (auto* queue = reach(R().watchdog)) queue->delete_("shop");
        return;
    }
    if (auto shop = windows->get<shopWidget>("store")) {
        shop->show(std::nullopt);
    } else {
        windows->open("shop");  // logs that the shop is missing, deletes the entry
    }
}

// ---------------------------------------------------------------- the bar

void interface::buildBottomBar() {
    // Must come before the strips are built: it puts the tap and drop callbacks into the catalogue
    // rows, and fillStrip() then passes the buttons of those same rows to the scroll menus.
    setItemCallbacks();
    bot_menu = eng::newGroup(group.get());
    bot_menu->name = "bot_menu";
    const eng::Bounds vis = visibleScreenRect();
    // The row is 600 units wide around the middle of the visible area, with button centres at left
    // + 55 + i * pitch. Wide: the pitch is 50 / 4 + 110 = 122.5, so the third button lands at -300
    // + 55 + 245 = 0 from the middle. Compact: -300 + 24 + 55 + 221 = 0, so both layouts are
    // centred.
    const double left = (vis.xMin + vis.xMax) / 2 - 300 + (compact ? 24 : 0);
    const double pitch = compact ? 110.5 : (600 - 5 * 110) / 4.0 + 110;
    const double y = vis.yMax - 96;
    struct Spec {
        const char* name;
        const char* icon;
        std::shared_ptr<hudButton> BotButtons::*field;
    };
    const Spec specs[] = {{"store", "btn_store", &BotButtons::store},
                          {"food", "btn_food", &BotButtons::food},
                          {"cloth", "btn_cloth", &BotButtons::cloth},
                          {"eggs", "btn_eggs", &BotButtons::eggs},
                          {"booster", "btn_boostmenu", &BotButtons::booster}};
    std::weak_ptr<bool> alive = alive_;
    for (int i = 0; i < 5; ++i) {
        const Spec& s = specs[i];
        std::string name = s.name;
        auto b = createButton(
            {.icon = s.icon, .callback = [this, alive, name](const eng::TouchEvent& e) {
                 if (!ownerAlive(alive)) return;
                 // Looked up by name at each tap, so a handler put into btncallback later is the
                 // one that runs. A missing or empty one makes the tap do nothing.
                 auto it = btncallback.find(name);
                 if (it != btncallback.end() && it->second) it->second(e);
             }});
        b->name = name;
        bot_menu->insert(b);
        b->x = left + 55 + i * pitch;
        b->y = y;
        if (compact) b->xScale = b->yScale = 0.9;
        btns.*(s.field) = b;
        if (i > 0) {
            b->active = appendActiveBG(b, name);
            activebgs.push_back(b->active);
        }
    }
}

std::shared_ptr<itemStrip> interface::appendActiveBG(const std::shared_ptr<hudButton>& button,
                                                     const std::string& kind) {
    auto s = std::make_shared<itemStrip>();
    s->kind = kind;
    s->name = "strip_" + kind;
    // Set before fillStrip(), because appendObject() reads the save through hud_ and adds nothing
    // when it cannot lock it.
    s->hud_ = weak_from_this();
    bot_menu->insert(s);
    const double scale = button->xScale;
    std::weak_ptr<bool> alive = alive_;

    s->btnbg = frame("btn_active_bg", s.get());
    double bgTop = button->y - 6;
    if (s->btnbg) {
        s->btnbg->anchorX = s->btnbg->anchorY = 0.5;
        s->btnbg->xScale = s->btnbg->yScale = scale;
        s->btnbg->setPosition(button->x, button->y - 6);
        // y grows downwards, so the top edge is the centre minus half the scaled height. With the
        // button at y 900, a background 100 units high and scale 1 this is 900 - 6 - 50 = 844, and
        // the panel's origin lands at 848. If the frame is missing, bgTop keeps the value set
        // above.
        bgTop = button->y - 6 - s->btnbg->height() * scale / 2;
        newButtonFromElement({.btn = s->btnbg,
                              .onRelease =
                                  [this, alive](const eng::TouchEvent&) {
                                      if (!ownerAlive(alive)) return;
                                      hint(std::nullopt);
                                      hideBotMenu();
                                  },
                              .clickScale = 1,
                              .filterMultiClick = false});
    }
    s->icon = frame(button->icon + "_active", s.get());
    if (s->icon) {
        s->icon->anchorX = s->icon->anchorY = 0.5;
        s->icon->xScale = s->icon->yScale = scale;
        s->icon->setPosition(button->x, button->y);
    }

    // The panel: a white body between two border caps, the left one mirrored; its origin is its
    // bottom centre, 4 units below the top of the active background.
    const double w = compact ? 588 : 688, h = 135, body = w - 50;
    s->itemsbg = eng::newGroup(s.get());
    s->itemsbg->name = "itemsbg";
    auto white = eng::newRect(s->itemsbg.get(), -body / 2, -h, body, h);
    white->setFillColor(1, 1, 1);
    if (auto l = frame("menu_border", s->itemsbg.get())) {
        l->xScale = -1;
        l->x = -body / 2;
        l->y = -h / 2 - l->height() / 2;
    }
    if (auto r = frame("menu_border", s->itemsbg.get())) {
        r->x = body / 2;
        r->y = -h / 2 - r->height() / 2;
    }
    s->itemsbg->x = screenCentre().x;
    s->itemsbg->y = bgTop + 4;

    ScrollMenuParams sp;
    sp.sheets = sheets;
    sp.group = s->itemsbg.get();
    sp.x = -w / 2;
    sp.y = -h;
    sp.w = w;
    sp.h = h;
    sp.fixed_position = true;
    sp.parent = bot_menu.get();
    sp.boosterFree = kind == "eggs";
    if (kind == "cloth") {
        // The strip closes as the drag starts, which uncovers the meadow. Passing true keeps
        // hideBotMenu() from clearing the hint and sending "hidebotmenu" just before
        // "slide_cloth".
        sp.callback_start = [this, alive] {
            if (!ownerAlive(alive)) return;
            hideBotMenu(true);
            tutorialEvent(event("slide_cloth"));
        };
        // Whatever the drop did, the strip opens again.
        sp.callback_end = [this, alive] {
            if (!ownerAlive(alive)) return;
            if (auto& cb = btncallback["cloth"]) cb(eng::TouchEvent{});
        };
    }
    scrollmenu maker;
    s->sm = maker.init(sp);

    fillStrip(*s);
    if (kind == "eggs") s->sm->onFree();
    s->isVisible = false;
    return s;
}

// Boosters go straight to the scroll menu, held or not, while the other kinds pass through
// appendObject(), which decides whether a row belongs in the strip. The strip must already have
// its sm, which the booster branch uses untested.
void interface::fillStrip(itemStrip& s) {
    constdata* cd = reach(R().constdata);
    if (!cd) {
        eng::log("interface: no catalogue; the " + s.kind + " strip stays empty");
        return;
    }
    if (s.kind == "booster") {
        for (auto& row : cd->menuboost) {
            const eng::Json held = itemValue(row.name);
            row.button.count = savedInt(held, "inventory." + row.name, 0, kSavedCountMax, 0);
            row.button.ground = "circle";
            s.sm->add(row.name, row.button);
        }
        return;
    }
    if (s.kind == "food") {
        for (auto& row : cd->food) s.appendObject(row.name, row.button);
    } else if (s.kind == "cloth") {
        for (auto* list : {&cd->clothes, &cd->freeclothes, &cd->payclothes})
            for (auto& row : *list) s.appendObject(row.name, row.button);
    } else if (s.kind == "eggs") {
        for (auto& row : cd->eggs) s.appendObject(row.name, row.button);
    }
}

// ---------------------------------------------------------------- strips

void itemStrip::checkPrice(bool norepeat) {
    if (!sm) return;
    sm->checkPrice();
    if (norepeat) return;
    // A strip opened again before its old timer ended must not end up with two. The new timer runs
    // the price check every 500 ms and removes itself at the first tick that finds the strip
    // closed.
    tk::timer_remove(timerCheckP);
    std::weak_ptr<itemStrip> self = std::static_pointer_cast<itemStrip>(shared_from_this());
    timerCheckP = timer_add(
        self, 500,
        [self] {
            auto s = self.lock();
            if (!s) return;
            if (!s->isOpen()) {
                tk::timer_remove(s->timerCheckP);
                s->timerCheckP.reset();
                return;
            }
            if (s->sm) s->sm->checkPrice();
        },
        0);
}

// Food, clothes and the "open" eggs that are not real need a truthy value in the save; other eggs
// need a number under consumable_eggs in the settings. Rows that fail are left out without a log.
void itemStrip::appendObject(const std::string& name, ItemButton& button) {
    auto hud = hud_.lock();
    if (!hud || !sm) return;
    auto owned = [&] { return tolerant::truthy(hud->itemValue(name)); };
    if (kind == "food" || kind == "cloth") {
        if (owned()) sm->add(name, button);
        return;
    }
    if (kind == "eggs") {
        auto* cd = reach(R().constdata);
        const EggRow* row = cd ? cd->getDataFromNameEgg(name) : nullptr;
        if (row && row->type == "open" && !row->real) {
            if (owned()) sm->add(name, button);
            return;
        }
        const eng::Json* eggs = eng::getObject(gameSettings(), "consumable_eggs");
        const auto count = eggs ? eng::getNumber(*eggs, name) : std::nullopt;
        // No entry leaves the egg out, but an entry of 0 still adds it, with a count of 0.
        if (!count) return;
        // Clamped before the cast, as converting a double beyond int's range is undefined: -3
        // becomes 0 and 5e12 becomes 1000000000.
        button.count = static_cast<int>(std::clamp(*count, 0.0, 1e9));
        sm->add(name, button);
        return;
    }
    sm->add(name, button);
}

void itemStrip::scroll(const std::string& name) {
    if (sm) sm->scrollToObject(name);
}

double itemStrip::get_position_object(const std::string& name) {
    return sm ? sm->getPositionObject(name) : 0;
}

std::shared_ptr<itemStrip> interface::strip(std::string_view kind) const {
    for (const auto& s : activebgs)
        if (s && s->kind == kind) return s;
    return nullptr;
}

void interface::pop(itemStrip& s) {
    auto bg = s.itemsbg;
    if (!bg) return;
    auto& t = engine().transitions();
    // Without the cancel, a pop still running from an earlier opening would fight over yScale. The
    // panel goes from 0.95 to 1.05 in 60 ms and to 1 in another 30 ms, growing from its bottom
    // edge, where its origin is.
    t.cancel(bg.get());
    bg->yScale = 0.95;
    std::weak_ptr<eng::Group> weak = bg;
    t.to(bg, {.time = 60, .props = {.yScale = 1.05}, .onComplete = [weak](eng::DisplayObject*) {
                  if (auto g = weak.lock())
                      engine().transitions().to(g, {.time = 30, .props = {.yScale = 1}});
              }});
}

// Call it after hideBotMenu(), as openStrip() does: that method hides the strips, drops their
// price timers and ends with drum(true), which would undo the work done here.
void interface::commonOpen(itemStrip& s) {
    s.checkPrice(false);
    s.isVisible = true;
    if (s.sm) s.sm->update_scrollView();
    drum(false);
}

void interface::openStrip(const std::string& kind) {
    auto s = strip(kind);
    if (!s) return;
    // An empty food, cloth or egg strip is not opened; the tap goes on to the store button
    // instead. Those branches pick the shop tab before this value is used, so the shop comes up on
    // the matching kind (for eggs, from tutorial step 8 on).
    const bool empty = !s->sm || s->sm->count() == 0;
    auto storeTap = [this] {
        if (btns.store) btns.store->onRelease();
    };
    if (kind == "food") {
        selectShopTab(1);
        if (empty) return storeTap();
        sound("open");
        hideBotMenu(true);
        commonOpen(*s);
        tutorialEvent(event("butfoodpress"));
        hint(hintReport("food"));
        pop(*s);
        report("menu: open food");
    } else if (kind == "cloth") {
        // Unlike food and eggs, this branch clears the badge and sends its tutorial event and hint
        // before the empty test, so they also happen when the tap is passed on to the store.
        hideAlarm(btns.cloth);
        tutorialEvent(event("butclothpress"));
        hint(hintReport("cloth"));
        selectShopTab(2);
        if (empty) return storeTap();
        sound("open");
        hideBotMenu(true);
        commonOpen(*s);
        pop(*s);
        report("menu: open clothes");
    } else if (kind == "eggs") {
        if (tutorialStep() > 7) selectShopTab(3);
        if (empty) return storeTap();
        sound("open");
        hideBotMenu(true);
        commonOpen(*s);
        tutorialEvent(event("but_egg_press"));
        hint(hintReport("eggs"));
        pop(*s);
        report("menu: open pip");
    } else if (kind == "booster") {
        // No shop tab and no empty test here: the booster strip opens even with nothing in it.
        sound("open");
        hideBotMenu(true);
        commonOpen(*s);
        hint(std::nullopt);
        pop(*s);
        report("menu: open booster");
    }
}

// noFinger marks a close that is part of another action, such as opening a strip or the store; the
// hint and the "hidebotmenu" event are then left alone. A plain close deals with both, but only if
// a strip was showing. Price timers are dropped for hidden strips too, and drum(true) runs in
// either case.
void interface::hideBotMenu(bool noFinger) {
    bool wasOpen = false;
    for (const auto& s : activebgs) {
        if (!s) continue;
        if (s->isVisible) {
            wasOpen = true;
            s->isVisible = false;
            report("menu: close");
        }
        if (s->timerCheckP) {
            tk::timer_remove(s->timerCheckP);
            s->timerCheckP.reset();
        }
    }
    if (wasOpen && !noFinger) {
        hint(std::nullopt);
        tutorialEvent(event("hidebotmenu"));
    }
    drum(true);
}

void interface::disableButtons() {
    for (const auto& b : btns.all())
        if (b) b->off();
}

void interface::enableButtons() {
    for (const auto& b : btns.all())
        if (b) b->on();
}

// ---------------------------------------------------------------- the shop

void interface::showBooster(const std::string& action, const eng::Json& param) {
    selectShopTab(4);
    if (btns.store) btns.store->onRelease();
    boosterTab(action, param);
}

void interface::showBoosterCurrent(const stripItem& item) {
    auto* cd = reach(R().constdata);
    if (!cd) return;
    const std::string& name = item.params.name.empty() ? item.path : item.params.name;
    const auto& rows = cd->booster;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == name) {
            // Rows are counted from 1 here: a match at index 2 sends 3. A name that is not in the
            // list opens nothing.
            showBooster("moveNumber", static_cast<int>(i + 1));
            return;
        }
}

void interface::shopOpen(const std::string& type) {
    static const std::map<std::string, int, std::less<>> tabs = {
        {"food", 1}, {"cloth", 2}, {"eggs", 3}, {"booster", 4}};
    auto it = tabs.find(type);
    if (it != tabs.end()) selectShopTab(it->second);
    if (btns.store) btns.store->onRelease();
}

// Gives the strip one extra item: the first catalogue row the player does not own and that is not
// unlocked by "vip". With A owned, B "vip" and neither true of C and D, C is offered and D is not.
// A type other than "food" uses the cloth strip, and a menu that already has a lastItem is left
// alone.
void interface::checkAppendToTheLast(const std::string& type) {
    const bool food = type == "food";
    auto s = strip(food ? "food" : "cloth");
    constdata* cd = reach(R().constdata);
    if (!s || !s->sm || !cd || s->sm->lastItem) return;
    auto offer = [&](const std::string& name, const std::optional<std::string>& unblock,
                     const ItemButton& button) {
        if (tolerant::truthy(itemValue(name)) || unblock == "vip") return false;
        ItemButton copy = button;
        std::weak_ptr<bool> alive = alive_;
        // The catalogue row must keep its own callbacks, so a copy is changed: tapping it does
        // nothing, and dropping it opens the shop at this type.
        copy.tapCallback = {};
        copy.dragEndCallback = [this, alive, type](stripItem&) {
            if (ownerAlive(alive)) shopOpen(type);
        };
        s->sm->addNewOpen(name, copy);
        return true;
    };
    if (food) {
        for (const auto& row : cd->food)
            if (offer(row.name, row.unblock_price, row.button)) return;
    } else {
        for (const auto& row : cd->clothes)
            if (offer(row.name, row.unblock_price, row.button)) return;
    }
}

// ---------------------------------------------------------------- items

void interface::setItemCallbacks() {
    constdata* cd = reach(R().constdata);
    if (!cd) return;
    std::weak_ptr<bool> alive = alive_;
    auto drop = [this, alive](const char* kind) -> ItemCallback {
        return [this, alive, kind](stripItem& copy) {
            if (ownerAlive(alive)) dropItem(kind, copy);
        };
    };
    auto tap = [this, alive](const char* kind) -> ItemCallback {
        return [this, alive, kind](stripItem& item) {
            if (ownerAlive(alive)) tapItem(kind, item);
        };
    };
    appendCallback(cd->food, "dragEndCallback", drop("food"));
    appendCallback(cd->food, "tapCallback", tap("food"));
    // The clothes lists get a drop callback but no tap callback, so garments are used by dragging.
    for (auto* list : {&cd->clothes, &cd->freeclothes, &cd->payclothes})
        appendCallback(*list, "dragEndCallback", drop("cloth"));
    appendCallback(cd->eggs, "dragEndCallback", drop("eggs"));
    appendCallback(cd->eggs, "tapCallback", tap("eggs"));
    appendCallback(cd->menuboost, "dragEndCallback", drop("booster"));
    appendCallback(cd->menuboost, "tapCallback", tap("booster"));
}

hudItemTaker* interface::taker(const std::string& kind) const {
    const auto& t = links_.takers;
    if (kind == "food") return t.food.get();
    if (kind == "cloth") return t.cloth ? t.cloth.get() : clothTaker_.get();
    if (kind == "eggs") return t.eggs.get();
    if (kind == "booster") return t.booster.get();
    return nullptr;
}

void interface::dropItem(const std::string& kind, stripItem& copy) {
    hudItem item;
    item.params = copy.params;
    item.dragged = true;
    item.bounds = copy.contentBounds();
    const eng::Group* parent = copy.parent();
    // x and y are in the parent's units, while the taker gets content coordinates, so they are
    // converted through the parent. A copy without a parent has its x and y passed on as they are.
    item.at = parent ? parent->localToContent(copy.x, copy.y) : eng::Point{copy.x, copy.y};
    if (auto* t = taker(kind)) {
        t->purjase(item);
    } else {
        eng::log("interface: nothing takes items of the " + kind + " strip yet; the drop of \"" +
                 copy.path + "\" does nothing");
    }
}

double interface::freePip() const {
    const eng::Json v = itemValue("free_pip");
    return v.is_number() ? v.get<double>() : 0;
}

// The order of the tests matters: a price is looked at before a count, so an item with both is
// judged by its price. With boosterFree set, an item that costs more than the candy held still
// passes while free_pip is above 0; tapItem() sets it for eggs and not for food or boosters.
bool interface::payable(const stripItem& item, bool boosterFree) const {
    if (item.params.notouch) return false;
    if (item.priced()) return candyCovers(*item.params.price) || (boosterFree && freePip() > 0);
    if (item.counted()) return !item.empty();
    return true;
}

void interface::tapItem(const std::string& kind, stripItem& item) {
    if (kind == "booster") {
        // Held boosters are used by dragging them onto their target.
        if (!payable(item, false)) showBoosterCurrent(item);
        return;
    }
    const bool eggs = kind == "eggs";
    // An item that cannot be paid leads to the booster tab, but not before the training is
    // complete; until then the tap has no effect.
    if (!payable(item, eggs)) {
        if (trainComplete()) showBooster("moveBot");
        return;
    }
    hudItem buy;
    buy.params = item.params;
    if (!eggs) {
        const eng::Point c = screenCentre();
        // Tapped food lands at a random spot near the middle: with the centre at (320, 480), x is
        // between 270 and 390 and y between 360 and 480. Eggs leave `at` unset.
        buy.at = eng::Point{c.x + randomBetween(-50, 70), c.y + randomBetween(-120, 0)};
    }
    if (auto* t = taker(kind)) {
        t->purjase(buy);
    } else {
        eng::log("interface: nothing takes items of the " + kind + " strip yet; the tap on \"" +
                 item.path + "\" does nothing");
    }
}

void interface::popInClothButton() {
    if (!btns.cloth) return;
    auto cloth = btns.cloth;
    cloth->on();
    cloth->xScale = cloth->yScale = 0.1;
    eng::TransitionParams t;
    t.time = 300;
    t.easing = eng::easing::outBack;
    t.props.xScale = t.props.yScale = 1;
    t.onComplete = [cloth](eng::DisplayObject*) {
        // The HUD is fetched from the registry when the 300 ms growth ends, not captured, so one
        // removed in the meantime is not touched. The button itself is kept alive by the lambda.
        if (auto* h = reach(R().interface)) {
            // The badge goes into the button's parent: the corner in the parent's units.
            std::optional<eng::Point> corner;
            if (cloth->rectangle && cloth->parent()) {
                const auto b = cloth->rectangle->contentBounds();
                // The corner is 15 units in from the top right: bounds with xMax 400 and yMin 800
                // give (385, 815), then turned into the parent's units. Without a rectangle or a
                // parent, corner stays empty.
                corner = cloth->parent()->contentToLocal(b.xMax - 15, b.yMin + 15);
            }
            h->showAlarm({.p = cloth, .position = corner});
        }
    };
    eng::Engine::current().transitions().to(cloth, t);
    if (auto* w = reach(R().controlwidget))
        if (auto shop = w->get<wgt_shop>("store")) shop->showDressTab();
}

}  // namespace ql
