/*
 * Keeps the eggs on the meadow: builds them from saved records, lets taps crack them into buddies,
 * sells new ones and turns the live set back into records. Whatever adds an egg goes through
 * createEgg, which checks the record and builds the display but leaves it to the caller to put the
 * egg into a list. listeggs and listneweggs run side by side, each with a kept list of raw records
 * that found no place. init has to come first, since it sets the layer and fills the lists. An
 * egg's params are its save record, so moving it to another cell must update them.
 */
#include "game/controlegg.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/buddy/controlbuddy.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/controltutorial.h"
#include "game/fieldcells.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/interface.h"
#include "game/inventory.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/scrollmenu.h"
#include "game/sfx.h"
#include "game/smart_finger.h"
#include "game/stategrid.h"
#include "game/toolkit_support.h"
#include "game/views/yasli.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"

namespace ql {

using nlohmann::json;

namespace {

// Goes from the egg's catalogue row to the buddy type its button names and takes that type's
// colour. The answer is "non" when the catalogue, a matching row or the type's entry is missing.
std::string colourOf(const std::string& eggName) {
    if (!R().constdata) return "non";
    for (const auto& row : R().constdata->eggs) {
        if (row.name != eggName || !row.button.pok_type) continue;
        if (const PokType* t = R().constdata->findPokType(*row.button.pok_type)) return t->color;
    }
    return "non";
}

void sound(const std::string& id) {
    if (auto* sfx = reach(R().sfx)) sfx->newQueue({{.snd = id}});
}

// The HUD's egg strip, or null.
std::shared_ptr<itemStrip> eggStrip() {
    auto* hud = reach(R().interface);
    return hud ? hud->strip("eggs") : nullptr;
}

// A tap on an egg: the hint controller ends a running hint and counts idle time anew.
void hintsLookAgain() {
    if (auto* hints = reach(R().smart_finger)) hints->controller();
}

// The social share post of a new buddy type, from the window queue's "newPok" entry; without
// the windows the entry goes, so the queue moves on.
void showPost(const std::string& pipType) {
    if (auto* windows = reach(R().controlwidget))
        windows->open("newPok", {{"pipType", pipType}});
    else if (auto* queue = reach(R().watchdog))
        queue->delete_("newPok");
}

}  // namespace

// Looks through the placed new eggs only; records held back in keptNewEggs_ do not count as
// waiting.
bool controlegg::newEggWaits(const std::string& type) const {
    return std::any_of(listneweggs.begin(), listneweggs.end(), [&](const EggPtr& egg) {
        return egg && egg->params.value("egg", "") == type;
    });
}

void controlegg::init(std::weak_ptr<eng::Group> group) {
    group_ = std::move(group);
    json& settings = gameSettings();
    // A new scene starts from the saved records; the eggs of the last scene went with it.
    listeggs.clear();
    listneweggs.clear();
    // A missing or damaged list is replaced by one starter egg. An empty array is left alone, so a
    // player who has hatched everything gets no new egg just by starting a scene.
    if (!settings.contains("eggs") || !settings["eggs"].is_array())
        settings["eggs"] = json::array({{{"x", 16}, {"y", 25}, {"egg", "pok1"}}});
    // The kept records are collected again from the settings below. Without this reset a second
    // init would hold them twice, and records() would write the duplicates into the save.
    keptEggs_.clear();
    keptNewEggs_.clear();
    // The meadow holds one egg a cell at most; the rest stay in the save as they are.
    const ParamsZone zone;
    const size_t most = size_t(zone.count_x) * size_t(zone.count_y);
    auto capped = [&](const json& list, const char* name) {
        if (list.size() > most)
            eng::log("eggs: " + std::to_string(list.size()) + " saved in \"" + name +
                     "\", more than the " + std::to_string(most) +
                     " cells of the meadow; the first " + std::to_string(most) +
                     " are placed, the others kept in the save as they are");
    };
    capped(settings["eggs"], "eggs");
    for (const auto& r : settings["eggs"]) {
        // Once the meadow is full this stays true, so all later records are kept raw. With 100
        // cells and 130 good records, 100 are placed and 30 kept. A record that createEgg refuses
        // lands in neither list and uses up no place.
        if (listeggs.size() + keptEggs_.size() >= most) {
            keptEggs_.push_back(r);
            continue;
        }
        if (auto e = createEgg(r)) listeggs.push_back(e);
    }
    if (settings.contains("neweggs") && settings["neweggs"].is_array()) {
        capped(settings["neweggs"], "neweggs");
        for (const auto& r : settings["neweggs"]) {
            if (listneweggs.size() + keptNewEggs_.size() >= most) {
                keptNewEggs_.push_back(r);
                continue;
            }
            auto e = createEgg(r);
            if (!e) continue;
            listneweggs.push_back(e);
            // Sent for each restored new egg, so the tutorial hears of a waiting one again at
            // every scene start.
            sendTutorialEvent({{"type", "open_new_egg"}});
        }
    }
    // nextPosition steps before it reads, so a start of 3 hands out the fourth cell first, and a
    // start of 8 the first.
    current_pos = randomBetween(1, 8);
}

// Returns null for a record it cannot use, and otherwise an egg that is shown and depth-sorted but
// in no list yet. Without the catalogue the type goes unchecked and the egg has neither picture
// nor shadow, so code that touches item or shad must test them.
EggPtr controlegg::createEgg(const json& record) {
    // The object test comes first because value() throws on any other JSON type. The type tests
    // make the plain reads of "x", "y" and "egg" further down valid.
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
    // The whole record is kept, so fields this code does not know survive the next save.
    egg->params = record;
    auto layer = group_.lock();
    egg->group = eng::newGroup(layer.get());
    if (pok && R().ih && R().loadsheets) {
        egg->shad = R().ih->findInSheets("pok_shad", *R().loadsheets, 0, 0, egg->group.get());
        egg->item = R().ih->findInSheets(pok->egg, *R().loadsheets, 0, 0, egg->group.get());
    }
    // Anchored at the bottom centre: the picture stands on the group's origin, the shadow's top
    // edge 16 units above the picture's bottom edge.
    // Placed by their own anchors, so what points at the egg's point (the hints' hand) finds it.
    if (egg->item) {
        // The offset cancels the picture's own anchor. A picture 100 wide and 120 high with a
        // centred anchor lands at x 0 and y -60, so it covers -50 to 50 across and ends exactly at
        // the origin's height.
        egg->item->x = (egg->item->anchorX - 0.5) * egg->item->width();
        egg->item->y = (egg->item->anchorY - 1) * egg->item->height();
    }
    double smokeY = 0;
    if (egg->shad) {
        egg->shad->blendMode = eng::BlendMode::Multiply;
        egg->shad->x = (egg->shad->anchorX - 0.5) * egg->shad->width();
        // For a shadow 40 high with a centred anchor this gives y 4, so it reaches from -16 to 24.
        // smokeY is then also 4, which puts the smoke at the shadow's middle whatever its anchor
        // is.
        egg->shad->y = -16 + egg->shad->anchorY * egg->shad->height();
        smokeY = -16 + egg->shad->height() / 2;
        if (egg->item) egg->group->insert(egg->item);
    }
    egg->effect = std::make_shared<fieldSmoke>(egg->group.get(), 0, smokeY);
    const eng::Point at = cellPoint(record["x"], record["y"]);
    std::weak_ptr<controlegg> self = weak_from_this();
    std::weak_ptr<EggObject> weak = egg;
    // The handler holds weak pointers because the egg owns the group the button sits on; a strong
    // one would form a cycle and keep both alive. A tap that comes after the controller or the egg
    // is gone does nothing.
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
    // The sort position is stored twice, on the egg and in the group's fields; blink_eggs has to
    // write both as well.
    egg->sortY = at.y;
    egg->group->fields["sortY"] = at.y;
    addToSort(egg->group);
    return egg;
}

// Adds a bought egg. The egg is in the list before any animation starts, so without an engine or a
// picture it simply stands at its place.
void controlegg::append(const json& record) {
    auto e = createEgg(record);
    if (!e) return;
    listeggs.push_back(e);
    if (!eng::Engine::exists() || !e->item) return;
    // The drop-in: the picture falls from 80 units above its place.
    auto& t = eng::Engine::current().transitions();
    const double y = e->item->y;
    e->item->y = y - 80;
    // Only the picture moves. The group, and with it the shadow and the sort position, is at the
    // final cell from the start.
    t.to(e->item, {.time = 400, .easing = eng::easing::outBounce, .props = {.y = y}});
    std::weak_ptr<EggObject> weak = e;
    timer_add(50, [weak] {
        if (auto egg = weak.lock(); egg && egg->effect) egg->effect->act_effect(800);
    });
}

// One tap takes one from crack, and the egg hatches when it reaches zero: with crack at 3, two
// taps only play the sound and the third goes on. The buddy is placed at the group's current
// position, so the group must still be intact when appendType is called.
void controlegg::crackEgg(const EggPtr& egg) {
    sound("clickEgg_4");
    if (--egg->crack > 0) return;
    sound("upPok");
    // An egg lives in one of the two lists and does not know which, so both are searched.
    find_and_remove(listeggs, egg);
    find_and_remove(listneweggs, egg);
    const std::string type = egg->params.value("egg", "");
    removeFromSort(egg->group);
    if (auto* buddies = reach(R().controlbuddy);
        !buddies || !buddies->appendType(type, {{egg->group->x, egg->group->y}}))
        eng::log("controlegg: no buddy hatched from an egg of '" + type + "'");
    R().haptics.vibrate("light");
    const PokType* pok = R().constdata ? R().constdata->findPokType(type) : nullptr;
    pushEventPlayer("pip: breakegg " + (pok ? pok->color : std::string("non")), {});
    if (pok) {
        // The mark is stored under the type's egg picture and set before the post is queued, so
        // the next hatch of that kind queues nothing. The queued function copies the type, as it
        // may run after the egg has gone.
        json& seen = tolerant::objectAt(gameSettings(), "new_egg");
        if (!tolerant::truthy(seen.value(pok->egg, json()))) {
            seen[pok->egg] = true;
            // The first hatch of a kind shares the new buddy type.
            if (auto* queue = reach(R().watchdog))
                queue->appendEnd({.id = "newPok", .void_ = [type] { showPost(type); }});
        }
    }
    // The group may still be fading or falling; a transition left running would go on changing a
    // group that is being removed.
    if (eng::Engine::exists()) eng::Engine::current().transitions().cancel(egg->group.get());
    hintsLookAgain();
    if (egg->effect) egg->effect->stop();
    removeSelf(egg->group);
    sendTutorialEvent({{"type", "crackegg"}});
}

// Walks a ring of eight fixed cells. current_pos counts from 1, hence the index minus one: after 8
// it becomes 1 and yields the first entry.
std::pair<int, int> controlegg::nextPosition() {
    current_pos = current_pos >= 8 ? 1 : current_pos + 1;
    return arrayPosition[size_t(current_pos - 1)];
}

// Buys and places one egg, and returns true only when both have happened. The type, cell and room
// are checked before anything is paid. As the type is known by then and the record is built here,
// createEgg has no reason to refuse an egg already paid for.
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
        // A dropped egg goes to the free cell nearest the finger, and the purchase is refused if
        // there is none. Without a drop point the ring supplies the cell and moves on even if the
        // purchase fails later.
        auto c = nearestFreeCell(drop->x, drop->y);
        if (!c) return false;
        cell = *c;
    } else {
        cell = nextPosition();
    }
    const std::string colour = colourOf(name);
    auto* buddies = reach(R().controlbuddy);
    const int live = buddies ? int(buddies->listbuddys.size()) : 0;
    const int cap = savedInt(gameSettings(), "maxEggs", "settings.maxEggs", 0, kSavedCountMax, 10);
    // Buddies and ordinary eggs share the limit; eggs in listneweggs are not counted. With a cap
    // of 10, seven buddies and two eggs leave room for one more, while seven and three are
    // refused.
    if (live + int(listeggs.size()) >= cap) {
        // The meadow-full text on the HUD's plate, if it is free, and the strips closed.
        if (auto* hud = reach(R().interface)) {
            if (hud->paneltext && hud->paneltext->state())
                hud->paneltext->show(catalogue().getText({"maxBird"}), 3000);
            hud->hideBotMenu();
        }
        return false;
    }
    const json price = item.value("price", json());
    json& unique = tolerant::objectAt(gameSettings(), "consumable_eggs");
    // The item's price decides the way of paying: with one, a ticket or candy is taken; without
    // one, the egg must come from the owned count stored under its name.
    if (!price.is_null()) {
        // A free-egg ticket pays first.
        if (const double free = inventoryNumber("free_pip"); free > 0) {
            R().inventory->setItemValue("free_pip", free - 1);
            if (auto s = eggStrip(); s && s->sm) s->sm->offFree();
            pushEventPlayer("menu: buy free pip " + colour, {});
        } else if (R().controlmoney && R().controlmoney->isThereMoreCandy(price)) {
            R().controlmoney->sub_bobs(price);
            pushEventPlayer("menu: buy candy pip " + colour, {{"priceCandy", price}});
        } else {
            return false;
        }
    } else if (savedInt(unique, name, "settings.consumable_eggs." + name, 0, kSavedCountMax, 0) >
               0) {
        const int left =
            savedInt(unique, name, "settings.consumable_eggs." + name, 0, kSavedCountMax, 0) - 1;
        pushEventPlayer("menu: buy unic pip " + colour, {{"value", left}});
        // The last owned egg removes the entry itself instead of leaving a zero, and its item
        // leaves the strip. With 3 owned, 2 is stored and shown.
        if (left <= 0) {
            unique.erase(name);
            if (auto s = eggStrip(); s && s->sm) s->sm->removeItem(type);
        } else {
            unique[name] = left;
            if (auto s = eggStrip(); s && s->sm) s->sm->updateText(name, std::to_string(left));
        }
    } else {
        // Neither a price nor an owned count: such an item must not hatch for free.
        eng::log("controlegg: egg item '" + name + "' has no price and no owned count, refused");
        return false;
    }
    sound("putall");
    append({{"x", cell.first}, {"y", cell.second}, {"egg", type}});
    if (auto s = eggStrip()) s->checkPrice(true);
    sendTutorialEvent({{"type", "out_egg"}});
    hintsLookAgain();
    R().designAnalytics.logDesign({{"event", "Spend:candy:consumables:" + name}});
    R().analyticsLog.logEvent("spendbuy_candy_consumables_" + name);
    return true;
}

