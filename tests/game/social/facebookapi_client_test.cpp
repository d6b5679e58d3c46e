// The social client on the scripted social network and a local picture server.
#include "game/facebookapi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/controlmoney.h"
#include "game/globdata.h"
#include "game/ql.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "support/game_server_fixture.h"
#include "support/money_fixture.h"
#include "support/network_check_fake.h"
#include "support/testdir.h"

using gameserver::Reply;
using gameserver::TestGameServer;
using Json = eng::Json;
using Outcome = eng::ScriptedSocial::Outcome;

namespace {

constexpr int64_t kClock = 1714640400;  // 2 May 2024

// Fills a settings record and hands it back.
Json& seeded(Json& record, Json values) {
    record = std::move(values);
    return record;
}

// What the client reaches in the registry, each real but the game server: a stand-in server whose
// reachability the test sets, the window queue, a window registry whose social and chest windows
// note each opening as "<queue entry's type> <id>" and close at once, the game data (its run flags
// and settings record), the money and the analytics events.
struct Surroundings {
    struct NotingWindow : ql::widgetModule {
        explicit NotingWindow(std::vector<std::string>& log) : opened(log) {}
        void open(const std::string& id, const Json& /*args*/) override {
            std::string type = "none";
            for (const auto& entry : ql::R().watchdog->data)
                if (entry.id == id) type = entry.type;
            opened.push_back(type + " " + id);
            ql::R().watchdog->delete_(id);  // shown and closed at once
        }
        std::vector<std::string>& opened;
    };
    Surroundings() {
        auto& r = ql::R();
        r.nw = server;
        r.watchdog = ql::watchdog::load();
        auto factories = ql::controlwidget::factories();
        ql::controlwidget::factories() = {
            {"facebook", [this] { return std::make_shared<NotingWindow>(opened); }},
            {"questreward", [this] { return std::make_shared<NotingWindow>(opened); }}};
        r.controlwidget = std::make_shared<ql::controlwidget>();
        r.controlwidget->init({});
        ql::controlwidget::factories() = std::move(factories);
        money = testsupport::installMoney({{"rubies", 0}});
        r.GD = std::make_shared<ql::globdata>(testsupport::freshDir("social_client", "docs"),
                                              *r.inventory);
        r.analyticsLog.recorder = [this](const std::string& name, const Json&) {
            events.push_back(name);
        };
    }
    // The social ids the server was told of.
    std::vector<std::string> reported() const {
        std::vector<std::string> out;
        for (const auto& c : server->calls)
            if (c.rfind("nw facebook ", 0) == 0) out.push_back(c.substr(12));
        return out;
    }
    bool queuePaused() const { return ql::R().watchdog->state_pause; }

    std::shared_ptr<testsupport::NetworkCheckFake> server =
        std::make_shared<testsupport::NetworkCheckFake>();
    std::vector<std::string> opened, events;
    std::shared_ptr<ql::controlmoney> money;
};

class SocialClient : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* v :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            unsetenv(v);
    }
    void SetUp() override {
        e.paths().setTemporaryDir(tmp);
        connect();
    }
    void TearDown() override { server.stop(); }

    void connect(const std::string& pictureBase = {}) {
        ql::SocialSettings s;
        s.pictureBase = pictureBase.empty() ? server.base() : pictureBase;
        s.requestTimeoutMs = 3000;
        fb.connect(e, std::move(s));
    }
    eng::ScriptedSocial& sdk() { return *e.device().scriptedSocial(); }
    // Frames until `done` holds or two seconds of real time have passed (HTTP replies).
    template <class F>
    bool until(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            e.step(16);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void loginFully() {
        fb.login();
        sdk().answerLogin(Outcome::Succeed);
        e.runFor(100);
    }
    Json& friends() { return fb.data()["list_friends"]; }
    std::vector<std::string> alertTexts() {
        std::vector<std::string> out;
        for (const auto& a : e.device().alerts()) out.push_back(a.title + " / " + a.text);
        return out;
    }

    eng::ScopedLogCapture quiet;
    std::filesystem::path tmp = testsupport::freshDir("social_client", "tmp");
    TestGameServer server;
    ql::RegistryScope reg;
    eng::Engine e{eng::EngineConfig{.unixStart = kClock}};
    ql::facebookapi fb;
    Surroundings around;
    Json& settings = seeded(ql::R().GD->settings, {{"start_count", 3}});
    std::vector<std::string>& opened = around.opened;
    std::vector<std::string>& events = around.events;
    // The rubies paid since the test began.
    long long rubies() const { return around.money->rubies; }
};

}  // namespace

