/*
 * Handles the game's traffic with its server: it polls whether the server answers, registers the
 * user, sends events, errors and player data, and decides whether the consent questions come
 * before the loading scene. The constructor checks the addresses, prepares the credentials and
 * starts the poll. Requests to the game server go through `send`, which drops a reply once `life_`
 * is dead, so handlers may use `this`. The ids from replies tie the calls together: `registerUser`
 * obtains the `user_id` that the page token and status requests need, `player_data` the
 * `player_id` that the score and friends requests need. While `configured()` is false, nothing is
 * sent to the game server.
 */
#include "game/gdpr/network_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/io/digest.h"
#include "engine/io/paths.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/scene.h"
#include "game/controlmoney.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/loaderscreen.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/removal.h"

namespace ql {

namespace {

// An inventory entry, or null when there is none (or no inventory).
const eng::Json* inventoryValue(const std::string& key) {
    auto* inv = reach(R().inventory);
    return inv ? inv->getItemValue(key) : nullptr;
}

constexpr const char* kLoading = "load_full_plugin";
constexpr const char* kConsent = "gdpr.gdpr";
constexpr std::size_t kMaxTokenBytes = 4096;
constexpr std::size_t kMaxIdBytes = 128;

// What each reply may be, for what it carries. The time, an id, a status or an ignored answer
// is a short JSON object; the page token is a line of text; the friends' scores are one short
// record per friend asked about; the consent-region reply is the advertising service's
// configuration, of which one member is read. Anything larger is no reply of this server.
constexpr std::size_t kShortReply = 4096;
// A token of the full 4096 bytes still fits when CR LF follows it; `pageToken` strips those two
// before it measures.
constexpr std::size_t kTokenReply = kMaxTokenBytes + 2;  // and its line break
constexpr std::size_t kScoresReplyBase = 4096;
constexpr std::size_t kScoreBytesPerFriend = 256;
constexpr std::size_t kMaxScoresReply = std::size_t{2} << 20;
constexpr std::size_t kRegionReply = std::size_t{1} << 20;

// Expects the host without its port, an IPv6 one in brackets. The prefix "127." alone would not
// do, as an ordinary host name can begin that way; the first letter after it ends the loop with
// false.
bool isLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "[::1]") return true;
    // 127.0.0.0/8, written as four numbers.
    if (host.rfind("127.", 0) != 0) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots == 3;
}

// A number as the server and the settings hold it: whole numbers without a fraction.
std::string decimalText(const eng::Json& v) {
    // Text is passed on as it stands, without a check that it holds a number.
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number()) {
        const double d = v.get<double>();
        // Below 9.0e15 a double still holds whole numbers exactly and the cast cannot overflow. So
        // 3.0 becomes "3", while 2.5 falls through to the format below and stays "2.5".
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return std::to_string(static_cast<long long>(d));
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", d);
        return buf;
    }
    // Null, booleans, lists and objects give an empty text, which `pushEvent` takes as no price.
    return {};
}

// The body as the log may show it: printable and short.
std::string shortForLog(const std::string& body) {
    // Cut before it is made printable, so the limit of 200 counts bytes of the body itself.
    std::string s = eng::printable(body.substr(0, 200));
    if (body.size() > 200) s += "...";
    return s;
}

// A non-object, a missing key and a null value all give null, so callers need one test. The
// pointer leads into `object` and is valid only while that lives and is not changed.
const eng::Json* member(const eng::Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// A reply body that "contains the text id" and decodes to a JSON value.
const eng::Json* decodedWith(const eng::Http::Response& r, const char* needle) {
    // The needle is sought anywhere in the raw text, so a hit does not prove that a member of that
    // name exists; callers still look it up. The result belongs to the response and must not be
    // kept after the handler.
    if (r.isError || !r.json || r.body.find(needle) == std::string::npos) return nullptr;
    return r.json.get();
}

// Why an id from the server cannot be kept, or null when it can: a whole number, or a short
// text of the characters ids and tokens are made of. It is saved with the settings and sent
// back with every request, so nothing else is taken.
std::optional<std::string> unusableId(const eng::Json& id) {
    // The JSON library may hold a whole number as a float, so 17.0 is accepted like 17, while 17.5
    // is refused.
    if (id.is_number_integer()) return std::nullopt;
    if (id.is_number_float()) {
        const double d = id.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) return std::nullopt;
        return "a number that is not whole";
    }
    if (!id.is_string())
        return std::string("the JSON ") + id.type_name() + ", not a text or a number";
    const auto& text = id.get_ref<const std::string&>();
    if (text.empty()) return "an empty text";
    if (text.size() > kMaxIdBytes)
        return "a text of " + std::to_string(text.size()) + " bytes, more than " +
               std::to_string(kMaxIdBytes);
    // Read as unsigned, bytes from 0x80 up lie outside the three ranges and are refused, so
    // non-ASCII text does not pass.
    for (unsigned char c : text) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            std::string_view("-._~:+/=").find(static_cast<char>(c)) != std::string_view::npos;
        if (!ok) return "a text with characters no id has";
    }
    return std::nullopt;
}

}  // namespace

