#include "support/constdata_fixture.h"

#include "game/controlbooster.h"
#include "game/imghelper.h"
#include "game/imghelper_panels.h"
#include "game/modules.h"
#include "game/scrollmenu.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"

#include "engine/backend/sdl/offscreen.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/runtime/engine.h"
#include "support/controltutorial_fake.h"
#include "support/device_clock.h"
#include "support/testdir.h"

#include <ctime>

using nlohmann::json;

namespace {

// Local calendar time for a date and time of day (only the fields the time
// away reads: year, day of the year, hours, minutes, seconds).
std::tm at(int year, int month, int day, int h = 0, int m = 0, int s = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    const std::time_t epoch = timegm(&t);
    std::tm out{};
    gmtime_r(&epoch, &out);
    return out;
}

// The "day" record the main scene stores at a suspension: year x 365 + day of year.
json dayRecord(const std::tm& t) {
    return {{"day", (t.tm_year + 1900) * 365 + t.tm_yday + 1},
            {"sec", t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec}};
}

// The economy over the fixture's stores, on a device clock at 12:00 on 1 June 2025 whose local
// time is UTC.
class Economy : public Catalogue {
protected:
    testsupport::UtcZone utc;
    eng::Engine e{eng::EngineConfig{.resourceDir = QL_RES_DIR, .unixStart = 1748779200}};
    testsupport::DeviceClock epochNow{e};
    testsupport::DeviceClock now{e};  // set as a calendar moment
    ql::modules md;
};

// ---------------------------------------------------------------- formulas

TEST_F(Economy, FormulaWorkedValues) {
    own({"egg_1a"});  // pok1 at level 1, difficulty 1: candy reward 4500
    EXPECT_EQ(md.getTreeReward("4500", 1), "4500");
    EXPECT_EQ(md.getTreeReward("4500", 2), "5400");
    EXPECT_EQ(md.getRewardToSec("500", 3), "700");
    EXPECT_EQ(md.getTreeRewardFull("4500", 1), "9000");    // tree size 2
    EXPECT_EQ(md.getTreeRewardFull("4500", 10), "50400");  // 12600 x 4, tree size 3
    EXPECT_EQ(md.getPriceUpdatePip("pok1", 1), "19200");
    EXPECT_EQ(md.getPriceUpdatePip("pok1", 9), "504000");
    EXPECT_EQ(md.getRubyPriceUpdate("19200"), 54);  // u = 360
    EXPECT_EQ(md.getRubyPriceUpdate("359"), 1);
    EXPECT_EQ(md.getRubyPriceUpdate("99999999"), 1001);
    EXPECT_EQ(md.getPriceUpdatePip("nobody", 1), "0");

    own({"egg_1c", "egg_1b"});  // difficulty 2, reward of pok3: u = 18000 x 16 x 0.01 = 2880
    EXPECT_EQ(md.getRubyPriceUpdate("28800"), 11);
}

TEST_F(Economy, ForestIncomePerMinute) {
    EXPECT_EQ(md.getCandyToMin(), "0");  // no forest houses
    settings["buddy_to_tree"] = {
        {"orange", {{"used", 1}, {"noused", 2}}},    // pok1: 3 x 500
        {"grblue", {{"used", 4}, {"noused", 4}}},    // pays ether, not candies
        {"green", {{"noused", 1}, {"second", 30}}},  // pok3: 2000
        {"red", "damaged"},                          // counts no buddies
    };
    EXPECT_EQ(md.getCandyToMin(), "3500");
    settings["levels_egg"]["pok1"] = 2;  // 600 per orange buddy
    EXPECT_EQ(md.getCandyToMin(), "3800");
}

// ---------------------------------------------------------------- time away

TEST_F(Economy, TimeAway) {
    struct Case {
        const char* what;
        std::tm stored;
        std::tm now;
        std::int64_t away;
    };
    const Case cases[] = {
        {"22:00 to 06:00 the next day", at(2025, 5, 9, 22), at(2025, 5, 10, 6), 28800},
        {"within a day", at(2025, 5, 9, 8), at(2025, 5, 9, 8, 30, 15), 1815},
        {"across the end of a common year", at(2023, 12, 31, 22), at(2024, 1, 1, 6), 28800},
        // The stored number of the 31st of December of a leap year is that of the next 1st of
        // January.
        {"31 December of a leap year to 1 January", at(2024, 12, 31, 22), at(2025, 1, 1, 6), 28800},
        {"30 December of a leap year to 2 January", at(2024, 12, 30, 12), at(2025, 1, 2, 12),
         3 * 86400},
        {"a whole year across a leap year's end", at(2024, 3, 1, 12), at(2025, 3, 1, 12),
         365 * 86400},
        {"one year away", at(2025, 6, 1, 12), at(2026, 6, 1, 12), 365 * 86400},
        {"clock set back an hour", at(2025, 5, 9, 8), at(2025, 5, 9, 7), 0},
        {"clock set back a year", at(2025, 5, 9, 8), at(2024, 5, 9, 8), 0},
        {"the shared number read as 1 January when that is past", at(2025, 1, 1, 10),
         at(2025, 1, 1, 12), 7200},
    };
    for (const auto& c : cases) {
        stock("day", dayRecord(c.stored));
        now = c.now;
        md.time_off_game();
        EXPECT_EQ(md.getSecond(), c.away) << c.what;
    }
}

// The record as suspensions store it now: the day form and, beside it, the epoch seconds, which
// tell the 31st of December of a leap year from the next 1st of January.
TEST_F(Economy, TimeAwayCountsFromTheStoredEpochSeconds) {
    struct Case {
        const char* what;
        std::tm stored;
        std::tm now;
        std::int64_t away;
    };
    const Case cases[] = {
        {"31 December of a leap year 22:00 to 2 January 06:00", at(2024, 12, 31, 22),
         at(2025, 1, 2, 6), 115200},
        {"31 December of a leap year 10:00 to 1 January 12:00", at(2024, 12, 31, 10),
         at(2025, 1, 1, 12), 93600},
        {"31 December of a leap year 22:00 to 1 January 06:00", at(2024, 12, 31, 22),
         at(2025, 1, 1, 6), 28800},
        {"1 January 10:00 to 12:00 after a leap year", at(2025, 1, 1, 10), at(2025, 1, 1, 12),
         7200},
        {"across the end of a common year", at(2023, 12, 31, 22), at(2024, 1, 2, 6), 115200},
        {"across a leap day", at(2024, 2, 28, 12), at(2024, 3, 1, 12), 2 * 86400},
        {"a whole leap year", at(2024, 1, 1, 0), at(2025, 1, 1, 0), 366 * 86400},
        {"clock set back an hour on 1 January after a leap year", at(2025, 1, 1, 10),
         at(2025, 1, 1, 9), 0},
        {"clock set back across the year end", at(2025, 1, 1, 1), at(2024, 12, 31, 23), 0},
        {"clock set back a year", at(2025, 5, 9, 8), at(2024, 5, 9, 8), 0},
    };
    for (const auto& c : cases) {
        std::tm stored = c.stored, nowTm = c.now;
        stock("day", ql::modules::dayRecord(timegm(&stored), c.stored));
        json expected = dayRecord(c.stored);
        expected["epoch"] = timegm(&stored);
        EXPECT_EQ(stocked("day"), expected) << "the day form stays as it was: " << c.what;
        now = c.now;
        epochNow = timegm(&nowTm);
        md.time_off_game();
        EXPECT_EQ(md.getSecond(), c.away) << c.what;
    }

    // The record of this very moment, as the main scene stores it at a suspension.
    now = at(2024, 12, 31, 22);
    epochNow = 1735682400;
    EXPECT_EQ(md.dayRecord(),
              (json{{"day", 2024 * 365 + 366}, {"sec", 79200}, {"epoch", std::int64_t(epochNow)}}));

    // Epoch seconds of the wrong type are damage: the day form counts.
    json damaged = dayRecord(at(2025, 6, 1, 11));
    damaged["epoch"] = "soon";
    stock("day", damaged);
    now = at(2025, 6, 1, 12);
    md.time_off_game();
    EXPECT_EQ(md.getSecond(), 3600);
}

TEST_F(Economy, NoOrDamagedDayRecordMeansNoTimeAway) {
    EXPECT_EQ(md.getSecond(), 0);  // before the first computation
    md.time_off_game();
    EXPECT_EQ(md.getSecond(), 0);

    stock("day", dayRecord(at(2025, 5, 31, 12)));
    md.time_off_game();
    EXPECT_EQ(md.getSecond(), 86400);

    eng::ScopedLogCapture log;
    for (const json& bad : {json("yesterday"), json{{"day", "739000"}, {"sec", 5}},
                            json{{"day", -4}, {"sec", 0}}, json{{"sec", 100}}}) {
        stock("day", bad);
        md.time_off_game();
        EXPECT_EQ(md.getSecond(), 0) << bad.dump();
    }
    EXPECT_TRUE(log.contains("\"day\" record is damaged"));
}

TEST_F(Economy, OfflineCandiesCountWholeMinutesUpToTwoHours) {
    own({"egg_2a", "food_6"});  // hybrid reward 60000: the cap, 480000, stays out of the way
    settings["buddy_to_tree"] = {{"orange", {{"used", 0}, {"noused", 3}}}};  // 1500 a minute
    struct Case {
        std::int64_t secondsAway;
        const char* pool;
    };
    const Case cases[] = {{59, "0"}, {119, "1500"}, {50 * 60, "75000"}, {3 * 3600, "180000"}};
    for (const auto& c : cases) {
        settings["candy_for_lack_of"] = "0";
        stock("day", dayRecord(at(2025, 6, 1, 0)));
        now = at(2025, 6, 1, int(c.secondsAway / 3600), int(c.secondsAway / 60 % 60),
                 int(c.secondsAway % 60));
        md.time_off_game();
        md.getSunGenerate();
        EXPECT_EQ(settings["candy_for_lack_of"], c.pool) << c.secondsAway;
    }
}

TEST_F(Economy, OfflineCandiesAreCappedAtEightHybridRewards) {
    own({"egg_1a", "food_1"});  // hybrid reward 4500: cap 36000
    settings["buddy_to_tree"] = {{"orange", {{"noused", 3}}}};
    settings["candy_for_lack_of"] = "100";
    stock("day", dayRecord(at(2025, 6, 1, 11, 10)));
    md.time_off_game();  // 50 minutes: 75000 earned
    md.getSunGenerate();
    EXPECT_EQ(settings["candy_for_lack_of"], "36100");

    settings["candy_for_lack_of"] = 500;  // a number in the file still counts
    md.getSunGenerate();
    EXPECT_EQ(settings["candy_for_lack_of"], "36500");
}

TEST_F(Economy, OfflineCandiesNeedADayRecordAndForestHouses) {
    own({"egg_1a"});
    settings["buddy_to_tree"] = {{"orange", {{"noused", 3}}}};
    md.getSunGenerate();  // first start: no record, nothing added
    EXPECT_FALSE(settings.contains("candy_for_lack_of"));

    settings.erase("buddy_to_tree");
    stock("day", dayRecord(at(2025, 6, 1, 9)));
    md.time_off_game();
    md.getSunGenerate();
    EXPECT_EQ(settings["candy_for_lack_of"], "0");
}

// ---------------------------------------------------------------- skip-time booster

TEST_F(Economy, SkipTimeGoesToTheGrowingTreeThenToMiniBlockers) {
    std::optional<double> treeBoost, blockBoost;
    bool grower = true;
    ql::SkipTimeTree tree;
    tree.growing = true;
    tree.tick = 3;
    tree.time = 20;
    tree.curtime = 12.5;
    tree.bounds = {100, 100, 300, 400};
    ql::SkipTimeMiniBlock block;
    block.state = "destroy";
    block.timeparse = 8;
    block.bounds = {0, 0, 50, 50};
    // What the booster sees, each time afresh, as the tree and the mini blockers show it.
    auto at = [&](double x, double y) {
        auto t = tree;
        t.boosted = treeBoost.has_value();
        t.setBoostime = [&](double v) { treeBoost = v; };
        auto b = block;
        b.boosted = blockBoost.has_value();
        b.setBoostime = [&](double v) { blockBoost = v; };
        auto other = b;
        other.state = "idle";
        return md.getTimeDependentObject(x, y, t, grower, {other, b});
    };

    EXPECT_FALSE(at(100, 200));  // on the edge: not strictly inside
    EXPECT_TRUE(at(150, 200));
    ASSERT_TRUE(treeBoost);
    EXPECT_DOUBLE_EQ(*treeBoost, 3 * 20 - 13 * 0.1);  // only curtime is scaled

    EXPECT_FALSE(at(150, 200));  // already boosted, no mini blocker there
    EXPECT_TRUE(at(25, 25));
    EXPECT_DOUBLE_EQ(*blockBoost, 6);
    EXPECT_FALSE(at(25, 25));  // that blocker is boosted too

    treeBoost.reset();
    settings["blocker"] = {{"current_phase", 1}};  // a big blocker stands: the tree is skipped
    EXPECT_FALSE(at(150, 200));
    settings.erase("blocker");
    grower = false;
    EXPECT_FALSE(at(150, 200));
    EXPECT_FALSE(treeBoost);
}

// ---------------------------------------------------------------- booster offer

// The booster offer's window, as the queue opens it: the booster names it was opened with.
class OfferWindow : public ql::widgetModule {
public:
    void open(const std::string&, const json& args) override {
        shown.push_back(args.value("name", std::string()));
    }
    std::vector<std::string> shown;
};

TEST_F(Economy, BoosterOfferPacing) {
    auto boosters = std::make_shared<ql::controlbooster>();
    reg.registry().controlbooster = boosters;
    auto queue = ql::watchdog::load();
    reg.registry().watchdog = queue;
    auto window = std::make_shared<OfferWindow>();
    {
        auto& factories = ql::controlwidget::factories();
        const auto saved = factories;
        factories = {{"boosterads", [window] { return window; }}};
        reg.registry().controlwidget = std::make_shared<ql::controlwidget>();
        reg.registry().controlwidget->init({});
        factories = saved;
    }
    const std::vector<std::string>& shown = window->shown;
    auto running = [&](const std::vector<std::string>& names) {
        boosters->list.clear();
        for (const auto& n : names) boosters->list.push_back({.name = n});
    };
    // The player closes the offer and the queue's gap passes; the device clock stays.
    auto close = [&] {
        const std::int64_t t = epochNow;
        queue->delete_("booster_ads");
        e.runFor(ql::watchdog::kGapMs + 100);
        epochNow = t;
    };

    md.show_window_ads_booster();  // egg_2a not owned
    EXPECT_TRUE(queue->data.empty());

    own({"egg_2a"});
    draws = {2};  // growthtree, superfinder, autopovar, booster_x2
    md.show_window_ads_booster();
    ASSERT_EQ(queue->data.size(), 1u);
    EXPECT_EQ(queue->data[0].id, "booster_ads");
    EXPECT_EQ(settings["time_booster_ads"], epochNow - 27000);
    EXPECT_EQ(shown, std::vector<std::string>{"booster4"});  // the queue opened it at once
    close();

    epochNow += 1800;  // the next offer may come only after 1800 s
    md.show_window_ads_booster();
    EXPECT_TRUE(queue->data.empty());
    epochNow += 1;
    draws = {3};
    md.show_window_ads_booster();
    ASSERT_EQ(queue->data.size(), 1u);
    EXPECT_EQ(shown.back(), "booster3");  // autopovar
    close();

    // Running boosters are never offered; with all three running only growthtree is left.
    settings.erase("time_booster_ads");
    running({"superfinder", "autopovar", "booster_x2"});
    md.show_window_ads_booster();
    EXPECT_TRUE(queue->data.empty());
    EXPECT_FALSE(settings.contains("time_booster_ads"));  // no stamp either

    running({"superfinder", "autopovar"});
    draws = {2};
    md.show_window_ads_booster();
    ASSERT_EQ(queue->data.size(), 1u);
    EXPECT_EQ(shown.back(), "booster1");  // booster_x2
    EXPECT_EQ(shown.size(), 3u);
}

// ---------------------------------------------------------------- drawing

// Loose pictures of the given sizes, named as the frames they stand for, for the fixture's image
// helper.
ql::sheetList pictures(ql::ImgHelper& ih,
                       std::initializer_list<std::tuple<const char*, int, int>> list) {
    const auto dir = testsupport::freshDir("economy", ".pictures");
    auto images = std::make_shared<ql::ImageList>();
    for (const auto& [name, w, h] : list) {
        std::vector<uint8_t> px(std::size_t(w * h * 4), 255);
        const std::string file = std::string(name) + ".png";
        eng::writeFileAtomic(dir / file, eng::encodePng(w, h, true, px.data(), w * 4));
        images->images[name] = {file, double(w), double(h)};
    }
    ih.baseDir = dir;
    ql::SheetEntry entry;
    entry.images = images;
    return {entry};
}

// The pictures a group holds, by the frame each was made from.
std::vector<std::string> frames(const eng::Group& g) {
    std::vector<std::string> out;
    for (const auto& c : g.children())
        if (const auto* f = c->field<std::string>("filepath"))
            out.push_back(f->substr(0, f->size() - 4));
    return out;
}

TEST_F(Economy, TextPlateIsTheTextBlockPlusEighty) {
    auto ih = std::make_shared<ql::ImgHelper>();
    reg.registry().ih = ih;
    const ql::sheetList sheets = pictures(*ih, {{"corners2", 20, 20}});
    auto one = md.textInPlashka("Hello", sheets);
    ASSERT_EQ(one->numChildren(), 2);
    auto plate = std::dynamic_pointer_cast<ql::RoundedPanel>(one->child(0));  // behind the text
    ASSERT_TRUE(plate);
    EXPECT_EQ(frames(*plate), std::vector<std::string>(4, "corners2"));
    EXPECT_NEAR(plate->child(0)->fill.g, 59 / 255.0, 1e-6);
    auto hello = std::dynamic_pointer_cast<eng::Text>(one->child(1));
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->text(), "Hello");
    EXPECT_EQ(hello->font(), "fonts/Rubik-medium.ttf");
    EXPECT_EQ(hello->fontSize(), 25);
    const eng::Bounds line = hello->contentBounds();
    ASSERT_GT(line.width(), 0);
    EXPECT_DOUBLE_EQ(plate->width(), line.width() + 80);
    EXPECT_DOUBLE_EQ(plate->height(), line.height() + 80);

