#pragma once
// The real HUD's candy counter, as the candy flights head for it and bounce it: the HUD built on
// the test's sheets in the test's registry, and a count of the icon's bounces. A bounce starts
// by cancelling whatever moves the icon, so a still transition kept on the icon counts them
// (one a frame at most: each arrival comes in a frame of its own).

#include <memory>

#include "engine/runtime/engine.h"
#include "game/interface.h"
#include "game/modules.h"
#include "game/ql.h"

namespace testsupport {

class CandyCounter {
public:
    // Needs the catalogue's sheets; the HUD joins the registry.
    CandyCounter(const std::shared_ptr<const ql::sheetList>& sheets, eng::Group* stage) {
        auto& r = ql::R();
        if (!r.modules) r.modules = std::make_shared<ql::modules>();  // the message plate
        hud = std::make_shared<ql::interface>();
        r.interface = hud;
        hud->init({.sheets = sheets, .group = eng::newGroup(stage)});
        watch();
    }
    // Where the flights head: the icon's corner in content units.
    eng::Point icon() const { return hud->inter_menu->getPositionCandy(); }
    int bounces() const { return *bounces_; }
    void forget() { *bounces_ = 0; }

    std::shared_ptr<ql::interface> hud;

private:
    void watch() {
        auto icon = hud->inter_menu && hud->inter_menu->candybobs ? hud->inter_menu->candybobs->icon
                                                                  : nullptr;
        if (!icon) return;
        std::weak_ptr<eng::DisplayObject> weak = icon;
        auto count = bounces_;
        // Kept again after each cancel, behind the bounce that cancelled it.
        auto keep = std::make_shared<std::function<void()>>();
        *keep = [weak, count, keepWeak = std::weak_ptr<std::function<void()>>(keep)] {
            auto i = weak.lock();
            if (!i) return;
            eng::Engine::current().transitions().to(
                i, {.time = 1e12, .onCancel = [count, keepWeak](eng::DisplayObject*) {
                        ++*count;
                        if (auto k = keepWeak.lock()) (*k)();
                    }});
        };
        keep_ = keep;
        (*keep)();
    }

    std::shared_ptr<int> bounces_ = std::make_shared<int>(0);
    std::shared_ptr<std::function<void()>> keep_;
};

}  // namespace testsupport
