/*
 * Keeps what a scene leaves running in registry lists, so that `clean_scene` can end it all in one
 * call: tracked timers, per-frame listeners and loaded atlases. Timers and listeners enter through
 * their add functions and leave by removal, by a last firing or by the clean-up, which also raises
 * a generation number that stops a frame pass in progress. The black cover used for fades is held
 * apart from these lists, in a weak pointer. The rest are helpers for JSON option records and for
 * the debug log.
 */
#include "game/globals.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/imghelper.h"
#include "game/spawner.h"

// Modules that the clean-up and `pr` reach, when they are part of the build.
#if __has_include("game/effects.h")
#include "game/effects.h"
#define QL_HAVE_EFFECTS 1
#endif
#include "game/controlshdrum.h"
#include "game/globdata.h"

namespace ql {

using eng::Json;

// The seed is fixed, so the sequence repeats from run to run unless a caller reseeds it. Callers
// share one state through the reference: each draw shifts what the next caller gets.
std::mt19937& rng() {
    static std::mt19937 g{0};
    return g;
}

// --- Tracked timers ------------------------------------------------------------------------

eng::TimerPtr timer_add(double delayMs, std::function<void()> listener, int count) {
    auto& e = eng::Engine::current();
    // Zero or a negative count becomes 0, for which `last` below is never true: such a timer stays
    // tracked until `timer_remove` or `cleartimers` takes it.
    const int iterations = count <= 0 ? 0 : count;
    auto t = e.timers().performWithDelay(
        delayMs,
        [fn = std::move(listener), iterations](eng::TimerEvent& ev) {
            // The handle leaves the list after its last firing even when the listener throws.
            struct Untrack {
                eng::Timer* source;
                bool last;
                ~Untrack() {
                    // The listener may have torn the registry down, so it is checked again before
                    // its list is touched.
                    if (!last || !hasRegistry()) return;
                    auto& list = R().timers;
                    std::erase_if(list,
                                  [this](const eng::TimerPtr& p) { return p.get() == source; });
                }
            } untrack{ev.source, iterations > 0 && ev.count >= iterations};
            if (fn) fn();
        },
        iterations);
    R().timers.push_back(t);
    return t;
}

// Needs the registry even when no engine exists. A null handle is ignored, and a handle that has
// already left the list changes nothing there.
void timer_remove(const eng::TimerPtr& handle) {
    if (!handle) return;
    auto& list = R().timers;
    std::erase(list, handle);
    if (eng::Engine::exists()) eng::Engine::current().timers().cancel(handle);
}

void cleartimers() {
    // The handles are moved out first, so the registry's list is already empty while the cancels
    // run and the loop walks a list nobody else can change.
    auto list = std::move(R().timers);
    R().timers.clear();
    if (!eng::Engine::exists()) return;
    for (auto& t : list) eng::Engine::current().timers().cancel(t);
}

// --- Per-frame listeners -------------------------------------------------------------------

EnterFramePtr enterframe_add(FrameFn fn) {
    auto entry = std::make_shared<EnterFrame>(EnterFrame{std::move(fn)});
    R().enterframe_listeners.push_back(entry);
    return entry;
}

void enterframe_add(const EnterFramePtr& listener) {
    // Duplicates are not filtered: an entry added twice is called twice a frame and needs two
    // removals.
    if (listener) R().enterframe_listeners.push_back(listener);
}

void enterframe_remove(const EnterFramePtr& listener) {
    auto& list = R().enterframe_listeners;
    // Entries are matched by pointer identity, so the caller must keep the pointer it got from or
    // gave to `enterframe_add`. An unknown one is ignored.
    auto it = std::find(list.begin(), list.end(), listener);
    if (it != list.end()) list.erase(it);
}

bool enterframe_find(const EnterFramePtr& listener) {
    const auto& list = R().enterframe_listeners;
    return std::find(list.begin(), list.end(), listener) != list.end();
}

void enterframe_dispatch(const eng::FrameEvent& e) {
    QL& r = R();
    // What the listeners read once a frame is read anew each frame, and not kept past it.
    struct FrameScope {
        QL& r;
        const bool outer;
        // Only the outermost dispatch sets and resets the shared frame state. A dispatch started
        // from inside a listener leaves it alone, so the outer pass keeps its flag and cached
        // boxes. The destructor also runs when a listener throws.
        explicit FrameScope(QL& q) : r(q), outer(!q.enterframe_running) {
            if (!outer) return;
            r.enterframe_running = true;
            r.frame_debug_boxes.reset();
        }
        ~FrameScope() {
            if (!outer) return;
            r.enterframe_running = false;
            r.frame_debug_boxes.reset();
        }
    } scope(r);
    const auto generation = r.enterframe_generation;
    // The count is taken once, so listeners that keep adding others cannot prolong this pass. The
    // loop goes by index because an addition may reallocate the vector and invalidate iterators.
    const size_t n = r.enterframe_listeners.size();
    for (size_t i = 0; i < n; ++i) {
        // `clean_scene` raises the generation, which ends the pass even if new listeners have
        // already filled the emptied list. The size test covers plain removals.
        if (r.enterframe_generation != generation || i >= r.enterframe_listeners.size()) break;
        // Held here, so a listener that removes itself finishes its call safely.
        EnterFramePtr entry = r.enterframe_listeners[i];
        if (!entry || !entry->fn) continue;
        // One failing listener must not rob the later ones of their frame.
        if (eng::Engine::exists()) {
            eng::Engine::current().guard("enterFrame", [&] { entry->fn(e); });
        } else {
            entry->fn(e);
        }
    }
}

// --- Scenes, sheets and fades --------------------------------------------------------------

Descriptor atlas_add(const std::string& name) {
    QL& r = R();
    if (!r.ih) return {};
    Descriptor d = r.ih->descriptors().load(name);
    // Recorded so that `clean_scene` can make the descriptors forget this atlas.
    r.atlases.push_back(name);
    return d;
}

void joinImageHelper(ImgHelper& helper) {
    // The hook loads through the registry's `ih`, not through `helper`, so it yields an empty
    // descriptor until `ih` is set.
    helper.atlas_add = [](const std::string& name) { return atlas_add(name); };
    helper.pr = [](const std::string& line) { pr(line); };
}

// The order matters: modules are cleaned while their timers are still tracked, and the atlas names
// are used before their list is cleared. Transitions are cancelled again at the end to catch any
// that the steps in between started.
void clean_scene() {
    QL& r = R();
    pr("cleaning up scene");
    const bool engine = eng::Engine::exists();
    if (engine) eng::Engine::current().transitions().cancelAll();
#ifdef QL_HAVE_EFFECTS
    if (r.effects) r.effects->created = false;
#endif
    // The drum's quiet timer ends below with every tracked timer, so it cannot fade the loop.
    if (r.controlshdrum) r.controlshdrum->clean();
    if (r.spawner) r.spawner->clean();
    cleartimers();
    r.enterframe_listeners.clear();
    ++r.enterframe_generation;
    if (r.ih) {
        for (const auto& name : r.atlases) r.ih->descriptors().forget(name);
    }
    r.atlases.clear();
    if (r.ih) r.ih->setDefault();
    if (engine) eng::Engine::current().transitions().cancelAll();
}

namespace {
// Weak, so that it does not keep the cover alive: once the cover is gone, fades finish at once.
std::weak_ptr<eng::Rect> gCover;

void fadeTo(double alpha, std::function<void()> onComplete) {
    auto cover = gCover.lock();
    // Without a cover the callback runs immediately, before this function returns, so a scene
    // change waiting on the fade still happens.
    if (!cover || !eng::Engine::exists()) {
        if (onComplete) onComplete();
        return;
    }
    auto& tr = eng::Engine::current().transitions();
    eng::TransitionParams p;
    p.time = 800;
    p.easing = eng::easing::linear;
    p.props.alpha = alpha;
    // An empty callback is not wrapped, since calling an empty `std::function` throws.
    if (onComplete)
        p.onComplete = [onComplete = std::move(onComplete)](eng::DisplayObject*) { onComplete(); };
    tr.to(cover, std::move(p));
}
}  // namespace

void createFadeCover() {
    auto& e = eng::Engine::current();
    const auto& s = e.screen();
    auto cover =
        eng::newRect(&e.stage(), s.screenOriginX, s.screenOriginY, s.visibleWidth, s.visibleHeight);
    cover->name = "fade_rect";
    cover->setFillColor(0, 0, 0, 1);
    // Starts opaque: the screen stays black until `screenFadeOut` is called.
    cover->alpha = 1;
    gCover = cover;
}

std::shared_ptr<eng::Rect> fadeCover() { return gCover.lock(); }

void screenFadeOut(std::function<void()> onComplete) {
    pr("fade_rect to transparent");
    if (auto c = gCover.lock(); c && eng::Engine::exists())
        eng::Engine::current().transitions().cancel(c.get());
    fadeTo(0, std::move(onComplete));
}

void screenFadeIn(std::function<void()> onComplete) {
    pr("fade_rect to black");
    if (auto c = gCover.lock(); c && eng::Engine::exists()) {
        // A fade still running would compete for the same alpha. The cover then moves to the
        // front, above objects added to the stage since, and darkens from whatever alpha it had.
        eng::Engine::current().transitions().cancel(c.get());
        c->toFront();
    }
    fadeTo(1, std::move(onComplete));
}

// Unlike `screenFadeIn`, this restarts from transparent. A linear rise from 0 to 1.2 in 800 ms
// passes 1 after about 667 ms, so the callback comes after some 133 ms of full black.
void screenFadeInTime(std::function<void()> onComplete) {
    pr("fade_rect to black");
    if (auto c = gCover.lock(); c && eng::Engine::exists()) {
        c->alpha = 0;
        eng::Engine::current().transitions().cancel(c.get());
        c->toFront();
    }
    // Past 1 on purpose: the cover is fully black after about two thirds of the time.
    fadeTo(1.2, std::move(onComplete));
}

// Negative when the visible area is wider than the content: 640 units of content in 800 visible
// give -80.
double getXOffset() {
    const auto& s = eng::Engine::current().screen();
    return (s.contentWidth - s.visibleWidth) / 2;
}

double getYOffset() {
    const auto& s = eng::Engine::current().screen();
    return (s.contentHeight - s.visibleHeight) / 2;
}

// --- Option records ------------------------------------------------------------------------

namespace {
const char* const kNotTable = "Arguments must be table type!";

bool isRecord(const Json& j) { return j.is_object() || j.is_array(); }
bool absent(const Json& j) { return j.is_null(); }

// Stored values win; only missing or null ones are filled, and nested records are merged in turn.
// [5, null] with defaults [1, 2, 3] becomes [5, 2, 3], and surplus stored elements stay. A plain
// value stored where the default is a record throws, and whatever was filled before that remains.
void merge(Json& options, const Json& defaults) {
    // An empty record decodes the same whether it was written as a list or as a map.
    if (options.empty() && options.type() != defaults.type())
        options = defaults.is_array() ? Json::array() : Json::object();
    if (defaults.is_array()) {
        if (!options.is_array())
            return;  // a filled map against a default list: keep what is stored
        for (size_t i = 0; i < defaults.size(); ++i) {
            const Json& d = defaults[i];
            if (i >= options.size()) {
                options.push_back(d);
                continue;
            }
            Json& o = options[i];
            if (absent(o)) {
                o = d;
            } else if (isRecord(d)) {
                if (!isRecord(o)) throw std::invalid_argument(kNotTable);
                merge(o, d);
            }
        }
        return;
    }
    if (!options.is_object()) return;  // a filled list against a default map: keep what is stored
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        auto found = options.find(it.key());
        if (found == options.end() || absent(*found)) {
            options[it.key()] = it.value();
        } else if (isRecord(it.value())) {
            if (!isRecord(*found)) throw std::invalid_argument(kNotTable);
            merge(*found, it.value());
        }
    }
}
}  // namespace

