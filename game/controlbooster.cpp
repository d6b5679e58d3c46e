/*
 * Grants, runs, ends and spends boosters. Grants arrive through the "booster" signal. A counted
 * booster is stored in the inventory as a plain number, a timed one as an object with "active" and
 * "sec", its end in clock seconds. The inventory is the lasting record, while `list` mirrors the
 * running timed ones for the expiry check, the remaining-time text and the icon row, so both must
 * change together. init has to run at scene start: it rebuilds `list` from the inventory and
 * starts the check that ends boosters. A drop from the HUD strip goes to the field first, and only
 * a successful one is spent, through "use_booster".
 */
#include "game/controlbooster.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/wishbuddy.h"
#include "game/controlmoney.h"
#include "game/controlslots.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_layout.h"
#include "game/imghelper_time.h"
#include "game/interface.h"
#include "game/inventory.h"
#include "game/modules.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/scrollmenu.h"
#include "game/seedling.h"

namespace ql {

namespace {

eng::Transitions& transitions() { return eng::Engine::current().transitions(); }

// Tells an active timed record from a missing value, a counted number or an ended record. The end
// time is not looked at, so a record whose time has passed still counts until init or end rewrites
// it.
bool isTimedValue(const eng::Json* v) {
    return v && v->is_object() && v->value("active", false) == true;
}

std::shared_ptr<itemStrip> boosterStrip() {
    auto* hud = reach(R().interface);
    return hud ? hud->strip("booster") : nullptr;
}

// The booster strip shows the new count of a counted booster.
void showCount(const std::string& id, int n) {
    if (auto strip = boosterStrip(); strip && strip->sm)
        strip->sm->updateText(id, std::to_string(n));
}

}  // namespace

controlbooster::controlbooster(BoosterLinks links) : links_(std::move(links)) {}

// ---------------------------------------------------------------- links or the registry

const std::vector<BoosterRow>& controlbooster::rows() const { return catalogue().booster; }

const eng::Json* controlbooster::item(const std::string& id) const {
    auto* inv = reach(R().inventory);
    return inv ? inv->getItemValue(id) : nullptr;
}

// Without a reachable inventory the write is dropped silently.
void controlbooster::setItem(const std::string& id, eng::Json v) {
    if (auto* inv = reach(R().inventory)) inv->setItemValue(id, std::move(v));
}

int controlbooster::count(const std::string& id) const {
    const eng::Json* v = item(id);
    return savedInt(v, "inventory." + id, 0, kSavedCountMax, 0);
}

// Reads `list`, not the inventory, so a saved active record counts as running only after init has
// loaded it.
bool controlbooster::running(const std::string& id) const {
    return std::any_of(list.begin(), list.end(), [&](const Running& r) { return r.name == id; });
}

// ---------------------------------------------------------------- signals

void controlbooster::registerSignals(controlslots& slots) {
    // The handlers capture a bare `this` and do not keep the controller alive. The weak copy of
    // alive_ lets them find out that it is gone before they touch it.
    std::weak_ptr<bool> alive = alive_;
    slots.append("booster", [this, alive](const SignalEvent& e) {
        if (ownerAlive(alive)) onBooster(e.params);
    });
    slots.append("use_booster", [this, alive](const SignalEvent& e) {
        if (ownerAlive(alive)) onUseBooster(e.params);
    });
}

// The order of the tests decides the kind of grant: the three fixed products first, then ids in
// uses_booster as counted stock, and everything else as a timed booster, which needs a numeric
// "hour".
void controlbooster::onBooster(const eng::Json& params) {
    if (!params.is_object() || !params.contains("product") || !params["product"].is_string()) {
        eng::log("booster: a grant without a product is ignored: " + params.dump());
        return;
    }
    const std::string product = params["product"].get<std::string>();
    auto number = [&](const char* key) -> std::optional<double> {
        const auto it = params.find(key);
        if (it == params.end() || !it->is_number()) return std::nullopt;
        return it->get<double>();
    };
    if (product == "bonus") {
        // The bonus doubles the balance.
        if (auto* money = reach(R().controlmoney)) money->add_bobs(money->candybobs.full);
        return;
    }
    if (product == "exchange") {
        const eng::Json reward = params.value("reward", eng::Json());
        if (auto* money = reach(R().controlmoney)) money->add_bobs(reward);
        return;
    }
    if (product == "seedling") {
        const int n = savedInt(params, "count", "seedling grant count", 0, kSavedCountMax, 0);
        if (auto* seeds = reach(R().seedling)) seeds->append_seedlings(n);
        return;
    }
    if (uses_booster.count(product)) {
        // The grant adds to the stock: 3 held and a count of 2 store 5.
        const int n =
            count(product) + savedInt(params, "count", "booster grant count", 0, kSavedCountMax, 0);
        setItem(product, n);
        showCount(product, n);
        return;
    }
    const auto hour = number("hour");
    if (!hour) {
        eng::log("booster: a grant of \"" + product + "\" without hours is ignored");
        return;
    }
    grantTimed(product, *hour);
}

void controlbooster::grantTimed(const std::string& id, double hour) {
    // Fractions of an hour are allowed: 0.5 gives 1800 seconds.
    const auto seconds = static_cast<std::int64_t>(std::llround(hour * 3600));
    if (const eng::Json* v = item(id); isTimedValue(v)) {
        // An extension counts from the stored end, not from now, so the time left is kept: an end
        // of 10000 plus half an hour becomes 11800.
        const auto end = static_cast<std::int64_t>((*v).value("sec", 0.0)) + seconds;
        setItem(id, {{"active", true}, {"sec", end}});
        // The extension is written at once, and with it the balances as they are now: the shop
        // has already taken its rubies, and a file that kept the extension but not the spend would
        // hand them back after a crash.
        if (auto* inv = reach(R().inventory)) {
            if (auto* money = reach(R().controlmoney)) {
                inv->setItemValue("candys", money->candybobs.full);
                inv->setItemValue("rubies", money->rubies);
            }
            inv->saveItems();
        }
        // The running entry must get the new end too, or checkBooster would stop the booster at
        // the old time. start is not called again, as the effect is already on.
        for (auto& r : list)
            if (r.name == id) r.sec = end;
    } else {
        // A product stands in the catalogue once per shop row; its start runs once.
        const auto& all = rows();
        const auto row = std::find_if(all.begin(), all.end(),
                                      [&](const BoosterRow& r) { return r.product == id; });
        // Without a row nothing is written to the inventory or `list`, so an unknown product that
        // came with hours leaves only a log line.
        if (row == all.end()) {
            eng::log("booster: \"" + id + "\" has no catalogue row and does not start");
        } else {
            // A fresh start counts from the current clock; the "sec" of an earlier, ended record
            // plays no part.
            const std::int64_t end = deviceSeconds() + seconds;
            setItem(id, {{"active", true}, {"sec", end}});
            list.push_back({id, row->icon_game.value_or(""), end});
            start(id);
        }
    }
    reDrawIcoBoster();
}

// Lowers the stock by the given count, so 4 held and a count of 1 store 3, then updates the strip.
// Ids outside uses_booster are ignored, which keeps a timed record from being overwritten with a
// number.
void controlbooster::onUseBooster(const eng::Json& params) {
    if (!params.is_object() || !params.contains("product") || !params["product"].is_string())
        return;
    const std::string id = params["product"].get<std::string>();
    if (!uses_booster.count(id)) return;
    const int by = savedInt(params, "count", "booster use count", 0, kSavedCountMax, 0);
    const int n = count(id) - by;
    setItem(id, n);
    showCount(id, n);
    pushEventPlayer("game: using booster " + id);
}

void controlbooster::spend(const std::string& id) {
    // Going through the bus lets other listeners of "use_booster" hear of the spend as well. The
    // stock then drops through this controller's own handler, so registerSignals must have run;
    // the direct call serves only when there is no bus.
    if (R().controlslots)
        R().controlslots->call("use_booster", {{"product", id}, {"count", 1}});
    else
        onUseBooster({{"product", id}, {"count", 1}});
}

// ---------------------------------------------------------------- start and end

void controlbooster::start(const std::string& id) {
    // Switches on the effect alone; the caller has already dealt with `list` and the inventory.
    // Ids not named here run with just their record and icon.
    if (id == "booster_x2") booster_x2 = 2;
    if (id == "autopovar") autofeeder();
    if (id == "superfinder") quest_booster = 3;
}

void controlbooster::end(const std::string& id) {
    // Marking the record inactive keeps the next init from starting it again. The entry in `list`
    // is not touched here, checkBooster removes it first.
    setItem(id, {{"active", false}, {"sec", 0}});
    if (id == "booster_x2") booster_x2.reset();
    if (id == "autopovar") {
        // The feeder re-arms itself after each pass, so its pending timer has to be removed to
        // stop the chain.
        timer_remove(timer_autofeeder);
        timer_autofeeder.reset();
    }
    if (id == "superfinder") quest_booster = 1;
}

// ---------------------------------------------------------------- scene start

void controlbooster::init(const InitParams& params) {
    sheets_ = params.sheets;
    list.clear();
    icons.clear();
    timer_autofeeder.reset();
    std::set<std::string> seen;
    for (const auto& row : rows()) {
        // The catalogue can hold several rows for one product. Without `seen`, an active booster
        // with two rows would get two entries and two icons.
        if (row.type != "onTime" || !seen.insert(row.product).second) continue;
        const eng::Json* v = item(row.product);
        if (!isTimedValue(v)) continue;
        const auto sec = static_cast<std::int64_t>(v->value("sec", 0.0));
        // A booster that ran out while the game was closed is written off without being started.
        // One that ends exactly now counts as run out.
        if (deviceSeconds() < sec) {
            list.push_back({row.product, row.icon_game.value_or(""), sec});
            start(row.product);
        } else {
            setItem(row.product, {{"active", false}, {"sec", 0}});
        }
    }
    // Without a group no row is created, and drawIcoBoster returns at once while bosterGroup is
    // null; the boosters themselves still run.
    if (params.group) {
        bosterGroup = eng::newGroup(params.group.get());
        bosterGroup->name = "bosterGroup";
        bosterGroup->y = kRowTop;
    }
    drawIcoBoster();
    std::weak_ptr<bool> alive = alive_;
    timerCheck = timer_add(alive, kCheckMs, [this] { checkBooster(); });
}

// Ends the boosters whose time has passed and re-arms itself for the next check. The whole pass
// uses one clock reading, and the row is redrawn once however many ended.
void controlbooster::checkBooster() {
    bool any = false;
    const auto t = deviceSeconds();
    // Walking from the back makes erasing harmless to the index: with three entries, erasing index
    // 1 moves the old index 2 down, which was already checked, and the loop goes on to 0.
    for (size_t i = list.size(); i-- > 0;) {
        if (t > list[i].sec) {
            // The name is copied because erasing destroys the entry before end needs it.
            const std::string id = list[i].name;
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            end(id);
            any = true;
        }
    }
    if (any) reDrawIcoBoster();
    std::weak_ptr<bool> alive = alive_;
    timerCheck = timer_add(alive, kCheckMs, [this] { checkBooster(); });
}

// With an end of 5000 and a clock of 1339, 3661 seconds go to generateTextTime.
std::optional<std::string> controlbooster::getTime(const std::string& id) const {
    for (const auto& r : list)
        if (r.name == id) return generateTextTime(static_cast<double>(r.sec - deviceSeconds()), 3);
    return std::nullopt;
}

// ---------------------------------------------------------------- icon row

void controlbooster::drawIcoBoster() {
    if (!bosterGroup) return;
    for (auto& icon : icons) {
        // An old icon may still be moving, so its transition is cancelled before the icon leaves
        // the display.
        transitions().cancel(icon.get());
        icon->removeSelf();
    }
    icons.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        std::shared_ptr<eng::DisplayObject> icon;
        if (sheets_ && R().ih)
            icon = R().ih->findInSheets(list[i].icon, *sheets_, 0, 0, bosterGroup.get());
        // A plain square stands in when there are no sheets, no image helper or no matching
        // picture, so `icons` keeps one entry per running booster.
        if (!icon) icon = eng::newRect(bosterGroup.get(), -30, -30, 60, 60);
        icon->name = list[i].icon;
        icon->anchorX = icon->anchorY = 0.5;
        icon->x = static_cast<double>(i) * kIconPitch;
        icon->y = 0;
        icon->xScale = icon->yScale = 0.1;
        icon->isVisible = false;
        // The icons pop up one after another: the first starts at 200 ms, the second at 400 ms,
        // just as the first finishes. Each stays hidden until its own start, or it would show as a
        // tiny picture while waiting.
        transitions().to(icon, {.time = 200,
                                .delay = 200.0 * static_cast<double>(i + 1),
                                .props = {.xScale = 1, .yScale = 1},
                                .onStart = [](eng::DisplayObject* o) {
                                    if (o) o->isVisible = true;
                                }});
        icons.push_back(icon);
    }
    // The test also guards the unsigned size() - 1, which would wrap on an empty row. Width is
    // measured between icon centres: three icons span 136, so on a screen 768 wide the row starts
    // at 316 and the icons sit at 316, 384 and 452.
    if (!icons.empty()) {
        // Centred on the screen by the row's own width, at full size.
        const double width = static_cast<double>(icons.size() - 1) * kIconPitch;
        const double centre =
            eng::Engine::exists() ? eng::Engine::current().screen().contentWidth / 2 : 0;
        bosterGroup->x = centre - width / 2;
    }
}

