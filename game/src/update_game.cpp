/*
 * Brings saved settings up to the newest version, one step at a time. checkVersions() finds the
 * stored version in an ordered list and has runStep() apply each later one. The steps edit the
 * settings in place, some also set inventory items, and the catalogue's functions are tested for
 * presence before they are called. Order matters: the 3.2 step walks the zone list that the 3.1
 * step writes.
 */
#include "game/src/update_game.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <set>

#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "game/inventory.h"

namespace ql {
namespace {

// More trees than any game grows (each takes hours): an edited or damaged count above it is held
// here, so the zone lists and the map entries the steps make keep the file small.
constexpr double kMostTrees = 9000;

// A whole-valued result stays a whole number in the file.
eng::Json numberValue(double v) {
    // The bound lies just under 2^53, so each whole double below it converts exactly: 7.0 is
    // stored as 7, while 7.5 stays a double.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9e15) {
        return static_cast<std::int64_t>(v);
    }
    return v;
}

// The number a text spells, as the older game read it; nothing when it is not one.
std::optional<double> parseNumber(const std::string& s) {
    // The whole text must be consumed, so "12" gives 12 and "12a" gives nothing. errno is cleared
    // first because strtod sets it on overflow but never resets it.
    if (s.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A missing or non-numeric field does not count as zero.
bool isZero(const eng::Json& record, const char* key) {
    auto v = eng::getNumber(record, key);
    return v && *v == 0;
}

}  // namespace

update_game::update_game(eng::Json& settings, inventory& inv, Catalogue catalogue)
    : settings_(settings), inventory_(inv), catalogue_(std::move(catalogue)) {}

int update_game::randomPick(int n) const {
    // The pick is 1-based, so callers subtract 1 to index. It returns 1 even for n = 0, which is
    // why an empty list must be ruled out beforehand.
    if (n <= 1) return 1;
    int r = catalogue_.random ? catalogue_.random(n) : 1;
    return std::clamp(r, 1, n);
}

// An absent or unknown stored version runs no step, yet the newest version is still returned.
std::string update_game::checkVersions(const std::optional<std::string>& stored) {
    if (stored) {
        auto it = std::find(versions.begin(), versions.end(), *stored);
        if (it != versions.end()) {
            for (++it; it != versions.end(); ++it) runStep(*it);
        }
    }
    return versions.back();
}

void update_game::runStep(const std::string& version) {
    eng::log("update_game: migrating the settings to " + version);
    // The steps index the settings by key, so anything but an object is replaced by an empty one.
    if (!settings_.is_object()) settings_ = eng::Json::object();
    if (version == "3.1") update_3_1();
    if (version == "3.2") update_3_2();
    if (version == "3.3") update_3_3();
    if (version == "3.4") update_3_4();
}

// Builds the list of placed background kinds, one per zone, and a queue of up to four more. Both
// draw on the same fixed opening sequence before turning to random followers.
void update_game::update_3_1() {
    std::deque<int> fixed{1, 8, 13, 17, 14, 23};
    double trees = 3;
    const eng::Json* layer = eng::getObject(settings_, "layer");
    if (auto count = layer ? eng::getNumber(*layer, "tree_count") : std::nullopt;
        count && std::isfinite(*count)) {
        trees = *count;
    } else {
        eng::log("update_game: layer has no tree_count; 3 trees are assumed");
    }
    if (trees > kMostTrees) {
        eng::log("update_game: tree_count " + eng::Json(trees).dump() + " is out of range; " +
                 std::to_string(static_cast<int>(kMostTrees)) + " is used and kept");
        trees = kMostTrees;
        settings_["layer"]["tree_count"] = static_cast<int>(kMostTrees);
    }
    // Nine trees fill a zone, with an offset of 4: 3 trees give ceil(7 / 9) = 1 zone, 6 give
    // ceil(10 / 9) = 2. The max keeps a negative count from going below zero zones.
    const double zones = std::max(0.0, std::ceil((trees + 4) / 9));

    // A random kind that may follow `kind`; nothing when the catalogue knows none.
    auto follow = [&](int kind) -> std::optional<int> {
        std::vector<int> links =
            catalogue_.fonesAfter ? catalogue_.fonesAfter(kind) : std::vector<int>{};
        if (links.empty()) {
            eng::log("update_game: no background kind may follow " + std::to_string(kind));
            return std::nullopt;
        }
        return links[static_cast<std::size_t>(randomPick(static_cast<int>(links.size())) - 1)];
    };

    std::vector<int> placed;
    for (double i = 0; i < zones; ++i) {
        // The first six zones use up the fixed kinds, so `placed` is never empty when back() is
        // read. If no kind may follow, the list ends short of the zone count.
        if (!fixed.empty()) {
            placed.push_back(fixed.front());
            fixed.pop_front();
        } else if (auto next = follow(placed.back())) {
            placed.push_back(*next);
        } else {
            break;
        }
    }
    std::vector<int> queue;
    // Continues where the zones stopped. One zone leaves 8, 13, 17, 14 for the queue; four zones
    // leave 14 and 23, and the last two are picked as followers, first of 23, then of that pick.
    for (int i = 0; i < 4; ++i) {
        if (!fixed.empty()) {
            queue.push_back(fixed.front());
            fixed.pop_front();
            continue;
        }
        std::optional<int> next;
        if (!queue.empty()) {
            next = follow(queue.back());
        } else if (!placed.empty()) {
            next = follow(placed.back());
        }
        if (!next) break;
        queue.push_back(*next);
    }
    settings_["list_tpfones"] = placed;
    settings_["next_fones"] = queue;
}

void update_game::update_3_2() {
    if (const eng::Json* placed = eng::getArray(settings_, "list_tpfones")) {
        const int zones = static_cast<int>(placed->size());
        // Zones are numbered from 1. A zone is still recorded, with no buddy, when the catalogue
        // cannot supply one.
        for (int n = 1; n <= zones; ++n) {
            std::optional<std::string> buddy;
            if (catalogue_.getRandomOpenBuddy) buddy = catalogue_.getRandomOpenBuddy();
            if (catalogue_.setDataMap) catalogue_.setDataMap(n, buddy);
        }
    }

    eng::Json* achievement = eng::getObject(settings_, "achievement");
    eng::Json* game = achievement ? eng::getObject(*achievement, "game") : nullptr;
    if (!game) return;
    for (auto& [key, entry] : game->items()) {
        std::vector<std::string> words;
        std::string word;
        // The added underscore flushes the last word. Empty pieces are skipped, so doubled
        // underscores collapse in the rebuilt id.
        for (char c : key + "_") {
            if (c != '_') {
                word += c;
            } else if (!word.empty()) {
                words.push_back(std::move(word));
                word.clear();
            }
        }
        std::optional<double> level;
        if (words.size() >= 2) level = parseNumber(words.back());
        if (!level) {
            eng::log("update_game: achievement \"" + eng::printable(key) +
                     "\" has no level in its name; left as it is");
            continue;
        }
        std::string id;
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            if (i) id += "_";
            id += words[i];
        }
        // The old value is replaced whole, under the same key. A key "abc_3" becomes id "abc",
        // level 3 and tree_number 7 + 2 * 9 = 25.
        entry = eng::Json{{"id", id},
                          {"level", numberValue(*level)},
                          {"tree_number", numberValue(7 + (*level - 1) * 9)}};
    }
}

void update_game::update_3_3() {
    eng::Json* layer = eng::getObject(settings_, "layer");
    eng::Json* rows = layer ? eng::getArray(*layer, "lasttree") : nullptr;
    std::set<std::string> rowColors;
    if (rows) {
        for (auto& row : *rows) {
            if (!row.is_object()) {
                // A row that is not an object gets a complete default, whose buddy type then
                // counts in the colour lookup below like any other.
                row = {{"tree", {{"type", "s1"}, {"xp", 1}}},
                       {"buddy",
                        {{"type", "pok1"},
                         {"level", 10},
                         {"dress", {{"glasses", false}, {"hat_1", false}, {"hat_2", false}}}}},
                       {"second", 5}};
            } else {
                if (eng::Json* tree = eng::getObject(row, "tree")) {
                    // xp is one less than the old level, so level 4 becomes xp 3. A tree without a
                    // numeric level is left alone.
                    if (auto level = eng::getNumber(*tree, "level")) {
                        (*tree)["xp"] = numberValue(*level - 1);
                        tree->erase("level");
                    }
                }
                auto second = row.find("second");
                if (second == row.end() || second->is_null()) row["second"] = 0;
            }
            const eng::Json* buddy = eng::getObject(row, "buddy");
            auto type = buddy ? eng::getString(*buddy, "type") : std::nullopt;
            if (type && catalogue_.colorOf) {
                // These colours protect the matching entries of buddy_to_tree from the clean-up
                // further down.
                if (auto color = catalogue_.colorOf(*type)) rowColors.insert(*color);
            }
        }
    }
    if (layer) {
        if (eng::Json* current = eng::getObject(*layer, "tree_cur")) current->erase("level");
    }

    if (eng::Json* houses = eng::getObject(settings_, "buddy_to_tree")) {
        for (auto it = houses->begin(); it != houses->end();) {
            // An entry goes only when both counters are present and zero and no row has its
            // colour. erase() returns the next position, so the loop must not advance again after
            // it.
            if (it->is_object() && isZero(*it, "used") && isZero(*it, "noused") &&
                !rowColors.count(it.key())) {
                it = houses->erase(it);
                continue;
            }
            if (it->is_object()) {
                auto second = it->find("second");
                if (second == it->end() || second->is_null()) (*it)["second"] = 0;
            }
            ++it;
        }
    }

    if (catalogue_.eggs) {
        for (const auto& [name, type] : catalogue_.eggs()) {
            if (type != "open") inventory_.setItemValue(name, nullptr);
        }
    }
    inventory_.setItemValue("skipads", 1);
    inventory_.setItemValue("boost_berry", 0);
    inventory_.setItemValue("free_pip", 0);
    inventory_.setItemValue("skip_time", 0);
    inventory_.setItemValue("boost_hat", 0);
    inventory_.setItemValue("boost_seeker", 0);

    if (eng::Json* blocker = eng::getObject(settings_, "blocker")) (*blocker)["current_phase"] = 1;
}

}  // namespace ql