// A run that never recovered still gets its total into the log.
RepeatedFailure::~RepeatedFailure() { endRun(); }

// Takes failures of one kind as a run, so that a poll repeated each second does not fill the log.
// The first is logged with its detail, later ones only at powers of ten; another kind closes the
// run and opens a new one. `detail` is therefore lost for repeats.
void RepeatedFailure::failed(const std::string& kind, const std::string& detail) {
    if (count_ > 0 && kind == kind_) {
        ++count_;
        // Finds the first power of ten not below the count: at 37 it stops at 100 and logs
        // nothing, at 100 it matches and logs.
        long long p = 10;
        while (p < count_) p *= 10;
        if (p == count_)
            eng::log(what_ + " still fails (" + kind_ + "), " + std::to_string(count_) +
                     " times in a row");
        return;
    }
    endRun();
    kind_ = kind;
    count_ = 1;
    eng::log(what_ + " failed: " + detail);
}

// Does nothing without a run of failures, so it can be called after each good reply.
void RepeatedFailure::succeeded() {
    if (count_ == 0) return;
    eng::log(what_ + " works again, after " + std::to_string(count_) + " failure" +
             (count_ == 1 ? "" : "s") + " (" + kind_ + ")");
    count_ = 0;
    kind_.clear();
}

void RepeatedFailure::endRun() {
    // A single failure was already logged when it happened; only longer runs need a total.
    if (count_ > 1)
        eng::log(what_ + " failed " + std::to_string(count_) + " times in a row (" + kind_ + ")");
    count_ = 0;
    kind_.clear();
}

// Returns the address without trailing slashes, or nothing, with the reason in `why` unless that
// is null. Request paths begin with a slash of their own, so the base must not end with one.
std::optional<std::string> checkedBase(const std::string& base, std::string* why) {
    auto fail = [&](const char* reason) -> std::optional<std::string> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (base.empty()) return fail("no address configured");
    std::string b = base;
    while (!b.empty() && b.back() == '/') b.pop_back();
    std::string rest;
    bool https = false;
    if (b.rfind("https://", 0) == 0) {
        https = true;
        rest = b.substr(8);
    } else if (b.rfind("http://", 0) == 0) {
        rest = b.substr(7);
    } else {
        return fail("the address is not http or https");
    }
    // Because request paths are simply appended, a path, query or fragment in the base would
    // garble them; refusing '@' keeps user names out of it too.
    if (rest.empty() || rest.find_first_of("/?#@ \t\r\n") != std::string::npos)
        return fail("the address must be a scheme and a host only");
    std::string host = rest;
    // The brackets are kept, as `isLoopbackHost` compares with them. With no closing bracket, npos
    // + 1 wraps to 0 and the host becomes empty, which is not loopback.
    if (host.front() == '[') {
        host = host.substr(0, host.find(']') + 1);
    } else if (auto colon = host.find(':'); colon != std::string::npos) {
        // The port is cut off only for the loopback test; the returned base keeps it.
        host = host.substr(0, colon);
    }
    // Basic credentials are merely base64, so over plain http anyone on the way could read them.
    if (!https && !isLoopbackHost(host)) return fail("plain http is allowed only on this machine");
    return b;
}

