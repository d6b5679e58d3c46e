/*
 * Drives the network module against a test server on this machine and checks what it sends, how it
 * reads replies and what then changes in the settings, the scenes and the device. The fixture
 * prepares the server, the registry and the engine; load() creates the module. A test scripts
 * replies, calls the module and runs frames with pump() or settle() until the exchange is over,
 * since a reply takes effect only while frames run. The settings member is the registry's own
 * record, so a test sets up a case by writing to it and reads the outcome from the same place.
 */
#include "game/gdpr/network_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "engine/core/log.h"
#include "engine/io/digest.h"
#include "engine/runtime/engine.h"
#include "game/controlmoney.h"
#include "game/globals.h"
#include "game/inventory.h"
#include "game/loaderscreen.h"
#include "game/ql.h"
#include "game/removal.h"
#include "support/game_server_fixture.h"
#include "support/testdir.h"

using namespace std::chrono_literals;
using gameserver::Reply;
using gameserver::TestGameServer;
using Json = eng::Json;

namespace {

constexpr const char* kPassword = "Q7hY2kLm9Pz3Xc5Vb8Nw1Rt4Gs6Dj0Fa";  // 32 letters and digits
constexpr const char* kApp = "com.quellorn.game";
// The engine's clock starts here, so the first poll must carry exactly this number as its ts.
constexpr int64_t kClock = 1714640400;

// The HTTP Basic header value: Base64 of the app id as user name, a colon and the password. The
// test server is built with the same string, and the tests compare the headers it received with
// it.
std::string credentials() {
    return "Basic " + eng::base64Encode(std::string(kApp) + ":" + kPassword);
}

class Nw : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Loopback only: a proxy from the environment must not take these.
        for (const char* v :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            unsetenv(v);
    }

    // The module goes first, so that it does not poll a server that is already stopped.
    void TearDown() override {
        nw.reset();
        if (server) server->stop();
    }

    // A complete configuration for the current server. Address and certificate file are read at
    // the call, so a fixture that replaces the server gets the new ones. The time-outs of 1.5 s
    // keep the tests with unanswered requests short, yet leave room for replies that are held back
    // for 300 or 400 ms.
    ql::ServerSettings serverSettings() {
        ql::ServerSettings s;
        s.base = server->base();
        s.password = kPassword;
        s.appID = kApp;
        s.adsBase = server->base();
        s.caFile = server->caFile();
        s.pollTimeoutMs = 1500;
        s.requestTimeoutMs = 1500;
        return s;
    }

    // The scenes the module may open, the loading picture over them, the fade cover, the
    // data-removal notice and the audio: the real ones, in the registry.
    void SetUp() override {
        auto& r = reg.registry();
        r.sceneManager = &e.scenes();
        // Both names lead to the same kind of scene, which carries its name along, so the scenes
        // list tells which of them was opened.
        for (const char* name : {"gdpr.gdpr", "load_full_plugin"})
            e.scenes().registerScene(
                name, [this, name] { return std::make_unique<Marker>(*this, name); });
        ql::createFadeCover();
        r.loaderscreen = std::make_shared<ql::loaderscreen>();
        r.audio = &e.audio();
    }
    // A scene that notes, as it comes on screen, whether the cover had faded to black and the
    // loading picture was hidden before it ("fade", "hide loader"), then its name.
    struct Marker : eng::Scene {
        Marker(Nw& t, const char* n) : test(t), name(n) {}
        void show(eng::SceneEvent& ev) override {
            // A scene is told of several phases; noting just the Did phase gives one entry per
            // opening.
            if (ev.phase != eng::ScenePhase::Did) return;
            // The first two entries are states found on arrival, not events in the order they
            // happened. The list therefore reads "fade", "hide loader", name, whichever of the two
            // was done first.
            if (test.fadedIn()) test.scenes.push_back("fade");
            if (!ql::R().loaderscreen->shown()) test.scenes.push_back("hide loader");
            test.scenes.push_back(name);
        }
        Nw& test;
        std::string name;
    };
    // The loading picture up and the cover clear, as before the consent check.
    void beforeTheCheck() {
        scenes.clear();
        // Picture and cover start in the state opposite to the one noted, so a "fade" or "hide
        // loader" that turns up later is the work of the check under test.
        ql::R().loaderscreen->show();
        ql::fadeCover()->alpha = 0;
    }
    // A little under 1, so that a fade which ends just short of full black still counts.
    bool fadedIn() const { return ql::fadeCover()->alpha >= 0.99; }
    // A fresh data-removal notice (none shown yet) and both game channels at full volume.
    void beforeTheStatus() {
        reg.registry().removal = std::make_shared<ql::removal>();
        // With both volumes at 1, a silence seen afterwards must come from the status reply and
        // not from an earlier case.
        e.audio().setVolume(1, 10);
        e.audio().setVolume(1, 20);
    }
    bool removalShown() const { return ql::R().removal->shown(); }
    bool channelsSilent() { return e.audio().getVolume(10) == 0 && e.audio().getVolume(20) == 0; }

    // Also used to replace the module within a test. The new one is built before the assignment
    // destroys the old one, so for a moment both exist on the same engine.
    void load(const std::optional<ql::ServerSettings>& s = std::nullopt) {
        nw = std::make_unique<ql::network_check>(e, s.value_or(serverSettings()));
    }

    // Runs frames (and real time, for the server's thread) until `done` holds.
    bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
        // The limit is real time, because the server's thread and the request time-outs run in it.
        // Game time moves 16 ms a frame while a frame may take little more than 1 ms, so a
        // one-second timer fires about every 63 frames. The condition is asked before the
        // deadline, so one that already holds costs no frame.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            e.step(16);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Until the server has seen `n` requests on `path` and every reply was delivered.
    bool settle(const std::string& path, size_t n = 1) {
        // The count alone would be too early: it rises when the request arrives, before the reply
        // has been handled. It also runs over the server's whole life, so a caller passes either
        // the expected total or the count it took beforehand plus one. The reachability poll is
        // pending work too, so this ends in a gap between polls.
        return pump([&] { return server->count(path) >= n && e.http().pending() == 0; });
    }
    // Null when nothing was sent and the text "not json" when the body cannot be parsed, so a
    // comparison with the expected object fails instead of throwing.
    Json lastBody(const std::string& path) {
        auto seen = server->seen(path);
        if (seen.empty()) return nullptr;
        return eng::parseJson(seen.back().body).value_or(Json("not json"));
    }

