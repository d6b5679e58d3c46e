#include "game/widgets/wgt_dailyreward.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/backend/sdl/offscreen.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/artifacts.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/controlslots.h"
#include "game/dailyrule.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/main.h"
#include "game/ql.h"
#include "game/seedling.h"
#include "game/sfx.h"
#include "game/watchdog.h"
#include "support/controlquest_fake.h"
#include "support/device_clock.h"
#include "support/goals_fake.h"
#include "support/layout_audit.h"
#include "support/png_reader.h"
#include "support/pushcontrol_fake.h"
#include "support/testdir.h"
#include "support/window_fixture.h"

namespace {

using eng::Json;

std::tm date(int y, int m, int d) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = 12;
    timegm(&t);  // fills the weekday and the day of the year
    return t;
}

std::tm plusDays(std::tm t, int n) {
    t.tm_mday += n;
    timegm(&t);
    return t;
}

// The goals and the ether, recorded in one log with the booster signals the claims send.
struct Goals : testsupport::FakeGoals, testsupport::ControlquestFake {};

// What a claim moves in the game's own modules, besides the recorded calls.
struct Balances {
    long long rubies = 0;
    std::string candies;
    int seeds = 0;
    int elements = 0;  // of each kind: the elements day gives every kind alike
    bool operator==(const Balances&) const = default;
};

class Calendar : public ::testing::Test {
protected:
    void SetUp() override {
        windowtest::boot(engine, layer, docs);
        window = ql::R().controlwidget->get<ql::wgt_dailyreward>("dailyreward");
        ASSERT_TRUE(window);
        bind();
        window->init(window->params());
    }
    void TearDown() override {
        window.reset();
        ql::R() = ql::QL{};
        engine.reset();
    }
    // The claims pay into the game's own purse, seed stock, booster controller, shop and
    // artifacts; the booster signals pass through to the controller after being logged.
    void bind() {
        auto& r = ql::R();
        r.smart_finger = goals;
        r.missions = goals;
        r.achievement = goals;
        r.controlquest = goals;
        r.pushcontrol = push;
        r.artifacts = std::make_shared<ql::artifacts>();
        for (auto& slot : r.controlslots->list)
            if (slot.signal == "booster")
                slot.callback = [this, real = slot.callback](const ql::SignalEvent& e) {
                    goals->calls.push_back("booster " + e.params.dump());
                    real(e);
                };
        ql::R().analyticsLog.recorder = [this](const std::string& name, const Json& params) {
            EXPECT_EQ(params, Json({{"content_type", ""}})) << name;
            events.push_back(name);
        };
    }
    Json& record() { return ql::R().GD->settings["dailyreward"]; }
    // The recorded payments: the booster signals, the ether and the goals of the shop's grants.
    std::vector<std::string> paid() const {
        std::vector<std::string> out;
        for (const std::string& c : goals->calls)
            if (c.rfind("hint", 0) != 0) out.push_back(c);
        return out;
    }
    static Balances balances() {
        auto& r = ql::R();
        return {r.controlmoney->rubies, r.controlmoney->candybobs.full, r.seedling->count(),
                r.artifacts->count(ql::artifacts::elements().front().id)};
    }
    static bool owned(const std::string& item) {
        return ql::R().inventory->getItemValue(item) != nullptr;
    }
    // A player who owns none of the free clothes yet, so a cloth day gives one.
    static void forgetFreeClothes() {
        for (const auto& cloth : ql::R().constdata->freeclothes)
            ql::R().inventory->setItemValue(cloth.name, nullptr);
    }
    // What the daily button does: the day rule, then the window.
    std::optional<int> openToday() {
        const auto due = ql::dailyrule::due(record(), today);
        const int day = due ? *due : static_cast<int>(record().value("day", 0));
        testsupport::DeviceClock{* engine} = today;  // the claim dates itself by it
        ql::R().watchdog->appendStart(
            ql::controlwidget::entry("daily", {{"day", day}, {"claimable", due.has_value()}}));
        return due;
    }
    void claimToday() {
        engine->runFor(900);  // pop-in, then today's tile
        ASSERT_TRUE(window->claimReady());
        window->claim();
        ASSERT_FALSE(window->isOpen());
    }

