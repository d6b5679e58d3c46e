// When the rate and promo pop-ups are queued.
#include "game/specifical/social.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/ql.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "support/network_check_fake.h"
#include "support/testdir.h"

using Json = eng::Json;

namespace {

const std::vector<std::string> kLinks = {"https://photo.example/a", "https://photo.example/b",
                                         "https://photo.example/c"};

// A window that records what it is opened with.
class RecordingWindow : public ql::widgetModule {  // NOLINT(bugprone-exception-escape)
public:
    void open(const std::string&, const Json& a) override { args.push_back(a); }
    std::vector<Json> args;  // of each opening
};

// The pacing reads the registry's own settings record (no game data here) and the engine's
// device clock, queues on a real, paused window queue (what is queued stays in it until a test
// opens it) and opens through a real window registry holding two recording windows.
struct Pacing {
    explicit Pacing(const std::vector<std::string>& links = kLinks) : pacing(links) {
        settings = {{"start_count", 3}};
        train(true);
        auto& r = ql::R();
        r.watchdog = ql::watchdog::load();
        r.watchdog->pause();
        r.nw = server;
        auto& f = ql::controlwidget::factories();
        saved = f;
        f = {{"rate", [this] { return rate; }}, {"instagram", [this] { return promo; }}};
        r.controlwidget = std::make_shared<ql::controlwidget>();
        r.controlwidget->init({});
    }
    ~Pacing() { ql::controlwidget::factories() = saved; }
    Pacing(const Pacing&) = delete;
    Pacing& operator=(const Pacing&) = delete;

    void train(bool done) { settings["training"]["trainComplete"] = done; }
    // Moves the device clock on.
    void later(std::int64_t seconds) {
        now += seconds;
        e.clock().setUnixStart(now);
    }
    // The ids queued so far: those opened, then those still waiting.
    std::vector<std::string> queued() const {
        std::vector<std::string> ids = opened;
        for (const auto& w : ql::R().watchdog->data) ids.push_back(w.id);
        return ids;
    }
    // Opens every waiting entry, as the queue would one after the other.
    void openAll() {
        for (auto& w : std::exchange(ql::R().watchdog->data, {})) {
            opened.push_back(w.id);
            if (w.void_) w.void_();
        }
    }
    int rateShown() const { return int(rate->args.size()); }
    // The link of each promo opening, in order.
    std::vector<std::string> offered() const {
        std::vector<std::string> urls;
        for (const auto& a : promo->args) urls.push_back(a["link"]["url"].get<std::string>());
        return urls;
    }

    eng::ScopedLogCapture quiet;
    ql::RegistryScope reg;
    std::int64_t now = 1000000;
    eng::Engine e{eng::EngineConfig{.documentsDir = testsupport::freshDir("pacing").string(),
                                    .unixStart = now}};
    Json& settings = *ql::R().unsavedSettings;
    std::shared_ptr<testsupport::NetworkCheckFake> server =
        std::make_shared<testsupport::NetworkCheckFake>();
    std::shared_ptr<RecordingWindow> rate = std::make_shared<RecordingWindow>();
    std::shared_ptr<RecordingWindow> promo = std::make_shared<RecordingWindow>();
    std::vector<std::string> opened;
    std::map<std::string, ql::controlwidget::Factory> saved;
    ql::social pacing;
};

}  // namespace

// The first check starts the clock; 72000 s later is still too soon, one second more queues the
// pop-up; three showings and never again.
TEST(RatePacing, TheRatePopUpComesAtMostThreeTimesEachMoreThanTwentyHoursApart) {
    Pacing p;
    p.pacing.rate_show();
    EXPECT_TRUE(p.queued().empty());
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
        const size_t before = p.queued().size();
        p.pacing.rate_show();
        EXPECT_EQ(p.queued().size() - before, s.queued ? 1u : 0u) << "at " << p.now;
        EXPECT_EQ(p.settings["rateus_state"]["count"], s.countLeft) << "at " << p.now;
        p.openAll();  // the player sees it before the next check
    }
    EXPECT_EQ(p.rateShown(), 3);

    p.settings["rateus_state"] = {{"count", 3}, {"time", 0}, {"complete", true}};
    p.pacing.rate_show();
    EXPECT_EQ(p.rateShown(), 3);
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
    EXPECT_TRUE(p.queued().empty());
    for (auto [online, trained] : {std::pair{false, true}, std::pair{true, false}}) {
        p.settings["start_count"] = 3;
        p.server->reachable = online;
        p.train(trained);
        p.pacing.inst_show();
        EXPECT_TRUE(p.queued().empty());
    }
    p.server->reachable = true;
    p.train(true);
    p.pacing.inst_show();
    ASSERT_EQ(p.queued(), std::vector<std::string>{"instagram"});
    p.openAll();
    EXPECT_EQ(p.offered(), std::vector<std::string>{kLinks[0]});
    EXPECT_EQ(p.settings["instagram"]["state"], (Json{{"count", 2}, {"time", 1000000}}));

    p.pacing.markOpened(kLinks[0]);
    p.later(71999);
    p.pacing.inst_show();
    EXPECT_EQ(p.queued().size(), 1u);
    p.later(1);
    p.pacing.inst_show();
    p.openAll();
    EXPECT_EQ(p.offered(), (std::vector<std::string>{kLinks[0], kLinks[1]}));

    for (const auto& l : kLinks) p.pacing.markOpened(l);
    p.later(1000000);
    p.pacing.inst_show();
    EXPECT_EQ(p.queued().size(), 2u);  // every link opened: nothing, for good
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

    {
        Pacing mixed({"http://photo.example/plain", "https://photo.example/ok", "ftp://x"});
        EXPECT_EQ(mixed.pacing.inst_data(), std::vector<std::string>{"https://photo.example/ok"});
        EXPECT_FALSE(mixed.pacing.allowedLink("http://photo.example/plain"));
    }
    p.server->reachable = false;
    EXPECT_FALSE(p.pacing.state_show_inst());
}