void controlbooster::reDrawIcoBoster() {
    // Removing a redraw that is still waiting makes several requests in quick succession end in
    // one draw.
    timer_remove(timerRedraw);
    timerRedraw.reset();
    std::weak_ptr<bool> alive = alive_;
    if (icons.empty()) {
        timerRedraw = timer_add(alive, 500, [this] { drawIcoBoster(); });
        return;
    }
    const size_t n = icons.size();
    for (size_t i = 0; i < n; ++i) {
        auto& icon = icons[i];
        transitions().cancel(icon.get());
        // Only the last icon's completion schedules the draw, since it starts latest. With three
        // icons the shrinking starts at 100, 200 and 300 ms, ends at 400, and the new row is drawn
        // at 900.
        const bool last = i + 1 == n;
        transitions().to(icon, {.time = 100,
                                .delay = 100.0 * static_cast<double>(i + 1),
                                .props = {.xScale = 0.1, .yScale = 0.1},
                                .onComplete = [this, alive, last](eng::DisplayObject* o) {
                                    if (o) o->isVisible = false;
                                    if (!last || !ownerAlive(alive)) return;
                                    timerRedraw =
                                        timer_add(alive, 500, [this] { drawIcoBoster(); });
                                }});
    }
}

// ---------------------------------------------------------------- auto-feeder

