#include "game/src/missions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/bobsreward.h"
#include "game/constdata.h"
#include "game/controlslots.h"
#include "game/currencyconvertor.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/interface.h"
#include "game/loaderscreen.h"
#include "game/object_reward.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/spawner.h"
#include "game/toolkit_support.h"
#include "game/watchdog.h"
#include "support/device_clock.h"
#include "support/hud_fixture.h"

namespace {

using eng::Json;

std::tm date(int y, int m, int d) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = 12;
    const std::time_t s = timegm(&t);
    gmtime_r(&s, &t);
    return t;
}

struct Bubble {
    std::string header, progress, style;
    bool operator==(const Bubble&) const = default;
};

// The missions over the real HUD (the missions button's badge and speech bubble), with the real
// ruby and candy flights paying the rewards into the real balances.
class Missions : public hudt::Hud {
protected:
    void SetUp() override {
        hudt::Hud::SetUp();
        cd = catalogue;
        settings["lang"] = "en";
        settings["layer"] = {{"tree_count", 3}};
        // The catalogue heads each mission with its id in angle brackets.
        for (const auto* rows : {&ql::missions::dailyRows(), &ql::missions::weeklyRows()})
            for (const auto& row : *rows)
                cd->text["missions"]["headers"][row.id] = {{"en", "<" + row.id + ">"}};
        for (const char* id : {"grow_buddys", "quell_orns"})
            cd->text["missions"]["headers"][id] = {{"en", "<" + std::string(id) + ">"}};
        // The owned orange's trees pay 1000 candies.
        cd->pok_types["pok1"].treereward = "1000";
        // A window shows, so one the missions queue waits; the booster grants are recorded.
        queue->flag = false;
        auto& r = reg.registry();
        r.watchdog = queue;
        slots->append("booster", [this](const ql::SignalEvent& ev) {
            signals.push_back({"booster", ev.params});
        });
        r.controlslots = slots;
        // The flights of the rewards, on a layer of their own.
        flightLayer = eng::newGroup(&e.stage());
        r.spawner = std::make_shared<ql::Spawner>(
            *ih, ih->collectSheets("res.common", ql::loaderscreen::sources()));
        // The spawner keeps a frame's template in the group that first asks for it: asked here
        // first, so the flights' layer holds only the tokens that fly.
        for (int i = 0; i < 8; ++i) r.spawner->getBob(pools.get());
        r.spawner->getRuby(pools.get());
        r.object_reward = rubies;
        rubies->init(flightLayer);
        r.bobsreward = candies;
        candies->init({}, flightLayer);
        build();
        ASSERT_TRUE(hud->missions);
        settings["missions"] = ql::globdata::defaults(ql::questday::dayOfYear(today))["missions"];
        m = std::make_shared<ql::missions>();
        ql::rng().seed(7);
    }
    // Scripted draws: each entry is the offset from the lowest value.
    void script(std::initializer_list<int> values) {
        draws = values;
        ql::R().randomDraw = [this](int lo, int) {
            if (draws.empty()) return lo;
            const int v = draws.front();
            draws.pop_front();
            return lo + v;
        };
    }
    Json& mis() { return settings["missions"]; }
    Json& daily(int i) { return mis()["daily"][i]; }
    // A count record; a badge it raised on the missions button is counted and taken off at once,
    // so the next report's badge shows too.
    void report(const std::string& id, double count, const std::string& name = "") {
        Json r = {{"id", id}, {"count", count}};
        if (!name.empty()) r["name"] = name;
        m->checkActive(r);
        alarms += takeBadges();
    }
    // The badges standing on the missions button, taken off.
    int takeBadges() {
        int n = 0;
        for (const auto& a : hud->alarms)
            if (!a->isFree() && a->p.lock() == hud->missions) {
                ++n;
                a->p.reset();
                a->group->isVisible = false;
            }
        return n;
    }
    // The speech bubbles the missions button showed since the last look, in order: each one read
    // and taken off, then the next waiting one let in.
    std::vector<Bubble> bubbles() {
        std::vector<Bubble> out;
        for (int turns = 0; turns < 20; ++turns) {
            std::shared_ptr<ql::speechBubble> shown;
            for (const auto& b : hud->bubbles)
                if (b->state && b->p.lock() == hud->missions) shown = b;
            if (!shown) {
                if (hud->bubblesWaiting() == 0) break;
                e.runFor(2100);
                continue;
            }
            std::vector<std::string> lines;
            texts(*shown->group, lines);
            out.push_back({lines.size() > 0 ? lines[0] : "", lines.size() > 1 ? lines[1] : "",
                           styleOf(*shown)});
            shown->hide();
            e.runFor(200);
        }
        return out;
    }
    static void texts(const eng::DisplayObject& o, std::vector<std::string>& out) {
        if (auto* t = dynamic_cast<const eng::Text*>(&o)) out.push_back(t->text());
        if (auto* g = dynamic_cast<const eng::Group*>(&o))
            for (const auto& c : g->children()) texts(*c, out);
    }
    // The bubble's style, by the colour of its pill.
    static std::string styleOf(const ql::speechBubble& b) {
        if (!b.ground || !b.ground->ground || b.ground->ground->children().empty()) return "?";
        const eng::Color fill = b.ground->ground->children().front()->fill;
        for (const auto& [name, style] : ql::speechBubble::params())
            if (fill == ql::tk::rgb255(style.ground[0], style.ground[1], style.ground[2]))
                return name;
        return "?";
    }
    // What one reward sent flying: the tokens it put on the flights' layer, the rubies they
    // hold in flight, the candies in flight after it, and where the first one starts.
    struct Launch {
        int tokens = 0;
        long long rubies = 0;
        std::string candies;
        eng::Point from;
    };
    template <class Pay>
    Launch launched(Pay&& pay) {
        const int before = flightLayer->numChildren();
        const long long rubiesBefore = money->rubiesInFlight;
        pay();
        Launch l;
        l.tokens = flightLayer->numChildren() - before;
        l.rubies = money->rubiesInFlight - rubiesBefore;
        l.candies = money->candiesInFlight;
        if (l.tokens > 0) {
            const auto& first = flightLayer->children()[std::size_t(before)];
            // A ruby shows at its first point with its first frame; a candy stands there at once.
            for (int ms = 0; ms < 500 && !first->isVisible; ms += 16) e.step(16);
            l.from = {first->x, first->y};
        }
        return l;
    }
    void setDaily(const std::vector<Json>& recs) {
        mis()["daily"] = recs;
        mis()["last_update_quest_day"] = ql::questday::dayOfYear(today);
        mis()["last_update_quest_date"] = ql::questday::isoDate(today);
    }

