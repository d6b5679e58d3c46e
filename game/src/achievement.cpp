/*
 * Keeps running totals for the tracks inside the settings' JSON and compares them with a goal
 * table built once in code. init repairs the saved record and must finish first: until then global
 * answers null, so progress calls do nothing and the queries give their defaults. Reporting
 * progress raises a total and may announce a level, but the step to the next level is left to
 * complete, so a met goal raises the badge again with each report until then. The first-reach
 * records under "game" both mark a title as already announced and tell the world map where to put
 * its marks.
 */
#include "game/src/achievement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/core/log.h"
#include "game/constdata.h"
#include "game/globdata.h"
#include "game/interface.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/saveread.h"

namespace ql {

using eng::Json;

namespace {

// Level n sits at index n - 1, and the ruby reward depends on the level alone, not on the track.
// Level 2 of "touch_drum", for example, has the goal 5000 and pays 5 rubies and drum style 2.
achievement::Goals makeGoals() {
    using R = AchievementReward;
    const std::array<int, achievement::kLevels> rubies{3, 5, 10, 25, 50};
    const std::vector<std::pair<std::string, std::array<double, achievement::kLevels>>> goals{
        {"grow_buddys", {10, 100, 1000, 10000, 100000}},
        {"distance", {100, 1000, 10000, 100000, 1000000}},
        {"touch_drum", {500, 5000, 50000, 500000, 5000000}},
        {"pass_zones", {1, 5, 10, 20, 50}},
        {"open_buddy", {3, 5, 8, 13, 20}},
        {"open_food", {2, 6, 12, 22, 36}},
        {"open_dress", {1, 5, 10, 20, 40}},
        {"scavenge", {5, 25, 100, 250, 1000}},
        {"weekly", {1, 5, 10, 25, 50}},
        {"daily", {3, 15, 50, 200, 500}},
    };
    achievement::Goals table;
    for (const auto& [id, values] : goals) {
        auto& levels = table[id];
        for (int i = 0; i < achievement::kLevels; ++i) {
            levels[i].value_n = values[i];
            levels[i].reward.push_back({.type = R::Type::Ruby, .count = rubies[i]});
            // The drum track also pays the drum style of the level's number from level 2.
            if (id == "touch_drum" && i >= 1)
                levels[i].reward.push_back({.type = R::Type::Style, .level = i + 1});
        }
    }
    return table;
}

// A number, or a number written as text (as hand-edited saves hold them).
std::optional<double> numberOrText(const Json* v) {
    if (auto n = tolerant::number(v)) return n;
    auto s = tolerant::text(v);
    if (!s || s->empty()) return std::nullopt;
    char* end = nullptr;
    const double d = std::strtod(s->c_str(), &end);
    // The text must be a number to its last character, so "12" passes and "12abc" does not. The
    // finite test drops "inf", "nan" and values too large for a double.
    if (end != s->c_str() + s->size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

// The zone of the world map (9 points a zone, numbered from 1) and the position in it (1..9)
// of tree number t, which stands on point t + 2.
int zoneOfTree(int tree) { return (tree + 2 + 8) / 9; }

}  // namespace

// Each id here must also be a key of the goal table: init makes progress records from this list,
// while goals are looked up in the table.
const std::vector<std::string>& achievement::trackIds() {
    static const std::vector<std::string> ids{
        "grow_buddys", "distance",   "touch_drum", "pass_zones", "open_buddy",
        "open_food",   "open_dress", "scavenge",   "weekly",     "daily"};
    return ids;
}

const achievement::Goals& achievement::static_() {
    static const Goals table = makeGoals();
    return table;
}

const AchievementLevel* achievement::levelRecord(std::string_view id, int level) {
    auto it = static_().find(id);
    // Level 6, the state after the last claim, has no record and gives null; claimable and the
    // progress call rely on that to stop there. The pointer stays valid, as the table is a
    // constant static.
    if (it == static_().end() || level < 1 || level > kLevels) return nullptr;
    return &it->second[level - 1];
}

// Looks the record up afresh on each call and keeps no pointer, so a settings tree that was
// replaced or damaged later gives null or the new record, not a stale address.
Json* achievement::global() const {
    if (!ready_) return nullptr;
    Json& s = gameSettings();
    if (!s.is_object()) return nullptr;
    auto it = s.find("achievement");
    if (it == s.end() || !it->is_object()) return nullptr;
    return &*it;
}

void achievement::init() {
    Json& s = gameSettings();
    if (!s.is_object()) {
        eng::log("achievement: the settings are not a record; nothing is counted");
        return;
    }
    Json& g = tolerant::objectAt(s, "achievement");
    for (const char* key : {"vip", "store", "game"}) {
        auto it = g.find(key);
        if (it != g.end() && !it->is_object()) {
            eng::log(std::string("achievement: \"") + key + "\" was " + it->dump() +
                     ", not a record; it starts empty");
            *it = Json::object();
        } else if (it == g.end()) {
            g[key] = Json::object();
        }
    }
    for (const auto& id : trackIds()) {
        auto it = g.find(id);
        if (it == g.end() || it->is_null()) {
            // A track without saved progress starts at level 1, because levels count from 1 and 0
            // would match no goal.
            g[id] = {{"value", 0}, {"level", 1}};
            continue;
        }
        if (!it->is_object()) {
            eng::log("achievement: the progress of \"" + id + "\" was " + it->dump() +
                     ", not a record; it starts again at level 1");
            *it = {{"value", 0}, {"level", 1}};
            continue;
        }
        Json& rec = *it;
        auto v = numberOrText(tolerant::member(&std::as_const(rec), "value"));
        if (!v || !std::isfinite(*v) || *v < 0) {
            if (rec.contains("value"))
                eng::log("achievement: the total of \"" + id + "\" was " + rec["value"].dump() +
                         "; it is 0");
            rec["value"] = 0;
        } else if (!rec["value"].is_number()) {
            // A total saved as text is turned into a number in place: "500" becomes 500, and later
            // additions work on a real number.
            rec["value"] = *v;
        }
        auto l = numberOrText(tolerant::member(&std::as_const(rec), "level"));
        // The clamp comes before the cast, since casting a double outside the int range is
        // undefined. A saved 9 becomes 6 and 2.7 becomes 2.
        int level = l && std::isfinite(*l) ? static_cast<int>(std::clamp(*l, 1.0, 6.0)) : 1;
        if (!l && rec.contains("level"))
            eng::log("achievement: the level of \"" + id + "\" was " + rec["level"].dump() +
                     "; it is 1");
        rec["level"] = level;
    }
    // Set last, so the early return above leaves the module switched off and global null.
    ready_ = true;
}

double achievement::value(std::string_view id) const {
    const Json* g = global();
    const Json* rec = g ? tolerant::member(g, id) : nullptr;
    return tolerant::number(tolerant::member(rec, "value"), 0);
}

int achievement::level(std::string_view id) const {
    const Json* g = global();
    const Json* rec = g ? tolerant::member(g, id) : nullptr;
    const double l = tolerant::number(tolerant::member(rec, "level"), 1);
    // Limited here as well as in init, because global hands out a writable record that can change
    // after loading.
    return std::isfinite(l) ? static_cast<int>(std::clamp(l, 1.0, 6.0)) : 1;
}

bool achievement::claimable(std::string_view id) const {
    const Json* g = global();
    if (!g || !tolerant::member(g, id)) return false;
    const AchievementLevel* rec = levelRecord(id, level(id));
    return rec && value(id) >= rec->value_n;
}

std::string achievement::title(const std::string& id, int level) const {
    const constdata& cd = catalogue();
    const Json* entry = cd.textEntry({"achievment", id, "titles"});
    const std::string lang =
        tolerant::text(tolerant::member(&std::as_const(gameSettings()), "lang")).value_or("en");
    const Json* list = tolerant::member(entry, lang);
    // English replaces only a missing language list. A list that exists but is too short for the
    // level falls through to the track's id.
    if (!list || !list->is_array()) list = tolerant::member(entry, "en");
    if (list && list->is_array() && level >= 1 && level <= static_cast<int>(list->size()))
        if (auto s = tolerant::text(&(*list)[level - 1])) return *s;
    eng::log("achievement: no title " + std::to_string(level) + " for \"" + id + "\"");
    return id;
}

void achievement::raiseAlarm() const {
    if (auto* hud = reach(R().interface); hud && hud->ahievment)
        hud->showAlarm({.p = hud->ahievment, .group = hud->ahievment.get()});
}

void achievement::checkActiveAchievement(const Json& record) {
    if (!record.is_object()) return;
    auto id = tolerant::text(tolerant::member(&record, "id"));
    auto v = tolerant::number(tolerant::member(&record, "value"));
    if (!id || !v) return;
    checkActiveAchievement(*id, *v);
}

// For example, "grow_buddys" at level 1 with a total of 9 and a report of 1 reaches the goal 10:
// "grow_buddys_1" is recorded, the title shows and the badge is raised. The next report makes 11
// and only raises the badge.
void achievement::checkActiveAchievement(const std::string& id, double value) {
    Json* g = global();
    if (!g || !std::isfinite(value)) return;
    auto it = g->find(id);
    if (it == g->end() || !it->is_object() || !static_().contains(id)) return;
    Json& rec = *it;
    const double total = tolerant::number(tolerant::member(&std::as_const(rec), "value"), 0);
    // The total is never reset between levels, so progress beyond one goal already counts towards
    // the next.
    rec["value"] = total + value;
    const int lvl = level(id);
    // Only the current level is tested. A jump from 0 to 150 in "grow_buddys" records level 1
    // alone; level 2, with the goal 100, is recorded by the first report after the level has moved
    // on.
    const AchievementLevel* goal = levelRecord(id, lvl);
    if (!goal || total + value < goal->value_n) return;

    Json& game = tolerant::objectAt(*g, "game");
    const std::string key = id + "_" + std::to_string(lvl);
    if (!game.contains(key)) {
        const Json& s = gameSettings();
        const int trees = savedInt(tolerant::member(tolerant::member(&s, "layer"), "tree_count"),
                                   "settings.layer.tree_count", 0, kSavedCountMax, 3);
        game[key] = {{"id", id}, {"level", lvl}, {"tree_number", trees + 1}};
        const std::string text = "\u00ab" + title(id, lvl) + "\u00bb";
        if (auto* hud = reach(R().interface); hud && hud->ahievment)
            hud->ahievment->bubbleShow(text, "achive");
    }
    raiseAlarm();
}

void achievement::checkCompleteAchievement() {
    for (const auto& id : trackIds())
        if (claimable(id)) {
            raiseAlarm();
            // One claimable track is enough, as all tracks share the same button.
            return;
        }
}

// Neither pays the reward nor tests claimable: the level moves on whatever the total is, so the
// caller must do both first.
void achievement::complete(const std::string& id) {
    Json* g = global();
    if (!g) return;
    auto it = g->find(id);
    if (it == g->end() || !it->is_object()) return;
    const int lvl = level(id);
    if (lvl >= kDone) return;
    (*it)["level"] = lvl + 1;
}

std::optional<AchievementZone> achievement::getDataFromNumberFone(int number) const {
    const Json* g = global();
    const Json* game = g ? tolerant::member(g, "game") : nullptr;
    if (!game || !game->is_object()) return std::nullopt;
    AchievementZone zone;
    std::optional<int> first;
    for (const auto& [key, rec] : game->items()) {
        auto id = tolerant::text(tolerant::member(&rec, "id"));
        auto lvl = tolerant::number(tolerant::member(&rec, "level"));
        auto tree = tolerant::number(tolerant::member(&rec, "tree_number"));
        // The range test must precede the cast and keeps the zone sum within int. Records with
        // unreadable fields are skipped.
        if (!id || !lvl || !tree || !std::isfinite(*tree) || *tree < 0 || *tree > 1e9) continue;
        const int t = static_cast<int>(*tree);
        // Tree 7 stands on point 9, the last of zone 1; tree 8 stands on point 10 and opens zone
        // 2.
        if (zoneOfTree(t) != number) continue;
        zone.list.push_back(
            {*id, savedInt(tolerant::member(&rec, "level"), "settings.achievement level",
                           -kSavedCountMax, kSavedCountMax, 0)});
        // The smallest tree number places the mark, in whatever order the records come.
        if (!first || t < *first) first = t;
    }
    if (!first) return std::nullopt;
    const int point = *first + 2;
    int pos = point % 9;
    if (pos == 0) pos = 9;
    const int base = point - pos;  // the point before the zone's first
    // The mark keeps to positions 3 to 7, away from the zone's ends. Tree 8 gives point 10,
    // position 1 and base 9, so the mark goes to point 12; tree 7 gives position 9 and base 0, so
    // point 7.
    zone.tree = base + std::clamp(pos, 3, 7);
    return zone;
}

}  // namespace ql
