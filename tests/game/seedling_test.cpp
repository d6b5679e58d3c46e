#include <gtest/gtest.h>

#include "game/seedling.h"
#include "support/hud_fixture.h"

using namespace ql;
using json = nlohmann::json;

namespace {

// The stock shows itself in the real HUD's seed counter, whose icon bounces when seeds come in;
// the time away is the registry's economy's.
class SeedStock : public hudt::Hud {
protected:
    void SetUp() override {
        Hud::SetUp();
        build();
        e.runFor(2000);  // the HUD's own openings settle
        settings["seedlings"] = {{"current", "s1"}, {"count", 5}};
        SeedlingLinks l;
        l.newGrowTree = [this] { ++plantings; };
        seeds = std::make_shared<seedling>(std::move(l));
        idle = e.transitions().active();
    }
    json& rec() { return settings["seedlings"]; }
    std::string shown() const { return hud->inter_menu->seedlings->text->text(); }
    std::int64_t& away() { return R().modules->sec_off; }

    // Whole seconds, one frame each, so one-shot timer chains fire on time; a bounce begun in a
    // second is still under way when it ends, so each is counted once.
    void secondsPass(int n) {
        for (int i = 0; i < n; ++i) {
            e.step(1000);
            if (e.transitions().active() > idle) ++bounces;
        }
    }
    // An event's bounce: counted once its 225 ms are through.
    void settle() {
        e.step(100);
        if (e.transitions().active() > idle) ++bounces;
        e.step(200);
    }

    int bounces = 0, plantings = 0;
    size_t idle = 0;  // the transitions running with the HUD at rest
    std::shared_ptr<seedling> seeds;
};

}  // namespace

TEST_F(SeedStock, TheLastSeedStartsTheHourThatEndsInFiveSeeds) {
    rec()["count"] = 1;
    seeds->init();
    // The counter's text at the start, after the seed is taken and after each second.
    std::vector<std::string> counter = {shown()};
    EXPECT_EQ(shown(), "1");
    EXPECT_EQ(seeds->use_seedlings(), "s1");
    counter.push_back(shown());
    EXPECT_EQ(shown(), "   1h");
    EXPECT_EQ(rec()["seconds"], 3600);
    for (int i = 0; i < 3600; ++i) {
        secondsPass(1);
        counter.push_back(shown());
    }
    EXPECT_EQ(shown(), "00:00");
    EXPECT_EQ(rec()["count"], 0);
    EXPECT_EQ(bounces, 0);
    secondsPass(1);  // the tick after the one that reached 0: 3601 s after the last seed
    counter.push_back(shown());
    EXPECT_EQ(shown(), "5");
    EXPECT_EQ(rec()["count"], 5);
    EXPECT_FALSE(rec().contains("seconds"));
    EXPECT_EQ(bounces, 1);
    EXPECT_EQ(plantings, 1);
    EXPECT_EQ(seeds->updateID, nullptr);
    // Every text shown on the way, in order: one a second, counting down without a gap.
    ASSERT_EQ(counter.size(), 1u + 1 + 3600 + 1);
    EXPECT_EQ(counter[1], "   1h");
    EXPECT_EQ(counter[2], "59:59");
    EXPECT_EQ(counter[counter.size() - 2], "00:00");
    for (int k = 0; k < 3600; ++k)
        ASSERT_EQ(counter[2 + size_t(k)], seedling::convert_time(3599 - k)) << k;
}

// Time away against the stock: {count, seconds left or -1, away} -> {count, seconds or -1}.
struct AwayCase {
    const char* what;
    int count;
    int seconds;
    long away;
    int wantCount;
    int wantSeconds;
    const char* wantShown;
};

