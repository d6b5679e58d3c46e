#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/display/object.h"

namespace eng {

enum class ScenePhase { Will, Did };

struct SceneEvent {
    ScenePhase phase = ScenePhase::Will;
    nlohmann::json params;
};

// A screen of the game. The manager calls create once per life of the scene's view, then show
// (will, did) when it comes on, hide (will, did) when it goes, destroy before its view goes.
class Scene {
public:
    virtual ~Scene() = default;
    Group& view() { return *view_; }
    const GroupPtr& viewPtr() const { return view_; }
    virtual void create(SceneEvent&) {}
    virtual void show(SceneEvent&) {}
    virtual void hide(SceneEvent&) {}
    virtual void destroy(SceneEvent&) {}

private:
    friend class SceneManager;
    GroupPtr view_;
};

enum class SceneEffect { None, Fade, CrossFade, SlideLeft, SlideRight, SlideUp, SlideDown };

// The moves of nlohmann::json only assert their invariant; they throw nothing.
struct GotoOptions {  // NOLINT(bugprone-exception-escape)
    SceneEffect effect = SceneEffect::None;
    double time = 500;  // ms
    nlohmann::json params;
};

class Engine;

// Scene changes with effects. Effects run on the manager's own clock, so that a scene that
// cancels every transition while it leaves cannot stall the change.
class SceneManager {
public:
    explicit SceneManager(Engine& e) : engine_(e) {}
    using Factory = std::function<std::unique_ptr<Scene>()>;
    void registerScene(const std::string& name, Factory f) { factories_[name] = std::move(f); }
    bool has(const std::string& name) const { return factories_.count(name) > 0; }
    // False (and a log line) when the name is unknown.
    bool gotoScene(const std::string& name, GotoOptions opts = {});
    std::string currentName() const { return current_; }
    std::string previousName() const { return previous_; }
    Scene* current() const;
    Scene* find(const std::string& name) const;
    // Destroys a scene that is not on screen.
    void removeScene(const std::string& name);
    // A left scene's view is removed when another scene is entered.
    bool recycleOnSceneChange = true;
    bool changing() const { return changing_; }
    // Called by the engine each frame.
    void update(double nowMs);
    void destroyAll();

private:
    struct Live {
        std::unique_ptr<Scene> scene;
    };
    void finishChange();
    void setAlpha(Scene* s, double a);
    Engine& engine_;
    GroupPtr layer_;  // all scene views live here, under the engine stage
    std::map<std::string, Factory> factories_;
    std::map<std::string, Live> live_;
    std::string current_, previous_, incoming_;
    bool changing_ = false;
    GotoOptions opts_;
    double changeStart_ = 0;
    nlohmann::json pendingParams_;
    friend class Engine;
};

}  // namespace eng
