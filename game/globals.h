#pragma once
// The global helpers every module uses: tracked timers that a scene change ends, the ordered
// per-frame listener list and its one dispatcher, sheet descriptors remembered per scene, the
// scene clean-up, the black fade cover, the visible-area offsets, option-record checks, and
// small list and logging helpers. Their state lives in the registry (ql.h).

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/core/timers.h"
#include "engine/display/object.h"
#include "engine/io/json.h"
#include "game/ql.h"

namespace ql {

struct Descriptor;
class ImgHelper;

// The game's random generator, seeded by the start-up from the clock.
std::mt19937& rng();

// True while `owner` lives (and, for a display object, is not removed). Callbacks bound to an
// owner check it first, so a late timer or frame never reaches an object that is gone.
template <class T>
bool ownerAlive(const std::weak_ptr<T>& owner) {
    auto p = owner.lock();
    if (!p) return false;
    if constexpr (std::is_base_of_v<eng::DisplayObject, T>) return !p->removed();
    return true;
}

// --- Tracked timers ------------------------------------------------------------------------

// Calls `listener` after `delayMs`, `count` times (0 or less: until removed). The handle stays in
// the registry's `timers` until its last firing, timer_remove or clean_scene.
eng::TimerPtr timer_add(double delayMs, std::function<void()> listener, int count = 1);
// The same, doing nothing once `owner` is gone.
template <class T>
eng::TimerPtr timer_add(std::weak_ptr<T> owner, double delayMs, std::function<void()> listener,
                        int count = 1) {
    return timer_add(
        delayMs,
        [owner = std::move(owner), fn = std::move(listener)] {
            if (ownerAlive(owner) && fn) fn();
        },
        count);
}
void timer_remove(const eng::TimerPtr& handle);
void cleartimers();

// --- Per-frame listeners -------------------------------------------------------------------

using FrameFn = std::function<void(const eng::FrameEvent&)>;
// Appends a new entry for `fn` and returns it (the handle for remove and find).
EnterFramePtr enterframe_add(FrameFn fn);
// Appends an existing entry again; it is then called once more per frame.
void enterframe_add(const EnterFramePtr& listener);
// A new entry that does nothing once `owner` is gone.
template <class T>
EnterFramePtr enterframe_add(std::weak_ptr<T> owner, FrameFn fn) {
    return enterframe_add([owner = std::move(owner), fn = std::move(fn)](const eng::FrameEvent& e) {
        if (ownerAlive(owner) && fn) fn(e);
    });
}
// Removes the first occurrence (nothing when absent).
void enterframe_remove(const EnterFramePtr& listener);
bool enterframe_find(const EnterFramePtr& listener);
// The one engine frame listener: visits the positions that existed when the frame began, in
// order. A removal at or before the visited position shifts the rest forward (the next one is
// not called this frame); additions first run next frame; a clean_scene stops the walk.
void enterframe_dispatch(const eng::FrameEvent& e);

// --- Scenes, sheets and fades --------------------------------------------------------------

// Loads the sheet descriptor of that dotted name through the image helper (one copy per name)
// and remembers the name for the scene clean-up. Empty without an image helper.
Descriptor atlas_add(const std::string& name);

// The image helper's sheet loads go through atlas_add, and its "not found" lines to the game's
// printer. The helper knows nothing of the game, so the game hands it both.
void joinImageHelper(ImgHelper& helper);

// Cancels every transition, ends tracked timers and per-frame listeners, empties the clone pools,
// forgets the descriptors recorded with atlas_add and resets the image helper's folder.
void clean_scene();

// The black cover for fades: made once at start-up on the stage, outside every scene.
void createFadeCover();
std::shared_ptr<eng::Rect> fadeCover();
void screenFadeOut(std::function<void()> onComplete = {});
void screenFadeIn(std::function<void()> onComplete = {});
void screenFadeInTime(std::function<void()> onComplete = {});

// Content coordinates of the visible area's left and top edges.
double getXOffset();
double getYOffset();

// --- Option records ------------------------------------------------------------------------

// Throws std::invalid_argument("Arguments must be table type!") when either is not a record, or
// "No param <name>!" for the first required name whose value is absent (false is present).
void check_required_params(const eng::Json& options, const eng::Json& required);
// Fills absent keys of `options` from `defaults`, depth first; lists merge position by position.
// Throws "Arguments must be table type!" when either is not a record, or when a default is a
// record and the stored value under its key is not.
eng::Json& set_default_params(eng::Json& options, const eng::Json& defaults);

// --- Lists and logging ---------------------------------------------------------------------

template <class T, class V>
std::vector<T>& find_and_remove(std::vector<T>& list, const V& value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) list.erase(it);
    return list;
}
// JSON arrays, by position.
eng::Json& find_and_remove(eng::Json& list, const eng::Json& value);

// A one-level copy. JSON values hold their children by value, so nested records are copied too.
eng::Json copytable(const eng::Json& record);

// True when any value of the record (or list) equals `value`.
bool hasValue(const eng::Json& record, const eng::Json& value);

// False when the settings are loaded and their `debug` is false: then `pr` stays silent.
bool prEnabled();
namespace detail {
inline void prAppend(std::ostringstream&) {}
template <class A, class... R>
void prAppend(std::ostringstream& out, const A& a, const R&... rest) {
    if (out.tellp() > 0) out << '\t';
    if constexpr (std::is_same_v<A, eng::Json>) {
        out << (a.is_string() ? a.template get<std::string>() : eng::dumpJson(a, -1));
    } else if constexpr (std::is_same_v<A, bool>) {
        out << (a ? "true" : "false");
    } else {
        out << a;
    }
    prAppend(out, rest...);
}
}  // namespace detail
// Writes its values to the log, tab-separated, unless the debug setting silences it.
template <class... A>
bool pr(const A&... values) {
    if (!prEnabled()) return false;
    std::ostringstream out;
    detail::prAppend(out, values...);
    eng::log(out.str());
    return true;
}

// Writes a record to the log, nested records indented two blanks per level; whatever the debug
// setting says. (JSON values cannot share or contain themselves, so no cycle can occur.)
void printTable(const eng::Json& record);

}  // namespace ql
