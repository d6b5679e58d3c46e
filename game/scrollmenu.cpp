/*
 * Builds a horizontal strip of item slots inside a scroll view and lets the player scroll it, tap
 * an item or pull one out. `init` makes the strip; `add` and `addNewOpen` then build a slot, badge
 * it and call `layout`, which sorts, spaces and locks or unlocks the scrolling. Touches start on
 * the slot: a sideways drag is handed to the scroll view, while a vertical one makes a copy that
 * follows the finger until `dropCopy`. Badge texts and the enabled state are separate:
 * `updateText` changes a number, and `checkPrice` has to run afterwards for dimming and dragging
 * to follow it.
 */
#include "game/scrollmenu.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/controlmoney.h"
#include "game/currencyconvertor.h"
#include "game/imghelper_layout.h"
#include "game/inventory.h"
#include "game/toolkit_support.h"
#include "game/views/fieldscroll.h"

namespace ql {

namespace {

constexpr double kSlotW = 90, kSlotH = 108;
const char* kBadgeFont = "res/fonts/medium_20.fnt";
// The least a round count badge is across, content units.
constexpr double kCountCircleLeast = 36;

eng::Color rgb(double r, double g, double b) { return tk::rgb255(r, g, b); }
// Text colours are fractions of 1, while the pills' `set_color` takes 0 to 255; this converts the
// former, so 78 becomes about 0.306.
colorList rgbList(double r, double g, double b) { return {r / 255, g / 255, b / 255}; }

// A whole number written in the text, or nothing.
std::optional<long long> wholeNumber(const std::string& t) {
    long long v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The number must fill the whole text: "12" gives 12 and "-3" gives -3, but "12k", "free!", an
    // empty text and a value beyond long long give nothing.
    if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
    return v;
}

eng::Engine& engine() { return eng::Engine::current(); }

}  // namespace

// ---- Items

bool stripItem::priced() const { return params.price && *params.price != "0"; }
// A price wins over a count, and a price of "0" is no price: an item with price "0" and count 3 is
// counted, one with price "50" and count 3 is priced.
bool stripItem::counted() const { return !priced() && params.count.has_value(); }

// The number on the badge decides first, and `params.count` only when there is no badge text. A
// badge text that is no whole number counts as not empty. Items that are not counted are never
// empty, which also guards the read of `params.count` below.
bool stripItem::empty() const {
    if (!counted()) return false;
    if (priceText) {
        if (auto n = wholeNumber(priceText->text())) return *n <= 0;
        return false;
    }
    return *params.count <= 0;
}

std::shared_ptr<stripItem> scrollStrip::makeItem(const std::string& name, const ItemButton& p,
                                                 bool copy) {
    auto it = std::make_shared<stripItem>();
    it->anchorChildren = true;
    it->anchorX = it->anchorY = 0.5;
    it->path = name;
    it->params = p;
    it->inScroll = !copy;
    // Weak, because the strip owns its items through `items`; a shared pointer back would keep
    // both alive for good.
    it->strip_ = weak_from_this();
    it->rectangle = eng::newRect(it.get(), 0, 0, kSlotW, kSlotH);
    // Unseen but touchable, so the whole 90 by 108 slot takes the touch and not just the icon. The
    // badges are placed against this rectangle too.
    it->rectangle->isVisible = false;
    it->rectangle->isHitTestable = true;
    std::string icon = p.icon.value_or(name);
    if (p.type == "dress") icon += "_menu";
    it->obj = tk::ih().findInSheets(icon, *params.sheets, 0, 0, it.get());
    if (it->obj) {
        // Only icons lower than 80 are centred and raised by 10, which leaves room for a badge at
        // the slot's bottom; taller ones stay at the item's origin.
        if (it->obj->height() < 80) {
            IhLayout::moveToCenter(it->obj, it->rectangle);
            it->obj->y -= 10;
        }
        if (p.type == "eggs") it->obj->xScale = it->obj->yScale = 0.8;
    }
    return it;
}

void scrollStrip::setPillBadge(stripItem& item, const std::string& text, const std::string& font,
                               const eng::Color& pill, const colorList& textColor) {
    auto badge = getButtonGround({.txt = text, .font = font, .color = textColor, .size = 76});
    // The pill colour arrives in fractions of 1 and `set_color` wants 0 to 255.
    std::array<double, 3> c{pill.r * 255.0, pill.g * 255.0, pill.b * 255.0};
    badge->set_color(c, c);
    item.insert(badge);
    item.price = badge;
    // `pricePill` is set only for pill badges. A null one beside a set `price` marks the round
    // badge, and `updateText`, `onFree` and `offFree` choose their path by it.
    item.pricePill = badge;
    item.priceText = badge->text;
}

void scrollStrip::placePriceBadge(stripItem& item) {
    if (!item.price) return;
    auto b = item.price->contentBounds();
    IhLayout::moveFromRight(item.price, b.width(), item.rectangle);
    IhLayout::moveFromBottom(item.price, b.height(), item.rectangle);
}

// The round count badge: its circle drawn just round the number, so that the icon it stands on
// shows; 6 units below the slot's top at the slot's right edge, the number centred on it, one
// unit right.
void scrollStrip::fitCountCircle(stripItem& item) {
    auto badge = std::dynamic_pointer_cast<eng::Group>(item.price);
    if (!badge || !item.priceText) return;
    // The circle is child 0 only when a sheet held its picture; otherwise the number is the sole
    // child and must not be scaled as if it were the circle.
    if (badge->numChildren() > 1 && badge->child(0) != item.priceText) {
        const auto& circle = badge->child(0);
        // Back to full size before measuring, so that a refit after a text change does not build
        // on the previous fit. For a circle 60 across, a number 20 wide gives max(36, 30) = 36 and
        // a scale of 0.6; a number 55 wide wants 65 and is capped at 1.
        circle->xScale = circle->yScale = 1;
        const double full = circle->width();
        if (full > 0) {
            const double fit = std::max(kCountCircleLeast, item.priceText->width() + 10);
            circle->xScale = circle->yScale = std::min(1.0, fit / full);
        }
        IhLayout::moveToCenter(item.priceText, circle);
        item.priceText->x += 1;
    }
    IhLayout::moveFromTop(badge, 6, item.rectangle);
    IhLayout::moveFromRight(badge, badge->contentBounds().width(), item.rectangle);
}

void scrollStrip::addBadge(stripItem& item) {
    const ItemButton& p = item.params;
    if (item.priced()) {
        // Kept on the item because `offFree` writes this short form back after "free!" has
        // replaced it.
        item.price_value = currencyconvertor::createShort(*p.price);
        setPillBadge(item, item.price_value, kBadgeFont, rgb(255, 252, 243), rgbList(78, 65, 65));
        placePriceBadge(item);
        return;
    }
    if (!p.count) return;
    std::string n = std::to_string(std::max(0, *p.count));
    if (p.ground && *p.ground == "circle") {
        auto badge = eng::newGroup(&item);
        auto circle = tk::ih().findInSheets("circle_60", *params.sheets, 0, 0, badge.get());
        if (circle) circle->fill = rgb(125, 5, 155);
        item.priceText = tk::fontText(n, kBadgeFont, {1, 1, 1}, badge.get());
        item.price = badge;
        // This also places the badge, hence the return; the pill below still needs its move to the
        // right edge.
        fitCountCircle(item);
        return;
    } else {
        auto badge = getButtonGround({.txt = n, .font = kBadgeFont, .size = 76, .width = 60});
        badge->set_color({125, 5, 155}, {125, 5, 155});
        item.insert(badge);
        item.price = badge;
        item.pricePill = badge;
        item.priceText = badge->text;
        IhLayout::moveFromTop(badge, 0, item.rectangle);
    }
    IhLayout::moveFromRight(item.price, item.price->contentBounds().width(), item.rectangle);
}

std::shared_ptr<stripItem> scrollStrip::add(const std::string& name, ItemButton& p) {
    // Set before `makeItem` copies the parameters, so both the caller's record and the item carry
    // the name.
    p.name = name;
    auto it = makeItem(name, p, false);
    // The anchor is the middle, so half the height plus 12 puts the top 12 below the strip's: 66
    // for an item 108 high.
    it->y = 12 + it->height() / 2;
    addBadge(*it);
    it->dad = !p.notouch;
    std::weak_ptr<stripItem> weak = it;
    // The item owns this listener, so it holds the item weakly to avoid a cycle. `this` is used
    // only once `alive` has locked, and that temporary lives to the end of the return expression,
    // which keeps the strip alive through the touch.
    it->addTouchListener(
        [this, weak, alive = std::weak_ptr<scrollStrip>(shared_from_this())](eng::TouchEvent& e) {
            auto i = weak.lock();
            return i && alive.lock() && touchItem(i, e);
        });
    itemsGroup->insert(it);
    items.push_back(it);
    layout();
    return it;
}

std::shared_ptr<stripItem> scrollStrip::addNewOpen(const std::string& name, ItemButton& p) {
    p.name = name;
    auto it = makeItem(name, p, false);
    it->teaser = true;
    bool cloth = p.type == "dress";
    eng::Color tint = cloth ? rgb(47, 165, 92) : rgb(255, 39, 82);
    auto circle = tk::ih().findInSheets("circle_180", *params.sheets, 0, 0, it.get());
    if (circle) {
        circle->alpha = 0.3;
        circle->fill = tint;
        IhLayout::moveToCenter(circle, it->rectangle);
    }
    if (it->obj) {
        it->obj->xScale = it->obj->yScale = 0.85;
        // The circle was inserted after the picture and would cover it.
        it->obj->toFront();
        IhLayout::moveToCenter(it->obj, it->rectangle);
    }
    setPillBadge(*it, "BUY!", "res/fonts/bold_16.fnt", tint, {1, 1, 1});
    if (it->price) {
        IhLayout::moveToCenter(it->price, it->rectangle, "horizontal");
        IhLayout::moveFromBottom(it->price, it->price->contentBounds().height(), it->rectangle);
    }
    // Its slot's top 12 below the strip's top, as every slot's: the circle behind it is taller
    // than the slot and spills round it, so the item's own top would push the slot, and the
    // pill at its bottom, below the strip.
    const double spill =
        it->rectangle
            ? it->rectangle->localTransform().mapBounds(it->rectangle->localBounds()).yMin -
                  it->localBounds().yMin
            : 0;
    // For a circle 180 high centred on the 108 slot, the spill is 36 and y is 12 + 90 - 36 = 66,
    // the same as for a plain item.
    it->y = 12 + it->height() / 2 - spill;
    std::weak_ptr<stripItem> weak = it;
    it->addTouchListener(
        [this, weak, alive = std::weak_ptr<scrollStrip>(shared_from_this())](eng::TouchEvent& e) {
            auto i = weak.lock();
            return i && alive.lock() && touchTeaser(i, e);
        });
    itemsGroup->insert(it);
    items.push_back(it);
    lastItem = it;
    layout();
    return it;
}

void scrollStrip::remove(const std::shared_ptr<stripItem>& ref) {
    if (!ref) return;
    // `ref` may be an element of `items` itself, which the erase below releases.
    auto item = ref;  // NOLINT(performance-unnecessary-copy-initialization)
    std::erase(items, item);
    if (lastItem == item) lastItem.reset();
    item->removeSelf();
    layout();
}

void scrollStrip::remove_last() {
    if (!lastItem) return;
    std::erase(items, lastItem);
    lastItem->removeSelf();
    lastItem.reset();
}

void scrollStrip::removeItem(const std::string& pok_type) {
    for (const auto& i : items)
        if (i->params.pok_type && *i->params.pok_type == pok_type) {
            // The erase inside `remove` invalidates the loop's iterators, so the return must
            // follow at once; only the first match goes.
            remove(i);
            return;
        }
}

std::shared_ptr<stripItem> scrollStrip::find(const std::string& name) const {
    for (auto& i : items)
        if (i->path == name) return i;
    return nullptr;
}

void scrollStrip::updateText(const std::string& name, const std::string& text) {
    auto item = find(name);
    if (!item || !item->priceText) return;
    std::string shown = text;
    if (item->counted()) {
        if (auto n = wholeNumber(text)) {
            if (*n < 0) {
                eng::log("WARNING: strip item \"" + name + "\" was given the count " + text +
                         "; it shows 0");
                *n = 0;
                shown.assign(1, '0');
            }
            // The stored count is an int, so larger values are capped at a billion; the shown text
            // keeps the number as given. Text that is no whole number leaves the stored count
            // alone.
            item->params.count = static_cast<int>(std::min<long long>(*n, 1'000'000'000));
        }
    }
    if (item->pricePill) {
        item->pricePill->setText(shown);
    } else {
        item->priceText->setText(shown);
        // The number's width may have changed, so the circle is fitted and placed again.
        fitCountCircle(*item);
    }
}

// ---- Enabled state and prices

// Free-buddy tickets in the inventory ("free_pip").
double scrollStrip::freePip() const {
    // `hasRegistry` comes first because `R()` would create a registry where none exists. No
    // inventory, no value or a value that is no number all read as 0 tickets.
    if (!hasRegistry() || !R().inventory) return 0;
    const eng::Json* v = R().inventory->getItemValue("free_pip");
    return v && v->is_number() ? v->get<double>() : 0;
}

bool scrollStrip::candyCovers(const std::string& price) const {
    // Without a money module nothing is affordable, so priced items end up disabled unless a free
    // ticket covers them.
    return hasRegistry() && R().controlmoney && R().controlmoney->isThereMoreCandy(price);
}

void scrollStrip::setEnabled(stripItem& item, bool enabled) {
    // `dad` is the flag `touchItem` asks before it lets the item be pulled out.
    item.dad = enabled;
    if (item.obj) item.obj->alpha = enabled ? 1 : 0.4;
}

void scrollStrip::checkPrice() {
    for (auto& i : items) {
        if (i->priced()) {
            // A free ticket stands in for the candy, but only in a strip whose parameters set
            // `boosterFree`.
            setEnabled(*i, candyCovers(*i->params.price) || (params.boosterFree && freePip() > 0));
        } else if (i->counted()) {
            bool none = i->empty();
            setEnabled(*i, !none && !i->params.notouch);
            if (none && i->obj) i->obj->alpha = 0.4;
            // `setEnabled` has just dimmed a `notouch` item; this undoes the dimming while some
            // are left, so with a count of 3 it cannot be dragged yet looks available.
            if (!none && i->obj) i->obj->alpha = 1;
            if (i->price) i->price->isVisible = !none;
        }
    }
}

void scrollStrip::onFree() {
    // Does nothing without a ticket, as `offFree` does nothing while one remains, so calling the
    // wrong one of the two changes nothing.
    if (!(freePip() > 0)) return;
    for (auto& i : items) {
        if (i->teaser || !i->priced() || !i->pricePill) continue;
        i->pricePill->set_color({33, 59, 218}, {33, 59, 218});
        if (i->pricePill->text) i->pricePill->text->setColor({1, 1, 1});
        i->pricePill->setText("free!");
        // The text comes first, then the pill is sized to it, then the badge is placed by its new
        // width.
        i->pricePill->reSize();
        placePriceBadge(*i);
    }
}

void scrollStrip::offFree() {
    if (freePip() > 0) return;
    for (auto& i : items) {
        if (i->teaser || !i->priced() || !i->pricePill) continue;
        // The same pill and text colours as in `addBadge`; they have to be changed together.
        i->pricePill->set_color({255, 252, 243}, {255, 252, 243});
        if (i->pricePill->text) i->pricePill->text->setColor(rgbList(78, 65, 65));
        i->pricePill->setText(i->price_value);
        i->pricePill->reSize();
        placePriceBadge(*i);
    }
}

// ---- Layout and scrolling

void scrollStrip::layout() {
    const double n = static_cast<double>(items.size());
    if (items.size() < 6) {
        // Up to five items are centred by the left margin alone: three in a strip 600 wide with no
        // padding start at (600 - 270) / 2 = 165. The sum counts slot widths only, not
        // `params.space`.
        leftMargin->setWidth(std::max(0.0, (w_ - kSlotW * n) / 2 - params.padding));
        rightMargin->setWidth(0);
    } else {
        leftMargin->setWidth(params.padding);
        rightMargin->setWidth(params.padding);
    }
    // Items without a position go last, and the stable sort keeps those with equal positions in
    // the order they were added.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a->params.position.value_or(INT32_MAX) < b->params.position.value_or(INT32_MAX);
    });
    double left = leftMargin->width();
    for (auto& i : items) {
        double w = i->width();
        double x = left + w / 2;
        // An x of 0 means the item was not placed yet: it appears straight in its slot, while
        // items already placed glide to their new one.
        if (i->x == 0) {
            i->x = x;
        } else if (i->x != x) {
            engine().transitions().to(
                i, {.time = 400, .easing = eng::easing::inOutSine, .props = {.x = x}});
        }
        left += w + params.space;
    }
    rightMargin->x = left;
    // The width is passed in because the items may still be gliding, so measuring the group now
    // would not give the final width.
    update_scrollView(rightMargin->x + rightMargin->width());
}

void scrollStrip::update_scrollView(std::optional<double> width) {
    double sw = width.value_or(itemsGroup->width());
    scrollView->setScrollWidth(sw);
    if (sw < w_) {
        scrollView->setIsLocked(true);
        // Content that no longer fills the strip may have been scrolled before items were removed;
        // once locked, the player could not bring it back.
        scrollView->scrollToPosition({.x = 0, .time = 0});
    } else {
        scrollView->setIsLocked(false);
    }
}

double scrollStrip::targetOffset(const stripItem& item, bool& moves) const {
    double sX = scrollView->getContentPosition().x;
    double x = item.x;
    // `x + sX` is where the item shows at the current scroll; between 160 and 440 it is near
    // enough to the middle to stay.
    moves = !(x + sX >= 160 && x + sX <= 440);
    double target = 300 - x;
    if (x < 360 || items.size() < 6) target = 0;
    // Aims to show the item at 300, limited at the right end. In a group 1000 wide, x 500 gives
    // -200; x 950 gives -650, which is raised to 630 - 1000 = -370.
    target = std::max(target, 630 - itemsGroup->width());
    return target;
}

void scrollStrip::scrollToObject(const std::string& name) {
    auto item = find(name);
    if (!item) return;
    bool moves = false;
    double target = targetOffset(*item, moves);
    if (moves) scrollView->scrollToPosition({.x = target, .time = 800});
}

double scrollStrip::getPositionObject(const std::string& name) {
    auto item = find(name);
    if (!item) return 0;
    bool moves = false;
    double target = targetOffset(*item, moves);
    // Jumps instead of gliding, because the bounds read next must be those of the final place. The
    // result is the item's middle in content coordinates, or 0 for an unknown name.
    if (moves) scrollView->scrollToPosition({.x = target, .time = 0});
    auto b = item->contentBounds();
    return (b.xMin + b.xMax) / 2;
}

// ---- Touches

bool scrollStrip::touchItem(const std::shared_ptr<stripItem>& item, eng::TouchEvent& e) {
    item->_object = true;
    double dx = std::abs(e.x - e.xStart), dy = std::abs(e.y - e.yStart);
    switch (e.phase) {
        case eng::TouchPhase::Began:
            // A touch on an item while the forest is shown brings the field back to the spot.
            scroll_to_max_right();
            engine().setFocus(item.get(), e.id);
            break;
        case eng::TouchPhase::Moved:
            if (!item->inScroll) break;
            // The vertical test comes first, so a diagonal drag pulls the item out. An item that
            // is disabled or empty falls through and can still scroll the strip.
            if (dy > 50 && item->dad && !item->empty()) {
                pullOut(item, e);
            } else if (dx > 45 && scrollView) {
                scrollView->takeFocus(e);
            }
            break;
        case eng::TouchPhase::Ended:
            engine().setFocus(nullptr, e.id);
            // A tap is a release within 10 units of the start both ways; the limits of 50 and 45
            // above leave a band where a release does nothing.
            if (item->inScroll && dx < 10 && dy < 10 && item->params.tapCallback)
                item->params.tapCallback(*item);
            break;
        case eng::TouchPhase::Cancelled:
            engine().setFocus(nullptr, e.id);
            break;
    }
    return true;
}

bool scrollStrip::touchTeaser(const std::shared_ptr<stripItem>& item, eng::TouchEvent& e) {
    item->_object = true;
    switch (e.phase) {
        case eng::TouchPhase::Began:
            engine().setFocus(item.get(), e.id);
            break;
        case eng::TouchPhase::Moved:
            if (std::abs(e.x - e.xStart) > 20 && scrollView) scrollView->takeFocus(e);
            break;
        case eng::TouchPhase::Ended:
            engine().setFocus(nullptr, e.id);
            // A teaser is not pulled out: its release in place calls the drag-end callback with
            // the teaser itself. A sideways move beyond 20 has by then handed the touch to the
            // scroll view.
            if (item->params.dragEndCallback) item->params.dragEndCallback(*item);
            break;
        case eng::TouchPhase::Cancelled:
            engine().setFocus(nullptr, e.id);
            break;
    }
    return true;
}

void scrollStrip::pullOut(const std::shared_ptr<stripItem>& item, const eng::TouchEvent& e) {
    ItemButton p = item->params;
    // With no type, `makeItem` gives the copy the plain icon without "_menu" and at full scale.
    // The callbacks that receive the copy therefore see an empty type.
    p.type.clear();
    auto copy = makeItem(item->path, p, true);
    copy->dad = item->dad;
    copy->anchorX = 0.5;
    // The copy hangs by its bottom edge, which `place` holds 30 above the finger so the finger
    // does not hide it.
    copy->anchorY = 1;
    eng::Group* parent = params.parent ? params.parent : &engine().stage();
    parent->insert(copy);
    finger_ = {e.x, e.y};
    auto place = [parent](stripItem& c, eng::Point finger) {
        eng::Point at = parent->contentToLocal(finger.x, finger.y - 30);
        c.x = at.x;
        c.y = at.y;
    };
    place(*copy, finger_);
    std::weak_ptr<stripItem> weak = copy;
    auto self = shared_from_this();
    copy->addTouchListener([weak, alive = std::weak_ptr<scrollStrip>(self)](eng::TouchEvent& ev) {
        auto c = weak.lock();
        auto s = alive.lock();
        return c && s && s->touchCopy(c, ev);
    });
    // The focus moves from the slot to the copy in mid-touch, so the following moves and the
    // release reach `touchCopy`.
    engine().setFocus(copy.get(), e.id);
    copy_ = copy;
    copy->alpha = 0;
    engine().transitions().to(
        copy, {.time = 200, .easing = eng::easing::inOutSine, .props = {.alpha = 1}});
    if (params.callback_start) params.callback_start();
    if (follow_) enterframe_remove(follow_);
    // Placed anew each frame and not just on a move: if the parent scrolls under a still finger,
    // the same screen point has other local coordinates.
    follow_ = enterframe_add(
        std::weak_ptr<stripItem>(copy),
        [weak, alive = std::weak_ptr<scrollStrip>(self), place](const eng::FrameEvent&) {
            auto c = weak.lock();
            auto s = alive.lock();
            if (c && s) place(*c, s->finger_);
        });
}

bool scrollStrip::touchCopy(const std::shared_ptr<stripItem>& copy, eng::TouchEvent& e) {
    copy->_object = true;
    switch (e.phase) {
        case eng::TouchPhase::Began:
            break;
        case eng::TouchPhase::Moved:
            // Only recorded here; the per-frame listener from `pullOut` does the moving.
            finger_ = {e.x, e.y};
            break;
        case eng::TouchPhase::Ended:
        // A cancelled touch ends like a release, so the copy is cleared away and the drag-end
        // callback runs in both cases.
        case eng::TouchPhase::Cancelled:
            engine().setFocus(nullptr, e.id);
            dropCopy(copy);
            break;
    }
    return true;
}

void scrollStrip::dropCopy(const std::shared_ptr<stripItem>& copy) {
    if (follow_) {
        enterframe_remove(follow_);
        follow_.reset();
    }
    // Runs after the following has stopped and before the copy is removed, so the callback finds
    // it still in its last place. `callback_end` comes last and pairs with the `callback_start` of
    // `pullOut`.
    if (copy->params.dragEndCallback) copy->params.dragEndCallback(*copy);
    copy->removeSelf();
    copy_.reset();
    if (params.callback_end) params.callback_end();
}

// ---- The module

std::shared_ptr<scrollStrip> scrollmenu::init(const ScrollMenuParams& p) {
    if (!p.sheets) throw std::invalid_argument("No param sheets!");
    if (!p.group) throw std::invalid_argument("No param group!");
    // Must be owned by a shared pointer: `makeItem`, `add` and `pullOut` take weak or shared
    // pointers from the strip itself.
    auto s = std::make_shared<scrollStrip>();
    s->params = p;
    s->w_ = p.w.value_or(tk::visibleWidth());
    s->scrollView = eng::newScrollView(
        p.group,
        {.left = p.x, .top = p.y, .width = s->w_, .height = p.h, .verticalScrollDisabled = true});
    s->itemsGroup = eng::newGroup();
    s->scrollView->insert(s->itemsGroup);
    s->leftMargin = eng::newRect(s->itemsGroup.get(), 0, 0, 0, p.h);
    s->rightMargin = eng::newRect(s->itemsGroup.get(), 0, 0, 0, p.h);
    for (auto& m : {s->leftMargin, s->rightMargin}) {
        m->alpha = 0.01;
        m->setFillColor(1, 1, 1);
    }
    // Needs the scroll view and both margins to exist. With no items yet it sets the first margins
    // and scroll width.
    s->layout();
    return s;
}

}  // namespace ql
