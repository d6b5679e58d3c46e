#pragma once
// The consent scene "gdpr.gdpr": first the terms of use and privacy policy (pop-up 1), then
// personalised adverts (pop-up 2). ACCEPT or Deny of pop-up 2 stores the answer in the settings'
// `gdpr`, saves at once and goes on to the loading scene through the transition scene.

#include <functional>
#include <memory>
#include <string>

#include "engine/display/object.h"
#include "engine/runtime/scene.h"

namespace ql {

class gdpr : public eng::Scene {
public:
    static constexpr const char* kName = "gdpr.gdpr";

    void create(eng::SceneEvent&) override;
    void show(eng::SceneEvent&) override;
    void hide(eng::SceneEvent&) override;

    // The pop-up on screen (1 or 2) and its buttons, for tests and scripts.
    int popup() const { return popup_; }
    eng::ObjectPtr leftButton() const { return left_.lock(); }
    eng::ObjectPtr acceptButton() const { return accept_.lock(); }

private:
    void buildTerms();
    void buildAdverts();
    void answer(bool accept);
    eng::GroupPtr window(double height, const std::string& text, double buttonsTop,
                         const std::string& leftText, double leftWidth, double acceptWidth,
                         std::function<void()> onLeft, std::function<void()> onAccept);

    int popup_ = 0;
    bool answered_ = false;
    eng::GroupPtr current_;
    std::weak_ptr<eng::DisplayObject> left_, accept_;
};

void registerConsentScene(eng::SceneManager& scenes);

}  // namespace ql
