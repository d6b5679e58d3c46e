/*
 * Turns the saved pip counts and passed seconds of a colour into a drawn house, and writes claims
 * and new pips back into the same settings records. `init` rebuilds the row from the saved list
 * through `createHouse`; later `addPok` either raises the count of a live house or builds one by
 * the same path. A timer drives `update`, which reads the seconds from the record, caps or pays
 * out a full cycle and redraws the income bubble, while `tap` collects by hand. Drawing runs from
 * the inside out: floors are placed against the tree, the plate against the floors and the income
 * bubble against the plate, so a change lower in that chain needs the later steps run again.
 */
#include "game/statepanel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/io/commit.h"
#include "game/constdata.h"
#include "game/currencyconvertor.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_time.h"
#include "game/modules.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/src/bubble.h"

namespace ql {

using nlohmann::json;
using cc = currencyconvertor;

namespace {

const colorList kPlateText{0, 100 / 255.0, 224 / 255.0};

// An object's bounds in its parent's space (no rotation).
eng::Bounds inParent(const eng::DisplayObject& o) {
    const eng::Bounds b = o.localBounds();
    // An object with nothing drawn counts as a point at its own position, so callers can still
    // take a centre or an edge from it.
    if (b.empty()) return {o.x, o.y, o.x, o.y};
    // A negative scale swaps the edges, hence the min and max below: x 100, bounds -10 to 30 and
    // scale -1 give 110 and 70, returned as 70 to 110.
    const double x0 = o.x + b.xMin * o.xScale, x1 = o.x + b.xMax * o.xScale;
    const double y0 = o.y + b.yMin * o.yScale, y1 = o.y + b.yMax * o.yScale;
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// Rounds down, also below zero: 2.7 becomes 2 and -0.5 becomes -1. An absent value counts as 0.
double whole(const json* v) { return std::floor(std::clamp(tolerant::number(v, 0), -1e12, 1e12)); }

// Keeps "no cycle recorded" apart from "cycle at 0": callers skip a house without `second` but go
// on with one at 0. The clamp comes before the cast because converting a double outside the 64-bit
// range is undefined.
std::optional<std::int64_t> secondOf(const json& rec) {
    const auto s = tolerant::number(tolerant::member(&rec, "second"));
    if (!s) return std::nullopt;
    return std::int64_t(std::floor(std::clamp(*s, -9e15, 9e15)));
}

}  // namespace

// A reward type that is not listed here gets no icon in the income row; `setCandy` then sets the
// small text straight after the amount.
const std::map<std::string, std::string>& statepanel::type_to_icon() {
    static const std::map<std::string, std::string> m = {
        {"boost_berry", "sugarberry_icon"}, {"exp", "int_exp"},
        {"res", "art_stick_small"},         {"seed", "int_seed"},
        {"free_pip", "ic_freepip_mini"},    {"skip_time", "ic_skiptime_mini"},
        {"boost_hat", "boost_hat_mini"},    {"boost_seeker", "boost_seeker_mini"},
        {"candy", "int_candybobs"},
    };
    return m;
}

statepanel::statepanel(ForestServices services) : ctx_(std::move(services)) {
    // Read back from the context, because `services` has already been moved from.
    topInset = ctx_.services().topInset;
}

// Houses that already stand are not moved here; a new inset reaches a house the next time
// `placeHouseParts` runs for it.
void statepanel::bind(ForestServices services) {
    ctx_ = ForestContext(std::move(services));
    topInset = ctx_.services().topInset;
}

// ---------------------------------------------------------------- records

json& statepanel::record(const std::string& color) {
    // The result is a reference into the live settings, so whatever a caller assigns through it is
    // already part of the next save. It holds as long as that colour's entry is not erased or
    // replaced.
    json& s = gameSettings();
    json& all = tolerant::objectAt(s, "buddy_to_tree");
    json& rec = all[color];
    if (!rec.is_object()) {
        // Indexing a missing colour has just inserted a null, so null means a new colour and
        // passes silently; any other non-object is logged before it is overwritten.
        if (!rec.is_null())
            eng::log("statepanel: the record of " + color + " is damaged (" + rec.dump() +
                     "); it starts again from 0");
        rec = {{"used", 0}, {"noused", 0}, {"second", 0}};
    }
    return rec;
}

void statepanel::initBuddy(const std::string& color) { record(color); }

int statepanel::getPipsCount(const std::string& color) {
    const json& rec = record(color);
    const std::int64_t used = savedFloor64(tolerant::member(&rec, "used"),
                                           "settings.buddy_to_tree.used", 0, kSavedCountMax, 0);
    const std::int64_t noused = savedFloor64(tolerant::member(&rec, "noused"),
                                             "settings.buddy_to_tree.noused", 0, kSavedCountMax, 0);
    // Added in 64 bits and capped before narrowing, so two large saved counts cannot overflow the
    // int.
    return int(std::min<std::int64_t>(used + noused, kSavedCountMax));
}

std::string statepanel::getNameMiniPok(const std::string& color) const {
    return catalogue().getEggFromColor(color) + "_menu";
}

void statepanel::checkDataSettings() {
    json& all = tolerant::objectAt(gameSettings(), "buddy_to_tree");
    for (const auto& [type, row] : catalogue().pok_types) {
        json& rec = all[row.color];
        if (!rec.is_object()) {
            if (!rec.is_null())
                eng::log("statepanel: the record of " + row.color + " is damaged (" + rec.dump() +
                         "); it starts again from 0");
            // Unlike `record`, this leaves out `second`. Such a colour has no running cycle:
            // `update` and `tap` pass over it until something writes the field.
            rec = {{"used", 0}, {"noused", 0}};
            continue;
        }
        // A missing or negative count is reset; a positive fraction stays in the record as it is
        // and is rounded down where it is read.
        for (const char* key : {"used", "noused"})
            if (!rec.contains(key) || whole(tolerant::member(&rec, key)) < 0) rec[key] = 0;
    }
}

const PokType* statepanel::typeOf(const ForestHouse& house) const {
    return catalogue().findPokType(house.buddy_id);
}

std::string statepanel::rate(const ForestHouse& house) const {
    const PokType* t = typeOf(house);
    // Amounts are decimal strings, so an unknown type yields the text "0", which the
    // multiplications in the callers accept like any other rate.
    if (!t) return "0";
    return ctx_.rewardToSec(t->candy_to_min, catalogue().getLevelEgg(house.buddy_id));
}

// Looks up the saved type and, for a colour not yet listed, appends an entry. Calling it can
// therefore lengthen `buddy_house`, and references or iterators into that array must not be held
// across the call.
int statepanel::houseTypeFor(const std::string& color) {
    json& list = gameSettings()["buddy_house"];
    if (!list.is_array()) {
        if (!list.is_null())
            eng::log("statepanel: the house list is damaged (" + list.dump() + "); it starts anew");
        list = json::array();
    }
    for (const json& h : list) {
        if (tolerant::text(tolerant::member(&h, "color")) != color) continue;
        const double t = tolerant::number(tolerant::member(&h, "type"), 0);
        if (t == 1 || t == 2) return int(t);
        // The substitute is used for drawing alone; the saved entry is left unchanged, so the
        // message returns at the next build.
        eng::log("statepanel: the house of " + color + " has no type 1 or 2; it is drawn as 1");
        return 1;
    }
    // Types alternate with the length of the list before the new entry: an empty list gives 1, one
    // entry gives 2, two entries give 1 again.
    const int type = int(list.size() % 2) + 1;
    list.push_back({{"color", color}, {"type", type}});
    return type;
}

// ---------------------------------------------------------------- drawing

std::shared_ptr<eng::Image> statepanel::picture(const std::string& name, eng::Group* parent) const {
    // Null without the image helper or the sheets, which is why the layout code tests its pictures
    // before measuring them.
    if (!R().ih || !sheets) return nullptr;
    return R().ih->findInSheets(name, *sheets, 0, 0, parent);
}

void statepanel::init(const StatePanelParams& params) {
    // Must be set before the first house is built, since `picture` finds nothing without it.
    sheets = params.sheets;
    group = eng::newGroup(params.group);
    group->name = "forest houses";
    // `createHouse` takes a house's place in the row from the size of this map, so a rebuilt row
    // has to start from an empty one.
    homes.clear();
    const json* list = tolerant::member(&gameSettings(), "buddy_house");
    if (list && list->is_array()) {
        const json copy = *list;  // building may append to the list
        for (const json& h : copy) {
            const auto color = tolerant::text(tolerant::member(&h, "color"));
            if (!color) {
                eng::log("statepanel: a house without a colour is skipped: " + h.dump());
                continue;
            }
            // The map holds one house per colour; a second one would take over the entry while the
            // first stayed on screen without updates.
            if (homes.count(*color)) {
                eng::log("statepanel: a second house of " + *color + " is skipped");
                continue;
            }
            createHouse(*color);
        }
    }
    // Comes after the building loop because it also decides the visibility of the houses in the
    // map.
    setPosition();
    updateTimer = timer_add(
        weak_from_this(), 500, [this] { update(); }, 0);
}

std::shared_ptr<ForestHouse> statepanel::createHouse(const std::string& color,
                                                     std::optional<int> count) {
    auto house = std::make_shared<ForestHouse>();
    house->name = "house " + color;
    house->color = color;
    // A caller that already knows the count passes it in; otherwise it comes from the record,
    // which is created on the way if needed.
    house->count = count ? *count : getPipsCount(color);
    house->buddy_id = catalogue().colorToName(color);
    house->type = houseTypeFor(color);
    house->floors = 1;
    // Relies on the thresholds rising. With 120 pips the walk passes 40 and 100, stops at 180 and
    // leaves 3 floors.
    for (const auto& row : floors_params) {
        if (house->count < row.count) break;
        house->floors = row.floor;
    }
    // Taken before the house enters `homes`, so the first stands at x 0 and the next at -330,
    // further to the left. Registering the house earlier would shift it by one step.
    const double index = double(homes.size());
    if (group) group->insert(house);
    house->x = -kHouseStep * index;
    house->y = kHouseY + getYOffset();

    house->tree = picture("forest_tree", house.get());
    double treeTop = 0;
    if (house->tree) {
        house->tree->anchorX = 0.5;
        house->tree->anchorY = 1;
        house->tree->x = house->tree->y = 0;
        // y grows downwards and the origin is the foot of the tree, so the top is negative: a tree
        // 300 high gives -300.
        treeTop = -house->tree->height();
    }
    house->kust = picture("fores_house_" + std::to_string(house->type) + "_kust", house.get());
    if (house->kust) {
        house->kust->anchorX = 0.5;
        house->kust->anchorY = 0;
        house->kust->x = 0;
        house->kust->y = treeTop + 26;
    }
    house->housegroup = eng::newGroup(house.get());
    for (int n = 1; n <= house->floors; ++n) addFloorPicture(*house, n);
    placeFloors(*house);
    // The floors were inserted after this picture and would otherwise cover it.
    if (house->kust) house->kust->toFront();

    // The plate.
    house->bubble = eng::newGroup(house.get());
    house->plate = picture("forest_bubble", house->bubble.get());
    // Without the helper the text objects stay null, and `setCountBuddy` and `setCandy` return
    // without doing anything.
    ImgHelper* ih = R().ih.get();
    if (ih) {
        house->countText = ih->getFontText({.txt = "",
                                            .font = "res/fonts/bold_35.fnt",
                                            .color = kPlateText,
                                            .group = house->bubble.get()});
        house->incomeRow = eng::newGroup(house->bubble.get());
        house->plus = ih->getFontText({.txt = "+",
                                       .font = "res/fonts/medium_14.fnt",
                                       .color = kPlateText,
                                       .group = house->incomeRow.get()});
        house->amount = ih->getFontText({.txt = "",
                                         .font = "res/fonts/medium_22.fnt",
                                         .color = kPlateText,
                                         .group = house->incomeRow.get()});
        house->suffix = ih->getFontText({.txt = "",
                                         .font = "res/fonts/regular_15.fnt",
                                         .color = kPlateText,
                                         .group = house->incomeRow.get()});
    }
    // Has to exist before `setCountBuddy`, which centres the number and this icon as a pair.
    house->pipIcon = picture(getNameMiniPok(color), house->bubble.get());
    if (house->pipIcon) house->pipIcon->xScale = house->pipIcon->yScale = 0.4;
    setCountBuddy(*house);
    setCandy(*house);

    // The income bubble.
    house->bubbleFruits = bubble::fruits_trees();
    house->insert(house->bubbleFruits->group);
    house->bubbleFruits->group->isVisible = true;
    if (const PokType* t = typeOf(*house)) {
        // `updateDataToSecond` chooses between a candy sum and a countdown by this copy in the
        // bubble, so it is set before the first refresh below.
        house->bubbleFruits->type_reward = t->type_reward;
        house->bubbleFruits->setTypeStyle(t->type_reward);
    }
    // Runs after the texts are filled, because the plate is positioned by its measured bounds.
    placeHouseParts(*house);
    if (const auto s = secondOf(record(color))) updateDataToSecond(*house, *s);

    // The touch handler holds weak pointers, so it keeps neither the panel nor the house alive and
    // does nothing once either is gone or the house has been removed.
    std::weak_ptr<statepanel> self = weak_from_this();
    std::weak_ptr<ForestHouse> weakHouse = house;
    ctx_.appendTouch(house, [self, weakHouse] {
        auto me = self.lock();
        auto h = weakHouse.lock();
        if (me && h && !h->removed()) me->tap(*h);
    });
    homes[color] = house;
    return house;
}

// Draws the single floor numbered `house.floors`, so the caller raises that number first. The
// plate is then placed again because the floors now reach higher.
void statepanel::addFloor(ForestHouse& house) {
    addFloorPicture(house, house.floors);
    placeFloors(house);
    if (house.bubble) placeHouseParts(house);
}

void statepanel::addFloorPicture(ForestHouse& house, int floorNumber) {
    if (!house.housegroup) return;
    // Keeps the index into the four-entry position table in range.
    const int n = std::clamp(floorNumber, 1, 4);
    auto floor =
        picture("forest_house_" + std::to_string(house.type) + "_" + std::to_string(n), nullptr);
    if (floor) {
        house.housegroup->insert(0, floor);  // behind the floors before it
        floor->anchorX = 0.5;
        floor->anchorY = 1;
        // The table counts upwards, so y is negated: floor 3 of type 1 is {-6, 188} and lands at x
        // -6, y -188.
        const auto& pos = houseposition[house.type == 2 ? 1 : 0][n - 1];
        floor->x = pos[0];
        floor->y = -pos[1];
        house.floorPictures.push_back(floor);
    }
}

void statepanel::placeFloors(ForestHouse& house) {
    if (!house.housegroup) return;
    // The bottom of the floors lies 55 below the top of the tree.
    const double treeTop = house.tree ? -house.tree->height() : 0;
    // These bounds are in the group's own space and do not depend on where it stands, so repeated
    // calls give the same place. With a tree top of -300 and a lowest edge of 0, y becomes -245.
    const eng::Bounds b = house.housegroup->localBounds();
    if (!b.empty()) house.housegroup->y = treeTop + 55 - b.yMax;
}

void statepanel::placeHouseParts(ForestHouse& house) {
    if (!house.bubble || !house.housegroup) return;
    const eng::Bounds hg = inParent(*house.housegroup);
    const eng::Bounds pb = house.bubble->localBounds();
    if (pb.empty()) return;
    // Matches the two centres: floors from -80 to 100 have centre 10, a plate from 0 to 120 has
    // centre 60, so x becomes -50.
    house.bubble->x = (hg.xMin + hg.xMax) / 2 - (pb.xMin + pb.xMax) / 2;
    // Puts the plate's bottom edge 32 below the top edge of the floors, so the two overlap.
    house.bubble->y = hg.yMin + 32 - pb.yMax;
    // The plate stays below the top of the screen.
    const double limit = getYOffset() + 200 + topInset;
    const double top = house.y + house.bubble->y + pb.yMin;
    // Moves down by exactly the missing distance: a limit of 240 and a top at 200 add 40.
    if (top < limit) house.bubble->y += limit - top;
    // Last, because the income bubble follows the final place of the plate, including the shift
    // above.
    placeIncomeBubble(house);
}

void statepanel::placeIncomeBubble(ForestHouse& house) {
    if (!house.bubbleFruits || !house.bubble) return;
    // The plate group and the income bubble are both children of the house, so bounds in the
    // parent's space can be used directly as the bubble's position.
    const eng::Bounds plate = inParent(*house.bubble);
    house.bubbleFruits->group->x = (plate.xMin + plate.xMax) / 2;
    house.bubbleFruits->group->y = plate.yMin - 9;
}

void statepanel::setCountBuddy(ForestHouse& house) {
    if (!house.countText) return;
    // Set before any measuring, since the width depends on the digits.
    house.countText->setText(std::to_string(house.count));
    const double plateW = house.plate ? house.plate->width() : 0;
    const double textW = house.countText->width();
    const double iconW = house.pipIcon ? house.pipIcon->width() * house.pipIcon->xScale : 0;
    // Number, gap of 6 and icon are centred as one block: a plate of 120, text of 40 and icon of
    // 24 make 70, so the text starts at 25 and the icon at 71.
    const double pair = textW + (house.pipIcon ? 6 + iconW : 0);
    house.countText->x = (plateW - pair) / 2;
    house.countText->y = 8;
    if (house.pipIcon) {
        house.pipIcon->x = house.countText->x + textW + 6;
        house.pipIcon->y =
            8 + (house.countText->height() - house.pipIcon->height() * house.pipIcon->yScale) / 2;
    }
}

void statepanel::setCandy(ForestHouse& house) {
    if (!house.incomeRow || !house.amount) return;
    const PokType* t = typeOf(house);
    if (!t) return;
    std::string icon;
    if (t->type_reward == "candy") {
        // Shows the income per minute of the whole house, the rate of one pip times the count.
        // Other reward types show the fixed text of a single pip instead and do not change with
        // the count.
        house.amount->setText(cc::createShort(cc::mult_str_to_num(rate(house), house.count)));
        icon = "bobsicon";
        house.suffix->setText(catalogue().getText({"bold12", "min"}));
    } else {
        house.amount->setText(t->treereward);
        const auto it = type_to_icon().find(t->type_reward);
        if (it != type_to_icon().end()) icon = it->second;
        house.suffix->setText(" each pip");
    }
    // This method runs again after each added pip and level, so the previous icon is taken out
    // before a new one is made.
    if (house.incomeIcon) house.incomeIcon->removeSelf();
    house.incomeIcon = icon.empty() ? nullptr : picture(icon, house.incomeRow.get());
    // "+", the amount, the half-size icon with the small text at its lower right.
    double x = 0;
    const double rowH = house.amount->height();
    house.plus->x = x;
    house.plus->y = rowH - house.plus->height();
    x += house.plus->width() + 2;
    house.amount->x = x;
    house.amount->y = 0;
    x += house.amount->width() + 4;
    // Without an icon the small text is aligned to the end of the amount and the bottom of the
    // row.
    double iconRight = x, iconBottom = rowH;
    if (house.incomeIcon) {
        house.incomeIcon->xScale = house.incomeIcon->yScale = 0.5;
        const double iw = house.incomeIcon->width() * 0.5, ih = house.incomeIcon->height() * 0.5;
        house.incomeIcon->x = x;
        house.incomeIcon->y = (rowH - ih) / 2;
        iconRight = x + iw;
        iconBottom = house.incomeIcon->y + ih;
    }
    house.suffix->x = iconRight - 4;
    house.suffix->y = iconBottom - house.suffix->height() + 4;
    const double plateW = house.plate ? house.plate->width() : 0;
    const eng::Bounds row = house.incomeRow->localBounds();
    const double countBottom = house.countText ? 8 + house.countText->height() : 8;
    // Subtracting the left bound centres what is visible even when the row's content does not
    // start at 0.
    house.incomeRow->x = (plateW - (row.empty() ? 0 : row.width())) / 2 - row.xMin;
    house.incomeRow->y = countBottom;
}

void statepanel::updateDataToSecond(ForestHouse& house, std::int64_t second) {
    const PokType* t = typeOf(house);
    if (!t || !house.bubbleFruits) return;
    // At least 1, so the progress division below never divides by zero.
    const double cycle = std::max(1, t->sec_to_pasinc.value_or(1));
    incomeBubble& b = *house.bubbleFruits;
    if (b.type_reward == "candy") {
        // Passed minutes times rate times pips: a rate of 30, 120 seconds and 3 pips give 30 * 2 *
        // 3 = 180. `getAccumulatCandy` uses the same formula, so the bubble shows what a tap would
        // pay within the cycle.
        const std::string sum = cc::mult_str_to_num(
            cc::mult_str_to_num(rate(house), double(second) / 60.0), double(house.count));
        b.setText(cc::createShort(sum));
    } else if (double(second) < cycle) {
        b.setText(generateTextTime(cycle - double(second), 3));
    } else {
        b.setText("Take it!");
    }
    b.setProgress(double(second) / cycle);
    placeIncomeBubble(house);
}

// Pays candies without looking at the reward type, so callers check it first, as `update` and
// `tap` do. The bubble is not redrawn here; the callers do that afterwards.
std::string statepanel::getAccumulatCandy(ForestHouse& house) {
    const PokType* t = typeOf(house);
    if (!t) return "0";
    json& rec = record(house.color);
    const std::int64_t cycle = std::max(1, t->sec_to_pasinc.value_or(1));
    // Pays for one full cycle at most: with a cycle of 600, a recorded 900 counts as 600, and a
    // negative value counts as 0.
    const std::int64_t second = std::clamp<std::int64_t>(secondOf(rec).value_or(0), 0, cycle);
    std::string amount = cc::mult_str_to_num(
        cc::mult_str_to_num(rate(house), double(second) / 60.0), double(house.count));
    // Reset after the amount has been worked out from it and before the payout is handed on, so
    // the same seconds are not paid twice.
    rec["second"] = 0;
    const eng::Point from = house.localToContent(0, -160);
    ctx_.pushBobsRewards({.value = amount,
                          .type = "subscibe",
                          .count = ctx_.candyCount(amount),
                          .x = from.x,
                          .y = from.y});
    return amount;
}

void statepanel::update() {
    // Collecting never adds or removes houses, so the walk is safe.
    for (auto& [color, house] : homes) {
        json& rec = record(color);
        const auto second = secondOf(rec);
        if (!second) continue;
        const PokType* t = typeOf(*house);
        // A type without a positive cycle length is left alone here, while the other methods fall
        // back to a cycle of 1.
        if (!t || !t->sec_to_pasinc || *t->sec_to_pasinc <= 0) continue;
        const std::int64_t cycle = *t->sec_to_pasinc;
        if (*second >= cycle) {
            // With a cycle of 600 and 603 recorded, a candy house at level 5 is held at 600 and
            // waits for a tap; at level 20 it is paid for 600 and restarts at 0, dropping the
            // extra 3.
            if (catalogue().getLevelEgg(house->buddy_id) < 20 || t->type_reward != "candy")
                rec["second"] = cycle;  // the bubble waits full
            else
                getAccumulatCandy(*house);
        }
        // Read again from the record, because the branches above may have set it to the full cycle
        // or to 0.
        updateDataToSecond(*house, secondOf(rec).value_or(0));
    }
}

void statepanel::tap(ForestHouse& house) {
    json& rec = record(house.color);
    const auto second = secondOf(rec);
    const PokType* t = typeOf(house);
    if (!second || !t) return;
    // Candies can be taken at any moment for the part of the cycle that has passed; other rewards
    // need the full cycle and a tap before that changes nothing.
    if (t->type_reward == "candy") {
        getAccumulatCandy(house);
        updateDataToSecond(house, 0);
        pushEventPlayer("forest: get candy from home");
        return;
    }
    const std::int64_t cycle = std::max(1, t->sec_to_pasinc.value_or(1));
    if (*second < cycle) return;
    rec["second"] = 0;
    // Every reward is credited in the claim's frame, so a save never holds the claim without
    // them; only their pictures leave 200 ms apart.
    const eng::Point from = house.localToContent(0, -240);
    // One reward per pip: three pips give pictures at 200, 400 and 600 ms.
    for (int i = 1; i <= house.count; ++i)
        ctx_.rewardFromType({.x = from.x,
                             .y = from.y,
                             .type = t->type_reward,
                             .pip_name = house.buddy_id,
                             .delayMs = 200.0 * i});
    eng::killPoint("claim:house");
    updateDataToSecond(house, 0);
}

// ---------------------------------------------------------------- operations

void statepanel::addPok(const std::string& color) {
    json& rec = record(color);
    // Goes through `whole`, so a missing count starts at 0 and a fractional one is rounded down
    // before the pip is added.
    rec["noused"] = whole(tolerant::member(&rec, "noused")) + 1;
    const auto it = homes.find(color);
    if (it == homes.end()) {
        createHouse(color, 1);
        // A new house needs this to get its visibility for the current tree count.
        setPosition();
        ctx_.updateNewHome();
        return;
    }
    ForestHouse& house = *it->second;
    house.count += 1;
    setCountBuddy(house);
    for (const auto& row : floors_params)
        if (house.count == row.count) {
            house.floors = row.floor;
            addFloor(house);
        }
    // The income text of a candy house depends on the count and is out of date after the new pip.
    setCandy(house);
}

void statepanel::addLevel(const std::string& color) {
    const auto it = homes.find(color);
    // A colour without a house needs nothing, as its text is worked out when the house is built.
    // The income bubble picks up the new rate at the next `update`.
    if (it != homes.end()) setCandy(*it->second);
}

void statepanel::setPosition() {
    if (!group) return;
    const double trees = tolerant::number(
        tolerant::member(tolerant::member(&gameSettings(), "layer"), "tree_count"), 0);
    // The row moves right by one slot width of 257 per grown tree. With 12 trees it stands at 3084
    // - 2670 = 414: the first house passes the test below with 84, while the second, at -330,
    // gives -246 and is hidden.
    group->x = std::floor(trees) * 257 - 2570 - 100;
    for (auto& [color, house] : homes) house->isVisible = group->x + house->x - kHouseStep >= 0;
}

}  // namespace ql
