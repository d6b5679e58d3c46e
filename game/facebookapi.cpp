/*
 * Connects the game to the social network: it logs the player in, keeps the friends in the saved
 * settings, runs the invite and share dialogs, and reports analytics events. connect() must come
 * before the social calls, since sdk() is null until then; init() then reads the token and either
 * prompts, asks for missing permissions or refreshes the friends. A login ends in loginComplete(),
 * which leads on to loadFriends() and from there to pictures and scores. The friends request and
 * the dialogs share one listener on the client, and requestActive, false while a friends request
 * or an invite is out, makes loadFriends() wait. Callbacks that use the object check alive_ first,
 * because they can fire after it is gone.
 */
#include "game/facebookapi.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/paths.h"
#include "engine/runtime/engine.h"
#include "game/controlmoney.h"
#include "game/gdpr/network_check.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"

namespace ql {

namespace {

// A stored value as the record's text fields carry it.
std::string asText(const eng::Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) {
        const double d = v.get<double>();
        // Whole numbers lose their decimal point: 12.0 gives "12", while 12.5 falls through to
        // dump(). The limit lies below 2^53, so the double is still exact and the cast cannot
        // overflow.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return std::to_string(static_cast<long long>(d));
    }
    if (v.is_null()) return "nil";
    return v.dump();
}

// Returns a copy, and null for a missing key or for something that is not an object, so lookups
// can be chained without checks in between.
eng::Json field(const eng::Json* object, const char* key) {
    if (!object || !object->is_object()) return nullptr;
    auto it = object->find(key);
    return it == object->end() ? eng::Json(nullptr) : *it;
}

}  // namespace

facebookapi::facebookapi() = default;

eng::Json facebookapi::playerState() const {
    const eng::Json* s = &gameSettings();
    auto item = [](const char* key) {
        auto* inv = reach(R().inventory);
        const eng::Json* v = inv ? inv->getItemValue(key) : nullptr;
        return v ? *v : eng::Json(nullptr);
    };
    const eng::Json layer = field(s, "layer");
    const eng::Json seeds = field(s, "seedlings");
    // The first three fields go out as text, so a missing value reads "nil"; seedlings keeps the
    // type it was stored with.
    eng::Json record{{"startCount", asText(field(s, "start_count"))},
                     {"numTree", asText(field(&layer, "tree_count"))},
                     {"ruby", asText(item("rubies"))},
                     {"seedlings", field(&seeds, "count")}};
    // The balance exists once the main scene has initialised the money module.
    if (R().controlmoney && !R().controlmoney->candybobs.full.empty())
        record["candy"] = R().controlmoney->candybobs.short_;
    else
        record["candy"] = item("candys");
    return record;
}

// Both services receive the player's state as the event's data, not the caller's parameters. With
// neither service present it returns before building the record.
void facebookapi::logEvent(const std::string& name, const eng::Json& /*params*/) {
    auto metrics = R().metricsClient;
    auto attribution = R().attribution;
    if (!metrics && !attribution) return;
    const eng::Json record = playerState();
    if (metrics) metrics->reportEvent(name, record);
    if (attribution) attribution->logEvent(name, record);
}

}  // namespace ql

