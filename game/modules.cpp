/*
 * Holds the game's shared calculations and several small operations: rewards and prices as decimal
 * strings, the time away and the candies earned in it, cloth purchases, time skipping, the booster
 * offer, and a few composed pictures. The formulas build on each other, from the level factor in
 * getTreeReward() up to upgrade prices and offline income. The operations look up other modules
 * through the registry when called, and mostly do nothing when one is absent. Persistent state
 * lives in the settings JSON and the inventory's "day" record, which dayRecord() shapes and
 * time_off_game() turns into sec_off.
 */
#include "game/modules.h"

#include "game/buddy/controlbuddy.h"
#include "game/buddy/wishbuddy.h"
#include "game/constdata.h"
#include "game/controlbooster.h"
#include "game/controlminiblocker.h"
#include "game/controlmoney.h"
#include "game/controltutorial.h"
#include "game/currencyconvertor.h"
#include "game/dailyrule.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/scrollmenu.h"
#include "game/smart_finger.h"
#include "game/treebeets.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"

#include "engine/core/log.h"
#include "engine/runtime/engine.h"

#include "game/globdata.h"
#include "game/inventory.h"

#include <algorithm>
#include <cmath>

namespace ql {

using nlohmann::json;
using cc = currencyconvertor;

namespace {

// The day of the year (1 to 366) of `year` as a count of days since the epoch, on the game's one
// calendar.
std::int64_t dayIndex(std::int64_t year, std::int64_t yday) {
    return dayrule::dayOfYear(year, static_cast<int>(yday));
}

// The edges themselves do not count as inside, so bounds without width or height can never be hit.
bool strictlyInside(const eng::Bounds& b, double x, double y) {
    return x > b.xMin && x < b.xMax && y > b.yMin && y < b.yMax;
}

}  // namespace

modules::modules() {
    // A design is a 1-based position in this list, not the number in the frame name. As 2, 4 and 6
    // are absent, design 2 stands for number 3 and design 5 for number 8.
    const int numbers[] = {1,  3,  5,  7,  8,  9,  10, 11, 12, 13, 14,
                           15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    for (int n : numbers) arrayPlan.push_back({n, 80});
    arrayPlan[1].padding = 40;
}

// Returns a copy, and a JSON null both when there is no inventory and when the key is missing, so
// callers test for null alone.
json modules::itemValue(const std::string& key) const {
    if (auto* inv = reach(R().inventory))
        if (const json* v = inv->getItemValue(key)) return *v;
    return json();
}

// Null when there is no image helper, so callers have to test the result before they place it.
std::shared_ptr<eng::DisplayObject> modules::picture(std::string_view name, const sheetList& sheets,
                                                     eng::Group* g) const {
    if (auto* ih = reach(R().ih)) return ih->findInSheets(name, sheets, 0, 0, g);
    return nullptr;
}

// ---------------------------------------------------------------- formulas

std::string modules::getTreeReward(std::string_view v, int level) const {
    // Each level above the first adds 20% of the base value: level 1 gives v itself, level 6 gives
    // 1 + 0.2 * 5 = 2 times v.
    return cc::mult_str_to_num(v, 1 + 0.2 * (level - 1));
}

std::string modules::getRewardToSec(std::string_view v, int level) const {
    return getTreeReward(v, level);
}

std::string modules::getTreeRewardFull(std::string_view v, int level) const {
    // The level counts twice here, once through the reward and once through the tree size it leads
    // to. At level 6 with size 3 the result is v * 2 * 4, and a size of 1 gives zero.
    const int size = catalogue().treeSizeFromBuddyLevel(level);
    return cc::mult_str_to_num(getTreeReward(v, level), 2 * (size - 1));
}

std::string modules::getPriceUpdatePip(std::string_view pipType, int level) const {
    const PokType* t = catalogue().findPokType(pipType);
    if (!t) return "0";
    // The price follows what the next level adds to the full reward. With treereward 10,
    // candy_to_min 5, level 1 and tree size 2 at both levels, the full rewards are 24 and 20, so d
    // is 4, the base is 4 * 4 + 5 * 24 = 136, and the level factor is 1. An unknown type has
    // already returned "0".
    const std::string d = cc::subtract_str_str(getTreeRewardFull(t->treereward, level + 1),
                                               getTreeRewardFull(t->treereward, level));
    const std::string base =
        cc::amount_str_str(cc::mult_str_to_num(d, 4), cc::mult_str_to_num(t->candy_to_min, 24));
    return cc::mult_str_to_num(base, 1 + 0.4 * (level - 1));
}

int modules::getRubyPriceUpdate(std::string_view v) const {
    constdata& cd = catalogue();
    // One ruby stands for 8% of the current reward times the difficulty level. With a reward of
    // 1000 and difficulty 2 the unit is 160, so a price of 800 comes to 5 rubies.
    const std::string unit = cc::mult_str_to_num(
        cc::mult_str_to_num(cd.getReward(), 8 * cd.difficulty_level_from_progress), 0.01);
    return cc::division_str_str(v, unit);
}

// Adds up the candy rate of the buddies in all houses, whether used or not. A type with rate 10,
// egg level 6, two used and one unused contributes 10 * 2 * 3 = 60. Colours of unknown types, and
// types that do not reward candy, are left out, and missing counts are read as 0.
std::string modules::getCandyToMin() const {
    constdata& cd = catalogue();
    std::string sum = "0";
    const json* houses = tolerant::member(&std::as_const(gameSettings()), "buddy_to_tree");
    if (!houses || !houses->is_object()) return sum;
    for (const auto& [color, entry] : houses->items()) {
        const std::string type = cd.colorToName(color);
        const PokType* t = cd.findPokType(type);
        if (!t || t->type_reward != "candy") continue;
        const double pips = tolerant::number(tolerant::member(&entry, "used"), 0) +
                            tolerant::number(tolerant::member(&entry, "noused"), 0);
        const std::string perBuddy = getRewardToSec(t->candy_to_min, cd.getLevelEgg(type));
        sum = cc::amount_str_str(sum, cc::mult_str_to_num(perBuddy, pips));
    }
    return sum;
}

// ---------------------------------------------------------------- time away

bool modules::hasDayRecord(std::int64_t* day, std::int64_t* sec) const {
    // The outputs are written only when the result is true, and either pointer may be null when
    // the caller just wants to know whether the record is usable.
    const json record = itemValue("day");
    if (record.is_null()) return false;
    const auto d = tolerant::number(tolerant::member(&record, "day"));
    const auto s = tolerant::number(tolerant::member(&record, "sec"));
    // Year x 365 + day of the year, and a second of the day: anything else is damage.
    if (!d || !s || *d < 1 || *d > 1e9 || *s < -1e9 || *s > 1e9) {
        eng::log("modules: the inventory's \"day\" record is damaged (" + record.dump() +
                 "); no time away");
        return false;
    }
    if (day) *day = std::int64_t(std::floor(*d));
    if (sec) *sec = std::int64_t(std::floor(*s));
    return true;
}

std::int64_t modules::secondsSince(std::int64_t storedDay, std::int64_t storedSec,
                                   const std::tm& now) {
    // The stored number is year x 365 + day of the year. Read it as the day it
    // names; only the 31st of December of a leap year shares its number with
    // the next 1st of January, and that reading is taken when the other would
    // lie ahead of now.
    std::int64_t yday = storedDay % 365;
    // Day 365 leaves a remainder of 0 and belongs to the year before the quotient: 738760 is 2024
    // * 365, but it names day 365 of 2023.
    if (yday <= 0) yday += 365;
    const std::int64_t year = (storedDay - yday) / 365;
    const std::int64_t nowSec = std::int64_t(now.tm_hour) * 3600 + now.tm_min * 60 + now.tm_sec;
    // Both dates become calendar day counts before the subtraction, so leap days are counted,
    // which the stored year x 365 form cannot do. tm_yday starts at 0 and the stored day at 1,
    // hence the + 1.
    const std::int64_t days =
        dayIndex(std::int64_t(now.tm_year) + 1900, now.tm_yday + 1) - dayIndex(year, yday);
    std::int64_t away = days * 86400 + (nowSec - storedSec);
    // Stored at 10:00 on 31 December 2024, the number reads as 1 January 2025. At 10:05 the same
    // day this gives 300 - 86400, and adding one day restores the true 300 seconds.
    if (away < 0 && yday == 1 && dayrule::leap(year - 1)) away += 86400;
    return away;
}

json modules::dayRecord(std::int64_t epoch, const std::tm& local) {
    // This is the form secondsSince() reads back, so the two must change together. 1 February 2025
    // at 01:00:05 gives day 2025 * 365 + 32 = 739157 and sec 3605.
    return {{"day", std::int64_t(local.tm_year + 1900) * 365 + local.tm_yday + 1},
            {"sec", local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec},
            {"epoch", epoch}};
}

json modules::dayRecord() const { return dayRecord(deviceSeconds(), deviceLocalTime()); }

void modules::time_off_game() {
    std::int64_t day = 0, sec = 0;
    // The day and second must be sound even though the epoch seconds are preferred below: a record
    // that holds nothing but an epoch counts as no time away.
    if (!hasDayRecord(&day, &sec)) {
        sec_off = 0;
        return;
    }
    // The epoch seconds are exact; the day form alone cannot tell the 31st of December of a leap
    // year from the next 1st of January, so it serves only records written without them.
    std::int64_t away = 0;
    if (const auto epoch = storedEpoch())
        away = deviceSeconds() - *epoch;
    else
        away = secondsSince(day, sec, deviceLocalTime());
    // A clock set back before the stored moment gives no time away.
    sec_off = std::max<std::int64_t>(0, away);
}

std::optional<std::int64_t> modules::storedEpoch() const {
    const json record = itemValue("day");
    const json* e = tolerant::member(&record, "epoch");
    // An absent field is normal for records written without it and passes silently; a damaged one
    // is logged. In both cases time_off_game() falls back to the day and second.
    if (!e) return std::nullopt;
    const auto v = tolerant::number(e);
    // A comparison with NaN is false, so the limit alone would let it through to the cast; the
    // limit itself keeps the cast within the integer's range.
    if (!v || !std::isfinite(*v) || std::fabs(*v) > 1e15) {
        eng::log("modules: the \"day\" record's epoch seconds are damaged (" + e->dump() +
                 "); counting from its day and second");
        return std::nullopt;
    }
    return std::int64_t(std::floor(*v));
}

// Adds the offline candies to the pool in the settings. The addition is not remembered, so a
// second call for the same absence would pay again.
void modules::getSunGenerate() {
    if (!hasDayRecord()) return;
    // At most two hours are paid. For 10800 seconds the 180 minutes become 120; at 60 candies a
    // minute that earns 7200, and a hybrid reward of 500 then caps it at 8 * 500 = 4000.
    const std::int64_t minutes = std::min<std::int64_t>(getSecond() / 60, 120);
    std::string earned = cc::mult_str_to_num(getCandyToMin(), double(minutes));
    if (const auto hybrid = catalogue().getHybridReward()) {
        const std::string cap = cc::mult_str_to_num(*hybrid, 8);
        if (cc::isThereMore_str(earned, cap)) earned = cap;
    } else {
        eng::log(
            "modules: no hybrid reward (no owned egg of a type that eats); the offline candies are "
            "not capped");
    }
    json& s = gameSettings();
    // Indexing a JSON array, string or number by key throws, so settings of another kind are
    // replaced by an empty object first.
    if (!s.is_object()) s = json::object();
    // A missing or unreadable pool counts as "0"; an existing one is kept and added to.
    const std::string pool =
        tolerant::amount(tolerant::member(&s, "candy_for_lack_of")).value_or("0");
    s["candy_for_lack_of"] = cc::amount_str_str(pool, earned);
}

// ---------------------------------------------------------------- game operations

void modules::purjaseCloth(const ClothDrop& item) {
    // The order matters: first the buddy is found, then the price is checked and taken, then the
    // cloth is put on. A drop that meets no suitable buddy, or that the player cannot afford,
    // therefore costs nothing.
    if (!item.params) return;
    const ItemButton& params = *item.params;
    const std::string slot = params.glasses ? "glasses" : "hat_1";
    if (auto* hints = reach(R().smart_finger)) hints->controller();
    // The front-most buddy under the drop that may wear the cloth in that slot.
    auto* buddies = reach(R().controlbuddy);
    // The wishes are held through a more general pointer, and the search for a buddy belongs to
    // wishbuddy; an absent or different object ends the purchase here.
    auto* wishes = buddies ? dynamic_cast<wishbuddy*>(buddies->wishes.get()) : nullptr;
    if (!wishes) return;
    const std::shared_ptr<buddy> pip =
        wishes->getPipToDressCloth(item.x, item.y, params.name, slot);
    if (!pip) return;
    // A cloth without a price costs nothing.
    if (params.price) {
        auto* money = reach(R().controlmoney);
        // A priced cloth cannot be bought without the money controller, while one without a price
        // does not need it.
        if (!money || !money->isThereMoreCandy(*params.price)) return;
        money->sub_bobs(*params.price);
    }
    pip->useAction("dress", {.view = slot, .img = params.name});
    sendTutorialEvent({{"type", "dress_cloth"}});
    json price = json::object();
    if (params.price) price["priceCandy"] = *params.price;
    pushEventPlayer("menu: buy candy " + params.name, price);
    R().designAnalytics.logDesign({{"eventId", "Spend:candy:consumables:" + params.name}});
    R().analyticsLog.logEvent("spendbuy_candy_consumables_" + params.name, {{"content_type", ""}});
}

// The drop point is the centre of the item's bounds, not the place of the finger. The drop points
// into the item's own params, which is enough because it is used only during this call.
void modules::purjaseCloth(stripItem& item) {
    const eng::Bounds b = item.contentBounds();
    purjaseCloth(ClothDrop{&item.params, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2});
}

// Copies the live tree and mini blockers into plain views and leaves the decision to the overload
// below, which then needs nothing of those objects except their callbacks.
bool modules::getTimeDependentObject(double x, double y) {
    std::optional<SkipTimeTree> tree;
    bool hasGrower = false;
    if (auto* t = reach(R().treebeets)) {
        if (t->treeImg) tree = t->skipTimeView();
        hasGrower = t->grower() != nullptr;
    }
    std::vector<SkipTimeMiniBlock> blocks;
    if (auto* m = reach(R().controlminiblocker)) {
        for (const auto& b : m->listminiblock) {
            // The callback must not keep a removed blocker alive, so it holds a weak pointer and
            // does nothing once the object is gone. It ignores the amount passed to it, since
            // skipTime() takes none.
            std::weak_ptr<miniBlockerObject> weak = b;
            blocks.push_back(
                {.state = b->state,
                 .boosted = b->boostime().has_value(),
                 .timeparse = b->timeparse().value_or(0),
                 .bounds = b->animation.group ? b->animation.group->contentBounds() : eng::Bounds{},
                 .setBoostime = [weak](double) {
                     if (auto me = weak.lock()) me->skipTime();
                 }});
        }
    }
    return getTimeDependentObject(x, y, tree, hasGrower, blocks);
}

bool modules::getTimeDependentObject(double x, double y, const std::optional<SkipTimeTree>& tree,
                                     bool hasGrower,
                                     const std::vector<SkipTimeMiniBlock>& miniblocks) {
    // A "blocker" entry that is not null shuts out the tree but not the mini blockers. The tree is
    // tested first and a hit ends the search, so one tap skips time on a single object.
    const json* blocker = tolerant::member(&std::as_const(gameSettings()), "blocker");
    const bool blockerStands = blocker && !blocker->is_null();
    if (tree && tree->growing && !blockerStands && hasGrower && !tree->boosted &&
        strictlyInside(tree->bounds, x, y)) {
        // With tick 0.1, time 600 and curtime 200.4, the callback gets 60 - 201 * 0.1 = 39.9. A
        // hit returns true even when no callback is set.
        if (tree->setBoostime)
            tree->setBoostime(tree->tick * tree->time - std::ceil(tree->curtime) * 0.1);
        return true;
    }
    for (const auto& mb : miniblocks) {
        if (mb.state == "destroy" && !mb.boosted && strictlyInside(mb.bounds, x, y)) {
            if (mb.setBoostime) mb.setBoostime(mb.timeparse * 0.75);
            return true;
        }
    }
    return false;
}

void modules::show_window_ads_booster() {
    if (!tolerant::truthy(itemValue("egg_2a"))) return;
    const std::int64_t now = deviceSeconds();
    json& s = gameSettings();
    // Without a stored time the offer may go ahead at once; otherwise more than 28800 seconds,
    // eight hours, must have passed since it.
    if (const auto last = tolerant::number(tolerant::member(&s, "time_booster_ads")))
        if (!(double(now - 28800) > *last)) return;
    std::vector<std::string> running;
    if (auto* boosters = reach(R().controlbooster))
        for (const auto& b : boosters->list) running.push_back(b.name);
    const auto name = boosterToOffer(running);
    // The time is stored only after a booster has been found, so a failed draw does not delay the
    // next attempt.
    if (!name) return;
    if (!s.is_object()) s = json::object();
    // Storing a moment 27000 seconds back shortens the wait to 28800 - 27000 = 1800 seconds: after
    // an offer at 100000 the stored value is 73000, and the test above passes again once the clock
    // is beyond 101800.
    s["time_booster_ads"] = now - 27000;
    // The window opens from the queue entry with the booster's name.
    if (auto* queue = reach(R().watchdog))
        queue->appendEnd(controlwidget::entry("booster_ads", {{"name", *name}}));
}

std::optional<std::string> modules::boosterToOffer(const std::vector<std::string>& running) const {
    std::vector<std::string> candidates{"growthtree", "superfinder", "autopovar", "booster_x2"};
    for (const auto& r : running)
        candidates.erase(std::remove(candidates.begin(), candidates.end(), r), candidates.end());
    if (candidates.empty()) return std::nullopt;
    // The draw is 1-based with both ends included, hence the - 1. The candidates must not be empty
    // here, or the range would be 1 to 0.
    const std::string drawn = candidates[std::size_t(randomPick(1, int(candidates.size())) - 1)];
    // The candidates are product values, while the window's queue entry needs the row's name. A
    // product without a row in the catalogue gives no offer.
    for (const auto& row : catalogue().booster)
        if (row.product == drawn) return row.name;
    return std::nullopt;
}

// ---------------------------------------------------------------- drawing

std::shared_ptr<eng::Group> modules::textInPlashka(const std::string& text,
                                                   const sheetList& sheets) {
    auto group = eng::newGroup();
    auto* ih = reach(R().ih);
    if (!ih) {
        eng::log("modules: no text maker; the plate stays empty");
        return group;
    }
    auto newText = [ih](const std::string& line, const std::string& font, eng::Group* g) {
        return std::static_pointer_cast<eng::DisplayObject>(
            ih->getFontText({line, font, {1, 1, 1}, g}));
    };
    std::vector<std::shared_ptr<eng::DisplayObject>> lines;
    std::size_t start = 0;
    // The last line has no newline after it, so its end is the text's length; start then becomes
    // length + 1 and the loop ends. An empty text passes through once and adds nothing.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end > start) {
            auto line =
                newText(text.substr(start, end - start), "res/fonts/medium_25.fnt", group.get());
            if (line) {
                if (!lines.empty()) {
                    // Later lines are centred on the first one, whatever its width. The height
                    // counts lines already made, so blank lines take no room: in "A\n\nB" the B
                    // stands at 36, not 72.
                    const auto& first = lines.front();
                    line->x = first->x + first->width() / 2 - line->width() / 2;
                    line->y = double(lines.size()) * 36;
                }
                lines.push_back(line);
            }
        }
        start = end + 1;
    }
    eng::Bounds block = eng::Bounds::none();
    for (const auto& l : lines) block.add(l->contentBounds());
    // Without any line the plate is still drawn, at 80 by 80 from the margins alone.
    if (block.empty()) block = {0, 0, 0, 0};
    // The group's origin is the plate's centre.
    const double cx = (block.xMin + block.xMax) / 2, cy = (block.yMin + block.yMax) / 2;
    for (const auto& l : lines) l->translate(-cx, -cy);
    // The margin is 40 on each side: a block of 200 by 60 gets a plate of 280 by 140.
    const double w = block.width() + 80, h = block.height() + 80;
    const eng::Color blue{5 / 255.f, 59 / 255.f, 170 / 255.f, 1};
    std::shared_ptr<eng::DisplayObject> plate;
    plate = ih->drawRoundedRectangle("corners2", sheets, {blue.r, blue.g, blue.b}, w, h);
    if (plate) group->insert(plate);
    if (plate) {
        if (auto g = std::dynamic_pointer_cast<eng::Group>(plate))
            g->anchorChildren = true;  // a group's anchors place its children only so
        plate->anchorX = plate->anchorY = 0.5;
        plate->setPosition(0, 0);
        // The plate goes into the group after the text and would cover it if it stayed in front.
        plate->toBack();
    }
    return group;
}