class SeedStockAway : public SeedStock, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(SeedStockAway, OnResume) {
    const AwayCase& c = GetParam();
    rec()["count"] = c.count;
    if (c.seconds >= 0) rec()["seconds"] = c.seconds;
    seeds->init();  // no time away at the start
    away() = c.away;
    seeds->resume_game();
    EXPECT_EQ(rec()["count"], c.wantCount) << c.what;
    if (c.wantSeconds < 0)
        EXPECT_FALSE(rec().contains("seconds")) << c.what;
    else
        EXPECT_EQ(rec()["seconds"], c.wantSeconds) << c.what;
    EXPECT_EQ(shown(), c.wantShown) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Forest, SeedStockAway,
    ::testing::Values(AwayCase{"2 seeds, 30 min away", 2, -1, 30 * 60, 2, -1, "2"},
                      AwayCase{"2 seeds, 61 min away", 2, -1, 61 * 60, 5, -1, "5"},
                      // Bought or granted seeds are never taken away by time away.
                      AwayCase{"7 seeds, 2 h away", 7, -1, 2 * 3600, 7, -1, "7"},
                      AwayCase{"8 seeds, 61 min away", 8, -1, 61 * 60, 8, -1, "8"},
                      AwayCase{"empty, 20 min left, 25 min away", 0, 20 * 60, 25 * 60, 5, -1, "5"},
                      AwayCase{"empty, 20 min left, 10 min away", 0, 20 * 60, 10 * 60, 0, 600,
                               "10:00"},
                      AwayCase{"empty, exactly the time left", 0, 600, 600, 5, -1, "5"}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(SeedStock, ACountdownGoesOnThroughAResumeWithoutASecondChain) {
    rec() = {{"current", "s1"}, {"count", 0}, {"seconds", 1200}};
    away() = 0;
    seeds->init();
    EXPECT_EQ(shown(), "0") << "the first tick replaces the count with the time";
    const auto first = seeds->updateID;
    ASSERT_NE(first, nullptr);
    secondsPass(1);
    EXPECT_EQ(shown(), "19:59");
    away() = 600;
    seeds->resume_game();
    EXPECT_EQ(shown(), "09:59");
    secondsPass(1);
    EXPECT_EQ(rec()["seconds"], 598) << "one tick a second, not two";
}

TEST_F(SeedStock, SeedsGrantedDuringTheCountdownStopIt) {
    rec()["count"] = 1;
    seeds->init();
    seeds->use_seedlings();
    secondsPass(5);
    seeds->append_seedlings(3);
    settle();
    EXPECT_EQ(rec()["count"], 3);
    EXPECT_FALSE(rec().contains("seconds"));
    EXPECT_EQ(seeds->updateID, nullptr);
    EXPECT_EQ(bounces, 1);
    EXPECT_EQ(plantings, 1);
    secondsPass(3700);
    EXPECT_EQ(rec()["count"], 3) << "no 5 seeds come from the stopped countdown";
    // Grants may pass 5.
    seeds->append_seedlings(5);
    EXPECT_EQ(rec()["count"], 8);
    EXPECT_EQ(shown(), "8");
}

TEST_F(SeedStock, TakingASeed) {
    seeds->init();
    // While a big blocker stands its sun tree needs no seed, even from an empty stock.
    settings["blocker"] = {{"type", 1}};
    rec()["count"] = 0;
    EXPECT_EQ(seeds->use_seedlings(), "s0");
    EXPECT_EQ(rec()["count"], 0);
    EXPECT_FALSE(rec().contains("seconds"));
    settings.erase("blocker");
    EXPECT_EQ(seeds->use_seedlings(), std::nullopt);
    // With seeds left the counter shows them.
    rec()["count"] = 3;
    EXPECT_EQ(seeds->use_seedlings(), "s1");
    EXPECT_EQ(rec()["count"], 2);
    EXPECT_EQ(shown(), "2");
    EXPECT_EQ(seeds->updateID, nullptr);
    // An empty stock with a countdown running gives nothing and leaves the countdown.
    rec()["count"] = 1;
    seeds->use_seedlings();
    secondsPass(2);
    EXPECT_EQ(seeds->use_seedlings(), std::nullopt);
    EXPECT_EQ(rec()["seconds"], 3598);
}

TEST_F(SeedStock, OlderAndDamagedRecordsAreReplacedAtInit) {
    struct Case {
        json record;
        json want;
    } cases[] = {
        {{{"el", {{{"id", "s1"}, {"count", 2}}, {{"id", "s2"}, {"count", 1}}}}},
         {{"current", "s1"}, {"count", 5}}},
        {"five", {{"current", "s1"}, {"count", 5}}},
        {{{"current", "s1"}, {"count", "many"}}, {{"current", "s1"}, {"count", 5}}},
        {{{"current", "s1"}, {"count", -3}}, {{"current", "s1"}, {"count", 0}, {"seconds", 3600}}},
        {{{"current", "s1"}, {"count", 4}, {"seconds", 100}}, {{"current", "s1"}, {"count", 4}}},
        {{{"count", 0}, {"seconds", "soon"}}, {{"current", "s1"}, {"count", 0}, {"seconds", 3600}}},
    };
    for (const auto& c : cases) {
        rec() = c.record;
        seeds = std::make_shared<seedling>(seeds->links());
        seeds->init();
        EXPECT_EQ(rec(), c.want) << c.record.dump();
    }
}

// A seed flight: its seeds wait in the record from the launch, so a save keeps them, and each
// landing adds its part; a token with nothing left waiting adds nothing.
TEST_F(SeedStock, SeedsInFlightWaitInTheRecordUntilTheyLand) {
    rec()["count"] = 1;
    seeds->init();
    seeds->use_seedlings();
    seeds->holdSeedlings(3);
    EXPECT_EQ(rec()["inflight"], 3);
    EXPECT_EQ(rec()["count"], 0);
    EXPECT_EQ(seeds->use_seedlings(), std::nullopt) << "a seed in the air cannot be planted";
    secondsPass(2);
    EXPECT_EQ(rec()["seconds"], 3598) << "the countdown runs until a seed lands";
    seeds->landSeedlings(1);
    settle();
    EXPECT_EQ(rec()["count"], 1);
    EXPECT_EQ(rec()["inflight"], 2);
    EXPECT_FALSE(rec().contains("seconds"));
    EXPECT_EQ(shown(), "1");
    EXPECT_EQ(bounces, 1);
    seeds->landSeedlings(2);
    settle();
    EXPECT_EQ(rec(), (json{{"current", "s1"}, {"count", 3}}));
    seeds->landSeedlings(1);
    settle();
    EXPECT_EQ(rec()["count"], 3) << "nothing waits: nothing lands twice";
    EXPECT_EQ(bounces, 2);
    seeds->holdSeedlings(0);
    seeds->holdSeedlings(-2);
    EXPECT_FALSE(rec().contains("inflight"));
}

// Seeds still in flight when the game stopped join the stock at the next start, and stop the
// countdown of an empty stock; a damaged amount is dropped.
TEST_F(SeedStock, SeedsInFlightAtTheLastStopJoinTheStockAtInit) {
    struct Case {
        json record;
        json want;
    } cases[] = {
        {{{"current", "s1"}, {"count", 2}, {"inflight", 3}}, {{"current", "s1"}, {"count", 5}}},
        {{{"current", "s1"}, {"count", 0}, {"seconds", 100}, {"inflight", 1}},
         {{"current", "s1"}, {"count", 1}}},
        {{{"current", "s1"}, {"count", 2}, {"inflight", "three"}},
         {{"current", "s1"}, {"count", 2}}},
        {{{"current", "s1"}, {"count", 2}, {"inflight", -3}}, {{"current", "s1"}, {"count", 2}}},
        {{{"current", "s1"}, {"count", 2}, {"inflight", 1.5}}, {{"current", "s1"}, {"count", 2}}},
    };
    for (const auto& c : cases) {
        rec() = c.record;
        seeds = std::make_shared<seedling>(seeds->links());
        seeds->init();
        EXPECT_EQ(rec(), c.want) << c.record.dump();
    }
    // A resume keeps what is in the air: its tokens still land.
    rec() = {{"current", "s1"}, {"count", 2}, {"inflight", 3}};
    seeds->resume_game();
    EXPECT_EQ(rec()["inflight"], 3);
    EXPECT_EQ(rec()["count"], 2);
}

TEST(SeedText, ConvertTime) {
    EXPECT_EQ(seedling::convert_time(3599), "59:59");
    EXPECT_EQ(seedling::convert_time(600), "10:00");
    EXPECT_EQ(seedling::convert_time(0), "00:00");
    EXPECT_EQ(seedling::convert_time(3600), "   1h");
    EXPECT_EQ(seedling::convert_time(7300), "   2h");
}
