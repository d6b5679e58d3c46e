#pragma once
// The transition scene between the consent scene (or the scenes that no scene enters) and the
// next one.
#include "engine/runtime/scene.h"

namespace ql {

// "transitionscreen": fades to black, then goes to the scene named in the params' "goto",
// handing the whole params record on.
class transitionscreen : public eng::Scene {
public:
    static constexpr const char* kName = "transitionscreen";
    void show(eng::SceneEvent&) override;
    void hide(eng::SceneEvent&) override;

private:
    bool left_ = false;
};

}  // namespace ql
