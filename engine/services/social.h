#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/json.h"
#include "engine/services/due.h"

namespace eng {

struct ServiceHost;
class LocalStore;

// The access token of a logged-in player: the social id (digits, as the network writes its ids)
// and the permissions it grants.
struct SocialToken {
    std::string userId;
    std::vector<std::string> permissions;
};

// What the social network reports to the current listener.
struct SocialEvent {
    enum Type {
        Initialised,
        LoginSucceeded,
        LoginFailed,
        LoginCancelled,
        RequestReply,  // a graph request: `response` is its JSON text
        DialogReply    // a dialog: `response` is its result text, `completed` whether it was done
    } type = Initialised;
    std::string response;
    bool completed = false;
    bool isError = false;
};
const char* toString(SocialEvent::Type t);

// The social network's SDK. It holds one listener: init(), login() and setListener() each replace
// it, and every event goes to the listener current when the event arrives, on the game thread.
class SocialService {
public:
    explicit SocialService(ServiceHost& h) : host_(h) {}
    virtual ~SocialService() = default;
    void init(std::function<void(const SocialEvent&)> listener);
    // Tells the network that the app was installed (the first start).
    virtual void publishInstall() = 0;
    // The token of the logged-in player; absent while nobody is logged in.
    virtual std::optional<SocialToken> accessToken() const = 0;
    // Logs in asking for these permissions; answered by LoginSucceeded, LoginFailed or
    // LoginCancelled.
    void login(const std::vector<std::string>& permissions,
               std::function<void(const SocialEvent&)> listener);
    void setListener(std::function<void(const SocialEvent&)> listener) {
        listener_ = std::move(listener);
    }
    // A graph request ("me/friends", "GET"); answered by a RequestReply.
    virtual void request(const std::string& path, const std::string& method) = 0;
    // A dialog ("requests" with `message` and `filter`, "link" with `link`); answered by a
    // DialogReply.
    virtual void showDialog(const std::string& kind, const Json& params) = 0;
    void update();

protected:
    virtual void initialise() = 0;
    virtual void startLogin(const std::vector<std::string>& permissions) = 0;
    void post(double inMs, SocialEvent e);
    // The permissions of a login joined to those already granted.
    static std::vector<std::string> joined(std::vector<std::string> had,
                                           const std::vector<std::string>& asked);
    ServiceHost& host_;

private:
    std::function<void(const SocialEvent&)> listener_;
    DueEvents<SocialEvent> events_;
};

// Tests and headless scripts: a login waits until answerLogin() (or a planned answer) decides it;
// replies to requests and dialogs are the texts set here, at the next frame.
class ScriptedSocial : public SocialService {
public:
    using SocialService::SocialService;
    enum class Outcome { Succeed, Fail, Cancel };
    // Answers the waiting login at the next frame; with none waiting, the next login.
    void answerLogin(Outcome o);
    bool loginWaiting() const { return waiting_.has_value(); }

    void publishInstall() override { ++installsPublished; }
    std::optional<SocialToken> accessToken() const override { return token; }
    void request(const std::string& path, const std::string& method) override;
    void showDialog(const std::string& kind, const Json& params) override;

    std::optional<SocialToken> token;                  // set it to start logged in
    std::string userId = "100000000000001";            // the id a successful login gets
    std::string friendsReply = R"({"data":[]})";       // the reply to "me/friends"
    std::map<std::string, std::string> dialogReplies;  // by dialog kind; "" when none is set
    std::map<std::string, bool> dialogCompleted;       // by dialog kind
    int installsPublished = 0;
    std::vector<std::vector<std::string>> logins;  // the permissions of every login asked for
    std::vector<std::string> requests;             // "GET me/friends"
    std::vector<std::pair<std::string, Json>> dialogs;

protected:
    void initialise() override { post(0, {SocialEvent::Initialised}); }
    void startLogin(const std::vector<std::string>& permissions) override;

private:
    void decide(Outcome o);
    std::optional<std::vector<std::string>> waiting_;
    std::deque<Outcome> planned_;
};

// The desktop: a local profile kept in the documents folder. A login logs the local player in at
// once (the profile and its id are made on the first login and kept; the login stays for later
// launches, as a phone keeps its token); the player has no friends here; the invitation dialog
// says so in a native alert, and the share dialog asks in one whether to share the link.
class DesktopSocial : public SocialService {
public:
    DesktopSocial(ServiceHost& h, std::shared_ptr<LocalStore> store);
    void publishInstall() override;
    std::optional<SocialToken> accessToken() const override;
    void request(const std::string& path, const std::string& method) override;
    void showDialog(const std::string& kind, const Json& params) override;
    // A social id of the network's alphabet: 15 digits, not starting with 0.
    static std::string randomId();

protected:
    void initialise() override { post(0, {SocialEvent::Initialised}); }
    void startLogin(const std::vector<std::string>& permissions) override;

private:
    Json profile() const;
    std::shared_ptr<LocalStore> store_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for answers that come after us
};

}  // namespace eng
