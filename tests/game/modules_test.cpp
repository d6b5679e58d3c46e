#include "support/constdata_fixture.h"

#include "game/imghelper.h"
#include "game/modules.h"
#include "game/scrollmenu.h"

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "support/controltutorial_fake.h"
#include "support/device_clock.h"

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

class Economy : public Catalogue {
protected:
    std::tm now = at(2025, 6, 1, 12);
    eng::Engine e{eng::EngineConfig{.unixStart = 1748779200}};
    testsupport::DeviceClock epochNow{e};
    ql::modules md;

    ql::ModulesLinks links() {
        ql::ModulesLinks l;
        auto cl = Catalogue::links();
        l.getItemValue = cl.getItemValue;
        l.settings = cl.settings;
        l.catalogue = [this]() -> ql::constdata& { return cd; };
        l.localTime = [this] { return now; };
        return l;
    }

    void SetUp() override {
        Catalogue::SetUp();
        md.bind(links());
    }

    void rebind(const std::function<void(ql::ModulesLinks&)>& change) {
        auto l = links();
        change(l);
        md.bind(std::move(l));
    }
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
        inventory["day"] = dayRecord(c.stored);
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
        inventory["day"] = ql::modules::dayRecord(timegm(&stored), c.stored);
        json expected = dayRecord(c.stored);
        expected["epoch"] = timegm(&stored);
        EXPECT_EQ(inventory["day"], expected) << "the day form stays as it was: " << c.what;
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
    inventory["day"] = dayRecord(at(2025, 6, 1, 11));
    inventory["day"]["epoch"] = "soon";
    now = at(2025, 6, 1, 12);
    md.time_off_game();
    EXPECT_EQ(md.getSecond(), 3600);
}

TEST_F(Economy, NoOrDamagedDayRecordMeansNoTimeAway) {
    EXPECT_EQ(md.getSecond(), 0);  // before the first computation
    md.time_off_game();
    EXPECT_EQ(md.getSecond(), 0);

    inventory["day"] = dayRecord(at(2025, 5, 31, 12));
    md.time_off_game();
    EXPECT_EQ(md.getSecond(), 86400);

    eng::ScopedLogCapture log;
    for (const json& bad : {json("yesterday"), json{{"day", "739000"}, {"sec", 5}},
                            json{{"day", -4}, {"sec", 0}}, json{{"sec", 100}}}) {
        inventory["day"] = bad;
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
        inventory["day"] = dayRecord(at(2025, 6, 1, 0));
        now = at(2025, 6, 1, 0);
        now.tm_sec = int(c.secondsAway % 60);
        now.tm_min = int(c.secondsAway / 60 % 60);
        now.tm_hour = int(c.secondsAway / 3600);
        md.time_off_game();
        md.getSunGenerate();
        EXPECT_EQ(settings["candy_for_lack_of"], c.pool) << c.secondsAway;
    }
}

TEST_F(Economy, OfflineCandiesAreCappedAtEightHybridRewards) {
    own({"egg_1a", "food_1"});  // hybrid reward 4500: cap 36000
    settings["buddy_to_tree"] = {{"orange", {{"noused", 3}}}};
    settings["candy_for_lack_of"] = "100";
    inventory["day"] = dayRecord(at(2025, 6, 1, 11, 10));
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
    inventory["day"] = dayRecord(at(2025, 6, 1, 9));
    md.time_off_game();
    md.getSunGenerate();
    EXPECT_EQ(settings["candy_for_lack_of"], "0");
}

// ---------------------------------------------------------------- cloth purchase

// The calls a cloth purchase makes, the tutorial's among them, in order.
struct ClothCalls {
    std::vector<std::string>& log;
};