// Leaves letters, digits and the four marks `-._~` alone and writes other bytes as a percent sign
// and two hex digits: a space becomes %20, a slash %2F. It works on bytes, so a UTF-8 character of
// two bytes gives two such groups.
std::string urlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Must be unsigned: a negative char would make `c >> 4` a negative index into `hex`.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The order counts: addresses, credentials and ids are in place before the first poll goes out at
// the end. A refused address leaves its base empty, with the reason in the log.
network_check::network_check(eng::Engine& engine, ServerSettings server)
    : engine_(engine), server_(std::move(server)) {
    std::string why;
    if (auto b = checkedBase(server_.base, &why)) {
        base_ = *b;
    } else if (!server_.base.empty()) {
        eng::log("nw: the game-server address is not used (" + why + "); no request is sent");
    } else {
        eng::log("nw: no game server configured; no request is sent");
    }
    if (auto b = checkedBase(server_.adsBase, &why)) {
        adsBase_ = *b;
    } else if (!server_.adsBase.empty()) {
        eng::log("nw: the consent-region address is not used (" + why + ")");
    }

    if (server_.password.empty()) {
        if (configured()) eng::log("nw: no server password configured; requests go without one");
    } else {
        // HTTP Basic authentication: the app id as user name, a colon and the password, together
        // in base64.
        credentials = "Basic " + eng::base64Encode(server_.appID + ":" + server_.password);
    }

    auto& device = engine_.device();
    if (device.info.environment == "simulator")
        idfa = kZeroId;
    else
        idfa = device.facts().advertisingId();

    // A null in the settings counts as no id, so `user_id` then stays null, which means not
    // registered yet.
    if (const eng::Json* id = member(gameSettings(), "user_id")) user_id = *id;

    if (configured()) {
        // Asked at once, as the timer's first turn comes only after 1000 ms.
        poll();
        std::weak_ptr<Life> life = life_;
        pollTimer_ = engine_.timers().performWithDelay(
            1000,
            [this, life](eng::TimerEvent&) {
                if (auto l = life.lock(); l && l->alive) poll();
            },
            0);
    }
}

network_check::~network_check() {
    // Set first, so replies, waits and fades that finish later find the object dead. The engine
    // itself may be gone by now, so the timer is cancelled only while the current engine is the
    // one this object was built with.
    life_->alive = false;
    if (pollTimer_ && eng::Engine::exists() && &eng::Engine::current() == &engine_)
        engine_.timers().cancel(pollTimer_);
}

// Sends one request to the game server. `expect` limits the size of the reply and says whether it
// is decoded as JSON; `auth` adds the credentials, if there are any, and the JSON content type.
// `onDone` may be empty, and it is not called once this object is gone, so a caller must not count
// on it for clean-up elsewhere.
void network_check::send(const std::string& method, const std::string& path, const eng::Json* body,
                         bool auth, Expect expect, Reply onDone, std::optional<long> timeoutMs) {
    eng::Http::Request req;
    req.method = method;
    req.url = base_ + path;
    req.maxBodyBytes = expect.maxBytes;
    req.decodeJson = expect.json;
    req.timeoutMs = timeoutMs.value_or(server_.requestTimeoutMs);
    req.caFile = server_.caFile;
    // A redirect could carry the credentials somewhere else.
    req.followRedirects = false;
    if (auth) {
        if (!credentials.empty()) req.headers.emplace_back("Authorization", credentials);
        req.headers.emplace_back("Content-Type", "application/json");
    }
    if (body) req.body = eng::dumpJson(*body, -1);
    std::weak_ptr<Life> life = life_;
    engine_.http().request(std::move(req),
                           [life, done = std::move(onDone)](const eng::Http::Response& r) {
                               auto l = life.lock();
                               if (!l || !l->alive || !done) return;
                               done(r);
                           });
}

