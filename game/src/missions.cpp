/*
 * Picks daily and weekly missions from static tables, counts reported game events on them and pays
 * their rewards, keeping all progress in the `missions` record of the settings. Counting starts
 * with init, which marks the module ready and arms a minute timer; before that global() gives null
 * and both checkActive and checkActualQuest return at once. An event passes from checkActive to
 * count, which raises the alarm at the goal or else lets bubbleTest decide on a progress bubble.
 * checkActualQuest compares stored days with today, then draws, renews or raises the alarm again
 * for a mission that waits at its goal. Only the ids are saved, so goals and icons are looked up
 * in the tables on each use.
 */
#include "game/src/missions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <utility>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/bobsreward.h"
#include "game/constdata.h"
#include "game/controlslots.h"
#include "game/currencyconvertor.h"
#include "game/dailyrule.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/interface.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/watchdog.h"

namespace ql {

using eng::Json;

// ---------------------------------------------------------------- the calendar

namespace questday {

// The game's one calendar (dailyrule.h) under the names the missions always used.
long long daysFromCivil(int year, int month, int day) {
    return dayrule::civilDays(year, month, day);
}

std::string isoFromDay(long long days) { return dayrule::isoFromDay(days); }

long long dayNumber(const std::tm& t) { return dayrule::dayNumber(t); }

std::string isoDate(const std::tm& t) { return dayrule::isoDate(t); }

std::string dayOfYear(const std::tm& t) { return dayrule::yearDayText(t); }

// The "%j" field alone names no year, so the full date is preferred, but only while both agree:
// "2024-03-01" is day 61 and is trusted beside 61 or beside no readable "%j" at all. Beside 75 it
// is passed over, and 75 is resolved against today instead.
std::optional<long long> storedDay(const Json* julian, const Json* iso, const std::tm& today) {
    const auto j = dayrule::storedYearDay(julian);
    if (auto full = dayrule::storedIso(iso)) {
        // The full date wins when it agrees with the day of the year beside it.
        const long long year = std::stoll(iso->get<std::string>().substr(0, 4));
        // The offset from 1 January counts from 0 while "%j" counts from 1, hence the + 1.
        const int isoYday = static_cast<int>(*full - dayrule::civilDays(year, 1, 1)) + 1;
        if (!j || *j == isoYday) return full;
    }
    if (!j) return std::nullopt;
    // Older saves: the latest such day on or before today.
    return dayrule::latestOnOrBefore(*j, today);
}

}  // namespace questday

// ---------------------------------------------------------------- tables

const std::vector<MissionRow>& missions::dailyRows() {
    // drawDaily walks groups 1 to 9 and picks a row of the chosen group without testing for an
    // empty one, so each of these numbers needs at least one row; a row with a group above 9 would
    // not be drawn. The list is built once and stays put, which keeps the row pointers taken from
    // it valid.
    static const std::vector<MissionRow> rows{
        {"disable_mini_block", 1, 12, "m_disable_mini_block"},
        {"disable_mini_block_two", 1, 6, "m_disable_mini_block_two"},
        {"disable_mini_block_three", 1, 6, "m_disable_mini_block_three"},
        {"grow_buddys", 2, 20, "m_grow_buddys"},
        {"grow_buddys_sicher", 2, 10, "custom"},
        {"quell_orns", 3, 12, "m_quell_orns"},
        {"quell_orns_pair", 3, 10, "m_quell_orns"},
        {"unlock_cloth", 4, 1, "custom"},
        {"unlock_food", 4, 1, "custom"},
        {"pass_zones", 5, 2, "m_pass_zones"},
        {"feed_buddys", 6, 50, "m_feed_buddys"},
        {"open_giftbox", 7, 6, "m_open_giftbox"},
        {"give_resource", 8, 15, "m_give_resource"},
        {"give_ruby", 8, 50, "m_small_crystalls"},
        {"touch_drum", 9, 3000, "m_touch_drum"},
    };
    return rows;
}

// The group is not used here, as renewWeekly picks among all rows alike. The goal of `distance` is
// in thousandths of the km that progressText shows.
const std::vector<MissionRow>& missions::weeklyRows() {
    static const std::vector<MissionRow> rows{
        {"distance", 0, 3000, "m_distance"},
        {"pass_zones", 0, 15, "m_pass_zones_week"},
        {"grow_buddys", 0, 250, "m_grow_buddys_w"},
        {"give_ruby", 0, 500, "m_big_crystalls"},
    };
    return rows;
}

const std::vector<std::string>& missions::boosterRewards() {
    static const std::vector<std::string> keys{"skipads", "boost_seeker", "boost_hat", "skip_time",
                                               "boost_berry"};
    return keys;
}

namespace {

// Any kind other than "daily" means the weekly table. The kind matters because ids occur in both:
// `pass_zones` has the goal 2 daily and 15 weekly.
const MissionRow* findRow(std::string_view kind, std::string_view id) {
    const auto& rows = kind == "daily" ? missions::dailyRows() : missions::weeklyRows();
    for (const auto& r : rows)
        if (r.id == id) return &r;
    return nullptr;
}

// Plain decimals without trailing zeros.
std::string plain(double v) {
    // Whole numbers skip the fixed six decimals, and the bound of 1e15 keeps the cast to long long
    // in range. Infinity and NaN take the snprintf path.
    if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e15) {
        return std::to_string(static_cast<long long>(v));
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The zeros go first, so a value that rounds to a whole number ends in a bare point:
    // "2.000000" becomes "2." and then "2".
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Either mark is enough, so an egg of type "open" with `real` set is left out of the open types
// and joins the weekly egg rewards instead.
bool isRealEgg(const EggRow& row) { return row.real.has_value() || row.type == "real"; }

}  // namespace

// Ids live on in saves, so removing or renaming a row affects stored missions. The 0 for an
// unknown id counts as a goal already reached, since a `current` of 0 meets it.
double missions::getConditionFromId(std::string_view kind, std::string_view id) {
    const MissionRow* r = findRow(kind, id);
    return r ? r->goal : 0;
}

std::string missions::getIconFromId(std::string_view kind, std::string_view id) {
    const MissionRow* r = findRow(kind, id);
    return r ? r->icon : "m_pass_zones";
}

// Gives about five bubbles on the way to a middling goal and ten to a large one. Rounding up keeps
// the step whole: goal 12 gives ceil(2.4) = 3, goal 50 gives 10, goal 3000 gives 300, and goals up
// to 6 report every single count.
double missions::bubbleStep(double goal) {
    if (goal <= 6) return 1;
    if (goal >= 1000) return std::ceil(goal * 0.1);
    return std::ceil(goal * 0.2);
}

// Distance is cut down, not rounded, to a tenth of a km, so the text never runs ahead of the
// player: 1250 of 3000 gives floor(12.5) / 10 and reads "1.2/3km".
std::string missions::progressText(std::string_view id, double current, double goal) {
    if (id == "distance")
        return plain(std::floor(current / 100) / 10) + "/" + plain(goal / 1000) + "km";
    return plain(current) + "/" + plain(goal);
}

// ---------------------------------------------------------------- neighbours

std::tm missions::now() const {
    if (eng::Engine::exists()) return deviceLocalTime();
    // A bare unit test of the module, without an engine.
    std::tm t{};
    const std::time_t s = std::time(nullptr);
    localtime_r(&s, &t);
    return t;
}

bool missions::owned(const std::string& key) const { return catalogue().owned(key); }

void missions::raiseAlarm() const {
    if (auto* hud = reach(R().interface); hud && hud->missions)
        hud->showAlarm({.p = hud->missions, .group = hud->missions.get()});
}

// Looked up afresh on each call, so a replaced settings record is followed; callers use the
// pointer at once and do not store it. Null also when the settings or the `missions` entry is not
// an object.
Json* missions::global() const {
    if (!ready_) return nullptr;
    Json& s = gameSettings();
    if (!s.is_object()) return nullptr;
    auto it = s.find("missions");
    if (it == s.end() || !it->is_object()) return nullptr;
    return &*it;
}

// ---------------------------------------------------------------- counting

void missions::init() {
    Json& s = gameSettings();
    if (!s.is_object()) {
        eng::log("missions: the settings are not a record; nothing is counted");
        return;
    }
    Json& m = tolerant::objectAt(s, "missions");
    if (m.contains("daily") && !m["daily"].is_array()) {
        eng::log("missions: \"daily\" was " + m["daily"].dump() + "; a new draw follows");
        m.erase("daily");
        m.erase("last_update_quest_day");
    }
    // Must be set before the check below, which reaches the record through global() and would
    // otherwise find null and do nothing.
    ready_ = true;
    checkActualQuest();
    // A repeated init replaces the running timer, so the check does not run twice a minute.
    if (timer_) timer_remove(timer_);
    timer_ = timer_add(
        weak_from_this(), 60000, [this] { checkActualQuest(); }, 0);
}

// One report can move several missions: `pass_zones` counts for a daily and the weekly mission of
// that id alike. Records without an id or a finite count are ignored; `name` matters only to the
// typed missions.
void missions::checkActive(const Json& record) {
    Json* m = global();
    if (!m || !record.is_object()) return;
    auto id = tolerant::text(tolerant::member(&record, "id"));
    auto add = tolerant::number(tolerant::member(&record, "count"));
    // A NaN added once would stay in every later sum, and the mission could never compare as
    // having reached its goal.
    if (!id || !add || !std::isfinite(*add)) return;
    auto name = tolerant::text(tolerant::member(&record, "name"));

    if (auto* daily = tolerant::member(m, "daily"); daily && daily->is_array()) {
        for (auto& rec : *daily) {
            // The object test has to come first, because value() throws on any other JSON type.
            // Completed missions stay in the list but count no further.
            if (!rec.is_object() || tolerant::truthy(rec.value("complete", Json()))) continue;
            auto rid = tolerant::text(tolerant::member(&rec, "id"));
            if (!rid) continue;
            bool match = *rid == *id;
            // The typed missions count the plain id's reports of their listed types instead.
            if (*rid == "grow_buddys_sicher" || *rid == "quell_orns_pair") {
                // With the condition ["a", "b"], a `quell_orns` report named "a" counts for
                // `quell_orns_pair`, while one named "c" or without a name does not. A report
                // carrying the typed id itself does not match either.
                const Json* list = tolerant::member(&rec, "condition");
                match = *id == (*rid == "grow_buddys_sicher" ? "grow_buddys" : "quell_orns") &&
                        name && list && list->is_array() &&
                        std::any_of(list->begin(), list->end(), [&](const Json& t) {
                            return t.is_string() && t.get<std::string>() == *name;
                        });
            }
            if (match) count(rec, getConditionFromId("daily", *rid), "daily", *add);
        }
    }
    if (auto* weekly = tolerant::member(m, "weekly");
        weekly && weekly->is_object() && !tolerant::truthy(weekly->value("complete", Json()))) {
        // A weekly record without a readable id gives an empty optional, which equals no string,
        // so it is never counted.
        if (tolerant::text(tolerant::member(weekly, "id")) == *id)
            count(*weekly, getConditionFromId("weekly", *id), "weekly", *add);
    }
}

// `current` is not capped at the goal and `complete` is not set here, so reports after the goal
// keep adding and raise the alarm again. A missing or unreadable `current` starts from 0.
void missions::count(Json& rec, double goal, const char* kind, double add) {
    const double current = tolerant::number(tolerant::member(&std::as_const(rec), "current"), 0);
    rec["current"] = current + add;
    auto* queue = reach(R().watchdog);
    const bool queued = queue && queue->checkWgtToList("missions");
    // While the watchdog has "missions" in its list, a reached goal takes the bubble branch
    // instead of the alarm. checkActualQuest does not ask the watchdog, so its next run raises the
    // alarm if the mission is still open.
    if (current + add >= goal && !queued)
        raiseAlarm();
    else
        bubbleTest(rec, goal, kind);
}

void missions::bubbleTest(const Json& rec, double goal, const char* kind) const {
    const double current = tolerant::number(tolerant::member(&rec, "current"), 0);
    const double step = bubbleStep(goal);
    // Only a count that lands exactly on a multiple of the step shows a bubble: with step 10,
    // going from 9 to 11 shows none and reaching 20 does.
    if (step <= 0 || std::fmod(current, step) != 0) return;
    std::string id = tolerant::text(tolerant::member(&rec, "id")).value_or("");
    // The typed missions share the header text of their plain counterparts.
    const std::string headerId = id == "grow_buddys_sicher" ? "grow_buddys"
                                 : id == "quell_orns_pair"  ? "quell_orns"
                                                            : id;
    const std::string header = catalogue().getText({"missions", "headers", headerId});
    const std::string progress = progressText(id, current, goal);
    if (auto* hud = reach(R().interface); hud && hud->missions)
        hud->missions->bubbleShow({header, progress}, kind);
}

// ---------------------------------------------------------------- draws

std::vector<std::string> missions::ownedOpenTypes() const {
    // Each type is listed once even if several owned eggs share it, so the two picks for
    // `quell_orns_pair` are two different types.
    std::vector<std::string> types;
    for (const auto& row : catalogue().eggs)
        if (row.type == "open" && !isRealEgg(row) && row.button.pok_type && owned(row.name) &&
            std::find(types.begin(), types.end(), *row.button.pok_type) == types.end())
            types.push_back(*row.button.pok_type);
    return types;
}

std::vector<std::string> missions::unownedOpenTypes() const {
    // Duplicates stay in, and a type may also belong to an owned egg; drawDaily skips both when it
    // fills its list.
    std::vector<std::string> types;
    for (const auto& row : catalogue().eggs)
        if (row.type == "open" && !isRealEgg(row) && row.button.pok_type && !owned(row.name))
            types.push_back(*row.button.pok_type);
    return types;
}

std::optional<std::string> missions::firstClothToUnlock() const {
    // The first match in catalogue order wins. Items priced "vip" are passed over, so they never
    // become a mission's target.
    for (const auto& row : catalogue().clothes)
        if (!owned(row.name) && row.unblock_price != "vip") return row.name;
    return std::nullopt;
}

std::optional<std::string> missions::firstFoodToUnlock() const {
    for (const auto& row : catalogue().food)
        if (!owned(row.name) && row.unblock_price != "vip") return row.name;
    return std::nullopt;
}

void missions::drawDaily(Json& m, const std::tm& today) {
    m["last_update_quest_day"] = questday::dayOfYear(today);
    m["last_update_quest_date"] = questday::isoDate(today);
    Json daily = Json::array();

    const auto cloth = firstClothToUnlock();
    const auto food = firstFoodToUnlock();
    std::vector<int> groups;
    // Group 4 holds both unlock missions and its row is picked only later, so it needs a cloth and
    // a food still to unlock. This is also what makes it valid to dereference `cloth` and `food`
    // further down.
    for (int g = 1; g <= 9; ++g)
        if (g != 4 || (cloth && food)) groups.push_back(g);

    // The slot number decides the reward and the group decides the task, so any task can come with
    // any of the three reward kinds.
    for (int slot = 1; slot <= 3 && !groups.empty(); ++slot) {
        const int gi = randomPick(0, static_cast<int>(groups.size()) - 1);
        const int group = groups[static_cast<std::size_t>(gi)];
        // The group is picked before the row, so the three rows of group 1 do not make that group
        // likelier than one with a single row.
        std::vector<const MissionRow*> members;
        for (const auto& r : dailyRows())
            if (r.group == group) members.push_back(&r);
        const MissionRow& row =
            *members[static_cast<std::size_t>(randomPick(0, static_cast<int>(members.size()) - 1))];

        Json rec = {{"id", row.id}, {"current", 0}};
        if (slot == 1)
            rec["reward"] = "rubys";
        else if (slot == 2)
            rec["reward"] = "candys";
        else
            rec["reward"] = boosterRewards()[static_cast<std::size_t>(
                randomPick(0, static_cast<int>(boosterRewards().size()) - 1))];

        if (row.id == "unlock_cloth") {
            rec["condition"] = *cloth + "_menu";
        } else if (row.id == "unlock_food") {
            rec["condition"] = *food;
        } else if (row.id == "grow_buddys_sicher" || row.id == "quell_orns_pair") {
            // The same filling code serves both typed missions; only the number of types to name
            // differs.
            const std::size_t want = row.id == "quell_orns_pair" ? 2 : 1;
            auto pool = ownedOpenTypes();
            Json list = Json::array();
            while (list.size() < want && !pool.empty()) {
                const auto pick =
                    static_cast<std::size_t>(randomPick(0, static_cast<int>(pool.size()) - 1));
                list.push_back(pool[pick]);
                // Taking the picked type out of the local pool prevents naming it twice.
                pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(pick));
            }
            // Too few owned kinds: the next kinds to come, in catalogue order, so the window
            // always has a type to name.
            for (const auto& t : unownedOpenTypes()) {
                if (list.size() >= want) break;
                // With one owned type "a" and two wanted, the unowned types "a", "b" add only "b",
                // giving ["a", "b"].
                if (std::find(list.begin(), list.end(), Json(t)) == list.end()) list.push_back(t);
            }
            if (list.size() < want)
                eng::log("missions: too few buddy kinds for \"" + row.id + "\"");
            rec["condition"] = std::move(list);
        }
        daily.push_back(std::move(rec));
        // Removing the used group keeps the three missions in different groups. At least eight
        // groups are there at the start, so all three slots get filled.
        groups.erase(groups.begin() + gi);
    }
    m["daily"] = std::move(daily);
}

void missions::renewWeekly(Json& m, const std::tm& today) {
    // The outgoing mission must be read before it is overwritten at the end, as its `rubys` flag
    // is the only memory of whose turn it is.
    const Json* old = tolerant::member(&std::as_const(m), "weekly");
    // No earlier mission, or a ruby one, leads to an egg week; an egg one leads to a ruby week.
    const bool eggWeek =
        !old || !old->is_object() || tolerant::truthy(old->value("rubys", Json(false)));
    m["day_create_weekly_quest"] = questday::dayOfYear(today);
    m["date_create_weekly_quest"] = questday::isoDate(today);
    const auto& rows = weeklyRows();
    Json rec = {{"id", rows[static_cast<std::size_t>(randomPick(0, int(rows.size()) - 1))].id},
                {"current", 0}};
    if (eggWeek) {
        // The free egg comes first for as long as it is not owned; only then is a type drawn from
        // the owned eggs that are real or not of type "open". A type shared by two such eggs is in
        // the draw twice.
        if (!owned("free_egg_1")) {
            rec["reward"] = "free_egg_1";
        } else {
            std::vector<std::string> types;
            for (const auto& row : catalogue().eggs)
                if ((row.type != "open" || isRealEgg(row)) && row.button.pok_type &&
                    owned(row.name))
                    types.push_back(*row.button.pok_type);
            if (types.empty())
                rec["reward"] = "more_rubys";
            else
                rec["reward"] =
                    types[static_cast<std::size_t>(randomPick(0, int(types.size()) - 1))];
        }
    } else {
        rec["reward"] = "more_rubys";
        rec["rubys"] = true;
    }
    m["weekly"] = std::move(rec);
}

void missions::checkActualQuest() {
    Json* mp = global();
    if (!mp) return;
    Json& m = *mp;
    // Read once, so that the daily and the weekly part judge by the same day even when midnight
    // passes during the check.
    const std::tm today = now();
    const long long todayN = questday::dayNumber(today);

    // Daily: a later calendar day draws anew; the same day, or a clock set back, keeps them.
    const Json* lastJ = tolerant::member(&std::as_const(m), "last_update_quest_day");
    const auto last =
        lastJ ? questday::storedDay(
                    lastJ, tolerant::member(&std::as_const(m), "last_update_quest_date"), today)
              : std::nullopt;
    // With day 100 stored, day 101 draws anew, while days 100 and 99 keep the missions. A stored
    // day that cannot be read also leads to a new draw.
    if (!last || todayN > *last || !m.contains("daily")) {
        drawDaily(m, today);
    } else {
        // An older save learns the full date of its day, so a later year is told apart.
        m["last_update_quest_date"] = questday::isoFromDay(*last);
        if (const Json* daily = tolerant::member(&std::as_const(m), "daily");
            daily && daily->is_array())
            for (const auto& rec : *daily) {
                if (!rec.is_object() || tolerant::truthy(rec.value("complete", Json()))) continue;
                const auto id = tolerant::text(tolerant::member(&rec, "id")).value_or("");
                const double cur = tolerant::number(tolerant::member(&rec, "current"), 0);
                if (cur >= getConditionFromId("daily", id)) {
                    raiseAlarm();
                    // One badge serves all missions, so the first one found at its goal is enough.
                    break;
                }
            }
    }

    // Weekly: 7 or more calendar days after its creation day; none on a clock set back.
    long long passed = 0;
    if (const Json* createdJ = tolerant::member(&std::as_const(m), "day_create_weekly_quest")) {
        const auto created = questday::storedDay(
            createdJ, tolerant::member(&std::as_const(m), "date_create_weekly_quest"), today);
        if (created) {
            // A creation day in the future counts as 0 days passed instead of a negative span.
            passed = std::max(0LL, todayN - *created);
            m["date_create_weekly_quest"] = questday::isoFromDay(*created);
        } else {
            // The log line has to come before the writes below, because `createdJ` points at the
            // very value they replace. `passed` stays 0, so the mission runs for a full week from
            // today.
            eng::log("missions: the weekly mission's day " + createdJ->dump() +
                     " cannot be read; it counts from today");
            m["day_create_weekly_quest"] = questday::dayOfYear(today);
            m["date_create_weekly_quest"] = questday::isoDate(today);
        }
    }
    const Json* weekly = tolerant::member(&std::as_const(m), "weekly");
    // A mission made on day 100 is replaced on day 107, whether it was completed or not.
    if (!weekly || !weekly->is_object() || passed >= 7) {
        renewWeekly(m, today);
    } else if (!tolerant::truthy(weekly->value("complete", Json()))) {
        const auto id = tolerant::text(tolerant::member(weekly, "id")).value_or("");
        const double cur = tolerant::number(tolerant::member(weekly, "current"), 0);
        if (cur >= getConditionFromId("weekly", id)) raiseAlarm();
    }
}

// ---------------------------------------------------------------- rewards

std::string missions::getDailyReward(const std::string& kind) const {
    // These amounts must stay in step with what giveRewardDaily pays: 5 flights of 5 make the 25,
    // the candies use the same factor of 1.2, and the 3 is the booster count.
    if (kind == "rubys") return "25";
    if (kind == "candys") {
        const std::string base = catalogue().getReward();
        return currencyconvertor::createShort(currencyconvertor::mult_str_to_num(base, 1.2));
    }
    return "3";
}

// Rubies start 20 beyond the right edge and candies 20 beyond the left, each shifted by up to 5
// both ways. If the service that pays a kind is not registered, nothing is paid and nothing is
// reported.
void missions::giveRewardDaily(const std::string& kind, std::optional<int> count) const {
    const double jx = randomPick(-5, 5), jy = randomPick(-5, 5);
    double cy = 568, right = 768, left = 0;
    if (eng::Engine::exists()) {
        const auto& scr = eng::Engine::current().screen();
        cy = scr.contentHeight / 2;
        right = scr.contentWidth + getXOffset();
        left = getXOffset();
    }
    if (kind == "rubys" || kind == "more_rubys") {
        TokenFlight f;
        f.x = right + 20 + jx;
        f.y = cy + 80 + jy;
        // `more_rubys` ignores the count and always flies 600 / 25 = 24 tokens. Plain `rubys`
        // without a positive count falls to the 5 flights of 5 below.
        const int n = kind == "more_rubys" ? 600 : count.value_or(0);
        if (n > 0) {
            const int tokens = n / 25;  // whole flights
            f.count = tokens;
            f.value = 25;
        } else {
            f.count = 5;
            f.value = 5;
        }
        if (auto* flights = reach(R().object_reward)) flights->fly_ruby(f);
        return;
    }
    if (kind == "candys") {
        const std::string base = catalogue().getReward();
        BobsRewardParams p;
        p.value = currencyconvertor::mult_str_to_num(base, 1.2);
        p.type = "subscibe";
        p.count = 10;
        p.x = left - 20 + jx;
        p.y = cy + 80 + jy;
        if (auto* flights = reach(R().bobsreward)) flights->pushBobsRewards(p);
        return;
    }
    // Every kind not handled above is passed on as a booster product, so a new reward kind needs
    // its own branch before this point.
    if (auto* slots = reach(R().controlslots))
        slots->call("booster", {{"product", kind}, {"count", 3}});
}

}  // namespace ql
