#pragma once
// How a module reaches another: through the registry, calling the other's own method at the call
// site, so the compiler checks the call and go-to-definition follows it:
//
//     if (auto* m = reach(R().missions)) m->checkActive(record);
//
// A slot can be empty (a module the build or the test leaves out, a scene not built yet). Then the
// call is skipped, and the first miss of each slot in a registry is logged, naming the module, so
// an unjoined seam is never silent. Nothing stands in for a missing module.
//
// The needs nearly every module shares come from here too, each from one place: the settings
// record, the catalogue, the inventory, the device clock, the random source, the window queue,
// player events, sounds and haptics.

#include <cstdint>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "engine/io/json_fwd.h"
#include "game/ql.h"

namespace ql {

class constdata;

namespace detail {
// The unqualified name of T, from the compiler's own spelling of this function.
template <class T>
constexpr std::string_view typeName() {
    std::string_view s = __PRETTY_FUNCTION__;
    const auto from = s.find("T = ");
    if (from == std::string_view::npos) return "module";
    s.remove_prefix(from + 4);
    s = s.substr(0, s.find_first_of(";]"));
    if (const auto colons = s.rfind("::"); colons != std::string_view::npos)
        s.remove_prefix(colons + 2);
    // A slot typed by a module's interface is named as the module.
    if (s.size() > 3 && s.ends_with("Api")) s.remove_suffix(3);
    return s;
}

// Logs "registry: <name> is absent; its calls are skipped" once per registry and name.
void logAbsent(std::string_view name);
}  // namespace detail

// The module of a registry slot, or null (logged once) when the slot is empty.
template <class T>
T* reach(const std::shared_ptr<T>& slot) {
    if (slot) return slot.get();
    detail::logAbsent(detail::typeName<T>());
    return nullptr;
}

// The saved settings record (globdata's). Without a game data module (a test of one module) the
// registry's own record, which nothing saves; the first such use is logged.
nlohmann::json& gameSettings();

// The catalogue of authored data. Without one in the registry, an empty catalogue the registry
// keeps (no rows: every lookup finds nothing); the first such use is logged.
constdata& catalogue();

// An inventory value ("skip_time", "ruby", ...) as a number; 0 when absent or not a number.
double inventoryNumber(const std::string& key);

// The device clock: whole seconds since the epoch, and milliseconds of the engine's clock.
std::int64_t deviceSeconds();
double deviceMillis();

// The game's random source: a whole number in [lo, hi], both included. A test scripts the draws by
// setting the registry's `randomDraw`; the game leaves it empty and draws from the generator.
int randomBetween(int lo, int hi);

// The device clock's local time.
std::tm deviceLocalTime();

// The window queue: an automatic window after the others ("appendEnd"), one asked for by the
// player ahead of them ("appendStart"), and whether nothing waits or shows.
void queueWindow(const std::string& id);
void openWindow(const std::string& id);
bool windowQueueEmpty();

// A sound of the catalogue, now; a vibration ("light", "medium", "heavy").
void playSound(const std::string& id);
void haptic(const std::string& strength);

// A random whole number in [lo, hi] when there is a choice; `lo` without a draw (scripted or
// not) when hi <= lo.
int randomPick(int lo, int hi);

}  // namespace ql
