/*
 * Builds the four-tab shop once in init and from then on only shows and hides it. A tab number
 * from 1 to 4 picks, by the same index less one, the tab button, the panel, the name and the
 * window colour, and showWidget keeps them in step. One timer at a time drives checkPrice, which
 * has the panels check their prices and sets the next timer. show can note a caller to return to,
 * and hide brings that caller back through the queue. Calls to the game's other controllers go
 * through small forwarders that do nothing when the controller is absent.
 */
#include "game/widgets/wgt_shop.h"
#include "game/controltutorial.h"

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/controlbooster.h"
#include "game/controlmoney.h"
#include "game/controlquest.h"
#include "game/facebookapi.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_layout.h"
#include "game/imghelper_panels.h"
#include "game/inventory.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/sfx.h"
#include "game/smart_finger.h"
#include "game/src/achievement.h"
#include "game/src/missions.h"
#include "game/toolkit_support.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

constexpr double kWidth = 550, kHeight = 840;

// Swells an object to 1.3 and back, 80 ms each way. The running transition is cancelled and the
// scale reset first, so quick repeats start from 1 and do not build on a half-grown size.
void bounce(const eng::ObjectPtr& o) {
    if (!o || !eng::Engine::exists()) return;
    auto& tr = eng::Engine::current().transitions();
    tr.cancel(o.get());
    o->xScale = o->yScale = 1;
    eng::TransitionParams up;
    up.time = 80;
    up.props.xScale = 1.3;
    up.props.yScale = 1.3;
    // The callback holds the object weakly, as it may be gone by the time the first half ends.
    std::weak_ptr<eng::DisplayObject> w = o;
    up.onComplete = [w](eng::DisplayObject*) {
        auto obj = w.lock();
        if (!obj || !eng::Engine::exists()) return;
        eng::TransitionParams down;
        down.time = 80;
        down.props.xScale = 1;
        down.props.yScale = 1;
        eng::Engine::current().transitions().to(obj, down);
    };
    tr.to(o, up);
}

}  // namespace

// Puts values[0] in place of each "№1", values[1] in place of "№2" and so on: "№1 of №2" with "3"
// and "10" becomes "3 of 10". The search goes on behind the inserted value, so a value that
// contains its own mark cannot loop for ever.
std::string fillPlaceholders(std::string text, const std::vector<std::string>& values) {
    for (std::size_t k = 0; k < values.size(); ++k) {
        const std::string mark = "№" + std::to_string(k + 1);
        for (auto at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + values[k].size()))
            text.replace(at, mark.size(), values[k]);
    }
    return text;
}

// Null without a registry or a widget controller, so callers have to check. The raw pointer does
// not keep the shop alive. The module is registered as "store", while its queue id is "shop".
shopGrants* grants() {
    if (!hasRegistry() || !R().controlwidget) return nullptr;
    auto shop = R().controlwidget->get<wgt_shop>("store");
    return shop.get();
}

shopItemGrants* itemGrants() {
    if (!hasRegistry() || !R().controlwidget) return nullptr;
    auto shop = R().controlwidget->get<wgt_shop>("store");
    return shop.get();
}

// ---------------------------------------------------------------- counters

void shopCounter::setValue(const std::string& value) {
    if (!count) return;
    count->setText(value);
    // The icon's drawn size counts, scale included: an icon 50 wide at 0.86 takes 43, so the
    // number starts at 51. Without an icon the number stands at x 8, y 0.
    const double iw = icon ? icon->width() * icon->xScale : 0;
    const double ih = icon ? icon->height() * icon->yScale : count->height();
    count->x = iw + 8;
    count->y = ih / 2 - count->height() / 2;
}

// ---------------------------------------------------------------- neighbours

