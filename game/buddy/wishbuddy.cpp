/*
 * Decides what each buddy wishes for and matches buddies with food, clothes and blockers. The
 * level, the blocker phase and the cloth quest set the wish; the wish bubble's picture then names
 * the food that `findFood` looks for. Group operations make the listed buddies dance, cheer or
 * stop, and grown dancers drop candies at intervals. The point lookups share one front-most search
 * and differ only in their conditions. Loops that run actions work on a copy of the manager's
 * list, since an action may change it.
 */
#include "game/buddy/wishbuddy.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/buddy/controlbuddy.h"
#include "game/constdata.h"
#include "game/currencyconvertor.h"
#include "game/reach.h"

namespace ql {

namespace {

// Another cloth than the quest's, and no VIP cloth (which closes the quest).
bool slotOpen(const std::optional<std::string>& worn, const std::string& wanted) {
    // An empty slot is open to any cloth; a worn one closes when it is already the wanted cloth or
    // has "vip" in its id.
    if (!worn) return true;
    return *worn != wanted && worn->find("vip") == std::string::npos;
}

// Counts the digits before the decimal point: "12.5" gives 2 and ".5" gives 1. The result is at
// least 1, so callers can index with it minus one.
int digitsOf(const std::string& amount) {
    int digits = 0;
    for (const char c : amount) {
        if (c == '.') break;
        if (c >= '0' && c <= '9') ++digits;
    }
    return std::max(1, digits);
}

}  // namespace

// A missing or wrongly typed setting counts as not being in phase 2.
bool wishbuddy::blockerPhase2() const {
    const eng::Json& s = gameSettings();
    if (!s.is_object()) return false;
    const auto it = s.find("blocker");
    if (it == s.end() || !it->is_object()) return false;
    const auto phase = it->find("current_phase");
    return phase != it->end() && phase->is_number() && phase->get<double>() == 2;
}

// Cloth wishes need at least 7 trees and a quest. Glasses are checked before the hat, so the hat
// is wished for only once the glasses slot is closed or not asked for.
std::optional<std::string> wishbuddy::check_dress(const buddy& b) const {
    if (m_.context().treeCount() <= 6 || !b.params.quest) return std::nullopt;
    const BuddyQuest& q = *b.params.quest;
    if (q.glasses && slotOpen(b.params.dress.glasses, *q.glasses)) return "glasses";
    if (q.hat && slotOpen(b.params.dress.hat_1, *q.hat)) return "hat_1";
    return std::nullopt;
}

// Blocker phase 2 overrides the level. Below level 5 the wish is food, from 5 to 9 food or a
// cloth, and from 10 a cloth or nothing.
void wishbuddy::setAwishBuddy(buddy& b) {
    const int level = b.params.level;
    if (blockerPhase2()) {
        b.awish = "blocker";
    } else if (level < 5) {
        b.awish = "eat";
    } else if (level < 10) {
        const int difficulty =
            std::clamp(m_.context().catalogue().difficulty_level_from_progress, 1, 6);
        const int roll = m_.context().random(1, 5);
        // A higher table entry makes cloth wishes rarer: with an entry of 3, only rolls 4 and 5
        // out of 1 to 5 allow one. Without an open slot the wish falls back to food. The clamp to
        // 1..6 keeps the index in range.
        const bool cloth = roll > list_variance_to_level[difficulty - 1] && check_dress(b);
        b.awish = cloth ? "dress" : "eat";
    } else if (check_dress(b)) {
        b.awish = "dress";
    } else {
        b.awish.reset();
    }
}

// Picks the nearest pile of the wished food that has room. On failure `item_target` keeps its old
// value.
bool wishbuddy::findFood(buddy& b) {
    if (!foods || !b.bubble || !b.bubble->feature) return false;
    const std::string& wanted = b.bubble->feature->img;
    const eng::Point at = b.position();
    FoodPilePtr best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const FoodPilePtr& pile : foods->listfoods()) {
        if (!pile || pile->name() != wanted) continue;
        int heading = 0;
        // Buddies already heading for the pile use up its places, this one included if the pile is
        // its current target. With a maximum of 2 and two buddies on their way, the pile is
        // skipped.
        for (const buddyPtr& other : m_.listbuddys) heading += other && other->item_target == pile;
        if (heading >= foods->maxbuddy(*pile)) continue;
        const eng::Point p = pile->point();
        const double d = std::hypot(p.x - at.x, p.y - at.y);
        if (d < bestDistance) {
            bestDistance = d;
            best = pile;
        }
    }
    if (!best) return false;
    b.item_target = best;
    return true;
}