    // The order of these members matters. The registry scope comes first because settings and
    // items below write into it, and the server and docs come before what is built from them.
    // Destruction runs the other way round, so the engine is gone before the registry scope ends.
    ql::RegistryScope reg;
    std::unique_ptr<TestGameServer> server = std::make_unique<TestGameServer>(credentials());
    std::filesystem::path docs = testsupport::freshDir("gdpr");
    eng::Engine e{eng::EngineConfig{
        .resourceDir = QL_RES_DIR, .documentsDir = docs.string(), .unixStart = kClock}};
    // No game data here: the module reads the registry's own settings record, a real inventory
    // (never saved) and, once set, a real balance.
    static Json& seeded(Json& record, Json values) {
        // Fills the record in place and hands back the same object. The settings member thus
        // refers to the record the module reads, not to a copy, and a later change in a test is
        // seen by the module.
        record = std::move(values);
        return record;
    }
    std::shared_ptr<ql::inventory> stocked(const Json& items) {
        auto store = std::make_shared<ql::inventory>(testsupport::freshDir("gdpr_items"), "nw");
        // The amounts differ in type on purpose of the checks: rubies is a number and candys a
        // text, and the event body is expected to carry each as it is stored.
        for (const auto& [k, v] : items.items()) store->setItemValue(k, v);
        reg.registry().inventory = store;
        return store;
    }
    // The money module's balance, as the main scene's start sets it.
    void balance(const std::string& full, const std::string& shortForm) {
        auto money = std::make_shared<ql::controlmoney>();
        money->candybobs.full = full;
        money->candybobs.short_ = shortForm;
        reg.registry().controlmoney = money;
    }
    Json& settings = seeded(*reg.registry().unsavedSettings, {{"lang", "en"},
                                                              {"start_count", 3},
                                                              {"layer", {{"tree_count", 4}}},
                                                              {"seedlings", {{"count", 2}}}});
    std::shared_ptr<ql::inventory> items = stocked({{"rubies", 12}, {"candys", "6200"}});
    std::vector<std::string> scenes;
    std::unique_ptr<ql::network_check> nw;
    eng::ScopedLogCapture log;
};

// ---------------------------------------------------------------- reachability

TEST_F(Nw, ThePollAsksEverySecondWithoutCredentialsAndOnlyATsReplyMakesTheServerReachable) {
    load();
    EXPECT_FALSE(nw->isReachable()) << "before the first reply";
    ASSERT_TRUE(pump([&] { return nw->isReachable(); }));
    auto first = server->seen("/check/").at(0);
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.query, "ts=" + std::to_string(kClock));
    EXPECT_EQ(first.authorization, "");
    EXPECT_EQ(first.contentType, "");

    // Anything but a JSON object with ts: unreachable; a reply without a body changes nothing.
    struct Case {
        Reply reply;
        bool reachable;
        const char* what;
    };
    // Each case starts from the state the one before it left, so their order matters. The 204 has
    // to follow a reply with a ts: it must leave the state alone, and that shows as "reachable"
    // only if the server was reachable before it.
    for (const Case& c :
         {Case{{200, "not json"}, false, "garbage"},
          Case{{500, "<html>oops</html>", "text/html"}, false, "an error page"},
          Case{{200, "{\"ts\": 1}"}, true, "a ts again"}, Case{{200, "[1, 2]"}, false, "a list"},
          Case{{200, "{\"ts\": 1}"}, true, "a ts again"}, Case{{204, ""}, true, "no body"}}) {
        SCOPED_TRACE(c.what);
        server->script("/check/", c.reply);
        const size_t before = server->count("/check/");
        // The poll in flight may still carry the old reply; two more settle it.
        ASSERT_TRUE(pump([&] { return server->count("/check/") >= before + 2; }));
        // The second new poll has been received but perhaps not answered yet; the state is final
        // once nothing is pending.
        ASSERT_TRUE(pump([&] { return e.http().pending() == 0; }));
        EXPECT_EQ(nw->isReachable(), c.reachable);
    }
}

TEST_F(Nw, OnlyOnePollIsInFlightAndOneThatTimesOutMakesTheServerUnreachable) {
    load();
    ASSERT_TRUE(pump([&] { return nw->isReachable(); }));
    server->script("/check/", Reply{.never = true});
    const size_t before = server->count("/check/");
    // Game time runs far ahead of real time here: many 1 s firings pass while one poll hangs.
    ASSERT_TRUE(pump([&] { return !nw->isReachable(); }, 8000ms)) << "the time-out counts";
    // The time-out takes 1500 ms of real time, in which up to some 1500 frames, or 24 s of game
    // time, can pass. A request at each one-second firing could then make more than twenty; the
    // limit of two leaves room for the hanging poll and one more.
    const size_t sent = server->count("/check/") - before;
    EXPECT_LE(sent, 2u) << "one poll at a time, not one per second";
    EXPECT_LE(e.http().pending(), 1u);
}

TEST_F(Nw, ADownServerIsUnreachableAndFramesGoOn) {
    load();
    ASSERT_TRUE(pump([&] { return nw->isReachable(); }));
    server->stop();
    ASSERT_TRUE(pump([&] { return !nw->isReachable(); }));
    // Both calls are made with the server already gone, so they have to end as failed requests and
    // leave nothing pending.
    nw->pushEvent("game: start");
    nw->errorMessage("bad", "trace");
    EXPECT_TRUE(pump([&] { return e.http().pending() == 0; })) << "lost, not kept";
}

// ---------------------------------------------------------------- the requests

