#include "game/gdpr/network_check.h"
#include "game/pushcontrol.h"
#include "game/smart_finger.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_achievments.h"
#include "game/widgets/wgt_artifacts.h"
#include "game/widgets/wgt_map.h"
#include "game/widgets/wgt_menu.h"
#include "game/widgets/wgt_new_artifact.h"
#include "game/widgets/wgt_settings.h"
#include "game/widgets/wgt_shop.h"

// The window modules that are part of this build, by key. A new window module adds its line:
//     {"menu", [] { return std::make_shared<wgt_menu>(); }},
// Keys without a line are known by their ids only: opening one deletes its entry at once.

namespace ql {

namespace {

// The settings window reaches the reminders, the hints and the game server of the registry.
std::shared_ptr<widgetModule> settingsWindow() {
    auto w = std::make_shared<wgt_settings>();
    SettingsWindowLinks links;
    links.remindersSettings = [] {
        if (auto& push = R().pushcontrol) push->settings();
    };
    links.hintController = [] {
        if (auto& hints = R().smart_finger) hints->controller();
    };
    links.serverReachable = [] { return R().nw && R().nw->isReachable(); };
    links.openTerms = [] {
        if (auto& nw = R().nw) nw->open_url_to_browser();
    };
    w->bind(std::move(links));
    return w;
}

}  // namespace

std::map<std::string, controlwidget::Factory>& controlwidget::factories() {
    static std::map<std::string, Factory> known = {
        {"store", [] { return std::make_shared<wgt_shop>(); }},
        {"achievments", [] { return std::make_shared<wgt_achievments>(); }},
        {"map", [] { return std::make_shared<wgt_map>(); }},
        {"menu", [] { return std::make_shared<wgt_menu>(); }},
        {"settings", [] { return settingsWindow(); }},
        {"collections", [] { return std::make_shared<wgt_artifacts>(); }},
        {"new_artifact", [] { return std::make_shared<wgt_new_artifact>(); }},
    };
    return known;
}

}  // namespace ql
