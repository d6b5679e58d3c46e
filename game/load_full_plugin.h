#pragma once
// The loading scene "load_full_plugin": refreshes the save-file backups, applies the time spent
// away, waits (boundedly) for the advertising service, then opens the first-start intro or the
// main scene, or the data-removal notice for a player whose data is being deleted.
#include <optional>

#include "engine/core/timers.h"
#include "engine/runtime/scene.h"

namespace ql {

class load_full_plugin : public eng::Scene {
public:
    static constexpr const char* kName = "load_full_plugin";
    static constexpr const char* kIntro = "views.firststart";
    static constexpr const char* kMain = "views.yasli";
    static constexpr double kRetryMs = 100;

    void create(eng::SceneEvent&) override;
    void show(eng::SceneEvent&) override;
    void hide(eng::SceneEvent&) override;

    // One pass of the scene's work; re-armed every 100 ms while the adverts are awaited.
    void step();

private:
    void firstPass();
    void proceed();
    std::optional<double> waitStart_;
    bool left_ = false;
};

// Registers the loading scene and the transition scene with the scene manager.
void registerLoadingScenes(eng::SceneManager& scenes);

}  // namespace ql