TEST_F(Nw, EventsCarryThePlayerStateAndTheirParameters) {
    load();
    nw->pushEvent("game: loading");
    ASSERT_TRUE(settle("/api/player_event/"));
    auto seen = server->seen("/api/player_event/").at(0);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.authorization, credentials());
    EXPECT_EQ(seen.contentType, "application/json");
    // The whole body is compared, so an extra member fails as much as a missing one. Types count
    // as well: start_count 3 goes out as the text "3", spent_candy as a text and spent_ruby as a
    // number.
    EXPECT_EQ(lastBody("/api/player_event/"), (Json{{"user_id", ql::network_check::kZeroId},
                                                    {"name_event", "game: loading"},
                                                    {"session_number", "3"},
                                                    {"tree_count", 4},
                                                    {"ruby_count", 12},
                                                    {"seed_count", 2},
                                                    {"candy_count", "6200"},
                                                    {"spent_candy", "0"},
                                                    {"spent_ruby", 0}}))
        << "no parameters member, the inventory's candies before the balance exists";

    balance("1200", "1.2K");
    nw->pushEvent("menu: buy ruby food_3", Json{{"priceCandy", "1500"}, {"priceRuby", 7}});
    ASSERT_TRUE(settle("/api/player_event/", 2));
    Json body = lastBody("/api/player_event/");
    EXPECT_EQ(body["parameters"], (Json{{"priceCandy", "1500"}, {"priceRuby", 7}}));
    // Once there is a balance its short form is sent, no longer the inventory's "6200"; the full
    // form "1200" differs from it so that the two cannot be confused.
    EXPECT_EQ(body["candy_count"], "1.2K");
    EXPECT_EQ(body["spent_candy"], "1500");
    EXPECT_EQ(body["spent_ruby"], 7);

    // A missing value is left out rather than sent empty.
    settings.erase("layer");
    // A null item counts as missing. The event below names no prices either, so what was spent
    // falls back to its default, "0" for the candies.
    items->setItemValue("rubies", nullptr);
    nw->pushEvent("x", Json{{"count", 2}});
    ASSERT_TRUE(settle("/api/player_event/", 3));
    body = lastBody("/api/player_event/");
    EXPECT_FALSE(body.contains("tree_count"));
    EXPECT_FALSE(body.contains("ruby_count"));
    EXPECT_EQ(body["spent_candy"], "0");
    EXPECT_EQ(server->badCredentials(), 0);
}

TEST_F(Nw, ErrorReportsGoWithTheOsText) {
    load();
    nw->errorMessage("bad record", "timer");
    ASSERT_TRUE(settle("/api/error/"));
    EXPECT_EQ(lastBody("/api/error/"), (Json{{"user_id", ql::network_check::kZeroId},
                                             {"message", "bad record"},
                                             {"trace", "timer"},
                                             {"os", "IOS"}}));
    EXPECT_TRUE(log.contains("nw: error report answered 200"));
    EXPECT_FALSE(log.contains(kPassword));
}

TEST_F(Nw, PlayerDataIsNewThenKnownAndOnlyAKnownPlayerSendsLoginAndScore) {
    load();
    // Without a player id: no login, score or friends' request.
    nw->player_facebooktoken_to_bd("fb-1");
    nw->player_score_to_bd(80);
    int called = 0;
    nw->player_score_update({"f1"}, [&](const Json&) { ++called; });
    nw->player_date_to_bd();
    ASSERT_TRUE(settle("/api/player_data/"));
    // settle() waited until nothing was pending, so a request from the three calls made without an
    // id would have been counted by now. One request here and none for the scores show that they
    // sent nothing.
    EXPECT_EQ(server->count("/api/player_data/"), 1u);
    EXPECT_EQ(server->count("/api/player_data/scores/"), 0u);
    // The type member tells the requests apart: 1 for a player without a stored id, 0 for one with
    // an id, 3 for the login and 4 for a score. Only the first of them goes without a token, as
    // the id is what the other three send as token.
    EXPECT_EQ(lastBody("/api/player_data/"),
              (Json{{"type", 1}, {"ostype", "IOS"}, {"lang", "en"}, {"firebase_token", "322"}}));
    EXPECT_EQ(settings["player_id"], 77) << "the reply's id";

    nw->player_date_to_bd();
    ASSERT_TRUE(settle("/api/player_data/", 2));
    EXPECT_EQ(lastBody("/api/player_data/"), (Json{{"type", 0}, {"lang", "en"}, {"token", 77}}));
    nw->player_facebooktoken_to_bd("fb-1");
    ASSERT_TRUE(settle("/api/player_data/", 3));
    EXPECT_EQ(lastBody("/api/player_data/"),
              (Json{{"type", 3}, {"token", 77}, {"facebook_token", "fb-1"}}));
    nw->player_score_to_bd(80);
    ASSERT_TRUE(settle("/api/player_data/", 4));
    EXPECT_EQ(lastBody("/api/player_data/"), (Json{{"type", 4}, {"token", 77}, {"score", 80}}));

    // Replies that carry no id change nothing.
    for (const Reply& r : {Reply{200, "{\"name\": \"x\"}"}, Reply{200, "id but not json"},
                           Reply{500, "<html>id</html>", "text/html"}, Reply{200, ""}}) {
        // Two of these bodies contain the letters "id" without being JSON, so finding the word in
        // the text is not enough to change the stored id.
        server->script("/api/player_data/", r);
        const size_t n = server->count("/api/player_data/");
        nw->player_date_to_bd();
        ASSERT_TRUE(settle("/api/player_data/", n + 1));
        EXPECT_EQ(settings["player_id"], 77) << r.body;
    }
}

TEST_F(Nw, FriendsScoresReachTheCallbackOnlyAsAList) {
    settings["player_id"] = "p-9";
    load();
    std::vector<Json> got;
    // Takes the count before it asks, so that settle() waits for this very request and not for an
    // earlier one.
    auto ask = [&] {
        const size_t n = server->count("/api/player_data/scores/");
        nw->player_score_update({"f1", "f2"}, [&](const Json& j) { got.push_back(j); });
        return settle("/api/player_data/scores/", n + 1);
    };
    ASSERT_TRUE(ask());
    EXPECT_EQ(lastBody("/api/player_data/scores/"),
              (Json{{"token", "p-9"}, {"list_friends_id", {"f1", "f2"}}}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], Json::parse(R"([{"id": "f1", "score": 40}])"));
    // An empty list is among them: it is valid JSON and a list, but with no scores in it the
    // callback is not called either.
    for (const Reply& r : {Reply{200, "[]"}, Reply{200, "{\"id\": 3}"}, Reply{200, "id garbage"},
                           Reply{502, "<html>bad gateway id</html>", "text/html"}}) {
        server->script("/api/player_data/scores/", r);
        ASSERT_TRUE(ask());
    }
    EXPECT_EQ(got.size(), 1u) << "no other reply calls back";
}

