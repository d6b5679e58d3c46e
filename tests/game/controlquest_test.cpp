// Ether: gains per action and the quest booster, the unlock of each next egg kind in catalogue
// order, the bar's fraction and text, and the end of the threshold table.
#include "game/controlquest.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/constdata.h"
#include "game/controlbooster.h"
#include "game/controlegg.h"
#include "game/controlslots.h"
#include "game/interface.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/stategrid.h"
#include "game/widgets/controlwidget.h"
#include "support/grid_fixture.h"
#include "support/hud_fixture.h"

using namespace ql;
using json = nlohmann::json;

namespace {

// The ether on the real HUD, with the real shop taking the unlocks, the real eggs on the meadow's
// grid taking the dropped egg and the real boosters.
class Ether : public hudt::Hud {
protected:
    void SetUp() override {
        hudt::Hud::SetUp();
        auto& r = reg.registry();
        r.controlquest = questModule;
        r.controlbooster = boosters;
        r.controlslots = std::make_shared<controlslots>();
        grid = testsupport::installGrid();
        r.controlegg = eggs;
        r.analyticsLog.recorder = [this](const std::string& n, const json&) {
            logged.push_back(n);
        };
        quest.init();
        build();
        // The real window registry, with the real shop, in place of the HUD's recording one.
        r.controlwidget = std::make_shared<controlwidget>();
        r.controlwidget->init({sheets, front});
        hub.events.clear();  // what the HUD's build sent
    }
    ql::constdata& cd() { return *catalogue; }
    void setEther(double v) { settings["forceegg"]["ether"] = v; }
    void own(const std::string& key) {
        ownedBefore.insert(key);
        stock(key, true);
    }
    // Owns the first n "open" eggs.
    void ownOpen(int n) {
        int k = 0;
        for (const auto& row : cd().eggs)
            if (row.type == "open" && k++ < n) own(row.name);
    }
    // The "open" kinds the shop made the player's, in catalogue order.
    std::vector<std::string> opened() {
        std::vector<std::string> out;
        for (const auto& row : cd().eggs)
            if (row.type == "open" && !ownedBefore.count(row.name) && cd().owned(row.name))
                out.push_back(row.name);
        return out;
    }
    // The buddy kinds of the eggs on the meadow.
    std::vector<std::string> dropped() const {
        std::vector<std::string> out;
        for (const auto& egg : eggs->listeggs) out.push_back(egg->params.value("egg", "?"));
        return out;
    }
    // The HUD's bar: the part of it filled.
    double bar() const { return hud->progress->top->width() / hud->progress->size; }
    const ql::hudCounter& level() const { return *hud->inter_menu->egg; }

    std::shared_ptr<controlquest> questModule = std::make_shared<controlquest>();
    controlquest& quest = *questModule;
    // The boosters, whose running super-finder multiplies the gains.
    std::shared_ptr<controlbooster> boosters = std::make_shared<controlbooster>();
    std::shared_ptr<controlegg> eggs = std::make_shared<controlegg>();
    std::shared_ptr<stategrid> grid;
    std::set<std::string> ownedBefore{"egg_1a"};
    std::vector<std::string> logged;
};

TEST_F(Ether, ReachingTheThresholdUnlocksTheNextEggAndDropsTheExcess) {
    EXPECT_EQ(settings["forceegg"], (json{{"ether", 0}}));
    EXPECT_EQ(level().text->text(), "lvl. 1");
    EXPECT_EQ(level().icon->name, "egg_1c_mini");
    setEther(75);
    quest.appendEther(etherAction::mini_block(1));
    EXPECT_EQ(opened(), std::vector<std::string>{"egg_1c"});
    EXPECT_EQ(dropped(), std::vector<std::string>{*cd().eggToName("egg_1c")});
    EXPECT_EQ(hub.names(), std::vector<std::string>{"game: unlock pip egg_1c"});
    EXPECT_TRUE(logged.empty());  // egg_1c is no achievement unlock
    EXPECT_EQ(quest.ether(), 0);
    EXPECT_EQ(quest.threshold(), 350);
    EXPECT_EQ(quest.getString(), "0/350");
    EXPECT_EQ(level().text->text(), "lvl. 2") << "the HUD's level and egg icon redrawn";
    EXPECT_EQ(level().icon->name, "egg_1b_mini");
    EXPECT_EQ(bar(), 0);
    EXPECT_EQ(hud->progress->count->text(), "0/350");
    EXPECT_EQ(quest.getIconName(), "egg_1b_mini");
}

TEST_F(Ether, ThresholdsUnlockTheEggsInCatalogueOrderOneAtATime) {
    std::vector<std::string> order;
    for (const auto& row : cd().eggs)
        if (row.type == "open" && row.name != "egg_1a") order.push_back(row.name);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const double t = quest.threshold();
        EXPECT_EQ(t, controlquest::level_ether[i]) << i;
        quest.appendEther(std::nullopt, t * 5);  // far past it: still one egg
        ASSERT_EQ(opened().size(), i + 1);
        EXPECT_EQ(opened().back(), order[i]);
    }
    EXPECT_EQ(logged.size(), order.size() - 1);
    EXPECT_EQ(cd().difficulty_level_from_progress, 6);
    // Every kind joined: the finished state.
    EXPECT_TRUE(quest.last());
    quest.appendEther(std::nullopt, 1e9);
    EXPECT_EQ(opened().size(), order.size());
    EXPECT_EQ(quest.getProcent(), 0);
    EXPECT_EQ(quest.getIconName(), "last_egg_small");
    EXPECT_EQ(quest.getString(),
              controlquest::plain(1e9) + "/" + controlquest::plain(controlquest::level_ether[15]));
}