    auto two = md.textInPlashka("A longer line\n\nshort", sheets);  // the empty line is dropped
    ASSERT_EQ(two->numChildren(), 3);
    plate = std::dynamic_pointer_cast<ql::RoundedPanel>(two->child(0));
    ASSERT_TRUE(plate);
    auto first = std::dynamic_pointer_cast<eng::Text>(two->child(1));
    auto second = std::dynamic_pointer_cast<eng::Text>(two->child(2));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->text(), "short");
    EXPECT_DOUBLE_EQ(second->y - first->y, 36);
    EXPECT_DOUBLE_EQ(second->x + second->width() / 2, first->x + first->width() / 2);
    eng::Bounds block = first->contentBounds();
    block.add(second->contentBounds());
    EXPECT_DOUBLE_EQ(plate->width(), block.width() + 80);
    EXPECT_DOUBLE_EQ(plate->height(), block.height() + 80);
    // The group's origin is the plate's centre, and the text block is centred on it.
    EXPECT_NEAR((block.xMin + block.xMax) / 2, 0, 1e-9);
    EXPECT_NEAR((block.yMin + block.yMax) / 2, 0, 1e-9);
    EXPECT_DOUBLE_EQ(first->x + first->width() / 2, 0);
}

TEST_F(Economy, FirstPlanRowOverlapsItsPieces) {
    auto ih = std::make_shared<ql::ImgHelper>();
    reg.registry().ih = ih;
    const ql::sheetList sheets =
        pictures(*ih, {{"fr3_1", 300, 100}, {"fr3_2", 300, 100}, {"fr3_3", 300, 100}});
    auto row = eng::newGroup();
    // Design position 2 is design 3. Each piece adds 160: -40..260, 120..420, 280..580.
    EXPECT_EQ(md.generate_ffone(*row, 350, sheets, 2, 1), 1);
    EXPECT_EQ(frames(*row), (std::vector<std::string>{"fr3_1", "fr3_2", "fr3_3"}));
    EXPECT_DOUBLE_EQ(row->child(0)->x, -40);
    EXPECT_DOUBLE_EQ(row->child(1)->x, 120);
    EXPECT_DOUBLE_EQ(row->child(2)->x, 280);
    EXPECT_DOUBLE_EQ(row->child(2)->anchorY, 1);

    EXPECT_EQ(md.add_ffone(*row, 400, sheets, 2, 1), 1);  // 620 - 180 is not below 400
    EXPECT_EQ(row->numChildren(), 3);
    EXPECT_EQ(md.add_ffone(*row, 500, sheets, 2, 1), 2);
    EXPECT_EQ(frames(*row), (std::vector<std::string>{"fr3_1", "fr3_2", "fr3_3", "fr3_1"}));

    // A piece no wider than the overlap never lengthens the row: it stops.
    eng::ScopedLogCapture log;
    const ql::sheetList narrowSheets =
        pictures(*ih, {{"fr1_1", 120, 100}, {"fr1_2", 120, 100}, {"fr1_3", 120, 100}});
    auto narrow = eng::newGroup();
    md.generate_ffone(*narrow, 5000, narrowSheets, 1, 3);
    EXPECT_LE(narrow->numChildren(), 3);
    EXPECT_TRUE(log.contains("does not widen"));

    EXPECT_EQ(md.arrayPlan.size(), 21u);
    EXPECT_EQ(md.arrayPlan[3].number, 7);
    EXPECT_EQ(md.arrayPlan[20].number, 24);
    EXPECT_EQ(md.arrayPlan[1].padding, 40);
}

TEST_F(Economy, BonusIconsStandSideBySide) {
    auto ih = std::make_shared<ql::ImgHelper>();
    reg.registry().ih = ih;
    const ql::sheetList sheets = pictures(
        *ih, {{"bg_boster1", 60, 60}, {"sun", 60, 60}, {"bg_boster2", 60, 60}, {"tree", 60, 60}});
    auto none = md.drawIcoBoster(sheets, {1, 1, "sun", "tree"});
    EXPECT_EQ(none->numChildren(), 0);
    auto both = md.drawIcoBoster(sheets, {2, 3, "sun", "tree"});
    ASSERT_EQ(both->numChildren(), 2);
    std::vector<std::string> drawn;
    for (const auto& icon : both->children())
        for (const auto& f : frames(*icon->as<eng::Group>())) drawn.push_back(f);
    EXPECT_EQ(drawn, (std::vector<std::string>{"bg_boster1", "sun", "bg_boster2", "tree"}));
    EXPECT_DOUBLE_EQ(both->child(1)->x - both->child(0)->x, 74);
    EXPECT_DOUBLE_EQ(both->child(0)->as<eng::Group>()->child(1)->xScale, 0.4);
}

}  // namespace
