// The social network: scripted logins and replies, and the desktop's local profile.
#include <gtest/gtest.h>

#include "engine/backend/headless/script.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/runtime/engine.h"
#include "support/testdir.h"

using namespace eng;

namespace {

// Checks the social service: logins, access tokens, requests and dialogs, with scripted outcomes
// and with the desktop's local profile. Listeners made here turn each event into one line of text,
// tagged with the listener's name, so the tests can compare which listener got what and in which
// order. Calls such as login and request only start something; the event comes in a later frame,
// so the tests step the engine in between. The vector is captured by reference and must outlive
// the listener, while the name is copied.
auto recordInto(std::vector<std::string>& out, const std::string& who) {
    return [&out, who](const SocialEvent& e) {
        out.push_back(who + ": " + toString(e.type) + (e.response.empty() ? "" : " " + e.response) +
                      (e.completed ? " (completed)" : ""));
    };
}

TEST(ScriptedSocial, ALoginWaitsForItsScriptedOutcome) {
    struct Case {
        const char* line;
        const char* event;
        bool token;
    } cases[] = {
        {"login succeed", "login succeeded", true},
        {"login fail", "login failed", false},
        {"login cancel", "login cancelled", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh engine for each case, so a token from the succeeding login cannot leak into the
        // failing and cancelled ones.
        Engine e;
        auto& social = e.device().social();
        std::vector<std::string> seen;
        social.init(recordInto(seen, "init"));
        e.step(16);
        EXPECT_EQ(seen, std::vector<std::string>{"init: initialised"});
        EXPECT_FALSE(social.accessToken());

        social.login({"user_friends"}, recordInto(seen, "login"));
        // Five seconds without an answer add no event, so seen still holds the init line alone: a
        // scripted login has no timeout within that time.
        e.runFor(5000);
        EXPECT_EQ(seen.size(), 1u);  // waiting
        EXPECT_TRUE(e.device().scriptedSocial()->loginWaiting());
        // Time 0 is already past, so the line is due at the first feed, and the step after it
        // delivers the outcome.
        auto script = Script::parse(std::string("0 ") + c.line);
        script.feed(e);
        e.step(16);
        EXPECT_EQ(seen.back(), std::string("login: ") + c.event);
        EXPECT_EQ(social.accessToken().has_value(), c.token);
    }
}

TEST(ScriptedSocial, TheTokenGrantsWhatWasAskedForAndRepliesGoToTheLatestListener) {
    Engine e;
    auto* s = e.device().scriptedSocial();
    auto& social = e.device().social();
    std::vector<std::string> seen;
    // Planned before the logins: each decides the next one.
    s->answerLogin(ScriptedSocial::Outcome::Succeed);
    s->answerLogin(ScriptedSocial::Outcome::Succeed);
    social.login({"user_friends"}, recordInto(seen, "first"));
    // A planned success still waits for a frame; login itself never calls the listener.
    EXPECT_TRUE(seen.empty());
    e.step(16);
    social.login({"email", "user_friends"}, recordInto(seen, "second"));
    e.step(16);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"first: login succeeded", "second: login succeeded"}));
    auto token = social.accessToken();
    ASSERT_TRUE(token);
    EXPECT_EQ(token->userId, "100000000000001");
    // Permissions add up over logins without duplicates: user_friends from the first comes first,
    // the second adds email, and its repeated user_friends is not listed again.
    EXPECT_EQ(token->permissions, (std::vector<std::string>{"user_friends", "email"}));
    EXPECT_EQ(s->logins.size(), 2u);

    s->friendsReply = R"({"data":[{"id":"42","name":"Ann"}]})";
    s->dialogReplies["link"] = "fbconnect://success?post_id=7";
    s->dialogCompleted["link"] = true;
    social.setListener(recordInto(seen, "replies"));
    social.request("me/friends", "GET");
    social.setListener(recordInto(seen, "latest"));  // set before the reply came
    // This dialog has a planned reply and is marked completed, while "requests" below has neither
    // and so ends with an empty, uncompleted reply.
    social.showDialog("link", {{"link", "https://example.com/share/"}});
    social.showDialog("requests", {{"message", "You should download this game!"}});
    e.step(16);
    // Two login events plus one request reply and two dialog replies, all delivered by the one
    // step in the order of the calls.
    EXPECT_EQ(seen.size(), 5u);
    // The request was sent while "replies" was listening, yet the answer goes to "latest": the
    // listener is looked up at delivery, not at the call.
    EXPECT_EQ(seen[2], R"(latest: request reply {"data":[{"id":"42","name":"Ann"}]})");
    EXPECT_EQ(seen[3], "latest: dialog reply fbconnect://success?post_id=7 (completed)");
    EXPECT_EQ(seen[4], "latest: dialog reply");
    EXPECT_EQ(s->requests, std::vector<std::string>{"GET me/friends"});
    EXPECT_EQ(s->dialogs[1].second["message"], "You should download this game!");
}

