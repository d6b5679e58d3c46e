#pragma once
// `facebookapi`: the social-network client. It logs in one permission at a time through the
// engine's social service, keeps the player's and the friends' social ids, names and pictures in
// the settings field `facebook`, asks the game server for the friends' scores, and opens the
// invitation and share dialogs (a completed share pays 5 rubies).
//
// It also holds the relay of named analytics events, `logEvent`, the second leg of the player
// event hub: it forwards the name with a snapshot of the player's state to the optional
// app-metrics and install-attribution clients. No setting of this build configures either
// client, so the relay sends nothing unless one is installed.
//
// Social ids come from the network and become file names ("p" + id + ".jpg" in the temporary
// folder) and part of the picture address: only ids of digits are accepted.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/timers.h"
#include "engine/io/json.h"
#include "engine/services/social.h"

namespace eng {
class Engine;
}

namespace ql {

// An app-metrics client (`metricsClient` of the registry).
class MetricsClient {
public:
    virtual ~MetricsClient() = default;
    virtual void reportEvent(const std::string& name, const eng::Json& record) = 0;
};

// An install-attribution client (`attribution` of the registry).
class AttributionClient {
public:
    virtual ~AttributionClient() = default;
    virtual void logEvent(const std::string& name, const eng::Json& record) = 0;
};

// Where the client finds the network's pictures, and what the platform calls itself.
struct SocialSettings {
    std::string pictureBase;  // "https://host": the picture of id N is pictureBase/N/picture
    std::string caFile;       // certificates to trust instead of the system's (tests)
    std::string platformName = "linux";  // "Win" is the Windows desktop build: no login there
    long requestTimeoutMs = 15000;
};

// Whether a social id may name a file and a path piece: 1 to 32 digits.
bool validSocialId(const std::string& id);

class facebookapi {
public:
    // How often a share waits a second for a token before it gives up.
    static constexpr int kShareRetries = 30;
    static constexpr const char* kShareMessage = "You should download this game!";

    facebookapi();
    ~facebookapi();
    facebookapi(const facebookapi&) = delete;
    facebookapi& operator=(const facebookapi&) = delete;

    // Joins the client to the engine's social service and HTTP layer; until then every client
    // call is logged and does nothing.
    void connect(eng::Engine& engine, SocialSettings settings);
    bool connected() const { return engine_ != nullptr; }

    // Starts the SDK; 2000 ms after it is initialised, reads the token and refreshes the friends.
    // With `tutorial` set, that check also arms the prompts: without a token, on even start
    // counts, the login prompt "loginFB" after `timertimeInit` ms (when set); with a full token,
    // on start counts of 1 modulo 3, the invitation prompt "invated_FB" after 150000 ms.
    void init(bool tutorial = false);
    static constexpr double kInvitePromptMs = 150000;
    void login(std::function<void()> onOk = nullptr, std::function<void()> onFail = nullptr);
    void invated();
    // Shares `url`; `close` runs once, after the dialog's reply. Without a token it waits a
    // second at a time, at most kShareRetries times.
    void postrurl(const std::string& url, std::function<void()> close);
    // The share window closed: a share still waiting for its token is dropped, and a reply that
    // comes later closes nothing.
    void cancelShare();
    bool shareWaiting() const { return shareRetry_ != nullptr; }
    void loadFriends();
    void updateDateFriend();
    void updateScore(const eng::Json& list);
    // `record`: the player's record or a friend record of the settings; downloads its picture.
    void loadImg(const std::string& id);
    void updateIcons();
    static bool checkPermission(const std::vector<std::string>& list, const std::string& name);
    // The invitation prompt's timer (none in this build's start-up); the leaderboard cancels it.
    void cancelInvitePrompt();

    // The picture file of a record's `icon`, when it is still in the temporary folder.
    std::optional<std::filesystem::path> pictureFile(const eng::Json& record) const;
    // The settings field `facebook`, made with its defaults when absent or damaged.
    eng::Json& data();

    std::vector<std::string> permission;
    double timertimeInit = 0;  // the login prompt's delay (`init` of `timertime`)
    std::optional<eng::SocialToken> token;
    bool requestActive = true;

    // Forwards the name and the player-state record to each client present. `params` is
    // accepted and never forwarded.
    void logEvent(const std::string& name, const eng::Json& params = nullptr);

    // {startCount, numTree, ruby, seedlings, candy} as the clients receive it.
    eng::Json playerState() const;

private:
    // Queues a prompt window ("loginFB", "invated_FB") at the end of the window queue.
    void queuePrompt(const std::string& id);
    // Whether the game server answers.
    static bool reachable();
    // Lets the window queue go on.
    static void queuePlay();
    // Opens the login-error window; false when no such window is in the build.
    static bool showLoginError();
    struct Share {
        std::string url;
        std::function<void()> close;
        bool dialogOpen = false;
    };
    eng::SocialService* sdk() const;
    std::string today() const;
    void alert(const std::string& text);
    void loginListener(const eng::SocialEvent& e);
    void loginComplete();
    void friendsReply(const eng::SocialEvent& e);
    void inviteReply(const eng::SocialEvent& e);
    void shareReply(const eng::SocialEvent& e);
    void openShareDialog();
    void shareRetry(int left);
    eng::TimerPtr after(double ms, std::function<void()> fn);
    eng::Json* findRecord(const std::string& id);

    eng::Engine* engine_ = nullptr;
    SocialSettings settings_;
    std::string pictureBase_;
    size_t idLogIn_ = 0;
    std::function<void()> callbackTrue_, callbackFalse_;
    std::optional<Share> share_;
    eng::TimerPtr shareRetry_, timerInvate_, loginPrompt_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ql
