/*
 * Builds the game's heads-up display and fills it from the game modules. init stores the sheets
 * and the parent group, resets what an earlier build left and runs the build steps, which take
 * pictures from frame and set buttons up in makeButton. Counters and the experience bar read their
 * values from modules reached through R(), with fallbacks such as 0, null or a default icon where
 * one is absent. Callbacks hold weak references or check the alive_ token, because they can
 * outlast their owner.
 */
#include "game/interface.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/controlquest.h"
#include "game/controlshdrum.h"
#include "game/controltutorial.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_layout.h"
#include "game/inventory.h"
#include "game/modules.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/scrollmenu.h"
#include "game/sfx.h"
#include "game/smart_finger.h"
#include "game/toolkit_support.h"
#include "game/widgets/controlwidget.h"

namespace ql {

namespace {

eng::Engine& engine() { return eng::Engine::current(); }

constexpr double kReleaseGuardMs = 400;
const char* kCaptionFont = "res/fonts/bold_15.fnt";
const char* kNumberFont = "res/fonts/bold_18.fnt";
// The experience bar's two layers: a deep blue track and a green fill deep enough that the white
// "EXP" and count read on it.
constexpr rgb255 kExpTrack{28, 52, 120};
constexpr rgb255 kExpFill{40, 120, 24};

// Cloth drops go to the cloth purchase of the economy module.
class clothPurchase : public hudItemTaker {
public:
    void purjase(const hudItem& item) override {
        auto* economy = reach(R().modules);
        if (!economy) {
            eng::log("interface: no cloth purchase in this build; the cloth drop does nothing");
            return;
        }
        // The drop only points to the item's parameters, so it is good only while the item lives.
        // Its position is the centre of the bounds if there are any (100 to 160 gives 130), else
        // the given point, else the defaults of ClothDrop.
        ClothDrop drop;
        drop.params = &item.params;
        if (item.bounds) {
            drop.x = (item.bounds->xMin + item.bounds->xMax) / 2;
            drop.y = (item.bounds->yMin + item.bounds->yMax) / 2;
        } else if (item.at) {
            drop.x = item.at->x;
            drop.y = item.at->y;
        }
        economy->purjaseCloth(drop);
    }
};

}  // namespace

// ---------------------------------------------------------------- HUD buttons

std::shared_ptr<pressButton> hudButton::press() const {
    return btn ? getPressButton(*btn) : nullptr;
}

// Presses the button from code, as the egg counter does with the store button. The made-up event
// starts and ends at the button's centre and goes through the same stored handler as a real touch,
// so the release guard applies to it too.
void hudButton::onRelease() {
    auto p = press();
    if (!p || !p->onRelease) return;
    eng::TouchEvent e;
    e.phase = eng::TouchPhase::Ended;
    auto at = getPosition();
    e.x = e.xStart = at.x;
    e.y = e.yStart = at.y;
    e.time = engine().millis();
    p->onRelease(e);
}

// Measures the icon rather than the whole group, so a badge inserted into the group does not pull
// the centre away.
eng::Point hudButton::getPosition() const {
    const eng::DisplayObject* o = btn ? btn.get() : this;
    auto b = o->contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

std::shared_ptr<hudButton> BotButtons::get(std::string_view name) const {
    if (name == "store") return store;
    if (name == "food") return food;
    if (name == "cloth") return cloth;
    if (name == "eggs") return eggs;
    if (name == "booster") return booster;
    return nullptr;
}

// ---------------------------------------------------------------- the module

interface::interface(HudLinks links) : links_(std::move(links)) {
    clothTaker_ = std::make_shared<clothPurchase>();
    makeCallbacks();
}

void interface::bind(HudLinks links) { links_ = std::move(links); }

std::shared_ptr<eng::Image> interface::frame(std::string_view name, eng::Group* parent) const {
    if (!sheets) return nullptr;
    auto img = tk::ih().findInSheets(name, *sheets, 0, 0, parent);
    if (img) img->name = std::string(name);  // for the log and the tests
    return img;
}

eng::Point interface::screenCentre() const {
    const auto& s = engine().screen();
    return {s.contentWidth / 2, s.contentHeight / 2};
}

void interface::makeButton(hudButton& b, const HudButtonParams& p) {
    // The children stand centred on the group's origin, so a badge put inside moves nothing.
    b.icon = p.icon;
    std::shared_ptr<eng::DisplayObject> icon = frame(p.icon);
    if (!icon) {
        // A missing frame leaves an empty, still working button.
        auto stand = std::make_shared<eng::Rect>(60, 60);
        stand->alpha = 0;
        stand->isHitTestable = true;
        icon = stand;
    }
    // `rectangle` is the extra size in total, not per side: with an icon 60 wide and a margin of
    // 20 the hit area is 80 wide from -40 and the icon starts at -30, which leaves 10 units on
    // each side.
    const double m = p.rectangle, w = icon->width(), h = icon->height();
    b.rectangle = eng::newRect(&b, -(w + m) / 2, -(h + m) / 2, w + m, h + m);
    b.rectangle->isVisible = false;
    b.rectangle->isHitTestable = true;
    b.insert(icon);
    icon->x = -w / 2;
    icon->y = -h / 2;
    b.btn = icon;

    // shared_from_this needs a shared_ptr that already owns the button, so this cannot run from
    // its constructor. The reference is weak because the icon, a child of the button, keeps the
    // handler.
    std::weak_ptr<hudButton> self = std::static_pointer_cast<hudButton>(b.shared_from_this());
    auto callback = p.callback;
    newButtonFromElement({.btn = icon,
                          .onRelease =
                              [self, callback](const eng::TouchEvent& e) {
                                  auto me = self.lock();
                                  if (!me) return;
                                  // A refused release does not restart the guard: with releases at
                                  // 1000, 1300 and 1450 ms the second is dropped, and the third
                                  // passes because 450 ms have gone since the first.
                                  const double now = engine().millis();
                                  if (me->lastRelease_ && now - *me->lastRelease_ < kReleaseGuardMs)
                                      return;
                                  me->lastRelease_ = now;
                                  if (callback) callback(e);
                              },
                          .clickScale = p.scale});
    // The margin around the icon presses the icon too.
    std::weak_ptr<eng::DisplayObject> target = icon;
    // Hands the event to the icon, so the margin runs the same press logic. Once the icon is gone
    // it returns false and the touch is not taken.
    b.rectangle->addTouchListener([target](eng::TouchEvent& e) {
        auto t = target.lock();
        return t && !t->removed() && t->dispatchTouch(e);
    });
    if (p.x) b.x = *p.x;
    if (p.y) b.y = *p.y;
}

std::shared_ptr<hudButton> interface::createButton(const HudButtonParams& params) {
    return createButton<hudButton>(params);
}

void interface::init(const InitParams& params) {
    if (!params.sheets) throw std::invalid_argument("No param sheets!");
    if (!params.group) throw std::invalid_argument("No param group!");
    ++build_;
    // Set before the build steps, since frame gives nothing without sheets and the steps insert
    // into this group.
    sheets = params.sheets;
    group = params.group;
    const auto& screen = engine().screen();
    compact = screen.visibleWidth < 600;
    topInset = 0;
    if (compact) {
        const double inset = engine().device().facts().safeAreaTopInset();
        topInset = inset > 0 ? inset : 0;  // NaN and negatives: none
    }

    topMenuGroup = eng::newGroup(group.get());
    topMenuGroup->name = "topMenuGroup";
    topMenuGroup->y = getYOffset() + topInset;

    alarms.clear();
    bubbles.clear();
    infoBtn.clear();
    for (auto& r : bubbleQueue_) timer_remove(r->retry);
    bubbleQueue_.clear();
    activebgs.clear();
    btns = {};

    buildSideMenu();
    // The panel and the bar both go into topMenuGroup, where later children draw over earlier
    // ones. The panel's area spans y 9 to 79 and the bar starts at 63, so this order keeps the bar
    // on top.
    buildTopPanel();
    buildProgress();
    paneltext = std::make_shared<textPlate>();
    paneltext->hud_ = weak_from_this();
    buildRightColumn();
    buildSideButtons();
    buildFreeTimeBox();
    buildBottomBar();
    buildHelpAndBoards();
}

// ---------------------------------------------------------------- top panel

void hudCounter::setValue(const std::string& value) {
    if (!text || !border) return;
    // The text is set first because the placing needs its new size. With a border 140 wide and an
    // icon 40 wide, 140 - 70 = 70 units are free: a text of 30 is centred there at 54 + 20 = 74,
    // while one of 70 or more starts at 54 and grows to the right.
    text->setText(prefix + value);
    const double bw = border->width(), bh = border->height();
    const double tw = text->width(), th = text->height();
    if (look == Look::BigIcon) {
        text->y = bh - 4 - th;
        text->x = mirrored ? 9 : bw - 8 - tw;
        return;
    }
    const double iw = icon ? icon->width() : 0;
    const double free = bw - (30 + iw);
    text->x = tw < free ? iw + 14 + (free - tw) / 2 : iw + 14;
    text->y = (bh - th) / 2;
}

void topPanel::setSeedling(const std::string& value) {
    if (seedlings) seedlings->setValue(value);
}

void topPanel::setCandy(const std::string& text) {
    if (candybobs) candybobs->setValue(text);
}

void topPanel::setRuby(long long count) {
    if (rubys) rubys->setValue(std::to_string(count));
}

void topPanel::updateLevel() {
    auto hud = hud_.lock();
    if (!egg || !hud) return;
    int level = 0;
    if (auto* cd = reach(R().constdata)) level = cd->getLevel();
    egg->setValue(std::to_string(level));
}

// Swaps the egg picture for the one iconName gives now. The new frame is fetched before the old
// one is removed, so a missing picture leaves the old one in place. Position and child index carry
// over, which keeps the text above the icon.
void topPanel::updateIconEgg() {
    auto hud = hud_.lock();
    if (!egg || !hud) return;
    auto fresh = hud->frame(hud->iconName());
    if (!fresh) return;
    double cx = 38, cy = 36;
    int index = egg->numChildren();
    if (egg->icon) {
        cx = egg->icon->x;
        cy = egg->icon->y;
        index = egg->icon->indexInParent();
        egg->icon->removeSelf();
    }
    egg->insert(std::max(0, index), fresh);
    fresh->anchorX = fresh->anchorY = 0.5;
    fresh->x = cx;
    fresh->y = cy;
    egg->icon = fresh;
}

namespace {

// Top-left corner of the icon in content coordinates, worked back from its anchor: a 40 by 30 icon
// centred at (42, 37) has its local corner at (22, 22). Without an icon the result is (0, 0).
eng::Point iconCorner(const std::shared_ptr<hudCounter>& c) {
    if (!c || !c->icon) return {0, 0};
    const auto& i = *c->icon;
    return c->localToContent(i.x - i.anchorX * i.width(), i.y - i.anchorY * i.height());
}

}  // namespace

eng::Point topPanel::getPositionSeedling() const { return iconCorner(seedlings); }
eng::Point topPanel::getPositionCandy() const { return iconCorner(candybobs); }
eng::Point topPanel::getPositionRuby() const { return iconCorner(rubys); }

// Grows the icon to 1.4 and back within 225 ms. The running transition is cancelled first, so
// quick repeats do not fight over the scale. Both targets are absolute: the icon ends at scale 1
// whatever it had before.
void topPanel::bounce(const eng::ObjectPtr& icon) {
    if (!icon || icon->removed()) return;
    auto& t = engine().transitions();
    t.cancel(icon.get());
    std::weak_ptr<eng::DisplayObject> weak = icon;
    t.to(icon, {.time = 150,
                .props = {.xScale = 1.4, .yScale = 1.4},
                .onComplete = [weak](eng::DisplayObject*) {
                    if (auto i = weak.lock())
                        engine().transitions().to(
                            i, {.time = 75, .props = {.xScale = 1, .yScale = 1}});
                }});
}

void interface::buildTopPanel() {
    inter_menu = std::make_shared<topPanel>();
    inter_menu->hud_ = weak_from_this();
    inter_menu->name = "inter_menu";
    topMenuGroup->insert(inter_menu);
    auto& panel = *inter_menu;
    panel.rect = eng::newRect(&panel, 0, 0, 566, 70);
    panel.rect->isVisible = false;

    std::weak_ptr<bool> alive = alive_;
    // The callback is looked up at each press, so one replaced later takes effect without
    // rebuilding the button. The token is checked first because `this` is a raw pointer.
    panel.btn_settings = createButton({.icon = "btn_settings",
                                       .rectangle = 0,
                                       .callback = [this, alive](const eng::TouchEvent& e) {
                                           if (!ownerAlive(alive)) return;
                                           if (auto& cb = btncallback["settings"]) cb(e);
                                       }});
    panel.insert(panel.btn_settings);
    IhLayout::moveFromLeft(panel.btn_settings, 0, panel.rect);
    IhLayout::moveFromTop(panel.btn_settings, -5, panel.rect);

    buildDailyButton();

    panel.content = eng::newGroup(&panel);
    auto counter = [&](const char* border, const char* icon, double x, hudCounter::Look look) {
        auto c = std::make_shared<hudCounter>();
        c->look = look;
        panel.content->insert(c);
        c->x = x;
        c->border = frame(border, c.get());
        c->icon = frame(icon, c.get());
        if (c->icon) c->icon->anchorX = c->icon->anchorY = 0.5;
        c->text = tk::fontText("", look == hudCounter::Look::BigIcon ? kCaptionFont : kNumberFont,
                               {1, 1, 1}, c.get());
        return c;
    };
    panel.seedlings = counter("int_border_seed", "int_seed_2", 0, hudCounter::Look::BigIcon);
    if (panel.seedlings->icon) panel.seedlings->icon->setPosition(42, 37);
    panel.candybobs =
        counter("int_border_candy", "int_candybobs", 90, hudCounter::Look::IconAndText);
    panel.rubys = counter("int_border_ruby", "int_ruby", 241, hudCounter::Look::IconAndText);
    for (auto* c : {&panel.candybobs, &panel.rubys}) {
        auto& k = **c;
        // Brings the icon's left edge to x 10: an icon 40 wide is centred at 30 and ends at 50, 4
        // units before the earliest text start in setValue, 40 + 14.
        if (k.icon && k.border)
            k.icon->setPosition(10 + k.icon->width() / 2, k.border->height() / 2);
    }
    panel.egg = counter("int_border_seed", iconName().c_str(), 361, hudCounter::Look::BigIcon);
    panel.egg->prefix = "lvl. ";
    panel.egg->mirrored = true;
    if (panel.egg->border) {
        // Flipped about its left edge, the border would lie to the left of the counter; moving it
        // by its own width brings it back to start at 0.
        panel.egg->border->xScale = -1;
        panel.egg->border->x = panel.egg->border->width();
    }
    if (panel.egg->icon) panel.egg->icon->setPosition(38, 36);
    IhLayout::moveToCenter(panel.content, panel.rect, "horizontal");
    IhLayout::moveFromTop(panel.content, -1, panel.rect);

    // The initial texts: balances as they stand, "1" seeds until the seed stock says more.
    std::string candy = "0";
    long long rubies = 0;
    if (auto* money = reach(R().controlmoney)) {
        candy = money->candybobs.short_;
        rubies = money->rubies;
    }
    panel.setRuby(rubies);
    panel.setCandy(candy);
    panel.updateLevel();
    panel.setSeedling("1");

    counterTouches();
    panel.x = screenCentre().x - panel.rect->width() / 2;
    panel.y = 9;
}

void interface::counterTouches() {
    std::weak_ptr<bool> alive = alive_;
    // Each acts at the touch-down and takes the touch, doing nothing before tutorial step 9.
    auto onDown = [this, alive](const std::shared_ptr<hudCounter>& c,
                                const std::function<void()>& act) {
        if (!c) return;
        // While the HUD lives the touch is taken even if nothing is done, so it does not reach
        // objects below. The act functions hold a bare `this` and rely on the alive check made
        // here.
        c->addTouchListener([this, alive, act](eng::TouchEvent& e) {
            if (!ownerAlive(alive)) return false;
            if (e.phase == eng::TouchPhase::Began && tutorialStep() >= 9) act();
            return true;
        });
    };
    onDown(inter_menu->seedlings, [this] {
        const eng::Json* record = eng::getObject(gameSettings(), "seedlings");
        const double count = record ? eng::getNumber(*record, "count").value_or(0) : 0;
        if (count <= 0) {
            openWindow("noseeds");
        } else {
            showBooster("tellall");
        }
    });
    onDown(inter_menu->candybobs, [this] { showBooster("moveBot"); });
    onDown(inter_menu->egg, [this] {
        // The tab is picked before the store button is pressed from code. If the button's guard
        // refuses the press, the tab has still been changed.
        selectShopTab(3);
        if (btns.store) btns.store->onRelease();
    });
}

// ---------------------------------------------------------------- bars

void hudProgressBar::setProgress(double fraction) {
    // The fill is a container that is cut, not stretched, so its cap keeps its shape: with size
    // 262 a fraction of 0.5 shows 131 units, and 1 or more shows all 262.
    if (!top) return;
    if (!(fraction > 0)) fraction = 0;  // NaN and negatives show no fill
    top->setWidth(fraction < 1 ? size * fraction : size);
}

std::shared_ptr<hudProgressBar> interface::createProgressBar(const ProgressBarParams& p) {
    auto bar = std::make_shared<hudProgressBar>();
    bar->size = p.size;
    if (p.group) p.group->insert(bar);
    // Two caps overlapping a stretched middle by 12 units each, tinted, as long as `width`.
    auto plashka = [this](const rgb255& color, double width) {
        auto g = eng::newGroup();
        auto left = frame("pb_main_edge", g.get());
        auto mid = frame("pb_main_center", g.get());
        auto right = frame("pb_main_edge", g.get());
        const double cap = left ? left->width() : 0;
        if (mid) {
            // With caps 30 wide and a width of 262 the middle runs from 18 for 262 - 60 + 24 = 226
            // units to 244, while the right cap begins at 232, which gives the 12 units of
            // overlap. Very short bars get a middle of 0 instead of a negative width.
            mid->x = cap - 12;
            mid->setWidth(std::max(0.0, width - 2 * cap + 24));
        }
        if (right) {
            right->xScale = -1;
            right->x = width;  // mirrored: it ends at the given width
        }
        if (left) left->toFront();
        if (right) right->toFront();
        for (auto& part : {left, mid, right})
            if (part) part->fill = tk::rgb255(color[0], color[1], color[2]);
        return g;
    };
    bar->bottom = plashka(p.color_bot, p.size);
    bar->insert(bar->bottom);
    const double h = std::max(1.0, bar->bottom->height());
    // The width of 10 lasts only until the first setProgress. The height is at least 1 even when
    // the frames are missing and the layer is empty.
    bar->top = std::make_shared<eng::Container>(10, h);
    bar->top->anchorX = bar->top->anchorY = 0;
    bar->insert(bar->top);
    bar->top->insert(plashka(p.color_top, p.size));
    return bar;
}

void interface::buildProgress() {
    progress = createProgressBar(
        {.size = 262, .color_bot = kExpTrack, .color_top = kExpFill, .group = topMenuGroup.get()});
    progress->name = "progress";
    const double h = progress->bottom->height();
    progress->label = tk::fontText("EXP", kNumberFont, {1, 1, 1}, progress.get());
    progress->label->x = 13;
    progress->label->y = (h - progress->label->height()) / 2;
    progress->count = tk::fontText(" ", kNumberFont, {1, 1, 1}, progress.get());
    auto* ether = reach(R().controlquest);
    // Comes after the count text is made, because setProgress also fills and centres that text.
    setProgress(ether ? ether->getProcent() : 0);
    progress->x = screenCentre().x - progress->size / 2;
    progress->y = 63;
}

// Only the fill comes from the argument; the text is read from controlquest, so that module has to
// be up to date before the call. The count is centred anew because its width changes: 62 units in
// a bar of 262 start at x 100.
void interface::setProgress(double fraction) {
    if (!progress) return;
    progress->setProgress(fraction);
    if (!progress->count) return;
    auto* ether = reach(R().controlquest);
    progress->count->setText(ether ? ether->getString() : std::string());
    progress->count->x = (progress->size - progress->count->width()) / 2;
    progress->count->y = (progress->bottom->height() - progress->count->height()) / 2;
}

// ---------------------------------------------------------------- reading the game

double interface::tutorialStep() const {
    // Gives 0 when the settings hold no training record, and counterTouches then ignores presses
    // as it does in the early steps.
    const eng::Json* training = eng::getObject(gameSettings(), "training");
    return training ? eng::getNumber(*training, "numberTrain").value_or(0) : 0;
}

bool interface::trainComplete() const {
    const eng::Json* training = eng::getObject(gameSettings(), "training");
    return training && eng::getBool(*training, "trainComplete").value_or(false);
}

// Returns a copy, so the result stays good when the inventory changes. Null can mean no inventory
// or no such item; the caller cannot tell which.
eng::Json interface::itemValue(const std::string& key) const {
    if (auto* inv = reach(R().inventory))
        if (const eng::Json* v = inv->getItemValue(key)) return *v;
    return nullptr;
}

bool interface::candyCovers(const std::string& price) const {
    auto* money = reach(R().controlmoney);
    return money && money->isThereMoreCandy(price);
}

std::string interface::iconName() const {
    auto* ether = reach(R().controlquest);
    return ether ? ether->getIconName() : "last_egg_small";
}

// Does nothing when there is no window list or it gives no "store" of this type.
void interface::selectShopTab(int tab) const {
    if (auto* windows = reach(R().controlwidget))
        if (auto shop = windows->get<shopWidget>("store")) shop->showWidget(tab);
}

// Asks for the same "store" entry as selectShopTab, but through the type that handles booster
// actions; when none is found the action is dropped without a log line.
void interface::boosterTab(const std::string& action, const eng::Json& param) const {
    if (auto* windows = reach(R().controlwidget))
        if (auto tab = windows->get<shopBoosterTab>("store")) tab->boosterAction(action, param);
}

void interface::sound(const std::string& id) const { playSound(id); }

void interface::tutorialEvent(const eng::Json& e) const { sendTutorialEvent(e); }

void interface::hint(const std::optional<eng::Json>& r) const {
    if (auto* hints = reach(R().smart_finger)) hints->controller(r, 0);
}

void interface::report(const std::string& name) const { pushEventPlayer(name); }

void interface::showDailyButton() {
    if (btn_daily) btn_daily->show();
}

void interface::drum(bool shown) const {
    // It comes back only when its own conditions allow.
    if (auto* drummer = reach(R().controlshdrum)) {
        if (shown)
            drummer->show("drummer");
        else
            drummer->hide("drummer");
    }
}

}  // namespace ql