TEST_F(Economy, ClothPurchase) {
    auto tutorial = std::make_shared<testsupport::ControltutorialFake>();
    reg.registry().controltutorial = tutorial;
    ClothCalls calls{tutorial->calls};
    auto pip = std::shared_ptr<ql::buddy>(reinterpret_cast<ql::buddy*>(new int(7)),
                                          [](ql::buddy* p) { delete reinterpret_cast<int*>(p); });
    std::shared_ptr<ql::buddy> under = pip;
    std::string askedSlot;
    rebind([&](ql::ModulesLinks& l) {
        l.hintActed = [&] { calls.log.push_back("hint"); };
        l.getPipToDressCloth = [&](double x, double y, const std::string&,
                                   const std::string& slot) {
            askedSlot = slot;
            EXPECT_EQ(x, 300);
            EXPECT_EQ(y, 500);
            return under;
        };
        l.isThereMoreCandy = [&](const std::string& price) {
            return ql::currencyconvertor::isThereMore_str(balance, price);
        };
        l.sub_bobs = [&](const std::string& p) { calls.log.push_back("sub " + p); };
        l.dress = [&](const std::shared_ptr<ql::buddy>& b, const std::string& view,
                      const std::string& img) {
            EXPECT_EQ(b, pip);
            calls.log.push_back("dress " + view + " " + img);
        };
        l.pushEventPlayer = [&](const std::string& n, const json& p) {
            calls.log.push_back(n + "|" + p.dump());
        };
        l.logDesign = [&](const json& p) { calls.log.push_back("design " + p.dump()); };
        l.logEvent = [&](const std::string& n, const json& p) {
            calls.log.push_back(n + "|" + p.dump());
        };
    });

    ql::ItemButton glasses;
    glasses.name = "cloth_3";
    glasses.glasses = true;
    glasses.price = "360";
    const ql::ClothDrop drop{&glasses, 300, 500};

    balance = "359";  // not enough: nothing happens, nothing is shown
    md.purjaseCloth(drop);
    EXPECT_EQ(calls.log, std::vector<std::string>{"hint"});
    EXPECT_EQ(askedSlot, "glasses");

    calls.log.clear();
    balance = "360";
    md.purjaseCloth(drop);
    EXPECT_EQ(calls.log, (std::vector<std::string>{
                             "hint",
                             "sub 360",
                             "dress glasses cloth_3",
                             "tutorial dress_cloth",
                             "menu: buy candy cloth_3|{\"priceCandy\":\"360\"}",
                             "design {\"eventId\":\"Spend:candy:consumables:cloth_3\"}",
                             "spendbuy_candy_consumables_cloth_3|{\"content_type\":\"\"}",
                         }));

    calls.log.clear();
    ql::ItemButton freeHat;
    freeHat.name = "cloth_free_2";
    freeHat.hat = true;
    balance = "0";
    md.purjaseCloth({&freeHat, 300, 500});  // no price: costs nothing
    EXPECT_EQ(askedSlot, "hat_1");
    ASSERT_EQ(calls.log.size(), 6u);
    EXPECT_EQ(calls.log[1], "dress hat_1 cloth_free_2");

    // From the strip: the dragged copy's params at the centre of its bounds.
    calls.log.clear();
    auto copy = std::make_shared<ql::stripItem>();
    copy->params = glasses;
    eng::make<eng::Rect>(copy.get(), 90.0, 108.0);
    copy->setPosition(255, 446);
    balance = "1000";
    md.purjaseCloth(*copy);
    ASSERT_EQ(calls.log.size(), 7u);
    EXPECT_EQ(calls.log[2], "dress glasses cloth_3");

    calls.log.clear();
    under = nullptr;  // no buddy under the drop
    md.purjaseCloth(drop);
    EXPECT_EQ(calls.log, std::vector<std::string>{"hint"});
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
    rebind([&](ql::ModulesLinks& l) {
        l.tree = [&]() -> std::optional<ql::SkipTimeTree> {
            auto t = tree;
            t.boosted = treeBoost.has_value();
            t.setBoostime = [&](double v) { treeBoost = v; };
            return t;
        };
        l.hasGrower = [&] { return grower; };
        l.miniblocks = [&] {
            auto b = block;
            b.boosted = blockBoost.has_value();
            b.setBoostime = [&](double v) { blockBoost = v; };
            auto other = b;
            other.state = "idle";
            return std::vector<ql::SkipTimeMiniBlock>{other, b};
        };
    });

    EXPECT_FALSE(md.getTimeDependentObject(100, 200));  // on the edge: not strictly inside
    EXPECT_TRUE(md.getTimeDependentObject(150, 200));
    ASSERT_TRUE(treeBoost);
    EXPECT_DOUBLE_EQ(*treeBoost, 3 * 20 - 13 * 0.1);  // only curtime is scaled

    EXPECT_FALSE(md.getTimeDependentObject(150, 200));  // already boosted, no mini blocker there
    EXPECT_TRUE(md.getTimeDependentObject(25, 25));
    EXPECT_DOUBLE_EQ(*blockBoost, 6);
    EXPECT_FALSE(md.getTimeDependentObject(25, 25));  // that blocker is boosted too

    treeBoost.reset();
    settings["blocker"] = {{"current_phase", 1}};  // a big blocker stands: the tree is skipped
    EXPECT_FALSE(md.getTimeDependentObject(150, 200));
    settings.erase("blocker");
    grower = false;
    EXPECT_FALSE(md.getTimeDependentObject(150, 200));
    EXPECT_FALSE(treeBoost);
}