void network_check::poll() {
    // One poll at a time: a slow server is asked again only once it answered or timed out.
    if (!configured() || pollInFlight_) return;
    pollInFlight_ = true;
    const std::string path = "/check/?ts=" + std::to_string(engine_.clock().now());
    send(
        "GET", path, nullptr, false, {kShortReply},
        [this](const eng::Http::Response& r) {
            // Cleared before any return; left set after a failure, it would stop polling for good.
            pollInFlight_ = false;
            if (r.isError) {
                networkAvailable_ = false;
                pollFailures_.failed("no reply", "no reply (" + eng::printable(r.errorText) + ")");
                return;
            }
            // An empty body changes neither the availability nor the run of failures.
            if (r.body.empty()) return;
            // Being answered is not enough: a login page of some network also answers, so the
            // reply must be a JSON object with `ts`.
            networkAvailable_ = r.json && r.json->is_object() && r.json->contains("ts");
            if (networkAvailable_) return pollFailures_.succeeded();
            // The kind leaves the body out, so replies that differ only in their text still count
            // as one run, for example "status 502, a reply that is not JSON".
            const std::string kind =
                "status " + std::to_string(r.status) + ", " +
                (r.json ? "a reply without a time" : "a reply that is not JSON");
            pollFailures_.failed(kind, kind + ": " + shortForLog(r.body));
        },
        server_.pollTimeoutMs);
}

bool network_check::mayUseAdvertisingId() const {
    auto& s = gameSettings();
    const auto gdpr = eng::getString(s, "gdpr");
    // A stored answer decides alone. Besides "false" this also holds the id back for "error",
    // which `applyStatus` writes for a user who is not active.
    if (gdpr) return *gdpr == "true";
    // Unanswered: only a region known to need no consent lets the id go out.
    return eng::getBool(s, "es_state") == false;
}

// Always gives a text, so events and error reports still go out, under the zero id, when the real
// one is absent or not permitted.
std::string network_check::eventUserId() const {
    if (idfa && mayUseAdvertisingId()) return *idfa;
    return kZeroId;
}

// A failed delivery is only logged, not reported in turn, so a dead connection cannot set off a
// chain of error reports.
void network_check::errorMessage(const std::string& message, const std::string& trace) {
    if (!configured()) return;
    const eng::Json body{{"user_id", eventUserId()},
                         {"message", message},
                         {"trace", trace},
                         {"os", engine_.device().facts().osText()}};
    send("POST", "/api/error/", &body, true, {kShortReply, false},
         [](const eng::Http::Response& r) {
             if (r.isError)
                 eng::log("nw: the error report was not delivered: " + eng::printable(r.errorText));
             else
                 eng::log("nw: error report answered " + std::to_string(r.status) + ": " +
                          shortForLog(r.body));
         });
}

// Adds the player's current state to the event. Counts that the settings or the inventory lack are
// left out of the body, whereas the two spent amounts are always there, as 0 if `parameters` names
// no price.
void network_check::pushEvent(const std::string& name_event, const eng::Json& parameters) {
    if (!configured()) return;
    eng::Json& s = gameSettings();
    eng::Json body{{"user_id", eventUserId()}, {"name_event", name_event}};
    // The session number goes out as text, while the tree and seed counts below keep the type they
    // are stored in.
    if (const eng::Json* n = member(s, "start_count")) body["session_number"] = decimalText(*n);
    if (const eng::Json* layer = member(s, "layer"))
        if (const eng::Json* n = member(*layer, "tree_count")) body["tree_count"] = *n;
    if (const eng::Json* v = inventoryValue("rubies")) body["ruby_count"] = *v;
    if (const eng::Json* seeds = member(s, "seedlings"))
        if (const eng::Json* n = member(*seeds, "count")) body["seed_count"] = *n;
    if (!parameters.is_null()) body["parameters"] = parameters;
    // The balance exists once the main scene has initialised the money module.
    if (R().controlmoney && !R().controlmoney->candybobs.full.empty()) {
        body["candy_count"] = R().controlmoney->candybobs.short_;
    } else if (const eng::Json* v = inventoryValue("candys")) {
        body["candy_count"] = *v;
    }
    // Candy is sent as text and rubies as a number, so a candy price of 1500.0 becomes "1500". A
    // ruby price that is not a number is ignored.
    std::string spentCandy = "0";
    double spentRuby = 0;
    if (const eng::Json* p = member(parameters, "priceCandy"))
        if (std::string t = decimalText(*p); !t.empty()) spentCandy = t;
    if (const eng::Json* p = member(parameters, "priceRuby"); p && p->is_number())
        spentRuby = p->get<double>();
    body["spent_candy"] = spentCandy;
    // Sends 5.0 as 5, since a double would be written with its fraction.
    if (spentRuby == std::floor(spentRuby) && std::fabs(spentRuby) < 9.0e15)
        body["spent_ruby"] = static_cast<long long>(spentRuby);
    else
        body["spent_ruby"] = spentRuby;
    // With an empty handler the outcome is dropped: a lost event is neither logged nor sent again.
    send("POST", "/api/player_event/", &body, true, {kShortReply, false}, {});
}