// ---------------------------------------------------------------- registration and the terms page

TEST_F(Nw, TheTermsPageRegistersOnceThenOpensWithAnEncodedToken) {
    // A real device, an advertising id and the consent below are all needed for idfa to appear in
    // the registration; the test of the advertising id shows what happens when one of them is
    // absent.
    e.device().info.environment = "device";
    e.device().scriptedFacts()->advertising = "AD-1";
    settings["gdpr"] = "true";
    load();
    // The last value holds the reply back, so the second press falls into the time when the
    // registration is still open.
    server->script("/api/user/", Reply{200, "{\"id\": 5}", "application/json", 300});
    server->script("/api/user/token/", Reply{200, "a b/c?d=e&f\n", "text/plain"});
    nw->open_url_to_browser();
    nw->open_url_to_browser();  // pressed again while the registration is under way
    ASSERT_TRUE(pump([&] { return !e.device().openedURLs().empty(); }));
    EXPECT_EQ(server->count("/api/user/"), 1u) << "one registration in flight";
    EXPECT_EQ(lastBody("/api/user/"), (Json{{"appid", kApp},
                                            {"idfv", "00000000-0000-4000-8000-000000000000"},
                                            {"idfa", "AD-1"},
                                            {"ostype", "IOS"},
                                            {"targeting", true}}));
    EXPECT_EQ(settings["user_id"], 5);
    EXPECT_EQ(nw->user_id, 5);
    auto token = server->seen("/api/user/token/").at(0);
    EXPECT_EQ(token.method, "GET");
    EXPECT_EQ(token.query, "id=5");
    EXPECT_EQ(token.authorization, credentials());
    // Gives a second page the time to appear. One request may stay pending, as the poll can be
    // under way at any moment; the count below decides, not the result of this wait.
    pump([&] { return e.http().pending() <= 1; });
    ASSERT_EQ(e.device().openedURLs().size(), 1u) << "one page for the two presses";
    // The line break at the end of the token reply is dropped and the rest is encoded: the space
    // becomes %20, / %2F, ? %3F, = %3D and & %26. Unencoded, the & would end the token and begin
    // another parameter.
    EXPECT_EQ(e.device().openedURLs()[0],
              server->base() + "/terms_and_policy/?token=a%20b%2Fc%3Fd%3De%26f");

    // A plain token comes out unchanged.
    server->script("/api/user/token/", Reply{200, "Tok_1-2.3~", "text/plain"});
    nw->open_url_to_browser();
    ASSERT_TRUE(pump([&] { return e.device().openedURLs().size() == 2; }));
    EXPECT_EQ(e.device().openedURLs()[1], server->base() + "/terms_and_policy/?token=Tok_1-2.3~");
}

TEST_F(Nw, WhatIsNoTokenShowsTheOopsAlertAndOpensNothing) {
    // With an id already stored, a press needs no registration and asks for the token at once.
    settings["user_id"] = 5;
    load();
    struct Case {
        Reply reply;
        const char* what;
    };
    // A single line break at the end of a token is accepted elsewhere, but one inside it is not.
    // The explicit length 3 in the last case keeps the zero byte; built from the bare literal, the
    // string would end after the "a".
    for (const Case& c : {Case{{200, ""}, "no body"},
                          Case{{500, "<html>Internal error</html>", "text/html"}, "an error page"},
                          Case{{404, "nope", "text/plain"}, "not found"},
                          Case{{200, "line one\nline two", "text/plain"}, "two lines"},
                          Case{{200, std::string("a\0b", 3), "text/plain"}, "a control byte"}}) {
        SCOPED_TRACE(c.what);
        server->script("/api/user/token/", c.reply);
        const size_t n = server->count("/api/user/token/");
        nw->open_url_to_browser();
        ASSERT_TRUE(settle("/api/user/token/", n + 1));
        ASSERT_EQ(e.device().alerts().size(), 1u);
        EXPECT_EQ(e.device().alerts()[0].title, "OOPS!");
        EXPECT_EQ(e.device().alerts()[0].text, "Something went wrong");
        EXPECT_EQ(e.device().alerts()[0].buttons, std::vector<std::string>{"Ok"});
        // An answered alert leaves the list, so the next case again has to find exactly one.
        e.device().answerAlert(1);
    }
    EXPECT_TRUE(e.device().openedURLs().empty());
}

TEST_F(Nw, AFailedOrTimedOutRegistrationGivesMinusOneAndEveryLaterPressTheAlert) {
    for (const Reply& r :
         {Reply{200, "{\"name\": 1}"}, Reply{200, "garbage"}, Reply{.never = true}}) {
        SCOPED_TRACE(r.body);
        settings.erase("user_id");
        server->script("/api/user/", r);
        load();
        nw->open_url_to_browser();
        // The limit is longer than the default because the last reply never comes, and the failure
        // then shows only after the request's time-out.
        ASSERT_TRUE(pump([&] { return !e.device().alerts().empty(); }, 8000ms));
        // The mark for a failed registration belongs to this module object. As the settings stay
        // without a user_id, the module that load() makes for the next reply registers anew.
        EXPECT_EQ(nw->user_id, -1);
        EXPECT_FALSE(settings.contains("user_id")) << "in memory only";
        e.device().answerAlert(1);
        const size_t n = server->count("/api/user/");
        nw->open_url_to_browser();
        // No frame has run since the press, so this alert cannot have waited for a reply.
        EXPECT_EQ(e.device().alerts().size(), 1u) << "at once";
        EXPECT_EQ(server->count("/api/user/"), n);
        e.device().answerAlert(1);
        nw->get_user_state();
        EXPECT_TRUE(pump([&] { return e.http().pending() <= 1; }));
        // With -1 as the id there is no user to ask about, so no status request may go out.
        EXPECT_EQ(server->count("/api/user/status/"), 0u);
    }
}

