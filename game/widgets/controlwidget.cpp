/*
 * Connects the pop-up queue to the windows on screen: a fixed table maps queue ids to window
 * modules, and the draw function of a queue entry looks up the module and opens it. A module
 * builds its dimmer and framed window, and its closing removes both and deletes the queue entry,
 * because no waiting window opens while the head counts as open. The trip to the shop and back
 * swaps queue entries and only hides the calling window. init creates the modules, so open finds
 * none before it has run. The remaining builders put together buttons and icon bubbles from the
 * same sheets, checking sheet images for null.
 */
#include "game/widgets/controlwidget.h"

#include <algorithm>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/imghelper.h"
#include "game/imghelper_layout.h"
#include "game/imghelper_panels.h"
#include "game/imghelper_paths.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/toolkit_support.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

void deleteEntry(const std::string& id) {
    // Always passes an id, so delete_ never takes its branch for an absent id, which removes the
    // head. Without a queue nothing happens.
    if (auto* queue = reach(R().watchdog)) queue->delete_(id);
}

// The start scale is set at once, before the transition begins, so the object is not left at its
// full size in the meantime. Both axes end at exactly 1, the value dimmerTouched waits for.
void popIn(const eng::ObjectPtr& obj, double from, double ms) {
    obj->xScale = obj->yScale = from;
    eng::TransitionParams pop;
    pop.time = ms;
    pop.easing = eng::easing::outExpo;
    pop.props.xScale = 1;
    pop.props.yScale = 1;
    eng::Engine::current().transitions().to(obj, pop);
}

std::array<double, 3> grey(double v) { return {v, v, v}; }

const std::string kPriceFont = "res/fonts/medium_25.fnt";
const std::string kWideFont = "res/fonts/bold_35.fnt";

}  // namespace

// ---------------------------------------------------------------- window display

void widgetWindow::show() {
    // Brings back a window that handOverToShop hid, together with its dimmer. The dimmer is held
    // weakly, so a window without one, or whose dimmer is gone, still shows.
    isVisible = true;
    if (auto d = dimmer.lock()) d->isVisible = true;
    popIn(shared_from_this(), 0.7, 500);
}

// ---------------------------------------------------------------- window module

widgetModule::~widgetModule() = default;

void widgetModule::init(const widgetParams& params) { params_ = params; }

// Builds the dimmer, the frame, the caption and the close button in that order and marks the
// module open. The id in the shape has to be the id of the queue entry that led here.
std::shared_ptr<widgetWindow> widgetModule::openWindow(const widgetShape& shape) {
    win::playSound(shape.openSound);
    eng::Group* layer = params_.group.get();
    const eng::Bounds screen = visibleScreenRect();
    const double cx = (screen.xMin + screen.xMax) / 2, cy = (screen.yMin + screen.yMax) / 2;

    // With DimmerRule::None dimmer_ stays null, which is why the other methods check it before
    // use.
    if (params_.dimmer != DimmerRule::None) {
        dimmer_ = eng::newRect(layer, screen.xMin, screen.yMin, screen.width(), screen.height());
        dimmer_->setFillColor(0, 4 / 255.0f, 81 / 255.0f);
        dimmer_->alpha = 0.7;
        // A weak reference: the module owns the dimmer and the dimmer keeps the listener, so a
        // shared one would keep both alive in a circle.
        std::weak_ptr<widgetModule> self = weak_from_this();
        dimmer_->addTouchListener([self](eng::TouchEvent& e) {
            if (e.phase == eng::TouchPhase::Began)
                if (auto m = self.lock()) m->dimmerTouched();
            // The answer is true for every phase, also when the touch closes nothing or the module
            // is gone.
            return true;
        });
        dimmer_->addTapListener([](eng::TapEvent&) { return true; });
    }

    window_ = std::make_shared<widgetWindow>();
    window_->dimmer = dimmer_;
    if (layer) layer->insert(window_);
    window_->x = cx;
    window_->y = cy;
    const sheetList& sheets = win::sheetsOf(params_);
    auto frame =
        tk::ih().drawRoundedRectangle("corners", sheets, shape.color, shape.width, shape.height);
    // The window's origin is the middle of the frame, so the pop-in scales around the centre. A
    // 600 by 400 shape puts its frame at -300, -200.
    frame->x = -shape.width / 2;
    frame->y = -shape.height / 2;
    window_->insert(frame);
    swallowTouches(*frame);

    if (!shape.caption.empty()) {
        auto caption = tk::fontText(shape.caption, shape.captionFont, {1, 1, 1}, window_.get());
        caption->x = -caption->width() / 2;
        caption->y = frame->y + 25;
    }
    if (shape.closeButton) {
        if (auto btn = tk::ih().findInSheets("btn_close", sheets, 0, 0, window_.get())) {
            // Puts the button's middle 50 units in from the right edge and 48 from the top. With a
            // 600 wide frame and a 60 wide button x is -300 + 600 - 50 - 30 = 220, so the button
            // spans 220 to 280.
            btn->x = frame->x + shape.width - 50 - btn->width() / 2;
            btn->y = frame->y + 48 - btn->height() / 2;
            std::weak_ptr<widgetModule> self = weak_from_this();
            newButtonFromElement({.btn = btn, .onRelease = [self](const eng::TouchEvent&) {
                                      if (auto m = self.lock()) m->closeWindow();
                                  }});
        }
    }
    popIn(window_, shape.popFrom, shape.popMs);
    // closeWindow and handOverToShop delete the queue entry by this id. Under a different id the
    // head would stay, and the windows waiting behind it would not open.
    openId_ = shape.id;
    open_ = true;
    return window_;
}

