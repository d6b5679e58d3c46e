// The start-up with a game server configured: the client loads in its place, and the first
// requests of a launch reach the server in their order.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "engine/core/log.h"
#include "engine/io/digest.h"
#include "engine/runtime/engine.h"
#include "game/gdpr/network_check.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/main.h"
#include "game/ql.h"
#include "support/game_server_fixture.h"
#include "support/testdir.h"

namespace {

using namespace std::chrono_literals;

TEST(OnlineStartup, ALaunchSendsItsPlayerDataTheLoadingEventAndItsErrorsToTheServer) {
    // A proxy set in the environment could otherwise take the requests meant for the test server.
    for (const char* v : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"}) unsetenv(v);
    const std::string password = "Q7hY2kLm9Pz3Xc5Vb8Nw1Rt4Gs6Dj0Fa";
    // The server expects the Basic scheme's base64 of user:password. The same password goes into
    // config.json below, so the client's header has to match for badCredentials() to stay 0.
    gameserver::TestGameServer server("Basic " +
                                      eng::base64Encode("com.quellorn.game:" + password));
    const auto docs = testsupport::freshDir("gdpr", ".documents");
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the engine starts.
    std::ofstream(docs / "config.json") << R"({"serverBase": ")" << server.base()
                                        << R"(", "serverPassword": ")" << password << R"("})";
    ql::RegistryScope reg;
    eng::ScopedLogCapture log;
    eng::Engine e(eng::EngineConfig{.resourceDir = QL_RES_DIR, .documentsDir = docs.string()});
    ql::start(e);
    // The cast gives null if start installed some other implementation, and the assertion then
    // ends the test before nw is used.
    auto* nw = dynamic_cast<ql::network_check*>(ql::R().nw.get());
    ASSERT_TRUE(nw);
    EXPECT_TRUE(nw->configured());
    ql::timer_add(100, [] { throw std::runtime_error("bad record"); });

    // Each turn advances the engine by 16 but sleeps only 1ms, leaving real time for network
    // traffic. The final done() decides the result, even when the deadline has passed.
    auto pump = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            e.step(16);
            std::this_thread::sleep_for(1ms);
        }
        return done();
    };
    // Player data and error must number exactly one, so a duplicate seen here runs into the
    // timeout; events may be more. These counts also make the at(0) calls below valid.
    ASSERT_TRUE(pump([&] {
        return server.count("/api/player_data/") == 1 && server.count("/api/player_event/") >= 1 &&
               server.count("/api/error/") == 1;
    }));
    auto data = eng::parseJson(server.seen("/api/player_data/").at(0).body);
    ASSERT_TRUE(data);
    EXPECT_EQ((*data)["type"], 1) << "a first start";
    auto event = eng::parseJson(server.seen("/api/player_event/").at(0).body);
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["name_event"], "game: loading");
    EXPECT_EQ((*event)["session_number"], "1");
    EXPECT_EQ((*event)["candy_count"], 0) << "the inventory's candies before the main scene";
    auto error = eng::parseJson(server.seen("/api/error/").at(0).body);
    ASSERT_TRUE(error);
    EXPECT_EQ((*error)["message"], "bad record");
    EXPECT_EQ(server.badCredentials(), 0);
    ASSERT_TRUE(pump([&] { return ql::R().nw->isReachable(); }));
    // The player id of the reply waits in the settings for their next save.
    EXPECT_EQ(ql::R().GD->settings["player_id"], 77);
    server.stop();
}

}  // namespace
