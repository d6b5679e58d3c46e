/*
 * Runs the game one frame at a time: step() advances the clock, delivers input, then gives timers,
 * transitions, scenes, network, device, audio and frame listeners their turn in a fixed order.
 * Timers, transitions and audio are given the address of now_, so one assignment sets the time for
 * them all. A touch goes to its focused object or else to the objects under it, then to the global
 * listeners if none handled it. Listeners are called through guard(), which passes an exception to
 * onError_, and they may add or remove listeners while they run.
 */
#include "engine/runtime/engine.h"

#include <cmath>

#include "engine/core/log.h"

namespace eng {

Engine* Engine::current_ = nullptr;

// An fps of zero or less becomes 60, which also keeps frameMs() from dividing by zero.
Engine::Engine(const EngineConfig& cfg)
    : cfg_(cfg),
      clock_(cfg.unixStart),
      fps_(cfg.fps > 0 ? cfg.fps : 60),
      timers_(&now_),
      transitions_(&now_),
      stage_(std::make_shared<Group>()),
      audio_(&now_),
      device_(clock_, paths_, screen_, *stage_,
              [this](const char* where, const std::function<void()>& f) { guard(where, f); }),
      scenes_(*this) {
    screen_.contentWidth = cfg.contentWidth;
    screen_.contentHeight = cfg.contentHeight > 0
                                ? cfg.contentHeight
                                : Screen::contentHeightFor(cfg.pixelWidth, cfg.pixelHeight);
    screen_.setPixelSize(cfg.pixelWidth, cfg.pixelHeight);
    stage_->name = "stage";
    stage_->anchorX = stage_->anchorY = 0;
    Textures::instance().setResourceDir(cfg.resourceDir);
    paths_.setResourceDir(cfg.resourceDir);
    if (!cfg.documentsDir.empty()) paths_.setDocumentsDir(cfg.documentsDir);
    http_ = std::make_unique<Http>();
    // The hook reads onError_ when an error arrives, so a handler set later by
    // setUnhandledErrorHandler() gets network errors too.
    http_->setErrorHook([this](const std::string& msg, const std::string& where) {
        if (onError_) onError_(msg, where);
    });
    Textures::instance().setContentScale(screen_.scale);
    onError_ = [](const std::string& msg, const std::string& where) {
        log("ERROR: unhandled error in " + where + ": " + msg);
    };
    // The newest engine becomes the current one, even while an older one still exists.
    current_ = this;
}

Engine::~Engine() {
    http_.reset();  // pending replies are dropped without callbacks
    scenes_.destroyAll();
    timers_.cancelAll();
    transitions_.cancelAll();
    stage_->removeAll();
    // Destroying an older engine leaves a newer one current.
    if (current_ == this) current_ = nullptr;
}

// Ends the process when there is no engine; code that may run without one must ask exists() first.
Engine& Engine::current() {
    if (!current_) {
        log("FATAL: no engine");
        std::abort();
    }
    return *current_;
}

bool Engine::exists() { return current_ != nullptr; }

void Engine::setBackend(Backend* b) {
    backend_ = b;
    audio_.setOutput(b ? b->audioOutput() : nullptr);
}

// When f throws, a result it was about to assign keeps its earlier value, so a touch or key
// listener that throws counts as not having handled the event.
void Engine::guard(const char* where, const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        if (onError_) onError_(e.what(), where);
    } catch (...) {
        if (onError_) onError_("unknown exception", where);
    }
}

void Engine::step(double ms) {
    clock_.advance(ms);
    now_ = clock_.millis();
    // A false result only sets the exit flag; this frame still runs to its end.
    if (backend_ && !backend_->pollInput(*this)) requestExit();
    // The queue is taken whole after the backend was polled: input queued by that poll is handled
    // in this frame, while input queued by the handlers below waits for the next.
    auto queued = std::move(queue_);
    queue_.clear();
    for (auto& q : queued) {
        switch (q.kind) {
            case Queued::Touch:
                injectTouch(q.phase, q.id, q.x, q.y);
                break;
            case Queued::Key:
                injectKey(q.key, q.down);
                break;
            case Queued::System:
                injectSystem(q.sys);
                break;
        }
    }
    auto g = [this](const std::function<void()>& f) { guard("timer", f); };
    timers_.update(g);
    transitions_.update([this](const std::function<void()>& f) { guard("transition", f); });
    scenes_.update(now_);
    guard("network", [this] { http_->poll(); });
    // The size is read again on each pass, so a poller added by another runs in the same frame.
    // The copy keeps the function alive if it removes itself or the vector grows during the call.
    for (size_t i = 0; i < pollers_.size(); ++i) {
        auto fn = pollers_[i].fn;
        if (fn) guard("network", fn);
    }
    device_.update();
    audio_.update();
    dispatchFrame({now_, ms});
    ++frames_;
}

