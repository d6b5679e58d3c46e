#include "game/src/achievement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/constdata.h"
#include "game/ql.h"
#include "game/reach.h"
#include "support/hud_fixture.h"

namespace {

using eng::Json;

// The achievements over the real HUD: the title shows in the achievements button's bubble and
// the badge stands on that button.
class Achievements : public hudt::Hud {
protected:
    void SetUp() override {
        hudt::Hud::SetUp();
        // The catalogue titles each level of a track by its id and number.
        for (const auto& id : ql::achievement::trackIds()) {
            Json titles = Json::array();
            for (int level = 1; level <= 5; ++level)
                titles.push_back(id + " " + std::to_string(level));
            catalogue->text["achievment"][id]["titles"]["en"] = titles;
        }
        // The game's settings record, which the achievements keep theirs in.
        settings["layer"] = {{"tree_count", 3}};
        settings["achievement"] = {
            {"vip", Json::object()}, {"store", Json::object()}, {"game", Json::object()}};
        build();
        ASSERT_TRUE(hud->ahievment);
        ach.init();
    }
    void report(const std::string& id, double value) {
        ach.checkActiveAchievement({{"id", id}, {"value", value}});
    }
    Json& track(const std::string& id) { return settings["achievement"][id]; }

    // The texts of the bubble the achievements button shows, joined by "|"; "" when none shows.
    std::string bubble() const {
        for (const auto& b : hud->bubbles)
            if (b->state && b->p.lock() == hud->ahievment) return texts(*b->group);
        return "";
    }
    static std::string texts(const eng::DisplayObject& o) {
        if (auto* t = dynamic_cast<const eng::Text*>(&o)) return t->text();
        std::string out;
        if (auto* g = dynamic_cast<const eng::Group*>(&o))
            for (const auto& c : g->children())
                if (auto s = texts(*c); !s.empty()) out += (out.empty() ? "" : "|") + s;
        return out;
    }
    // The badges standing on the achievements button.
    int badges() const {
        int n = 0;
        for (const auto& a : hud->alarms) n += !a->isFree() && a->p.lock() == hud->ahievment;
        return n;
    }
    // The bubble and the badge taken off and gone, so the next ones can be seen.
    void clearSigns() {
        for (const auto& b : hud->bubbles)
            if (b->state) b->hide();
        hud->hideAlarm(hud->ahievment);
        e.runFor(200);
        ASSERT_EQ(bubble(), "");
        ASSERT_EQ(badges(), 0);
    }

    ql::achievement ach;
};

}  // namespace

// Every track, level by level: the goal met records where, shows the title once and badges the
// button; only a claim moves the level on, and after level 5 nothing is claimable.
TEST_F(Achievements, EveryTrackReachesEachOfItsFiveLevels) {
    ASSERT_EQ(ql::achievement::trackIds().size(), 10u);
    for (const auto& id : ql::achievement::trackIds()) {
        SCOPED_TRACE(id);
        EXPECT_EQ(track(id), (Json{{"value", 0}, {"level", 1}})) << "made at load";
        double total = 0;
        for (int level = 1; level <= 5; ++level) {
            const auto* rec = ql::achievement::levelRecord(id, level);
            ASSERT_TRUE(rec);
            clearSigns();
            report(id, rec->value_n - 1 - total);
            total = rec->value_n - 1;
            EXPECT_FALSE(ach.claimable(id)) << "one short of level " << level;
            EXPECT_EQ(bubble(), "");
            EXPECT_EQ(hud->bubblesWaiting(), 0u);
            EXPECT_EQ(badges(), 0);
            settings["layer"]["tree_count"] = 10 + level;
            report(id, 1);
            total += 1;
            EXPECT_TRUE(ach.claimable(id));
            const std::string title = "\u00ab" + id + " " + std::to_string(level) + "\u00bb";
            EXPECT_EQ(bubble(), "Achievement unlocked!|" + title);
            EXPECT_EQ(badges(), 1);
            const Json& first = settings["achievement"]["game"][id + "_" + std::to_string(level)];
            EXPECT_EQ(first, (Json{{"id", id}, {"level", level}, {"tree_number", 11 + level}}));
            hud->hideAlarm(hud->ahievment);
            e.runFor(200);
            ASSERT_EQ(badges(), 0);
            report(id, 1);  // more: the badge again, no second title, the record stays
            total += 1;
            EXPECT_EQ(bubble(), "Achievement unlocked!|" + title);
            EXPECT_EQ(hud->bubblesWaiting(), 0u);
            EXPECT_EQ(badges(), 1);
            EXPECT_EQ(first["tree_number"], 11 + level);
            EXPECT_EQ(ach.level(id), level) << "reports never claim";
            ach.complete(id);
            EXPECT_EQ(ach.level(id), level + 1);
        }
        EXPECT_EQ(ach.value(id), total);
        EXPECT_FALSE(ach.claimable(id));
        ach.complete(id);
        EXPECT_EQ(ach.level(id), 6) << "no level beyond the fifth";
        clearSigns();
        report(id, 1e9);
        EXPECT_EQ(badges(), 0);
    }
}

