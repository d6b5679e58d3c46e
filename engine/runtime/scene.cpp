/*
 * Replaces one scene by another, at once or over time. gotoScene warns the old scene, makes or
 * reuses the new one and shows it; update then places both views by elapsed time, and finishChange
 * resets them, sends the closing events and switches the current name. Until that switch, the
 * current scene is still the old one. Scene callbacks run under the engine's guard, so one that
 * throws does not stop the change.
 */
#include "engine/runtime/scene.h"

#include "engine/core/log.h"
#include "engine/runtime/engine.h"

namespace eng {

Scene* SceneManager::current() const { return find(current_); }

Scene* SceneManager::find(const std::string& name) const {
    auto it = live_.find(name);
    return it == live_.end() ? nullptr : it->second.scene.get();
}

bool SceneManager::gotoScene(const std::string& name, GotoOptions opts) {
    auto f = factories_.find(name);
    if (f == factories_.end()) {
        log("ERROR: no scene named \"" + name + "\"");
        return false;
    }
    if (changing_)
        finishChange();  // a change asked for during a change completes the first at once
    if (!layer_) {
        // Made on first use and sent to the back, so other objects on the stage stay above the
        // scenes.
        layer_ = newGroup(&engine_.stage());
        layer_->name = "scenes";
        layer_->toBack();
    }
    if (name == current_) {
        // Going to the scene on screen shows it again.
    }
    // The scene on screen is told it is about to go before the next one is made, so that its
    // clean-up (which may end every tracked timer and frame listener) cannot undo what the next
    // scene's creation sets up.
    Scene* out = name == current_ ? nullptr : current();
    // Showing the current scene again sends it no hide events, only show.
    if (out) {
        SceneEvent ev{ScenePhase::Will, opts.params};
        engine_.guard("scene hide", [&] { out->hide(ev); });
    }
    Scene* in = find(name);
    if (!in) {
        auto s = f->second();
        if (!s) return false;
        // The view must exist before create runs, since create fills it.
        s->view_ = newGroup(layer_.get());
        s->view_->name = "scene:" + name;
        in = s.get();
        // Stored before create, so the scene can already be found by name there; the raw pointer
        // stays valid because only ownership moves.
        live_[name].scene = std::move(s);
        SceneEvent ev{ScenePhase::Will, opts.params};
        engine_.guard("scene create", [&] { in->create(ev); });
    } else if (in->view_->parent() != layer_.get()) {
        // A live scene is not created again, but its view may have been taken off the layer.
        layer_->insert(in->view_);
    }
    in->view_->isVisible = true;
    in->view_->toFront();
    incoming_ = name;
    opts_ = std::move(opts);
    {
        SceneEvent ev{ScenePhase::Will, opts_.params};
        engine_.guard("scene show", [&] { in->show(ev); });
    }
    changing_ = true;
    changeStart_ = engine_.clock().millis();
    // Without an effect both show events arrive inside this call. Otherwise the first position is
    // set now, so the new view is not drawn in its final place before the effect starts.
    if (opts_.effect == SceneEffect::None || opts_.time <= 0)
        finishChange();
    else
        update(changeStart_);
    return true;
}

void SceneManager::setAlpha(Scene* s, double a) {
    if (s && s->view_) s->view_->alpha = a;
}

void SceneManager::update(double nowMs) {
    if (!changing_) return;
    Scene* in = find(incoming_);
    Scene* out = incoming_ == current_ ? nullptr : current();
    // Zero time counts as complete, which also avoids the division.
    double p = opts_.time <= 0 ? 1.0 : std::clamp((nowMs - changeStart_) / opts_.time, 0.0, 1.0);
    double w = engine_.screen().contentWidth, h = engine_.screen().contentHeight;
    if (in && in->view_) {
        auto& v = *in->view_;
        v.x = v.y = 0;
        switch (opts_.effect) {
            // The old scene fades out fully before the new one appears: with a time of 500, at 125
            // ms the old alpha is 0.5 and the new 0; at 375 ms they are 0 and 0.5.
            case SceneEffect::Fade:
                setAlpha(out, p < 0.5 ? 1 - 2 * p : 0);
                v.alpha = p < 0.5 ? 0 : 2 * p - 1;
                break;
            case SceneEffect::CrossFade:
                setAlpha(out, 1 - p);
                v.alpha = p;
                break;
            // The views move edge to edge: at width 768 and a quarter of the time, the new one is
            // at 576 and the old at -192.
            case SceneEffect::SlideLeft:
                v.x = w * (1 - p);
                if (out) out->view_->x = -w * p;
                break;
            case SceneEffect::SlideRight:
                v.x = -w * (1 - p);
                if (out) out->view_->x = w * p;
                break;
            case SceneEffect::SlideUp:
                v.y = h * (1 - p);
                if (out) out->view_->y = -h * p;
                break;
            case SceneEffect::SlideDown:
                v.y = -h * (1 - p);
                if (out) out->view_->y = h * p;
                break;
            case SceneEffect::None:
                break;
        }
    }
    if (p >= 1.0) finishChange();
}

void SceneManager::finishChange() {
    // Cleared before the callbacks, so a gotoScene from one of them does not finish this same
    // change again.
    changing_ = false;
    Scene* in = find(incoming_);
    Scene* out = incoming_ == current_ ? nullptr : current();
    std::string outName = out ? current_ : std::string();
    if (in) {
        in->view_->alpha = 1;
        in->view_->x = in->view_->y = 0;
    }
    if (out) {
        // Reset even though hidden: a scene that is kept may be shown again, and gotoScene
        // restores only its visibility.
        out->view_->isVisible = false;
        out->view_->alpha = 1;
        out->view_->x = out->view_->y = 0;
        SceneEvent ev{ScenePhase::Did, opts_.params};
        engine_.guard("scene hide", [&] { out->hide(ev); });
    }
    if (!outName.empty()) previous_ = outName;
    current_ = incoming_;
    if (in) {
        SceneEvent ev{ScenePhase::Did, opts_.params};
        engine_.guard("scene show", [&] { in->show(ev); });
    }
    // The name is checked again because the show callback may already have completed a change back
    // to the old scene, which must then stay.
    if (out && recycleOnSceneChange && !outName.empty() && outName != current_)
        removeScene(outName);
}

void SceneManager::removeScene(const std::string& name) {
    if (name == current_ && !changing_) {
        log("WARNING: cannot remove the scene on screen: " + name);
        return;
    }
    auto it = live_.find(name);
    if (it == live_.end()) return;
    // Out of the map before destroy runs, so a callback that removes the same name finds nothing
    // and destroy is not called twice. The view goes afterwards, so destroy can still use it.
    auto scene = std::move(it->second.scene);
    live_.erase(it);
    SceneEvent ev{ScenePhase::Will, {}};
    engine_.guard("scene destroy", [&] { scene->destroy(ev); });
    if (scene->view_) scene->view_->removeSelf();
}

void SceneManager::destroyAll() {
    // Names are gathered first because a destroy callback may remove other scenes, which would
    // upset a walk over the map; hence the second lookup below.
    auto names = std::vector<std::string>();
    for (auto& [n, l] : live_) names.push_back(n);
    for (auto& n : names) {
        auto it = live_.find(n);
        if (it == live_.end()) continue;
        auto scene = std::move(it->second.scene);
        live_.erase(it);
        SceneEvent ev{ScenePhase::Will, {}};
        engine_.guard("scene destroy", [&] { scene->destroy(ev); });
        if (scene->view_) scene->view_->removeSelf();
    }
    current_.clear();
}

}  // namespace eng
