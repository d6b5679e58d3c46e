/*
 * Exercises the sound object against an engine whose audio calls are recorded, so each test can
 * compare what reached the audio layer with what the object reports about itself. Most tests load
 * the catalogue, start the theme or a queue, advance the engine with runFor and then read the call
 * counts, channels and callbacks. The theme uses channel 20, while a queue reports the channel it
 * was given. The switch tests add a settings record in the registry, which is consulted whenever
 * something is to be played.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/ql.h"
#include "game/sfx.h"
#include "support/audio_recorder.h"
#include "support/toolkit_fixture.h"

using namespace ql;

namespace {

// Member order matters: the engine comes first because the other two take its audio, and the
// recorder precedes the sound object so that it outlives it.
struct SfxTest : ::testing::Test {
    eng::Engine e{tkt::resConfig()};
    testsupport::AudioRecorder audio{e.audio()};
    sfx s{e.audio()};
};

}  // namespace

TEST_F(SfxTest, ThemeDoesNotRestartWhilePlayingAndStopLetsItStartAgain) {
    ASSERT_TRUE(s.main_theme);
    ASSERT_TRUE(s.drummer);
    EXPECT_TRUE(s.play(s.main_theme, {.channel = 20, .loops = -1}));
    e.audio().setVolume(0.5, 20);
    e.runFor(3000);
    // Asking again for the sound already running on its channel succeeds without a new audio call,
    // so scenes may request the theme freely and the volume of 0.5 survives.
    EXPECT_TRUE(s.play(s.main_theme, {.channel = 20, .loops = -1}));
    EXPECT_EQ(audio.count("play 20"), 1);
    EXPECT_EQ(audio.count("stop 20"), 0);  // the playing theme was never cut off
    EXPECT_DOUBLE_EQ(e.audio().getVolume(20), 0.5);
    EXPECT_TRUE(s.state(s.main_theme));
    EXPECT_TRUE(e.audio().isChannelPlaying(20));

    s.stop(20);
    EXPECT_FALSE(s.state(s.main_theme));
    EXPECT_FALSE(e.audio().isChannelPlaying(20));
    s.play(s.main_theme, {.channel = 20, .loops = -1});
    EXPECT_EQ(audio.count("play 20"), 2);
    EXPECT_DOUBLE_EQ(e.audio().getVolume(20), 1);  // whoever starts it sets 0.5 again
}

// An id already in the map is passed over, even when the new entry names another path: "open"
// offered with the file of "close" keeps its old pointer.
TEST_F(SfxTest, LoadSoundsKeepsWhatIsLoaded) {
    s.loadSounds(sfx::catalogue());
    EXPECT_EQ(s.snd.size(), 22u);
    auto first = s.snd["open"];
    s.loadSounds({{"open", "res/sounds/close"}});
    EXPECT_EQ(s.snd["open"], first);
    EXPECT_NE(first->path.find("res/sounds/open.mp3"), std::string::npos);
}

TEST(Sfx, WinPhonePlaysOggButTheDrumStaysMp3) {
    eng::Engine e{tkt::resConfig()};
    // The capture has to exist before the sound object, whose constructor already tries to load
    // the theme.
    eng::ScopedLogCapture log;  // the generated assets have no .ogg files
    sfx s{e.audio(), "WinPhone"};
    EXPECT_EQ(s.suffix(), ".ogg");
    EXPECT_TRUE(log.contains("res/main_theme.ogg"));
    ASSERT_TRUE(s.drummer);
    EXPECT_NE(s.drummer->path.find("res/sounds/1.mp3"), std::string::npos);
}

// A queue starts its first entry on creation and counts positions from 1. After the last entry the
// position is one past the end, here 3 for two entries.
TEST_F(SfxTest, QueuePlaysInOrderAndStopKeepsThePosition) {
    s.loadSounds(sfx::catalogue());
    std::vector<std::string> j;
    auto q = s.newQueue(
        {{.snd = "open",
          .onComplete = [&](const SoundEvent&) { j.push_back("open done"); },
          .onCancel = [&](const SoundEvent&) { j.push_back("open cancel"); }},
         {.snd = "close", .onComplete = [&](const SoundEvent&) { j.push_back("close done"); }}});
    ASSERT_TRUE(q->play);
    int ch = *q->channel;
    EXPECT_TRUE(e.audio().isChannelPlaying(ch));
    // Stopped during the first entry: its onCancel, position stays at 1.
    EXPECT_TRUE(q->stopQueue());
    EXPECT_EQ(j, (std::vector<std::string>{"open cancel"}));
    EXPECT_EQ(q->position, 1);
    EXPECT_TRUE(q->stopped);
    EXPECT_FALSE(q->channel);
    // A second stop reports false and must not run onCancel again; the list checked after the
    // replay still holds a single "open cancel".
    EXPECT_FALSE(q->stopQueue());  // already stopped

    // Played again: the first entry again, then the second.
    audio.clear();
    EXPECT_TRUE(q->playQueue());
    e.runFor(10000);
    EXPECT_EQ(j, (std::vector<std::string>{"open cancel", "open done", "close done"}));
    // Guards the two index accesses below. The recorder was cleared before the replay, so both
    // calls belong to it.
    ASSERT_EQ(audio.count("play "), 2);
    EXPECT_NE(audio.calls[0].find("open.mp3"), std::string::npos);
    EXPECT_NE(audio.calls[1].find("close.mp3"), std::string::npos);
    EXPECT_EQ(q->position, 3);
    EXPECT_FALSE(q->play);
}

// The running queue keeps itself alive until its last callback, then lets go. The weak pointer
// catches both errors: freed too early, or never freed.
TEST_F(SfxTest, AQueueNobodyKeepsStillPlaysToItsEnd) {
    s.loadSounds(sfx::catalogue());
    bool done = false;
    std::weak_ptr<soundQueue> weak;
    {
        auto q = s.newQueue({{.snd = "purchase",
                              .onComplete = [&](const SoundEvent& ev) { done = ev.completed; }}});
        weak = q;
    }
    EXPECT_FALSE(weak.expired());
    e.runFor(5000);
    EXPECT_TRUE(done);
    EXPECT_TRUE(weak.expired());
}

// 400 ms is short of the 500 ms delay and 600 ms is past it, so the count goes from 0 to 1.
TEST_F(SfxTest, DelayedEntryWaitsAndAStopBeforeItNeverPlays) {
    s.loadSounds(sfx::catalogue());
    auto q = s.newQueue({{.snd = "open", .delay = 500}});
    e.runFor(400);
    EXPECT_EQ(audio.count("play "), 0);
    e.runFor(200);
    EXPECT_EQ(audio.count("play "), 1);

    auto r = s.newQueue({{.snd = "close", .delay = 500}});
    e.runFor(100);
    // A queue still waiting for its delay can be stopped like a playing one, and the stop has to
    // cancel the wait, or "close" would sound within the next second.
    EXPECT_TRUE(r->stopQueue());
    e.runFor(1000);
    EXPECT_EQ(audio.count("play "), 1);
    // Played again later, it waits its delay once and plays once.
    EXPECT_TRUE(r->playQueue());
    // The repeated call reports success but arms no second delay; otherwise the count below would
    // reach 3.
    EXPECT_TRUE(r->playQueue());
    e.runFor(1000);
    EXPECT_EQ(audio.count("play "), 2);
}

TEST_F(SfxTest, UnknownIdIsPassedOverAndTheQueueGoesOn) {
    s.loadSounds(sfx::catalogue());
    eng::ScopedLogCapture log;
    // The weights tell the callbacks apart: 1 means only "open" completed, while 11 would mean the
    // unknown id had reported completion too.
    int done = 0;
    s.newQueue({{.snd = "nope", .onComplete = [&](const SoundEvent&) { done += 10; }},
                {.snd = "open", .onComplete = [&](const SoundEvent&) { ++done; }}});
    e.runFor(5000);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(log.contains("SFX: cannot play \"nope\""));
}

TEST_F(SfxTest, DestroyReleasesEverything) {
    s.loadSounds(sfx::catalogue());
    s.play(s.main_theme, {.channel = 20, .loops = -1});
    eng::ScopedLogCapture log;
    s.destroy();
    EXPECT_TRUE(s.snd.empty());
    EXPECT_FALSE(s.main_theme);
    EXPECT_FALSE(s.drummer);
    EXPECT_FALSE(e.audio().isChannelPlaying(20));
    EXPECT_TRUE(log.contains("SFX: disposed open"));
    // The sum is 28. A sound added to the catalogue or a voice for a further language changes it,
    // and the catalogue size of 22 is also checked in other tests here.
    EXPECT_EQ(audio.count("unload "), 22 + 2 + 4) << "catalogue, theme, drum, voices";
    EXPECT_TRUE(s.congrat.empty());
}

namespace {

// The switches live in the settings record of the registry.
struct SwitchTest : SfxTest {
    ql::RegistryScope reg;
    std::shared_ptr<ql::inventory> inv;
    void SetUp() override {
        auto dir = std::filesystem::path(QL_TEST_TMP) / "toolkit" / "switches";
        std::filesystem::create_directories(dir);
        // The inventory must exist before globdata, which is constructed from it.
        inv = std::make_shared<ql::inventory>(dir, "salt");
        reg.registry().GD = std::make_shared<ql::globdata>(dir, *inv);
        s.loadSounds(sfx::catalogue());
    }
    // Returns a reference, so a test flips a switch in place and the next play request sees it
    // without any notification.
    eng::Json& settings() { return reg.registry().GD->settings; }
};

}  // namespace

TEST_F(SwitchTest, MusicOffPlaysNothingAndLeavesTheStateAsItWas) {
    settings()["musicOn"] = false;
    EXPECT_FALSE(s.play(s.main_theme, {.channel = 20, .loops = -1}));
    EXPECT_FALSE(s.state(s.main_theme));
    EXPECT_EQ(audio.count("play "), 0);

    settings()["musicOn"] = true;
    EXPECT_TRUE(s.play(s.main_theme, {.channel = 20, .loops = -1}));
    // Turned off while it plays: it goes on until someone stops channel 20, and stays current.
    settings()["musicOn"] = false;
    // With music off the request is refused even though the theme is already playing, where it
    // would otherwise return true.
    EXPECT_FALSE(s.play(s.main_theme, {.channel = 20, .loops = -1}));
    EXPECT_TRUE(s.state(s.main_theme));
    EXPECT_TRUE(e.audio().isChannelPlaying(20));

    settings()["musicOn"] = "yes";  // not a boolean: the default, on
    // Stopped first, so that the success below comes from a real start and not from the theme
    // still running.
    s.stop(20);
    EXPECT_TRUE(s.play(s.main_theme, {.channel = 20, .loops = -1}));
}

// With sounds off a new queue stays unstarted at position 1, and stopQueue returns false even for
// a queue that is playing. The single recorded play is "open".
TEST_F(SwitchTest, SoundsOffSilencesNewQueuesAndLetsAPlayingOneFinish) {
    auto playing = s.newQueue({{.snd = "open"}});
    ASSERT_TRUE(playing->play);
    settings()["soundOn"] = false;
    auto q = s.newQueue({{.snd = "close"}});
    EXPECT_FALSE(q->play);
    EXPECT_EQ(q->position, 1);
    EXPECT_FALSE(q->stopQueue());
    EXPECT_FALSE(playing->stopQueue());  // changes nothing
    EXPECT_TRUE(playing->play);
    e.runFor(5000);
    EXPECT_FALSE(playing->play);
    EXPECT_EQ(audio.count("play "), 1);
}

TEST_F(SfxTest, DisposingTheCatalogueAndStoppingAllChannelsButOne) {
    s.loadSounds(sfx::catalogue());
    s.play(s.main_theme, {.channel = 20, .loops = -1});
    auto q = s.newQueue({{.snd = "open"}});
    // Started directly on the audio layer, not through the sound object, to show that stopAllBut
    // also reaches channels it did not open.
    e.audio().play(s.drummer, {.channel = 10, .loops = -1});
    ASSERT_TRUE(q->channel);
    // Copied before the stop, since a stopped queue gives up its channel number.
    const int effect = *q->channel;

    s.stopAllBut(20);
    EXPECT_TRUE(e.audio().isChannelPlaying(20)) << "the theme plays on";
    EXPECT_FALSE(e.audio().isChannelPlaying(10));
    EXPECT_FALSE(e.audio().isChannelPlaying(effect));
    EXPECT_TRUE(s.state(s.main_theme));

    eng::ScopedLogCapture log;
    s.disposeSounds();
    EXPECT_TRUE(s.snd.empty());
    EXPECT_TRUE(log.contains("SFX: disposed open"));
    EXPECT_TRUE(s.main_theme && s.drummer) << "only the catalogue goes";
    EXPECT_TRUE(e.audio().isChannelPlaying(20));
    s.loadSounds(sfx::catalogue());  // and comes back when the main scene loads it again
    EXPECT_EQ(s.snd.size(), 22u);
}

TEST_F(SfxTest, FourCongratulationVoicesPerLanguageAndARandomPick) {
    ASSERT_EQ(s.congrat.count("en"), 1u);
    const auto& voices = s.congrat.at("en");
    ASSERT_EQ(voices.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(voices[size_t(k)]);
        // Voices are stored in file order, with files numbered from 1: index 0 is c1_en, index 3
        // is c4_en.
        EXPECT_NE(voices[size_t(k)]->path.find("res/congrat/c" + std::to_string(k + 1) + "_en.mp3"),
                  std::string::npos);
    }
    std::set<eng::Sound*> picked;
    // With an even draw, the chance that 200 picks miss one of four voices is about 4 in 10^25, so
    // a failure here is not bad luck.
    for (int i = 0; i < 200; ++i) {
        auto v = s.getCongrat("en");
        ASSERT_TRUE(v);
        picked.insert(v.get());
    }
    EXPECT_EQ(picked.size(), 4u) << "every voice can be drawn";
    EXPECT_FALSE(s.getCongrat("de")) << "a language without voices has none";
}