// Lays pieces side by side until the row is long enough and returns the variant that should come
// next, so a later call can carry on the sequence. An unknown design adds nothing and hands the
// variant back unchanged.
int modules::generate_ffone(eng::Group& g, double w, const sheetList& sheets, int design,
                            int variant, std::optional<double> startX) {
    if (design < 1 || design > int(arrayPlan.size())) {
        eng::log("modules: no first-plan design " + std::to_string(design));
        return variant;
    }
    // The row's extent is kept as pieces are added: measuring the group afresh for each piece
    // would make a long row cost the square of its length.
    eng::Bounds row = g.localBounds();
    // Pieces overlap by 140; the row goes on until it is 180 wider than asked.
    for (;;) {
        // A variant out of range starts again at 1. creativearray maps a variant to its successor,
        // so the order of pieces is that chain and not simple counting.
        if (variant < 1 || variant > int(creativearray.size())) variant = 1;
        const int next = creativearray[std::size_t(variant - 1)];
        const std::string frame = "fr" + std::to_string(arrayPlan[std::size_t(design - 1)].number) +
                                  "_" + std::to_string(variant);
        const eng::DisplayObject* previous =
            g.numChildren() > 0 ? g.child(g.numChildren() - 1).get() : nullptr;
        auto piece = picture(frame, sheets, &g);
        if (!piece) return next;
        piece->anchorY = 1;
        // A given start applies to the first new piece only; it is then cleared, and the following
        // pieces attach to their predecessor. Clearing previous also exempts this piece from the
        // widening test below.
        if (startX) {
            piece->x = *startX;
            previous = nullptr;
            startX.reset();
        } else {
            // With pieces 500 wide in an empty group, the first covers -40 to 460 and the second
            // starts at 320, making the row 860 wide. For w = 600 the first leaves 500 - 180 =
            // 320, too little, and the second leaves 680, which ends the row.
            piece->x = previous ? previous->x + previous->width() - 140 : -40;
        }
        piece->y = 0;
        // The piece's own bounds are mapped through its transform into the group's coordinates, so
        // this must come after its anchor and position are set.
        if (const eng::Bounds pb = piece->localBounds(); !pb.empty())
            row.add(piece->localTransform().mapBounds(pb));
        const double width = row.empty() ? 0 : row.width();
        if (!(width - 180 < w)) return next;
        if (previous && piece->width() <= 140) {
            // It would not lengthen the row, nor would any piece after it.
            eng::log("modules: first-plan piece " + frame + " does not widen its row");
            return next;
        }
        variant = next;
    }
}

