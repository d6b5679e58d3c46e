#pragma once
// `nw`: the game's one client of its own game server. It keeps a reachability flag fresh (one
// poll a second for the life of the process), sends every player event and unhandled error, the
// player's data and score, asks for the friends' scores, and registers the user, fetches the
// terms-page token and reads the user's status. It also holds the start-up's consent-region
// check. Every request is sent at once and forgotten: nothing is queued or retried, and the
// module never saves the settings itself (except through the consent scene's answer).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/timers.h"
#include "engine/io/json.h"
#include "engine/net/http.h"

namespace eng {
class Engine;
}

namespace ql {

// Where the server lives and how the module reaches it (deployment settings, never compiled in).
struct ServerSettings {
    std::string base;      // game server, "https://host[:port]" (plain http only on loopback)
    std::string password;  // the Basic password; empty: no Authorization header is sent
    std::string appID;     // the user half of the Basic credentials
    std::string adsBase;   // the advertising service's consent-region address
    std::string caFile;    // certificates to trust instead of the system's (tests)
    long pollTimeoutMs = 5000;
    long requestTimeoutMs = 15000;
};

// A failure that repeats (a server down, or answering garbage once a second) is logged when it
// begins; after that only its count: at each power of ten, and when it changes or ends.
class RepeatedFailure {
public:
    explicit RepeatedFailure(std::string what) : what_(std::move(what)) {}
    ~RepeatedFailure();
    RepeatedFailure(const RepeatedFailure&) = delete;
    RepeatedFailure& operator=(const RepeatedFailure&) = delete;
    // `kind` tells one failure from another ("no reply", "status 500, not JSON"); `detail` is
    // what the first line of a run says.
    void failed(const std::string& kind, const std::string& detail);
    void succeeded();

private:
    void endRun();
    std::string what_, kind_;
    long long count_ = 0;
};

// What other modules call of the game-server client (the registry's `nw` slot).
class network_checkApi {
public:
    virtual ~network_checkApi() = default;
    virtual bool isReachable() const = 0;
    virtual void errorMessage(const std::string& message, const std::string& trace) = 0;
    // `parameters` null: the event has none.
    virtual void pushEvent(const std::string& name_event,
                           const eng::Json& parameters = nullptr) = 0;
    virtual void player_date_to_bd() = 0;
    virtual void player_facebooktoken_to_bd(const std::string& facebook_token) = 0;
    virtual void player_score_to_bd(double score) = 0;
    // The callback gets the decoded list of {id, score}; it is not called for any other reply.
    virtual void player_score_update(const std::vector<std::string>& list_friends_id,
                                     std::function<void(const eng::Json&)> callback) = 0;
    virtual void open_url_to_browser(bool flag = false) = 0;
    virtual void get_user_state() = 0;
    // Ends in exactly one scene change: the consent scene or the loading scene.
    virtual void check_show_gdpr() = 0;
    // The checked base address ("" when none is usable); the terms page lies under it.
    virtual const std::string& serverBase() const = 0;
};

class network_check : public network_checkApi {
public:
    static constexpr const char* kZeroId = "00000000-0000-0000-0000-000000000000";

    // Loads the module: computes the credentials, reads the advertising id, copies the stored
    // user id and starts the reachability poll on a plain (untracked) engine timer.
    network_check(eng::Engine& engine, ServerSettings server);
    ~network_check() override;
    network_check(const network_check&) = delete;
    network_check& operator=(const network_check&) = delete;

    bool isReachable() const override { return networkAvailable_; }

    void errorMessage(const std::string& message, const std::string& trace) override;
    // `parameters` null: the event has none.
    void pushEvent(const std::string& name_event, const eng::Json& parameters = nullptr) override;
    void player_date_to_bd() override;
    void player_facebooktoken_to_bd(const std::string& facebook_token) override;
    void player_score_to_bd(double score) override;
    // The callback gets the decoded list of {id, score}; it is not called for any other reply.
    void player_score_update(const std::vector<std::string>& list_friends_id,
                             std::function<void(const eng::Json&)> callback) override;
    void open_url_to_browser(bool flag = false) override;
    void get_user_state() override;
    // Ends in exactly one scene change: the consent scene or the loading scene.
    void check_show_gdpr() override;

    // Computed at load: "Basic " + base64(appID ":" password); empty without a password.
    std::string credentials;
    std::optional<std::string> idfa;
    // The server's user id: null when never registered, -1 after a failed registration (this run).
    eng::Json user_id;

    // Whether a server address is configured and usable.
    bool configured() const { return !base_.empty(); }
    // The checked base address ("" when none is usable); the terms page lies under it.
    const std::string& serverBase() const override { return base_; }

private:
    struct Life {
        bool alive = true;
    };
    using Reply = std::function<void(const eng::Http::Response&)>;
    // What a request's reply may be: at most `maxBytes`, and decoded as JSON (off the frame) or
    // taken as text.
    struct Expect {
        std::size_t maxBytes;
        bool json = true;
    };

    void poll();
    void send(const std::string& method, const std::string& path, const eng::Json* body, bool auth,
              Expect expect, Reply onDone, std::optional<long> timeoutMs = std::nullopt);
    // The advertising id the requests may carry under the current consent state.
    std::string eventUserId() const;
    bool mayUseAdvertisingId() const;
    void player_data(const eng::Json& body);
    void registerUser();
    void pageToken();
    void applyStatus(const eng::Json& reply);
    void oops();
    // The scene manager's change to `scene`; logged and skipped when the build has no such scene.
    void gotoScene(const std::string& scene);
    void openConsentScene();
    void regionReply(const eng::Http::Response& r);

    eng::Engine& engine_;
    ServerSettings server_;
    std::string base_, adsBase_;
    bool networkAvailable_ = false;
    bool pollInFlight_ = false;
    bool registering_ = false;
    eng::TimerPtr pollTimer_;
    eng::TimerPtr idWait_;  // the 200 ms wait for a registration's reply
    RepeatedFailure pollFailures_{"nw: the reachability check"};
    std::shared_ptr<Life> life_ = std::make_shared<Life>();
};

// Whether `base` may carry the game's requests: https anywhere, plain http only on this machine.
// Gives the address without a trailing "/", or nothing (with the reason in `why`).
std::optional<std::string> checkedBase(const std::string& base, std::string* why = nullptr);

// `text` with every byte but the unreserved ones (letters, digits, "-._~") percent-encoded.
std::string urlEncode(const std::string& text);

}  // namespace ql