    // Sets an inventory entry; null removes it.
    void own(const std::string& key, Json value) { stock(key, std::move(value)); }
    // The device clock's day, read and set as a calendar time.
    struct Today {
        eng::Engine& e;
        Today& operator=(std::tm t) {
            testsupport::DeviceClock clock{e};
            clock = timegm(&t);
            return *this;
        }
        operator std::tm() const { return ql::deviceLocalTime(); }  // NOLINT: it reads as a date
    };
    Today today = Today{e} = date(2026, 12, 27);
    std::shared_ptr<ql::constdata> cd;
    std::shared_ptr<ql::missions> m;
    std::deque<int> draws;
    std::shared_ptr<ql::watchdog> queue = std::make_shared<ql::watchdog>();
    std::shared_ptr<ql::controlslots> slots = std::make_shared<ql::controlslots>();
    std::shared_ptr<ql::object_reward> rubies = std::make_shared<ql::object_reward>();
    std::shared_ptr<ql::bobsreward> candies = std::make_shared<ql::bobsreward>();
    std::shared_ptr<eng::Group> flightLayer, pools = eng::newGroup();
    int alarms = 0;
    std::vector<std::pair<std::string, Json>> signals;
};

int groupOf(const std::string& id) {
    for (const auto& r : ql::missions::dailyRows())
        if (r.id == id) return r.group;
    return 0;
}

}  // namespace

