#pragma once
// The start-up's calls into the online services: the game-server client `nw` (loaded at its place
// in the module order, it reports unhandled errors, sends the start-up player data and runs the
// consent check) and the social-network client `facebookapi` (its permissions, its login-prompt
// delay and its `init`). A client that is absent from the registry is skipped with a log line.
#include <string>
#include <vector>

namespace eng {
class Engine;
}

namespace ql {

// Step 5, in nw's place (after seedling, before freetimebox): loads the game-server client
// into the registry's `nw`; its reachability poll starts with it.
void loadNetworkCheck(eng::Engine& e);

// Step 7: the social client gets its list of permissions to ask for and its login-prompt delay
// (the `init` entry of its `timertime`), then its `init` without argument; then the game server
// gets the start-up player data.
void startOnlineClients(eng::Engine& e, const std::vector<std::string>& permission,
                        double loginPromptDelayMs);

}  // namespace ql