bool wgt_shop::tutorialEvent(const eng::Json& e) const { return sendTutorialEvent(e); }
void wgt_shop::hintStop() const {
    if (auto* hints = reach(R().smart_finger)) hints->controller();
}
void wgt_shop::achievement(const std::string& track, double value) const {
    if (auto* a = reach(R().achievement)) a->checkActiveAchievement(track, value);
}
// An empty string stands both for no controller and for no time.
std::string wgt_shop::boosterTime(const std::string& product) const {
    auto* boosters = reach(R().controlbooster);
    return boosters ? boosters->getTime(product).value_or("") : std::string();
}
void wgt_shop::sound(const std::string& id) const { win::playSound(id); }
// The live balances go into the inventory before a save that a grant may make.
void wgt_shop::copyBalances() const {
    auto& r = R();
    if (!r.inventory || !r.controlmoney) return;
    // The inventory gets the full candy amount; the shortened form is only for the counter in
    // writeCandy.
    r.inventory->setItemValue("candys", r.controlmoney->candybobs.full);
    r.inventory->setItemValue("rubies", r.controlmoney->rubies);
}
void wgt_shop::hintReport(const eng::Json& report) const {
    if (auto* hints = reach(R().smart_finger)) hints->controller(report);
}
void wgt_shop::mission(const eng::Json& record) const {
    if (auto* m = reach(R().missions)) m->checkActive(record);
}
void wgt_shop::appendEther(const std::string& action) const {
    if (auto* q = reach(R().controlquest)) q->appendEther(action);
}
void wgt_shop::socialEvent(const std::string& name) const {
    if (auto* social = reach(R().facebookapi)) social->logEvent(name);
}
const sheetList& wgt_shop::sheets() const { return win::sheetsOf(params_); }
std::shared_ptr<eng::Image> wgt_shop::frame(std::string_view name, eng::Group* parent) const {
    auto img = tk::ih().findInSheets(name, sheets(), 0, 0, parent);
    if (img) img->name = std::string(name);
    return img;
}
// Without constdata the key itself is shown, with no values filled in.
std::string wgt_shop::text(std::string_view key, const std::vector<std::string>& values) const {
    if (!R().constdata) return std::string(key);
    return fillPlaceholders(R().constdata->getText({key}), values);
}

// ---------------------------------------------------------------- set-up

void wgt_shop::init(const widgetParams& params) {
    // The base goes first: frame and sheets() below read params_, which nothing else in this
    // method sets.
    widgetModule::init(params);
    eng::Group* layer = params.group.get();
    const eng::Bounds screen = visibleScreenRect();

    group = std::make_shared<eng::Group>();
    group->name = "shop";
    dimmerRect = eng::newRect(nullptr, screen.xMin, screen.yMin, screen.width(), screen.height());
    dimmerRect->setFillColor(0, 4 / 255.0f, 81 / 255.0f);
    dimmerRect->alpha = 0.7;
    dimmerRect->name = "shop_dimmer";
    if (layer) {
        layer->insert(dimmerRect);
        layer->insert(group);
    }
    std::weak_ptr<widgetModule> self = weak_from_this();
    dimmerRect->addTouchListener([self](eng::TouchEvent& e) {
        if (e.phase != eng::TouchPhase::Began) return true;
        auto m = std::static_pointer_cast<wgt_shop>(self.lock());
        // Only once the pop-in has ended.
        if (m && m->shown() && m->group->xScale == 1 && m->group->yScale == 1) m->closeByPlayer();
        return true;
    });
    // Taps are taken as well as touches, so neither reaches what lies under the dimmer.
    dimmerRect->addTapListener([](eng::TapEvent&) { return true; });

    // The tab buttons stand behind the window.
    tabRow = eng::newGroup(group.get());
    tabRow->name = "tabs";
    body = eng::newGroup(group.get());
    // The body's origin is the window's top left corner, while the group's is its centre. Panels
    // and counters therefore count from the corner, and the tab row from the middle.
    body->x = -kWidth / 2;
    body->y = -kHeight / 2;
    window_bg = tk::ih().drawRoundedRectangle("corners", sheets(), {1, 1, 1}, kWidth, kHeight);
    window_bg->name = "window_bg";
    body->insert(window_bg);
    // A touch on the window must not get through to the dimmer behind it, whose listener would
    // close the shop.
    swallowTouches(*window_bg);

    btn_back = frame("btn_close", body.get());
    if (btn_back) {
        // Puts the button's middle at (500, 48) whatever the size of its picture.
        btn_back->x = kWidth - 50 - btn_back->width() / 2;
        btn_back->y = 48 - btn_back->height() / 2;
        newButtonFromElement({.btn = btn_back, .onRelease = [self](const eng::TouchEvent&) {
                                  if (auto m = std::static_pointer_cast<wgt_shop>(self.lock()))
                                      m->closeByPlayer();
                              }});
    }

    ruby = std::make_shared<shopCounter>();
    ruby->icon = frame("rub", ruby.get());
    ruby->count = tk::fontText("0", "res/fonts/bold_35.fnt", {1, 1, 1}, ruby.get());
    body->insert(ruby);
    candy = std::make_shared<shopCounter>();
    candy->icon = frame("bobsicon", candy.get());
    if (candy->icon) candy->icon->xScale = candy->icon->yScale = 0.86;
    candy->count = tk::fontText("0", "res/fonts/bold_35.fnt", {1, 1, 1}, candy.get());
    body->insert(candy);
    // Both counters have to exist by now, because placeCounters does nothing until it has the two
    // of them.
    writeRuby();
    writeCandy();

    for (int i = 1; i <= 4; ++i) tabs[std::size_t(i - 1)] = makeTab(i);
    // The tabs' x are their middles: the row is centred on the window about the middle gap.
    tabRow->x = -3 * 90.0 / 2;
    tabRow->y = -kHeight / 2 - 46;

    // The order must match tab_list and window_color, which are read with the same index.
    foodPanel = std::make_shared<shopStandartPanel>();
    grounds[0] = foodPanel;
    clothesPanel = std::make_shared<shopStandartPanel>();
    grounds[1] = clothesPanel;
    eggsPanel = std::make_shared<shopEggsPanel>();
    grounds[2] = eggsPanel;
    boostersPanel = std::make_shared<shopBoostersPanel>();
    grounds[3] = boostersPanel;
    for (std::size_t i = 0; i < grounds.size(); ++i) {
        // Set before the build calls below, so that a panel can already reach the shop while it
        // builds.
        grounds[i]->shop = this;
        grounds[i]->name = tab_list[i];
        body->insert(grounds[i]);
    }
    buildItemPanels();
    eggsPanel->build();
    boostersPanel->build();

    showWidget(1);
    timerDelay = 5000;
    // The first check comes after 100 ms; it then sets the next one with timerDelay, so the hidden
    // shop goes on checking every 5000 ms.
    scheduleRefresh(100);
    group->isVisible = false;
    dimmerRect->isVisible = false;
    const eng::Json* training = tolerant::member(&std::as_const(gameSettings()), "training");
    // The dress tab stays hidden unless the stored training is marked complete; a missing entry
    // counts as not complete.
    if (!(training && eng::getBool(*training, "trainComplete").value_or(false))) hideDressTab();
    openVip();
}