namespace ql {

// ---------------------------------------------------------------- the social client

namespace {

constexpr const char* kOops = "OOPS!";
constexpr const char* kNoInternet = "Please, connect to internet!";
constexpr const char* kNoNetwork = "Could not connect to facebook";
constexpr const char* kSuccess = "fbconnect://success";

// An id as the network or a damaged file may write it: text, or a whole number.
std::string idText(const eng::Json& v) {
    // Other types, fractions included, give empty text, which validSocialId() turns down.
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    return {};
}

// pictureFile() compares saved icon names with this pattern, so changing it makes the pictures
// already recorded count as absent until they are loaded again.
std::string pictureName(const std::string& id) { return "p" + id + ".jpg"; }

}  // namespace

// One to 32 ASCII digits. The id becomes part of a request address and of a file name, and this
// rule keeps separators and dots out of both.
bool validSocialId(const std::string& id) {
    return !id.empty() && id.size() <= 32 &&
           std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

facebookapi::~facebookapi() = default;

void facebookapi::connect(eng::Engine& engine, SocialSettings settings) {
    engine_ = &engine;
    settings_ = std::move(settings);
    // Cleared first, so a second connect() with a refused or empty address does not go on using
    // the earlier one.
    pictureBase_.clear();
    if (!settings_.pictureBase.empty()) {
        std::string why;
        if (auto base = checkedBase(settings_.pictureBase, &why))
            pictureBase_ = *base;
        else
            eng::log("facebook: the picture address is refused (" + why + "); no pictures");
    }
}

eng::SocialService* facebookapi::sdk() const {
    return engine_ ? &engine_->device().social() : nullptr;
}

// Empty before connect(). Only equality with a saved lastupdate is tested, so what matters is that
// the text changes from day to day.
std::string facebookapi::today() const { return engine_ ? engine_->clock().dayOfYear() : ""; }

// Callers may capture this freely in fn: the guard drops the call once the object is gone.
eng::TimerPtr facebookapi::after(double ms, std::function<void()> fn) {
    std::weak_ptr<int> alive = alive_;
    auto guarded = [alive, fn = std::move(fn)] {
        if (!alive.expired()) fn();
    };
    return timer_add(ms, std::move(guarded));  // the registry's tracked timers
}

void facebookapi::alert(const std::string& text) {
    if (engine_) engine_->device().showAlert(kOops, text, {"Ok"}, [](int) {});
}

// Returns the social record with its shape repaired, so callers can index the two lists and
// player_data without checking their types. Each call repeats the repair, which also covers
// settings replaced between calls.
eng::Json& facebookapi::data() {
    eng::Json& root = gameSettings();
    if (!root.is_object()) root = eng::Json::object();
    // Indexing creates a missing key as null, so a first run passes silently; only a value of a
    // wrong type is logged.
    eng::Json& f = root["facebook"];
    if (!f.is_object()) {
        if (!f.is_null()) eng::log("facebook: the saved social record is damaged; it starts anew");
        f = eng::Json::object();
    }
    if (!f["list_friends"].is_array()) f["list_friends"] = eng::Json::array();
    if (!f["list_invited"].is_array()) f["list_invited"] = eng::Json::array();
    if (!f["player_data"].is_object()) f["player_data"] = eng::Json::object();
    return f;
}

bool facebookapi::checkPermission(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

void facebookapi::init(bool tutorial) {
    auto* s = sdk();
    if (!s) {
        eng::log("facebook: init before the client is connected");
        return;
    }
    std::weak_ptr<int> alive = alive_;
    s->init([this, alive, tutorial](const eng::SocialEvent& e) {
        if (alive.expired() || e.type != eng::SocialEvent::Initialised) return;
        // Starts are counted in the settings; a missing count reads as 0.
        const long long starts =
            savedInt64(gameSettings(), "start_count", "settings.start_count", 0, INT64_MAX, 0);
        if (starts == 1) sdk()->publishInstall();
        // The token is read 2 s after initialisation. Without one the login prompt is due on even
        // starts (2, 4, 6) after the tutorial; with one the permissions are checked next.
        after(2000, [this, tutorial, starts] {
            token = sdk()->accessToken();
            if (!token) {
                if (tutorial && timertimeInit > 0 && starts % 2 == 0)
                    loginPrompt_ = after(timertimeInit, [this] {
                        loginPrompt_.reset();
                        queuePrompt("loginFB");
                    });
                return;
            }
            // Leaves only the permissions not yet granted. Walking from the back keeps the indices
            // still to be visited valid while entries are erased.
            for (size_t i = permission.size(); i-- > 0;)
                if (checkPermission(token->permissions, permission[i]))
                    permission.erase(permission.begin() + static_cast<long>(i));
            if (!permission.empty()) {
                // Something is still missing, so the login asks for it; the friends are then
                // refreshed through loginComplete() instead of below.
                login();
                return;
            }
            // Starts 1, 4, 7 and so on.
            if (tutorial && starts % 3 == 1)
                timerInvate_ = after(kInvitePromptMs, [this] {
                    timerInvate_.reset();
                    queuePrompt("invated_FB");
                });
            updateDateFriend();
        });
    });
}

// The window opens only when the queue reaches the entry, so the window registry is looked up at
// that moment and not when the entry is queued.
void facebookapi::queuePrompt(const std::string& id) {
    auto* queue = reach(R().watchdog);
    if (!queue) return;
    std::weak_ptr<int> alive = alive_;
    queue->appendEnd({id, [alive, id] {
                          if (alive.expired()) return;
                          if (auto* windows = reach(R().controlwidget)) windows->open(id);
                      }});
}

// A missing server module counts as no connection.
bool facebookapi::reachable() {
    auto* server = reach(R().nw);
    return server && server->isReachable();
}

void facebookapi::queuePlay() {
    if (auto* queue = reach(R().watchdog)) queue->play();
}

// False tells the caller that no window could be shown, and it falls back to a system alert.
bool facebookapi::showLoginError() {
    auto* windows = reach(R().controlwidget);
    if (!windows || !windows->module("facebook")) return false;
    windows->open("loginError");
    return true;
}

// Early failures call onFail before this function returns, and the callbacks of a login already
// under way are left in place. Past those checks the new callbacks replace the stored ones.
void facebookapi::login(std::function<void()> onOk, std::function<void()> onFail) {
    auto* s = sdk();
    if (!s) {
        eng::log("facebook: login before the client is connected");
        if (onFail) onFail();
        return;
    }
    if (!reachable() || settings_.platformName == "Win") {
        alert(kNoInternet);
        if (onFail) onFail();
        return;
    }
    callbackTrue_ = std::move(onOk);
    callbackFalse_ = std::move(onFail);
    // The player is logging in already, so the pending invitation to do so is dropped.
    if (loginPrompt_) {
        timer_remove(loginPrompt_);
        loginPrompt_.reset();
    }
    idLogIn_ = 1;
    std::weak_ptr<int> alive = alive_;
    auto listener = [this, alive](const eng::SocialEvent& e) {
        if (!alive.expired()) loginListener(e);
    };
    if (permission.empty())
        s->login({}, listener);
    else
        s->login({permission[0]}, listener);
}

// Permissions are requested one at a time, with idLogIn_ counting from 1. With three missing,
// login() asks for permission[0], two successes ask for [1] and [2], and the third finds 3 < 3
// false and completes. With none missing, the first success completes at once.
void facebookapi::loginListener(const eng::SocialEvent& e) {
    using T = eng::SocialEvent;
    if (e.type == T::LoginSucceeded) {
        if (idLogIn_ < permission.size()) {
            ++idLogIn_;
            std::weak_ptr<int> alive = alive_;
            sdk()->login({permission[idLogIn_ - 1]}, [this, alive](const eng::SocialEvent& ev) {
                if (!alive.expired()) loginListener(ev);
            });
            return;
        }
        loginComplete();
        return;
    }
    if (e.type != T::LoginFailed && e.type != T::LoginCancelled) return;
    if (idLogIn_ != 1) return;  // a later step: the stored callbacks stay
    if (callbackFalse_) {
        // Moved out and both members cleared before the call, so that the callback can start a new
        // login without its callbacks being wiped afterwards.
        auto fail = std::move(callbackFalse_);
        callbackTrue_ = nullptr;
        callbackFalse_ = nullptr;
        fail();
        alert(kNoNetwork);
        return;
    }
    queuePlay();
    std::weak_ptr<int> alive = alive_;
    // Without a failure callback the error goes to the front of the queue. Whether a window or an
    // alert shows it is decided when the entry runs.
    if (auto* queue = reach(R().watchdog))
        queue->appendStart({"loginError", [this, alive] {
                                if (alive.expired()) return;
                                if (!showLoginError()) alert(kNoNetwork);
                            }});
}

void facebookapi::loginComplete() {
    // The token now carries the permissions just granted, which loadFriends() checks.
    token = sdk()->accessToken();
    if (!token) return;
    eng::Json& player = data()["player_data"];
    // An id that fails the test is neither saved nor sent to the server, but the login itself
    // still counts and the callback below runs.
    if (validSocialId(token->userId)) {
        player["id"] = token->userId;
        if (auto* server = reach(R().nw)) server->player_facebooktoken_to_bd(token->userId);
        // The player's picture is fetched at most once a day, and a failed fetch leaves lastupdate
        // as it was, so a later login tries again.
        if (eng::getString(player, "lastupdate").value_or("") != today()) loadImg(token->userId);
    } else {
        eng::log("facebook: the network gave the player the id \"" + eng::printable(token->userId) +
                 "\", which is not one of its ids; not kept");
    }
    if (callbackTrue_) {
        auto ok = std::move(callbackTrue_);
        callbackTrue_ = nullptr;
        callbackFalse_ = nullptr;
        ok();
    }
    // The first login of a run pays the chest.
    auto* run = reach(R().GD);
    if (!(run && run->firstLogInFB)) {
        // Set before the delayed reward is queued, so a second login within that second does not
        // queue another.
        if (run) run->firstLogInFB = true;
        R().analyticsLog.logEvent("facebook_login", {{"content_type", "firstblood"}});
        after(1000, [this] {
            queuePlay();
            // The window registry opens the chest window (or, while it is not in the build,
            // deletes its entry with a log line).
            if (auto* queue = reach(R().watchdog))
                queue->appendEnd({"rewardfb", [] {
                                      if (auto* windows = reach(R().controlwidget))
                                          windows->open("rewardfb", {{"id", "rewardfb"}});
                                  }});
        });
    }
    // Runs after each completed login, not only the first; the chest's entry is queued a second
    // earlier.
    after(2000, [this] { loadFriends(); });
}

void facebookapi::loadFriends() {
    if (!sdk()) return;
    if (!token) {
        login();
        // The friends are not forgotten: a successful login comes back here through
        // loginComplete().
        return;
    }
    // Another request or an invite is still out, so this looks again every second until its reply
    // sets the flag.
    if (!requestActive) {
        after(1000, [this] { loadFriends(); });
        return;
    }
    // Without this permission the saved list simply stays as it is.
    if (!checkPermission(token->permissions, "user_friends")) return;
    std::weak_ptr<int> alive = alive_;
    sdk()->setListener([this, alive](const eng::SocialEvent& e) {
        if (!alive.expired()) friendsReply(e);
    });
    sdk()->request("me/friends", "GET");
    requestActive = false;
}

// The pointer leads into the list's own storage. Appending to list_friends can move the elements,
// so it must not be kept across a push_back.
eng::Json* facebookapi::findRecord(const std::string& id) {
    for (auto& f : data()["list_friends"])
        if (f.is_object() && f.contains("id") && idText(f["id"]) == id) return &f;
    return nullptr;
}

void facebookapi::friendsReply(const eng::SocialEvent& e) {
    if (e.type == eng::SocialEvent::RequestReply) {
        requestActive = true;
        // Parsing without exceptions: bad text gives a discarded value, which the next test
        // catches along with a reply of the wrong shape.
        const eng::Json reply = eng::Json::parse(e.response, nullptr, false);
        if (reply.is_discarded() || !reply.is_object() || !reply.contains("data") ||
            !reply["data"].is_array()) {
            eng::log("facebook: the friends reply cannot be read; the list stays");
        } else {
            for (const auto& entry : reply["data"]) {
                if (!entry.is_object()) continue;
                const std::string id = idText(entry.value("id", eng::Json()));
                if (!validSocialId(id)) {
                    eng::log("facebook: a friend with the id \"" + eng::printable(id) +
                             "\" is refused");
                    continue;
                }
                const eng::Json name = entry.value("name", eng::Json(""));
                // A friend already on the list gets only the new name; score and picture stay.
                // Friends absent from the reply are not removed.
                if (eng::Json* known = findRecord(id)) {
                    (*known)["name"] = name;
                    continue;
                }
                // The score starts at 0 until updateScore() brings the server's value.
                data()["list_friends"].push_back({{"id", id}, {"name", name}, {"score", 0}});
                loadImg(id);
            }
        }
    }
    // Runs after an unreadable reply too, so the friends already saved still get their pictures
    // and scores refreshed.
    updateDateFriend();
}

void facebookapi::loadImg(const std::string& id) {
    if (!engine_) return;
    if (!validSocialId(id)) {
        eng::log("facebook: no picture for the id \"" + eng::printable(id) + "\"");
        return;
    }
    // Empty when no address was set or connect() refused it; the client then goes without
    // pictures.
    if (pictureBase_.empty()) return;
    eng::Http::Request req;
    req.url = pictureBase_ + "/" + id + "/picture";
    req.caFile = settings_.caFile;
    req.timeoutMs = settings_.requestTimeoutMs;
    std::weak_ptr<int> alive = alive_;
    engine_->http().request(std::move(req), [this, alive, id](const eng::Http::Response& r) {
        if (alive.expired()) return;
        if (r.isError || r.status != 200) {
            eng::log("facebook: the picture of " + id + " did not come (" +
                     (r.isError ? r.errorText : "status " + std::to_string(r.status)) + ")");
            return;
        }
        const std::string name = pictureName(id);
        auto path = engine_->paths().file(eng::Folder::Temporary, name);
        // The file is written before the record is marked, so an icon is never recorded for a
        // picture that failed to save, and the next updateIcons() asks for it again.
        if (!path || !eng::writeFileAtomic(*path, r.body)) {
            eng::log("facebook: the picture of " + id + " cannot be saved");
            return;
        }
        const std::string day = today();
        auto mark = [&](eng::Json& rec) {
            rec["icon"] = name;
            rec["lastupdate"] = day;
        };
        // The records are looked up only now, because the list may have changed while the request
        // was out. One id can match both the player and a friend, and then both are marked.
        eng::Json& f = data();
        if (idText(f["player_data"].value("id", eng::Json())) == id) mark(f["player_data"]);
        if (eng::Json* friendRec = findRecord(id)) mark(*friendRec);
    });
}

// The due ids are gathered first and requested afterwards, so no request starts while the list is
// being walked.
void facebookapi::updateIcons() {
    const std::string day = today();
    std::vector<std::string> due;
    for (const auto& f : data()["list_friends"])
        if (f.is_object() && eng::getString(f, "lastupdate").value_or("") != day)
            due.push_back(idText(f.value("id", eng::Json())));
    const eng::Json& player = data()["player_data"];
    // Unlike a friend, a player without lastupdate is not due here; that first picture is
    // requested by loginComplete().
    const auto last = eng::getString(player, "lastupdate");
    if (last && *last != day) due.push_back(idText(player.value("id", eng::Json())));
    for (const auto& id : due) loadImg(id);
}

// Refreshes pictures and scores independently: the server's answer arrives in updateScore()
// whether or not any picture came.
void facebookapi::updateDateFriend() {
    updateIcons();
    std::vector<std::string> ids;
    for (const auto& f : data()["list_friends"])
        if (f.is_object()) ids.push_back(idText(f.value("id", eng::Json())));
    std::weak_ptr<int> alive = alive_;
    if (auto* server = reach(R().nw))
        server->player_score_update(ids, [this, alive](const eng::Json& list) {
            if (!alive.expired()) updateScore(list);
        });
}

// Takes a list of objects with id and score. Malformed entries are skipped one by one, and ids
// that match no friend change nothing.
void facebookapi::updateScore(const eng::Json& list) {
    if (!list.is_array()) return;
    for (const auto& entry : list) {
        if (!entry.is_object() || !entry.contains("id") || !entry.contains("score")) continue;
        const eng::Json& sc = entry["score"];
        std::optional<double> score;
        if (sc.is_number()) {
            score = sc.get<double>();
        } else if (sc.is_string()) {
            // Scores may come as text. stod() reads "120" as 120 and throws on text without a
            // leading number or out of range, which leaves the score absent.
            try {
                score = std::stod(sc.get<std::string>());
            } catch (const std::exception&) {}
        }
        // stod() also accepts words such as "nan" and "inf", which must not reach the saved
        // record.
        if (!score || !std::isfinite(*score)) continue;
        const std::string id = idText(entry["id"]);
        // The loop goes on after a match, so duplicate records of one friend all get the score.
        for (auto& f : data()["list_friends"])
            if (f.is_object() && idText(f.value("id", eng::Json())) == id) f["score"] = *score;
    }
}

void facebookapi::invated() {
    if (!sdk() || !token) return;
    std::weak_ptr<int> alive = alive_;
    sdk()->setListener([this, alive](const eng::SocialEvent& e) {
        if (!alive.expired()) inviteReply(e);
    });
    // Keeps loadFriends() from replacing the listener while the dialog is open; inviteReply()
    // releases it.
    requestActive = false;
    sdk()->showDialog("requests", {{"message", kShareMessage}, {"filter", "APP_NON_USERS"}});
}

// Splits the reply at '&' and takes the text after '=' in every piece but the first.
// "x?r=1&Recipient=7&Recipient=8" gives three pieces, of which the first is skipped, and the ids 7
// and 8 are added. Empty pieces are dropped before counting.
void facebookapi::inviteReply(const eng::SocialEvent& e) {
    if (e.type != eng::SocialEvent::DialogReply) return;
    const std::string& text = e.response;
    if (text.find("Recipient") != std::string::npos) {
        std::vector<std::string> pieces;
        size_t start = 0;
        while (start <= text.size()) {
            const size_t amp = text.find('&', start);
            const std::string piece =
                text.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
            if (!piece.empty()) pieces.push_back(piece);
            if (amp == std::string::npos) break;
            start = amp + 1;
        }
        eng::Json& invited = data()["list_invited"];
        for (size_t i = 1; i < pieces.size(); ++i) {
            const size_t eq = pieces[i].find('=');
            if (eq == std::string::npos) continue;
            const std::string id = pieces[i].substr(eq + 1);
            if (id.empty()) continue;
            const bool known = std::any_of(invited.begin(), invited.end(), [&](const auto& r) {
                return r.is_object() && idText(r.value("id", eng::Json())) == id;
            });
            // A repeated invitation adds no second record and leaves the stored state alone.
            if (!known) invited.push_back({{"id", id}, {"state", false}});
        }
    }
    // Also reached when the reply names nobody, so a closed dialog does not block the friends
    // request.
    requestActive = true;
}

// Opens the dialog at once when logged in. Otherwise it only waits for a token and starts no login
// itself; an earlier share is cancelled first so that its retry timer does not run alongside the
// new one.
void facebookapi::postrurl(const std::string& url, std::function<void()> close) {
    cancelShare();
    share_ = Share{url, std::move(close)};
    if (token) {
        openShareDialog();
        return;
    }
    shareRetry(kShareRetries);
}

// Tests for a token once a second. With left at 3 the tests come after 1, 2 and 3 s, and the
// failed third one calls this with 0, which drops the share without calling its close.
void facebookapi::shareRetry(int left) {
    if (left <= 0) {
        eng::log("facebook: no login came for the share; it is dropped");
        shareRetry_.reset();
        if (share_ && !share_->dialogOpen) share_.reset();
        return;
    }
    shareRetry_ = after(1000, [this, left] {
        shareRetry_.reset();
        if (!share_) return;
        if (token) {
            openShareDialog();
            return;
        }
        shareRetry(left - 1);
    });
}

void facebookapi::openShareDialog() {
    if (!sdk() || !share_) return;
    // Set before the dialog is shown, so a cancelShare() from then on keeps the share for its
    // reply instead of deleting it.
    share_->dialogOpen = true;
    std::weak_ptr<int> alive = alive_;
    sdk()->setListener([this, alive](const eng::SocialEvent& e) {
        if (!alive.expired()) shareReply(e);
    });
    sdk()->showDialog("link", {{"link", share_->url}});
}

// A share still waiting for a login is deleted; one whose dialog is open loses only its close
// callback.
void facebookapi::cancelShare() {
    if (shareRetry_) {
        timer_remove(shareRetry_);
        shareRetry_.reset();
    }
    if (!share_) return;
    if (share_->dialogOpen)
        share_->close = nullptr;  // the reply still counts; its window is gone
    else
        share_.reset();
}

void facebookapi::shareReply(const eng::SocialEvent& e) {
    if (e.type != eng::SocialEvent::DialogReply) return;
    std::optional<Share> share = std::move(share_);
    // Moving from an optional leaves it holding a moved-from value, so it has to be emptied
    // separately. This also lets close() below begin a new share.
    share_.reset();
    // The reward needs both the completed flag and a response that begins with the success
    // address; rfind() from position 0 tests the prefix only.
    if (share && !share->url.empty() && e.completed && e.response.rfind(kSuccess, 0) == 0) {
        if (engine_) {
            eng::Http::Request req;
            // Joined with '&', so the address must already carry a query. The answer is ignored
            // and the rubies do not wait for it.
            req.url = share->url + "&state=ok";
            req.caFile = settings_.caFile;
            req.timeoutMs = settings_.requestTimeoutMs;
            engine_->http().request(std::move(req), [](const eng::Http::Response&) {});
        }
        R().analyticsLog.logEvent("facebook_post", {{"content_type", "FB"}});
        if (auto* money = reach(R().controlmoney)) money->add_rubies(5);
    }
    // Later events then find no share handler. It has to come before close(), which may start a
    // new share with a listener of its own.
    if (sdk()) sdk()->setListener([](const eng::SocialEvent&) {});
    if (share && share->close) share->close();
}

void facebookapi::cancelInvitePrompt() {
    if (!timerInvate_) return;
    timer_remove(timerInvate_);
    timerInvate_.reset();
}

// Gives a path only if the file is really there: the folder is temporary, so a recorded picture
// may have vanished.
std::optional<std::filesystem::path> facebookapi::pictureFile(const eng::Json& record) const {
    if (!engine_ || !record.is_object()) return std::nullopt;
    const auto icon = eng::getString(record, "icon");
    if (!icon || icon->empty()) return std::nullopt;
    const std::string id = idText(record.value("id", eng::Json()));
    // For id 12 only "p12.jpg" passes, so a damaged record cannot point at some other file.
    if (*icon != pictureName(id)) return std::nullopt;  // only the names this client writes
    auto path = engine_->paths().file(eng::Folder::Temporary, *icon);
    // With an error code the file test reports failure as false instead of throwing.
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
    return path;
}

}  // namespace ql
