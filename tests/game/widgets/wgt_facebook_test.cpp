#include "game/widgets/wgt_facebook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/backend/sdl/offscreen.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/runtime/engine.h"
#include "engine/widget/scrollview.h"
#include "game/controlmoney.h"
#include "game/facebookapi.h"
#include "game/globdata.h"
#include "game/main.h"
#include "game/ql.h"
#include "game/sfx.h"
#include "game/specifical/social.h"
#include "game/watchdog.h"
#include "game/widgets/wgt_instagram.h"
#include "game/widgets/wgt_rate.h"
#include "support/controltutorial_fake.h"
#include "support/layout_audit.h"
#include "support/network_check_fake.h"
#include "support/png_reader.h"
#include "support/testdir.h"
#include "support/window_fixture.h"

namespace {

using eng::Json;

class SocialWindows : public ::testing::Test {
protected:
    void SetUp() override {
        windowtest::boot(engine, layer, docs,
                         [this](eng::Engine& e) { e.paths().setTemporaryDir(tmp); });
        window = ql::R().controlwidget->get<ql::wgt_facebook>("facebook");
        ASSERT_TRUE(window);
        client = std::make_shared<ql::facebookapi>();
        client->connect(*engine, {});
        ql::R().facebookapi = client;  // the windows' social client
        engine->device().info.targetStore = "google";
        server->base = "https://game.example";
        ql::R().nw = server;
        ql::R().controltutorial = tutor;
    }
    void TearDown() override {
        window.reset();
        ql::R() = ql::QL{};
        engine.reset();
    }
    Json& settings() { return ql::R().GD->settings; }
    Json& friends() { return client->data()["list_friends"]; }
    void openFriends() {
        ql::R().watchdog->appendStart(ql::controlwidget::entry("fb_friends"));
        ASSERT_TRUE(window->isOpen());
        engine->runFor(600);
    }
    std::vector<std::string> order() {
        std::vector<std::string> out;
        for (const auto& r : window->shownRows()) out.push_back(r.id);
        return out;
    }

    eng::ScopedLogCapture quiet;
    std::filesystem::path docs = testsupport::freshDir("social_windows", ".documents");
    std::filesystem::path tmp = testsupport::freshDir("social_windows", "tmp");
    std::unique_ptr<eng::Engine> engine;
    ql::RegistryScope reg;
    eng::GroupPtr layer;
    std::shared_ptr<ql::wgt_facebook> window;
    std::shared_ptr<ql::facebookapi> client;
    std::shared_ptr<testsupport::ControltutorialFake> tutor =
        std::make_shared<testsupport::ControltutorialFake>();
    std::shared_ptr<testsupport::NetworkCheckFake> server =
        std::make_shared<testsupport::NetworkCheckFake>();
    // How many times the rate pacing was asked: each ask of a pacing last asked long ago counts
    // one of its shows down.
    int rates() { return ql::social::kRateShows - settings()["rateus_state"]["count"].get<int>(); }
};

}  // namespace

// The player alone: one row, place 1, no scroll view.
TEST_F(SocialWindows, APlayerWithoutFriendsSeesOneRow) {
    settings()["score"] = 120;
    openFriends();
    ASSERT_EQ(window->shownRows().size(), 1u);
    EXPECT_EQ(window->shownRows()[0].id, "-1");
    EXPECT_EQ(window->shownRows()[0].name, "You");
    EXPECT_EQ(window->shownRows()[0].score, 120);
    EXPECT_FALSE(window->scroll());
}

// Highest first, equal scores keep their order (the player ahead), a score that is not a number
// counts and is saved as 0; five rows scroll, four do not.
TEST_F(SocialWindows, TheLeaderboardSortsStablyAndScrollsFromFiveRows) {
    settings()["score"] = 40;
    friends() = Json::array({{{"id", "1"}, {"name", "A"}, {"score", 40}},
                             {{"id", "2"}, {"name", "B"}, {"score", "lots"}},
                             {{"id", "3"}, {"name", "C"}, {"score", 90}}});
    openFriends();
    EXPECT_EQ(order(), (std::vector<std::string>{"3", "-1", "1", "2"}));
    EXPECT_EQ(friends()[1]["score"], 0);
    EXPECT_FALSE(window->scroll());

    // A friend who joins and a score that arrives show from the next refresh on.
    friends().push_back({{"id", "4"}, {"name", "D"}, {"score", 10}});
    friends()[1]["score"] = 100;
    engine->runFor(1000);
    EXPECT_EQ(window->shownRows().size(), 4u);
    engine->runFor(1100);
    EXPECT_EQ(order(), (std::vector<std::string>{"2", "3", "-1", "1", "4"}));
    EXPECT_TRUE(window->scroll());

    // Closing stops the refresh; reopening starts a new one.
    window->close();
    EXPECT_FALSE(window->isOpen());
    EXPECT_TRUE(ql::R().watchdog->data.empty());
    engine->runFor(4000);
    openFriends();
    EXPECT_EQ(window->shownRows().size(), 5u);
}

