#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/backend/backend.h"
#include "engine/core/clock.h"
#include "engine/core/events.h"
#include "engine/core/timers.h"
#include "engine/display/drawlist.h"
#include "engine/display/object.h"
#include "engine/display/screen.h"
#include "engine/display/transitions.h"
#include "engine/io/paths.h"
#include "engine/net/http.h"
#include "engine/runtime/scene.h"
#include "engine/services/device.h"

namespace eng {

struct EngineConfig {
    int pixelWidth = 768;
    int pixelHeight = 1136;
    double contentWidth = 768;
    double contentHeight = 0;  // 0: the launch rule (1136, or 1220 on narrow screens)
    int fps = 60;
    std::string resourceDir = ".";
    std::string documentsDir;  // empty: the user's data folder
    int64_t unixStart = 0;     // 0: the real time now
};

// The platform in one object: clock, frame loop, timers, transitions, the display tree and its
// input, scenes, audio and device services. One engine is current at a time (the game reaches it
// through Engine::current()); tests make their own.
class Engine {
public:
    explicit Engine(const EngineConfig& cfg = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool exists();

    Clock& clock() { return clock_; }
    double millis() const { return now_; }
    Timers& timers() { return timers_; }
    Transitions& transitions() { return transitions_; }
    Group& stage() { return *stage_; }
    const GroupPtr& stagePtr() const { return stage_; }
    SceneManager& scenes() { return scenes_; }
    Audio& audio() { return audio_; }
    Device& device() { return device_; }
    Paths& paths() { return paths_; }
    Http& http() { return *http_; }
    Screen& screen() { return screen_; }
    int fps() const { return fps_; }
    double frameMs() const { return 1000.0 / fps_; }
    long frameCount() const { return frames_; }

    // Advances game time by `ms` and runs one frame: input, timers, transitions, scene effects,
    // pollers (network), device services, audio completions, then the frame listeners.
    void step(double ms);
    // Runs frames of 1/fps for `ms` of game time.
    void runFor(double ms);

    int addFrameListener(std::function<void(const FrameEvent&)> l);
    int addSystemListener(std::function<void(const SystemEvent&)> l);
    // Key listeners return true when they handled the key; the first that does stops it.
    int addKeyListener(std::function<bool(const KeyEvent&)> l);
    // Touches no object handled.
    int addGlobalTouchListener(TouchListener l);
    // Work polled once a frame on the game thread (network replies).
    int addPoller(std::function<void()> f);
    void removeListener(int id);

    // Input, delivered at once.
    bool injectTouch(TouchPhase phase, int id, double x, double y);
    bool injectKey(const std::string& key, bool down);
    void injectSystem(SystemEventType t);
    // Input queued for the start of the next frame (backends).
    void queueTouch(TouchPhase phase, int id, double x, double y);
    void queueKey(const std::string& key, bool down);
    void queueSystem(SystemEventType t);
    // Gives one touch to one object for the rest of its gesture (null releases it).
    void setFocus(DisplayObject* obj, int touchId);
    DisplayObject* focusOf(int touchId) const;
    // Objects under a content point, front-most first (groups after their hit children).
    std::vector<ObjectPtr> hitTest(double x, double y) const;
    double tapSlop = 10;  // content units a finger may move and still tap

    // Failures never stop the game: an exception thrown inside a callback is handed to this hook
    // (message, where it came from) and the frame goes on.
    void setUnhandledErrorHandler(std::function<void(const std::string&, const std::string&)> h) {
        onError_ = std::move(h);
    }
    void guard(const char* where, const std::function<void()>& f);

    const DrawList& render();
    const DrawList& lastDrawList() const { return drawList_; }
    void setBackend(Backend* b);
    Backend* backend() const { return backend_; }

    void requestExit() { exitRequested_ = true; }
    bool exitRequested() const { return exitRequested_; }

private:
    void dispatchFrame(const FrameEvent& e);
    struct TouchState {
        double xStart = 0, yStart = 0, start = 0;
    };
    struct Queued {
        enum Kind { Touch, Key, System } kind;
        TouchPhase phase;
        int id;
        double x, y;
        std::string key;
        bool down;
        SystemEventType sys;
    };
    template <class F>
    struct Listener {
        int id;
        F fn;
    };

    static Engine* current_;
    EngineConfig cfg_;
    Clock clock_;
    double now_ = 0;
    int fps_;
    Screen screen_;
    Timers timers_;
    Transitions transitions_;
    GroupPtr stage_;
    Audio audio_;
    Device device_;
    Paths paths_;
    std::unique_ptr<Http> http_;
    SceneManager scenes_;
    DrawList drawList_;
    Backend* backend_ = nullptr;
    long frames_ = 0;
    int nextId_ = 1;
    bool exitRequested_ = false;
    std::vector<Listener<std::function<void(const FrameEvent&)>>> frameListeners_;
    std::vector<Listener<std::function<void(const SystemEvent&)>>> systemListeners_;
    std::vector<Listener<std::function<bool(const KeyEvent&)>>> keyListeners_;
    std::vector<Listener<TouchListener>> touchListeners_;
    std::vector<Listener<std::function<void()>>> pollers_;
    std::map<int, TouchState> touches_;
    std::map<int, std::weak_ptr<DisplayObject>> focus_;
    std::vector<Queued> queue_;
    std::function<void(const std::string&, const std::string&)> onError_;
};

}  // namespace eng
