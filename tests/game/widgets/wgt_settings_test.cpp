#include "game/widgets/wgt_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backend/sdl/offscreen.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/globdata.h"
#include "game/imghelper_buttons.h"
#include "game/loaderscreen.h"
#include "game/main.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/sfx.h"
#include "game/watchdog.h"
#include "support/controltutorial_fake.h"
#include "support/layout_audit.h"
#include "support/network_check_fake.h"
#include "support/pushcontrol_fake.h"
#include "support/smart_finger_fake.h"
#include "support/testdir.h"
#include "support/window_fixture.h"

namespace {

using eng::Json;

class SettingsWindow : public ::testing::Test {
protected:
    void SetUp() override { boot(); }
    void TearDown() override {
        window.reset();
        ql::R() = ql::QL{};
        engine.reset();
    }
    void boot() {
        window.reset();
        layer.reset();
        ql::R() = ql::QL{};
        engine.reset();
        windowtest::boot(engine, layer, docs);
        window = ql::R().controlwidget->get<ql::wgt_settings>("settings");
        ASSERT_TRUE(window);
        finger->calls.clear();
        ql::R().smart_finger = finger;
        ql::R().controltutorial = finger;
        push->calls.clear();
        ql::R().pushcontrol = push;
        ql::R().nw = net;
    }
    Json& settings() { return ql::R().GD->settings; }
    void openIt() {
        ql::R().watchdog->appendStart(ql::controlwidget::entry("settings"));
        ASSERT_TRUE(window->isOpen());
        engine->runFor(600);
    }
    std::string savedFile() {
        std::ifstream in(docs / "settings.json");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    eng::ScopedLogCapture quiet;
    std::filesystem::path docs = testsupport::freshDir("settings_window", ".documents");
    std::unique_ptr<eng::Engine> engine;
    ql::RegistryScope reg;
    eng::GroupPtr layer;
    std::shared_ptr<ql::wgt_settings> window;
    // The hint controller and the tutorial, in one log.
    struct HintsAndTutorial : testsupport::SmartFingerFake, testsupport::ControltutorialFake {};
    std::shared_ptr<HintsAndTutorial> finger = std::make_shared<HintsAndTutorial>();
    // The reminders and the game-server client.
    std::shared_ptr<testsupport::PushcontrolFake> push =
        std::make_shared<testsupport::PushcontrolFake>();
    std::shared_ptr<testsupport::NetworkCheckFake> net = [] {
        auto n = std::make_shared<testsupport::NetworkCheckFake>();
        n->reachable = false;
        return n;
    }();
    int reminders() const { return push->count("push settings"); }
    int terms() const { return net->count("nw terms page"); }
};

}  // namespace

// Each toggle pressed twice comes back to its first state, sends both events and runs its
// services; the icon and the pill follow the setting.
TEST_F(SettingsWindow, TogglesFlipTheirSettingAndReportBothWays) {
    settings()["notification"] = true;
    openIt();
    struct Case {
        const char* key;
        const char* setting;
        bool first;
        const char* offEvent;
        const char* onEvent;
        int reminders, hints;  // calls over the two presses
    };
    const Case cases[] = {
        {"music", "musicOn", true, "settings: music-off", "settings: music-on", 0, 0},
        {"fx", "soundOn", true, "settings: fx-off", "settings: fx-on", 0, 0},
        {"notif", "notification", true, "settings: notif-off", "settings: notif-on", 2, 0},
        {"hints", "hints", true, "settings: hint-off", "settings: hint-on", 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        push->calls.clear();
        finger->calls.clear();
        ql::ScopedPlayerEventRecorder events;
        const auto* t = window->toggle(c.key);
        ASSERT_TRUE(t && t->pill && t->press);
        EXPECT_EQ(t->pill->text->text(), "On");
        t->press->onRelease(eng::TouchEvent{});
        EXPECT_EQ(eng::getBool(settings(), c.setting), !c.first);
        EXPECT_EQ(t->pill->text->text(), "Off");
        ASSERT_TRUE(t->iconOn && t->iconOff);
        EXPECT_TRUE(t->iconOff->isVisible);
        EXPECT_FALSE(t->iconOn->isVisible);
        window->press(c.key);
        EXPECT_EQ(eng::getBool(settings(), c.setting), c.first);
        EXPECT_EQ(t->pill->text->text(), "On");
        EXPECT_EQ(events.names(), (std::vector<std::string>{c.offEvent, c.onEvent}));
        EXPECT_EQ(reminders(), c.reminders);
        EXPECT_EQ(finger->count("hint none"), c.hints);
    }
}

// The window writes no file for a toggle; the next save of the settings (the autosave's) carries
// it, and a restart reads it back.
TEST_F(SettingsWindow, TogglesReachTheFileWithTheNextSave) {
    ASSERT_TRUE(ql::R().GD->save());
    const std::string before = savedFile();
    openIt();
    window->press("fx");
    window->press("hints");
    window->close();
    engine->runFor(100);
    EXPECT_EQ(savedFile(), before) << "nothing saved by the window itself";
    ASSERT_TRUE(ql::R().GD->save());
    boot();
    EXPECT_EQ(eng::getBool(settings(), "soundOn"), false);
    EXPECT_EQ(eng::getBool(settings(), "hints"), false);
}

// With the one-language list the arrows keep "en" and still report; closing then neither redraws
// other windows nor saves, and deletes the queue entry.
TEST_F(SettingsWindow, LanguageArrowsAndClosing) {
    ASSERT_TRUE(ql::R().GD->save());
    const std::string before = savedFile();
    ql::ScopedPlayerEventRecorder events;
    openIt();
    window->stepLanguage(1);
    window->stepLanguage(-1);
    EXPECT_EQ(settings()["lang"], "en");
    const auto names = events.names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "settings: new lang en"), 2);
    window->close();
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(finger->count("tutorial reWrite"), 0);
    EXPECT_EQ(savedFile(), before);
    EXPECT_FALSE(ql::R().watchdog->checkWgtToList("settings"));