// Seeded draws: three missions of three different groups in the slot rewards, the same ones for
// the same seed; a mission that names buddy types names owned ones, two different for a pair.
TEST_F(Missions, TheDailyDrawWithASeededRandom) {
    own("egg_1c", true);
    own("egg_1b", true);
    m->init();
    const Json first = mis()["daily"];
    ASSERT_EQ(first.size(), 3u);
    settings["missions"].erase("daily");
    ql::rng().seed(7);
    m->checkActualQuest();
    EXPECT_EQ(mis()["daily"], first) << "the same seed draws the same missions";

    const std::set<std::string> owned{"pok1", "pok2", "pok3"};
    std::set<std::string> seen;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        ql::rng().seed(seed);
        mis().erase("daily");
        m->checkActualQuest();
        const Json& d = mis()["daily"];
        ASSERT_EQ(d.size(), 3u);
        std::set<int> groups;
        for (const auto& rec : d) {
            const std::string id = rec["id"];
            seen.insert(id);
            groups.insert(groupOf(id));
            EXPECT_EQ(rec["current"], 0);
            if (id == "quell_orns_pair" || id == "grow_buddys_sicher") {
                const Json& c = rec["condition"];
                ASSERT_EQ(c.size(), id == "quell_orns_pair" ? 2u : 1u);
                for (const auto& t : c) EXPECT_TRUE(owned.count(t.get<std::string>())) << t;
                if (c.size() == 2) {
                    EXPECT_NE(c[0], c[1]);
                }
            } else if (id == "unlock_cloth") {
                EXPECT_EQ(rec["condition"], "cloth_1_menu");
            } else if (id == "unlock_food") {
                EXPECT_EQ(rec["condition"], cd->food.front().name);
            } else {
                EXPECT_FALSE(rec.contains("condition")) << id;
            }
        }
        EXPECT_EQ(groups.size(), 3u) << d;
        EXPECT_EQ(d[0]["reward"], "rubys");
        EXPECT_EQ(d[1]["reward"], "candys");
        const auto& boosters = ql::missions::boosterRewards();
        EXPECT_NE(std::find(boosters.begin(), boosters.end(), d[2]["reward"].get<std::string>()),
                  boosters.end());
    }
    EXPECT_EQ(seen.size(), ql::missions::dailyRows().size()) << "every id can be drawn";
}

// With every clothing item that is not "vip" owned, group 4 is never drawn, even with foods left.
TEST_F(Missions, NoClothLeftTakesTheUnlockGroupOut) {
    for (const auto& c : cd->clothes)
        if (c.unblock_price != "vip") own(c.name, true);
    m->init();
    for (unsigned seed = 1; seed <= 300; ++seed) {
        ql::rng().seed(seed);
        mis().erase("daily");
        m->checkActualQuest();
        for (const auto& rec : mis()["daily"]) EXPECT_NE(groupOf(rec["id"]), 4) << rec;
    }
}

// A pair with one owned kind: the second is the next kind to come, in catalogue order.
TEST_F(Missions, APairWithOneOwnedKindTakesTheNextKindToCome) {
    // Slot 1: group 3 (index 2), its second member; its kind; slots 2 and 3: the first groups.
    script({2, 1, 0, 0, 0, 0, 0, 0, 0});
    m->init();
    EXPECT_EQ(daily(0)["id"], "quell_orns_pair");
    EXPECT_EQ(daily(0)["condition"], (Json{"pok1", "pok2"}));
    EXPECT_EQ(daily(1)["id"], "disable_mini_block");
    EXPECT_EQ(daily(2)["id"], "grow_buddys");
    EXPECT_EQ(daily(2)["reward"], "skipads");
}

// Counting: the id itself, the two-colour blocker for both ids, the typed missions by name, the
// weekly by its own id only; claimed missions and unknown ids take nothing.
TEST_F(Missions, ReportsCountIntoTheMatchingMissions) {
    m->init();
    setDaily({{{"id", "disable_mini_block_two"}, {"current", 0}, {"reward", "rubys"}},
              {{"id", "grow_buddys_sicher"}, {"current", 0}, {"condition", {"pok2"}}},
              {{"id", "quell_orns_pair"}, {"current", 0}, {"condition", {"pok1", "pok3"}}}});
    mis()["weekly"] = {{"id", "grow_buddys"}, {"current", 0}, {"reward", "free_egg_1"}};
    report("disable_mini_block", 1);
    report("disable_mini_block_two", 1);
    report("grow_buddys", 1, "pok1");
    report("grow_buddys", 1, "pok2");
    report("grow_buddys", 1);
    report("quell_orns", 1, "pok3");
    report("quell_orns", 1, "pok2");
    report("quell_orns_pair", 1, "pok1");  // the pair counts quell_orns reports only
    report("nothing_like_it", 4);
    m->checkActive({{"id", "grow_buddys"}});  // no count
    EXPECT_EQ(daily(0)["current"], 1);
    EXPECT_EQ(daily(1)["current"], 1);
    EXPECT_EQ(daily(2)["current"], 1);
    EXPECT_EQ(mis()["weekly"]["current"], 3);

    daily(1)["complete"] = true;
    report("grow_buddys", 1, "pok2");
    EXPECT_EQ(daily(1)["current"], 1) << "claimed";

    ql::missions idle;  // before init nothing counts
    Json before = settings;
    idle.checkActive({{"id", "grow_buddys"}, {"count", 1}});
    EXPECT_EQ(settings, before);
}