// Every close of the share window tells the tutorial and asks the rate pacing, and drops a
// share still waiting for a login, so no later reply closes it again.
TEST_F(SocialWindows, TheShareWindowClosesOnceAndCancelsItsWait) {
    settings()["rateus_state"] = {{"count", ql::social::kRateShows}, {"time", 0}};
    ql::R().watchdog->appendStart(ql::controlwidget::entry("newPok", {{"pipType", "pip1"}}));
    ASSERT_TRUE(window->isOpen());
    engine->runFor(600);
    window->pressShare();  // no token: the share waits for the login
    EXPECT_TRUE(client->shareWaiting());
    window->close();
    EXPECT_FALSE(client->shareWaiting());
    EXPECT_EQ(tutor->calls, std::vector<std::string>{"tutorial close_post_fb"});
    EXPECT_EQ(rates(), 1);
    engine->runFor(3000);
    EXPECT_EQ(rates(), 1);

    // The time is the device clock's, wherever it stands.
    engine->clock().setUnixStart(1714640400);
    const std::string url = window->shareAddress("pip1");
    EXPECT_EQ(url.rfind("https://game.example/dravelkins/share/?lang=en&buddy=", 0), 0u) << url;
    const std::string time = std::to_string(engine->clock().now());
    EXPECT_EQ(time.rfind("17146404", 0), 0u) << time;
    EXPECT_NE(url.find("&store=google&time=" + time), std::string::npos) << url;
}

TEST_F(SocialWindows, PictureOfTheFriendsLeaderboard) {
    settings()["score"] = 60;
    friends() = Json::array({{{"id", "1001"}, {"name", "Ann"}, {"score", 140}},
                             {{"id", "1002"}, {"name", "Bob"}, {"score", 20}}});
    openFriends();
    const auto out = testsupport::freshDir("social_pictures");
    const std::string path = (out / "friends_leaderboard.png").string();
    ASSERT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path));
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(*engine, "fb_friends"), "");
    testpng::Png png(path);
    ASSERT_TRUE(png.ok());
    std::cout << "picture: " << path << "\n";
}

TEST_F(SocialWindows, PictureOfTheRatePopUp) {
    auto rate = ql::R().controlwidget->get<ql::wgt_rate>("rate");
    ASSERT_TRUE(rate);
    int natives = 0;
    rate->nativeRate = [&] { ++natives; };
    ql::R().watchdog->appendEnd(ql::controlwidget::entry("rate"));
    engine->runFor(600);
    ASSERT_TRUE(rate->isOpen());
    const auto out = testsupport::freshDir("social_pictures");
    const std::string path = (out / "rate_popup.png").string();
    ASSERT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path));
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(*engine, "rate"), "");
    std::cout << "picture: " << path << "\n";
    rate->pressRate();
    EXPECT_EQ(natives, 1);
    EXPECT_FALSE(rate->isOpen());
}

// The promo pop-up opens only a link of the build's list: it marks it opened and pays 20 rubies
// in five flights 500 ms later; offline it only says so; a stored address from elsewhere is
// never opened.
TEST_F(SocialWindows, ThePromoPopUpOpensOnlyTheBuildsLinksAndPaysOnce) {
    auto promo = ql::R().controlwidget->get<ql::wgt_instagram>("instagram");
    ASSERT_TRUE(promo);
    ql::R().social =
        std::make_shared<ql::social>(std::vector<std::string>{"https://photo.example/a"});
    auto& money = *ql::R().controlmoney;
    // The rubies paid: those landed on the balance and those still flying to it.
    auto paid = [&money, start = money.rubies + money.rubiesInFlight] {
        return money.rubies + money.rubiesInFlight - start;
    };
    struct Case {
        const char* url;
        bool online;
        std::vector<std::string> opened;
        long long paid;
        bool stays;
    };
    const Case cases[] = {
        {"https://photo.example/a", false, {}, 0, true},
        {"https://evil.example/x", true, {}, 0, false},
        {"https://photo.example/a", true, {"https://photo.example/a"}, 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + (c.online ? " online" : " offline"));
        const auto openedBefore = engine->device().openedURLs().size();
        const long long paidBefore = paid();
        server->reachable = c.online;
        ql::R().watchdog->appendStart(
            ql::controlwidget::entry("instagram", {{"link", {{"url", c.url}}}}));
        engine->runFor(600);
        ASSERT_TRUE(promo->isOpen());
        promo->pressOpen();
        EXPECT_EQ(promo->isOpen(), c.stays);
        engine->runFor(400);
        EXPECT_EQ(paid() - paidBefore, 0);
        engine->runFor(200);
        const auto& urls = engine->device().openedURLs();
        EXPECT_EQ(
            std::vector<std::string>(urls.begin() + static_cast<long>(openedBefore), urls.end()),
            c.opened);
        EXPECT_EQ(paid() - paidBefore, c.paid);
        if (!c.online) {
            ASSERT_EQ(engine->device().alerts().size(), 1u);
            EXPECT_EQ(engine->device().alerts()[0].text, "Please, connect to internet!");
            engine->device().answerAlert(1);
            promo->pressClose();
        }
        EXPECT_FALSE(promo->isOpen());
    }
}