// The common way out for the `player_` calls that send a `type`. Whichever of them is answered, a
// usable `id` in the reply replaces the stored `player_id`; nothing here saves the settings.
void network_check::player_data(const eng::Json& body) {
    if (!configured()) return;
    send("POST", "/api/player_data/", &body, true, {kShortReply},
         [this](const eng::Http::Response& r) {
             if (r.isError) {
                 eng::log("nw: no player-data reply (" + eng::printable(r.errorText) + ")");
                 return;
             }
             const eng::Json* j = decodedWith(r, "id");
             const eng::Json* id = j ? member(*j, "id") : nullptr;
             if (!id) return;
             if (auto why = unusableId(*id)) {
                 eng::log("nw: the player id of the server's reply is not kept (" + *why +
                          "); the stored one stays");
                 return;
             }
             gameSettings()["player_id"] = *id;
         });
}

// With a stored id the body has type 0 and that id as its token; without one it has type 1 and the
// system's name instead. The id in the reply is then kept by `player_data`, so a later call takes
// the first branch.
void network_check::player_date_to_bd() {
    eng::Json& s = gameSettings();
    const eng::Json* lang = member(s, "lang");
    if (const eng::Json* id = member(s, "player_id")) {
        eng::Json body{{"type", 0}, {"token", *id}};
        if (lang) body["lang"] = *lang;
        player_data(body);
    } else {
        eng::Json body{
            {"type", 1}, {"ostype", engine_.device().facts().osText()}, {"firebase_token", "322"}};
        if (lang) body["lang"] = *lang;
        player_data(body);
    }
}

// Needs the `player_id` from an earlier reply; without it the token is dropped, not queued.
void network_check::player_facebooktoken_to_bd(const std::string& facebook_token) {
    const eng::Json* id = member(gameSettings(), "player_id");
    if (!id) return;
    player_data({{"type", 3}, {"token", *id}, {"facebook_token", facebook_token}});
}

// Also dropped while there is no `player_id`. A whole score such as 1200.0 is sent as 1200.
void network_check::player_score_to_bd(double score) {
    const eng::Json* id = member(gameSettings(), "player_id");
    if (!id) return;
    eng::Json body{{"type", 4}, {"token", *id}};
    if (score == std::floor(score) && std::fabs(score) < 9.0e15)
        body["score"] = static_cast<long long>(score);
    else
        body["score"] = score;
    player_data(body);
}

// `callback` runs only for a non-empty list. After a missing id, an error or any other reply it is
// not called, so the caller must not wait for it.
void network_check::player_score_update(const std::vector<std::string>& list_friends_id,
                                        std::function<void(const eng::Json&)> callback) {
    const eng::Json* id = member(gameSettings(), "player_id");
    if (!id || !configured()) return;
    const eng::Json body{{"token", *id}, {"list_friends_id", list_friends_id}};
    // The limit grows with the question: 10 friends allow 4096 + 2560 = 6656 bytes. From 8176
    // friends on the cap of 2 MiB holds.
    const std::size_t expected =
        std::min(kMaxScoresReply, kScoresReplyBase + kScoreBytesPerFriend * list_friends_id.size());
    send("POST", "/api/player_data/scores/", &body, true, {expected},
         [cb = std::move(callback)](const eng::Http::Response& r) {
             const eng::Json* j = decodedWith(r, "id");
             // The friends leaderboard reads a list; anything else is not a list of scores.
             if (!j || !j->is_array() || j->empty() || !cb) return;
             cb(*j);
         });
}