// ---------------------------------------------------------------- the user status

TEST_F(Nw, TheUserStatusDecidesOnlyWhenItIsAText) {
    struct Case {
        Reply reply;
        const char* gdprAfter;  // null: unchanged ("keep")
        bool removal;
    };
    // A text userStatus is needed before anything changes. With "ACTIVE", targeting decides: 0
    // gives "false" whether it comes as a number or as a text, and a missing member gives "true".
    // "DELETED" stores "error", shows the removal notice and silences both channels.
    const Case cases[] = {
        {{200, R"({"userStatus": "ACTIVE", "targeting": "1"})"}, "true", false},
        {{200, R"({"userStatus": "ACTIVE", "targeting": "0"})"}, "false", false},
        {{200, R"({"userStatus": "ACTIVE", "targeting": 0})"}, "false", false},
        {{200, R"({"userStatus": "ACTIVE"})"}, "true", false},
        {{200, R"({"userStatus": "DELETED"})"}, "error", true},
        {{200, R"({"userStatus": 1, "targeting": "0"})"}, nullptr, false},
        {{200, R"({"status": "userStatus"})"}, nullptr, false},
        {{200, "userStatus garbage"}, nullptr, false},
        {{500, "<html>userStatus</html>", "text/html"}, nullptr, false},
        {{200, ""}, nullptr, false},
    };
    settings["user_id"] = "u/7";
    load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.body);
        // A value that no reply leads to, so an untouched answer can be told from one that was
        // written again.
        settings["gdpr"] = "keep";
        beforeTheStatus();
        server->script("/api/user/status/", c.reply);
        const size_t n = server->count("/api/user/status/");
        nw->get_user_state();
        ASSERT_TRUE(settle("/api/user/status/", n + 1));
        EXPECT_EQ(settings["gdpr"], c.gdprAfter ? c.gdprAfter : "keep");
        EXPECT_EQ(removalShown(), c.removal);
        EXPECT_EQ(channelsSilent(), c.removal);
    }
    auto seen = server->seen("/api/user/status/").at(0);
    EXPECT_EQ(seen.query, "id=u%2F7") << "an id cannot change the path";
    EXPECT_EQ(seen.authorization, credentials());
}

// ---------------------------------------------------------------- the advertising id

TEST_F(Nw, TheAdvertisingIdGoesOutOnlyWithConsentOrWhereNoneIsNeeded) {
    e.device().info.environment = "device";
    e.device().scriptedFacts()->advertising = "AD-1";
    struct Case {
        Json gdpr, es_state;
        bool sent;
    };
    // A stored answer outweighs the region: {"true", true} sends the id and {"false", false} does
    // not. Without an answer, es_state false alone lets it out; true or an unknown region holds it
    // back.
    const Case cases[] = {{"true", nullptr, true},   {"false", nullptr, false},
                          {"error", nullptr, false}, {nullptr, nullptr, false},
                          {nullptr, true, false},    {nullptr, false, true},
                          {"true", true, true},      {"false", false, false}};
    // Loaded once for all the cases, so each event has to look up the consent as it stands at that
    // moment.
    load();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gdpr.dump() + " " + c.es_state.dump());
        settings.erase("gdpr");
        settings.erase("es_state");
        if (!c.gdpr.is_null()) settings["gdpr"] = c.gdpr;
        if (!c.es_state.is_null()) settings["es_state"] = c.es_state;
        nw->pushEvent("e");
        // The count covers the whole test and each case sends one event, so n is the running
        // total.
        ASSERT_TRUE(settle("/api/player_event/", ++n));
        EXPECT_EQ(lastBody("/api/player_event/")["user_id"],
                  c.sent ? "AD-1" : ql::network_check::kZeroId);
    }
    // The simulator always sends the zero id.
    e.device().info.environment = "simulator";
    // Consent is given here, so nothing but the environment can be the reason for the zero id.
    settings["gdpr"] = "true";
    load();
    nw->errorMessage("m", "t");
    ASSERT_TRUE(settle("/api/error/"));
    EXPECT_EQ(lastBody("/api/error/")["user_id"], ql::network_check::kZeroId);

    // The registration leaves the id out instead of sending the zero one.
    e.device().info.environment = "device";
    settings["gdpr"] = "false";
    settings.erase("user_id");
    load();
    nw->open_url_to_browser();
    ASSERT_TRUE(settle("/api/user/"));
    EXPECT_FALSE(lastBody("/api/user/").contains("idfa"));
    EXPECT_EQ(lastBody("/api/user/")["targeting"], false);
}

// ---------------------------------------------------------------- order and silence

TEST_F(Nw, RepliesThatArriveOutOfOrderLeaveTheLastArrivalsId) {
    settings["player_id"] = 1;
    load();
    // Replies are handed out in the order in which requests arrive. The first is held back for 400
    // ms, so the id 10 comes in after the 20 of the later request.
    server->script(
        "/api/player_data/",
        std::vector<Reply>{{200, "{\"id\": 10}", "application/json", 400}, {200, "{\"id\": 20}"}});
    nw->player_date_to_bd();
    // The first request must have reached the server before the second is sent; otherwise the two
    // could swap their replies.
    ASSERT_TRUE(pump([&] { return server->busy() == 1; }));
    nw->player_date_to_bd();
    ASSERT_TRUE(pump([&] { return settings["player_id"] == 20; }));
    // The arrival decides, not the order of sending: the older request overwrites the newer id.
    ASSERT_TRUE(pump([&] { return settings["player_id"] == 10; })) << "the slow one came last";
}

TEST_F(Nw, AServerThatNeverAnswersHoldsNothingBack) {
    load();
    ASSERT_TRUE(pump([&] { return nw->isReachable(); }));
    // The check address is left alone, so polls go on being answered beside the requests that
    // hang.
    for (const char* p : {"/api/player_event/", "/api/error/", "/api/player_data/"})
        server->script(p, Reply{.never = true});
    for (int i = 0; i < 5; ++i) nw->pushEvent("e" + std::to_string(i));
    nw->errorMessage("m", "t");
    nw->player_date_to_bd();
    long frames = e.frameCount();
    // Seven is five events, one error report and one request with the player's data, all held by
    // the server at the same time.
    ASSERT_TRUE(pump([&] { return server->busy() >= 7; }));
    EXPECT_GT(e.frameCount(), frames);
    // Every held request ends by its time-out, and nothing is sent again.
    ASSERT_TRUE(pump([&] { return e.http().pending() <= 1; }, 8000ms));
    EXPECT_EQ(server->count("/api/player_event/"), 5u);
    EXPECT_FALSE(settings.contains("player_id"));
}