void controlbooster::autofeeder() {
    // start calls this directly while the timer calls it too; removing the pending timer first
    // keeps a single chain of passes.
    timer_remove(timer_autofeeder);
    const int last = catalogue().getLastFood();
    // Without a field the pass does nothing but still re-arms, so feeding begins once bind
    // supplies one.
    if (links_.field) {
        for (const auto& b : links_.field->hungryBuddies()) {
            // Wishes look like "food_7", and the number after the underscore is compared with the
            // last food of the catalogue. A wish without an underscore, or whose number std::stoi
            // rejects by throwing, skips that buddy only.
            if (b.wish.rfind("food", 0) != 0) continue;
            const auto us = b.wish.find('_');
            if (us == std::string::npos) continue;
            int number = 0;
            try {
                number = std::stoi(b.wish.substr(us + 1));
            } catch (const std::exception&) {
                continue;
            }
            // A pile that still has room already serves this wish, so the pass moves on to the
            // next buddy.
            if (number > last || links_.field->pileWithRoom(b.wish)) continue;
            if (b.flyFood) b.flyFood(b.wish);
            break;  // one pile a pass
        }
    }
    std::weak_ptr<bool> alive = alive_;
    timer_autofeeder = timer_add(alive, kAutofeederMs, [this] { autofeeder(); });
}

