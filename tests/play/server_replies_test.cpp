// The game against a local game server that answers badly: what it takes in from a reply is
// bounded where it comes in, so the saves stay what the game can read back, and a server that
// fails every second does not write a log line every second.

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/io/files.h"
#include "game/controlfiles.h"
#include "play.h"
#include "support/game_server_fixture.h"

using namespace playtest;
using eng::Json;

namespace {

// 2024-05-02 09:00:00 UTC.
constexpr int64_t kClock = 1714640400;

// A player past the tutorial who once had the player id "p-41" from the server.
void writeSaves(const std::filesystem::path& docs, const std::string& serverBase) {
    std::filesystem::create_directories(docs);
    const Json inventory = {{"candys", {{"value", "1000"}}},
                            {"rubies", {{"value", 7}}},
                            {"egg_1a", {{"value", true}}},
                            {"food_1", {{"value", true}}}};
    ASSERT_TRUE(eng::writeFileAtomic(docs / "dovevedid.json",
                                     ql::withDigest(inventory.dump(), ql::config().digestSalt)));
    const Json settings = {
        {"start_count", 5},
        {"score", 0},
        {"gdpr", "true"},
        {"player_id", "p-41"},
        {"training", {{"trainComplete", true}, {"numberTrain", 11}}},
        {"eggs", Json::array()},
        {"buddys", Json::array({{{"color", "orange"}, {"level", 1}, {"current_exp", 0}}})}};
    ASSERT_TRUE(eng::writeFileAtomic(docs / "settings.json", settings.dump()));
    ASSERT_TRUE(
        eng::writeFileAtomic(docs / "config.json", Json{{"serverBase", serverBase}}.dump()));
}

int linesWith(const std::string& log, const std::string& fragment) {
    int n = 0;
    for (size_t at = log.find(fragment); at != std::string::npos; at = log.find(fragment, at + 1))
        ++n;
    return n;
}

TEST(ServerReplies, AnOversizedIdIsNotSavedAndAFailingPollIsLoggedOnceThenCounted) {
    for (const char* v :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        unsetenv(v);
    struct Case {
        const char* what;
        std::string reply;
        const char* logged;
    };
    const Case cases[] = {
        {"nine MiB", "{\"id\": \"" + std::string(9u << 20, '7') + "\"}",
         "nw: no player-data reply (the reply is larger than 4096 bytes)"},
        {"not a token", "{\"id\": \"" + std::string(200, '7') + "\"}",
         "nw: the player id of the server's reply is not kept (a text of 200 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dir = freshDir();
        const auto docs = dir / "documents";
        gameserver::TestGameServer server;
        server.script("/check/", gameserver::Reply{500, "Internal Server Error", "text/html"});
        server.script("/api/player_data/", gameserver::Reply{200, c.reply});
        ASSERT_NO_FATAL_FAILURE(writeSaves(docs, server.base()));

        // In real time, so that the polls meet their replies.
        Game game(docs, dir / "log.txt", {"--clock", std::to_string(kClock)});
        ASSERT_TRUE(game.started());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((game.log().find("yasli: session start") == std::string::npos ||
                server.count("/check/") < 8 || server.count("/api/player_data/") < 1) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_GE(server.count("/check/"), 8u) << game.log();
        game.signal(SIGTERM);
        int status = 0;
        ASSERT_TRUE(game.waitFor(std::chrono::seconds(30), status)) << game.log();
        const std::string log = game.log();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;

        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        const auto settings = readSave(settledSave(docs, "settings.json"));
        ASSERT_TRUE(settings) << "the game reads back what it wrote";
        EXPECT_TRUE((*settings)["player_id"] == "p-41")
            << (*settings)["player_id"].dump().substr(0, 80);
        EXPECT_LT(std::filesystem::file_size(settledSave(docs, "settings.json")), 64u << 10);

        // Eight or more failed polls: the first logged, the count at ten, and the run's count when
        // the game ends.
        EXPECT_EQ(linesWith(log, "nw: the reachability check failed: status 500"), 1) << log;
        EXPECT_LE(linesWith(log, "reachability"), 3) << log;
        EXPECT_NE(log.find("nw: the reachability check failed "), std::string::npos) << log;
    }
}

}  // namespace