TEST(DesktopSocial, TheLocalProfileLogsInAndStaysLoggedIn) {
    auto docs = testsupport::freshDir("services");
    // Declared outside the block so that the id of the first run can be compared after its engine
    // is gone.
    std::string id;
    {
        Engine e(EngineConfig{.documentsDir = docs.string()});
        e.device().installDesktop();
        auto& social = e.device().social();
        std::vector<std::string> seen;
        social.init(recordInto(seen, "init"));
        e.step(16);
        EXPECT_FALSE(social.accessToken());
        social.login({"user_friends"}, recordInto(seen, "login"));
        e.step(16);
        EXPECT_EQ(seen.back(), "login: login succeeded");
        auto token = social.accessToken();
        ASSERT_TRUE(token);
        id = token->userId;
        // The local id has the shape of the scripted one: 15 decimal digits, here with no leading
        // zero, so it survives being read as a number.
        EXPECT_EQ(id.size(), 15u);
        EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
        EXPECT_NE(id[0], '0');
        EXPECT_EQ(token->permissions, std::vector<std::string>{"user_friends"});

        social.request("me/friends", "GET");
        e.step(16);
        // No setListener call was made, so the reply goes to the listener given to login. The
        // local profile has no friends, hence the empty list.
        EXPECT_EQ(seen.back(), R"(login: request reply {"data":[]})");
    }
    Engine e(EngineConfig{.documentsDir = docs.string()});
    e.device().installDesktop();
    // Read without init or login on this engine, so the token can only come from the documents
    // folder.
    auto token = e.device().social().accessToken();  // kept from the earlier run
    ASSERT_TRUE(token);
    EXPECT_EQ(token->userId, id);
}

TEST(DesktopSocial, TheShareAndInvitationDialogsAskInNativeAlerts) {
    auto docs = testsupport::freshDir("services");
    Engine e(EngineConfig{.documentsDir = docs.string()});
    e.device().installDesktop();
    auto& social = e.device().social();
    std::vector<std::string> seen;
    social.setListener(recordInto(seen, "dialog"));
    social.showDialog("link", {{"link", "https://example.com/dravelkins/share/?lang=en"}});
    // The alert is there right after showDialog, without a step, which is why answerAlert can
    // follow at once further down.
    ASSERT_EQ(e.device().alerts().size(), 1u);
    EXPECT_EQ(e.device().alerts().front().buttons, (std::vector<std::string>{"Share", "Cancel"}));
    EXPECT_NE(
        e.device().alerts().front().text.find("https://example.com/dravelkins/share/?lang=en"),
        std::string::npos);
    // Buttons count from 1, so 1 is "Share" and the 2 used below is "Cancel".
    e.device().answerAlert(1);
    e.step(16);
    ASSERT_EQ(seen.size(), 1u);
    // Compared by its beginning, since only the success prefix matters here; rfind with position 0
    // matches at the start or not at all.
    EXPECT_EQ(seen[0].rfind("dialog: dialog reply fbconnect://success", 0), 0u) << seen[0];
    EXPECT_NE(seen[0].find("(completed)"), std::string::npos);

    social.showDialog("link", {{"link", "https://example.com/"}});
    // Answered before the next dialog opens, so one alert at a time is waiting and each answer
    // reaches the dialog just shown.
    e.device().answerAlert(2);
    social.showDialog("requests", {{"message", "You should download this game!"}});
    // Even the first button gives an empty, uncompleted reply for an invitation, unlike the share
    // dialog above.
    e.device().answerAlert(1);
    e.step(16);
    // Both replies arrive in the one step. seen[0] stands in the expected list as itself, as its
    // text was checked above; the comparison is about the two new entries and the total of three.
    EXPECT_EQ(seen,
              (std::vector<std::string>{seen[0], "dialog: dialog reply", "dialog: dialog reply"}));
}

}  // namespace