// Each permission is asked for alone, in order; the token is read after the last step only, and
// the first login of a run queues the chest window once.
TEST_F(SocialClient, LoginAsksOnePermissionAtATimeAndTheFirstOneOpensTheChest) {
    ql::R().watchdog->pause();  // the chest opens only once the client lets the queue play
    fb.permission = {"user_friends", "email"};
    bool ok = false;
    fb.login([&] { ok = true; });
    e.runFor(50);
    ASSERT_EQ(sdk().logins.size(), 1u);
    EXPECT_EQ(sdk().logins[0], std::vector<std::string>{"user_friends"});
    sdk().answerLogin(Outcome::Succeed);
    e.runFor(50);
    ASSERT_EQ(sdk().logins.size(), 2u);
    EXPECT_EQ(sdk().logins[1], std::vector<std::string>{"email"});
    EXPECT_FALSE(fb.token);
    EXPECT_FALSE(ok);
    sdk().answerLogin(Outcome::Succeed);
    e.runFor(50);
    ASSERT_TRUE(fb.token);
    EXPECT_TRUE(ok);
    EXPECT_EQ(fb.data()["player_data"]["id"], sdk().userId);
    EXPECT_EQ(around.reported(), std::vector<std::string>{sdk().userId});
    EXPECT_EQ(events, std::vector<std::string>{"facebook_login"});
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(around.queuePaused());
    e.runFor(1000);
    EXPECT_FALSE(around.queuePaused());
    EXPECT_TRUE(ql::R().watchdog->checkWgtToList("rewardfb"));
    EXPECT_TRUE(ql::R().GD->firstLogInFB);
    e.runFor(1100);  // the friends are asked for 2000 ms after the login
    EXPECT_EQ(sdk().requests, std::vector<std::string>{"GET me/friends"});
    e.runFor(1000);  // the queue opens its next window a gap after it plays again
    EXPECT_EQ(opened, std::vector<std::string>{"END rewardfb"});

    // A second login in the same run queues no chest.
    opened.clear();
    events.clear();
    fb.permission = {"user_friends"};
    loginFully();
    e.runFor(2500);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(ql::R().watchdog->checkWgtToList("rewardfb"));
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "END rewardfb"), 0);
}

// A login that fails or is cancelled at its first step: the caller's failure path with an alert,
// or the login-error window; an unreachable server asks the SDK nothing.
TEST_F(SocialClient, AFailedOrCancelledLoginTakesTheFailurePath) {
    struct Case {
        const char* name;
        Outcome outcome;
        bool withFail;
    };
    for (const Case& c : {Case{"cancelled, with onFail", Outcome::Cancel, true},
                          Case{"failed, with onFail", Outcome::Fail, true},
                          Case{"cancelled, no onFail", Outcome::Cancel, false}}) {
        SCOPED_TRACE(c.name);
        opened.clear();
        ql::R().watchdog->pause();
        int fails = 0, oks = 0;
        fb.permission = {"user_friends"};
        if (c.withFail)
            fb.login([&] { ++oks; }, [&] { ++fails; });
        else
            fb.login([&] { ++oks; });
        sdk().answerLogin(c.outcome);
        e.runFor(50);
        EXPECT_EQ(oks, 0);
        EXPECT_FALSE(fb.token);
        if (c.withFail) {
            EXPECT_EQ(fails, 1);
            EXPECT_EQ(alertTexts(),
                      std::vector<std::string>{"OOPS! / Could not connect to facebook"});
            EXPECT_TRUE(opened.empty());
            EXPECT_TRUE(around.queuePaused());
        } else {
            EXPECT_TRUE(e.device().alerts().empty());
            EXPECT_FALSE(around.queuePaused());
            EXPECT_EQ(opened, std::vector<std::string>{"START loginError"});
        }
        while (e.device().answerAlert(1)) {}
    }
    around.server->reachable = false;
    const size_t asked = sdk().logins.size();
    int fails = 0;
    fb.login(nullptr, [&] { ++fails; });
    e.runFor(50);
    EXPECT_EQ(fails, 1);
    EXPECT_EQ(sdk().logins.size(), asked);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"OOPS! / Please, connect to internet!"});
}