// Leaves `user_id` in one of three states that other methods test: null while no id is known, -1
// after a failed attempt, otherwise the id. `registering_` keeps a second request from going out
// while one is under way.
void network_check::registerUser() {
    if (registering_) return;
    if (!configured()) {
        user_id = -1;
        return;
    }
    registering_ = true;
    eng::Json& s = gameSettings();
    auto& facts = engine_.device().facts();
    eng::Json body{{"appid", server_.appID},
                   {"idfv", facts.vendorId()},
                   {"ostype", facts.osText()},
                   {"targeting", eng::getString(s, "gdpr") != "false"}};
    if (idfa && mayUseAdvertisingId()) body["idfa"] = *idfa;
    send("POST", "/api/user/", &body, true, {kShortReply}, [this](const eng::Http::Response& r) {
        registering_ = false;
        const eng::Json* j = decodedWith(r, "id");
        const eng::Json* id = j ? member(*j, "id") : nullptr;
        std::optional<std::string> why;
        // The assignment inside the condition keeps the reason for the log below; it runs only if
        // there is an id, and no reason means the id can be used.
        if (id && !(why = unusableId(*id))) {
            user_id = *id;
            gameSettings()["user_id"] = *id;
            return;
        }
        if (why)
            eng::log("nw: the user id of the registration's reply is not kept (" + *why + ")");
        else if (r.isError)
            eng::log("nw: the registration failed (" + eng::printable(r.errorText) + ")");
        // In memory only: the next launch starts again from the stored value.
        user_id = -1;
    });
}

void network_check::oops() {
    engine_.device().showAlert("OOPS!", "Something went wrong", {"Ok"}, [](int) {});
}

// Fetches a token for the known user and opens the terms page with it. Expects a real `user_id`,
// which `open_url_to_browser` makes sure of; failures end in the alert.
void network_check::pageToken() {
    if (!configured()) {
        oops();
        return;
    }
    send("GET", "/api/user/token/?id=" + urlEncode(decimalText(user_id)), nullptr, true,
         {kTokenReply, false}, [this](const eng::Http::Response& r) {
             std::string token = r.body;
             while (!token.empty() && (token.back() == '\n' || token.back() == '\r'))
                 token.pop_back();
             // Measured after the line break is gone. Control characters rule a token out, and so
             // does an empty one; the loop below can only turn `plain` to false.
             bool plain = !token.empty() && token.size() <= kMaxTokenBytes;
             for (unsigned char c : token)
                 if (c < 0x20 || c == 0x7f) plain = false;
             // An error page is no token.
             if (r.isError || r.status < 200 || r.status > 299 || !plain) {
                 eng::log("nw: no page token (status " + std::to_string(r.status) + ")");
                 oops();
                 return;
             }
             engine_.device().openURL(base_ + "/terms_and_policy/?token=" + urlEncode(token));
         });
}

// Called with false for a new request and with true from its own timer, so that a second look does
// not register again. The first call finds no id, starts the registration and waits; once the
// reply has set an id, the page is fetched.
void network_check::open_url_to_browser(bool flag) {
    if (!flag && user_id.is_null()) registerUser();
    // Tested after `registerUser`, which sets -1 at once when no server is configured. As -1 is
    // not null, a later call shows the alert again without a new registration.
    if (user_id == -1) {
        oops();
        return;
    }
    if (!user_id.is_null()) {
        pageToken();
        return;
    }
    // Still waiting for the registration's reply: look again in 200 ms, one wait at a time.
    if (idWait_ && !idWait_->finished()) return;
    std::weak_ptr<Life> life = life_;
    idWait_ = timer_add(200, [this, life] {
        if (auto l = life.lock(); l && l->alive) open_url_to_browser(true);
    });
}

// Asks for the account's status, but only with a real id. Replies without a text `userStatus` stop
// here, and `applyStatus` relies on that.
void network_check::get_user_state() {
    if (user_id.is_null() || user_id == -1 || !configured()) return;
    send("GET", "/api/user/status/?id=" + urlEncode(decimalText(user_id)), nullptr, true,
         {kShortReply}, [this](const eng::Http::Response& r) {
             const eng::Json* j = r.isError ? nullptr : r.json.get();
             if (!j || !j->is_object()) return;
             auto it = j->find("userStatus");
             if (it == j->end() || !it->is_string()) return;
             applyStatus(*j);
         });
}