    eng::ScopedLogCapture quiet;
    std::filesystem::path docs = testsupport::freshDir("daily_calendar", ".documents");
    std::unique_ptr<eng::Engine> engine;
    ql::RegistryScope reg;
    eng::GroupPtr layer;
    std::shared_ptr<ql::wgt_dailyreward> window;
    testsupport::UtcZone utc;
    std::tm today = date(2023, 12, 20);
    std::vector<std::string> events;
    std::shared_ptr<Goals> goals = std::make_shared<Goals>();
    std::shared_ptr<testsupport::PushcontrolFake> push =
        std::make_shared<testsupport::PushcontrolFake>();
};

}  // namespace

// Twenty claims on consecutive days walk 1..15 then 6..10, across a year's end and a leap day;
// each claim pays its day's grant, writes the day and "%j", and asks for the reminders.
TEST_F(Calendar, FifteenDaysClaimedInOrderOnePerDayOverAYearTurnAndALeapDay) {
    const std::vector<int> walk = {1,  2,  3,  4,  5,  6, 7, 8, 9, 10,
                                   11, 12, 13, 14, 15, 6, 7, 8, 9, 10};
    for (const std::tm start : {date(2023, 12, 20), date(2024, 2, 20)}) {
        SCOPED_TRACE(start.tm_year + 1900);
        record() = {{"day", 0}, {"lastday", false}};
        for (size_t i = 0; i < walk.size(); ++i) {
            today = plusDays(start, static_cast<int>(i));
            SCOPED_TRACE(today.tm_yday);
            forgetFreeClothes();  // a cloth day given again gives its cloth again
            goals->calls.clear();
            events.clear();
            const Balances was = balances();
            const auto due = openToday();
            ASSERT_EQ(due, walk[i]);
            claimToday();
            char j[16];
            std::snprintf(j, sizeof j, "%03d", (today.tm_yday + 1) % 1000);
            EXPECT_EQ(record()["day"], walk[i]);
            EXPECT_EQ(record()["lastday"], j);
            EXPECT_EQ(events,
                      std::vector<std::string>{"dailyReward_day_" + std::to_string(walk[i])});
            const Balances now = balances();
            ASSERT_TRUE(!paid().empty() || now != was);
            const ql::DailyDay& d = window->days()[static_cast<size_t>(walk[i] - 1)];
            if (d.type == "rub") {
                EXPECT_EQ(now.rubies - was.rubies, std::stoll(d.count));
            } else if (d.type == "seed") {
                EXPECT_EQ(now.seeds - was.seeds, 6);
            } else if (d.type == "addbobs") {
                EXPECT_EQ(paid().back(), R"(booster {"product":"exchange","reward":"9000"})");
                EXPECT_EQ(now.candies, ql::currencyconvertor::amount_str_str(was.candies, "9000"));
            } else if (d.type == "booster") {
                EXPECT_TRUE(owned(d.name)) << d.name;
            } else if (d.type == "egg_xp") {
                EXPECT_EQ(goals->count("ether daily reward"), 1);
            } else if (d.type == "resources") {
                EXPECT_EQ(now.elements - was.elements, std::stoi(d.count));
            } else if (d.type == "addShmot") {
                EXPECT_TRUE(owned(ql::R().constdata->freeclothes.at(std::stoul(d.count) - 1).name));
            }

            // A second opening the same day: nothing is due, nothing more is paid.
            ASSERT_FALSE(openToday());
            EXPECT_TRUE(window->hasCloseButton());
            engine->runFor(900);
            const size_t before = paid().size();
            window->claim();
            EXPECT_EQ(paid().size(), before);
            EXPECT_EQ(balances(), now);
            window->close();
            ASSERT_FALSE(window->isOpen());
        }
    }
    EXPECT_EQ(push->count("push after daily reward"), 40);
    EXPECT_EQ(push->calls.size(), 40u);
}

