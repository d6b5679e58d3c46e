/*
 * Queues what the social network reports and hands it to one listener from update(). Requests,
 * dialogs and logins go to the derived class, which answers through post(), so a reply arrives on
 * a later update() and not inside the call. The scripted variant takes its answers from values set
 * by the test and holds a login open until an outcome is given. The desktop variant keeps a
 * profile in the store and derives the access token from it at each call; its two alert dialogs
 * reply only when the player presses a button.
 */
#include "engine/services/social.h"

#include <algorithm>
#include <random>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/services/device.h"
#include "engine/services/store.h"

namespace eng {

const char* toString(SocialEvent::Type t) {
    switch (t) {
        case SocialEvent::Initialised:
            return "initialised";
        case SocialEvent::LoginSucceeded:
            return "login succeeded";
        case SocialEvent::LoginFailed:
            return "login failed";
        case SocialEvent::LoginCancelled:
            return "login cancelled";
        case SocialEvent::RequestReply:
            return "request reply";
        case SocialEvent::DialogReply:
            return "dialog reply";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

void SocialService::init(std::function<void(const SocialEvent&)> listener) {
    listener_ = std::move(listener);
    initialise();
}

void SocialService::login(const std::vector<std::string>& permissions,
                          std::function<void(const SocialEvent&)> listener) {
    // Replies still queued from earlier calls will also go to this new listener, since events do
    // not remember who asked.
    listener_ = std::move(listener);
    std::string list;
    for (const auto& p : permissions) list += (list.empty() ? "" : ", ") + p;
    log("social network: login asked for (" + (list.empty() ? "no permission" : list) + ")");
    startLogin(permissions);
}

// A delay of 0 makes the event due at once, yet it still waits for the next update() to be
// delivered.
void SocialService::post(double inMs, SocialEvent e) {
    events_.post(host_.clock.millis() + inMs, std::move(e));
}

void SocialService::update() {
    // The due events leave the queue before the first call, so anything a listener posts waits for
    // a later update(). The listener is looked up again for each event: one that replaces itself
    // sends the rest of the batch to its successor.
    for (auto& e : events_.takeDue(host_.clock.millis())) {
        log(std::string("social network: ") + toString(e.type));
        if (listener_) {
            auto l = listener_;  // a listener may replace itself
            l(e);
        }
    }
}

std::vector<std::string> SocialService::joined(std::vector<std::string> had,
                                               const std::vector<std::string>& asked) {
    // Keeps the old order and appends what is new: {a, b} asked for {b, c} gives {a, b, c}. The
    // search covers entries just added, so a permission asked for twice is added once.
    for (const auto& p : asked)
        if (std::find(had.begin(), had.end(), p) == had.end()) had.push_back(p);
    return had;
}

void ScriptedSocial::answerLogin(Outcome o) {
    if (waiting_)
        decide(o);
    else
        planned_.push_back(o);
}

void ScriptedSocial::startLogin(const std::vector<std::string>& permissions) {
    logins.push_back(permissions);
    // Must be set before decide(), which reads the permissions from it. Another login while one is
    // waiting replaces these permissions, and one answer then settles both.
    waiting_ = permissions;
    if (!planned_.empty()) {
        // Planned outcomes are used in the order they were given, one for each login.
        Outcome o = planned_.front();
        planned_.pop_front();
        decide(o);
    }
}

void ScriptedSocial::decide(Outcome o) {
    // Needs a waiting login, since an empty optional must not be dereferenced; both callers make
    // sure of it. Clearing waiting_ afterwards sends the next answer to planned_.
    auto asked = std::move(*waiting_);
    waiting_.reset();
    switch (o) {
        case Outcome::Succeed:
            // The token changes at once, before the LoginSucceeded event is delivered. Permissions
            // of an earlier token are kept and the new ones joined to them.
            token = SocialToken{
                userId, joined(token ? token->permissions : std::vector<std::string>{}, asked)};
            post(0, {SocialEvent::LoginSucceeded});
            break;
        case Outcome::Fail:
            post(0, {SocialEvent::LoginFailed, {}, false, true});
            break;
        case Outcome::Cancel:
            post(0, {SocialEvent::LoginCancelled});
            break;
    }
}

void ScriptedSocial::request(const std::string& path, const std::string& method) {
    requests.push_back(method + " " + path);
    // The path alone selects the reply; the method is only recorded.
    post(0, {SocialEvent::RequestReply, path == "me/friends" ? friendsReply : "{}"});
}

void ScriptedSocial::showDialog(const std::string& kind, const Json& params) {
    dialogs.emplace_back(kind, params);
    // find() leaves the maps untouched; a kind with no entry gets an empty response and counts as
    // not completed.
    auto reply = dialogReplies.find(kind);
    auto done = dialogCompleted.find(kind);
    post(0, {SocialEvent::DialogReply, reply == dialogReplies.end() ? "" : reply->second,
             done != dialogCompleted.end() && done->second});
}

// --- desktop ---

DesktopSocial::DesktopSocial(ServiceHost& h, std::shared_ptr<LocalStore> store)
    : SocialService(h), store_(std::move(store)) {}

std::string DesktopSocial::randomId() {
    std::random_device rd;
    std::uniform_int_distribution<int> digit(0, 9);
    // A draw of 9 wraps to 0, so the first digit runs from 1 to 9; the other 14 may be 0.
    std::string id(1, static_cast<char>('1' + digit(rd) % 9));
    while (id.size() < 15) id += static_cast<char>('0' + digit(rd));
    return id;
}

Json DesktopSocial::profile() const {
    Json p = store_ ? store_->get("social") : Json();
    // Missing or malformed data becomes an empty object, so callers can look up and assign keys
    // without checking.
    return p.is_object() ? p : Json::object();
}

std::optional<SocialToken> DesktopSocial::accessToken() const {
    Json p = profile();
    auto id = getString(p, "id");
    // A missing "loggedIn" counts as logged out. The id must be non-empty and all digits, the same
    // test startLogin() uses to decide whether to make a new one.
    if (!id || getBool(p, "loggedIn") != true || id->empty() ||
        !std::all_of(id->begin(), id->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    SocialToken t{*id, {}};
    if (const Json* perms = getArray(p, "permissions"))
        for (const auto& x : *perms)
            if (x.is_string()) t.permissions.push_back(x.get<std::string>());
    return t;
}

void DesktopSocial::publishInstall() { log("social network: install published (local profile)"); }

void DesktopSocial::startLogin(const std::vector<std::string>& permissions) {
    Json p = profile();
    auto id = getString(p, "id");
    // A usable id is kept across logins; an absent or malformed one is replaced together with the
    // name.
    if (!id || id->empty() ||
        !std::all_of(id->begin(), id->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        p["id"] = randomId();
        p["name"] = "Local player";
    }
    // This reads the stored profile, not the edited copy p. Permissions are therefore carried over
    // only if that profile held a valid login; after a logged-out state or a bad id the list
    // starts afresh.
    auto had = accessToken();
    p["permissions"] = joined(had ? had->permissions : std::vector<std::string>{}, permissions);
    p["loggedIn"] = true;
    if (store_) store_->set("social", p);
    post(0, {SocialEvent::LoginSucceeded});
}

void DesktopSocial::request(const std::string& path, const std::string& method) {
    // Only this pair is known, and it is answered with an empty friend list; anything else gets an
    // error reply.
    if (path == "me/friends" && method == "GET") {
        post(0, {SocialEvent::RequestReply, R"({"data":[]})"});
        return;
    }
    post(0, {SocialEvent::RequestReply, R"({"error":{"message":"unknown request"}})", false, true});
}

void DesktopSocial::showDialog(const std::string& kind, const Json& params) {
    auto& alerts = host_.device.nativeAlerts();
    if (kind == "requests") {
        alerts.show({"Invite friends",
                     "There is nobody to invite on this computer.",
                     {"Ok"},
                     [this, alive = std::weak_ptr<int>(alive_)](int) {
                         // The alert may be answered after this object is gone. The weak pointer
                         // expires with alive_, so it has to be checked before post() uses this.
                         if (alive.lock()) post(0, {SocialEvent::DialogReply});
                     }});
        return;
    }
    if (kind == "link") {
        std::string link = getString(params, "link").value_or("");
        alerts.show({"Share",
                     "Share this link?\n" + link,
                     {"Share", "Cancel"},
                     [this, alive = std::weak_ptr<int>(alive_)](int b) {
                         if (!alive.lock()) return;
                         // Button 1 reports a completed share with a newly made post id; any other
                         // button gives an empty response with completed false.
                         if (b == 1)
                             post(0, {SocialEvent::DialogReply,
                                      "fbconnect://success?post_id=" + randomId(), true});
                         else
                             post(0, {SocialEvent::DialogReply});
                     }});
        return;
    }
    // Other kinds show no alert and are answered with an error event, so the caller still gets its
    // DialogReply.
    post(0, {SocialEvent::DialogReply, {}, false, true});
}

}  // namespace eng