void widgetModule::dimmerTouched() {
    // While the shop stands in for this window, open_ is still true but the window is hidden, so
    // visibility is checked as well.
    if (!open_ || !window_ || !window_->isVisible) return;
    // Only once the pop-in has ended.
    if (window_->xScale != 1 || window_->yScale != 1) return;
    switch (params_.dimmer) {
        case DimmerRule::Closes:
            closeWindow();
            break;
        case DimmerRule::OwnRule:
            // The module decides for itself at the moment of the touch, through dimmerCloses().
            if (dimmerCloses()) closeWindow();
            break;
        case DimmerRule::Never:
        case DimmerRule::None:
            break;
    }
}

// Everything the window started is stopped before its objects are removed, and closed() runs last,
// when the window is gone and its queue entry deleted.
void widgetModule::closeWindow() {
    if (!open_) return;
    // Cleared first, so that a second call made from anything below returns at once.
    open_ = false;
    win::playSound("close");
    // These timers belong to the module, which outlives the window, so they would go on firing
    // after the close if they were not removed here.
    for (auto& t : timers_) timer_remove(t);
    timers_.clear();
    for (auto& f : frames_) enterframe_remove(f);
    frames_.clear();
    // The pop-in may still be running when the window closes.
    if (eng::Engine::exists() && window_)
        eng::Engine::current().transitions().cancel(window_.get());
    if (window_) window_->removeSelf();
    if (dimmer_) dimmer_->removeSelf();
    window_.reset();
    dimmer_.reset();
    deleteEntry(openId_);
    closed();
}

// For a module that was asked to open but has no window to draw. The queue marks its head as open
// before it calls the draw function, so the entry must go or the queue stays blocked.
void widgetModule::nothingToShow(const std::string& id) { deleteEntry(id); }

// The timer is also kept in a list that closeWindow empties, so it lasts no longer than the
// window. Windows should use this rather than timer_add directly.
eng::TimerPtr widgetModule::windowTimer(double delayMs, std::function<void()> fn, int count) {
    auto t = timer_add(weak_from_this(), delayMs, std::move(fn), count);
    timers_.push_back(t);
    return t;
}

// The per-frame counterpart of windowTimer, with the same lifetime.
EnterFramePtr widgetModule::windowFrame(FrameFn fn) {
    auto f = enterframe_add(weak_from_this(), std::move(fn));
    frames_.push_back(f);
    return f;
}

