/*
 * Keeps the stock of seeds directly in the saved settings record, so there is no second copy to
 * keep in step. Taking the last seed writes a countdown into the record and arms a one-second
 * tick; `update` counts it down and then refills through `append_seedlings`, which also ends the
 * countdown and asks for a new tree. `init` and `resume_game` first repair the record with
 * `normalise` and then charge the time away with `timespike`. A countdown belongs to an empty
 * stock, and at most one tick may be pending, held in `updateID`.
 */
#include "game/seedling.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "game/constdata.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper_time.h"
#include "game/interface.h"
#include "game/modules.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/saveread.h"

namespace ql {

using nlohmann::json;

namespace {

const json kDefaultRecord = {{"current", "s1"}, {"count", 5}};

}  // namespace

seedling::seedling(SeedlingLinks links) : links_(std::move(links)) {
    SeedKind s1;
    s1.id = "s1";
    s1.max = 5;
    s1.img = "seedling_big";
    s1.reduction = 3600;
    types["s1"] = s1;
}

void seedling::bind(SeedlingLinks links) { links_ = std::move(links); }

// A negative time counts as zero, since subtracting it in `timespike` would lengthen the
// countdown.
std::int64_t seedling::away() const {
    if (auto* economy = reach(R().modules)) return std::max<std::int64_t>(0, economy->getSecond());
    return 0;
}

void seedling::show(const std::string& value) const {
    if (auto* hud = reach(R().interface); hud && hud->inter_menu)
        hud->inter_menu->setSeedling(value);
}

json& seedling::seedlings() {
    json& s = gameSettings();
    if (!s.is_object()) s = json::object();
    json& rec = s["seedlings"];
    // A missing record is null here, because `[]` has just created it, and gets the default
    // silently; only another wrong type is logged.
    if (!rec.is_object()) {
        if (!rec.is_null())
            eng::log("seedling: the seed record is damaged (" + rec.dump() + "); 5 seeds");
        rec = kDefaultRecord;
    }
    return rec;
}

int seedling::count() {
    const auto n = tolerant::number(tolerant::member(&seedlings(), "count"));
    // Clamping before the cast keeps a huge saved number inside int; 4.7 reads as 4, -2 as 0, and
    // an unreadable value as 0.
    return n ? int(std::clamp(std::floor(*n), 0.0, 1e9)) : 0;
}

std::optional<std::int64_t> seedling::seconds() {
    const auto n = tolerant::number(tolerant::member(&seedlings(), "seconds"));
    if (!n) return std::nullopt;
    return std::int64_t(std::floor(std::clamp(*n, -1e15, 1e15)));
}

void seedling::normalise() {
    json& rec = seedlings();
    if (rec.contains("el")) {
        // The older form kept a list of seed kinds; there is one kind now.
        rec = kDefaultRecord;
        return;
    }
    const json* n = tolerant::member(&rec, "count");
    if (!n || !n->is_number()) {
        eng::log("seedling: the seed count is missing or damaged (" + (n ? n->dump() : "absent") +
                 "); 5 seeds");
        rec["count"] = 5;
    } else if (n->get<double>() < 0 || std::floor(n->get<double>()) != n->get<double>()) {
        eng::log("seedling: the seed count " + n->dump() + " is not a whole count; " +
                 std::to_string(count()) + " seeds");
        rec["count"] = count();
    }
    if (!tolerant::text(tolerant::member(&rec, "current"))) rec["current"] = "s1";
    if (rec.contains("seconds") && (!seconds() || count() > 0)) {
        // A countdown runs only while the stock is empty.
        if (!seconds()) eng::log("seedling: the countdown is damaged; it starts anew");
        rec.erase("seconds");
    }
}

void seedling::armTick() {
    // Overwrites `updateID` without cancelling it, so call this only when no tick is pending; two
    // chains would take two seconds off per second.
    updateID = timer_add(weak_from_this(), 1000, [this] { update(); });
}

std::string seedling::convert_time(std::int64_t sec) {
    if (sec < 3600) return generateTextTime(double(sec), 2);
    return "   " + std::to_string(sec / 3600) + "h";
}

bool seedling::timespike(std::int64_t awayNow) {
    json& rec = seedlings();
    const SeedKind& kind = types.at("s1");
    if (count() == 0) {
        // With 600 s left, 200 s away leaves 400 and the countdown goes on; 1000 s away gives -400
        // and the refill. An empty stock without a saved countdown starts from the full 3600.
        std::int64_t left = seconds().value_or(kind.reduction);
        left -= awayNow;
        if (left > 0) {
            rec["seconds"] = left;
            show(convert_time(left));
            return true;
        }
        // Written even though it is zero or less: `append_seedlings` cancels a pending tick only
        // when it finds this key, and then erases it.
        rec["seconds"] = left;
        append_seedlings(kind.max);
        return false;
    }
    // A longer absence refills a smaller stock; it never takes seeds away.
    if (awayNow > kind.reduction && count() < kind.max) rec["count"] = kind.max;
    return false;
}

void seedling::init() {
    normalise();
    json& rec = seedlings();
    if (rec.contains("inflight")) {
        const int flying = inFlight();
        rec.erase("inflight");
        if (flying > 0) {
            eng::log("seedling: seeds still in flight when the game stopped join the stock: " +
                     std::to_string(flying));
            rec["count"] = std::min(count() + flying, kSavedCountMax);
            // A countdown runs only while the stock is empty.
            rec.erase("seconds");
        }
    }
    if (timespike(away())) armTick();
    show(std::to_string(count()));
}

void seedling::resume_game() {
    normalise();
    // The result is ignored because a tick armed earlier reads `seconds` from the record and so
    // carries on from the shortened value.
    timespike(away());
    if (count() > 0) show(std::to_string(count()));
}

void seedling::update() {
    // This timer has fired, so its handle is dropped before `append_seedlings` could try to remove
    // it.
    updateID = nullptr;
    json& rec = seedlings();
    // A 1 becomes 0 and is shown for one more tick; the refill comes on the tick that finds 0 or
    // no countdown.
    if (auto left = seconds(); left && *left > 0) {
        rec["seconds"] = *left - 1;
        show(convert_time(*left - 1));
        armTick();
        return;
    }
    append_seedlings(types.at("s1").max);
}

std::optional<std::string> seedling::use_seedlings() {
    const json* blocker = tolerant::member(&gameSettings(), "blocker");
    if (blocker && !blocker->is_null()) return "s0";
    json& rec = seedlings();
    const int n = count();
    if (n <= 0) return std::nullopt;
    rec["count"] = n - 1;
    if (n - 1 > 0) {
        show(std::to_string(n - 1));
    } else {
        const int reduction = types.at("s1").reduction;
        rec["seconds"] = reduction;
        show(convert_time(reduction));
        armTick();
    }
    return "s1";
}

int seedling::inFlight() {
    return savedInt(seedlings(), "inflight", "settings.seedlings.inflight", 0, kSavedCountMax, 0);
}

void seedling::holdSeedlings(int n) {
    if (n <= 0) return;
    seedlings()["inflight"] = std::min(inFlight() + std::min(n, kSavedCountMax), kSavedCountMax);
}

void seedling::landSeedlings(int n) {
    const int waiting = inFlight();
    // With 3 waiting, landing 5 adds 3 and erases the key; a negative `n` lands nothing.
    const int landed = std::clamp(n, 0, waiting);
    if (waiting - landed > 0)
        seedlings()["inflight"] = waiting - landed;
    else
        seedlings().erase("inflight");
    if (landed > 0) append_seedlings(landed);
}

void seedling::append_seedlings(int n) {
    json& rec = seedlings();
    const int now = std::max(0, count() + n);
    rec["count"] = now;
    show(std::to_string(now));
    if (rec.contains("seconds")) {
        rec.erase("seconds");
        if (updateID) timer_remove(updateID);
        updateID = nullptr;
    }
    if (auto* hud = reach(R().interface); hud && hud->inter_menu && hud->inter_menu->seedlings)
        topPanel::bounce(hud->inter_menu->seedlings->icon);
    // Comes last, so a planting that takes a seed at once finds the new count and no old
    // countdown.
    if (links_.newGrowTree) links_.newGrowTree();
}

}  // namespace ql
