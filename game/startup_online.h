#pragma once
// The start-up's calls into the online services: the game-server client `nw` (loaded at its place
// in the module order, it reports unhandled errors, sends the start-up player data and runs the
// consent check) and the social-network client `facebookapi` (its permissions, its login-prompt
// delay and its `init`). Each hook runs at its place in the start-up; an empty one is skipped with
// a log line, so the start-up runs the same before those modules exist. The online services fill
// them in `defaultOnlineStartup` (startup_online.cpp).
#include <functional>
#include <string>
#include <vector>

namespace eng {
class Engine;
}

namespace ql {

struct OnlineStartup {
    // Step 5, in nw's place (after seedling, before freetimebox): loads the game-server client
    // into the registry's `nw`; its reachability poll starts with it.
    std::function<void(eng::Engine&)> loadNetworkCheck;
    // The unhandled-error listener of step 6: posts the message and its stack trace to the
    // server (`errorMessage` of nw).
    std::function<void(const std::string& message, const std::string& trace)> errorMessage;
    // Step 7: the social client's list of permissions to ask for and its login-prompt delay (the
    // `init` entry of its `timertime`), then its `init` without argument.
    std::function<void(const std::vector<std::string>& permission, double loginPromptDelayMs)>
        startSocialClient;
    // Step 7: the start-up player data (`player_date_to_bd` of nw).
    std::function<void()> player_date_to_bd;
    // Step 14: the consent check (`check_show_gdpr` of nw), which opens the consent scene or the
    // loading scene. Empty: the loading scene opens at once.
    std::function<void()> check_show_gdpr;
};

// The hooks as this build fills them.
OnlineStartup defaultOnlineStartup();

// The hooks the start-up calls (the defaults unless replaced, as tests do).
OnlineStartup& onlineStartup();

}  // namespace ql