// Returns true once the shop has been put in the queue in place of this window. On false the
// window is still visible and its entry untouched.
bool widgetModule::handOverToShop(int tab) {
    auto shop = params_.parent ? params_.parent->get<shopWidget>("store") : nullptr;
    if (!shop) {
        eng::log("controlwidget: no shop in this build yet; the window \"" + openId_ +
                 "\" stays open");
        return false;
    }
    if (!open_ || !window_ || !R().watchdog) return false;
    // Hidden, not removed: handBack shows this same window again with its contents as they were.
    window_->isVisible = false;
    if (dimmer_) dimmer_->isVisible = false;
    // Deleting first marks the queue free, so appendStart does not drop a waiting entry. With A
    // open and B waiting, the list goes from A, B to B and then to shop, B. appendStart also
    // cancels the 2000 ms gap this delete starts, so the shop opens at once.
    deleteEntry(openId_);
    shopBack back{openId_, window_};
    R().watchdog->appendStart({"shop", [shop, back, tab] {
                                   win::playSound("open");
                                   shop->showWidget(tab);
                                   shop->show(back);
                               }});
    return true;
}

// Ends the shop's turn and reopens the window that sent the player there. With no such window the
// queue simply moves on to the next entry after its gap.
void shopWidget::handBack() {
    deleteEntry("shop");
    if (!back_ || !R().watchdog) {
        back_.reset();
        return;
    }
    // Copied and cleared before appendStart, because that call runs the function below
    // immediately.
    shopBack back = *back_;
    back_.reset();
    R().watchdog->appendStart({back.name, [back] {
                                   auto w = back.wgt.lock();
                                   if (!w || w->removed()) {
                                       // The caller is gone: nothing to show, nothing to wait for.
                                       deleteEntry(back.name);
                                       return;
                                   }
                                   w->show();
                               }});
}

// ---------------------------------------------------------------- registry

const std::vector<controlwidget::Row>& controlwidget::rows() {
    using D = DimmerRule;
    // Each row gives the module's name, its path for the log, the queue ids it opens, its dimmer
    // rule and whether it receives createBtnOk. Name and id are separate keys: the shop is the
    // module "store" but its queue id is "shop". One module may serve several ids, as
    // "questreward" does for "rewardquest" and "rewardfb".
    static const std::vector<Row> list = {
        {"menu", "widgets/wgt_menu", {"mainmenu"}, D::Closes},
        {"settings", "widgets/wgt_settings", {"settings"}, D::Closes},
        {"bonuscandy", "widgets/wgt_bonuscandy", {"bonussun"}, D::Never},
        {"boxreward", "widgets/wgt_boxreward", {"boxrew"}, D::Never},
        {"questreward", "widgets/wgt_questreward", {"rewardquest", "rewardfb"}, D::OwnRule},
        {"store", "widgets/wgt_shop", {"shop"}, D::Closes, true},
        {"historybuddy", "widgets/wgt_historybuddy", {"history"}, D::Closes},
        {"boosterads", "widgets/wgt_boosterads", {"booster_ads"}, D::Never},
        {"rate", "widgets/wgt_rate", {"rate"}, D::Closes},
        {"facebook",
         "widgets/wgt_facebook",
         {"loginFB", "loginError", "invated_FB", "newPok", "fb_friends"},
         D::Closes},
        {"instagram", "widgets/wgt_instagram", {"instagram"}, D::Never},
        {"dailyreward", "widgets/wgt_dailyreward", {"daily"}, D::OwnRule},
        {"subscribe", "widgets/wgt_subscribe", {"subscribe_reward"}, D::Closes},
        {"new_artifact", "widgets/wgt_new_artifact", {"new_artifact"}, D::Never},
        {"collections", "widgets/wgt_artifacts", {"collections"}, D::Closes, true},
        {"noseeds", "widgets/wgt_noseeds", {"noseeds"}, D::Closes},
        {"missions", "widgets/wgt_missions", {"missions"}, D::Closes},
        {"congrat_mission", "widgets/wgt_congrat_mission", {"cograt_mission"}, D::Never},
        {"freetimebox", "widgets/wgt_freetimebox", {"freetimebox"}, D::Never},
        {"map", "widgets/wgt_map", {"map"}, D::None},
        {"achievments", "widgets/wgt_achievments", {"achievments"}, D::Closes},
        {"tutorialbonus", "widgets/wgt_tutorialbonus", {"tutorialbonus"}, D::Never},
    };
    return list;
}