std::shared_ptr<eng::Group> wgt_shop::makeTab(int i) {
    auto tab = eng::newGroup(tabRow.get());
    tab->name = std::string(tab_list[std::size_t(i - 1)]) + "_tab";
    const auto& c = window_color[std::size_t(i - 1)];
    auto bg = frame("btn_menu_bg", tab.get());
    if (bg) bg->fill = tk::rgb255(c[0], c[1], c[2]);
    auto icon = frame(std::string(tab_list[std::size_t(i - 1)]) + "_menu", tab.get());
    if (icon && bg) {
        icon->x = bg->width() / 2 - icon->width() / 2;
        icon->y = 16;
    }
    // Anchored at its bottom centre and then made a press button, which centres the anchor and
    // moves the tab down by half its height: its y from then on places its middle, so a tab at
    // y 22 shows all but its bottom 24 units above the window and the raised one all but 4.
    tab->anchorChildren = true;
    tab->anchorX = 0.5;
    tab->anchorY = 1;
    tab->x = (i - 1) * 90.0;
    std::weak_ptr<widgetModule> self = weak_from_this();
    auto btn =
        newButtonFromElement({.btn = tab, .onRelease = [self, i](const eng::TouchEvent&) {
                                  if (auto m = std::static_pointer_cast<wgt_shop>(self.lock()))
                                      m->releaseTab(i, true);
                              }});
    btn->clickScale = 0.9;
    return tab;
}

// The number has to be 1 to 4, since tab_list is indexed with it below. A call from code passes
// false and differs only in making no sound.
void wgt_shop::releaseTab(int i, bool byPlayer) {
    hintStop();
    if (byPlayer) sound("open");
    showWidget(i);
    if (i == 3) tutorialEvent({{"type", "tabegg"}});
    if (i == 4 && boostersPanel) boostersPanel->tellall();
    pushEventPlayer(std::string("shop: open tab ") + tab_list[std::size_t(i - 1)]);
}