// A missed calendar day starts the walk again at day 1; the saved day reads 0 until the claim.
TEST_F(Calendar, AMissedDayStartsAgainAtDayOne) {
    record() = {{"day", 0}, {"lastday", false}};
    for (int i = 0; i < 3; ++i) {
        today = plusDays(date(2024, 12, 30), i);
        ASSERT_EQ(openToday(), i + 1);
        claimToday();
    }
    today = plusDays(today, 2);
    EXPECT_EQ(openToday(), 1);
    EXPECT_EQ(record()["day"], 0);
    claimToday();
    EXPECT_EQ(record()["day"], 1);

    // The same day of the year one year later is a gap, not "claimed today".
    today = plusDays(today, 365);
    EXPECT_EQ(openToday(), 1);
}

// The day-15 special (a day of the super finder) and the day-10 one (the daily eggs) are paid
// before the day's own reward, and once ever.
TEST_F(Calendar, TheSpecialsArePaidBeforeTheirDayAndOnce) {
    const std::string mega = R"(booster {"hour":24,"product":"superfinder"})";
    const std::string eggs = R"(achievement {"id":"open_buddy","value":1.0})";
    // Both days give a free cloth of their own, which the shop tells the missions of.
    const std::string cloth = R"(mission {"count":1,"id":"unlock_cloth"})";
    struct Case {
        int day;
        std::string special;
    };
    auto consumable = [] {
        return ql::R().GD->settings["consumable_eggs"].value("free_egg_2", 0.0);
    };
    for (const Case& c : {Case{10, eggs}, Case{15, mega}}) {
        SCOPED_TRACE(c.day);
        for (int round = 0; round < 2; ++round) {
            today = plusDays(today, 1);
            record() = {{"day", c.day - 1}, {"lastday", false}};
            ql::dailyrule::claim(record(), plusDays(today, -1));
            record()["day"] = c.day - 1;
            forgetFreeClothes();
            goals->calls.clear();
            ASSERT_EQ(openToday(), c.day);
            claimToday();
            const std::vector<std::string> log = paid();
            auto at = [&](const std::string& line) {
                return std::find(log.begin(), log.end(), line);
            };
            ASSERT_EQ(std::count(log.begin(), log.end(), cloth), 1)
                << ::testing::PrintToString(log);
            if (round == 0) {
                ASSERT_EQ(std::count(log.begin(), log.end(), c.special), 1)
                    << ::testing::PrintToString(log);
                EXPECT_LT(at(c.special), at(cloth));
            } else {
                EXPECT_EQ(std::count(log.begin(), log.end(), c.special), 0);  // only the day's own
            }
            if (c.day == 10) {  // the shop gave the daily egg kind with its three eggs
                EXPECT_TRUE(owned("free_egg_2"));
                EXPECT_EQ(consumable(), 3);
            }
        }
    }
    EXPECT_EQ(ql::R().GD->settings[ql::wgt_dailyreward::kMegaFlag], true);
    EXPECT_TRUE(owned("superfinder"));
}

// A due day cannot be closed without claiming, and its claim waits for today's tile.
TEST_F(Calendar, ADueDayIsLeftOnlyByItsClaimOnceTheTileHasPlayed) {
    record() = {{"day", 0}, {"lastday", false}};
    ASSERT_EQ(openToday(), 1);
    EXPECT_FALSE(window->hasCloseButton());
    window->claim();
    window->close();
    EXPECT_TRUE(window->isOpen());
    EXPECT_TRUE(paid().empty());
    engine->runFor(400);
    window->claim();
    EXPECT_TRUE(window->isOpen());
    engine->runFor(500);
    window->claim();
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(paid().size(), 1u);
    EXPECT_EQ(goals->count("hint none"), 1);
    EXPECT_TRUE(ql::R().watchdog->data.empty());
}