// Rubies paid in flights of 5 count one by one: 45 shows no bubble, from 50 on the mission is
// finished and only the alarm is raised, unless the missions window is queued.
TEST_F(Missions, BubblesAtEachStepAndTheAlarmOnceFinished) {
    m->init();
    setDaily({{{"id", "give_ruby"}, {"current", 40}, {"reward", "rubys"}},
              {{"id", "touch_drum"}, {"current", 0}, {"reward", "candys"}},
              {{"id", "pass_zones"}, {"current", 0}, {"reward", "skipads"}}});
    mis()["weekly"] = {{"id", "distance"}, {"current", 0}, {"reward", "more_rubys"}};
    for (int i = 0; i < 5; ++i) report("give_ruby", 5);
    EXPECT_EQ(daily(0)["current"], 65);
    EXPECT_TRUE(bubbles().empty());
    EXPECT_EQ(alarms, 4);

    alarms = 0;
    queue->data.push_back({.id = "missions"});
    report("give_ruby", 5);  // 70: a multiple of 10 while the window waits
    EXPECT_EQ(alarms, 0);
    EXPECT_EQ(bubbles(), (std::vector<Bubble>{{"<give_ruby>", "70/50", "daily"}}));
    queue->data.clear();

    for (int i = 0; i < 600; ++i) report("touch_drum", 1);
    EXPECT_EQ(bubbles(), (std::vector<Bubble>{{"<touch_drum>", "300/3000", "daily"},
                                              {"<touch_drum>", "600/3000", "daily"}}));
    for (int tree = 0; tree < 30; ++tree) report("distance", 20);
    EXPECT_EQ(bubbles(), (std::vector<Bubble>{{"<distance>", "0.3/3km", "weekly"},
                                              {"<distance>", "0.6/3km", "weekly"}}));
    report("pass_zones", 1);
    EXPECT_EQ(bubbles(), (std::vector<Bubble>{{"<pass_zones>", "1/2", "daily"}}));

    // The typed missions take the header of their plain id.
    setDaily({{{"id", "quell_orns_pair"}, {"current", 0}, {"condition", {"pok1", "pok2"}}},
              {{"id", "grow_buddys_sicher"}, {"current", 0}, {"condition", {"pok1"}}},
              {{"id", "feed_buddys"}, {"current", 0}}});
    report("quell_orns", 2, "pok1");
    report("grow_buddys", 2, "pok1");
    EXPECT_EQ(bubbles(), (std::vector<Bubble>{{"<quell_orns>", "2/10", "daily"},
                                              {"<grow_buddys>", "2/10", "daily"}}));
    EXPECT_EQ(ql::missions::bubbleStep(250), 50);
    EXPECT_EQ(ql::missions::bubbleStep(15), 3);
    EXPECT_EQ(ql::missions::bubbleStep(6), 1);
}

