#include "game/startup_online.h"

#include <memory>

#include "engine/runtime/engine.h"
#include "game/config.h"
#include "game/facebookapi.h"
#include "game/gdpr/gdpr.h"
#include "game/gdpr/network_check.h"
#include "game/ql.h"
#include "game/reach.h"

namespace ql {

// The game-server client and the social client fill their hooks.
OnlineStartup defaultOnlineStartup() {
    OnlineStartup o;
    o.loadNetworkCheck = [](eng::Engine& e) {
        const Config& c = config();
        ServerSettings s;
        s.base = c.serverBase;
        s.password = c.serverPassword;
        s.appID = R().appID;
        s.adsBase = c.consentRegionBase;
        R().nw = std::make_shared<network_check>(e, std::move(s));
        registerConsentScene(e.scenes());
    };
    o.errorMessage = [](const std::string& message, const std::string& trace) {
        if (auto* server = reach(R().nw)) server->errorMessage(message, trace);
    };
    o.startSocialClient = [](const std::vector<std::string>& permission, double promptMs) {
        auto& client = R().facebookapi;
        if (!client || !eng::Engine::exists()) return;
        eng::Engine& e = eng::Engine::current();
        SocialSettings s;
        s.pictureBase = config().socialPictureBase;
        s.platformName = R().os;
        client->connect(e, std::move(s));
        client->permission = permission;
        client->timertimeInit = promptMs;
        client->init();
    };
    o.player_date_to_bd = [] {
        if (auto* server = reach(R().nw)) server->player_date_to_bd();
    };
    o.check_show_gdpr = [] {
        if (auto* server = reach(R().nw)) server->check_show_gdpr();
    };
    return o;
}

OnlineStartup& onlineStartup() {
    static OnlineStartup hooks = defaultOnlineStartup();
    return hooks;
}

}  // namespace ql
