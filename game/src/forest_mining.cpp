/*
 * Keeps two lists in step: the saved finds in the settings and the drawn icons, which stand for
 * the last entries of the saved list in the same order. create rolls the saved list again when it
 * is due and draws icons when there are none, updateIsNewZone appends to both lists, updateNewHome
 * shifts both, and tap takes one entry out of both and pays it. init has to run first, because
 * createIcon draws with the sheets and the group it stores. The saved data is reached through
 * record, which repairs its shape before use.
 */
#include "game/src/forest_mining.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/log.h"
#include "engine/display/transitions.h"
#include "engine/io/commit.h"
#include "engine/io/json.h"
#include "engine/runtime/engine.h"
#include "game/bobsreward.h"
#include "game/constdata.h"
#include "game/currencyconvertor.h"
#include "game/fonecontrol.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/object_reward.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/stategrid.h"

namespace ql {

using nlohmann::json;

std::int64_t forest_mining::now() const { return deviceSeconds(); }

// Returns a live reference into the settings, so edits through it are edits of the save. A null
// entry is a first run and is filled in silently; another non-object is logged first. Time 0 makes
// the next create treat the set as long overdue.
json& forest_mining::record() {
    json& r = gameSettings()["forest_mining"];
    if (!r.is_object()) {
        if (!r.is_null()) eng::log("forest_mining: a damaged record is started afresh");
        r = {{"time", 0}, {"list", json::array()}};
    }
    if (!r["time"].is_number()) r["time"] = 0;
    if (!r["list"].is_array()) r["list"] = json::array();
    return r;
}

int forest_mining::lastSpot() {
    int houses = 0;
    if (R().GD) {
        const json* list = tolerant::member(&R().GD->settings, "buddy_house");
        if (list && list->is_array()) houses = int(list->size());
    }
    // Houses are 310 wide and spots 257, so the covered spots are rounded up: 3 houses give 930 /
    // 257 = 3.6, hence 4, and with 40 trees the last spot is 40 - 4 - 10 = 26.
    const int H = int(std::ceil(houses * 310.0 / W));
    return stategrid::tree_count() - H - 10;
}

// The comparison is strict: at threshold 100 a roll of 100 still fails, and at threshold 5 only
// rolls 1 to 4 pass. The clamp keeps the table index within 0..5.
bool forest_mining::spotRoll() {
    static constexpr int chanceFromLevel[6] = {100, 100, 50, 25, 10, 5};
    const int d = std::clamp(catalogue().difficulty_level_from_progress, 1, 6);
    return randomPick(1, 100) < chanceFromLevel[d - 1];
}

std::string forest_mining::getRandomElemnt() { return randomPick(1, 100) <= 3 ? "ruby" : "candy"; }

// Spots count from 1 and each is W wide: spot 11 lies at 257 * 10 - 20 = 2550. New finds are
// rubies or candies; "seed" is handled further down for records that already carry it.
json forest_mining::makeFind(int spot) {
    return {{"x", W * (spot - 1) - 20},
            {"y", getYOffset() + randomPick(40, 220)},
            {"type", getRandomElemnt()}};
}

void forest_mining::init(const InitParams& params) {
    sheets_ = params.sheets;
    group_ = eng::newGroup(params.group);
    // The old icons are only forgotten here, not removed from their group; with the list empty,
    // create draws the saved finds into the new group.
    list_icons.clear();
    record();
    create();
}

void forest_mining::create() {
    json& r = record();
    const int m = lastSpot();
    const std::int64_t t = now();
    const std::int64_t last =
        savedInt64(r, "time", "settings.forest_mining.time", 0, kSavedTimeMax, 0);
    // A clock set back makes the difference negative, so the saved set stays until more than
    // kRegenerate seconds have passed since the stored time.
    if (m - 1 > 0 && t - last > kRegenerate) {
        for (const auto& icon : list_icons) icon->removeSelf();
        list_icons.clear();
        r["time"] = t;
        json list = json::array();
        // Finds lie on the shown part of the field only.
        for (int i = std::max(2, m - fonecontrol::kShownSlots + 1); i <= m; ++i)
            if (spotRoll()) list.push_back(makeFind(i));
        r["list"] = std::move(list);
    }
    // After a new roll the list is empty and the icons are drawn; on a call without one the
    // existing icons stay, so repeated calls do not draw a find twice.
    if (list_icons.empty()) {
        const json& finds = r["list"];
        // At most one find a shown slot is drawn; the list itself stays as saved.
        const std::size_t most = fonecontrol::kShownSlots;
        if (finds.size() > most)
            eng::log("forest_mining: " + std::to_string(finds.size()) +
                     " saved finds, more than the " + std::to_string(most) +
                     " shown slots; the last " + std::to_string(most) + " are drawn");
        // With 15 saved finds and, say, 12 shown slots, drawing starts at index 3. tap relies on
        // the skipped entries being the first ones.
        const std::size_t first = finds.size() > most ? finds.size() - most : 0;
        for (std::size_t i = first; i < finds.size(); ++i)
            list_icons.push_back(createIcon(finds[i]));
    }
}

void forest_mining::updateIsNewZone() {
    json& r = record();
    const int m = lastSpot();
    const int c = m - 1;
    // c is the number of spots from 2 to m, and the saved list is not grown beyond it by this
    // path.
    if (c <= 0 || int(r["list"].size()) >= c || !spotRoll()) return;
    json find = makeFind(m);
    r["list"].push_back(find);
    // Appended at the end of both lists, which keeps the icons matched to the tail of the saved
    // finds.
    list_icons.push_back(createIcon(find));
}

// Saved positions and drawn icons move left by the same W, so a later redraw from the settings
// puts each find where its icon stands now.
void forest_mining::updateNewHome() {
    for (auto& find : record()["list"])
        if (find.is_object() && find["x"].is_number()) find["x"] = find["x"].get<double>() - W;
    for (const auto& icon : list_icons) icon->x -= W;
}

std::shared_ptr<eng::Group> forest_mining::createIcon(const json& find) {
    auto g = eng::newGroup(group_.get());
    const double fx = find.is_object() && find["x"].is_number() ? find["x"].get<double>() : 0;
    const double fy = find.is_object() && find["y"].is_number() ? find["y"].get<double>() : 0;
    const std::string type =
        find.is_object() && find["type"].is_string() ? find["type"].get<std::string>() : "candy";
    g->x = fx;
    g->y = fy;
    g->fields["type"] = type;
    if (R().ih && sheets_) {
        auto border = R().ih->findInSheets("sun_gift", *sheets_, 0, 0, g.get());
        const std::string icon = type == "ruby"   ? "ruby_icon"
                                 : type == "seed" ? "semechko_icon"
                                                  : "candies_icon";
        auto ic = R().ih->findInSheets(icon, *sheets_, 0, 0, g.get());
        double bottom = 0;
        if (border) {
            border->x = -border->width() / 2;
            border->y = -border->height() / 2;
        }
        if (ic) {
            ic->x = -ic->width() / 2 - (type == "seed" ? 2 : 0);
            ic->y = -ic->height() / 2;
            bottom = ic->y + ic->height();
        }
        auto leaf = R().ih->findInSheets(randomPick(1, 2) == 1 ? "leaf_1" : "leaf_2", *sheets_, 0,
                                         0, g.get());
        if (leaf) {
            leaf->x = -leaf->width() / 2 + randomPick(-20, 20);
            // The leaf overlaps the lowest 28 units of the icon; without an icon frame, bottom is
            // 0 and the leaf is placed from the group's origin.
            leaf->y = bottom - 28;
        }
    }
    // The release handler holds weak pointers and does nothing once the icon or the module is
    // gone. weak_from_this needs the module to be owned by a shared_ptr, otherwise taps have no
    // effect.
    std::weak_ptr<eng::Group> weak = g;
    std::weak_ptr<forest_mining> self = weak_from_this();
    newButtonFromElement({.btn = g,
                          .onRelease =
                              [weak, self](const eng::TouchEvent&) {
                                  auto me = self.lock();
                                  if (auto icon = weak.lock(); me && icon) me->tap(icon);
                              },
                          .clickScale = 1});
    return g;
}

void forest_mining::tap(const std::shared_ptr<eng::Group>& icon) {
    auto it = std::find(list_icons.begin(), list_icons.end(), icon);
    // An icon already taken is no longer in the list, so a second tap during its fade pays
    // nothing.
    if (it == list_icons.end()) return;
    if (auto b = getPressButton(*icon)) b->disableClick = true;
    json& list = record()["list"];
    // The icons are the list's last entries (older ones beyond the shown slots are not drawn).
    const size_t hidden = list.size() > list_icons.size() ? list.size() - list_icons.size() : 0;
    // With 14 saved finds and 12 icons, hidden is 2, and a tap on the icon at position 3 takes
    // saved entry 5. Both lists then lose one entry, so hidden stays 2 for the next tap.
    const size_t index = size_t(it - list_icons.begin()) + hidden;
    list_icons.erase(it);
    std::string type = "candy";
    if (index < list.size()) {
        if (list[index].is_object() && list[index]["type"].is_string())
            type = list[index]["type"].get<std::string>();
        list.erase(index);
    }
    // The reward starts from the middle of the icon's bounds, taken before the icon fades or is
    // removed.
    const eng::Bounds b = icon->contentBounds();
    const double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
    if (type == "ruby") {
        if (auto* tokens = reach(R().object_reward))
            tokens->fly_ruby({.x = cx, .y = cy, .count = 2});
        pushEventPlayer("forest: find 2 ruby");
    } else if (type == "seed") {
        if (auto* tokens = reach(R().object_reward))
            tokens->fly_seed({.x = cx, .y = cy, .count = 1});
        pushEventPlayer("forest: find 1 seed");
    } else {
        // 0.6 of the tree reward, in 18 candies.
        if (auto* candies = reach(R().bobsreward))
            candies->pushBobsRewards(
                {.value = currencyconvertor::mult_str_to_num(catalogue().getReward(), 0.6),
                 .type = "subscibe",
                 .count = 18,
                 .x = cx,
                 .y = cy});
        pushEventPlayer("forest: find candy");
    }
    eng::killPoint("claim:find");
    // The icon left list_icons above, so the fade only concerns the display; without an engine
    // there is nothing to run it and the icon goes at once.
    if (eng::Engine::exists()) {
        eng::TransitionParams p;
        p.time = 200;
        p.props.alpha = 0.0;
        p.onComplete = [](eng::DisplayObject* o) {
            if (o) o->removeSelf();
        };
        eng::Engine::current().transitions().to(icon, std::move(p));
    } else {
        icon->removeSelf();
    }
}

}  // namespace ql