// What the tiles show: candy days at five times the hybrid reward (a new player's: 1800), no amount
// on days 7 and 13,
// "+25%" on day 8, received marks up to today's place.
TEST_F(Calendar, TilesShowTheirAmountsAndWhatWasReceived) {
    record() = {{"day", 5}, {"lastday", false}};
    ql::dailyrule::claim(record(), plusDays(today, -1));
    record()["day"] = 5;
    ASSERT_EQ(openToday(), 6);
    engine->runFor(900);
    const auto& tiles = window->tiles();
    ASSERT_EQ(tiles.size(), 7u);
    EXPECT_EQ(tiles[0].amount->text(), "+9000");  // day 6
    EXPECT_FALSE(tiles[1].amount->isVisible);     // day 7
    EXPECT_EQ(tiles[2].amount->text(), "+25%");   // day 8
    EXPECT_EQ(tiles[3].amount->text(), "+50");    // day 9
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(tiles[i].received, i == 0) << i;
    window->claim();

    // Opened again the same day: today's place and those before it are received.
    ASSERT_FALSE(openToday());
    engine->runFor(900);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(window->tiles()[i].received, i == 0) << i;
    EXPECT_EQ(window->tiles()[0].amount->text(), "Received");
    EXPECT_FALSE(window->tiles()[5].received);
}

TEST_F(Calendar, PictureOfTheCalendar) {
    record() = {{"day", 1}, {"lastday", false}};
    ql::dailyrule::claim(record(), plusDays(today, -1));
    record()["day"] = 1;
    ASSERT_EQ(openToday(), 2);
    engine->runFor(1200);
    const auto out = testsupport::freshDir("daily_pictures");
    const std::string path = (out / "daily_calendar.png").string();
    ASSERT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path));
    testpng::Png png(path);
    ASSERT_TRUE(png.ok());
    std::cout << "picture: " << path << "\n";
    // What a player sees: inside the frame, readable, its buttons where they are drawn.
    EXPECT_EQ(layoutaudit::checkWindows(*engine, "daily-picture"), "");
}

// A received card's label reads with a margin inside its card in every language: the longest
// wordings ("Ontvangen") fit without touching the card's edges.
TEST_F(Calendar, TheReceivedLabelKeepsAMarginInsideItsCardInEveryLanguage) {
    Json& received = ql::R().constdata->text["dailereward"]["received"];
    ASSERT_TRUE(received.is_object() && received.contains("en")) << received;
    // The Japanese wording is left out: the desktop fonts have none of its glyphs.
    std::vector<std::string> wordings;
    for (const auto& [lang, wording] : received.items())
        if (lang != "ja" && wording.is_string()) wordings.push_back(wording.get<std::string>());
    ASSERT_GT(wordings.size(), 5u) << received;
    for (const std::string& wording : wordings) {
        SCOPED_TRACE(wording);
        received["en"] = wording;
        record() = {{"day", 5}, {"lastday", false}};
        ql::dailyrule::claim(record(), plusDays(today, -1));
        record()["day"] = 5;
        ASSERT_EQ(openToday(), 6);
        engine->runFor(900);
        window->claim();
        ASSERT_FALSE(openToday());
        engine->runFor(900);
        const auto& tile = window->tiles()[0];
        ASSERT_TRUE(tile.received && tile.amount && tile.green);
        ASSERT_EQ(tile.amount->text(), wording);
        const eng::Bounds card = tile.green->contentBounds();
        const eng::Bounds label = tile.amount->contentBounds();
        EXPECT_LE(label.yMax, card.yMax - 4);
        // On screen, along the label's middle: the card's green between the label and the white
        // rim of a received card, on either side.
        const eng::Screen& sc = engine->screen();
        layoutaudit::Canvas canvas(int(std::lround(sc.contentWidth * sc.scale)),
                                   int(std::lround(sc.contentHeight * sc.scale)));
        ASSERT_TRUE(canvas.ok());
        canvas.render(engine->render(), eng::View{sc.scale, 0, 0});
        const int y = int((label.yMin + label.yMax) / 2 * sc.scale);
        auto rimAt = [&](double from, int step) {
            for (int x = int(from * sc.scale); x > 0 && x < canvas.width() - 1; x += step) {
                const uint32_t p = canvas.at(x, y);
                if (layoutaudit::Canvas::red(p) > 200 && layoutaudit::Canvas::green(p) > 200 &&
                    layoutaudit::Canvas::blue(p) > 200)
                    return x / sc.scale;
            }
            return from;
        };
        EXPECT_GE(label.xMin - rimAt(label.xMin - 1, -1), 8) << "on the left";
        EXPECT_GE(rimAt(label.xMax + 1, 1) - label.xMax, 8) << "on the right";
        window->close();
        engine->runFor(600);
    }
}
