// The shop's eggs tab and the grants that hand out buddy kinds and single-use eggs.
#include <algorithm>
#include <utility>

#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/imghelper.h"
#include "game/imghelper_anim.h"
#include "game/imghelper_time.h"
#include "game/inventory.h"
#include "game/modules.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/scrollmenu.h"
#include "game/statepanel.h"
#include "game/toolkit_support.h"
#include "game/widgets/wgt_shop.h"

namespace ql {

namespace {

using json = nlohmann::json;
using cc = currencyconvertor;

// Heights of the cells as sortView stacks them. The open cards are drawn 30 units shorter (370 and
// 380), which leaves space for the dotted separator at the bottom.
constexpr double kCloseH = 140, kUniqueH = 400, kUpgradeH = 410;

// Used for event names, so that they do not change with the player's language. Without an English
// text the egg's own name is returned.
std::string englishName(const std::string& egg) {
    const json* e = R().constdata ? R().constdata->textEntry({egg}) : nullptr;
    if (auto s = tolerant::text(tolerant::member(e, "en"))) return *s;
    return egg;
}

std::string localName(const std::string& egg) {
    return R().constdata ? R().constdata->getText({egg}) : egg;
}

// Null when the tables are absent, the row has no pok_type or the type is unknown, so callers test
// the result before use.
const PokType* typeOf(const EggRow& row) {
    if (!R().constdata || !row.button.pok_type) return nullptr;
    return R().constdata->findPokType(*row.button.pok_type);
}

bool joined(const EggRow& row) { return R().constdata && R().constdata->owned(row.name); }

// These rows get the card with a ruby-priced pack instead of the one with level upgrades. One
// matching condition is enough: a row of type "open" also counts when its real flag is set.
bool unique(const EggRow& row) { return row.type == "vip" || row.real || row.type == "other"; }

// Colour parts come in as 0 to 255 and are divided down to the 0 to 1 range. A null parent is
// allowed; the plate is then returned without being inserted anywhere.
std::shared_ptr<eng::DisplayObject> plate(eng::Group* parent, double x, double y, double w,
                                          double h, const std::array<double, 3>& c,
                                          const sheetList& sheets) {
    auto p = tk::ih().drawRoundedRectangle("corners", sheets, {c[0] / 255, c[1] / 255, c[2] / 255},
                                           w, h);
    p->x = x;
    p->y = y;
    if (parent) parent->insert(p);
    return p;
}

std::shared_ptr<eng::Rect> band(eng::Group* parent, double x, double y, double w, double h,
                                const std::array<double, 3>& c) {
    auto r = eng::newRect(parent, x, y, w, h);
    r->fill = tk::rgb255(c[0], c[1], c[2]);
    return r;
}

// Puts an object's top-left corner at (left, top) of its parent, whatever its anchors.
void placeAt(eng::DisplayObject& o, double left, double top) {
    // The local bounds are mapped through the object's own transform, which gives them in the
    // parent's coordinates with scale and anchors included. The object then moves by the
    // difference: a left edge at 85 that should be at 175 adds 90 to x.
    const eng::Bounds b = o.localTransform().mapBounds(o.localBounds());
    // Empty bounds have no edge to align, so the object stays where it is.
    if (b.empty()) return;
    o.x += left - b.xMin;
    o.y += top - b.yMin;
}

// An egg's bubble at the cell's top-left with a round badge at its top-right corner (a ring and
// a disc in `fill` inside it); the disc is null when the sheets lack either frame.
std::pair<wgt_shop::Bubble, std::shared_ptr<eng::Image>> badgedBubble(const wgt_shop& shop,
                                                                      eng::Group& cell,
                                                                      const std::string& icon,
                                                                      eng::Color fill) {
    auto b = shop.createBubbleWithIcon({.icon = icon, .group = &cell});
    // A kind's picture may be as tall as the bubble: shrunk so that, shifted 6 units left, it
    // stays inside the circle within its 4-unit rim.
    if (b.icon && b.bg) {
        // Both sides give up the shift and the rim, 20 units in all. A bubble 120 wide leaves room
        // for 100, so a picture whose longer side is 125 is scaled to 0.8. Smaller pictures are
        // not enlarged.
        const double room = b.bg->width() - 2 * (6 + 4);
        const double side = std::max(b.icon->width(), b.icon->height());
        if (side > room) {
            b.icon->xScale = b.icon->yScale = room / side;
            IhLayout::moveToCenter(b.icon, b.bg);
            // Centring sets the position anew, so the shift to the left has to be applied after
            // it.
            b.icon->x += -6;
        }
    }
    b.group->x = 35;
    b.group->y = 32;
    auto ring = shop.frame("circle80", b.group.get());
    if (!ring) return {b, nullptr};
    // The ring's centre lies 10 units inside the bubble's right edge. With a bubble 100 wide and a
    // ring 30 wide, x is 100 - 15 - 10 = 75. The width 100 also stands in when the bubble has no
    // background.
    ring->x = (b.bg ? b.bg->width() : 100) - ring->width() / 2 - 10;
    ring->y = -10;
    auto disc = shop.frame("circle64", b.group.get());
    if (!disc) return {b, nullptr};
    disc->fill = fill;
    // Half the difference in size centres the disc in the ring: a ring of 30 and a disc of 24 give
    // an offset of 3 on both axes.
    disc->x = ring->x + (ring->width() - disc->width()) / 2;
    disc->y = ring->y + (ring->height() - disc->height()) / 2;
    return {b, disc};
}

std::shared_ptr<hudProgressBar> makeBar(const sheetList* sheets, const rgb255& bot,
                                        const rgb255& top, eng::Group* group) {
    // The HUD's bar builder over the shop's sheets.
    auto maker = std::make_shared<interface>();
    // The builder gets its own shared copy of the list, so it does not depend on how long the
    // caller's sheets live.
    if (sheets) maker->sheets = std::make_shared<const sheetList>(*sheets);
    return maker->createProgressBar(
        {.size = 475, .color_bot = bot, .color_top = top, .group = group});
}

}  // namespace

// ---------------------------------------------------------------- grants

void wgt_shop::open(const eggOpen& grant) {
    // Grants of another type are ignored. An unknown egg name is logged and changes nothing.
    if (grant.type != "egg") return;
    constdata* cd = R().constdata.get();
    if (!cd) return;
    EggRow* row = cd->getDataFromNameEgg(grant.name);
    if (!row) {
        eng::log("wgt_shop: no egg \"" + eng::printable(grant.name) + "\" to open");
        return;
    }
    // An owned kind stops here, before the achievement, the map request and the strip are touched,
    // so granting it twice does not count twice.
    if (cd->owned(row->name)) return;
    achievement("open_buddy", 1);
    // Read through a const reference, as this is a lookup and should leave the settings unchanged.
    // With three entries in the list the map request gets number 3; with no list, or a value that
    // is not an array, it gets 0.
    const json* zones = tolerant::member(&std::as_const(gameSettings()), "list_tpfones");
    MapRequest map;
    map.number = zones && zones->is_array() ? int(zones->size()) : 0;
    map.buddy = cd->eggToName(row->name);
    cd->setDataMap(map);
    // Ownership is recorded before the panel is told, because openRowEgg rebuilds the cell through
    // makeCell, which picks the layout by ownership. In the other order the cell could be built as
    // closed again.
    if (auto* inv = reach(R().inventory)) inv->setItemValue(row->name, true);
    if (eggsPanel) eggsPanel->openRowEgg(*eggsPanel, row->name);
    // For type "open" the egg also reaches the strip. A real one goes through append, which counts
    // it as one single-use egg; the others are put in the strip without a count.
    if (row->type == "open") {
        if (row->real) {
            append({.type = "egg", .name = row->name, .button = row->button, .count = 1});
        } else if (R().interface) {
            if (auto strip = R().interface->strip("eggs"))
                strip->appendObject(row->name, row->button);
        }
    }
}

// Adds to the stored number of single-use eggs and shows the new total. The count is kept in the
// settings even when the row or the strip is absent; then just the display step is left out.
void wgt_shop::append(const eggAppend& grant) {
    if (grant.type != "egg") return;
    json& eggs = tolerant::objectAt(gameSettings(), "consumable_eggs");
    constdata* cd = R().constdata.get();
    EggRow* row = cd ? cd->getDataFromNameEgg(grant.name) : nullptr;
    auto strip = R().interface ? R().interface->strip("eggs") : nullptr;
    // An entry that is missing or not a number starts at 0, and this is the moment the egg gets
    // its place in the strip. Later grants find a number and do not add a second button.
    if (!tolerant::number(tolerant::member(&eggs, grant.name))) {
        eggs[grant.name] = 0;
        if (strip && row) strip->appendObject(grant.name, row->button);
    }
    // The grant is added to what is held: 2 eggs and a pack of 10 give 12. The sum is a double,
    // and the strip shows it cut to a whole number.
    const double count = tolerant::number(tolerant::member(&eggs, grant.name), 0) + grant.count;
    eggs[grant.name] = count;
    // The strip shows the egg of the buddy type that hatches from it.
    std::string shown = grant.name;
    if (cd && grant.button.pok_type)
        if (const PokType* t = cd->findPokType(*grant.button.pok_type)) shown = t->egg;
    if (strip && strip->sm) strip->sm->updateText(shown, std::to_string((long long)count));
}

// ---------------------------------------------------------------- the panel

void shopEggsPanel::build() {
    y = 85;
    scroll = eng::newScrollView(
        this,
        {.width = 550, .height = 754, .horizontalScrollDisabled = true, .isBounceEnabled = true});
    // Cleared before the check on the tables, so without them the panel has a scroll view and an
    // empty list, not cells from an earlier build.
    list_view.clear();
    if (!R().constdata) return;
    // The list follows the order of the table, and sortView places the cells in that order. Each
    // cell goes into the scroll view for display and into list_view for later updates.
    for (const auto& row : R().constdata->eggs) {
        auto cell = makeCell(row);
        scroll->insert(cell);
        list_view.push_back(cell);
    }
    sortView();
}

// The order of the tests matters. A VIP row gets its full card even when it is not owned, so it is
// tested first. Other rows that are not owned are closed, and just owned ones are split into pack
// cards and upgrade cards.
std::shared_ptr<shopEggCell> shopEggsPanel::makeCell(const EggRow& row) {
    if (row.type == "vip") return cellOpenBuddyUnique(row, true);
    if (!joined(row)) return cellCloseBuddy(row);
    if (unique(row)) return cellOpenBuddyUnique(row, false);
    return cellOpenBuddy(row);
}

// Stacks the cells from the top by their heights: 410, 140 and 400 give y values of 0, 410 and 550
// and a scroll height of 950. It has to run again whenever a cell is added or replaced by one of
// another height.
void shopEggsPanel::sortView() {
    double top = 0;
    for (std::size_t i = 0; i < list_view.size(); ++i) {
        auto& cell = list_view[i];
        cell->y = top;
        top += cell->cellHeight;
        // The last cell hides its separator, since nothing follows it.
        if (cell->separator) cell->separator->isVisible = i + 1 < list_view.size();
    }
    if (scroll) scroll->setScrollHeight(top);
}

// Returns the first cell with this egg name, or null when there is none.
std::shared_ptr<shopEggCell> shopEggsPanel::cellOf(const std::string& egg) const {
    for (const auto& c : list_view)
        if (c->egg == egg) return c;
    return nullptr;
}

// Writes the name, the reward icon and the description to the right of the picture. The two cards
// and the closed cell share it and differ in the heights they pass and in the open flag, which
// chooses the text.
void shopEggsPanel::caption(shopEggCell& cell, const EggRow& row, double y, double descY,
                            bool open) {
    auto name = tk::fontText(localName(row.name), "res/fonts/medium_30.fnt", {1, 1, 1}, &cell);
    name->x = 174;
    name->y = y;
    if (const PokType* t = typeOf(row)) {
        auto it = R().constdata->iconFromTypeReward.find(t->type_reward);
        if (it != R().constdata->iconFromTypeReward.end())
            if (auto ic = shop->frame(it->second.ic, &cell)) {
                // As high as the name, so it covers neither the name nor the description.
                const double k =
                    ic->height() > 0 ? std::min(1.0, name->height() / ic->height()) : 1;
                // The icon shrinks to the height of the name but never grows: a name 30 high and
                // an icon 60 high give 0.5, while an icon 20 high keeps its size. An icon of zero
                // height is left at 1, which avoids a division by zero.
                ic->xScale = ic->yScale = k;
                ic->x = name->x + name->width() + 8;
                ic->y = name->y + name->height() / 2 - ic->height() * k / 2;
            }
    }
    // An open cell shows the egg's own description. A closed one of type "open" names the tribe
    // level at which it joins, and the remaining closed ones show a general line.
    std::string desc;
    if (open)
        desc = R().constdata->getText({row.name + "_description"});
    else if (row.type == "open")
        desc =
            shop->text("will_join_at") + " " +
            shop->text("tribe_level", {std::to_string(R().constdata->getLevelEggOpen(row.name))});
    else
        desc = shop->text("will_join_as");
    // Wrapped within the card, right of the picture.
    auto d = tk::ih().getFontTextRect(
        {.txt = desc, .font = "res/fonts/medium_20.fnt", .group = &cell, .x = 174, .width = 330});
    d->name = "description";
    d->x = 174;
    d->y = descY;
}

// A closed cell has no buttons, bar or value texts. Its kind keeps it out of checkPrice and
// update, which touch upgrade cells alone.
std::shared_ptr<shopEggCell> shopEggsPanel::cellCloseBuddy(const EggRow& row) {
    auto cell = std::make_shared<shopEggCell>();
    cell->kind = shopEggCell::Kind::Closed;
    cell->egg = row.name;
    cell->pipType = row.button.pok_type.value_or("");
    cell->cellHeight = kCloseH;
    auto b = shop->createBubbleWithIcon({.icon = row.name, .scale = 0.65, .group = cell.get()});
    b.group->x = 35 + (row.type == "open" ? 0 : 6);
    // Centres the bubble in the cell's height: a background 80 high is placed at 70 - 40 = 30.
    if (b.bg) b.group->y = kCloseH / 2 - b.bg->height() / 2;
    caption(*cell, row, 8, 56, false);
    cell->separator = shop->frame("dots", cell.get());
    if (cell->separator) {
        cell->separator->fill = tk::rgb255(33, 27, 128);
        cell->separator->x = 275 - cell->separator->width() / 2;
        cell->separator->y = kCloseH - cell->separator->height();
    }
    return cell;
}

// Builds the card of an owned kind that can gain levels. The values, prices and progress are left
// as placeholders here and are filled by cellUpdate at the end, the same method that refreshes
// them after an upgrade.
std::shared_ptr<shopEggCell> shopEggsPanel::cellOpenBuddy(const EggRow& row) {
    auto cell = std::make_shared<shopEggCell>();
    cell->kind = shopEggCell::Kind::Upgrade;
    cell->egg = row.name;
    cell->pipType = row.button.pok_type.value_or("");
    cell->cellHeight = kUpgradeH;
    const auto& sh = shop->sheets();
    auto card = eng::newGroup(cell.get());
    // Centres the card, 515 wide, in the 550 of the scroll view: 35 units remain, half on each
    // side.
    card->x = 17.5;
    plate(card.get(), 0, 0, 515, 380, {116, 107, 238}, sh);
    // The bands join without a gap: the first runs from 155 to 262, the second from 262 to 300.
    // The buttons sit below them.
    band(card.get(), 0, 155, 515, 107, {144, 136, 255});
    band(card.get(), 0, 262, 515, 38, {100, 91, 221});
    const auto [b, disc] = badgedBubble(*shop, *cell, row.name + "_menu", tk::rgb255(0, 179, 4));
    cell->bubble = b.bg;
    cell->picture = b.icon;
    if (disc) {
        cell->badge = tk::fontText("1", "res/fonts/medium_20.fnt", {1, 1, 1}, b.group.get());
        // The badge text changes width when the level goes from 9 to 10, so the centre of the disc
        // is stored and cellUpdate places the text around it each time.
        cell->badge->fields["cx"] = disc->x + disc->width() / 2;
        cell->badge->fields["cy"] = disc->y + disc->height() / 2;
    }
    caption(*cell, row, 30, 68, true);
    auto head = [&](const std::string& key, double x) {
        auto t = tk::fontText(shop->text(key), "res/fonts/medium_20.fnt", {1, 1, 1}, cell.get());
        t->x = x;
        t->y = 160;
        t->alpha = 0.7;
    };
    head("now", 175);
    head("at_next_level", 378);
    const char* caps[] = {"pip_revenue", "tree_revenue", "tree_speed"};
    for (std::size_t i = 0; i < 3; ++i) {
        // The three lines stand 22 units apart, at 184, 206 and 228, with the caption, the present
        // value and the next level's value on the same height.
        const double ly = 184 + 22.0 * double(i);
        auto c = tk::fontText(shop->text(caps[i]) + ":", "res/fonts/medium_20.fnt", {1, 1, 1},
                              cell.get());
        c->x = 35;
        c->y = ly;
        cell->now[i] = tk::fontText("", "res/fonts/medium_20.fnt", {1, 1, 1}, cell.get());
        cell->now[i]->x = 175;
        cell->now[i]->y = ly;
        cell->next[i] = tk::fontText("", "res/fonts/medium_20.fnt", {1, 1, 1}, cell.get());
        cell->next[i]->x = 378;
        cell->next[i]->y = ly;
    }
    cell->bar = makeBar(&sh, {74, 67, 171}, {73, 178, 245}, cell.get());
    cell->bar->x = 37.5;
    cell->bar->y = 263;
    cell->barText = tk::fontText("", "res/fonts/medium_20.fnt", {1, 1, 1}, cell.get());
    cell->barText->y = 270;
    auto up =
        tk::fontText(shop->text("upgrade_pip"), "res/fonts/medium_20.fnt", {1, 1, 1}, cell.get());
    up->x = 35;
    up->y = 318;
    // The shop's parent widget makes the buttons when there is one. Otherwise a local widget with
    // the shop's sheets does it, and that one lives just until this method returns.
    controlwidget* reg = shop->params().parent;
    controlwidget own;
    if (!reg) own.sheets = shop->params().sheets;
    controlwidget& w = reg ? *reg : own;
    cell->candyBtn = w.createBtnWithIcon({.icon = "int_candybobs",
                                          .count = "0",
                                          .width = 180,
                                          .color1 = {0, 179, 4},
                                          .color2 = {0, 179, 4},
                                          .off = std::array<double, 2>{74, 116},
                                          .group = cell.get()});
    cell->rubyBtn = w.createBtnWithIcon({.icon = "rub",
                                         .count = "0",
                                         .scale = 0.8,
                                         .width = 150,
                                         .color1 = {32, 114, 206},
                                         .color2 = {32, 114, 206},
                                         .group = cell.get()});
    // The buttons are children of the cell, so callbacks holding it strongly would form a cycle
    // and keep it alive. Weak pointers avoid this, and a press after the cell or the panel is gone
    // does nothing.
    std::weak_ptr<shopEggCell> wc = cell;
    // shared_from_this needs the panel to be held by a shared_ptr already, so cells cannot be
    // built from its constructor.
    auto self = std::static_pointer_cast<shopEggsPanel>(shared_from_this());
    std::weak_ptr<shopEggsPanel> wp = self;
    newButtonFromElement({.btn = cell->candyBtn, .onRelease = [wc, wp](const eng::TouchEvent&) {
                              auto c = wc.lock();
                              auto p = wp.lock();
                              // A candy button that is switched off ignores the press. The ruby
                              // button has no such state; upgradeForRuby itself refuses when the
                              // rubies do not suffice.
                              if (c && p && c->candyOn) p->upgradeForCandy(*c);
                          }});
    newButtonFromElement({.btn = cell->rubyBtn, .onRelease = [wc, wp](const eng::TouchEvent&) {
                              auto c = wc.lock();
                              auto p = wp.lock();
                              if (c && p) p->upgradeForRuby(*c);
                          }});
    placeAt(*cell->candyBtn, 175, 302);
    placeAt(*cell->rubyBtn, 362, 302);
    cell->separator = shop->frame("dots", cell.get());
    if (cell->separator) {
        cell->separator->fill = tk::rgb255(33, 27, 128);
        cell->separator->x = 275 - cell->separator->width() / 2;
        cell->separator->y = kUpgradeH - cell->separator->height();
    }
    // Must come after the texts, the bar and the buttons exist, because cellUpdate writes to the
    // value texts without testing them. No effect is played, as nothing was upgraded.
    cellUpdate(*cell, false);
    return cell;
}

// Builds the card for kinds sold in packs. They show fixed values and a "max" badge or the VIP
// mark, so the card has no upgrade buttons and no column for the next level. The vip flag changes
// the colours and the picture.
std::shared_ptr<shopEggCell> shopEggsPanel::cellOpenBuddyUnique(const EggRow& row, bool vip) {
    auto cell = std::make_shared<shopEggCell>();
    cell->kind = shopEggCell::Kind::Unique;
    cell->vip = vip;
    cell->egg = row.name;
    cell->pipType = row.button.pok_type.value_or("");
    cell->cellHeight = kUniqueH;
    const auto& sh = shop->sheets();
    auto card = eng::newGroup(cell.get());
    card->x = 17.5;
    plate(card.get(), 0, 0, 515, 370,
          vip ? std::array<double, 3>{115, 13, 156} : std::array<double, 3>{78, 104, 237}, sh);
    band(card.get(), 0, 155, 515, 107,
         vip ? std::array<double, 3>{153, 42, 198} : std::array<double, 3>{103, 128, 255});
    band(card.get(), 0, 262, 515, 38,
         vip ? std::array<double, 3>{95, 8, 130} : std::array<double, 3>{52, 81, 225});
    // The VIP picture uses its own bubble frame, and this branch does not set cell->bubble or
    // cell->picture. The small mark is centred on the bubble's top-right corner.
    if (vip) {
        auto g = eng::newGroup(cell.get());
        g->x = 30;
        g->y = 22;
        auto bg = shop->frame("vip_egg_bubble", g.get());
        if (auto ic = shop->frame(row.name + "_menu", g.get()); ic && bg)
            IhLayout::moveToCenter(ic, bg);
        if (auto mini = shop->frame("vip_icon_mini", g.get()); mini && bg) {
            mini->x = bg->width() - mini->width() / 2;
            mini->y = -mini->height() / 2;
        }
    } else {
        const auto [b, disc] =
            badgedBubble(*shop, *cell, row.name + "_menu", tk::rgb255(15, 213, 255));
        cell->bubble = b.bg;
        cell->picture = b.icon;
        if (disc) {
            // This text does not change later, so it is centred once here and its centre need not
            // be stored.
            auto t = tk::fontText("max", "res/fonts/medium_13.fnt", {1, 1, 1}, b.group.get());
            t->x = disc->x + disc->width() / 2 - t->width() / 2;
            t->y = disc->y + disc->height() / 2 - t->height() / 2;
        }
    }
    caption(*cell, row, 30, 68, true);
    const PokType* t = typeOf(row);
    // When the type is unknown these stay empty and the hours stay 0, so the lines below can still
    // be put together.
    std::string P, V;
    int hours = 0;
    if (t) {
        P = R().constdata->getText({"type_reward_shop", t->type_reward});
        V = t->type_reward == "res" ? "+10" : "+" + t->treereward;
        // Whole hours, rounded down: 7200 seconds give 2 and 5400 give 1.
        hours = R().constdata->getSecondToLevel(cell->pipType) / 3600;
    }
    const std::string lines[] = {
        V + " " + P + "/" + std::to_string(hours) + " " + R().constdata->getText({"bold12", "hrs"}),
        V + " " + P, generateTextTime(300, 2) + " " + shop->text("min")};
    const char* caps[] = {"pip_revenue", "tree_revenue", "tree_speed"};
    for (std::size_t i = 0; i < 3; ++i) {
        const double ly = 180 + 24.0 * double(i);
        auto c = tk::fontText(shop->text(caps[i]) + ":", "res/fonts/medium_20.fnt", {1, 1, 1},
                              cell.get());
        c->x = 35;
        c->y = ly;
        cell->now[i] = tk::fontText(lines[i], "res/fonts/medium_20.fnt", {1, 1, 1}, cell.get());
        cell->now[i]->x = 175;
        cell->now[i]->y = ly;
    }
    cell->bar = makeBar(&sh, vip ? rgb255{134, 20, 179} : rgb255{78, 107, 254},
                        vip ? rgb255{202, 11, 243} : rgb255{33, 180, 249}, cell.get());
    cell->bar->x = 37.5;
    cell->bar->y = 263;
    int n = 0;
    if (t) {
        const json* houses = tolerant::member(&std::as_const(gameSettings()), "buddy_to_tree");
        // Pips are counted just when the settings have an entry for this colour and the state
        // panel exists. Otherwise the bar starts empty.
        if (tolerant::member(houses, t->color) && R().statepanel)
            n = R().statepanel->getPipsCount(t->color);
    }
    // The bar fills over ten pips and then starts again: 23 pips give 0.3, and 20 give 0.
    const double fraction = double(n % 10) / 10;
    cell->bar->setProgress(fraction);
    cell->bar->fields["fraction"] = fraction;
    cell->barText = tk::fontText(shop->text("bonus_on_grow_pips", {"10"}),
                                 "res/fonts/medium_18.fnt", {1, 1, 1}, cell.get());
    cell->barText->x = 275 - cell->barText->width() / 2;
    cell->barText->y = 270;
    auto buyText = tk::fontText(
        shop->text("buy_pip", {std::to_string(row.count_egg.value_or(1)), localName(row.name)}),
        "res/fonts/medium_23.fnt", {1, 1, 1}, cell.get());
    buyText->x = 35;
    buyText->y = 318;
    controlwidget* reg = shop->params().parent;
    controlwidget own;
    if (!reg) own.sheets = shop->params().sheets;
    controlwidget& w = reg ? *reg : own;
    // A row without a ruby price shows 0 here, and buyPack refuses to sell at that price.
    cell->packBtn = w.createBtnWithIcon({.icon = "rub",
                                         .count = std::to_string(row.ruby_price.value_or(0)),
                                         .scale = 0.8,
                                         .width = 250,
                                         .color1 = {32, 114, 206},
                                         .color2 = {32, 114, 206},
                                         .group = cell.get()});
    std::weak_ptr<shopEggCell> wc = cell;
    std::weak_ptr<shopEggsPanel> wp = std::static_pointer_cast<shopEggsPanel>(shared_from_this());
    // The callback does not hold the row. buyPack looks it up again by the cell's egg name.
    newButtonFromElement({.btn = cell->packBtn, .onRelease = [wc, wp](const eng::TouchEvent&) {
                              auto c = wc.lock();
                              auto p = wp.lock();
                              if (c && p) p->buyPack(*c);
                          }});
    placeAt(*cell->packBtn, 246, 302);
    cell->separator = shop->frame("dots", cell.get());
    if (cell->separator) {
        cell->separator->fill = tk::rgb255(33, 27, 128);
        cell->separator->x = 275 - cell->separator->width() / 2;
        cell->separator->y = kUniqueH - cell->separator->height();
    }
    return cell;
}

// Sets the bar and its text for the given level. When the tables have no fraction for the level,
// the bar is full and the text says the maximum is reached.
void shopEggsPanel::setProgress(shopEggCell& cell, int level) {
    constdata& cd = *R().constdata;
    double fraction = 1;
    std::string t = "Maximum tree level";
    if (auto f = cd.getProcentFromValue(level)) {
        fraction = *f;
        const auto kind = cd.getTypeLevelUp(level).value_or("tree");
        // The "time" kind has its own text; other kinds, and a level without a kind, use the one
        // about size.
        t = shop->text(
            kind == "time" ? "up_tree_time" : "up_tree_size",
            {localName(cell.egg), std::to_string(cd.getLevelNextLevel(level).value_or(0))});
    }
    if (cell.bar) {
        cell.bar->setProgress(fraction);
        cell.bar->fields["fraction"] = fraction;
    }
    if (cell.barText) {
        cell.barText->setText(t);
        // The width depends on the text just set, so the line is centred again around 275, half
        // the width of the view.
        cell.barText->x = 275 - cell.barText->width() / 2;
    }
}

// Refreshes an upgrade cell from the present level. Callers raise the level first and must have
// made sure that the tables exist, since they are used here without a test.
void shopEggsPanel::cellUpdate(shopEggCell& cell, bool effect) {
    constdata& cd = *R().constdata;
    if (effect) {
        auto it = cd.animation.find("pok_up");
        if (it != cd.animation.end() && it->second)
            tk::ih().showOneAnimation({.group = &cell,
                                       .x = 80,
                                       .y = 32 + 30,
                                       .dataanim = it->second,
                                       .sheets = shop->params().sheets});
    }
    const int L = cd.getLevelEgg(cell.pipType);
    setProgress(cell, L);
    if (cell.badge) {
        cell.badge->setText(std::to_string(L));
        cell.badge->x = *cell.badge->field<double>("cx") - cell.badge->width() / 2;
        cell.badge->y = *cell.badge->field<double>("cy") - cell.badge->height() / 2;
    }
    const PokType* t = cd.findPokType(cell.pipType);
    // Without the modules or the type, the value texts and prices keep what they had, and the
    // buttons below are still refreshed from the stored prices.
    if (auto* m = reach(R().modules); t && m) {
        const std::string mn = shop->text("min");
        cell.now[0]->setText(cc::createShort(m->getRewardToSec(t->candy_to_min, L)) + "/" + mn);
        // The gain shown is a fifth of the type's base value, whatever the level: a base of 100
        // gives "+20".
        cell.next[0]->setText("+" + cc::createShort(cc::mult_str_to_num(t->candy_to_min, 0.2)) +
                              "/" + mn);
        const std::string r0 = m->getTreeRewardFull(t->treereward, L);
        const std::string r1 = m->getTreeRewardFull(t->treereward, L + 1);
        cell.now[1]->setText(cc::createShort(r0));
        // The tree reward's gain is the difference between two full rewards: 150 now and 180 at
        // the next level give "+30". The growing time below is shown as a full value for both
        // levels, not as a difference.
        cell.next[1]->setText("+" + cc::createShort(cc::subtract_str_str(r1, r0)));
        cell.now[2]->setText(generateTextTime(cd.getTimeToGrowTree(cell.pipType, L), 2) + " " + mn);
        cell.next[2]->setText(generateTextTime(cd.getTimeToGrowTree(cell.pipType, L + 1), 2) + " " +
                              mn);
        cc::setnumber(cell._candy, m->getPriceUpdatePip(cell.pipType, L));
        // The ruby price is worked out from the full candy price, so the candy price has to be set
        // first.
        cell._ruby = m->getRubyPriceUpdate(cell._candy.full);
    }
    if (cell.candyBtn) cell.candyBtn->setValue(cell._candy.short_);
    if (cell.rubyBtn) cell.rubyBtn->setValue(std::to_string(cell._ruby));
    // Comes last because it compares the player's candy with the price set above.
    checkBtn(cell);
}

// Switches the candy button on or off, but just when the state changes. Cells without a candy
// button are left alone, and without the money control the button goes off.
void shopEggsPanel::checkBtn(shopEggCell& cell) {
    if (!cell.candyBtn) return;
    const bool on =
        R().controlmoney && cc::isThereMore_cc(R().controlmoney->candybobs, cell._candy);
    // On the first call the stored state may already equal the new one although the button was
    // never switched. The "checked" mark makes that first call go through.
    if (on == cell.candyOn && cell.candyBtn->fields.count("checked")) return;
    cell.candyBtn->fields["checked"] = true;
    cell.candyOn = on;
    if (on) {
        cell.candyBtn->on();
    } else {
        cell.candyBtn->off();
        // The price is coloured after off(), so that this colour is the one that stays.
        if (cell.candyBtn->price)
            cell.candyBtn->price->setColor({74 / 255.0, 67 / 255.0, 171 / 255.0});
    }
}

void shopEggsPanel::checkPrice() {
    for (auto& c : list_view)
        if (c->kind == shopEggCell::Kind::Upgrade) checkBtn(*c);
}

bool shopEggsPanel::setScroolPosition() { return false; }

void shopEggsPanel::reWrite() {
    // The rows' texts come from the text table; a rebuild writes them in the current language.
    if (!scroll) return;
    // The position is read before the cells are removed and restored after sortView has set the
    // new height. A time of 0 makes it a jump instead of a visible scroll.
    const double at = scroll->getContentPosition().y;
    for (auto& c : list_view) c->removeSelf();
    list_view.clear();
    if (!R().constdata) return;
    for (const auto& row : R().constdata->eggs) {
        auto cell = makeCell(row);
        scroll->insert(cell);
        list_view.push_back(cell);
    }
    sortView();
    scroll->scrollToPosition({.y = at, .time = 0});
}

// Replaces the cell of one egg after its ownership changed. makeCell chooses the layout anew, so a
// closed cell can become a card. An unknown name, or one without a cell, replaces nothing.
void shopEggsPanel::openRowEgg(shopEggsPanel& view, const std::string& name) {
    if (!R().constdata) return;
    const EggRow* row = R().constdata->getDataFromNameEgg(name);
    if (!row) return;
    for (auto& cell : view.list_view) {
        if (cell->egg != name) continue;
        auto fresh = view.makeCell(*row);
        // The index has to be read while the cell still has its parent. A negative index is raised
        // to 0 at the insertion.
        const int at = cell->indexInParent();
        cell->removeSelf();
        if (view.scroll) view.scroll->content().insert(std::max(at, 0), fresh);
        // The loop variable is a reference, so this puts the new cell in the old one's slot and
        // keeps the list's order.
        cell = fresh;
    }
    // A closed cell of 140 that becomes an upgrade card of 410 pushes the later ones down by 270,
    // so they are placed again.
    view.sortView();
}

// Adds levels without taking any money. Zero or negative counts are ignored. The level is raised
// before the cells are refreshed, because cellUpdate reads it back from the tables.
void shopEggsPanel::update(const std::string& pipType, int levels) {
    if (!R().constdata || levels <= 0) return;
    R().constdata->appendLevelEgg(pipType, levels);
    for (auto& c : list_view)
        if (c->kind == shopEggCell::Kind::Upgrade && c->pipType == pipType) {
            cellUpdate(*c, true);
            shop->checkPrice(true);
        }
    const PokType* t = R().constdata->findPokType(pipType);
    // addLevel takes no count, so it is called once for each level gained.
    if (t && R().statepanel)
        for (int i = 0; i < levels; ++i) R().statepanel->addLevel(t->color);
}

// The balance is tested again here, so the result does not depend on the button's state being up
// to date. False means that nothing was paid or changed.
bool shopEggsPanel::upgradeForCandy(shopEggCell& cell) {
    auto& money = R().controlmoney;
    if (!money || !R().constdata || !cc::isThereMore_cc(money->candybobs, cell._candy))
        return false;
    constdata& cd = *R().constdata;
    const int L = cd.getLevelEgg(cell.pipType);
    // The full price is what gets paid; the button shows the shortened form.
    const std::string price = cell._candy.full;
    pushEventPlayer("shop: upgrade pip candy " + englishName(cell.egg),
                    {{"level", L}, {"priceCandy", price}});
    // Paid before upgraded() runs, because the refresh in there replaces the cell's price with
    // that of the next level.
    money->sub_bobs(price);
    shop->bounceCandy();
    upgraded(cell, L, "candy");
    return true;
}

// The shared end of both upgrade ways, called once the price is paid. The level passed in is the
// one before the upgrade, so the event names carry level + 1: from 4 to 5 they end in "_5".
void shopEggsPanel::upgraded(shopEggCell& cell, int level, const std::string& currency) {
    constdata& cd = *R().constdata;
    // The new level must be stored before cellUpdate, or the cell would show the old values and
    // price again.
    cd.appendLevelEgg(cell.pipType);
    cellUpdate(cell, true);
    shop->checkPrice(true);
    const PokType* t = cd.findPokType(cell.pipType);
    if (t && R().statepanel) R().statepanel->addLevel(t->color);
    shop->sound("purchase");
    const std::string tail = localName(cell.egg) + "_" + std::to_string(level + 1);
    R().designAnalytics.logDesign({{"eventId", "Spend:" + currency + ":update_egg:" + tail}});
    R().analyticsLog.logEvent("shop_buy_" + currency + "_updateEgg_" + tail,
                              {{"content_type", ""}});
}

bool shopEggsPanel::upgradeForRuby(shopEggCell& cell) {
    auto& money = R().controlmoney;
    if (!money || !R().constdata || money->rubies < cell._ruby) return false;
    constdata& cd = *R().constdata;
    const int L = cd.getLevelEgg(cell.pipType);
    pushEventPlayer("shop: upgrade pip ruby " + englishName(cell.egg),
                    {{"level", L}, {"priceRuby", cell._ruby}});
    // The same order as with candy: the refresh in upgraded() overwrites cell._ruby, so the price
    // has to be taken off before it.
    money->sub_rubies(cell._ruby);
    shop->bounceRuby();
    upgraded(cell, L, "ruby");
    return true;
}

// Sells a pack of single-use eggs for rubies. The price and the count come from the table row, not
// from the text on the button.
bool shopEggsPanel::buyPack(shopEggCell& cell) {
    auto& money = R().controlmoney;
    if (!money || !R().constdata) return false;
    const EggRow* row = R().constdata->getDataFromNameEgg(cell.egg);
    if (!row) return false;
    const int price = row->ruby_price.value_or(0);
    // A missing price reads as 0 and is refused, so such a row cannot be had for nothing.
    if (money->rubies < price || price <= 0) return false;
    money->sub_rubies(price);
    shop->bounceRuby();
    // Going through the shop's append raises the stored count and the strip together. A row
    // without count_egg gives one egg, the same number the card's text names.
    shop->append({.type = "egg",
                  .name = row->name,
                  .button = row->button,
                  .count = row->count_egg.value_or(1)});
    const std::string en = englishName(row->name);
    pushEventPlayer("shop: purchase unic pip" + en);
    shop->sound("purchase");
    R().designAnalytics.logDesign({{"eventId", "Spend:ruby:egg_" + en}});
    R().analyticsLog.logEvent("shop_buy_egg_" + en, {{"content_type", ""}});
    return true;
}

}  // namespace ql