// Renewals on the real calendar. Each case: the stored days, today, and whether the daily
// missions are drawn anew and the weekly one renewed.
TEST_F(Missions, RenewalsCountOnTheRealCalendar) {
    struct Case {
        const char* what;
        std::tm stored;
        bool withFullDate;
        std::tm now;
        bool daily, weekly;
    };
    const Case cases[] = {
        {"the same day", date(2026, 12, 27), true, date(2026, 12, 27), false, false},
        {"after midnight", date(2026, 12, 27), true, date(2026, 12, 28), true, false},
        {"six days on", date(2026, 3, 1), true, date(2026, 3, 7), true, false},
        {"the week turn", date(2026, 3, 1), true, date(2026, 3, 8), true, true},
        // 28 Dec of a leap year is day 363: 6 days to 3 Jan, 7 to 4 Jan.
        {"over a leap year's end, 6 days", date(2024, 12, 28), true, date(2025, 1, 3), true, false},
        {"over a leap year's end, 7 days", date(2024, 12, 28), true, date(2025, 1, 4), true, true},
        {"31 Dec of a leap year to 1 Jan", date(2024, 12, 31), true, date(2025, 1, 1), true, false},
        {"an older save, day 360 to day 002", date(2026, 12, 26), false, date(2027, 1, 2), true,
         true},
        {"the same day a year later", date(2025, 12, 27), true, date(2026, 12, 27), true, true},
        {"a clock set back a week", date(2026, 12, 27), true, date(2026, 12, 20), false, false},
        {"a clock set back a year", date(2027, 12, 27), true, date(2026, 12, 27), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        today = c.stored;
        settings["missions"] = ql::globdata::defaults(ql::questday::dayOfYear(today))["missions"];
        m = std::make_shared<ql::missions>();
        m->init();
        if (!c.withFullDate) {
            mis().erase("last_update_quest_date");
            mis().erase("date_create_weekly_quest");
        }
        daily(0)["current"] = 25;  // finished, unclaimed
        daily(0)["marker"] = true;
        mis()["weekly"]["marker"] = true;
        today = c.now;
        alarms = 0;
        m->checkActualQuest();
        EXPECT_EQ(!daily(0).contains("marker"), c.daily);
        EXPECT_EQ(!mis()["weekly"].contains("marker"), c.weekly);
        if (c.daily) {
            EXPECT_EQ(mis()["last_update_quest_day"], ql::questday::dayOfYear(c.now));
            EXPECT_EQ(mis()["last_update_quest_date"], ql::questday::isoDate(c.now));
            for (const auto& rec : mis()["daily"]) EXPECT_EQ(rec["current"], 0);
        }
        if (c.weekly) {
            EXPECT_EQ(mis()["day_create_weekly_quest"], ql::questday::dayOfYear(c.now));
            EXPECT_EQ(mis()["date_create_weekly_quest"], ql::questday::isoDate(c.now));
        }
    }
}

// The minute timer finds the new day, and drops yesterday's finished but unclaimed missions.
TEST_F(Missions, TheMinuteCheckDrawsAfterMidnight) {
    today = date(2026, 5, 4);
    m->init();
    daily(0)["current"] = 5000;
    daily(0)["marker"] = true;
    takeBadges();
    e.runFor(60000);
    EXPECT_TRUE(daily(0).contains("marker"));
    EXPECT_EQ(takeBadges(), 1) << "the same day: a finished mission badges the button";
    today = date(2026, 5, 5);
    e.runFor(60000);
    EXPECT_FALSE(daily(0).contains("marker"));
    ql::clean_scene();  // the scene ends, and the timer with it
    today = date(2026, 5, 6);
    e.runFor(120000);
    EXPECT_EQ(mis()["last_update_quest_day"], ql::questday::dayOfYear(date(2026, 5, 5)));
}

// Weeks alternate: the first an egg, then rubies, then an egg the player does not own yet or a
// rare one; without any egg to give, rubies without the mark, and the week after rubies again.
TEST_F(Missions, WeeklyRewardsAlternate) {
    m->init();
    EXPECT_EQ(mis()["weekly"],
              (Json{{"id", "grow_buddys"}, {"current", 0}, {"reward", "free_egg_1"}}));
    auto nextWeek = [&] {
        const std::tm was = today;
        today = date(was.tm_year + 1900, was.tm_mon + 1, was.tm_mday + 7);
        m->checkActualQuest();
        return mis()["weekly"];
    };
    Json w = nextWeek();
    EXPECT_EQ(w["reward"], "more_rubys");
    EXPECT_EQ(w["rubys"], true);
    EXPECT_EQ(w["current"], 0);
    w = nextWeek();
    EXPECT_EQ(w["reward"], "free_egg_1");
    EXPECT_FALSE(w.contains("rubys"));

    own("free_egg_1", true);
    own("vip_egg_2", true);
    nextWeek();
    w = nextWeek();
    EXPECT_TRUE(w["reward"] == "pokfree1" || w["reward"] == "pokvip2") << w;

    own("vip_egg_2", nullptr);
    own("free_egg_1", nullptr);
    own("free_egg_1", false);  // not owned: the free egg again
    nextWeek();
    EXPECT_EQ(nextWeek()["reward"], "free_egg_1");

    // Every owned egg is open and not real: rubies without the mark, then a ruby week.
    cd->eggs.erase(std::remove_if(cd->eggs.begin(), cd->eggs.end(),
                                  [](const ql::EggRow& r) { return r.name == "free_egg_1"; }),
                   cd->eggs.end());
    own("free_egg_1", true);
    nextWeek();
    w = nextWeek();
    EXPECT_EQ(w["reward"], "more_rubys");
    EXPECT_FALSE(w.contains("rubys"));
    w = nextWeek();
    EXPECT_EQ(w["reward"], "more_rubys");
    EXPECT_EQ(w["rubys"], true);

    std::set<std::string> ids;
    for (int i = 0; i < 60; ++i) ids.insert(nextWeek()["id"].get<std::string>());
    EXPECT_EQ(ids, (std::set<std::string>{"distance", "pass_zones", "grow_buddys", "give_ruby"}));
}

TEST_F(Missions, TheRewardTables) {
    m->init();
    EXPECT_EQ(m->getDailyReward("rubys"), "25");
    EXPECT_EQ(m->getDailyReward("candys"), ql::currencyconvertor::createShort("1200"));
    EXPECT_EQ(m->getDailyReward("boost_hat"), "3");

    const Launch five = launched([&] { m->giveRewardDaily("rubys"); });
    const Launch many = launched([&] { m->giveRewardDaily("rubys", 600); });
    const Launch more = launched([&] { m->giveRewardDaily("more_rubys"); });
    EXPECT_EQ(five.rubies, 25);
    EXPECT_EQ(five.tokens, 5) << "five rubies worth 5";
    EXPECT_EQ(many.tokens, 24);
    EXPECT_EQ(many.rubies, 24 * 25);
    EXPECT_EQ(more.tokens, 24);
    EXPECT_EQ(more.rubies, 24 * 25);
    const auto& scr = e.screen();
    EXPECT_NEAR(five.from.x, scr.contentWidth + ql::getXOffset() + 20, 5);
    EXPECT_NEAR(five.from.y, scr.contentHeight / 2 + 80, 5);
    e.runFor(4000);
    EXPECT_EQ(money->rubiesInFlight, 0);
    EXPECT_EQ(money->rubies, 12 + 25 + 2 * 600) << "every ruby landed";

    const Launch sweets = launched([&] { m->giveRewardDaily("candys"); });
    EXPECT_EQ(sweets.candies, "1200");
    EXPECT_EQ(sweets.tokens, 10);
    // Each candy of a flight starts up to 20 units from the flight's point.
    EXPECT_NEAR(sweets.from.x, ql::getXOffset() - 20, 25);

    m->giveRewardDaily("skip_time");
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0].first, "booster");
    EXPECT_EQ(signals[0].second, (Json{{"product", "skip_time"}, {"count", 3}}));

    EXPECT_EQ(ql::missions::getConditionFromId("daily", "touch_drum"), 3000);
    EXPECT_EQ(ql::missions::getConditionFromId("weekly", "touch_drum"), 0);
    EXPECT_EQ(ql::missions::getConditionFromId("weekly", "distance"), 3000);
    EXPECT_EQ(ql::missions::getIconFromId("weekly", "give_ruby"), "m_big_crystalls");
    EXPECT_EQ(ql::missions::getIconFromId("daily", "nope"), "m_pass_zones");
}