// The caller must have checked that `userStatus` exists and is a text: indexing a const JSON
// object with a missing key is undefined.
void network_check::applyStatus(const eng::Json& reply) {
    eng::Json& s = gameSettings();
    if (reply["userStatus"].get<std::string>() != "ACTIVE") {
        // Any stored value counts as an answer in `check_show_gdpr`, so the questions are not
        // asked afterwards, while the advertising id stays held back.
        s["gdpr"] = "error";
        if (auto* notice = reach(R().removal)) notice->show();
        // The drum and the music fall silent under the notice.
        if (auto* audio = R().audio) {
            audio->setVolume(0, 10);
            audio->setVolume(0, 20);
        }
        return;
    }
    const eng::Json* t = member(reply, "targeting");
    // The opt-out may come as the text "0" or the number 0.
    const bool optOut =
        t && ((t->is_string() && *t == "0") || (t->is_number() && t->get<double>() == 0));
    s["gdpr"] = optOut ? "false" : "true";
}

// An unknown scene is logged and the current one stays.
void network_check::gotoScene(const std::string& scene) {
    auto* scenes = R().sceneManager;
    if (!scenes || !scenes->has(scene)) {
        eng::log("nw: no scene \"" + scene + "\" in this build");
        return;
    }
    scenes->gotoScene(scene);
}

// The switch waits for the fade to call `go`. This object may be gone by then, hence the check
// before it touches anything.
void network_check::openConsentScene() {
    auto go = [this, life = std::weak_ptr<Life>(life_)] {
        if (auto l = life.lock(); !l || !l->alive) return;
        if (auto* loader = reach(R().loaderscreen)) loader->hide();
        gotoScene(kConsent);
    };
    screenFadeInTime(go);
}

// A failed request, a missing member and a value that is not a boolean are all treated like a yes.
// `es_state` is written before the scene changes, since it decides about the advertising id until
// an answer is stored.
void network_check::regionReply(const eng::Http::Response& r) {
    const eng::Json* j = r.isError ? nullptr : r.json.get();
    const eng::Json* eea = j ? member(*j, "is_request_in_eea_or_unknown") : nullptr;
    // Only a clear "no" spares the questions; a reply without the member asks them.
    if (eea && eea->is_boolean() && !eea->get<bool>()) {
        gameSettings()["es_state"] = false;
        gotoScene(kLoading);
        return;
    }
    gameSettings()["es_state"] = true;
    openConsentScene();
}

// Chooses between the loading scene and the questions. A stored answer comes first, then a missing
// server; both go on to loading. If the server is reachable the region is looked up, otherwise the
// region stored earlier decides.
void network_check::check_show_gdpr() {
    eng::Json& s = gameSettings();
    auto goLoading = [this] { gotoScene(kLoading); };
    if (member(s, "gdpr")) return goLoading();
    if (!configured()) {
        // The questions lead to the server's terms page: without a server there is none to show.
        eng::log("nw: no game server configured, so no consent question; to the loading scene");
        return goLoading();
    }
    if (isReachable()) {
        if (adsBase_.empty()) {
            eng::log("nw: no consent-region address configured; the questions are asked");
            // A made-up failed response takes the same path as a real failure, so `es_state` is
            // set to true here as well.
            eng::Http::Response none;
            none.isError = true;
            return regionReply(none);
        }
        // Built by hand because `send` would prefix the game server's base; this request carries
        // no credentials.
        eng::Http::Request req;
        req.url = adsBase_ +
                  "/getconfig/pubvendors?es=2&plat=ios&ts=" + std::to_string(engine_.clock().now());
        req.timeoutMs = server_.requestTimeoutMs;
        req.caFile = server_.caFile;
        req.followRedirects = false;
        req.maxBodyBytes = kRegionReply;
        req.decodeJson = true;
        std::weak_ptr<Life> life = life_;
        engine_.http().request(std::move(req), [this, life](const eng::Http::Response& r) {
            if (auto l = life.lock(); l && l->alive) regionReply(r);
        });
        return;
    }
    // The server cannot be reached, so only an earlier reply that spared the questions can spare
    // them now.
    if (eng::getBool(s, "es_state") == false) return goLoading();
    openConsentScene();
}

}  // namespace ql