// ---------------------------------------------------------------- addresses and credentials

TEST(NwAddress, HttpsEverywhereAndPlainHttpOnlyOnThisMachine) {
    struct Case {
        const char* base;
        const char* want;  // null: refused
    };
    // The host is compared as a whole: 127.0.0.1.example.com begins like the loopback address but
    // is another machine, so plain http to it is refused. A slash at the end is dropped from the
    // result, while a path or a user name makes the address invalid even with https.
    for (const Case& c :
         {Case{"https://api.example.com", "https://api.example.com"},
          Case{"https://api.example.com:8443/", "https://api.example.com:8443"},
          Case{"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
          Case{"http://localhost", "http://localhost"}, Case{"http://[::1]:99", "http://[::1]:99"},
          Case{"http://api.example.com", nullptr}, Case{"http://127.0.0.1.example.com", nullptr},
          Case{"ftp://api.example.com", nullptr}, Case{"https://api.example.com/path", nullptr},
          Case{"https://user@api.example.com", nullptr}, Case{"", nullptr}}) {
        SCOPED_TRACE(c.base);
        auto got = ql::checkedBase(c.base);
        if (c.want)
            EXPECT_EQ(got, std::optional<std::string>(c.want));
        else
            EXPECT_FALSE(got);
    }
    // Letters, digits and - . _ ~ stay as they are; other bytes become % and two capital hex
    // digits. The last byte, 0xff, must give %FF, which goes wrong if a signed char is widened
    // without a cast to unsigned.
    EXPECT_EQ(ql::urlEncode("Az09-._~ /?&=%\xff"), "Az09-._~%20%2F%3F%26%3D%25%FF");
}

TEST_F(Nw, NoPasswordMeansNoCredentialsAndNoServerMeansNoRequest) {
    auto s = serverSettings();
    s.password.clear();
    load(s);
    EXPECT_TRUE(nw->credentials.empty());
    EXPECT_TRUE(log.contains("no server password configured"));
    nw->pushEvent("e");
    ASSERT_TRUE(settle("/api/player_event/"));
    EXPECT_EQ(server->seen("/api/player_event/").at(0).authorization, "");
    // The event is still sent, just without the header, and the server counts a missing header as
    // bad credentials.
    EXPECT_EQ(server->badCredentials(), 1);

    for (const char* base : {"", "http://api.example.com"}) {
        s.base = base;
        load(s);
        EXPECT_FALSE(nw->configured());
        nw->pushEvent("e");
        nw->player_date_to_bd();
        // Zero includes the poll: a module whose address was refused sends nothing at all.
        EXPECT_EQ(e.http().pending(), 0u) << base;
        nw->open_url_to_browser();
        EXPECT_EQ(e.device().alerts().size(), 1u) << "nothing to register with";
        e.device().answerAlert(1);
        // Without a server there are no terms to agree to: straight to the loading scene.
        beforeTheCheck();
        // No frames are run before the result is read, so the decision and the scene change must
        // both happen within the call.
        nw->check_show_gdpr();
        EXPECT_EQ(scenes, std::vector<std::string>{"load_full_plugin"});
    }
    EXPECT_TRUE(log.contains("plain http is allowed only on this machine"));
}

// ---------------------------------------------------------------- the consent-region check

TEST_F(Nw, TheConsentCheckFollowsTheStoredAnswerTheNetworkAndTheRegion) {
    using V = std::vector<std::string>;
    // The consent scene is entered over a black cover with the loading picture hidden. The loading
    // scene comes on under the picture with the cover still clear, which is why its name stands
    // alone.
    const V consent{"fade", "hide loader", "gdpr.gdpr"}, loading{"load_full_plugin"};
    struct Case {
        const char* what;
        Json gdpr, es_state;
        bool reachable;
        std::optional<Reply> region;  // the region reply, when one is asked
        V want;
        Json es_after;  // null: absent
    };
    // The decision has three steps. A stored answer, "error" included, leads to the loading scene
    // without a question. Offline, the stored es_state decides, and only false skips the
    // questions. Online, the region is asked and its reply replaces es_state: only a real false
    // skips them, and everything else is stored as true. So the text "false" ends in the consent
    // scene with es_state true.
    const Case cases[] = {
        {"answered", "true", nullptr, true, std::nullopt, loading, nullptr},
        {"answered no", "false", nullptr, false, std::nullopt, loading, nullptr},
        {"removal", "error", true, true, std::nullopt, loading, true},
        {"offline, never asked", nullptr, nullptr, false, std::nullopt, consent, nullptr},
        {"offline, region needs it", nullptr, true, false, std::nullopt, consent, true},
        {"offline, region needs none", nullptr, false, false, std::nullopt, loading, false},
        {"online, in the region", nullptr, nullptr, true,
         Reply{200, R"({"is_request_in_eea_or_unknown": true})"}, consent, true},
        {"online, outside", nullptr, true, true,
         Reply{200, R"({"is_request_in_eea_or_unknown": false})"}, loading, false},
        {"online, member missing", nullptr, false, true, Reply{200, R"({"other": 1})"}, consent,
         true},
        {"online, member not a flag", nullptr, nullptr, true,
         Reply{200, R"({"is_request_in_eea_or_unknown": "false"})"}, consent, true},
        {"online, garbage", nullptr, nullptr, true, Reply{200, "garbage"}, consent, true},
        {"online, error page", nullptr, nullptr, true, Reply{503, "<html>x</html>", "text/html"},
         consent, true},
        {"online, no body", nullptr, nullptr, true, Reply{200, ""}, consent, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.erase("gdpr");
        settings.erase("es_state");
        if (!c.gdpr.is_null()) settings["gdpr"] = c.gdpr;
        if (!c.es_state.is_null()) settings["es_state"] = c.es_state;
        // "down" is not JSON, so the server answers but counts as unreachable, and it need not be
        // stopped and started between cases.
        server->script("/check/", c.reachable ? Reply{200, "{\"ts\": 1}"} : Reply{200, "down"});
        if (c.region) server->script("/getconfig/pubvendors", *c.region);
        load();
        ASSERT_TRUE(pump([&] { return server->count("/check/") > 0 && e.http().pending() == 0; }));
        ASSERT_EQ(nw->isReachable(), c.reachable);
        // The server keeps its count from case to case, so the difference to this one tells
        // whether the current case asked for the region.
        const size_t asked = server->count("/getconfig/pubvendors");
        beforeTheCheck();
        nw->check_show_gdpr();
        ASSERT_TRUE(pump([&] {
            return !scenes.empty() &&
                   (scenes.back() == "gdpr.gdpr" || scenes.back() == "load_full_plugin");
        }));
        EXPECT_EQ(scenes, c.want);
        EXPECT_EQ(server->count("/getconfig/pubvendors") - asked, c.region ? 1u : 0u);
        if (c.region) {
            auto q = server->seen("/getconfig/pubvendors").back();
            EXPECT_EQ(q.method, "GET");
            const std::string prefix = "es=2&plat=ios&ts=";
            // Searching backwards from position 0 can match only at the very start, so this tests
            // that the query begins with the prefix.
            ASSERT_EQ(q.query.rfind(prefix, 0), 0u) << q.query;
            // Frames have run since the request was sent and the clock with them, hence the
            // tolerance of 2 s.
            EXPECT_NEAR(std::stod(q.query.substr(prefix.size())), double(e.clock().now()), 2);
            EXPECT_EQ(q.authorization, "");
        }
        // A missing member reads as null here, so it matches the cases that expect es_state to
        // stay absent.
        EXPECT_EQ(settings.contains("es_state") ? settings["es_state"] : Json(nullptr), c.es_after);
        EXPECT_FALSE(std::filesystem::exists(docs / "settings.json"))
            << "the region result waits for the next save";
    }
}

// ---------------------------------------------------------------- what the server may send

// An id is saved with the settings and sent back with every request: only a whole number or a
// short token is kept; anything else is logged and the stored id stays.
TEST_F(Nw, OnlyAShortTokenOrAWholeNumberIsKeptAsAnId) {
    struct Case {
        std::string body;
        bool kept;
        const char* what;
    };
    const std::string nineMiB(9u << 20, 'x');
    // The accepted texts show that -, /, + and = may stand beside letters and digits. The 129
    // sevens consist of valid characters, so their length alone is what gets them refused.
    const Case cases[] = {
        {R"({"id": "550e8400-e29b-41d4-a716-446655440000"})", true, "a uuid"},
        {R"({"id": 12345})", true, "a number"},
        {R"({"id": "aGVsbG8/d29ybGQ+Cg=="})", true, "a base64 token"},
        {"{\"id\": \"" + nineMiB + "\"}", false, "nine MiB"},
        {"{\"id\": \"" + std::string(129, '7') + "\"}", false, "129 bytes"},
        {R"({"id": {"nested": "77"}})", false, "an object"},
        {R"({"id": ["77"]})", false, "a list"},
        {R"({"id": true})", false, "a flag"},
        {R"({"id": 5.5})", false, "a fraction"},
        {R"({"id": ""})", false, "an empty text"},
        {R"({"id": "a b"})", false, "a space"},
        {R"({"id": "77\n"})", false, "a line break"},
    };
    load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, because an accepted id replaces it and would be mistaken for
        // the old one in the next.
        settings["player_id"] = "before";
        server->script("/api/player_data/", Reply{200, c.body});
        const size_t n = server->count("/api/player_data/");
        // Emptied so that the line looked for below must come from this reply.
        log.clear();
        nw->player_date_to_bd();
        ASSERT_TRUE(settle("/api/player_data/", n + 1));
        // Compared, not printed: a failure must not print nine MiB.
        const bool before = settings["player_id"] == "before";
        EXPECT_EQ(before, !c.kept) << settings["player_id"].dump().substr(0, 80);
        if (!c.kept) {
            EXPECT_TRUE(log.contains("nw: ")) << "the refusal is logged";
        }
        // Catches a large value that was refused as the id but found its way into another member.
        EXPECT_LE(settings.dump().size(), 1024u);
    }

    // A registration whose id is refused is a failed one: -1 in memory, the stored id stays.
    settings["user_id"] = nullptr;
    settings.erase("user_id");
    for (const std::string& body :
         {"{\"id\": \"" + nineMiB + "\"}", std::string(R"({"id": "a b"})")}) {
        // The -1 stays with a module, so the second body needs a new one; with the old one the
        // wait below would end at once, before any reply was read.
        load();
        server->script("/api/user/", Reply{200, body});
        nw->open_url_to_browser();
        ASSERT_TRUE(pump([&] { return nw->user_id == -1; }));
        EXPECT_FALSE(settings.contains("user_id"));
    }
}

// Each reply may be as large as what its request expects, no larger: the time, an id or a status
// is a short object, the friends' scores a short record per friend asked about.
TEST_F(Nw, AReplyLargerThanItsRequestExpectsIsNotTaken) {
    // Spaces between JSON tokens are allowed, so the padded bodies remain valid and their size,
    // over 65536 bytes, is the one reason to refuse them.
    const std::string pad(64u << 10, ' ');
    settings["player_id"] = "p-9";
    settings["user_id"] = "u-1";
    load();
    ASSERT_TRUE(pump([&] { return nw->isReachable(); }));

    server->script("/check/", Reply{200, "{\"ts\": 1" + pad + "}"});
    const size_t polls = server->count("/check/");
    // Two more polls, as the one in flight may still bring the old, short reply.
    ASSERT_TRUE(pump([&] { return server->count("/check/") >= polls + 2; }));
    ASSERT_TRUE(pump([&] { return e.http().pending() == 0; }));
    EXPECT_FALSE(nw->isReachable()) << "a padded time";

    server->script("/api/player_data/", Reply{200, "{\"id\": 5" + pad + "}"});
    nw->player_date_to_bd();
    ASSERT_TRUE(settle("/api/player_data/"));
    EXPECT_EQ(settings["player_id"], "p-9") << "a padded id";

    settings["gdpr"] = "keep";
    beforeTheStatus();
    // Had this reply been taken, the answer would be "error" and the removal notice would be up,
    // so both checks below would fail.
    server->script("/api/user/status/", Reply{200, R"({"userStatus": "DELETED")" + pad + "}"});
    nw->get_user_state();
    ASSERT_TRUE(settle("/api/user/status/"));
    EXPECT_EQ(settings["gdpr"], "keep") << "a padded status";
    EXPECT_FALSE(removalShown());

    // Two friends' scores in 64 KiB are no scores; a hundred friends' may take 20 KiB.
    std::string many = "[";
    // An entry has about 175 bytes, and the hundred with their separators and brackets come to
    // 17790: more than a small fixed limit would let through, less than 20 KiB.
    for (int i = 0; i < 100; ++i)
        many += (i ? ", " : "") + std::string(R"({"id": "100000000000)") + std::to_string(i) +
                R"(", "score": 123456789, "name": ")" + std::string(120, 'n') + "\"}";
    many += "]";
    ASSERT_GT(many.size(), 16000u);
    std::vector<std::string> hundred;
    for (int i = 0; i < 100; ++i) hundred.push_back("100000000000" + std::to_string(i));
    int called = 0;
    server->script("/api/player_data/scores/", Reply{200, R"([{"id": "f1", "score": 40}])" + pad});
    nw->player_score_update({"f1", "f2"}, [&](const Json&) { ++called; });
    ASSERT_TRUE(settle("/api/player_data/scores/"));
    EXPECT_EQ(called, 0) << "padded scores";
    server->script("/api/player_data/scores/", Reply{200, many});
    // Adds the length of the list, so 100 means one call with the complete list; a second call
    // would make it 200.
    nw->player_score_update(hundred, [&](const Json& j) { called += static_cast<int>(j.size()); });
    ASSERT_TRUE(settle("/api/player_data/scores/", 2));
    EXPECT_EQ(called, 100);
}

TEST_F(Nw, AConsentRegionReplyOfMoreThanAMegabyteAsksTheQuestions) {
    // The text of 1048576 letters alone fills a megabyte. The flag in front of it says false, so
    // if the reply were read after all, es_state would become false and the loading scene would
    // open.
    server->script("/getconfig/pubvendors",
                   Reply{200, R"({"is_request_in_eea_or_unknown": false, "vendors": ")" +
                                  std::string(1u << 20, 'v') + "\"}"});
    load();
    // The region is asked for only while the server is reachable, so the check must not start
    // before the first good poll.
    ASSERT_TRUE(pump([&] { return nw->isReachable(); }));
    nw->check_show_gdpr();
    ASSERT_TRUE(pump([&] { return !scenes.empty() && scenes.back() == "gdpr.gdpr"; }));
    EXPECT_EQ(settings["es_state"], true);
}