void wgt_shop::closeByPlayer() {
    sound("close");
    // The slower pace is set here and not in hide. The timer already running keeps its time, and
    // the check it makes sets the next one with 5000 ms.
    timerDelay = 5000;
    hide();
    hintStop();
}

// ---------------------------------------------------------------- tabs

void wgt_shop::showWidget(int n) {
    if (n < 1 || n > 4) {
        eng::log("wgt_shop: no tab " + std::to_string(n) + "; the shop keeps its tab");
        return;
    }
    // All panels are hidden before one is shown, so two are never visible together. A refused
    // number returns above and leaves the old tab as it was.
    for (auto& g : grounds)
        if (g) g->isVisible = false;
    auto& panel = grounds[std::size_t(n - 1)];
    if (panel) {
        panel->toFront();
        panel->isVisible = true;
        panel->setScroolPosition();
    }
    for (auto& t : tabs)
        if (t) t->y = 22;
    if (auto& t = tabs[std::size_t(n - 1)]) {
        t->toFront();
        t->y = 2;
    }
    if (window_bg) {
        const auto& c = window_color[std::size_t(n - 1)];
        window_bg->setFillColor(float(c[0] / 255), float(c[1] / 255), float(c[2] / 255));
    }
    current_open = tab_list[std::size_t(n - 1)];
    currentTab_ = n;
}

void wgt_shop::hideAllTabs() {
    for (auto& t : tabs)
        if (t) t->isVisible = false;
}
void wgt_shop::showAllTabs() {
    for (auto& t : tabs)
        if (t) t->isVisible = true;
}
void wgt_shop::showFoodTab() {
    if (tabs[0]) tabs[0]->isVisible = true;
}
void wgt_shop::showDressTab() {
    if (tabs[1]) tabs[1]->isVisible = true;
}
void wgt_shop::hideDressTab() {
    if (tabs[1]) tabs[1]->isVisible = false;
}

// ---------------------------------------------------------------- opening and closing

void wgt_shop::open(const std::string& id, const eng::Json& /*args*/) {
    if (id != "shop") {
        nothingToShow(id);
        return;
    }
    sound("open");
    show(std::nullopt);
}

void wgt_shop::show(std::optional<shopBack> back) {
    if (!group) return;
    // The waiting timer is dropped and the delay shortened before checkPrice, which checks at once
    // and then starts the 1000 ms rhythm of the open shop.
    if (timerUpdate) timer_remove(timerUpdate);
    timerUpdate.reset();
    timerDelay = 1000;
    checkPrice();
    // The dimmer goes to the front first and the window after it; the other way round the dimmer
    // would cover the window.
    dimmerRect->toFront();
    group->toFront();
    dimmerRect->isVisible = true;
    group->isVisible = true;
    group->xScale = group->yScale = 0.7;
    group->alpha = 1;
    const eng::Bounds screen = visibleScreenRect();
    group->x = (screen.xMin + screen.xMax) / 2;
    group->y = (screen.yMin + screen.yMax) / 2 + 40;
    if (current_open != "booster" && boostersPanel) boostersPanel->moveBot();
    pushEventPlayer("shop: open tab " + current_open);
    if (eng::Engine::exists()) {
        auto& tr = eng::Engine::current().transitions();
        tr.cancel(group.get());
        eng::TransitionParams pop;
        pop.time = 500;
        pop.easing = eng::easing::outExpo;
        pop.props.alpha = 1;
        pop.props.xScale = 1;
        pop.props.yScale = 1;
        tr.to(group, pop);
    } else {
        // With no transitions the full size is set directly; the dimmer closes the shop only at a
        // scale of exactly 1.
        group->xScale = group->yScale = 1;
    }
    open_ = true;
    openId_ = "shop";
    back_ = std::move(back);
}

void wgt_shop::hide() {
    if (group) group->isVisible = false;
    if (dimmerRect) dimmerRect->isVisible = false;
    open_ = false;
    if (eng::Engine::exists() && group) eng::Engine::current().transitions().cancel(group.get());
    // The queue entry goes first, then the tutorial hears of it, then the caller comes back.
    if (auto* queue = reach(R().watchdog)) queue->delete_("shop");
    tutorialEvent({{"type", "closeshop"}});
    // back_ is emptied first, so without a queue the caller is forgotten and cannot turn up at a
    // later close. With one it is put back, because handBack takes no argument.
    std::optional<shopBack> back = back_;
    back_.reset();
    if (back && R().watchdog) {
        back_ = back;
        handBack();  // deletes "shop" again (nothing to delete) and queues the caller
    }
}