// Ids are compared exactly and the first matching row wins. The pointer leads into the static
// table, so it stays valid; an unknown id gives null.
const controlwidget::Row* controlwidget::rowOfId(std::string_view id) {
    for (const auto& row : rows())
        if (std::find(row.ids.begin(), row.ids.end(), id) != row.ids.end()) return &row;
    return nullptr;
}

void controlwidget::init(const InitParams& params) {
    sheets = params.sheets;
    group = params.group;
    // A repeated init drops the earlier modules and builds new ones.
    modules_.clear();
    const auto& known = factories();
    std::string missing;
    for (const auto& row : rows()) {
        auto it = known.find(row.name);
        // A name without a factory, an empty factory and a factory that returns null all count as
        // missing.
        std::shared_ptr<widgetModule> m = it != known.end() && it->second ? it->second() : nullptr;
        if (!m) {
            missing += (missing.empty() ? "" : ", ") + row.name;
            continue;
        }
        widgetParams p;
        p.sheets = sheets;
        p.group = group;
        // The module gets a plain pointer to this registry, and the createBtnOk function captures
        // it too, so the registry must outlive its modules.
        p.parent = this;
        p.dimmer = row.dimmer;
        if (row.withBtnOk) p.createBtnOk = [this](const BtnOkParams& b) { return createBtnOk(b); };
        // Stored before init runs, so a module can already find itself and the rows above it
        // through its parent, but not the rows below.
        modules_[row.name] = m;
        m->init(p);
    }
    if (!missing.empty())
        eng::log("controlwidget: window modules not in this build yet: " + missing);
}

std::shared_ptr<widgetModule> controlwidget::module(std::string_view key) const {
    auto it = modules_.find(key);
    return it == modules_.end() ? nullptr : it->second;
}

// Two cases end in the log: an id that no row lists, and a row whose module was not created.
void controlwidget::open(const std::string& id, const eng::Json& args) {
    const Row* row = rowOfId(id);
    auto m = row ? module(row->name) : nullptr;
    if (!m) {
        eng::log("controlwidget: the window \"" + eng::printable(id) + "\"" +
                 (row ? " (" + row->path + ")" : std::string(" (no window module opens it)")) +
                 " is not in this build yet; its queue entry is deleted");
        // The queue already counts this entry as the open window; left in place, it would hold up
        // the ones waiting behind it.
        deleteEntry(id);
        return;
    }
    m->open(id, args);
}

// The id and arguments are copied into the function because the entry may wait in the queue for a
// long time. The registry is looked up only when the entry is drawn, and if it is gone by then the
// entry deletes itself. The type is left for the queue to set.
widgetEntry controlwidget::entry(const std::string& id, eng::Json args) {
    widgetEntry e;
    e.id = id;
    e.void_ = [id, args = std::move(args)] {
        if (R().controlwidget)
            R().controlwidget->open(id, args);
        else
            deleteEntry(id);
    };
    return e;
}

void controlwidget::reWriteAll() {
    for (const auto& row : rows())
        if (auto m = module(row.name)) m->reWrite();
}

// Before init there is no sheet list, so an empty static one stands in and the builders can always
// take a reference.
const sheetList& controlwidget::sheetsRef() const {
    static const sheetList empty;
    return sheets ? *sheets : empty;
}

// ---------------------------------------------------------------- builders

void btnOk::setColor(const colorList& color_body, const colorList& color_bg) {
    // The first colour goes to the body; the ring and the tick share the second.
    if (body) body->fill = toColor(color_body);
    if (ring) ring->fill = toColor(color_bg);
    if (tick) tick->fill = toColor(color_bg);
}

