#include "game/controlegg.h"

#include "engine/core/log.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/inventory.h"
#include "game/sfx.h"
#include "game/toolkit_support.h"

namespace ql {

using nlohmann::json;

namespace {

std::string colourOf(const std::string& eggName) {
    if (!R().constdata) return "non";
    for (const auto& row : R().constdata->eggs) {
        if (row.name != eggName || !row.button.pok_type) continue;
        if (const PokType* t = R().constdata->findPokType(*row.button.pok_type)) return t->color;
    }
    return "non";
}

void sound(const std::string& id) {
    if (R().sfx) R().sfx->newQueue({{.snd = id}});
}

}  // namespace

json& controlegg::settings() const { return settings_ ? *settings_ : own_; }

void controlegg::init(std::weak_ptr<eng::Group> group, json& settings) {
    group_ = std::move(group);
    settings_ = &settings;
    if (!settings.contains("eggs") || !settings["eggs"].is_array())
        settings["eggs"] = json::array({{{"x", 16}, {"y", 25}, {"egg", "pok1"}}});
    for (const auto& r : settings["eggs"])
        if (auto e = createEgg(r)) listeggs.push_back(e);
    if (settings.contains("neweggs") && settings["neweggs"].is_array()) {
        for (const auto& r : settings["neweggs"]) {
            auto e = createEgg(r);
            if (!e) continue;
            listneweggs.push_back(e);
            if (links_.tutorialEvent) links_.tutorialEvent({{"type", "open_new_egg"}});
        }
    }
    current_pos = tk::random(1, 8);
}

EggPtr controlegg::createEgg(const json& record) {
    if (!record.is_object() || !record.value("x", json()).is_number() ||
        !record.value("y", json()).is_number() || !record.value("egg", json()).is_string()) {
        eng::log("controlegg: a damaged egg record is skipped: " + record.dump());
        return nullptr;
    }
    const std::string type = record["egg"];
    const PokType* pok = R().constdata ? R().constdata->findPokType(type) : nullptr;
    if (R().constdata && !pok) {
        eng::log("controlegg: unknown buddy type '" + type + "', the egg is skipped");
        return nullptr;
    }
    auto egg = std::make_shared<EggObject>();
    egg->params = record;
    auto layer = group_.lock();
    egg->group = eng::newGroup(layer.get());
    if (pok && R().ih && R().loadsheets) {
        R().ih->findInSheets("pok_shad", *R().loadsheets, 0, -8, egg->group.get());
        if (auto img = R().ih->findInSheets(pok->egg, *R().loadsheets, 0, 0, egg->group.get()))
            img->y = -img->height() / 2;
    }
    const eng::Point at = links_.cellPoint ? links_.cellPoint(record["x"], record["y"])
                                           : eng::Point{record["x"].get<double>() * 18,
                                                        record["y"].get<double>() * 18};
    std::weak_ptr<controlegg> self = weak_from_this();
    std::weak_ptr<EggObject> weak = egg;
    newButtonFromElement({.btn = egg->group,
                          .onRelease =
                              [self, weak](const eng::TouchEvent&) {
                                  auto me = self.lock();
                                  auto e = weak.lock();
                                  if (me && e) me->crackEgg(e);
                              },
                          .clickScale = 1});
    // Placed after the button is made, which re-anchors the group.
    egg->group->x = at.x;
    egg->group->y = at.y;
    egg->sortY = at.y;
    return egg;
}

void controlegg::crackEgg(const EggPtr& egg) {
    sound("clickEgg_4");
    if (--egg->crack > 0) return;
    sound("upPok");
    find_and_remove(listeggs, egg);
    find_and_remove(listneweggs, egg);
    const std::string type = egg->params.value("egg", "");
    if (links_.hatch) links_.hatch(type, {egg->group->x, egg->group->y});
    R().haptics.vibrate("light");
    const PokType* pok = R().constdata ? R().constdata->findPokType(type) : nullptr;
    if (links_.pushEventPlayer)
        links_.pushEventPlayer("pip: breakegg " + (pok ? pok->color : std::string("non")), {});
    if (pok) {
        json& seen = tolerant::objectAt(settings(), "new_egg");
        if (!tolerant::truthy(seen.value(pok->egg, json()))) seen[pok->egg] = true;
    }
    removeSelf(egg->group);
    if (links_.tutorialEvent) links_.tutorialEvent({{"type", "crackegg"}});
}

std::pair<int, int> controlegg::nextPosition() {
    current_pos = current_pos >= 8 ? 1 : current_pos + 1;
    return arrayPosition[size_t(current_pos - 1)];
}

bool controlegg::purjase(const json& item, std::optional<eng::Point> drop) {
    if (!item.is_object() || !item.value("pok_type", json()).is_string()) {
        eng::log("controlegg: an egg item without a buddy type, nothing placed");
        return false;
    }
    const std::string name = item.value("name", "");
    const std::string type = item["pok_type"];
    if (R().constdata && !R().constdata->findPokType(type)) {
        eng::log("controlegg: unknown buddy type '" + type + "', nothing placed");
        return false;
    }
    std::pair<int, int> cell;
    if (drop) {
        auto c = links_.nearestFreeCell ? links_.nearestFreeCell(drop->x, drop->y) : std::nullopt;
        if (!c) return false;
        cell = *c;
    } else {
        cell = nextPosition();
    }
    const std::string colour = colourOf(name);
    const int live = links_.liveBuddies ? links_.liveBuddies() : 0;
    const int cap = settings().value("maxEggs", json(10)).is_number()
                        ? settings().value("maxEggs", json(10)).get<int>()
                        : 10;
    if (live + int(listeggs.size()) >= cap) {
        if (links_.showText) links_.showText("maxBird");
        if (links_.hideBotMenu) links_.hideBotMenu();
        return false;
    }
    const json price = item.value("price", json());
    json& unique = tolerant::objectAt(settings(), "consumable_eggs");
    if (!price.is_null()) {
        const json* free = R().inventory ? R().inventory->getItemValue("free_pip") : nullptr;
        if (free && free->is_number() && free->get<double>() > 0) {
            R().inventory->setItemValue("free_pip", free->get<double>() - 1);
            if (links_.offFree) links_.offFree();
            if (links_.pushEventPlayer) links_.pushEventPlayer("menu: buy free pip " + colour, {});
        } else if (R().controlmoney && R().controlmoney->isThereMoreCandy(price)) {
            R().controlmoney->sub_bobs(price);
            if (links_.pushEventPlayer)
                links_.pushEventPlayer("menu: buy candy pip " + colour, {{"priceCandy", price}});
        } else {
            return false;
        }
    } else if (unique.value(name, json()).is_number() && unique[name].get<int>() > 0) {
        const int left = unique[name].get<int>() - 1;
        if (links_.pushEventPlayer)
            links_.pushEventPlayer("menu: buy unic pip " + colour, {{"value", left}});
        if (left <= 0) {
            unique.erase(name);
            if (links_.removeStripItem) links_.removeStripItem(type);
        } else {
            unique[name] = left;
            if (links_.updateStripText) links_.updateStripText(name, left);
        }
    } else {
        // Neither a price nor an owned count: such an item must not hatch for free.
        eng::log("controlegg: egg item '" + name + "' has no price and no owned count, refused");
        return false;
    }
    sound("putall");
    if (auto e = createEgg({{"x", cell.first}, {"y", cell.second}, {"egg", type}}))
        listeggs.push_back(e);
    if (links_.tutorialEvent) links_.tutorialEvent({{"type", "out_egg"}});
    R().designAnalytics.logDesign({{"event", "Spend:candy:consumables:" + name}});
    R().analyticsLog.logEvent("spendbuy_candy_consumables_" + name);
    return true;
}

bool controlegg::fell_out_egg(const std::string& eggId, double x, double y) {
    auto type = R().constdata ? R().constdata->eggToName(eggId) : std::nullopt;
    if (!type) {
        eng::log("controlegg: unknown egg id '" + eggId + "', no egg dropped");
        return false;
    }
    auto c = links_.nearestFreeCell ? links_.nearestFreeCell(x, y)
                                    : std::optional<std::pair<int, int>>{{1, 1}};
    if (!c) return false;
    auto e = createEgg({{"x", c->first}, {"y", c->second}, {"egg", *type}});
    if (!e) return false;
    listeggs.push_back(e);
    return true;
}

void controlegg::blink_eggs() {
    for (auto* list : {&listeggs, &listneweggs}) {
        for (auto& e : *list) {
            auto c = links_.randomFreeCell ? links_.randomFreeCell() : std::nullopt;
            if (!c) continue;
            const eng::Point at = links_.cellPoint ? links_.cellPoint(c->first, c->second)
                                                   : eng::Point{c->first * 18.0, c->second * 18.0};
            e->group->x = at.x;
            e->group->y = at.y;
            e->sortY = at.y;
            // The record follows the egg, so a reload finds it where it now lies.
            e->params["x"] = c->first;
            e->params["y"] = c->second;
            e->group->alpha = 1;
        }
    }
}

json controlegg::records() const {
    json out = json::array();
    for (const auto& e : listeggs) out.push_back(e->params);
    return out;
}

json controlegg::newRecords() const {
    json out = json::array();
    for (const auto& e : listneweggs) out.push_back(e->params);
    return out;
}

}  // namespace ql
