#include "game/widgets/wgt_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/backend/sdl/offscreen.h"
#include "engine/core/log.h"
#include "engine/particles/emitter.h"
#include "engine/runtime/engine.h"
#include "engine/services/rate.h"
#include "engine/services/social.h"
#include "game/facebookapi.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/loaderscreen.h"
#include "game/main.h"
#include "game/ql.h"
#include "game/sfx.h"
#include "game/spinner.h"
#include "game/watchdog.h"
#include "game/widgets/wgt_facebook.h"
#include "game/widgets/wgt_settings.h"
#include "support/layout_audit.h"
#include "support/network_check_fake.h"
#include "support/smart_finger_fake.h"
#include "support/testdir.h"
#include "support/window_fixture.h"

namespace {

using eng::Json;

class MainMenu : public ::testing::Test {
protected:
    void SetUp() override {
        windowtest::boot(engine, layer, docs);
        menu = ql::R().controlwidget->get<ql::wgt_menu>("menu");
        ASSERT_TRUE(menu);
        ql::R().smart_finger = finger;
        // The real social client on the engine's scripted network, the game server reachable.
        ql::R().nw = std::make_shared<testsupport::NetworkCheckFake>();
        client = std::make_shared<ql::facebookapi>();
        client->connect(*engine, {});
        ql::R().facebookapi = client;
        social = dynamic_cast<eng::ScriptedSocial*>(&engine->device().social());
        ASSERT_TRUE(social);
        ql::R().spinner->init(layer.get(), {});
    }
    // The busy overlay shows.
    bool spinnerShown() const {
        const auto& busy = ql::R().spinner;
        return busy && busy->group && busy->group->isVisible;
    }
    void TearDown() override {
        menu.reset();
        ql::R() = ql::QL{};
        engine.reset();
    }
    void openIt() {
        ql::R().watchdog->appendStart(ql::controlwidget::entry("mainmenu"));
        ASSERT_TRUE(menu->isOpen());
        engine->runFor(600);
    }

    eng::ScopedLogCapture quiet;
    std::filesystem::path docs = testsupport::freshDir("main_menu", ".documents");
    std::unique_ptr<eng::Engine> engine;
    ql::RegistryScope reg;
    eng::GroupPtr layer;
    std::shared_ptr<ql::wgt_menu> menu;
    std::shared_ptr<testsupport::SmartFingerFake> finger =
        std::make_shared<testsupport::SmartFingerFake>();
    std::shared_ptr<ql::facebookapi> client;
    eng::ScriptedSocial* social = nullptr;
    // The logins the client asked the network for.
    std::size_t logins() const { return social->logins.size(); }
    // The friends leaderboard is open.
    bool friendsShown() const {
        auto board = ql::R().controlwidget->get<ql::wgt_facebook>("facebook");
        return board && board->isOpen() && ql::R().watchdog->checkWgtToList("fb_friends") &&
               !board->shownRows().empty();
    }
};

}  // namespace

// The settings row closes the menu and opens the settings at once, without the queue's pause.
TEST_F(MainMenu, SettingsRowOpensTheSettingsAtOnce) {
    openIt();
    EXPECT_EQ(finger->count("hint none"), 1);
    ASSERT_TRUE(menu->row("settings") && menu->row("membership"));
    EXPECT_FALSE(ql::getPressButton(*menu->row("membership"))) << "a label, not a button";
    menu->pressSettings();
    EXPECT_FALSE(menu->isOpen());
    EXPECT_FALSE(ql::R().watchdog->checkWgtToList("mainmenu"));
    auto settings = ql::R().controlwidget->get<ql::wgt_settings>("settings");
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isOpen());
}

// The rate row closes the menu and asks the store's pop-up for the app.
TEST_F(MainMenu, RateRowOpensTheStorePopup) {
    auto* rate = dynamic_cast<eng::ScriptedRate*>(&engine->device().ratePopup());
    ASSERT_TRUE(rate);
    openIt();
    menu->pressRate();
    EXPECT_FALSE(menu->isOpen());
    ASSERT_EQ(rate->requests.size(), 1u);
    EXPECT_EQ(rate->requests[0].stores, (std::vector<std::string>{"google", "amazon", "apple"}));
}