// Ids from the network name a file and a path piece: only digits pass, so nothing is requested
// or written for the others, and nothing lands outside the temporary folder.
TEST_F(SocialClient, FriendIdsThatAreNotDigitsAreRefused) {
    fb.permission = {"user_friends"};
    sdk().friendsReply = R"({"data":[
        {"id":"../../x","name":"Mallory"},
        {"id":"12/34","name":"Slash"},
        {"id":"","name":"Empty"},
        {"id":"1001","name":"Ann"},
        {"id":1002,"name":"Bob"},
        {"id":"1001","name":"Ann B."}]})";
    loginFully();
    e.runFor(2100);
    ASSERT_EQ(friends().size(), 2u);
    EXPECT_EQ(friends()[0]["id"], "1001");
    EXPECT_EQ(friends()[0]["name"], "Ann B.");  // listed again: one record, the latest name
    EXPECT_EQ(friends()[1]["id"], "1002");
    EXPECT_EQ(friends()[1]["score"], 0);

    // A damaged save with such an id downloads nothing either.
    friends().push_back({{"id", "../../x"}, {"name", "Old"}});
    fb.loadImg("../../x");
    ASSERT_TRUE(until([&] { return e.http().pending() == 0; }));
    EXPECT_EQ(server.count("/x/picture"), 0u);
    for (const auto& s : {"/../../x/picture", "/../x/picture"}) EXPECT_EQ(server.count(s), 0u);
    EXPECT_FALSE(std::filesystem::exists(tmp.parent_path().parent_path() / "px.jpg"));
    EXPECT_FALSE(ql::validSocialId("../../x"));
    EXPECT_FALSE(ql::validSocialId(std::string(33, '1')));
    EXPECT_TRUE(ql::validSocialId("100000000000001"));
}

// A picture answered 200 is saved as "p<id>.jpg" and marked with today's day; a 404 leaves the
// record as it was; a picture from today is not asked for again.
TEST_F(SocialClient, PictureDownloadsKeepOnlyWhatCameWithStatus200) {
    server.script("/1001/picture", Reply{200, "JPEG-1001", "image/jpeg"});
    server.script("/1002/picture", Reply{404, "missing", "text/plain"});
    friends() = Json::array({{{"id", "1001"}, {"name", "Ann"}, {"score", 3}},
                             {{"id", "1002"},
                              {"name", "Bob"},
                              {"score", 4},
                              {"icon", "p1002.jpg"},
                              {"lastupdate", "001"}}});
    fb.updateIcons();
    ASSERT_TRUE(until([&] { return e.http().pending() == 0; }));
    EXPECT_EQ(friends()[0]["icon"], "p1001.jpg");
    EXPECT_EQ(friends()[0]["lastupdate"], e.clock().dayOfYear());
    std::ifstream in(tmp / "p1001.jpg");
    std::stringstream body;
    body << in.rdbuf();
    EXPECT_EQ(body.str(), "JPEG-1001");
    EXPECT_EQ(friends()[1]["icon"], "p1002.jpg");
    EXPECT_EQ(friends()[1]["lastupdate"], "001");
    EXPECT_TRUE(fb.pictureFile(friends()[0]));
    EXPECT_FALSE(fb.pictureFile(friends()[1]));  // its file is not in the folder

    fb.updateIcons();
    ASSERT_TRUE(until([&] { return e.http().pending() == 0; }));
    EXPECT_EQ(server.count("/1001/picture"), 1u);
    EXPECT_EQ(server.count("/1002/picture"), 2u);
}

TEST_F(SocialClient, APictureAddressThatIsNotHttpsIsRefused) {
    connect("http://pictures.example.com");
    fb.loadImg("1001");
    EXPECT_EQ(e.http().pending(), 0u);
}