// ---------------------------------------------------------------- booster offer

TEST_F(Economy, BoosterOfferPacing) {
    std::vector<std::string> running;
    std::vector<std::pair<std::string, std::function<void()>>> queued;
    std::vector<std::string> shown;
    rebind([&](ql::ModulesLinks& l) {
        l.runningBoosters = [&] { return running; };
        l.appendEnd = [&](const std::string& id, std::function<void()> open) {
            queued.emplace_back(id, std::move(open));
        };
        l.showBoosterAds = [&](const std::string& name) { shown.push_back(name); };
    });

    md.show_window_ads_booster();  // egg_2a not owned
    EXPECT_TRUE(queued.empty());

    own({"egg_2a"});
    draws = {2};  // growthtree, superfinder, autopovar, booster_x2
    md.show_window_ads_booster();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].first, "booster_ads");
    EXPECT_EQ(settings["time_booster_ads"], epochNow - 27000);
    queued[0].second();
    EXPECT_EQ(shown, std::vector<std::string>{"booster4"});

    epochNow += 1800;  // the next offer may come only after 1800 s
    md.show_window_ads_booster();
    EXPECT_EQ(queued.size(), 1u);
    epochNow += 1;
    draws = {3};
    md.show_window_ads_booster();
    ASSERT_EQ(queued.size(), 2u);
    queued[1].second();
    EXPECT_EQ(shown.back(), "booster3");  // autopovar

    // Running boosters are never offered; with all three running only growthtree is left.
    settings.erase("time_booster_ads");
    running = {"superfinder", "autopovar", "booster_x2"};
    md.show_window_ads_booster();
    EXPECT_EQ(queued.size(), 2u);
    EXPECT_FALSE(settings.contains("time_booster_ads"));  // no stamp either

    running = {"superfinder", "autopovar"};
    draws = {2};
    md.show_window_ads_booster();
    ASSERT_EQ(queued.size(), 3u);
    queued[2].second();
    EXPECT_EQ(shown.back(), "booster1");  // booster_x2
}

// ---------------------------------------------------------------- drawing

TEST_F(Economy, TextPlateIsTheTextBlockPlusEighty) {
    std::vector<std::string> fonts;
    std::shared_ptr<eng::DisplayObject> plate;
    rebind([&](ql::ModulesLinks& l) {
        l.newText = [&](const std::string& text, const std::string& font, eng::Group* g) {
            fonts.push_back(font);
            auto r = eng::make<eng::Rect>(g, 10.0 * double(text.size()), 30.0);
            r->name = text;
            return std::static_pointer_cast<eng::DisplayObject>(r);
        };
        l.drawRoundedRectangle = [&](double w, double h, const std::string& corner,
                                     const ql::sheetList&, eng::Color c, eng::Group* g) {
            EXPECT_EQ(corner, "corners2");
            EXPECT_NEAR(c.g, 59 / 255.0, 1e-6);
            plate = eng::make<eng::Rect>(g, w, h);
            return plate;
        };
    });
    const ql::sheetList sheets;
    auto one = md.textInPlashka("Hello", sheets);
    ASSERT_TRUE(plate);
    EXPECT_DOUBLE_EQ(plate->width(), 50 + 80);
    EXPECT_DOUBLE_EQ(plate->height(), 30 + 80);
    EXPECT_EQ(one->child(0), plate);  // behind the text
    EXPECT_EQ(fonts, std::vector<std::string>{"res/fonts/medium_25.fnt"});

    auto two = md.textInPlashka("A longer line\n\nshort", sheets);  // the empty line is dropped
    ASSERT_EQ(two->numChildren(), 3);
    const auto& first = two->child(1);
    const auto& second = two->child(2);
    EXPECT_EQ(second->name, "short");
    EXPECT_DOUBLE_EQ(second->y - first->y, 36);
    EXPECT_DOUBLE_EQ(second->x + second->width() / 2, first->x + first->width() / 2);
    EXPECT_DOUBLE_EQ(plate->width(), 130 + 80);
    EXPECT_DOUBLE_EQ(plate->height(), 66 + 80);
    // The group's origin is the plate's centre, and the text block is centred on it.
    EXPECT_DOUBLE_EQ(first->x + first->width() / 2, 0);
    EXPECT_DOUBLE_EQ(first->y, -33);
}

