#include "engine/core/log.h"
#include "engine/io/json.h"
#include "game/artifacts.h"
#include "game/buddy/buddyrecord.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/spawnbuddy.h"
#include "game/constdata.h"
#include "game/controlbooster.h"
#include "game/controlmoney.h"
#include "game/controlquest.h"
#include "game/controlslots.h"
#include "game/controltutorial.h"
#include "game/facebookapi.h"
#include "game/gdpr/network_check.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/interface.h"
#include "game/inventory.h"
#include "game/pushcontrol.h"
#include "game/seedling.h"
#include "game/smart_finger.h"
#include "game/spinner.h"
#include "game/treebeets.h"
#include "game/treelook.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_achievments.h"
#include "game/widgets/wgt_artifacts.h"
#include "game/widgets/wgt_bonuscandy.h"
#include "game/widgets/wgt_boosterads.h"
#include "game/widgets/wgt_boxreward.h"
#include "game/widgets/wgt_congrat_mission.h"
#include "game/widgets/wgt_dailyreward.h"
#include "game/widgets/wgt_facebook.h"
#include "game/widgets/wgt_freetimebox.h"
#include "game/widgets/wgt_historybuddy.h"
#include "game/widgets/wgt_instagram.h"
#include "game/widgets/wgt_map.h"
#include "game/widgets/wgt_menu.h"
#include "game/widgets/wgt_missions.h"
#include "game/widgets/wgt_new_artifact.h"
#include "game/widgets/wgt_noseeds.h"
#include "game/widgets/wgt_questreward.h"
#include "game/widgets/wgt_rate.h"
#include "game/widgets/wgt_settings.h"
#include "game/widgets/wgt_shop.h"
#include "game/widgets/wgt_shop_items.h"
#include "game/widgets/wgt_subscribe.h"
#include "game/widgets/wgt_tutorialbonus.h"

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
    links.serverReachable = [] { return R().nw && R().nw->isReachable(); };
    links.openTerms = [] {
        if (auto& nw = R().nw) nw->open_url_to_browser();
    };
    w->bind(std::move(links));
    return w;
}

// The map draws its zones' trees with the tree module's looks and their buddies as the buddy
// manager's decorations; the reward box's effect is the HUD's.
std::shared_ptr<widgetModule> mapWindow() {
    auto w = std::make_shared<wgt_map>();
    MapLinks links;
    links.createTree = [](eng::Group& group, const std::string& type, int xp, int soil) {
        auto& trees = R().treebeets;
        if (!trees) return;
        const TreeLooks looks = trees->looks();
        if (!looks.createAimationTree) return;
        auto tree = std::make_shared<TreeLook>();
        tree->params = {{"type", type}, {"xp", xp}};
        group.insert(tree);
        looks.createAimationTree(*tree);
        if (!tree->trunk) return;
        tree->trunk->soil = soil;
        const AnimationDataPtr growth = looks.tree_growth ? looks.tree_growth() : nullptr;
        if (!growth || !R().ih) return;
        // The stage reached plays once; the face idles on its own. Removing the row's group
        // ends both animations' frame updates.
        TreeTrunk& trunk = *tree->trunk;
        trunk.params_anim.animation = std::to_string(xp - 1) + "_dance";
        trunk.params_anim.loop = false;
        if (!trunk.params_anim.group) trunk.params_anim.group = &trunk;
        trunk.anim = R().ih->setAnimationFromData(growth, trunk.params_anim);
    };
    links.createTreeBuddy = [](const eng::Json& record, eng::Group& parent) -> eng::ObjectPtr {
        auto& manager = R().controlbuddy;
        if (!manager || !record.is_object()) return nullptr;
        auto look = manager->createTreeBuddy(treeBuddyParams(record));
        if (!look || !look->group) return nullptr;
        parent.insert(look->group);
        return look->group;
    };
    links.removeTreeBuddy = [](const eng::Json&, const eng::ObjectPtr& drawn) {
        auto& manager = R().controlbuddy;
        if (!manager || !drawn) return;
        const auto list = manager->listOtherbuddys;
        for (const auto& look : list)
            if (look && look->group == drawn) manager->removeOtherBuddy(look);
    };
    links.showEffect = [](eng::Group& group, double x, double y) {
        if (auto& hud = R().interface) hud->showAnimEffect(&group, x, y);
    };
    w->bind(std::move(links));
    return w;
}

// The menu logs in, opens the leaderboard and invites through the social client.
std::shared_ptr<widgetModule> menuWindow() {
    auto w = std::make_shared<wgt_menu>();
    MenuLinks links;
    links.socialLogin = [](std::function<void()> onOk, std::function<void()> onFail) {
        if (auto& fb = R().facebookapi; fb && fb->connected()) {
            fb->login(std::move(onOk), std::move(onFail));
            return;
        }
        eng::log("wgt_menu: no social client in this build");
        if (onFail) onFail();
    };
    links.showFriends = [] {
        if (R().controlwidget) R().controlwidget->open("fb_friends");
    };
    links.invite = [] {
        if (auto& fb = R().facebookapi) fb->invated();
    };
    w->bind(std::move(links));
    return w;
}

std::shared_ptr<widgetModule> facebookWindow() { return std::make_shared<wgt_facebook>(); }

std::shared_ptr<widgetModule> instagramWindow() { return std::make_shared<wgt_instagram>(); }

}  // namespace

std::map<std::string, controlwidget::Factory>& controlwidget::factories() {
    static std::map<std::string, Factory> known = {
        {"store", [] { return std::make_shared<wgt_shop>(); }},
        {"achievments", [] { return std::make_shared<wgt_achievments>(); }},
        {"map", [] { return mapWindow(); }},
        {"menu", [] { return menuWindow(); }},
        {"settings", [] { return settingsWindow(); }},
        {"bonuscandy", [] { return std::make_shared<wgt_bonuscandy>(); }},
        {"boosterads", [] { return std::make_shared<wgt_boosterads>(); }},
        {"boxreward", [] { return std::make_shared<wgt_boxreward>(); }},
        {"collections", [] { return std::make_shared<wgt_artifacts>(); }},
        {"congrat_mission", [] { return std::make_shared<wgt_congrat_mission>(); }},
        {"freetimebox", [] { return std::make_shared<wgt_freetimebox>(); }},
        {"historybuddy", [] { return std::make_shared<wgt_historybuddy>(); }},
        {"dailyreward", [] { return std::make_shared<wgt_dailyreward>(); }},
        {"facebook", [] { return facebookWindow(); }},
        {"rate", [] { return std::make_shared<wgt_rate>(); }},
        {"instagram", [] { return instagramWindow(); }},
        {"new_artifact", [] { return std::make_shared<wgt_new_artifact>(); }},
        {"missions", [] { return std::make_shared<wgt_missions>(); }},
        {"noseeds", [] { return std::make_shared<wgt_noseeds>(); }},
        {"questreward", [] { return std::make_shared<wgt_questreward>(); }},
        {"subscribe", [] { return std::make_shared<wgt_subscribe>(); }},
        {"tutorialbonus", [] { return std::make_shared<wgt_tutorialbonus>(); }},
    };
    return known;
}

}  // namespace ql