bool wgt_shop::reWrite() {
    writeCandy();
    writeRuby();
    for (auto& g : grounds)
        if (g) g->reWrite();
    return true;
}

// ---------------------------------------------------------------- balances

void wgt_shop::writeCandy() {
    if (!candy) return;
    auto* money = reach(R().controlmoney);
    candy->setValue(money ? money->candybobs.short_ : "0");
    // A new amount changes the width of the text, so both counters are placed again.
    placeCounters();
}

void wgt_shop::writeRuby() {
    if (!ruby) return;
    auto* money = reach(R().controlmoney);
    ruby->setValue(money ? std::to_string(money->rubies) : "0");
    placeCounters();
}

// The candy counter follows the ruby one. If the ruby number starts at 52 and is 60 wide, candy
// stands at 40 + 112 + 50 = 202. Each icon's middle is put on the line y = 42.
void wgt_shop::placeCounters() {
    if (!ruby || !candy) return;
    const auto line = [](shopCounter& c) {
        const double h = c.icon ? c.icon->height() * c.icon->yScale : 0;
        c.y = 42 - h / 2;
    };
    ruby->x = 40;
    line(*ruby);
    const double rw = ruby->count ? ruby->count->x + ruby->count->width() : 0;
    candy->x = ruby->x + rw + 50;
    line(*candy);
}

void wgt_shop::bounceRuby() {
    if (ruby) bounce(ruby);
}
void wgt_shop::bounceCandy() {
    if (candy) bounce(candy);
}

// ---------------------------------------------------------------- the refresh

void wgt_shop::checkPrice(bool notimer) {
    for (auto& g : grounds)
        if (g) g->checkPrice();
    // With notimer the check is an extra one: the waiting timer keeps its time and the rhythm goes
    // on undisturbed.
    if (!notimer) scheduleRefresh(timerDelay);
}

void wgt_shop::scheduleRefresh(double ms) {
    // Dropping the waiting timer keeps a single chain of checks; otherwise each call would start
    // one more that renews itself.
    if (timerUpdate) timer_remove(timerUpdate);
    std::weak_ptr<widgetModule> self = weak_from_this();
    timerUpdate = timer_add(self, ms, [self] {
        if (auto m = std::static_pointer_cast<wgt_shop>(self.lock())) m->checkPrice();
    });
}

// ---------------------------------------------------------------- the picture bubble

wgt_shop::Bubble wgt_shop::createBubbleWithIcon(const BubbleParams& p) const {
    Bubble b;
    b.group = eng::newGroup(p.group);
    b.bg = frame("ruby_shop_item_bg", b.group.get());
    b.icon = frame(p.icon, b.group.get());
    if (b.icon) {
        // The scale is set before the centring, so that the icon is centred at its final size. The
        // shift of -6 comes on top: a paddingLeft of 2 leaves the icon 4 units left of the middle.
        if (p.scale) b.icon->xScale = b.icon->yScale = *p.scale;
        if (b.bg) IhLayout::moveToCenter(b.icon, b.bg);
        b.icon->x += -6 + p.paddingLeft;
    }
    return b;
}

// ---------------------------------------------------------------- the booster tab for the HUD

void wgt_shop::boosterAction(const std::string& action, const eng::Json& param) {
    if (!boostersPanel) return;
    if (action == "tellall") {
        boostersPanel->tellall();
    } else if (action == "moveBot") {
        boostersPanel->moveBot();
    } else if (action == "moveNumber" || action == "moveSeed") {
        // "moveSeed" is "moveNumber" with 1, whatever param holds.
        const int n = action == "moveSeed"
                          ? 1
                          : savedInt(param, "shop move number", -kSavedCountMax, kSavedCountMax, 1);
        boostersPanel->moveNumber(n);
    } else {
        eng::log("wgt_shop: unknown booster-tab action \"" + eng::printable(action) + "\"");
    }
}

}  // namespace ql