TEST_F(Economy, FirstPlanRowOverlapsItsPieces) {
    std::vector<std::string> frames;
    double pieceWidth = 300;
    rebind([&](ql::ModulesLinks& l) {
        l.findInSheets = [&](std::string_view name, const ql::sheetList&, double, double,
                             eng::Group* g) {
            frames.emplace_back(name);
            return std::static_pointer_cast<eng::DisplayObject>(
                eng::make<eng::Rect>(g, pieceWidth, 100.0));
        };
    });
    const ql::sheetList sheets;
    auto row = eng::newGroup();
    // Design position 2 is design 3. Each piece adds 160: -40..260, 120..420, 280..580.
    EXPECT_EQ(md.generate_ffone(*row, 350, sheets, 2, 1), 1);
    EXPECT_EQ(frames, (std::vector<std::string>{"fr3_1", "fr3_2", "fr3_3"}));
    EXPECT_DOUBLE_EQ(row->child(0)->x, -40);
    EXPECT_DOUBLE_EQ(row->child(1)->x, 120);
    EXPECT_DOUBLE_EQ(row->child(2)->x, 280);
    EXPECT_DOUBLE_EQ(row->child(2)->anchorY, 1);

    frames.clear();
    EXPECT_EQ(md.add_ffone(*row, 400, sheets, 2, 1), 1);  // 620 - 180 is not below 400
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(md.add_ffone(*row, 500, sheets, 2, 1), 2);
    EXPECT_EQ(frames, std::vector<std::string>{"fr3_1"});

    // A piece no wider than the overlap never lengthens the row: it stops.
    eng::ScopedLogCapture log;
    pieceWidth = 120;
    auto narrow = eng::newGroup();
    md.generate_ffone(*narrow, 5000, sheets, 1, 3);
    EXPECT_LE(narrow->numChildren(), 3);
    EXPECT_TRUE(log.contains("does not widen"));

    EXPECT_EQ(md.arrayPlan.size(), 21u);
    EXPECT_EQ(md.arrayPlan[3].number, 7);
    EXPECT_EQ(md.arrayPlan[20].number, 24);
    EXPECT_EQ(md.arrayPlan[1].padding, 40);
}

TEST_F(Economy, BonusIconsStandSideBySide) {
    std::vector<std::string> frames;
    rebind([&](ql::ModulesLinks& l) {
        l.findInSheets = [&](std::string_view name, const ql::sheetList&, double, double,
                             eng::Group* g) {
            frames.emplace_back(name);
            return std::static_pointer_cast<eng::DisplayObject>(
                eng::make<eng::Rect>(g, 60.0, 60.0));
        };
    });
    const ql::sheetList sheets;
    auto none = md.drawIcoBoster(sheets, {1, 1, "sun", "tree"});
    EXPECT_EQ(none->numChildren(), 0);
    auto both = md.drawIcoBoster(sheets, {2, 3, "sun", "tree"});
    ASSERT_EQ(both->numChildren(), 2);
    EXPECT_EQ(frames, (std::vector<std::string>{"bg_boster1", "sun", "bg_boster2", "tree"}));
    EXPECT_DOUBLE_EQ(both->child(1)->x - both->child(0)->x, 74);
    EXPECT_DOUBLE_EQ(both->child(0)->as<eng::Group>()->child(1)->xScale, 0.4);
}

}  // namespace