// A server that answers an error page or garbage every second logs when it begins, then counts:
// at ten failures, when the failure changes and when the server answers again.
TEST_F(Nw, ARepeatedPollFailureIsLoggedOnceAndThenItsCount) {
    // Eighteen replies in three runs. The first of the twelve errors is logged, then the tenth;
    // the thirteenth reply fails in another way, so the count of 12 is written before the new
    // failure. Five of those stay below ten and appear only in the line that reports the recovery.
    std::vector<Reply> replies(12, Reply{500, "Internal Server Error", "text/html"});
    replies.insert(replies.end(), 5, Reply{200, R"({"ok": 1})"});
    replies.push_back(Reply{200, R"({"ts": 1})"});
    server->script("/check/", replies);
    load();
    ASSERT_TRUE(pump([&] { return server->count("/check/") >= 18 && nw->isReachable(); }, 20000ms));
    std::vector<std::string> lines;
    // The list is compared exactly, so lines about other matters have to be left out first.
    for (const auto& l : log.lines())
        if (l.find("reachab") != std::string::npos) lines.push_back(l);
    const std::string error = "status 500, a reply that is not JSON";
    const std::string noTime = "status 200, a reply without a time";
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "nw: the reachability check failed: " + error + ": Internal Server Error",
                  "nw: the reachability check still fails (" + error + "), 10 times in a row",
                  "nw: the reachability check failed 12 times in a row (" + error + ")",
                  "nw: the reachability check failed: " + noTime + R"(: {"ok": 1})",
                  "nw: the reachability check works again, after 5 failures (" + noTime + ")",
              }));
}