// Places an egg that costs nothing and is not checked against maxEggs, though it counts towards
// that limit for later purchases. It does not use append because its entrance moves the whole
// group instead of the picture.
bool controlegg::fell_out_egg(const std::string& eggId, double x, double y) {
    auto type = R().constdata ? R().constdata->eggToName(eggId) : std::nullopt;
    if (!type) {
        eng::log("controlegg: unknown egg id '" + eggId + "', no egg dropped");
        return false;
    }
    auto c = nearestFreeCell(x, y);
    if (!c) return false;
    auto e = createEgg({{"x", c->first}, {"y", c->second}, {"egg", *type}});
    if (!e) return false;
    listeggs.push_back(e);
    if (eng::Engine::exists()) {
        // It grows while rising 40 units, then falls 60 and rests 20 below its cell's point.
        auto& t = eng::Engine::current().transitions();
        auto g = e->group;
        const double y = g->y;
        g->xScale = g->yScale = 0.1;
        // For a cell point at y 500 the group climbs to 460 and then settles at 520. sortY and the
        // record keep the values of the cell.
        t.to(g, {.time = 200,
                 .easing = eng::easing::outSine,
                 .props = {.y = y - 40, .xScale = 1.0, .yScale = 1.0},
                 .onComplete = [g, y](eng::DisplayObject*) {
                     eng::Engine::current().transitions().to(
                         g,
                         {.time = 500, .easing = eng::easing::outBounce, .props = {.y = y + 20}});
                 }});
    }
    hintsLookAgain();
    return true;
}