std::shared_ptr<btnOk> controlwidget::createBtnOk(const BtnOkParams& p) const {
    auto g = std::make_shared<btnOk>();
    g->anchorChildren = true;
    g->anchorX = g->anchorY = 0.5;
    const auto& s = sheetsRef();
    g->body = tk::ih().findInSheets("btn_color_shop_mini", s, 0, 0, g.get());
    g->ring = tk::ih().findInSheets("btn_circle_shop_mini", s, 0, 0, g.get());
    // The ring is centred on the body and the tick on the ring, so these positions have to be set
    // in this order.
    if (g->ring && g->body) IhLayout::moveToCenter(g->ring, g->body);
    g->tick = tk::ih().findInSheets("btn_ok_shop", s, 0, 0, g.get());
    if (g->tick && g->ring) IhLayout::moveToCenter(g->tick, g->ring);
    // setColor skips pieces that do not exist yet, so it comes after all three are created.
    g->setColor(p.color_body, p.color_bg);
    if (p.group) p.group->insert(g);
    return g;
}

void btnWithIcon::centre() {
    // Icon first, the price 5 units to its right, the icon centred on the text's height.
    double iconW = 0, iconH = 0;
    if (icon) {
        icon->x = 0;
        // Sizes are multiplied by the scale. An icon 40 by 40 at scale 0.5 counts as 20 by 20,
        // which puts the price at x 25; with a price 30 high the icon goes to y 15 - 10 = 5.
        iconW = icon->width() * icon->xScale;
        iconH = icon->height() * icon->yScale;
    }
    if (price) {
        price->x = iconW + (icon ? 5 : 0);
        price->y = 0;
        if (icon) icon->y = price->height() / 2 - iconH / 2;
    }
    if (ground && ground->border) {
        IhLayout::moveToCenter(content, ground->border);
    } else if (boxWidth > 0) {
        // The content is measured in its parent's coordinates and moved by the difference, so
        // repeated calls do not add up. In a box 160 wide, content spanning 10 to 90 has its
        // middle at 50 and moves by 80 - 50 = 30; the next call moves it by 0.
        const eng::Bounds b = content->localTransform().mapBounds(content->localBounds());
        if (!b.empty()) {
            content->x += boxWidth / 2 - (b.xMin + b.xMax) / 2;
            content->y += boxHeight / 2 - (b.yMin + b.yMax) / 2;
        }
    }
}

void btnWithIcon::setValue(const std::string& text) {
    if (price) price->setText(text);
    // The new text may have another width, so the row is laid out again.
    centre();
}

void btnWithIcon::on() {
    if (icon) icon->alpha = 1;
    if (price) price->setColor({1, 1, 1});
    if (ground) ground->set_color(color1, color2);
}

void btnWithIcon::off() {
    if (icon) icon->alpha = 0.3;
    // Without off colours only the icon fades; the price and the ground keep their colours.
    if (!offColors) return;
    const double c1 = (*offColors)[0], c2 = (*offColors)[1];
    // The off colours run from 0 to 255 while the text takes 0 to 1, so 128 becomes about 0.5. The
    // ground takes the values undivided.
    if (price) price->setColor({c1 / 255, c1 / 255, c1 / 255});
    if (ground) ground->set_color(grey(c1), grey(c2));
}

std::shared_ptr<btnWithIcon> controlwidget::createBtnWithIcon(const BtnWithIconParams& p) const {
    auto b = std::make_shared<btnWithIcon>();
    b->color1 = p.color1;
    b->color2 = p.color2;
    b->offColors = p.off;
    b->content = eng::newGroup();
    b->icon = tk::ih().findInSheets(p.icon, sheetsRef(), 0, 0, b->content.get());
    if (b->icon) b->icon->xScale = b->icon->yScale = p.scale;
    b->price = tk::fontText(p.count, kPriceFont, {1, 1, 1}, b->content.get());
    // This pass places the price beside the icon before the content goes to getButtonGround. The
    // second pass, below, can centre it in the border, which exists only then.
    b->centre();
    b->ground = getButtonGround({.content = b->content, .size = 120, .width = p.width});
    b->insert(b->ground);
    b->ground->set_color(p.color1, p.color2);
    b->centre();
    if (p.group) p.group->insert(b);
    return b;
}

