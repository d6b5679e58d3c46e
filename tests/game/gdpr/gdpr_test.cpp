/*
 * Runs the real start-up with a server address where nothing listens and follows the consent scene
 * from its opening to the scene after it. Buttons are pressed with injected touches at their place
 * on screen, so layout and touch handling take part in the result. What happened is read from the
 * recorded player events, the opened URLs, the settings record and the saved file. Time passes
 * through runFor, so a test must first let the scene open before it asks for a button.
 */
#include "game/gdpr/gdpr.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/log.h"
#include "engine/io/async_write.h"
#include "engine/io/files.h"
#include "engine/runtime/engine.h"
#include "game/config.h"
#include "game/controlfiles.h"
#include "game/gdpr/network_check.h"
#include "game/globdata.h"
#include "game/load_full_plugin.h"
#include "game/loaderscreen.h"
#include "game/main.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "support/testdir.h"

namespace {

using V = std::vector<std::string>;

// An empty scene for the names that follow the loading scene; the tests need no more than its name
// to see how far the start-up came.
struct Marker : eng::Scene {};

// The real start-up on a first launch whose game server cannot be reached: the consent scene
// opens 3 s in, over the loading picture.
class Consent : public ::testing::Test {
protected:
    void SetUp() override {
        docs = testsupport::freshDir("gdpr", ".documents");
        // A server address where nothing listens: configured, never reachable.
        std::ofstream(docs / "config.json") << R"({"serverBase": "http://127.0.0.1:9"})";
        // The temporary stream above closes at the end of its statement, so config.json is
        // complete on disk before the engine and ql::start run.
        engine = std::make_unique<eng::Engine>(
            eng::EngineConfig{.resourceDir = QL_RES_DIR, .documentsDir = docs.string()});
        for (const char* n : {ql::load_full_plugin::kIntro, ql::load_full_plugin::kMain})
            engine->scenes().registerScene(n, [] { return std::make_unique<Marker>(); });
        ql::start(*engine);
    }
    // Also called in the middle of a test: it ends one launch, while the registry, the log capture
    // and the event recorder stay for the next.
    void TearDown() override { engine.reset(); }

    std::string scene() const { return engine->scenes().currentName(); }
    // Null as soon as another scene is current, so toTheQuestions() checks it before a test uses
    // it.
    ql::gdpr* consent() const { return dynamic_cast<ql::gdpr*>(engine->scenes().current()); }
    // Touches the middle of the button's bounds and lets 200 ms pass for the reaction. A null
    // button ends this helper, not the calling test.
    void press(const eng::ObjectPtr& button) {
        ASSERT_TRUE(button);
        const auto b = button->contentBounds();
        const double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
        engine->injectTouch(eng::TouchPhase::Began, 1, x, y);
        engine->injectTouch(eng::TouchPhase::Ended, 1, x, y);
        engine->runFor(200);
    }
    void toTheQuestions() {
        engine->runFor(3000 + 800 + 600);
        ASSERT_EQ(scene(), ql::gdpr::kName);
        ASSERT_TRUE(consent());
    }