int modules::add_ffone(eng::Group& g, double w, const sheetList& sheets, int design, int variant) {
    // Uses the same limit as the loop in generate_ffone(), so a row that is already long enough
    // gets no extra piece and its variant stays as it was.
    if (g.width() - 180 < w) return generate_ffone(g, w, sheets, design, variant);
    return variant;
}

std::shared_ptr<eng::Group> modules::drawIcoBoster(const sheetList& sheets,
                                                   const OfflineBonus& offlineData) {
    auto group = eng::newGroup();
    auto icon = [&](const char* ground, const std::string& ico) {
        auto sub = eng::newGroup(group.get());
        for (const std::string& frame : {std::string(ground), ico}) {
            if (auto p = picture(frame, sheets, sub.get())) {
                p->anchorX = p->anchorY = 0.5;
                p->setPosition(0, 0);
            }
        }
        // The second child is the bonus picture, shrunk to fit on its ground. If one of the two
        // frames is missing, the remaining picture keeps its full size.
        if (sub->numChildren() > 1) sub->child(1)->xScale = sub->child(1)->yScale = 0.4;
        // The new icon is already in the group, so 1 is taken off: the first stands at 0 and the
        // second at 74. With two icons of equal size, the centring below moves them to -37 and 37.
        sub->x = 74.0 * (group->numChildren() - 1);
    };
    // A bonus of 1 or less draws no icon, so the group can come back empty; it then has no bounds
    // to centre.
    if (offlineData.bonus_sun > 1) icon("bg_boster1", offlineData.icoSun);
    if (offlineData.bonus_xp > 1) icon("bg_boster2", offlineData.icoTree);
    // Anchored at its centre: the icons stand around the origin.
    const eng::Bounds b = group->localBounds();
    if (!b.empty())
        for (const auto& child : group->children())
            child->translate(-(b.xMin + b.xMax) / 2, -(b.yMin + b.yMax) / 2);
    return group;
}

}  // namespace ql
