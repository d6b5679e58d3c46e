/*
 * Turns registry slots into plain calls that work even when a module is missing. Each helper looks
 * its module up at the moment of the call, so a changed registry takes effect at once, and falls
 * back to a neutral result when the slot is empty. The clock helpers depend on the engine instead
 * and give zero values until one exists.
 */
#include "game/reach.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/sfx.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"

namespace ql {

namespace detail {
void logAbsent(std::string_view name) {
    // `second` is true only when the name is new to the set.
    if (R().absentLogged.insert(std::string(name)).second)
        eng::log("registry: " + std::string(name) + " is absent; its calls are skipped");
}
}  // namespace detail

nlohmann::json& gameSettings() {
    if (auto* gd = reach(R().GD)) return gd->settings;
    return *R().unsavedSettings;
}

constdata& catalogue() {
    if (auto* cd = reach(R().constdata)) return *cd;
    auto& r = R();
    // Built on first need and kept by the registry, so the returned reference stays valid after
    // this call.
    if (!r.emptyCatalogue) r.emptyCatalogue = std::make_shared<constdata>();
    return *r.emptyCatalogue;
}

double inventoryNumber(const std::string& key) {
    auto* inv = reach(R().inventory);
    if (!inv) return 0;
    const auto* v = inv->getItemValue(key);
    return v && v->is_number() ? v->get<double>() : 0;
}

std::int64_t deviceSeconds() {
    return eng::Engine::exists() ? static_cast<std::int64_t>(eng::Engine::current().clock().now())
                                 : 0;
}

double deviceMillis() {
    return eng::Engine::exists() ? eng::Engine::current().clock().millis() : 0;
}

int randomBetween(int lo, int hi) {
    // Both std::clamp and the distribution need lo <= hi. A scripted draw of 9 for [1, 6] comes
    // back as 6.
    if (hi < lo) return lo;
    if (const auto& scripted = R().randomDraw) return std::clamp(scripted(lo, hi), lo, hi);
    return std::uniform_int_distribution<int>(lo, hi)(rng());
}

std::tm deviceLocalTime() {
    return eng::Engine::exists() ? eng::Engine::current().clock().localTime() : std::tm{};
}

void queueWindow(const std::string& id) {
    if (auto* w = reach(R().watchdog)) w->appendEnd(controlwidget::entry(id));
}

void openWindow(const std::string& id) {
    if (auto* w = reach(R().watchdog)) w->appendStart(controlwidget::entry(id));
}

bool windowQueueEmpty() {
    auto* w = reach(R().watchdog);
    // A missing watchdog counts as an empty queue, so a caller waiting for quiet is not held up.
    return !w || w->data.empty();
}

void playSound(const std::string& id) {
    if (auto* s = reach(R().sfx)) s->newQueue({{.snd = id}});
}

void haptic(const std::string& strength) { R().haptics.vibrate(strength); }

int randomPick(int lo, int hi) { return hi <= lo ? lo : randomBetween(lo, hi); }

}  // namespace ql