TEST_F(Achievements, TheGoalTableAndItsRewards) {
    const auto& drum = ql::achievement::static_().at("touch_drum");
    ASSERT_EQ(drum[0].reward.size(), 1u) << "the first drum level pays rubies only";
    for (int i = 1; i < 5; ++i) {
        ASSERT_EQ(drum[i].reward.size(), 2u);
        EXPECT_EQ(drum[i].reward[1].type, ql::AchievementReward::Type::Style);
        EXPECT_EQ(drum[i].reward[1].level, i + 1);
    }
    const int rubies[] = {3, 5, 10, 25, 50};
    for (const auto& [id, levels] : ql::achievement::static_())
        for (int i = 0; i < 5; ++i) EXPECT_EQ(levels[i].reward[0].count, rubies[i]) << id;
    // Five grown trees at 20 each reach the first distance level.
    for (int tree = 0; tree < 4; ++tree) report("distance", 20);
    EXPECT_FALSE(ach.claimable("distance"));
    report("distance", 20);
    EXPECT_TRUE(ach.claimable("distance"));
}

// A claim whose next goal is already met leaves the track claimable; its first-reach record
// comes with the next report.
TEST_F(Achievements, AClaimPastTheNextGoalStaysClaimable) {
    report("pass_zones", 7);
    ach.complete("pass_zones");
    EXPECT_TRUE(ach.claimable("pass_zones"));
    EXPECT_FALSE(settings["achievement"]["game"].contains("pass_zones_2"));
    report("pass_zones", 1);
    EXPECT_TRUE(settings["achievement"]["game"].contains("pass_zones_2"));
    clearSigns();
    ach.checkCompleteAchievement();
    EXPECT_EQ(badges(), 1);
}

TEST_F(Achievements, ReportsThatCountForNothing) {
    clearSigns();
    report("no_such_track", 5);
    ach.checkActiveAchievement(Json::array());
    ach.checkActiveAchievement({{"id", "daily"}});
    ach.checkActiveAchievement({{"id", "daily"}, {"value", "many"}});
    ach.checkCompleteAchievement();
    EXPECT_EQ(badges(), 0);
    EXPECT_EQ(bubble(), "");
    EXPECT_FALSE(settings["achievement"].contains("no_such_track"));
    EXPECT_EQ(ach.value("daily"), 0);

    ql::achievement before;  // not loaded yet: nothing is counted
    before.checkActiveAchievement({{"id", "daily"}, {"value", 5}});
    EXPECT_EQ(ach.value("daily"), 0);
}

// Damaged saves: a level above 6 is held to 6, a record of the wrong type starts again, wrong
// fields are logged and replaced; good records are kept as they are.
TEST_F(Achievements, LoadingRepairsWhatCannotBeRead) {
    eng::ScopedLogCapture log;
    settings["achievement"] = {{"grow_buddys", {{"value", 42}, {"level", 9}}},
                               {"distance", "far"},
                               {"daily", {{"value", "12"}, {"level", "x"}}},
                               {"touch_drum", {{"value", 600}, {"level", 2}, {"style", 2}}},
                               {"game", 5}};
    ach.init();
    EXPECT_EQ(track("grow_buddys"), (Json{{"value", 42}, {"level", 6}}));
    EXPECT_EQ(track("distance"), (Json{{"value", 0}, {"level", 1}}));
    EXPECT_EQ(track("daily"), (Json{{"value", 12.0}, {"level", 1}}));
    EXPECT_EQ(track("touch_drum"), (Json{{"value", 600}, {"level", 2}, {"style", 2}}));
    EXPECT_EQ(track("weekly"), (Json{{"value", 0}, {"level", 1}}));
    EXPECT_EQ(settings["achievement"]["game"], Json::object());
    EXPECT_TRUE(log.contains("achievement: the progress of \"distance\" was \"far\""));
    EXPECT_TRUE(log.contains("achievement: the level of \"daily\" was \"x\""));
}

// The mark of a zone stands by its earliest record, moved into positions 3 to 7.
TEST_F(Achievements, TheWorldMapMarkOfAZone) {
    EXPECT_FALSE(ach.getDataFromNumberFone(1));
    struct Case {
        int tree, zone, point;
    };
    for (const Case c : {Case{4, 1, 6}, Case{6, 1, 7}, Case{7, 1, 7}, Case{8, 2, 12},
                         Case{9, 2, 12}, Case{10, 2, 12}, Case{16, 2, 16}, Case{17, 3, 21}}) {
        SCOPED_TRACE(c.tree);
        settings["achievement"]["game"] = {
            {"daily_1", {{"id", "daily"}, {"level", 1}, {"tree_number", c.tree}}}};
        auto zone = ach.getDataFromNumberFone(c.zone);
        ASSERT_TRUE(zone);
        EXPECT_EQ(zone->tree, c.point);
        EXPECT_FALSE(ach.getDataFromNumberFone(c.zone + 1));
    }
    settings["achievement"]["game"] = {
        {"daily_1", {{"id", "daily"}, {"level", 1}, {"tree_number", 13}}},
        {"weekly_1", {{"id", "weekly"}, {"level", 1}, {"tree_number", 11}}},
        {"weekly_2", {{"id", "weekly"}, {"level", 2}, {"tree_number", 15}}},
        {"broken", "x"},
        {"scavenge_1", {{"id", "scavenge"}, {"level", 1}, {"tree_number", 4}}}};
    auto zone = ach.getDataFromNumberFone(2);
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->list.size(), 3u);
    EXPECT_EQ(zone->tree, 13) << "by tree 11, point 13";
}
