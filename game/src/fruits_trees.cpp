/*
 * Moves the `second` counters of trees and houses forward in two ways: update adds one per tick
 * and arms the next tick, while timespec applies a whole absence at once. Both work directly on
 * the settings records, so the module keeps no copy and holds only the pending timer. update lets
 * a counter run past its cycle; only timespec wraps it or holds it at the full cycle.
 */
#include "game/src/fruits_trees.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "game/constdata.h"
#include "game/currencyconvertor.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/ql.h"
#include "game/reach.h"

namespace ql {

using nlohmann::json;
using cc = currencyconvertor;

namespace {

// A counter as stored: a number, read by its whole part; anything else counts as absent.
std::optional<std::int64_t> counter(const json* v) {
    const auto d = tolerant::number(v);
    if (!d) return std::nullopt;
    // The clamp comes before the cast because a double outside the 64-bit range has no defined
    // integer value; 12.7 reads as 12.
    return std::int64_t(std::floor(std::clamp(*d, -9e15, 9e15)));
}

bool hasBuddy(const json& record) {
    const json* b = tolerant::member(&record, "buddy");
    return b && b->is_object();
}

}  // namespace

json* fruits_trees::tree_free() const {
    json* list = tolerant::member(tolerant::member(&gameSettings(), "layer"), "lasttree");
    return list && list->is_array() ? list : nullptr;
}

void fruits_trees::init() { arm(); }

void fruits_trees::arm() {
    // The callback captures a bare this, so the weak owner handed to the timer is what ties the
    // tick to the module's lifetime.
    next_ = timer_add(weak_from_this(), 1000, [this] { update(); });
}

void fruits_trees::update() {
    if (json* trees = tree_free())
        for (json& record : *trees) {
            if (!record.is_object() || !hasBuddy(record)) continue;
            // A tree with a buddy but no counter starts at 1 here, whereas a house without a
            // counter is skipped below.
            record["second"] = counter(tolerant::member(&record, "second")).value_or(0) + 1;
        }
    if (json* houses = tolerant::member(&gameSettings(), "buddy_to_tree");
        houses && houses->is_object())
        for (auto& [color, record] : houses->items()) {
            if (!record.is_object()) continue;
            if (auto s = counter(tolerant::member(&record, "second"))) record["second"] = *s + 1;
        }
    arm();
}

void fruits_trees::timespec(std::int64_t away) {
    if (away <= 0) return;
    constdata& cd = catalogue();
    json& s = gameSettings();
    std::string pool = tolerant::amount(tolerant::member(&s, "candy_for_lack_of")).value_or("0");
    bool paid = false;

    // One record's cycle brought forward by the time away.
    auto catchUp = [&](json& record, std::int64_t second, const std::string& type, int threshold) {
        const PokType* t = cd.findPokType(type);
        if (!t) {
            eng::log("fruits_trees: unknown buddy type \"" + type + "\"; its cycle is not moved");
            return;
        }
        if (!t->sec_to_pasinc || *t->sec_to_pasinc <= 0) return;
        const std::int64_t cycle = *t->sec_to_pasinc;
        if (second + away < cycle) return;  // the running cycle is not complete
        // A type whose reward is not candies waits full for its tap: the catch-up never pays it
        // candies, or its real reward would be lost.
        if (cd.getLevelEgg(type) < threshold || t->type_reward != "candy") {
            // The counter is set to exactly one cycle, even if it had run further, and nothing
            // goes into the pool.
            record["second"] = cycle;
            return;
        }
        // Cycle 600, counter 500, away 10000: total is 500 + 7200 = 7700, so 12 cycles are paid,
        // 10 * 12 = 120 minutes of candy_to_min, and 500 s remain. If the cycle is longer than
        // total, count is 0 and only the counter advances.
        const std::int64_t total = second + std::min(away, kMaxPaidAway);
        const std::int64_t count = total / cycle;
        record["second"] = total % cycle;
        const std::string earned =
            cc::mult_str_to_num(t->candy_to_min, double(cycle) / 60.0 * double(count));
        pool = cc::amount_str_str(pool, earned);
        paid = true;
    };

    if (json* trees = tree_free())
        for (json& record : *trees) {
            if (!record.is_object() || !hasBuddy(record)) continue;
            const auto type = tolerant::text(tolerant::member(&record["buddy"], "type"));
            if (!type) continue;
            catchUp(record, counter(tolerant::member(&record, "second")).value_or(0), *type,
                    kTreeThreshold);
        }
    if (json* houses = tolerant::member(&s, "buddy_to_tree"); houses && houses->is_object())
        for (auto& [color, record] : houses->items()) {
            if (!record.is_object()) continue;
            const auto second = counter(tolerant::member(&record, "second"));
            if (!second) continue;
            catchUp(record, *second, cd.colorToName(color), kHouseThreshold);
        }
    // Written only after a payment, so a stored pool that could not be read, and was taken as "0",
    // is not overwritten for nothing.
    if (paid) s["candy_for_lack_of"] = pool;
}

}  // namespace ql