// ---------------------------------------------------------------- drops

void controlbooster::purjaseBooster(const hudItem& item) {
    const std::string& id = item.params.name;
    // The drop point is the centre of the bounds when they are known, otherwise the given point,
    // otherwise the origin: bounds of 100 to 160 by 200 to 260 give (130, 230).
    eng::Point at = item.at.value_or(eng::Point{0, 0});
    if (item.bounds)
        at = {(item.bounds->xMin + item.bounds->xMax) / 2,
              (item.bounds->yMin + item.bounds->yMax) / 2};
    const std::string picture = item.params.icon.value_or(id);
    bool used = false;
    // "skipads" is in uses_booster but has no drop action, so dropping it leaves `used` false and
    // spends nothing.
    if (uses_booster.count(id) && links_.field) {
        if (id == "boost_hat") used = links_.field->dressHat(at, picture);
        if (id == "boost_seeker") used = links_.field->markSeeker(at);
        if (id == "skip_time") used = links_.field->skipTime(at);
        if (id == "boost_berry") used = links_.field->feedBerry(at, picture);
    }
    if (used) spend(id);
    // Runs after the spend, and also when the drop missed.
    if (auto strip = boosterStrip()) strip->checkPrice(true);
}

// ---------------------------------------------------------------- the registry's meadow