std::shared_ptr<btnWithIcon> controlwidget::createBtnForRectangle(
    const BtnWithIconParams& p) const {
    auto b = std::make_shared<btnWithIcon>();
    b->color1 = p.color1;
    b->color2 = p.color2;
    b->offColors = p.off;
    // Must be set before centre() is called, which uses the box when there is no ground. A width
    // of 200 with a padding of 10 leaves 180. As this button never gets a ground, on() and off()
    // change only its icon and price.
    b->boxWidth = p.width - 2 * p.padding;
    b->boxHeight = 40;
    auto box = eng::newRect(b.get(), 0, 0, b->boxWidth, b->boxHeight);
    box->isVisible = false;
    b->content = eng::newGroup(b.get());
    b->icon = tk::ih().findInSheets(p.icon, sheetsRef(), 0, 0, b->content.get());
    if (b->icon) b->icon->xScale = b->icon->yScale = p.scale;
    b->price = tk::fontText(p.count, kPriceFont, {1, 1, 1}, b->content.get());
    b->centre();
    if (p.group) p.group->insert(b);
    return b;
}

std::shared_ptr<buttonGround> controlwidget::getButtonWidthIcon(
    const ButtonWidthIconParams& p) const {
    auto content = eng::newGroup();
    auto text = tk::fontText(p.text, kWideFont, {1, 1, 1}, content.get());
    auto icon = tk::ih().findInSheets(p.icon, sheetsRef(), 0, 0, content.get());
    const double textW = text->width();
    const double iconW = icon ? icon->width() : 0;
    double gap = 26;
    // The gap shrinks by whatever exceeds the width, with 80 units kept free, but never below 2.
    // At width 300 with an icon of 50, a text of 180 exceeds by 10 and leaves a gap of 16; a text
    // of 220 exceeds by 50 and gets the minimum of 2.
    const double excess = textW + iconW + 80 - p.width;
    if (excess > 0) gap = std::max(2.0, gap - excess);
    if (icon) {
        icon->x = text->x + textW + gap;
        text->y = icon->y + icon->height() / 2 - text->height() / 2;
    }
    auto ground = getButtonGround({.content = content, .size = p.size, .width = p.width});
    ground->set_color({255, 255, 255}, p.color);
    if (p.callback) newButtonFromElement({.btn = ground, .onRelease = p.callback});
    if (p.group) p.group->insert(ground);
    return ground;
}

// The icon is either the name of a sheet image or an object already made, which is inserted into
// the returned group. An image that is not found or a null object leaves the bubble without an
// icon.
std::shared_ptr<eng::Group> controlwidget::showBubbleWidgget(
    const std::variant<std::string, eng::ObjectPtr>& icon, const std::array<double, 3>& color,
    const std::optional<RayParams>& ray) const {
    auto g = eng::newGroup();
    const auto& s = sheetsRef();
    auto bubble = tk::ih().findInSheets("ruby_shop_item_bg", s, 0, 0, g.get());
    if (bubble) bubble->fill = tk::rgb255(color[0], color[1], color[2]);
    if (ray) {
        auto rays = createRayEffect(ray->ic, s, ray->count, ray->alpha, ray->mode);
        g->insert(rays);
        if (bubble) IhLayout::moveToCenter(rays, bubble);
        // The small shifts here and for the icon follow the centring, which would otherwise
        // overwrite them.
        rays->x -= 6;
    }
    eng::ObjectPtr ic;
    if (const auto* name = std::get_if<std::string>(&icon))
        ic = tk::ih().findInSheets(*name, s, 0, 0, g.get());
    else if (const auto* obj = std::get_if<eng::ObjectPtr>(&icon); obj && *obj) {
        ic = *obj;
        g->insert(ic);
    }
    if (ic) {
        if (bubble) IhLayout::moveToCenter(ic, bubble);
        ic->x -= 5;
    }
    return g;
}

}  // namespace ql