    // A language that differs from the one at opening is redrawn elsewhere and saved.
    openIt();
    settings()["lang"] = "de";
    window->text_update();
    EXPECT_EQ(window->toggle("music")->label->text(), "Musik");
    window->close();
    EXPECT_EQ(finger->count("tutorial reWrite"), 1);
    EXPECT_NE(savedFile().find("\"de\""), std::string::npos);
}

// The terms link and the taller window exist exactly when the consent answer is stored; without a
// connection the link shows the alert, with one it opens the page.
TEST_F(SettingsWindow, TermsLinkOnlyWithAConsentAnswer) {
    openIt();
    EXPECT_FALSE(window->hasTerms());
    EXPECT_NEAR(window->window()->contentBounds().height(), 810, 1);
    window->close();

    settings()["gdpr"] = "false";
    openIt();
    EXPECT_TRUE(window->hasTerms());
    EXPECT_NEAR(window->window()->contentBounds().height(), 910, 1);
    ql::ScopedPlayerEventRecorder events;
    EXPECT_TRUE(window->pressTerms());
    ASSERT_EQ(engine->device().alerts().size(), 1u);
    EXPECT_EQ(engine->device().alerts()[0].title, "OOPS!");
    EXPECT_EQ(terms(), 0);
    engine->device().answerAlert(0);
    net->reachable = true;
    window->pressTerms();
    EXPECT_EQ(terms(), 1);
    EXPECT_TRUE(window->isOpen());
    EXPECT_EQ(events.names().front(), "gdpr: settings popup terms_of_use click");
}

TEST_F(SettingsWindow, Picture) {
    settings()["gdpr"] = "true";
    settings()["notification"] = false;
    if (ql::R().loaderscreen) ql::R().loaderscreen->hide();
    openIt();
    auto dir = std::filesystem::path(QL_TEST_TMP) / "settings";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "settings_window.png").string();
    ASSERT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path));
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(*engine, "settings"), "");
    std::cout << "picture: " << path << "\n";
}