// Fades the eggs out without taking them from the lists or changing their records, so a save made
// meanwhile still holds them. The random delays stagger the fades, and the last one ends about 700
// ms after the call.
void controlegg::hide_eggs() {
    if (!eng::Engine::exists()) return;
    auto& t = eng::Engine::current().transitions();
    for (auto* list : {&listeggs, &listneweggs})
        for (auto& e : *list)
            t.to(e->group,
                 {.time = 200, .delay = double(tk::random(200, 500)), .props = {.alpha = 0.0}});
}

// The counterpart of hide_eggs: moves the eggs to random free cells and fades them in there. The
// position is set at once and only the alpha is animated, so the jump stays unseen if the eggs
// have faded out first.
void controlegg::blink_eggs() {
    for (auto* list : {&listeggs, &listneweggs}) {
        for (auto& e : *list) {
            auto c = randomFreeCell();
            if (!c) continue;
            const eng::Point at = cellPoint(c->first, c->second);
            e->group->x = at.x;
            e->group->y = at.y;
            e->sortY = at.y;
            e->group->fields["sortY"] = at.y;
            // The record follows the egg, so a reload finds it where it now lies.
            e->params["x"] = c->first;
            e->params["y"] = c->second;
            if (eng::Engine::exists())
                eng::Engine::current().transitions().to(
                    e->group,
                    {.time = 200, .delay = double(tk::random(0, 200)), .props = {.alpha = 1.0}});
            else
                e->group->alpha = 1;
        }
    }
}

// Placed eggs come first and kept ones after them, so the next init fills the meadow in that
// order. With 100 cells, 100 placed and 30 kept, two hatches leave 128 records, and the next start
// places the first two kept ones.
json controlegg::records() const {
    json out = json::array();
    for (const auto& e : listeggs) out.push_back(e->params);
    for (const auto& r : keptEggs_) out.push_back(r);
    return out;
}

// Follows the same order as records(), for the list that init reads from "neweggs".
json controlegg::newRecords() const {
    json out = json::array();
    for (const auto& e : listneweggs) out.push_back(e->params);
    for (const auto& r : keptNewEggs_) out.push_back(r);
    return out;
}

}  // namespace ql