// Throws at the first missing name. Null counts as missing, while false, 0 and "" count as
// present. A list has no names, so it fails any required string.
void check_required_params(const Json& options, const Json& required) {
    if (!isRecord(options) || !isRecord(required)) throw std::invalid_argument(kNotTable);
    for (const auto& nameValue : required) {
        if (!nameValue.is_string()) continue;
        const std::string name = nameValue.get<std::string>();
        bool present = false;
        if (options.is_object()) {
            auto it = options.find(name);
            present = it != options.end() && !absent(*it);
        }
        if (!present) throw std::invalid_argument("No param " + name + "!");
    }
}

// Changes `options` in place and returns the same object, not a copy.
Json& set_default_params(Json& options, const Json& defaults) {
    if (!isRecord(options) || !isRecord(defaults)) throw std::invalid_argument(kNotTable);
    merge(options, defaults);
    return options;
}

// --- Lists and logging ---------------------------------------------------------------------

Json& find_and_remove(Json& list, const Json& value) {
    if (!list.is_array()) return list;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == value) {
            // Only the first match goes: removing 3 from [3, 5, 3] leaves [5, 3].
            list.erase(i);
            break;
        }
    }
    return list;
}

// JSON values copy deeply, so changes to the result never reach `record`.
Json copytable(const Json& record) { return record; }

