// When the rate and promo pop-ups are queued.
#include "game/specifical/social.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/ql.h"
#include "support/testdir.h"

using Json = eng::Json;

namespace {

const std::vector<std::string> kLinks = {"https://photo.example/a", "https://photo.example/b",
                                         "https://photo.example/c"};

// The pacing reads the registry's own settings record (no game data here) and the engine's
// device clock.
struct Pacing {
    explicit Pacing(const std::vector<std::string>& links = kLinks) : pacing(links, wire()) {
        settings = {{"start_count", 3}};
        train(true);
    }
    ql::SocialPacingLinks wire() {
        ql::SocialPacingLinks l;
        l.appendEnd = [this](const std::string& id, std::function<void()> opener) {
            queued.push_back(id);
            openers.push_back(std::move(opener));
        };
        l.waiting = [this](const std::string&) { return waiting; };
        l.showRate = [this] { ++rateShown; };
        l.showInstagram = [this](const Json& link) { offered.push_back(link["url"]); };
        l.reachable = [this] { return online; };
        return l;
    }
    void train(bool done) { settings["training"]["trainComplete"] = done; }
    // Moves the device clock on.
    void later(std::int64_t seconds) {
        now += seconds;
        e.clock().setUnixStart(now);
    }
    void openAll() {
        for (auto& o : openers) o();
        openers.clear();
    }
    eng::ScopedLogCapture quiet;
    ql::RegistryScope reg;
    std::int64_t now = 1000000;
    eng::Engine e{eng::EngineConfig{.documentsDir = testsupport::freshDir("pacing").string(),
                                    .unixStart = now}};
    Json& settings = *ql::R().unsavedSettings;
    bool online = true, waiting = false;
    std::vector<std::string> queued, offered;
    std::vector<std::function<void()>> openers;
    int rateShown = 0;
    ql::social pacing;
};

}  // namespace

// The first check starts the clock; 72000 s later is still too soon, one second more queues the
// pop-up; three showings and never again.
TEST(RatePacing, TheRatePopUpComesAtMostThreeTimesEachMoreThanTwentyHoursApart) {
    Pacing p;
    p.pacing.rate_show();
    EXPECT_TRUE(p.queued.empty());
    EXPECT_EQ(p.settings["rateus_state"], (Json{{"count", 3}, {"time", 1000000}}));
    struct Step {
        std::int64_t after;
        bool queued;
        int countLeft;
    };
    const Step steps[] = {{72000, false, 3}, {1, true, 2},      {72000, false, 2},
                          {1, true, 1},      {100000, true, 0}, {1000000, false, 0}};
    for (const auto& s : steps) {
        p.later(s.after);
        const size_t before = p.queued.size();
        p.pacing.rate_show();
        EXPECT_EQ(p.queued.size() - before, s.queued ? 1u : 0u) << "at " << p.now;
        EXPECT_EQ(p.settings["rateus_state"]["count"], s.countLeft) << "at " << p.now;
    }
    p.openAll();
    EXPECT_EQ(p.rateShown, 3);

    p.settings["rateus_state"] = {{"count", 3}, {"time", 0}, {"complete", true}};
    p.pacing.rate_show();
    EXPECT_EQ(p.rateShown, 3);
    p.settings["rateus_state"] = "garbage";
    p.pacing.rate_show();  // starts anew, queues nothing
    EXPECT_EQ(p.settings["rateus_state"]["count"], 3);
}

// From the third start, with the tutorial done and the server reachable, the first unopened link
// is offered at once; the next offer needs 72000 s since the check that queued the last.
TEST(PromoPacing, TheFirstUnopenedLinkIsOfferedAtTheRightStartsAndTimes) {
    Pacing p;
    p.settings["start_count"] = 2;
    p.pacing.inst_show();
    EXPECT_TRUE(p.queued.empty());
    for (auto [online, trained] : {std::pair{false, true}, std::pair{true, false}}) {
        p.settings["start_count"] = 3;
        p.online = online;
        p.train(trained);
        p.pacing.inst_show();
        EXPECT_TRUE(p.queued.empty());
    }
    p.online = true;
    p.train(true);
    p.pacing.inst_show();
    ASSERT_EQ(p.queued, std::vector<std::string>{"instagram"});
    p.openAll();
    EXPECT_EQ(p.offered, std::vector<std::string>{kLinks[0]});
    EXPECT_EQ(p.settings["instagram"]["state"], (Json{{"count", 2}, {"time", 1000000}}));

    p.pacing.markOpened(kLinks[0]);
    p.later(71999);
    p.pacing.inst_show();
    EXPECT_EQ(p.queued.size(), 1u);
    p.later(1);
    p.pacing.inst_show();
    p.openAll();
    EXPECT_EQ(p.offered, (std::vector<std::string>{kLinks[0], kLinks[1]}));

    for (const auto& l : kLinks) p.pacing.markOpened(l);
    p.later(1000000);
    p.pacing.inst_show();
    EXPECT_EQ(p.queued.size(), 2u);  // every link opened: nothing, for good
}

// The stored list is the player's file: links of the build's list keep their marks and new ones
// join at their place; anything else is never offered or allowed, nor is plain http.
TEST(PromoPacing, OnlyTheBuildsHttpsLinksAreOfferedWhateverTheFileHolds) {
    Pacing p;
    p.settings["instagram"] = {{"data", Json::array({{{"url", "javascript:alert(1)"}},
                                                     {{"url", "https://evil.example/phish"}},
                                                     {{"url", kLinks[1]}, {"flag", true}}})}};
    const auto link = p.pacing.state_show_inst();
    ASSERT_TRUE(link);
    EXPECT_EQ((*link)["url"], kLinks[0]);
    const Json& data = p.settings["instagram"]["data"];
    ASSERT_EQ(data.size(), 5u);
    EXPECT_EQ(data[0]["url"], kLinks[0]);  // inserted at its place in the built-in list
    EXPECT_EQ(data[2]["url"], kLinks[2]);
    EXPECT_EQ(data[4]["url"], kLinks[1]);
    EXPECT_EQ(data[4]["flag"], true);
    EXPECT_FALSE(p.pacing.allowedLink("https://evil.example/phish"));
    EXPECT_TRUE(p.pacing.allowedLink(kLinks[2]));

    Pacing mixed({"http://photo.example/plain", "https://photo.example/ok", "ftp://x"});
    EXPECT_EQ(mixed.pacing.inst_data(), std::vector<std::string>{"https://photo.example/ok"});
    EXPECT_FALSE(mixed.pacing.allowedLink("http://photo.example/plain"));
    p.online = false;
    EXPECT_FALSE(p.pacing.state_show_inst());
}
