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
#include "game/dailyrule.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/main.h"
#include "game/ql.h"
#include "game/sfx.h"
#include "game/watchdog.h"
#include "support/device_clock.h"
#include "support/layout_audit.h"
#include "support/png_reader.h"
#include "support/pushcontrol_fake.h"
#include "support/smart_finger_fake.h"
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
    void bind() {
        ql::DailyRewardLinks l;
        l.hybridReward = [] { return std::optional<std::string>("1200"); };
        l.slots = [this](const std::string& signal, const Json& p) {
            paid.push_back(signal + " " + p.dump());
        };
        l.addRubies = [this](double n) { paid.push_back("rub " + std::to_string(int(n))); };
        l.etherReward = [this] { paid.push_back("ether"); };
        l.addSeedlings = [this](int n) { paid.push_back("seed " + std::to_string(n)); };
        l.addAllElements = [this](int n) { paid.push_back("elements " + std::to_string(n)); };
        l.freeCloth = [this](int row) { paid.push_back("cloth " + std::to_string(row)); };
        l.dailyEggs = [this] { paid.push_back("daily eggs"); };
        window->bind(std::move(l));
        ql::R().smart_finger = finger;
        ql::R().pushcontrol = push;
        ql::R().analyticsLog.recorder = [this](const std::string& name, const Json& params) {
            EXPECT_EQ(params, Json({{"content_type", ""}})) << name;
            events.push_back(name);
        };
    }
    Json& record() { return ql::R().GD->settings["dailyreward"]; }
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
    std::vector<std::string> paid, events;
    std::shared_ptr<testsupport::SmartFingerFake> finger =
        std::make_shared<testsupport::SmartFingerFake>();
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
            paid.clear();
            events.clear();
            const auto due = openToday();
            ASSERT_EQ(due, walk[i]);
            claimToday();
            char j[16];
            std::snprintf(j, sizeof j, "%03d", (today.tm_yday + 1) % 1000);
            EXPECT_EQ(record()["day"], walk[i]);
            EXPECT_EQ(record()["lastday"], j);
            EXPECT_EQ(events,
                      std::vector<std::string>{"dailyReward_day_" + std::to_string(walk[i])});
            ASSERT_FALSE(paid.empty());
            const std::string type = window->days()[static_cast<size_t>(walk[i] - 1)].type;
            const std::string last = paid.back();
            if (type == "rub") {
                EXPECT_EQ(last.rfind("rub ", 0), 0u) << last;
            } else if (type == "seed") {
                EXPECT_EQ(last, "seed 6");
            } else if (type == "addbobs") {
                EXPECT_EQ(last, R"(booster {"product":"exchange","reward":"6000"})");
            }

            // A second opening the same day: nothing is due, nothing more is paid.
            ASSERT_FALSE(openToday());
            EXPECT_TRUE(window->hasCloseButton());
            engine->runFor(900);
            const size_t before = paid.size();
            window->claim();
            EXPECT_EQ(paid.size(), before);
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
    struct Case {
        int day;
        std::string special;
    };
    for (const Case& c : {Case{10, "daily eggs"}, Case{15, mega}}) {
        SCOPED_TRACE(c.day);
        for (int round = 0; round < 2; ++round) {
            today = plusDays(today, 1);
            record() = {{"day", c.day - 1}, {"lastday", false}};
            ql::dailyrule::claim(record(), plusDays(today, -1));
            record()["day"] = c.day - 1;
            paid.clear();
            ASSERT_EQ(openToday(), c.day);
            claimToday();
            if (round == 0) {
                ASSERT_EQ(paid.size(), 2u);
                EXPECT_EQ(paid[0], c.special);
            } else {
                EXPECT_EQ(paid.size(), 1u);  // only the day's own reward
                EXPECT_EQ(std::count(paid.begin(), paid.end(), c.special), 0);
            }
            if (c.day == 10)  // the shop gave the egg
                ql::R().inventory->setItemValue("free_egg_2", 1);
        }
    }
    EXPECT_EQ(ql::R().GD->settings[ql::wgt_dailyreward::kMegaFlag], true);
}

// A due day cannot be closed without claiming, and its claim waits for today's tile.
TEST_F(Calendar, ADueDayIsLeftOnlyByItsClaimOnceTheTileHasPlayed) {
    record() = {{"day", 0}, {"lastday", false}};
    ASSERT_EQ(openToday(), 1);
    EXPECT_FALSE(window->hasCloseButton());
    window->claim();
    window->close();
    EXPECT_TRUE(window->isOpen());
    EXPECT_TRUE(paid.empty());
    engine->runFor(400);
    window->claim();
    EXPECT_TRUE(window->isOpen());
    engine->runFor(500);
    window->claim();
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(paid.size(), 1u);
    EXPECT_EQ(finger->count("hint none"), 1);
    EXPECT_TRUE(ql::R().watchdog->data.empty());
}

// What the tiles show: candy days at five times the hybrid reward, no amount on days 7 and 13,
// "+25%" on day 8, received marks up to today's place.
TEST_F(Calendar, TilesShowTheirAmountsAndWhatWasReceived) {
    record() = {{"day", 5}, {"lastday", false}};
    ql::dailyrule::claim(record(), plusDays(today, -1));
    record()["day"] = 5;
    ASSERT_EQ(openToday(), 6);
    engine->runFor(900);
    const auto& tiles = window->tiles();
    ASSERT_EQ(tiles.size(), 7u);
    EXPECT_EQ(tiles[0].amount->text(), "+6000");  // day 6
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
