/*
 * Turns saved JSON records into BuddyParams and back. Small helpers read one field each and give
 * nothing for a missing or mistyped value, so fromRecord overwrites a default only when it has
 * something usable. toRecord writes the same keys in the form those helpers accept. The type key
 * name is not stored, and both fromRecord and fromType leave it empty.
 */
#include "game/buddy/buddyrecord.h"

#include <cmath>

#include "game/constdata.h"

namespace ql {

namespace {

using eng::Json;

// A cloth id, or nothing for false, absent and any other type.
std::optional<std::string> clothOf(const Json& rec, const char* key) {
    auto it = rec.find(key);
    if (it == rec.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

Json clothJson(const std::optional<std::string>& v) { return v ? Json(*v) : Json(false); }

std::optional<double> numberOf(const Json& rec, const char* key) {
    auto it = rec.find(key);
    if (it == rec.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    // NaN and infinity count as absent, so the floors and casts that follow work on finite values.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// Whole values are written as whole numbers, as the game writes them.
Json numberJson(double v) {
    // Below 9.0e15 a double holds whole numbers exactly and the cast cannot overflow. 120.0 is
    // written as 120, while 120.5 stays a fraction.
    if (std::floor(v) == v && std::fabs(v) < 9.0e15) return Json(static_cast<long long>(v));
    return Json(v);
}

std::optional<int> wholeOf(const Json& rec, const char* key) {
    auto v = numberOf(rec, key);
    // The bound lies inside the range of int, so the cast is defined. Fractions round down: 7.9
    // gives 7 and -0.5 gives -1.
    if (!v || std::fabs(*v) > 2.0e9) return std::nullopt;
    return static_cast<int>(std::floor(*v));
}

}  // namespace

std::optional<std::string>* BuddyDress::slot(const std::string& name) {
    if (name == "glasses") return &glasses;
    if (name == "hat_1") return &hat_1;
    if (name == "hat_2") return &hat_2;
    return nullptr;
}

const std::optional<std::string>* BuddyDress::slot(const std::string& name) const {
    // The cast only shares the lookup: the other overload writes nothing, and the result is const
    // again on return.
    return const_cast<BuddyDress*>(this)->slot(name);
}

int clampLevel(double level) {
    // Written as a negation so that NaN also ends at level 1. 9.9 gives 9 and 12 gives 10.
    if (!(level >= 1)) return 1;
    if (level > 10) return 10;
    return static_cast<int>(level);
}

Json BuddyParams::toRecord() const {
    Json r = Json::object();
    r["color"] = color;
    r["current_exp"] = current_exp;
    r["dress"] = {{"glasses", clothJson(dress.glasses)},
                  {"hat_1", clothJson(dress.hat_1)},
                  {"hat_2", clothJson(dress.hat_2)}};
    // A quest with both slots empty is still written, as two false values. It then reads back as
    // present, which keeps a new quest from being drawn.
    if (quest)
        r["quest"] = {{"glasses", clothJson(quest->glasses)}, {"hat", clothJson(quest->hat)}};
    r["level"] = level;
    if (parse_miniblock)
        r["parse_miniblock"] = {{"id", parse_miniblock->id},
                                {"x", numberJson(parse_miniblock->x)},
                                {"y", numberJson(parse_miniblock->y)}};
    if (growtree) r["growtree"] = {{"x", numberJson(growtree->x)}, {"y", numberJson(growtree->y)}};
    if (boost_seeker) r["boost_seeker"] = true;
    return r;
}

std::optional<BuddyParams> BuddyParams::fromRecord(const Json& record, std::string* problem) {
    auto fail = [problem](const char* why) -> std::optional<BuddyParams> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    if (!record.is_object()) return fail("not a record");
    auto colour = record.find("color");
    // The colour is the one required field, since it decides the buddy's type and there is no
    // default for it.
    if (colour == record.end() || !colour->is_string() || colour->get<std::string>().empty())
        return fail("no colour");

    BuddyParams p;
    p.color = colour->get<std::string>();
    if (auto level = numberOf(record, "level")) p.level = clampLevel(*level);
    if (auto exp = wholeOf(record, "current_exp")) p.current_exp = std::max(0, *exp);
    if (auto it = record.find("dress"); it != record.end() && it->is_object()) {
        p.dress.glasses = clothOf(*it, "glasses");
        p.dress.hat_1 = clothOf(*it, "hat_1");
        p.dress.hat_2 = clothOf(*it, "hat_2");
    }
    if (auto it = record.find("quest"); it != record.end() && it->is_object())
        p.quest = BuddyQuest{clothOf(*it, "glasses"), clothOf(*it, "hat")};
    if (auto it = record.find("parse_miniblock"); it != record.end() && it->is_object()) {
        auto id = wholeOf(*it, "id");
        auto x = numberOf(*it, "x"), y = numberOf(*it, "y");
        // All three numbers are needed. A partial record is dropped whole, so a buddy is never
        // pinned at a made-up 0, 0 point.
        if (id && x && y) p.parse_miniblock = MiniBlockWork{*id, *x, *y};
    }
    if (auto it = record.find("growtree"); it != record.end() && it->is_object()) {
        auto x = numberOf(*it, "x"), y = numberOf(*it, "y");
        if (x && y) p.growtree = GrowTreeWork{*x, *y};
    }
    if (auto it = record.find("boost_seeker"); it != record.end() && it->is_boolean())
        p.boost_seeker = it->get<bool>();
    return p;
}

BuddyParams BuddyParams::fromType(const PokType& row) {
    BuddyParams p;
    p.color = row.color;
    // Level and experience are optional in the row; without them the hatchling keeps the defaults,
    // level 1 and 0.
    if (row.level) p.level = clampLevel(*row.level);
    if (row.current_exp) p.current_exp = std::max(0, *row.current_exp);
    return p;
}

}  // namespace ql