// Releases the buddies heading for a pile that is going away, so none keeps it as a target.
void wishbuddy::find_remove_food(const FoodPilePtr& pile) {
    if (!pile || pile->booster()) return;  // booster berries are eaten up by those at them
    const std::vector<buddyPtr> list = m_.listbuddys;
    for (const buddyPtr& b : list)
        if (b && b->item_target == pile) b->clearTarget();
}

void wishbuddy::reDrawBubble() {
    const std::vector<buddyPtr> list = m_.listbuddys;
    for (const buddyPtr& b : list)
        if (b) b->newinterest();
}

// Pays one percent of the type's tree reward, shown as flying pieces whose number depends on the
// length of the amount.
void wishbuddy::dropCandies(buddy& b) {
    const PokType* type = m_.context().catalogue().findPokType(b.params.name);
    if (!type) return;
    const std::string value = currencyconvertor::mult_str_to_num(type->treereward, 0.01);
    // Types whose tree pays something else than candies give nothing here: no empty flight.
    if (value.empty() || value == "0") return;
    const auto& table = m_.context().catalogue().listCandyCount;
    const auto digits = static_cast<size_t>(digitsOf(value));
    // An amount of 250 has three digits and uses the third entry; amounts longer than the table
    // use 14 pieces.
    const int pieces = digits <= table.size() ? table[digits - 1] : 14;
    const eng::Bounds box = b.group->contentBounds();
    if (pushBobsRewards)
        pushBobsRewards({.value = value,
                         .count = pieces - 1,
                         .from = {(box.xMin + box.xMax) / 2, box.yMin + 5}});
}

// The drum decides between dancing and cheering by the big blocker's phase.
void wishbuddy::danceAll() {
    const std::vector<buddyPtr> list = m_.listbuddys;
    for (const buddyPtr& b : list) {
        if (!b || b->params.level != 10 || !b->hasAction("dance")) continue;
        b->useAction("dance");
        // Each dance call counts, and every fifth one pays candies and restarts the count. A buddy
        // without the `dance` action, for example while dragged, is skipped and its count stands
        // still.
        if (++b->gen_candy >= 5) {
            b->gen_candy = 0;
            dropCandies(*b);
        }
    }
}

void wishbuddy::stopDanceAll() {
    const std::vector<buddyPtr> list = m_.listbuddys;
    for (const buddyPtr& b : list)
        if (b && b->state == "dance") b->useAction("stay");
}

void wishbuddy::cheerAll() {
    const std::vector<buddyPtr> list = m_.listbuddys;
    for (const buddyPtr& b : list) {
        if (!b) continue;
        // `ai` goes first, so a behaviour tick cannot replace the cheering. `getNearPipToFood`
        // also stops matching these buddies, as it requires that action.
        b->removeActions({"ai"});
        b->useAction("cheer");
    }
}

// Of the matching buddies whose bounds contain the point, the one with the greatest `sortY` wins;
// on a tie the earlier in the list stays. Points exactly on an edge do not count. The result is
// null when nothing matches.
std::shared_ptr<buddy> wishbuddy::frontMost(double x, double y,
                                            const std::function<bool(const buddy&)>& match) const {
    buddyPtr best;
    for (const buddyPtr& b : m_.listbuddys) {
        if (!b || !b->buddy_gp) continue;
        const eng::Bounds box = b->buddy_gp->contentBounds();
        if (!(box.xMin < x && x < box.xMax && box.yMin < y && y < box.yMax)) continue;
        if (!match(*b)) continue;
        if (!best || b->sortY() > best->sortY()) best = b;
    }
    return best;
}

std::shared_ptr<buddy> wishbuddy::getPipToDressCloth(double x, double y, const std::string& name,
                                                     const std::string& view) const {
    return frontMost(x, y, [&](const buddy& b) {
        // A buddy already wearing this cloth in either slot is passed over. A worn `boost_hat`
        // blocks only another hat, so glasses can still be given.
        if (!b.hasAction("dress")) return false;
        const BuddyDress& d = b.params.dress;
        if (d.glasses == name || d.hat_1 == name) return false;
        return !(view == "hat_1" && d.hat_1 == "boost_hat");
    });
}

std::shared_ptr<buddy> wishbuddy::getNearPipToBlocker(double x, double y) const {
    return frontMost(x, y, [](const buddy& b) {
        // A buddy pinned at a mini blocker counts even without `ai`; one with `boost_seeker` set
        // never does.
        return !b.params.boost_seeker && (b.hasAction("ai") || b.m_blocker != nullptr);
    });
}

std::shared_ptr<buddy> wishbuddy::getNearPipToFood(double x, double y,
                                                   const std::string& name) const {
    return frontMost(x, y, [&](const buddy& b) {
        // A buddy already heading for food of the same name is left out, while one heading for
        // another kind may be redirected.
        return b.hasAction("ai") && b.params.level < 10 &&
               (!b.item_target || b.item_target->name() != name);
    });
}

}  // namespace ql