bool hasValue(const Json& record, const Json& value) {
    if (!isRecord(record)) return false;
    // Compares the values of a map, not its keys, and does not search inside nested records.
    for (const auto& v : record) {
        if (v == value) return true;
    }
    return false;
}

// Logging is on until the registry and its `GD` exist, so early start-up lines are not lost. After
// that the stored flag decides.
bool prEnabled() {
    if (hasRegistry() && R().GD) {
        const auto& s = R().GD->settings;
        if (auto debug = eng::getBool(s, "debug")) return *debug;
        // A settings record without a usable flag takes its default, which is off.
        return !s.is_object();
    }
    return true;
}

namespace {
void printBlock(const Json& record, int depth) {
    const std::string pad(depth * 2, ' ');
    eng::log(pad + "{");
    auto entry = [&](const std::string& key, const Json& v) {
        const std::string inner(depth * 2 + 2, ' ');
        if (isRecord(v)) {
            eng::log(inner + key + ":");
            printBlock(v, depth + 1);
        } else if (v.is_string()) {
            eng::log(inner + key + ": \"" + v.get<std::string>() + "\"");
        } else {
            eng::log(inner + key + ": " + eng::dumpJson(v, -1));
        }
    };
    if (record.is_array()) {
        // List positions are printed from 1, so element 0 appears as "1".
        for (size_t i = 0; i < record.size(); ++i) entry(std::to_string(i + 1), record[i]);
    } else {
        for (auto it = record.begin(); it != record.end(); ++it) entry(it.key(), it.value());
    }
    eng::log(pad + "}");
}
}  // namespace

// Does not consult `prEnabled`, so a record is printed even with the debug flag off. Anything but
// a list or map prints nothing.
void printTable(const Json& record) {
    if (!isRecord(record)) return;
    printBlock(record, 0);
}

}  // namespace ql