// The last frame is cut to the time left: at 60 fps, 40 ms runs as about 16.67, 16.67 and 6.67 ms.
// The 1e-9 stops a rounding remainder from adding a tiny extra frame.
void Engine::runFor(double ms) {
    double step = frameMs();
    double end = now_ + ms;
    while (now_ + 1e-9 < end && !exitRequested_) this->step(std::min(step, end - now_));
}

void Engine::dispatchFrame(const FrameEvent& e) {
    // Listeners added during the dispatch run from the next frame; removed ones are skipped.
    size_t n = frameListeners_.size();
    // The second test is needed because a listener that calls step() runs a nested dispatch, whose
    // sweep can shorten the list.
    for (size_t i = 0; i < n && i < frameListeners_.size(); ++i) {
        auto fn = frameListeners_[i].fn;
        if (fn) guard("enterFrame", [&] { fn(e); });
    }
    std::erase_if(frameListeners_, [](auto& l) { return !l.fn; });
}

// All listener kinds and pollers draw ids from one counter, so removeListener() can search every
// list without being told the kind.
int Engine::addFrameListener(std::function<void(const FrameEvent&)> l) {
    frameListeners_.push_back({nextId_, std::move(l)});
    return nextId_++;
}
int Engine::addSystemListener(std::function<void(const SystemEvent&)> l) {
    systemListeners_.push_back({nextId_, std::move(l)});
    return nextId_++;
}
int Engine::addKeyListener(std::function<bool(const KeyEvent&)> l) {
    keyListeners_.push_back({nextId_, std::move(l)});
    return nextId_++;
}
int Engine::addGlobalTouchListener(TouchListener l) {
    touchListeners_.push_back({nextId_, std::move(l)});
    return nextId_++;
}
int Engine::addPoller(std::function<void()> f) {
    pollers_.push_back({nextId_, std::move(f)});
    return nextId_++;
}

void Engine::removeListener(int id) {
    // Cleared in place so that a dispatch in progress stays valid; swept afterwards.
    for (auto& l : frameListeners_)
        if (l.id == id) l.fn = nullptr;
    // These three can be erased at once because their dispatch loops run over copies. A listener
    // removed during an event may therefore still receive that event.
    std::erase_if(systemListeners_, [id](auto& l) { return l.id == id; });
    std::erase_if(keyListeners_, [id](auto& l) { return l.id == id; });
    std::erase_if(touchListeners_, [id](auto& l) { return l.id == id; });
    for (auto& l : pollers_)
        if (l.id == id) l.fn = nullptr;
}

void Engine::setFocus(DisplayObject* obj, int touchId) {
    if (!obj) {
        focus_.erase(touchId);
        return;
    }
    // Held weakly: focus does not keep an object alive, and focusOf() gives null once it is
    // destroyed or removed.
    focus_[touchId] = obj->weak_from_this();
}

DisplayObject* Engine::focusOf(int touchId) const {
    auto it = focus_.find(touchId);
    if (it == focus_.end()) return nullptr;
    auto p = it->second.lock();
    return p && !p->removed() ? p.get() : nullptr;
}

namespace {
// Appends hits front-most first by visiting children from last to first and adding a group after
// them. With children A and B both hit, group G yields B, A, G. A hidden object is skipped with
// its whole subtree unless it is marked hit-testable.
void collectHits(const ObjectPtr& o, const Affine& parentM, double cx, double cy,
                 std::vector<ObjectPtr>& out) {
    bool shown = o->isVisible && o->alpha > 0;
    if (!shown && !o->isHitTestable) return;
    Affine m = parentM * o->localTransform();
    if (o->isGroup()) {
        if (auto* c = dynamic_cast<const Container*>(o.get())) {
            Point lp = m.inverse().apply(cx, cy);
            // A point outside the clip rectangle misses the container and everything in it.
            if (!c->clipRect().contains(lp.x, lp.y)) return;
        }
        auto* g = static_cast<Group*>(o.get());
        size_t before = out.size();
        auto kids = g->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) collectHits(*it, m, cx, cy, out);
        // A group has no area of its own here: it counts as hit only when something inside it was.
        if (out.size() > before) out.push_back(o);
        return;
    }
    Point lp = m.inverse().apply(cx, cy);
    if (o->hitLocal(lp.x, lp.y)) out.push_back(o);
}
}  // namespace

std::vector<ObjectPtr> Engine::hitTest(double x, double y) const {
    std::vector<ObjectPtr> out;
    collectHits(stage_, Affine{}, x, y, out);
    // The stage, being the root, can only be the last entry; it is left out of the result.
    if (!out.empty() && out.back() == stage_) out.pop_back();
    return out;
}