// Scores from the game server: only friends' ids, converted to numbers.
TEST_F(SocialClient, ScoresReachOnlyTheFriendsNamed) {
    friends() = Json::array({{{"id", "1001"}, {"score", 0}}, {{"id", "1002"}, {"score", 7}}});
    fb.updateDateFriend();
    const auto& scoreAsks = around.server->scoreAsks;
    ASSERT_EQ(scoreAsks.size(), 1u);
    EXPECT_EQ(scoreAsks[0], (std::vector<std::string>{"1001", "1002"}));
    around.server->scoreReply(Json::array({{{"id", "1001"}, {"score", "40"}},
                                           {{"id", 1002}, {"score", 12}},
                                           {{"id", "9999"}, {"score", 5}},
                                           {{"id", "1001"}, {"score", "lots"}}}));
    EXPECT_EQ(friends()[0]["score"], 40);
    EXPECT_EQ(friends()[1]["score"], 12);
    EXPECT_EQ(friends().size(), 2u);
}

// A completed share pays 5 rubies and confirms the page once; a cancelled one pays nothing; both
// close the window exactly once.
TEST_F(SocialClient, AShareReplyPaysOnlyWhenCompletedAndClosesOnce) {
    loginFully();
    struct Case {
        const char* reply;
        bool completed;
        double rubies;
        size_t confirmations;
    };
    const Case cases[] = {
        {"fbconnect://success?post_id=1", true, 5, 1},
        {"fbconnect://success?post_id=1", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const long long rubiesBefore = rubies();
        const size_t before = server.count("/dravelkins/share/");
        sdk().dialogReplies["link"] = c.reply;
        sdk().dialogCompleted["link"] = c.completed;
        int closes = 0;
        fb.postrurl(server.base() + "/dravelkins/share/?lang=en&time=1", [&] { ++closes; });
        e.runFor(100);
        ASSERT_TRUE(until([&] { return e.http().pending() == 0; }));
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(rubies() - rubiesBefore, c.rubies);
        EXPECT_EQ(server.count("/dravelkins/share/") - before, c.confirmations);
        if (c.confirmations) {
            const auto seen = server.seen("/dravelkins/share/");
            EXPECT_EQ(seen.back().query, "lang=en&time=1&state=ok");
        }
    }
}

// Without a token a share waits a second at a time, a bounded number of times; a window closed
// meanwhile cancels the wait, so a later login opens no dialog and closes nothing.
TEST_F(SocialClient, AShareWaitingForALoginIsBoundedAndCancelledByItsWindow) {
    int closes = 0;
    fb.postrurl("https://share.example/x?y=1", [&] { ++closes; });
    EXPECT_TRUE(fb.shareWaiting());
    e.runFor(1000.0 * ql::facebookapi::kShareRetries + 500);
    EXPECT_FALSE(fb.shareWaiting());
    EXPECT_TRUE(sdk().dialogs.empty());

    fb.postrurl("https://share.example/x?y=2", [&] { ++closes; });
    e.runFor(1500);
    fb.cancelShare();
    EXPECT_FALSE(fb.shareWaiting());
    loginFully();
    e.runFor(3000);
    EXPECT_TRUE(sdk().dialogs.empty());
    EXPECT_EQ(closes, 0);

    // With the dialog already open, a window closed first is not closed again by the reply.
    sdk().dialogReplies["link"] = "fbconnect://success";
    sdk().dialogCompleted["link"] = true;
    fb.postrurl("https://share.example/x?y=3", [&] { ++closes; });
    fb.cancelShare();
    e.runFor(100);
    EXPECT_EQ(sdk().dialogs.size(), 1u);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(rubies(), 5);
}

// The invitation reply names the invited ids after "Recipient"; each is kept once.
TEST_F(SocialClient, InvitedIdsAreKeptOnceAndTheRequestSlotIsFreed) {
    loginFully();
    struct Case {
        const char* reply;
        std::vector<std::string> invited;
    };
    const Case cases[] = {
        {"cancelled", {}},
        {"Recipient&&to[0]=11&to[1]=12", {"11", "12"}},
        {"Recipient&to[0]=12&to[1]=13", {"11", "12", "13"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        sdk().dialogReplies["requests"] = c.reply;
        fb.invated();
        EXPECT_FALSE(fb.requestActive);
        e.runFor(50);
        EXPECT_TRUE(fb.requestActive);
        std::vector<std::string> ids;
        for (const auto& r : fb.data()["list_invited"]) ids.push_back(r["id"]);
        EXPECT_EQ(ids, c.invited);
    }
    ASSERT_FALSE(sdk().dialogs.empty());
    EXPECT_EQ(sdk().dialogs.back().first, "requests");
    EXPECT_EQ(sdk().dialogs.back().second["filter"], "APP_NON_USERS");
}

// At start-up a kept token with every permission refreshes the friends; one that lacks a
// permission logs in again.
TEST(SocialClientStart, InitReadsTheKeptTokenTwoSecondsAfterTheSdkStarts) {
    eng::ScopedLogCapture quiet;
    struct Case {
        std::vector<std::string> granted;
        size_t logins, scoreAsks;
    };
    for (const Case& c : {Case{{"user_friends"}, 0, 1}, Case{{}, 1, 0}}) {
        ql::RegistryScope reg;
        eng::Engine engine{eng::EngineConfig{.unixStart = kClock}};
        ql::facebookapi client;
        Surroundings around;
        seeded(ql::R().GD->settings, {{"start_count", 1}});
        client.connect(engine, {});
        auto& sdkHere = *engine.device().scriptedSocial();
        sdkHere.token = eng::SocialToken{"100000000000009", c.granted};
        client.permission = {"user_friends"};
        client.init();
        engine.runFor(1900);
        EXPECT_FALSE(client.token);
        engine.runFor(200);
        EXPECT_TRUE(client.token);
        EXPECT_EQ(sdkHere.installsPublished, 1);
        EXPECT_EQ(sdkHere.logins.size(), c.logins);
        EXPECT_EQ(around.server->scoreAsks.size(), c.scoreAsks);
    }
}

// The tutorial flag arms the prompts at the token check: without a token on even start counts the
// login prompt after the set delay (a login meanwhile cancels it), with a full token on start
// counts of 1 modulo 3 the invitation prompt after 150 s; without the flag, or on other counts,
// none.
TEST(SocialClientStart, TheTutorialFlagArmsTheLoginAndInvitationPrompts) {
    eng::ScopedLogCapture quiet;
    struct Case {
        bool flag, token;
        int starts;
        bool loginMeanwhile;
        std::vector<std::string> queued;
    };
    const std::vector<Case> cases = {
        {true, false, 2, false, {"loginFB"}},
        {true, false, 3, false, {}},
        {false, false, 2, false, {}},
        {true, false, 4, true, {}},
        {true, true, 4, false, {"invated_FB"}},
        {true, true, 3, false, {}},
        {false, true, 4, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "flag " << c.flag << ", token " << c.token << ", start " << c.starts);
        ql::RegistryScope reg;
        eng::Engine engine{eng::EngineConfig{.unixStart = kClock}};
        ql::facebookapi client;
        Surroundings around;
        seeded(ql::R().GD->settings, {{"start_count", c.starts}});
        client.connect(engine, {});
        auto& sdkHere = *engine.device().scriptedSocial();
        if (c.token) sdkHere.token = eng::SocialToken{"100000000000009", {"user_friends"}};
        client.permission = {"user_friends"};
        client.timertimeInit = 360000;
        client.init(c.flag);
        engine.runFor(2100);
        if (c.loginMeanwhile) client.login();
        // Just short of each delay nothing is queued yet.
        engine.runFor(c.token ? 149000 : 359000);
        EXPECT_TRUE(ql::R().watchdog->data.empty());
        EXPECT_TRUE(around.opened.empty());
        engine.runFor(2000);
        // Each prompt queued at the end of the queue, and opened from there.
        std::vector<std::string> queued;
        for (const auto& id : c.queued) queued.push_back("END " + id);
        EXPECT_EQ(around.opened, queued);
    }
}
