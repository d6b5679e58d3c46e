/*
 * Puts the two online clients to work: the first call creates the game-server client in the
 * registry from the configuration, the second starts the social client and then has the server
 * client send its data, so the load has to come first.
 */
#include "game/startup_online.h"

#include <memory>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/config.h"
#include "game/facebookapi.h"
#include "game/gdpr/gdpr.h"
#include "game/gdpr/network_check.h"
#include "game/ql.h"

namespace ql {

void loadNetworkCheck(eng::Engine& e) {
    const Config& c = config();
    ServerSettings s;
    s.base = c.serverBase;
    s.password = c.serverPassword;
    s.appID = R().appID;
    s.adsBase = c.consentRegionBase;
    R().nw = std::make_shared<network_check>(e, std::move(s));
    registerConsentScene(e.scenes());
}

void startOnlineClients(eng::Engine& e, const std::vector<std::string>& permission,
                        double loginPromptDelayMs) {
    if (auto* client = R().facebookapi.get()) {
        SocialSettings s;
        s.pictureBase = config().socialPictureBase;
        s.platformName = R().os;
        client->connect(e, std::move(s));
        // `init` takes no arguments, so the permissions and the delay must stand in the client's
        // fields before it is called.
        client->permission = permission;
        client->timertimeInit = loginPromptDelayMs;
        client->init();
    } else {
        eng::log("start-up: no social client in this build");
    }
    if (auto* server = R().nw.get())
        server->player_date_to_bd();
    else
        eng::log("start-up: no player data sent (no game-server client)");
}

}  // namespace ql