    std::filesystem::path docs;
    ql::RegistryScope reg;
    eng::ScopedLogCapture log;
    ql::ScopedPlayerEventRecorder events;
    std::unique_ptr<eng::Engine> engine;
};

TEST_F(Consent, AFirstLaunchWithoutTheServerAsksBothQuestionsAndTheAnswerIsSavedAtOnce) {
    struct Case {
        bool accept;
        const char* stored;
        const char* event;
    };
    for (const Case& c : {Case{true, "true", "gdpr: consent popup accept"},
                          Case{false, "false", "gdpr: consent popup deny"}}) {
        SCOPED_TRACE(c.stored);
        // The first answer is already stored by now, so the second case needs a first launch of
        // its own, in a fresh documents directory.
        if (!c.accept) {
            TearDown();
            SetUp();
        }
        // The recorder outlives a relaunch; without this the names of the first round would break
        // the exact lists below.
        events.events.clear();
        toTheQuestions();
        EXPECT_FALSE(ql::R().loaderscreen->shown());
        EXPECT_EQ(consent()->popup(), 1);
        EXPECT_EQ(events.names(), V{"gdpr: terms of use popup show"});

        // The terms page, as often as the player likes; the pop-up stays.
        press(consent()->leftButton());
        press(consent()->leftButton());
        EXPECT_EQ(engine->device().openedURLs(), (V{"http://127.0.0.1:9/terms_and_policy/",
                                                    "http://127.0.0.1:9/terms_and_policy/"}));
        EXPECT_EQ(consent()->popup(), 1);

        press(consent()->acceptButton());
        ASSERT_EQ(consent()->popup(), 2);
        EXPECT_EQ(events.names(),
                  (V{"gdpr: terms of use popup show", "gdpr: terms of use popup details",
                     "gdpr: terms of use popup details", "gdpr: terms of use popup accept",
                     "gdpr: consent popup show"}));

        press(c.accept ? consent()->acceptButton() : consent()->leftButton());
        EXPECT_EQ(events.names().back(), c.event);
        EXPECT_EQ(eng::getString(ql::R().GD->settings, "gdpr"), c.stored);
        // The file is written in the background, so it may be read only once the writer is idle.
        // No frames run between the press and this check, which is what shows that the save does
        // not wait for the scene change.
        eng::AsyncWriter::shared().waitIdle();
        auto text = eng::readText(docs / "settings.json");
        ASSERT_TRUE(text);
        auto saved = ql::readDigestedJson(*text, ql::config().digestSalt, "settings.json").value;
        ASSERT_TRUE(saved);
        EXPECT_EQ(eng::getString(*saved, "gdpr"), c.stored) << "saved before the scene changes";
        engine->runFor(4000);
        EXPECT_EQ(engine->scenes().previousName(), ql::load_full_plugin::kName);
        EXPECT_EQ(scene(), ql::load_full_plugin::kIntro);
    }

    // The answer holds: the next launch goes straight to the loading scene, asking nothing.
    TearDown();
    // SetUp() would make a new documents directory; this launch has to find the one in which the
    // last case stored "false".
    engine = std::make_unique<eng::Engine>(
        eng::EngineConfig{.resourceDir = QL_RES_DIR, .documentsDir = docs.string()});
    for (const char* n : {ql::load_full_plugin::kIntro, ql::load_full_plugin::kMain})
        engine->scenes().registerScene(n, [] { return std::make_unique<Marker>(); });
    ql::start(*engine);
    // Just past the 3 s at which the consent scene opens on a first launch.
    engine->runFor(3200);
    EXPECT_NE(scene(), ql::gdpr::kName);
    EXPECT_EQ(eng::getString(ql::R().GD->settings, "gdpr"), "false");
}

TEST_F(Consent, ThePopUpsHaveTheirShapeAndTheirTexts) {
    toTheQuestions();
    auto accept = consent()->acceptButton(), terms = consent()->leftButton();
    const auto a = accept->contentBounds(), t = terms->contentBounds();
    EXPECT_NEAR(a.width(), 200, 1);
    EXPECT_NEAR(t.width(), 250, 1);
    EXPECT_NEAR(a.yMin, t.yMin, 0.5) << "one row of buttons";
    // 30 units from the window's edges: the window is 550 wide and centred.
    const double left = (768 - 550) / 2.0;
    // The window spans 109 to 659, so the left button starts at 139 and the accept button ends at
    // 629.
    EXPECT_NEAR(t.xMin, left + 30, 1);
    EXPECT_NEAR(a.xMax, left + 550 - 30, 1);
    press(accept);
    engine->runFor(500);  // the pop-in
    auto deny = consent()->leftButton();
    EXPECT_NEAR(deny->contentBounds().width(), 220, 1);
    EXPECT_NEAR(consent()->acceptButton()->contentBounds().width(), 220, 1);
    // A second press of an answer while the scene leaves changes nothing more.
    press(deny);
    press(deny);
    int answers = 0;
    for (const auto& n : events.names()) answers += n == "gdpr: consent popup deny";
    EXPECT_EQ(answers, 1);
}

}  // namespace
