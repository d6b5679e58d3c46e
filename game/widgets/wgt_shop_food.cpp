// The shop's food and clothes tabs (one builder for both) and the grant that makes a food or a
// cloth owned with everything that follows from it.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/imghelper_layout.h"
#include "game/inventory.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/scrollmenu.h"
#include "game/toolkit_support.h"
#include "game/widgets/wgt_shop.h"

namespace ql {

namespace {

using json = nlohmann::json;
using cc = currencyconvertor;

// Every row has the same height, so row positions, the scroll height and the scroll target are
// plain multiples of kRowH. The view of 745 units shows a little under four rows of 190.
constexpr double kRowW = 550, kRowH = 190;
constexpr double kViewH = 745;
// The price frames are drawn at half their size, so both buttons fit beside the picture.
constexpr double kPriceScale = 0.5;

// Puts an object's top-left corner at (left, top) of its parent, whatever its anchors.
void placeAt(eng::DisplayObject& o, double left, double top) {
    // Maps the object's own box into the parent's coordinates, then moves x and y by the gap
    // between where the edges are and where they should be. An object with empty bounds has no
    // corner to place and keeps its position.
    const eng::Bounds b = o.localTransform().mapBounds(o.localBounds());
    if (b.empty()) return;
    o.x += left - b.xMin;
    o.y += top - b.yMin;
}

// The box is in the parent's coordinates, so for a row's picture it can be used directly to place
// the picture's siblings.
eng::Bounds boundsOf(const eng::DisplayObject& o) {
    return o.localTransform().mapBounds(o.localBounds());
}

eng::Color unit(const rgb255& c) { return tk::rgb255(c[0], c[1], c[2]); }

// The free item skips the balance check and the charge in tapCandy and shows "FREE!" as its candy
// price. The ruby button has no such exception.
bool freeItem(const std::string& name) { return name == "food_1"; }

}  // namespace

// ---------------------------------------------------------------- the panels of the shop

void wgt_shop::buildItemPanels() {
    constdata* cd = R().constdata.get();
    if (!cd) {
        eng::log("wgt_shop: no catalogue; the food and clothes tabs stay empty");
        return;
    }
    // Each item keeps a pointer to the `button` record inside the catalogue row, hence the loops
    // by reference. The catalogue's food and clothes lists must not be moved or rebuilt while the
    // panels use these pointers.
    std::vector<standartItem> food, clothes;
    for (auto& row : cd->food)
        food.push_back({row.name, row.unblock_price, row.rubyprice.value_or(0), &row.button});
    // A cloth may come without prices; they are then read as "0" candies and 0 rubies.
    for (auto& row : cd->clothes)
        clothes.push_back(
            {row.name, row.unblock_price.value_or("0"), row.rubyprice.value_or(0), &row.button});
    foodPanel->build(std::move(food), {"food", {221, 14, 54}, {255, 58, 96}});
    clothesPanel->build(std::move(clothes), {"cloth", {28, 139, 70}, {52, 193, 106}});
}

// ---------------------------------------------------------------- the grant

void wgt_shop::purjase(const std::string& name, const std::string& type, ItemButton& method) {
    // The type becomes part of mission ids, settings keys and ether names below, so any other word
    // is refused before something is written under a wrong key.
    if (type != "food" && type != "cloth") {
        eng::log("wgt_shop: no grant of the kind \"" + eng::printable(type) + "\"");
        return;
    }
    constdata* cd = R().constdata.get();
    // This check makes a repeated grant harmless: without it a second call would count the mission
    // and the achievement again and add a second strip entry.
    if (!cd || cd->owned(name)) return;
    if (type == "cloth") {
        // The map record is numbered by the present length of `list_tpfones`: three entries give
        // number 3, and a missing or non-array value gives 0.
        const json* zones = tolerant::member(&std::as_const(gameSettings()), "list_tpfones");
        MapRequest map;
        map.number = zones && zones->is_array() ? int(zones->size()) : 0;
        // The catalogue decides which field carries the name; any cloth type other than "hat" goes
        // into `glasses`.
        if (cd->getTypeCloth(name) == "hat")
            map.hat = name;
        else
            map.glasses = name;
        cd->setDataMap(map);
    }
    mission({{"id", "unlock_" + type}, {"count", 1}});
    achievement(type == "food" ? "open_food" : "open_dress", 1);
    if (auto* inv = reach(R().inventory)) inv->setItemValue(name, true);
    // The record keeps the drop handler the HUD gave every catalogue row (the food controller or
    // the cloth purchase), so the new strip entry is used like every other.
    json& shopFlags = tolerant::objectAt(gameSettings(), "bottom_shop");
    shopFlags.erase("next_open_" + type);
    if (R().interface)
        if (auto strip = R().interface->strip(type); strip && strip->sm) {
            // The strip's last entry gives way to the new item. The removal has to come first, or
            // it could take the entry just added.
            strip->sm->remove_last();
            strip->sm->add(name, method);
        }
    appendEther("open_" + type);
    // A row of the item shows it owned, whoever granted it.
    auto& panel = type == "food" ? foodPanel : clothesPanel;
    // When the grant comes from the panel's own purjase, markOwned runs here and once more there.
    // The second run finds no buttons left and only shows the existing mark again.
    if (panel)
        if (auto row = panel->rowOf(name)) panel->markOwned(*row);
}

// Goes through the panel's purjase, which takes no money and does not ask whether the preceding
// row is owned. VIP rows are refused like owned ones, and a type without a built panel gives
// false.
bool wgt_shop::unlockRow(const std::string& type, const std::string& name) {
    shopStandartPanel* panel = type == "food"    ? foodPanel.get()
                               : type == "cloth" ? clothesPanel.get()
                                                 : nullptr;
    if (!panel) return false;
    auto row = panel->rowOf(name);
    if (!row || row->vipRow || panel->owned(*row)) return false;
    panel->purjase(row->index);
    return true;
}

// ---------------------------------------------------------------- building

void shopStandartPanel::build(std::vector<standartItem> list, Style s) {
    style = std::move(s);
    items = std::move(list);
    y = 95;
    // The scroll view has to exist before the rows, because makeRow builds price buttons that are
    // given this view for their touches.
    scroll = eng::newScrollView(this, {.width = kRowW,
                                       .height = kViewH,
                                       .horizontalScrollDisabled = true,
                                       .isBounceEnabled = true});
    groupdata = eng::newGroup(&scroll->content());
    groupdata->name = "groupdata";
    rows.clear();
    // Row indexes start at 1, which leaves 0 free to mean "no row" in firstToUnlock. Item i sits
    // at items[i - 1] and its top at (i - 1) * 190, so row 3 starts at 380.
    for (std::size_t i = 1; i <= items.size(); ++i) {
        auto r = makeRow(i, items[i - 1]);
        r->y = double(i - 1) * kRowH;
        groupdata->insert(r);
        rows.push_back(r);
    }
    scroll->setScrollHeight(double(items.size()) * kRowH);
}

std::shared_ptr<shopStandartRow> shopStandartPanel::makeRow(std::size_t i,
                                                            const standartItem& item) {
    auto r = std::make_shared<shopStandartRow>();
    r->index = i;
    r->name_object = item.name;
    r->vipRow = item.vip();
    r->button = item.button;
    // An almost invisible rectangle gives the row its full 550 by 190 extent, whatever pictures
    // and buttons are put on it.
    auto base = eng::newRect(r.get(), 0, 0, kRowW, kRowH);
    base->alpha = 0.01;
    base->name = "base";

    const std::string picture = style.type == "cloth" ? item.name + "_menu" : item.name;
    if (r->vipRow) {
        r->img = eng::newGroup(r.get());
        auto bg = shop->frame("vip_cloth_bubble", r->img.get());
        auto pic = shop->frame(picture, r->img.get());
        if (pic && bg) IhLayout::moveToCenter(pic, bg);
        if (auto mini = shop->frame("vip_icon_mini", r->img.get()); mini && bg) {
            // Puts the small icon into the lower right corner of the bubble.
            mini->x = bg->width() - mini->width();
            mini->y = bg->height() - mini->height();
        }
        if (const auto files = vipClothParticles(item.name); files && bg) {
            r->particles = eng::newEmitterFromPex(r->img.get(), files->first, files->second);
            if (r->particles) r->particles->setPosition(bg->width() / 2, bg->height() / 2);
        }
    } else {
        r->img = shop->createBubbleWithIcon({.icon = picture, .group = r.get()}).group;
    }
    r->img->name = "img";
    // The offsets are assigned, not added, so the picture must still stand at the row's origin
    // when it is measured. Bounds from -60 to 60 on both axes give x = 95 and y = 95: the left
    // edge lands at 35 and the middle at half the row's height.
    const eng::Bounds pb = boundsOf(*r->img);
    r->img->x = 35 - pb.xMin;
    r->img->y = kRowH / 2 - (pb.yMin + pb.yMax) / 2;

    r->name = tk::fontText(shop->text(item.name), "res/fonts/medium_25.fnt", {1, 1, 1}, r.get());
    r->name->name = "name";

    // Measured anew because the picture has just moved; the buttons and the VIP tag are placed
    // from these edges.
    const eng::Bounds img = boundsOf(*r->img);
    if (!r->vipRow && !owned(*r)) {
        // The candy price is parsed from text once. Its short form is shown on the button, while
        // its full form is what tapCandy takes from the balance.
        cc::setnumber(r->candyprice, item.unblock_price);
        // Must be set before makePriceButton, which reads the row's ruby price to choose the size
        // of the number.
        r->rubyprice = item.rubyprice;
        const std::string candyText =
            freeItem(item.name) ? std::string("FREE!") : r->candyprice.short_;
        r->btn_candy = makePriceButton(*r, 1, candyText, img.xMax + 10);
        r->btn_ruby = makePriceButton(*r, 2, std::to_string(item.rubyprice), img.xMax + 220);
    } else {
        // VIP rows come here even when they are not owned, so the mark is created in either case
        // and its visibility is settled below.
        addOk(*r);
    }
    if (r->vipRow) {
        r->vip = shop->frame("vip_shop", r.get());
        if (r->vip) {
            r->vip->x = img.xMax + 290;
            r->vip->y = (img.yMin + img.yMax) / 2 - r->vip->height() / 2;
        }
        // The owned mark and the VIP tag share the same place to the right of the picture, so just
        // one of them is shown.
        const bool have = owned(*r);
        if (r->icon_ok) r->icon_ok->isVisible = have;
        if (r->vip) r->vip->isVisible = !have;
    }
    // Has to follow the buttons: placeName chooses the name's height by whether the row has a
    // candy button.
    placeName(*r);

    // The last row gets no dots, as nothing follows it.
    if (i < items.size()) {
        r->separator = shop->frame("dots", r.get());
        if (r->separator) {
            r->separator->fill = unit(style.border);
            r->separator->x = kRowW / 2 - r->separator->width() / 2;
            r->separator->y = kRowH - r->separator->height();
        }
    }
    return r;
}

std::shared_ptr<shopPriceButton> shopStandartPanel::makePriceButton(shopStandartRow& row, int kind,
                                                                    const std::string& value,
                                                                    double x) {
    auto b = std::make_shared<shopPriceButton>();
    b->kind = kind;
    b->name = kind == 1 ? "btn_candy" : "btn_ruby";
    const bool candy = kind == 1;
    b->border = shop->frame(candy ? "border_shop_btn" : "border_shop_btndonate", b.get());
    b->body = shop->frame(candy ? "body_shop_btn" : "body_shop_btndonate", b.get());
    // 55 stands in when neither frame is found. Otherwise the height is that of the last frame
    // found, halved, with the body taking precedence over the border.
    double h = 55;
    for (auto* f : {&b->border, &b->body})
        if (*f) {
            (*f)->xScale = (*f)->yScale = kPriceScale;
            h = (*f)->height() * kPriceScale;
        }
    b->icon = shop->frame(candy ? "bobsicon" : "rub", b.get());
    double iconRight = 14;
    if (b->icon) {
        b->icon->xScale = b->icon->yScale = 0.8;
        b->icon->x = 14;
        b->icon->y = h / 2 - b->icon->height() * 0.8 / 2;
        iconRight = b->icon->x + b->icon->width() * 0.8;
    }
    b->value = tk::fontText(value, "res/fonts/medium_25.fnt", {1, 1, 1}, b.get());
    // Long ruby prices are shrunk to fit: 1000 keeps its full size, 1001 is drawn at 0.7.
    if (!candy && row.rubyprice > 1000) b->value->xScale = b->value->yScale = 0.7;
    b->value->x = iconRight + 6;
    b->value->y = h / 2 - b->value->height() * b->value->yScale / 2;
    row.insert(b);
    const eng::Bounds img = boundsOf(*row.img);
    b->x = x;
    b->y = img.yMax - 4 - h;
    // A new button starts dimmed; checkPrice lights it later if its row is the next one to unlock.
    repaintBtn(*b, false);

    // The handler holds the panel weakly, since the panel owns the rows and the rows own the
    // buttons; a strong pointer would keep the whole ring alive. shared_from_this also means that
    // the panel must already be held by a shared_ptr when it is built.
    std::weak_ptr<shopStandartPanel> wp =
        std::static_pointer_cast<shopStandartPanel>(shared_from_this());
    const std::size_t i = row.index;
    newButtonFromElement({.btn = b,
                          .onRelease =
                              [wp, i, candy](const eng::TouchEvent&) {
                                  auto p = wp.lock();
                                  if (!p) return;
                                  if (candy)
                                      p->tapCandy(i);
                                  else
                                      p->tapRuby(i);
                              },
                          .scrollView = handOverTo(scroll)});
    // The x and y set earlier place the button's origin, which need not be the corner of what it
    // draws. This call puts the drawn corner at the wanted point.
    placeAt(*b, x, img.yMax - 4 - h);
    return b;
}

// Changes the look and records the flag, but blocks no touches: tapCandy and tapRuby check the
// balance themselves.
void shopStandartPanel::repaintBtn(shopPriceButton& btn, bool active) const {
    btn.active = active;
    const bool candy = btn.kind == 1;
    if (active) {
        if (btn.icon) btn.icon->alpha = 1;
        if (btn.border) btn.border->fill = eng::Color{1, 1, 1, 1};
        if (btn.value) btn.value->setColor({1, 1, 1});
        if (btn.body)
            btn.body->fill =
                candy ? eng::Color{0, 0.545f, 0.173f, 1} : eng::Color{0.125f, 0.447f, 0.774f, 1};
    } else {
        if (btn.icon) btn.icon->alpha = 0.6;
        const eng::Color border = unit(style.border);
        if (btn.border) btn.border->fill = border;
        if (btn.value) btn.value->fill = border;
        if (btn.body) btn.body->fill = unit(style.body);
    }
}

// With price buttons the name stands at the picture's top, above them, and a two-line name starts
// 10 units higher to leave them room. Without buttons it is centred on the picture, so it must be
// placed again whenever its text or the buttons change.
void shopStandartPanel::placeName(shopStandartRow& row) const {
    if (!row.name || !row.img) return;
    const eng::Bounds img = boundsOf(*row.img);
    row.name->x = img.xMax + 20;
    if (row.btn_candy) {
        const bool twoLines = row.name->text().find('\n') != std::string::npos;
        row.name->y = img.yMin + (twoLines ? -8 : 2);
    } else {
        row.name->y = (img.yMin + img.yMax) / 2 - row.name->height() / 2;
    }
}

void shopStandartPanel::addOk(shopStandartRow& row) {
    // A mark made earlier is reused, so repeated calls do not stack icons on the row.
    if (row.icon_ok) {
        row.icon_ok->isVisible = true;
        return;
    }
    // The shop's own maker comes first, then the window registry. Without either, a temporary
    // registry with the shop's sheets draws the mark.
    const controlwidget* reg = shop->params().parent;
    controlwidget own;
    if (!reg) own.sheets = shop->params().sheets;
    const auto& maker = shop->params().createBtnOk;
    const BtnOkParams p{
        .color_body = {style.body[0] / 255, style.body[1] / 255, style.body[2] / 255},
        .color_bg = {style.border[0] / 255, style.border[1] / 255, style.border[2] / 255},
        .group = &row};
    row.icon_ok = maker ? maker(p) : (reg ? *reg : own).createBtnOk(p);
    if (!row.icon_ok) return;
    row.icon_ok->name = "icon_ok";
    const eng::Bounds img = boundsOf(*row.img);
    placeAt(*row.icon_ok, img.xMax + 290,
            (img.yMin + img.yMax) / 2 - boundsOf(*row.icon_ok).height() / 2);
}

// The name is looked up again by the item's key, then placed again, because the new text may have
// another height or number of lines.
void shopStandartPanel::reWrite() {
    for (auto& r : rows) {
        if (r->name) r->name->setText(shop->text(r->name_object));
        placeName(*r);
    }
}

// ---------------------------------------------------------------- rows

std::shared_ptr<shopStandartRow> shopStandartPanel::row(std::size_t i) const {
    // Takes the index counted from 1; 0 and anything past the end give null, which the callers
    // test.
    return i >= 1 && i <= rows.size() ? rows[i - 1] : nullptr;
}

std::shared_ptr<shopStandartRow> shopStandartPanel::rowOf(const std::string& name) const {
    for (const auto& r : rows)
        if (r->name_object == name) return r;
    return nullptr;
}

bool shopStandartPanel::owned(const shopStandartRow& r) const {
    return R().constdata && R().constdata->owned(r.name_object);
}

// Finds the first row in list order that is neither VIP nor owned; 0 means that nothing is left to
// unlock.
std::size_t shopStandartPanel::firstToUnlock() const {
    for (const auto& r : rows)
        if (!r->vipRow && !owned(*r)) return r->index;
    return 0;
}

// Items are unlocked in order: the nearest preceding row that is not VIP must be owned. For i = 4
// with row 3 a VIP row, row 2 decides. The first row, or one with only VIP rows before it, passes.
bool shopStandartPanel::check_preview(std::size_t i) const {
    for (std::size_t j = i; j-- > 1;) {
        const auto& r = rows[j - 1];
        if (r->vipRow) continue;
        return owned(*r);
    }
    return true;
}

void shopStandartPanel::markOwned(shopStandartRow& r) {
    if (r.vipRow) return;
    // Works on the addresses of the row's own pointers, so that they become null. placeName then
    // centres the name, and the tap methods and checkPrice take the row as having no buttons.
    for (auto* b : {&r.btn_candy, &r.btn_ruby})
        if (*b) {
            (*b)->removeSelf();
            b->reset();
        }
    addOk(r);
    placeName(r);
}

// ---------------------------------------------------------------- buying

bool shopStandartPanel::tapCandy(std::size_t i) {
    // All refusals come before the first change, so a declined tap leaves the balance, the reports
    // and the row untouched.
    auto r = row(i);
    auto& money = R().controlmoney;
    if (!r || r->vipRow || !r->btn_candy || owned(*r) || !money) return false;
    // The first food is a gift: it is given whatever the balance.
    const bool free = freeItem(r->name_object);
    if (!free && !cc::isThereMore_cc(money->candybobs, r->candyprice)) return false;
    if (!check_preview(i)) return false;
    const std::string n = std::to_string(i);
    shop->sound("purchase");
    pushEventPlayer("shop: unlock candy " + style.type + n, {{"priceCandy", r->candyprice.full}});
    // The gift leaves the balance alone, though the event above still reports its listed price.
    if (!free) {
        money->sub_bobs(r->candyprice.full);
        shop->bounceCandy();
    }
    shop->hintReport({{"step", 3}, {"name", "store"}});
    // The grant comes before afterTap, which may hide the shop when the tutorial accepts the
    // purchase.
    purjase(i);
    afterTap(i, "candy");
    R().designAnalytics.logDesign({{"eventId", "Spend:candy:" + style.type + "_" + n}});
    R().analyticsLog.logEvent("shop_buy_candy_" + style.type + "_" + n, {{"content_type", ""}});
    return true;
}

bool shopStandartPanel::tapRuby(std::size_t i) {
    auto r = row(i);
    auto& money = R().controlmoney;
    if (!r || r->vipRow || !r->btn_ruby || owned(*r) || !money) return false;
    const int price = r->rubyprice;
    // A balance equal to the price is enough: 500 rubies buy an item of 500.
    if (money->rubies < price || !check_preview(i)) return false;
    const std::string n = std::to_string(i);
    money->sub_rubies(price);
    shop->bounceRuby();
    shop->hintReport({{"step", 3}, {"name", "store"}});
    purjase(i);
    shop->sound("purchase");
    pushEventPlayer("shop: unlock ruby " + style.type + n, {{"priceRuby", price}});
    R().designAnalytics.logDesign({{"eventId", "Spend:ruby:" + style.type + "_" + n}});
    R().analyticsLog.logEvent("shop_buy_" + r->name_object, {{"content_type", ""}});
    // A ruby unlock counts for the tutorial as a candy one does.
    afterTap(i, "ruby");
    return true;
}

void shopStandartPanel::afterTap(std::size_t /*i*/, const std::string& /*currency*/) {
    if (shop->tutorialEvent({{"type", "purjase_in_shop"}})) shop->hide();
}

// Unlocks a row without touching the balance; the tap methods charge before calling it, and
// unlockRow calls it for free grants.
void shopStandartPanel::purjase(std::size_t i) {
    auto r = row(i);
    if (!r) return;
    if (r->name_object == "food_2") shop->socialEvent("Complete Tutorial");
    if (r->vipRow) return;
    if (r->button) shop->purjase(r->name_object, style.type, *r->button);
    markOwned(*r);
    // Comes after the grant, so that firstToUnlock already passes over this row and the list moves
    // on to the next one.
    setScroolPosition();
    shop->checkPrice(true);
}

// ---------------------------------------------------------------- prices and scrolling

void shopStandartPanel::checkPrice() {
    auto& money = R().controlmoney;
    for (const auto& r : rows) {
        // Skips to the first row still for sale. The loop returns after painting that one, so rows
        // further down keep their dimmed buttons until their turn comes.
        if (r->vipRow || owned(*r) || !r->btn_candy) continue;
        const bool covers = freeItem(r->name_object) ||
                            (money && cc::isThereMore_cc(money->candybobs, r->candyprice));
        repaintBtn(*r->btn_candy, covers);
        const json* training = tolerant::member(&std::as_const(gameSettings()), "training");
        // The ruby button lights up once `numberTrain` is above 8, so from 9 on, whatever the ruby
        // balance.
        if (r->btn_ruby && tolerant::number(tolerant::member(training, "numberTrain"), 0) > 8)
            repaintBtn(*r->btn_ruby, true);
        return;
    }
}

// False only means that there is no scroll view; with nothing left to unlock the list stays where
// it is and the result is true.
bool shopStandartPanel::setScroolPosition() {
    if (!scroll) return false;
    const std::size_t i = firstToUnlock();
    if (i == 0) return true;
    const double n = double(rows.size());
    const double fi = double(i);
    double d = 0;
    // Rows 1 to 3 need no scrolling. In a list of 10, row 6 gives 3 * 190 + 50 = 620, which puts
    // its top 330 below the view's top. Rows 9 and 10 share the offset of row 8, 5 * 190 + 50 =
    // 1000.
    if (fi < 4)
        d = 0;
    else if (fi > n - 2)
        d = (n - 5) * kRowH + 50;
    else
        d = (fi - 3) * kRowH + 50;
    d = std::max(d, 0.0);  // a list shorter than the view has nothing to scroll
    // The content's y is negative when scrolled down, so d + at is the distance left to go. From
    // -240 to a target of 620 that is 380, which is also the time; longer ways are capped at 800.
    const double at = scroll->getContentPosition().y;
    const double t = std::min(std::abs(d + at), 800.0);
    scrollTarget = -d;
    scrollTime = t;
    scroll->scrollToPosition({.y = -d, .time = t});
    return true;
}

}  // namespace ql