// Damaged records are logged and replaced, never thrown on.
TEST_F(Missions, DamagedRecordsDoNotStopTheCount) {
    eng::ScopedLogCapture log;
    mis()["daily"] = "three";
    mis()["weekly"] = 5;
    mis()["day_create_weekly_quest"] = "soon";
    m->init();
    EXPECT_EQ(mis()["daily"].size(), 3u);
    EXPECT_TRUE(mis()["weekly"].is_object());
    EXPECT_TRUE(log.contains("missions: \"daily\" was \"three\""));
    EXPECT_TRUE(log.contains("missions: the weekly mission's day \"soon\" cannot be read"));
    mis()["daily"][1] = "x";
    report("grow_buddys", 1);
    m->checkActualQuest();
}

// An older save holds only the days of the year: the first check writes the full dates beside
// them, so a return on the same day of a later year still draws.
TEST_F(Missions, AnOlderSaveLearnsTheFullDates) {
    EXPECT_EQ(ql::questday::isoFromDay(ql::questday::dayNumber(date(2024, 2, 29))), "2024-02-29");
    EXPECT_EQ(ql::questday::isoFromDay(0), "1970-01-01");
    today = date(2026, 3, 10);
    m->init();
    mis().erase("last_update_quest_date");
    mis()["day_create_weekly_quest"] = "066";  // 7 March
    mis().erase("date_create_weekly_quest");
    daily(0)["marker"] = true;
    m->checkActualQuest();
    EXPECT_EQ(mis()["last_update_quest_date"], "2026-03-10");
    EXPECT_EQ(mis()["date_create_weekly_quest"], "2026-03-07");
    EXPECT_TRUE(daily(0).contains("marker"));
    today = date(2027, 3, 10);
    m->checkActualQuest();
    EXPECT_FALSE(daily(0).contains("marker"));
    EXPECT_EQ(mis()["date_create_weekly_quest"], "2027-03-10") << "a year on: renewed";
}