bool Engine::injectTouch(TouchPhase phase, int id, double x, double y) {
    if (phase == TouchPhase::Began) touches_[id] = {x, y, now_};
    auto it = touches_.find(id);
    if (it == touches_.end()) return false;  // a move or end without a start
    // Copied because a listener may inject touches itself and erase this entry, while the start
    // point is still needed for the tap test.
    TouchState st = it->second;
    TouchEvent e;
    e.phase = phase;
    e.id = id;
    e.x = x;
    e.y = y;
    e.xStart = st.xStart;
    e.yStart = st.yStart;
    e.time = now_;
    bool handled = false;
    if (DisplayObject* f = focusOf(id)) {
        // Keeps the object alive through its own listener, which may drop the last other reference
        // to it.
        auto keep = f->shared_from_this();
        e.focused = true;
        guard("touch", [&] { handled = f->dispatchTouch(e); });
    } else {
        for (auto& o : hitTest(x, y)) {
            if (o->removed() || !o->hasTouchListeners()) continue;
            guard("touch", [&] { handled = o->dispatchTouch(e); });
            if (handled) break;
            if (focusOf(id)) break;  // a listener took the focus without claiming the event
        }
    }
    if (!handled) {
        auto ls = touchListeners_;
        for (auto& l : ls) {
            e.target = nullptr;
            guard("touch", [&] { handled = l.fn(e); });
            if (handled) break;
        }
    }
    // Only the start and end points count: from (100, 100) to (106, 108) is exactly 10 units and
    // taps at the default slop. The tap is sent whether or not the touch was handled, and to a
    // fresh hit test, since touch listeners may have changed the tree.
    if (phase == TouchPhase::Ended && std::hypot(x - st.xStart, y - st.yStart) <= tapSlop) {
        TapEvent t{x, y, 1, now_, nullptr};
        for (auto& o : hitTest(x, y)) {
            if (o->removed() || !o->hasTapListeners()) continue;
            bool tapHandled = false;
            guard("tap", [&] { tapHandled = o->dispatchTap(t); });
            if (tapHandled) break;
        }
    }
    // Cleared last, so listeners of the final phase can still query the focus.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        touches_.erase(id);
        focus_.erase(id);
    }
    return handled;
}

bool Engine::injectKey(const std::string& key, bool down) {
    KeyEvent e{key, down};
    auto ls = keyListeners_;
    for (auto& l : ls) {
        bool handled = false;
        guard("key", [&] { handled = l.fn(e); });
        if (handled) return true;
    }
    return false;
}

void Engine::injectSystem(SystemEventType t) {
    SystemEvent e{t};
    auto ls = systemListeners_;
    // Every listener gets the event; none can stop it.
    for (auto& l : ls) guard("system", [&] { l.fn(e); });
}

void Engine::queueTouch(TouchPhase phase, int id, double x, double y) {
    // Fields that belong to the other kinds are fillers, which step() doesn't read for this kind.
    queue_.push_back(
        {Queued::Touch, phase, id, x, y, {}, false, SystemEventType::ApplicationStart});
}
void Engine::queueKey(const std::string& key, bool down) {
    queue_.push_back(
        {Queued::Key, TouchPhase::Began, 0, 0, 0, key, down, SystemEventType::ApplicationStart});
}
void Engine::queueSystem(SystemEventType t) {
    queue_.push_back({Queued::System, TouchPhase::Began, 0, 0, 0, {}, false, t});
}

const DrawList& Engine::render() {
    const DrawPass pass;
    drawList_.clear();
    // What the window shows and what a headless screenshot shows (the whole content area), with
    // two pixels and a unit of room for rounding: pictures wholly outside both are not listed.
    const Screen& s = screen_;
    // Without a usable scale the margin below can't be computed, so culling is off.
    drawList_.culling = s.scale > 0 && std::isfinite(s.scale);
    if (drawList_.culling) {
        // Two pixels are 2 / scale units: at scale 0.5 the margin is 1 + 4 = 5 units.
        drawList_.shownMargin = 1 + 2 / s.scale;
        Bounds shown{0, 0, s.contentWidth, s.contentHeight};
        shown.add(Bounds{s.screenOriginX, s.screenOriginY, s.screenOriginX + s.visibleWidth,
                         s.screenOriginY + s.visibleHeight});
        const double margin = drawList_.shownMargin;
        drawList_.shown = {shown.xMin - margin, shown.yMin - margin, shown.xMax + margin,
                           shown.yMax + margin};
    }
    stage_->draw(drawList_, stage_->localTransform(), Color{}, stage_->alpha);
    // The same list is refilled by each call, so the reference shows the newest render.
    return drawList_;
}

}  // namespace eng
