/*
 * Picks the most pressing hint for the player and walks the pointing hand through its steps. The
 * checks read the game through `scene_`, `firstEntry` ranks them, and `startFirst` turns the
 * winning number into an operation and a first step for `run`. An operation takes hold of the hand
 * with `become`, asks the scene for a tap or a drag, and goes on when a report reaches the handler
 * `become` left with the controller. Operations look their target up again when they need it,
 * since the game moves on between reports; when it is gone they give the hand back through `end`.
 */
#include "game/hint_catalogue.h"

#include <algorithm>
#include <utility>

#include "engine/core/log.h"
#include "game/constdata.h"
#include "game/currencyconvertor.h"
#include "game/dailyrule.h"
#include "game/saveread.h"

namespace ql {

using eng::Json;

namespace {

bool startsWith(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// A price the candies can pay: a plain decimal amount ("vip" and the like never are).
bool isAmount(const std::string& price) {
    return !price.empty() &&
           std::all_of(price.begin(), price.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// Takes null and non-objects, so lookups can be nested: a missing parent gives null for the child
// too.
const Json* member(const Json* j, std::string_view key) {
    if (!j || !j->is_object()) return nullptr;
    auto it = j->find(key);
    return it == j->end() ? nullptr : &*it;
}

// Null and false count as not set; 0 or an empty text count as set.
bool setValue(const Json* j) { return j && !j->is_null() && !(j->is_boolean() && !j->get<bool>()); }

double number(const Json* j, double fallback = 0) {
    return j && j->is_number() ? j->get<double>() : fallback;
}

// The hand's state label of each hint.
const char* labelOf(std::string_view op) {
    if (op == "crack_egg") return "egg";
    if (op == "buy_egg") return "buy_egg";
    if (op == "feed_buddy") return "buy_food";
    if (op == "open_food") return "open_food";
    if (op == "put_on_cloth") return "cloth";
    if (op == "open_cloth") return "open_cloth";
    if (op == "take_trash") return "trash";
    if (op == "buddy_to_miniblocker") return "miniblock";
    // Both drags share one label, so the label alone does not tell them apart.
    if (op == "buddy_to_tree" || op == "buddy_to_box") return "tree";
    if (op == "buddy_to_blocker") return "blocker";
    if (op == "open_daily_reward") return "daily";
    return "";
}

}  // namespace

// ---------------------------------------------------------------- shared readings

bool hint_catalogue::affordable(const std::string& price) {
    // A price such as "vip" is never affordable, nor is an empty one.
    if (!isAmount(price)) return false;
    // Only 70% of the candies count, so a hint leaves something over: with 1000 candies, 600
    // passes and 800 does not.
    const std::string part = currencyconvertor::mult_str_to_num(scene_->candies(), 0.7);
    return currencyconvertor::isThereMore_str(part, price);
}

bool hint_catalogue::blockerExists() { return setValue(member(&scene_->settings(), "blocker")); }

int hint_catalogue::tutorialStep() {
    return savedInt(member(member(&scene_->settings(), "training"), "numberTrain"),
                    "settings.training.numberTrain", 0, kSavedCountMax, 0);
}

// Counts buddies whose `ai` is unset as well, unlike the checks that pick one to drag.
int hint_catalogue::buddiesAlive() { return static_cast<int>(scene_->buddies().size()); }

std::vector<eng::Point> hint_catalogue::stripCurve(double x) {
    const HintScreen s = scene_->screen();
    // For x 300, bottom 1000 and centre 500 the path runs (300, 786), (300, 436), (500, 386):
    // straight up out of the strip, then across to the middle.
    return {{x, s.bottom - 214}, {x, s.bottom - 564}, {s.centreX, s.bottom - 614}};
}

// ---------------------------------------------------------------- checks

std::optional<std::string> hint_catalogue::check_hungry_buddy() {
    const constdata* cd = scene_->catalogue();
    if (!cd || blockerExists()) return std::nullopt;
    const auto piles = scene_->foodPiles();
    for (const auto& b : scene_->buddies()) {
        // Level 10 buddies, those with a `foodTarget` and those in "update" get no food hint,
        // whatever they wish.
        if (!b.ai || b.level >= 10 || b.foodTarget || b.state == "update") continue;
        if (!startsWith(b.wish, "food") || !scene_->owned(b.wish)) continue;
        // One pile of the wished food ends the whole check, not just this buddy's turn.
        if (std::find(piles.begin(), piles.end(), b.wish) != piles.end()) return std::nullopt;
        for (const auto& row : cd->food) {
            if (row.name != b.wish) continue;
            const std::string price = row.button.price.value_or("0");
            // Weighs the price against all the candies, not the 70% share that `affordable` uses.
            if (isAmount(price) && currencyconvertor::isThereMore_str(scene_->candies(), price))
                return b.wish;
            break;
        }
    }
    return std::nullopt;
}

std::optional<std::string> hint_catalogue::check_open_food() {
    const constdata* cd = scene_->catalogue();
    if (!cd || tutorialStep() < 9 || blockerExists()) return std::nullopt;
    for (const auto& b : scene_->buddies()) {
        if (b.level >= 10 || b.foodTarget || b.state == "update") continue;
        if (!startsWith(b.wish, "food") || scene_->owned(b.wish)) continue;
        for (const auto& row : cd->food) {
            // The buddy's wish only triggers the hint: what is offered is the first locked food in
            // catalogue order. If that one is too dear, the check ends without trying later rows
            // or buddies.
            if (scene_->owned(row.name)) continue;
            if (affordable(row.unblock_price)) return row.name;
            return std::nullopt;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<HintBuddy> hint_catalogue::check_puton_buddy() {
    const constdata* cd = scene_->catalogue();
    if (!cd || blockerExists()) return std::nullopt;
    for (const auto& b : scene_->buddies()) {
        if (!b.ai || !startsWith(b.wish, "cloth") || !scene_->owned(b.wish)) continue;
        for (const auto& row : cd->clothes) {
            if (row.name != b.wish) continue;
            // Too dear an outfit only rules out this buddy; the next one is still tried.
            if (affordable(row.button.price.value_or("0"))) return b;
            break;
        }
    }
    return std::nullopt;
}

std::optional<std::string> hint_catalogue::check_open_cloth() {
    const constdata* cd = scene_->catalogue();
    if (!cd || blockerExists()) return std::nullopt;
    const double trees = number(member(member(&scene_->settings(), "layer"), "tree_count"), 0);
    // Needs more than 6 trees; a missing `tree_count` reads as 0 and gives no hint.
    if (trees <= 6) return std::nullopt;
    for (const auto& b : scene_->buddies()) {
        if (!startsWith(b.wish, "cloth") || scene_->owned(b.wish)) continue;
        for (const auto& row : cd->clothes) {
            // Rows with no price or a "vip" one are passed over; the first other locked row
            // decides alone.
            if (scene_->owned(row.name) || !row.unblock_price || *row.unblock_price == "vip")
                continue;
            if (affordable(*row.unblock_price)) return row.name;
            return std::nullopt;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::pair<HintBuddy, HintMiniBlocker>> hint_catalogue::check_buddy_to_miniblocker() {
    const auto buddies = scene_->buddies();
    for (const auto& mb : scene_->miniBlockers()) {
        if (mb.state == "destroy") continue;
        // `takes` may be empty, so it is tested before the call. The first fitting pair in scene
        // order wins.
        for (const auto& b : buddies)
            if (b.level == 10 && b.ai && mb.takes && mb.takes(b)) return std::pair(b, mb);
    }
    return std::nullopt;
}

std::optional<HintBuddy> hint_catalogue::check_buddy_to_tree() {
    const constdata* cd = scene_->catalogue();
    if (!scene_->tree()) return std::nullopt;
    std::optional<HintBuddy> best;
    std::string bestReward;
    for (const auto& b : scene_->buddies()) {
        if (!b.ai || !scene_->treeTakes(b)) continue;
        const PokType* t = cd ? cd->findPokType(b.type) : nullptr;
        // An unknown type or a reward that is not a plain number weighs as "0", so the buddy can
        // still be chosen when no better one is there.
        const std::string reward = t && isAmount(t->treereward) ? t->treereward : "0";
        // A later buddy takes the place of an earlier one with the same reward.
        if (!best || currencyconvertor::isThereMore_str(reward, bestReward)) {
            best = b;
            bestReward = reward;
        }
    }
    return best;
}

bool hint_catalogue::check_buddy_blocker() {
    if (!blockerExists()) return false;
    if (number(member(member(&scene_->settings(), "blocker"), "current_phase")) != 2) return false;
    const auto bb = scene_->bigBlocker();
    if (!bb) return false;
    // Two workers are wanted, or one when a single hp is left: hp 5 with 1 worker still asks for a
    // buddy, hp 1 with 1 worker does not.
    return (bb->workers < 2 && bb->hp > 1) || (bb->workers == 0 && bb->hp == 1);
}

bool hint_catalogue::check_two_buddy_blocker() {
    if (!blockerExists()) return false;
    const auto bb = scene_->bigBlocker();
    if (!bb) return false;
    // The counterpart of `check_buddy_blocker`: the places are filled. It does not look at the
    // phase.
    return bb->workers == 2 || bb->workers == bb->hp;
}

std::optional<HintBuddy> hint_catalogue::check_box() {
    if (!scene_->giftBox()) return std::nullopt;
    // With this purse and past tutorial step 6, buddies below level 10 may go into the box too.
    const bool rich =
        currencyconvertor::isThereMore_str(scene_->candies(), "5000") && tutorialStep() > 6;
    std::vector<HintBuddy> candidates;
    for (const auto& b : scene_->buddies())
        if (b.ai && (b.level == 10 || rich)) candidates.push_back(b);
    if (candidates.empty()) return std::nullopt;
    const int last = static_cast<int>(candidates.size()) - 1;
    // Each call draws anew, so the buddy found while ranking may differ from the one
    // `buddy_to_box` then drags. The clamp keeps the index inside the list whatever the scene
    // returns.
    const int i = std::clamp(scene_->random(0, last), 0, last);
    return candidates[static_cast<std::size_t>(i)];
}

bool hint_catalogue::check_daily_reward(double timework) {
    if (!scene_->button("daily").visible) return false;
    // The daily button's own rule decides whether today's reward is taken; read on a copy, since
    // the rule also mends the streak it reads.
    const Json* record = member(&scene_->settings(), "dailyreward");
    Json copy = record && record->is_object() ? *record : Json::object();
    if (!dailyrule::due(copy, scene_->today())) return false;
    // A purse that covers 3000 puts the daily hint off until `timework` passes 300.
    return !currencyconvertor::isThereMore_str(scene_->candies(), "3000") || timework > 300;
}

std::string hint_catalogue::get_buy_egg() {
    const constdata* cd = scene_->catalogue();
    if (!cd) return {};
    const auto buddies = scene_->buddies();
    auto findEgg = [&](const std::string& name) -> const EggRow* {
        for (const auto& row : cd->eggs)
            if (row.name == name) return &row;
        return nullptr;
    };
    // First choice is an egg for a colour some mini blocker still lacks and no buddy with `ai` can
    // supply.
    for (const auto& mb : scene_->miniBlockers()) {
        if (mb.state == "destroy") continue;
        if (mb.quest.empty()) break;
        for (const auto& colour : mb.quest) {
            if (std::find(mb.filled.begin(), mb.filled.end(), colour) != mb.filled.end()) continue;
            const std::string type = cd->colorToName(colour);
            const PokType* t = cd->findPokType(type);
            if (!t) continue;
            const bool living = std::any_of(buddies.begin(), buddies.end(),
                                            [&](const auto& b) { return b.type == type && b.ai; });
            if (living) continue;
            const EggRow* egg = findEgg(t->egg);
            if (!egg) continue;
            // An egg without a price is taken with no look at the candies.
            if (!egg->button.price) return egg->name;
            if (affordable(*egg->button.price)) return egg->name;
        }
    }
    // Otherwise goes from the last catalogue row back to the first, taking an owned, affordable
    // egg with fewer than two buddies of its type.
    for (auto it = cd->eggs.rbegin(); it != cd->eggs.rend(); ++it) {
        if (!it->button.price || !scene_->owned(it->name)) continue;
        const std::string type = it->button.pok_type.value_or("");
        const auto living = std::count_if(buddies.begin(), buddies.end(),
                                          [&](const auto& b) { return b.type == type; });
        if (living < 2 && affordable(*it->button.price)) return it->name;
    }
    // Last resort with no price test, so `buy_egg` has an egg to look for even when none is
    // affordable.
    return cd->eggs.empty() ? std::string() : cd->eggs.front().name;
}

// ---------------------------------------------------------------- the priority list

int hint_catalogue::firstEntry(double timework) {
    const bool noBlocker = !blockerExists();
    // The order of these lines is the priority; the numbers are only keys for `startFirst`, so a
    // new line needs its case there.
    if (!scene_->eggsOnMeadow().empty()) return 1;
    // At tutorial step 8 the tree drag jumps ahead of everything but eggs on the meadow; otherwise
    // it waits for entry 12.
    if (tutorialStep() == 8 && check_buddy_to_tree()) return 2;
    if (check_daily_reward(timework)) return 3;
    if (check_buddy_blocker()) return 4;
    if (check_two_buddy_blocker()) return 5;
    if (!scene_->droppedElements().empty()) return 6;
    if (check_box()) return 7;
    // Fewer than 3 buddies makes an egg urgent; with 3 or 4 it comes last, as entry 15.
    if (buddiesAlive() < 3 && noBlocker) return 8;
    if (check_open_food()) return 9;
    if (check_hungry_buddy()) return 10;
    if (check_buddy_to_miniblocker()) return 11;
    if (check_buddy_to_tree()) return 12;
    if (check_puton_buddy()) return 13;
    if (check_open_cloth()) return 14;
    if (buddiesAlive() < 5 && noBlocker) return 15;
    return 0;
}

bool hint_catalogue::startFirst(smart_finger& c) {
    switch (firstEntry(c.timework)) {
        case 1:
            start(c, "crack_egg", 1);
            return true;
        case 2:
        case 12:
            start(c, "buddy_to_tree", 1);
            return true;
        case 3:
            start(c, "open_daily_reward", 1);
            return true;
        case 4:
            start(c, "buddy_to_blocker", 1);
            return true;
        case 5:
            // Step 2, since the workers are already in place and no buddy has to be sent.
            start(c, "buddy_to_blocker", 2);
            return true;
        case 6:
            start(c, "take_trash", 1);
            return true;
        case 7:
            start(c, "buddy_to_box", 1);
            return true;
        case 8:
        case 15:
            start(c, "buy_egg", 1, "eggs");
            return true;
        case 9:
            start(c, "open_food", 1, "store");
            return true;
        case 10:
            start(c, "feed_buddy", 1, "food");
            return true;
        case 11:
            start(c, "buddy_to_miniblocker", 1);
            return true;
        case 13:
            start(c, "put_on_cloth", 1, "cloth");
            return true;
        case 14:
            start(c, "open_cloth", 1, "store");
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- steps

void hint_catalogue::start(smart_finger& c, const std::string& op, int step,
                           const std::string& /*name*/) {
    // The tick has set `active`; a hint that ends itself at once clears it again.
    c.active = true;
    run(c, op, step);
}

bool hint_catalogue::run(smart_finger& c, const std::string& op, int step) {
    if (op == "crack_egg") return crack_egg(c, step);
    if (op == "buy_egg") return buy_egg(c, step);
    if (op == "feed_buddy") return feed_buddy(c, step);
    // The last argument is the shop tab: 1 for food, 2 for clothes.
    if (op == "open_food") return open_shop(c, step, 1);
    if (op == "open_cloth") return open_shop(c, step, 2);
    if (op == "put_on_cloth") return put_on_cloth(c, step);
    if (op == "take_trash") return take_trash(c, step);
    if (op == "buddy_to_miniblocker") return buddy_to_miniblocker(c, step);
    if (op == "buddy_to_tree") return buddy_to_tree(c, step);
    if (op == "buddy_to_box") return buddy_to_box(c, step);
    if (op == "buddy_to_blocker") return buddy_to_blocker(c, step);
    if (op == "open_daily_reward") return open_daily_reward(c, step);
    return false;
}

void hint_catalogue::become(smart_finger& c, const std::string& op) {
    std::weak_ptr<hint_catalogue> self = weak_from_this();
    smart_finger* ctl = &c;
    // The id names this hold on the hand; `later` compares it to drop work left from an earlier
    // hint.
    id_ = c.begin([self, ctl, op](const Json& report) {
        auto me = self.lock();
        if (!me) return false;
        const Json* name = member(&report, "name");
        const int step =
            savedInt(member(&report, "step"), "tutorial report step", 0, kSavedCountMax, 0);
        const std::string n = name && name->is_string() ? name->get<std::string>() : "";
        bool takes = false;
        // Each strip or shop operation answers to its own name: a report named "food" with step 2
        // moves feed_buddy to step 2. The blocker hint goes by the step alone, and an operation
        // not listed here takes no reports.
        if (op == "buy_egg") takes = n == "eggs";
        if (op == "feed_buddy") takes = n == "food";
        if (op == "put_on_cloth") takes = n == "cloth";
        if (op == "open_food" || op == "open_cloth") takes = n == "store";
        if (op == "buddy_to_blocker") takes = step >= 1 && step <= 3;
        if (!takes) return false;
        me->run(*ctl, op, step);
        return true;
    });
}

void hint_catalogue::end(smart_finger& c) { c.controller(); }

bool hint_catalogue::guard(smart_finger& c) {
    // With a window queued the hint ends; callers return at once on true and touch the hand no
    // more.
    if (!scene_->windowQueued()) return false;
    end(c);
    return true;
}

void hint_catalogue::later(smart_finger& c, double ms, std::function<void(smart_finger&)> fn) {
    std::weak_ptr<hint_catalogue> self = weak_from_this();
    std::weak_ptr<smart_finger> weakCtl = c.weak_from_this();
    // Fallback for a controller not held by a shared_ptr; such a one must outlive the delay.
    smart_finger* raw = weakCtl.expired() ? &c : nullptr;
    // Copied now, because `id_` changes when another hint begins during the wait.
    const std::uint64_t id = id_;
    scene_->after(ms, [self, weakCtl, raw, id, fn = std::move(fn)] {
        auto me = self.lock();
        auto ctl = weakCtl.lock();
        smart_finger* cp = ctl ? ctl.get() : raw;
        // The hand is no longer this hint's once it ended (and maybe another began).
        if (!me || !cp || !cp->owns(id)) return;
        fn(*cp);
    });
}

bool hint_catalogue::crack_egg(smart_finger& c, int step) {
    if (step != 1) return true;
    const auto eggs = scene_->eggsOnMeadow();
    if (eggs.empty()) {
        end(c);
        return true;
    }
    become(c, "crack_egg");
    // Aims 60 above the egg's own point: an egg at (200, 500) is tapped at (200, 440).
    scene_->tap("game", {eggs.front().x, eggs.front().y - 60}, labelOf("crack_egg"));
    return true;
}

bool hint_catalogue::buy_egg(smart_finger& c, int step) {
    if (guard(c)) return true;
    if (!scene_->button("eggs").visible) {
        end(c);
        return true;
    }
    if (step == 1) {
        become(c, "buy_egg");
        if (!scene_->stripOpen("eggs")) {
            scene_->tap("interface", scene_->button("eggs").centre, labelOf("buy_egg"));
            return true;
        }
        // The strip is already open, so the drag is shown now instead of waiting for a report.
        step = 2;
    }
    if (step == 2) {
        const double x = scene_->stripPosition("eggs", get_buy_egg());
        // An egg that is not in the strip has no place to drag from.
        if (x == 0) {
            end(c);
            return true;
        }
        scene_->drag("interface", stripCurve(x), labelOf("buy_egg"));
    }
    return true;
}

bool hint_catalogue::feed_buddy(smart_finger& c, int step) {
    if (guard(c)) return true;
    if (!scene_->button("food").visible) {
        end(c);
        return true;
    }
    if (step == 1) {
        become(c, "feed_buddy");
        if (!scene_->stripOpen("food")) {
            scene_->tap("interface", scene_->button("food").centre, labelOf("feed_buddy"));
            return true;
        }
        step = 2;
    }
    if (step == 2) {
        // Asked again here, as the wish, the piles or the candies may have changed since the hint
        // was chosen.
        const auto food = check_hungry_buddy();
        const double x = food ? scene_->stripPosition("food", *food) : 0;
        if (x == 0) {
            end(c);
            return true;
        }
        scene_->drag("interface", stripCurve(x), labelOf("feed_buddy"));
    }
    return true;
}

bool hint_catalogue::open_shop(smart_finger& c, int step, int tab) {
    const std::string op = tab == 1 ? "open_food" : "open_cloth";
    if (step == 1) {
        // Asked at step 1 only; steps 2 and 3 go on even with a window queued.
        if (guard(c)) return true;
        become(c, op);
        scene_->tap("interface", scene_->button("store").centre, labelOf(op));
        scene_->shopTab(tab);
        return true;
    }
    if (step == 2) {
        scene_->handHide();
        // The item is looked up after the wait, not before, so the tap goes by the rows and
        // candies of that moment.
        later(c, 400, [this, tab, op](smart_finger& hc) {
            const auto item = tab == 1 ? check_open_food() : check_open_cloth();
            const auto at = item ? scene_->shopRowPrice(tab, *item) : std::nullopt;
            if (!at) {
                end(hc);
                return;
            }
            scene_->tap("interface", *at, labelOf(op));
        });
        return true;
    }
    if (step == 3) {
        const auto at = scene_->shopClose();
        if (!at) {
            end(c);
            return true;
        }
        scene_->tap("interface", *at, labelOf(op));
    }
    return true;
}

bool hint_catalogue::put_on_cloth(smart_finger& c, int step) {
    if (guard(c)) return true;
    if (step == 1) {
        become(c, "put_on_cloth");
        if (!scene_->stripOpen("cloth")) {
            scene_->tap("interface", scene_->button("cloth").centre, labelOf("put_on_cloth"));
            return true;
        }
        step = 2;
    }
    if (step == 2) {
        const auto b = check_puton_buddy();
        const double x = b ? scene_->stripPosition("cloth", b->wish) : 0;
        if (x == 0) {
            end(c);
            return true;
        }
        // Frozen before the drag is set, as the path ends at the buddy's present place and a
        // walking buddy would leave it.
        c.freezeBuddy(b->ref);
        // An interface-layer path, hence the buddy's `screenCentre` rather than its field
        // position.
        scene_->drag("interface", {{x, scene_->screen().bottom - 214}, b->screenCentre},
                     labelOf("put_on_cloth"));
    }
    return true;
}

bool hint_catalogue::take_trash(smart_finger& c, int step) {
    if (step != 1 || guard(c)) return true;
    const auto elements = scene_->droppedElements();
    if (elements.empty()) {
        end(c);
        return true;
    }
    become(c, "take_trash");
    scene_->tap("game", {elements.front().x, elements.front().y - 20}, labelOf("take_trash"));
    return true;
}

bool hint_catalogue::buddy_to_miniblocker(smart_finger& c, int step) {
    if (step != 1 || guard(c)) return true;
    become(c, "buddy_to_miniblocker");
    const auto pair = check_buddy_to_miniblocker();
    if (!pair) {
        end(c);
        return true;
    }
    const auto& [b, mb] = *pair;
    c.freezeBuddy(b.ref);
    // Both ends are raised above the field positions: a buddy at (100, 300) and a blocker at (400,
    // 320) give a drag from (100, 242) to (400, 284).
    scene_->drag("game", {{b.pos.x, b.pos.y - 58}, {mb.pos.x, mb.pos.y - 36}},
                 labelOf("buddy_to_miniblocker"));
    return true;
}

bool hint_catalogue::buddy_to_tree(smart_finger& c, int step) {
    if (step != 1 || guard(c)) return true;
    become(c, "buddy_to_tree");
    const auto b = check_buddy_to_tree();
    const auto tree = scene_->tree();
    if (!b || !tree) {
        end(c);
        return true;
    }
    c.freezeBuddy(b->ref);
    scene_->drag("game", {{b->pos.x, b->pos.y - 58}, {tree->x, tree->y - 50}},
                 labelOf("buddy_to_tree"));
    return true;
}

bool hint_catalogue::buddy_to_box(smart_finger& c, int step) {
    if (step != 1 || guard(c)) return true;
    become(c, "buddy_to_box");
    const auto b = check_box();
    const auto at = scene_->giftBox();
    if (!b || !at) {
        end(c);
        return true;
    }
    c.freezeBuddy(b->ref);
    scene_->drag("game", {{b->pos.x, b->pos.y - 58}, {at->x, at->y - 50}}, labelOf("buddy_to_box"));
    return true;
}

bool hint_catalogue::buddy_to_blocker(smart_finger& c, int step) {
    if (guard(c)) return true;
    if (step == 1) {
        scene_->hideBotMenu();
        become(c, "buddy_to_blocker");
        const HintScreen s = scene_->screen();
        // The tap aims at a fixed spot near the bottom right corner: with right 800 and bottom
        // 1200 it is (680, 960).
        scene_->tap("interface", {s.right - 120, s.bottom - 240}, labelOf("buddy_to_blocker"));
    } else if (step == 2) {
        // Needed here too, because `startFirst` can enter at step 2 without a step 1.
        become(c, "buddy_to_blocker");
        scene_->handHide();
        later(c, 800, [this](smart_finger& hc) {
            const auto bb = scene_->bigBlocker();
            // The workers may have left during the wait; without one there is no place to tap.
            if (!bb || bb->workers <= 0 || !bb->firstWorker) {
                end(hc);
                return;
            }
            scene_->tap("game", {bb->firstWorker->x + 20, bb->firstWorker->y + 20},
                        labelOf("buddy_to_blocker"));
        });
    }
    // Step 3, the drum's report: the hint goes on as it is.
    return true;
}

bool hint_catalogue::open_daily_reward(smart_finger& c, int step) {
    if (step != 1 || guard(c)) return true;
    become(c, "open_daily_reward");
    scene_->tap("interface", scene_->button("daily").centre, labelOf("open_daily_reward"));
    return true;
}

}  // namespace ql