// Not logged in: a failed login leaves the menu open with the spinner gone; a successful one
// closes it and opens the leaderboard; logged in, the row opens the leaderboard straight away.
TEST_F(MainMenu, SocialRowLogsInFirst) {
    openIt();
    EXPECT_FALSE(menu->loggedIn());
    menu->pressSocial();
    EXPECT_TRUE(spinnerShown());
    ASSERT_EQ(logins(), 1u);
    social->answerLogin(eng::ScriptedSocial::Outcome::Fail);
    engine->runFor(100);
    EXPECT_FALSE(spinnerShown());
    EXPECT_TRUE(menu->isOpen());
    EXPECT_FALSE(friendsShown());

    menu->pressSocial();
    ASSERT_EQ(logins(), 2u);
    social->answerLogin(eng::ScriptedSocial::Outcome::Succeed);
    engine->runFor(100);
    EXPECT_EQ(ql::R().GD->settings["facebook"]["player_data"]["id"], social->userId);
    EXPECT_FALSE(spinnerShown());
    EXPECT_FALSE(menu->isOpen());
    EXPECT_TRUE(friendsShown());
    ql::R().controlwidget->get<ql::wgt_facebook>("facebook")->close();
    EXPECT_FALSE(friendsShown());

    openIt();
    EXPECT_TRUE(menu->loggedIn());
    menu->pressSocial();
    EXPECT_EQ(logins(), 2u) << "logged in: no second login";
    EXPECT_TRUE(friendsShown());
}

// Every row stands centred across the window; the leading rows have a ground under their white
// text; the membership row carries its ends on the pill's edges, the icon near its left end and
// its sparkles over the text.
TEST_F(MainMenu, TheRowsAreCentredAndTheMembershipRowSparkles) {
    ql::R().GD->settings["facebook"]["player_data"]["id"] = "12345";
    openIt();
    const double cx = menu->window()->localToContent(0, 0).x;
    for (const char* name : {"settings", "membership", "rate", "social"}) {
        auto row = menu->row(name);
        ASSERT_TRUE(row) << name;
        const eng::Bounds b = row->contentBounds();
        EXPECT_NEAR((b.xMin + b.xMax) / 2, cx, 1) << name;
    }
    for (const char* name : {"settings", "rate", "social"}) {
        auto pill = std::dynamic_pointer_cast<ql::buttonGround>(menu->row(name));
        ASSERT_TRUE(pill && pill->ground && pill->ground->center) << name;
        const eng::Color g = pill->ground->center->fill;
        EXPECT_LT(0.2126 * g.r + 0.7152 * g.g + 0.0722 * g.b, 0.5) << name << ": a deep ground";
    }
    auto vip = std::dynamic_pointer_cast<eng::Group>(menu->row("membership"));
    ASSERT_TRUE(vip);
    std::shared_ptr<ql::buttonGround> pill;
    std::shared_ptr<eng::ParticleEmitter> fx;
    std::shared_ptr<eng::Text> label;
    for (const auto& c : vip->children()) {
        if (auto p = std::dynamic_pointer_cast<ql::buttonGround>(c)) pill = p;
        if (auto e = std::dynamic_pointer_cast<eng::ParticleEmitter>(c)) fx = e;
        if (auto t = std::dynamic_pointer_cast<eng::Text>(c)) label = t;
    }
    ASSERT_TRUE(pill && fx && label);
    EXPECT_FALSE(ql::getPressButton(*vip));
    EXPECT_TRUE(fx->isEmitting());
    const eng::Bounds pb = pill->contentBounds(), lb = label->contentBounds();
    EXPECT_NEAR(fx->localToContent(0, 0).x, (lb.xMin + lb.xMax) / 2, 1);
    EXPECT_NEAR((lb.xMin + lb.xMax) / 2, (pb.xMin + pb.xMax) / 2 + 10, 1);
    EXPECT_NEAR(label->fill.b, 0.2, 1e-3) << "yellow";
}

TEST_F(MainMenu, Picture) {
    openIt();
    auto dir = std::filesystem::path(QL_TEST_TMP) / "menu";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "main_menu.png").string();
    ASSERT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path));
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(*engine, "mainmenu"), "");
    std::cout << "picture: " << path << "\n";
}

// The developer window has the menu's look and its four rows; nothing opens it.
TEST_F(MainMenu, TheTestWindow) {
    EXPECT_FALSE(ql::controlwidget::rowOfId("test_menu"));
    auto test = std::make_shared<ql::wgt_test_menu>();
    test->init({.sheets = ql::R().loadsheets, .group = layer});
    client->token = eng::SocialToken{.userId = social->userId};  // logged in: it may invite
    test->show();
    EXPECT_TRUE(test->isOpen());
    for (const auto& c : ql::wgt_test_menu::captions()) test->press(c);
    EXPECT_EQ(logins(), 1u);
    ASSERT_EQ(social->dialogs.size(), 1u);
    EXPECT_EQ(social->dialogs[0].first, "requests");
}