namespace {

// Carries out the drops through the registry, looked up anew on each call. An operation that finds
// no manager or no target answers false, so the controller keeps the booster.
class registryField : public boosterField {
public:
    std::vector<Hungry> hungryBuddies() override {
        // The empty list means autofeeder finds nobody to feed and pileWithRoom is not asked.
        once("food flights");
        return {};
    }
    bool pileWithRoom(const std::string&) override { return false; }
    bool dressHat(eng::Point at, const std::string& picture) override {
        auto* w = wishes();
        if (!w) return false;
        auto b = w->getPipToDressCloth(at.x, at.y, picture, "hat_1");
        if (!b) return false;
        b->params.quest = BuddyQuest{};  // the cloth wish is met
        b->useAction("dress", {.view = "hat_1", .img = picture});
        return true;
    }
    bool markSeeker(eng::Point at) override {
        auto* w = wishes();
        if (!w) return false;
        auto b = w->getNearPipToBlocker(at.x, at.y);
        if (!b) return false;
        b->params.boost_seeker = true;
        return true;
    }
    bool skipTime(eng::Point at) override {
        return R().modules && R().modules->getTimeDependentObject(at.x, at.y);
    }
    bool feedBerry(eng::Point, const std::string&) override {
        once("the berry pile");
        return false;
    }

private:
    // Null when there is no buddy manager or its `wishes` is not a wishbuddy.
    static wishbuddy* wishes() {
        auto& m = R().controlbuddy;
        return m ? dynamic_cast<wishbuddy*>(m->wishes.get()) : nullptr;
    }
    void once(const char* what) {
        // insert reports true only for a text not seen before. The auto-feeder asks every 1200 ms
        // and would otherwise fill the log.
        if (said_.insert(what).second)
            eng::log(std::string("booster: ") + what + " need the food controller, not wired yet");
    }
    std::set<std::string> said_;
};

}  // namespace

std::shared_ptr<boosterField> registryBoosterField() { return std::make_shared<registryField>(); }

// The field is set before the signals are registered, so the first signal finds a complete
// controller. The bus handlers do not own it, so the caller has to keep the returned pointer.
// Strip drops are connected only if the HUD exists by now.
std::shared_ptr<controlbooster> makeBoosterController(controlslots& slots) {
    BoosterLinks links;
    links.field = registryBoosterField();
    auto c = std::make_shared<controlbooster>(std::move(links));
    c->registerSignals(slots);
    if (auto& hud = R().interface) hud->links().takers.booster = c;
    return c;
}

}  // namespace ql
