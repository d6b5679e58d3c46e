#include "game/startup_online.h"

namespace ql {

// No online module is part of the build yet: every hook stays empty, and the start-up logs what
// it skipped. The game-server client and the social client set theirs here.
OnlineStartup defaultOnlineStartup() { return {}; }

OnlineStartup& onlineStartup() {
    static OnlineStartup hooks = defaultOnlineStartup();
    return hooks;
}

}  // namespace ql