// ---------------------------------------------------------------- TLS

class NwTls : public Nw {
protected:
    // The base SetUp() is not called, so there are no scenes, fade cover, loading picture or audio
    // in the registry. Tests on this fixture must keep to polls and requests that need none of
    // them. The plain server made with the members is stopped before the one with a certificate
    // directory takes its place.
    void SetUp() override {
        server->stop();
        server =
            std::make_unique<TestGameServer>(credentials(), testsupport::freshDir("gdpr", ".tls"));
        ASSERT_EQ(server->base().rfind("https://", 0), 0u);
    }
};

TEST_F(NwTls, TheServerIsReachedOverTlsWithItsCertificateTrustedAndOnlyThen) {
    // Without this run's certificate among the trusted ones the server is never reached.
    auto s = serverSettings();
    s.caFile.clear();
    load(s);
    // The result is not checked, because nothing is expected to happen: this lets more than 200
    // frames pass, over 3 s of game time, so that polls had the chance to get through.
    pump([&] { return e.http().pending() == 0 && e.frameCount() > 200; });
    EXPECT_FALSE(nw->isReachable());
    EXPECT_EQ(server->count("/check/"), 0u) << "the handshake fails before any request";

    // The same server with the default settings, which name its certificate file. That is the sole
    // difference from the attempt above, so the failure there came from the missing trust.
    load();
    ASSERT_TRUE(pump([&] { return nw->isReachable(); }));
    nw->pushEvent("game: loading");
    ASSERT_TRUE(settle("/api/player_event/"));
    EXPECT_EQ(server->seen("/api/player_event/").at(0).authorization, credentials());
}

}  // namespace
