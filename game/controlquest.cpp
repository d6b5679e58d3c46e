/*
 * Keeps the egg-unlock progress in the `forceegg` record of the settings and reads it from there
 * on each query, so no second copy of the ether can drift from what gets saved. Gains pass through
 * `appendEther`, which stores the new sum first, then lets `checkRelevantQuest` compare that
 * stored sum with the level's threshold, and last sends the resulting fraction to the HUD. An
 * unlock grants the egg, drops it on the field and ends in `setForce`, which empties the ether.
 * Claimed ether whose tokens still fly waits in the same record until `landEther` or the next
 * `init` moves it over.
 */
#include "game/controlquest.h"

#include <cmath>
#include <cstdio>

#include <algorithm>
#include <map>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/controlbooster.h"
#include "game/controlegg.h"
#include "game/globdata.h"
#include "game/interface.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/widgets/wgt_shop_grants.h"

namespace ql {

using json = nlohmann::json;

std::string etherAction::mini_block(int colours) { return "mini_block_" + std::to_string(colours); }

namespace {

// The centre of the screen in content units, where the new egg drops.
eng::Point screenCentre() {
    if (!eng::Engine::exists()) return {384, 568};
    const auto& s = eng::Engine::current().screen();
    return {s.contentWidth / 2, s.contentHeight / 2};
}

}  // namespace

// Six decimals are printed, then trailing zeros and a bare point are cut: 87.5 goes from
// "87.500000" to "87.5", and 20 from "20.000000" through "20." to "20". NaN and infinity read as
// "0".
std::string controlquest::plain(double v) {
    if (std::isnan(v) || std::isinf(v)) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // A tiny negative such as -0.0000001 prints as "-0.000000" and is trimmed to "-0", which this
    // turns into a plain zero.
    if (s == "-0") s = "0";
    return s;
}

json& controlquest::record() const { return tolerant::objectAt(gameSettings(), "forceegg"); }

void controlquest::init() {
    // The record lives in the settings, so every change reaches the file at its next save.
    json& r = record();
    if (!tolerant::number(tolerant::member(&r, "ether"))) {
        if (r.contains("ether")) eng::log("controlquest: unusable forceegg.ether, starting from 0");
        r["ether"] = 0;
    }
    if (r.contains("inflight")) {
        const long long flying =
            savedInt64(r, "inflight", "settings.forceegg.inflight", 0, kSavedCountMax, 0);
        // The key is erased whatever it held, so a flight is credited once. The sum is then stored
        // directly, without the unlock test, which runs with the next `appendEther`.
        r.erase("inflight");
        if (flying > 0) {
            eng::log("controlquest: ether still in flight when the game stopped is credited: " +
                     std::to_string(flying));
            r["ether"] = ether() + double(flying);
        }
    }
}

long long controlquest::etherInFlight() const {
    return savedInt64(record(), "inflight", "settings.forceegg.inflight", 0, kSavedCountMax, 0);
}

void controlquest::holdEther(long long amount) {
    if (amount <= 0) return;
    // The cap is the same limit `etherInFlight` reads with, so the stored count stays within the
    // range accepted on loading.
    record()["inflight"] = std::min<long long>(etherInFlight() + amount, kSavedCountMax);
}

void controlquest::landEther(long long part) {
    const long long waiting = etherInFlight();
    // With 30 waiting, a part of 50 lands 30 and erases the key; a negative part lands nothing.
    const long long landed = std::clamp<long long>(part, 0, waiting);
    if (waiting - landed > 0)
        record()["inflight"] = waiting - landed;
    else
        record().erase("inflight");
    // Passed as an amount and not as an action, so the quest booster does not multiply it.
    if (landed > 0) appendEther(std::nullopt, double(landed));
}

double controlquest::ether() const {
    const json& r = record();
    return tolerant::number(tolerant::member(&r, "ether"), 0);
}

bool controlquest::last() const {
    const json& r = record();
    const json* l = tolerant::member(&r, "last");
    return l && tolerant::truthy(*l);
}

double controlquest::threshold() const {
    // Level 0 uses the first entry (80), level 2 the second (350), and level 30 the 23rd
    // (2400000).
    const int level = catalogue().getLevel();
    // Past the table the last threshold stands for every further level.
    const int i = std::clamp(level, 1, int(level_ether.size())) - 1;
    return level_ether[std::size_t(i)];
}

std::optional<double> controlquest::gain(const std::string& action) const {
    static const std::map<std::string, double, std::less<>> fixed = {
        {etherAction::level_up, 5}, {"mini_block_1", 10},         {"mini_block_2", 20},
        {"mini_block_3", 30},       {etherAction::grow_tree, 10}, {etherAction::big_blocker, 50}};
    if (auto it = fixed.find(action); it != fixed.end()) return it->second;
    // Grows with the foods already open: with a count of 3 the gain is 5 + 5 x 3 = 20.
    // `open_cloth` has no entry here, so it earns nothing.
    if (action == etherAction::open_food) {
        return 5.0 + 5.0 * catalogue().countOpenFood();
    }
    return std::nullopt;
}

// An amount wins when both arguments are given. With a booster of 2, `grow_tree` adds 10 x 2 = 20;
// a missing, non-finite or non-positive booster counts as 1.
void controlquest::appendEther(const std::optional<std::string>& action,
                               std::optional<double> amount) {
    json& r = record();
    double e = ether();
    if (amount) {
        if (std::isfinite(*amount)) e += *amount;
    } else if (action) {
        if (auto g = gain(*action)) {
            // The super-finder multiplies the gain of every action while it runs.
            const auto& boost = R().controlbooster;
            const double factor =
                boost && boost->quest_booster ? double(*boost->quest_booster) : 1.0;
            e += *g * (std::isfinite(factor) && factor > 0 ? factor : 1);
        }
    }
    // Must be stored before the test, which reads the record again. The HUD comes last so that it
    // shows the fraction left after a possible unlock.
    r["ether"] = e;
    checkRelevantQuest();
    if (auto* hud = reach(R().interface)) hud->setProgress(getProcent());
}

void controlquest::appendEtherDailyReward(double /*ignored*/) {
    appendEther(std::nullopt, threshold() * 0.25);
}

void controlquest::checkRelevantQuest() {
    // One call unlocks at most one egg, and the surplus is not carried over: at level 1, 100 ether
    // against 80 restarts from 0, not from 20.
    if (last() || ether() < threshold()) return;
    constdata& cd = catalogue();
    const int level = cd.getLevel();
    if (level > int(level_ether.size())) {
        // The table ends at level 23: nothing further unlocks by ether, and the ether is kept.
        if (!pastTableLogged_)
            eng::log("controlquest: level " + std::to_string(level) +
                     " is past the ether table of 23 levels; nothing unlocks by ether");
        pastTableLogged_ = true;
        return;
    }
    // The name is fetched once, before the grant, so the granted, logged and dropped egg are the
    // same one.
    auto next = cd.getOpenEggName();
    if (next) {
        const std::string name = *next;
        eggOpen grant;
        grant.name = name;
        grant.congrat = true;
        if (auto* g = grants())
            g->open(grant);
        else
            eng::log("controlquest: no shop to open " + name);
        if (name != "egg_1c") R().analyticsLog.logEvent("Unlock Achievement");
        pushEventPlayer("game: unlock pip " + name);
        cd.set_difficulty_level();
        if (auto* eggs = reach(R().controlegg)) {
            const eng::Point c = screenCentre();
            eggs->fell_out_egg(name, c.x, c.y);
        }
    }
    // Also runs when there was no next egg: the ether is emptied and `last` may be set, but the
    // menu is left alone.
    setForce();
    if (!next) return;
    if (auto* hud = reach(R().interface); hud && hud->inter_menu) {
        hud->inter_menu->updateLevel();
        hud->inter_menu->updateIconEgg();
    }
}

void controlquest::setForce() {
    json& r = record();
    r["ether"] = 0;
    // Once `last` is set, `checkRelevantQuest` returns at its first line and the bar stays at 0.
    if (!catalogue().getNewEgg()) r["last"] = true;
}

std::string controlquest::getString() const { return plain(ether()) + "/" + plain(threshold()); }

double controlquest::getProcent() const {
    if (last() || !catalogue().getOpenEggName()) return 0;
    return ether() / threshold();
}

std::string controlquest::getIconName() const {
    if (auto next = catalogue().getOpenEggName()) return *next + "_mini";
    return "last_egg_small";
}

}  // namespace ql