TEST_F(Ether, GainsPerActionWithTheQuestBooster) {
    struct Case {
        const char* action;
        double booster;
        double gain;
    };
    ownOpen(2);  // threshold 350, nothing unlocks below it
    // A second food kind just bought: 5 + 5 x 2.
    own("food_1");
    own("food_2");
    for (const Case& c :
         {Case{"level_up", 1, 5}, Case{"level_up", 3, 15}, Case{"mini_block_2", 1, 20},
          Case{"mini_block_3", 3, 90}, Case{"grow_tree", 1, 10}, Case{"big_blocker", 1, 50},
          Case{"open_food", 1, 15}, Case{"open_cloth", 3, 0}, Case{"no_such_action", 3, 0}}) {
        setEther(0);
        boosters->quest_booster = static_cast<int>(c.booster);
        quest.appendEther(std::string(c.action));
        EXPECT_EQ(quest.ether(), c.gain) << c.action << " x" << c.booster;
    }
    setEther(0);
    boosters->quest_booster = 3;
    quest.appendEther(std::nullopt, 7);  // a flight's share is never multiplied
    EXPECT_EQ(quest.ether(), 7);
}

// An ether flight: its whole amount waits in the record from the launch, so a save keeps it, and
// each landing moves its part to the bar (unlocking as any gain does); a token with nothing left
// waiting adds nothing.
TEST_F(Ether, EtherInFlightWaitsInTheRecordUntilItLands) {
    setEther(60);
    quest.holdEther(30);
    EXPECT_EQ(settings["forceegg"], (json{{"ether", 60}, {"inflight", 30}}));
    EXPECT_EQ(quest.getString(), "60/80") << "the bar shows what has landed";
    quest.landEther(10);
    EXPECT_EQ(quest.ether(), 70);
    EXPECT_EQ(quest.etherInFlight(), 20);
    EXPECT_DOUBLE_EQ(bar(), 70.0 / 80);
    EXPECT_EQ(hud->progress->count->text(), "70/80");
    quest.landEther(10);  // the threshold: the next egg joins, as with any gain
    EXPECT_EQ(opened(), std::vector<std::string>{"egg_1c"});
    quest.landEther(10);
    EXPECT_EQ(quest.ether(), 10);
    EXPECT_FALSE(settings["forceegg"].contains("inflight"));
    quest.landEther(10);
    EXPECT_EQ(quest.ether(), 10) << "nothing waits: nothing lands twice";
    quest.holdEther(0);
    quest.holdEther(-5);
    EXPECT_FALSE(settings["forceegg"].contains("inflight"));
}

// Ether still in flight when the game stopped is credited at the next start; a damaged amount is
// dropped, and a record without one loads as before.
TEST_F(Ether, EtherInFlightAtTheLastStopIsCreditedAtInit) {
    struct Case {
        json record, want;
    } cases[] = {
        {{{"ether", 12}, {"inflight", 30}}, {{"ether", 42}}},
        {{{"ether", 12}}, {{"ether", 12}}},
        {{{"ether", 12}, {"inflight", "lots"}}, {{"ether", 12}}},
        {{{"ether", 12}, {"inflight", -30}}, {{"ether", 12}}},
        {{{"inflight", 5}}, {{"ether", 5}}},
    };
    for (const auto& c : cases) {
        settings["forceegg"] = c.record;
        quest.init();
        EXPECT_EQ(settings["forceegg"], c.want) << c.record.dump();
    }
}

TEST_F(Ether, TheCalendarDayAddsAQuarterOfTheThreshold) {
    ownOpen(2);
    quest.appendEtherDailyReward(0.9);
    EXPECT_EQ(quest.getString(), "87.5/350");
    EXPECT_DOUBLE_EQ(quest.getProcent(), 0.25);
    EXPECT_DOUBLE_EQ(bar(), 0.25);
}

TEST_F(Ether, PastTheTableTheLastThresholdShowsAndNothingUnlocks) {
    // A catalogue with more "open" kinds than the table has levels.
    for (int i = 0; i < 12; ++i) {
        EggRow row = cd().eggs.front();
        row.name = "egg_extra_" + std::to_string(i);
        cd().eggs.insert(cd().eggs.begin() + 15, row);
    }
    ownOpen(24);
    ASSERT_EQ(cd().getLevel(), 24);
    EXPECT_EQ(quest.threshold(), 2400000);
    eng::ScopedLogCapture log;
    quest.appendEther(std::nullopt, 3000000);
    quest.appendEther(std::nullopt, 1);
    const auto lines = log.lines();
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(quest.ether(), 3000001);  // kept, not lost
    EXPECT_EQ(quest.getString(), "3000001/2400000");
    int past = 0;
    for (const auto& l : lines) past += l.find("past the ether table") != std::string::npos;
    EXPECT_EQ(past, 1);
}

TEST_F(Ether, AKindObtainedAnotherWayEndsTheProgressWithoutAnUnlock) {
    ownOpen(15);
    settings["forceegg"] = {{"ether", 2000}};
    quest.appendEther(std::nullopt, 20000);
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(quest.last());
    EXPECT_EQ(quest.ether(), 0);
}

TEST(EtherText, NumbersArePlainDecimals) {
    EXPECT_EQ(controlquest::plain(20), "20");
    EXPECT_EQ(controlquest::plain(87.5), "87.5");
    EXPECT_EQ(controlquest::plain(0), "0");
    EXPECT_EQ(controlquest::plain(2400000), "2400000");
}

}  // namespace
