#include <gtest/gtest.h>

#include "game/imghelper_text.h"
#include "game/src/bubble.h"
#include "game/src/forest_mining.h"
#include "game/statepanel.h"
#include "support/forest_fixture.h"

using namespace ql;
using foresttest::json;

namespace {

class ForestHouses : public foresttest::Forest {
protected:
    void SetUp() override {
        Forest::SetUp();
        root = eng::newGroup(&e.stage());
        panel = std::make_shared<statepanel>(services());
    }
    void init() {
        panel->init({.sheets = sceneSheets, .group = root.get(), .scrollGroup = nullptr});
    }
    // A house of that type's colour with `pips` pips, its cycle at `second`.
    void saveHouse(const std::string& pipType, int pips, std::optional<int> second) {
        const std::string color = cd.findPokType(pipType)->color;
        settings["buddy_to_tree"][color] = {{"used", 0}, {"noused", pips}};
        if (second) settings["buddy_to_tree"][color]["second"] = *second;
        settings["buddy_house"].push_back(
            {{"color", color}, {"type", int(settings["buddy_house"].size() % 2) + 1}});
    }
    ForestHouse& house(const std::string& pipType) {
        return *panel->homes.at(cd.findPokType(pipType)->color);
    }
    json& rec(const std::string& pipType) {
        return settings["buddy_to_tree"][cd.findPokType(pipType)->color];
    }

    std::shared_ptr<eng::Group> root;
    std::shared_ptr<statepanel> panel;
};

}  // namespace

TEST_F(ForestHouses, NewHousesAlternateTypesAndJoinTheRowLeftwards) {
    // The registry's forest finds, one find waiting: each new house moves it one spot left.
    auto finds = std::make_shared<forest_mining>();
    reg.registry().forest_mining = finds;
    settings["forest_mining"] = {{"time", 0},
                                 {"list", {{{"x", 2000}, {"y", 100}, {"type", "ruby"}}}}};
    init();
    panel->addPok("orange");
    panel->addPok("green");
    panel->addPok("orange");
    panel->addPok("red");
    const json& list = settings["buddy_house"];
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], json({{"color", "orange"}, {"type", 1}}));
    EXPECT_EQ(list[1], json({{"color", "green"}, {"type", 2}}));
    EXPECT_EQ(list[2], json({{"color", "red"}, {"type", 1}}));
    EXPECT_EQ(house("pok1").count, 2);
    EXPECT_EQ(rec("pok1")["noused"], 2);
    EXPECT_EQ(house("pok1").x, 0);
    EXPECT_EQ(house("pok3").x, -330);
    EXPECT_EQ(house("pok6").x, -660);
    EXPECT_EQ(settings["forest_mining"]["list"][0]["x"], 2000 - 3 * forest_mining::W)
        << "each new house tells the forest finds";
    EXPECT_EQ(house("pok3").kust->y, house("pok3").tree->y - house("pok3").tree->height() + 26);
}

TEST_F(ForestHouses, FloorsGrowAt40And100And180Pips) {
    saveHouse("pok1", 38, 0);
    saveHouse("pok2", 150, 0);
    init();
    EXPECT_EQ(house("pok2").floors, 3) << "rebuilt at scene start with 150 pips";
    EXPECT_EQ(house("pok2").floorPictures.size(), 3u);
    ForestHouse& h = house("pok1");
    panel->addPok("orange");  // the 39th
    EXPECT_EQ(h.floors, 1);
    panel->addPok("orange");  // the 40th
    EXPECT_EQ(h.floors, 2);
    ASSERT_EQ(h.floorPictures.size(), 2u);
    EXPECT_EQ(h.floorPictures[1]->y, -84);
    EXPECT_EQ(h.floorPictures[1]->indexInParent(), 0) << "a new floor stands behind";
    EXPECT_EQ(h.countText->text(), "40");
    // The floors' bottom lies 55 below the top of the tree.
    const auto hb = h.housegroup->localBounds();
    EXPECT_DOUBLE_EQ(h.housegroup->y + hb.yMax, -h.tree->height() + 55);
}

TEST_F(ForestHouses, ACandyHouseShowsItsRateAndPaysTheCycleTimesItsPips) {
    // pok1: a 120 s cycle at 500 a minute; 10 pips at egg level 1.
    saveHouse("pok1", 10, 0);
    init();
    ForestHouse& h = house("pok1");
    EXPECT_EQ(h.amount->text(), "5000");
    EXPECT_EQ(h.suffix->text(), "min");
    EXPECT_EQ(h.bubbleFruits->type_reward, "candy");
    rec("pok1")["second"] = 60;
    e.step(500);
    EXPECT_EQ(h.bubbleFruits->content->text(), "5000");
    rec("pok1")["second"] = 500;  // counted past the cycle while it had no house
    e.step(500);
    EXPECT_EQ(rec("pok1")["second"], 120) << "below egg level 20 the bubble waits full";
    EXPECT_EQ(h.bubbleFruits->content->text(), "10a");  // the short form
    auto tap = tapOf(&h);
    ASSERT_TRUE(tap);
    tap();
    // The candy flights claim the whole amount at once, in five pieces (five digits) that leave
    // from above the house.
    EXPECT_EQ(claimedSince("0"), "10000");
    EXPECT_EQ(rec("pok1")["second"], 0);
    EXPECT_EQ(events(), std::vector<std::string>{"forest: get candy from home"});
    expectCandiesLeaveFrom(h.localToContent(0, -160), 5);
    // A tap pays at any fill: 30 s of the cycle.
    rec("pok1")["second"] = 30;
    const std::string held = money->candiesInFlight;
    tap();
    EXPECT_EQ(claimedSince(held), "2500");
    // A raised egg level shows at once on the plate.
    settings["levels_egg"]["pok1"] = 6;  // factor 2
    panel->addLevel("orange");
    EXPECT_EQ(h.amount->text(), "10a");
}

TEST_F(ForestHouses, FromEggLevel20ACandyHouseEmptiesItselfWhenFull) {
    saveHouse("pok1", 1, 0);
    saveHouse("pok2", 1, 0);
    settings["levels_egg"] = {{"pok1", 19}, {"pok2", 20}};
    init();
    rec("pok1")["second"] = 120;
    rec("pok2")["second"] = 300;
    e.step(500);
    EXPECT_EQ(rec("pok1")["second"], 120);
    EXPECT_EQ(rec("pok2")["second"], 0);
    // pok2 at level 20: 1000 x (1 + 0.2 x 19) = 4800 a minute, 5 minutes, one pip.
    EXPECT_EQ(claimedSince("0"), "24000");
    EXPECT_EQ(candyStarts().size(), 5u) << "one claim of five digits";
}

TEST_F(ForestHouses, AHouseOfAnotherKindPaysOneRewardPerPipOnATapAfterAFullCycle) {
    // pokvip2 pays "exp" on a 172800 s cycle.
    saveHouse("pokvip2", 3, 100);
    init();
    ForestHouse& h = house("pokvip2");
    EXPECT_EQ(h.amount->text(), "200");
    EXPECT_EQ(h.suffix->text(), " each pip");
    e.step(500);
    EXPECT_EQ(h.bubbleFruits->content->text(), "47:58:20");
    tapOf (&h)();
    e.step(1000);
    EXPECT_TRUE(heldEther->calls.empty()) << "a tap before the cycle is full does nothing";
    rec("pokvip2")["second"] = 200000;
    e.step(500);
    EXPECT_EQ(rec("pokvip2")["second"], 172800);
    EXPECT_EQ(h.bubbleFruits->content->text(), "Take it!");
    tapOf (&h)();
    EXPECT_EQ(rec("pokvip2")["second"], 0);
    // Each pip's ether (pokvip2's 200) is held in the claim's frame, so no save holds the claim
    // without it.
    EXPECT_EQ(heldEther->calls, std::vector<std::string>(3, "ether hold 200"));
    EXPECT_TRUE(candyStarts().empty());
    EXPECT_EQ(claimedSince("0"), "0");
}

// A picture reward per pip: all credited in the claim's frame, the pictures leaving from above
// the house 200 ms after each other.
TEST_F(ForestHouses, AHouseOfPictureRewardsSendsOnePicturePerPip200msApart) {
    saveHouse("pokfree1", 3, 172800);  // "skip_time"
    init();
    ForestHouse& h = house("pokfree1");
    e.step(500);
    tapOf (&h)();
    EXPECT_EQ(rec("pokfree1")["second"], 0);
    EXPECT_EQ(creditedBoosters, std::vector<std::string>(3, "skip_time"));
    const auto from = h.localToContent(0, -240);
    ASSERT_EQ(treeRewards->flights.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& f = *treeRewards->flights[std::size_t(i)];
        EXPECT_DOUBLE_EQ(f.delayMs, 200.0 * (i + 1));
        // Its first frame's point, one step along the curve from the house.
        ASSERT_FALSE(f.path.empty());
        EXPECT_NEAR(f.path.front().x, from.x, 50);
        EXPECT_NEAR(f.path.front().y, from.y, 50);
    }
    EXPECT_TRUE(candyStarts().empty());
}

TEST_F(ForestHouses, AHouseWithoutACycleShowsNothingAndPaysNothing) {
    saveHouse("pok1", 5, std::nullopt);
    init();
    ForestHouse& h = house("pok1");
    e.step(500);
    EXPECT_EQ(h.bubbleFruits->content->text(), "");
    tapOf (&h)();
    EXPECT_TRUE(candyStarts().empty());
    EXPECT_EQ(claimedSince("0"), "0");
    EXPECT_TRUE(events().empty());
}

TEST_F(ForestHouses, TheRowFollowsTheTreeCountAndHidesHousesBeyondTheFieldsEnd) {
    settings["layer"]["tree_count"] = 12;
    saveHouse("pok1", 1, 0);
    saveHouse("pok2", 1, 0);
    init();
    // Row x = 12 x 257 - 2670 = 414: the first house at 414, the second at 84.
    EXPECT_EQ(panel->group->x, 414);
    EXPECT_TRUE(house("pok1").isVisible);
    EXPECT_FALSE(house("pok2").isVisible);
    settings["layer"]["tree_count"] = 14;
    panel->setPosition();
    EXPECT_TRUE(house("pok2").isVisible);
}

TEST_F(ForestHouses, RecordsAndTheCatalogueHelpers) {
    EXPECT_EQ(panel->getPipsCount("blue"), 0);
    EXPECT_EQ(settings["buddy_to_tree"]["blue"], json({{"used", 0}, {"noused", 0}, {"second", 0}}));
    settings["buddy_to_tree"]["red"] = {{"used", 2}, {"noused", 5}, {"second", 17}};
    panel->initBuddy("red");
    EXPECT_EQ(settings["buddy_to_tree"]["red"]["second"], 17) << "an existing record is kept";
    EXPECT_EQ(panel->getPipsCount("red"), 7);
    EXPECT_EQ(panel->getNameMiniPok("orange"), "egg_1a_menu");
    settings["buddy_to_tree"]["green"] = {{"used", -4}, {"noused", 3}};
    settings["buddy_to_tree"]["yellow"] = "damaged";
    panel->checkDataSettings();
    EXPECT_EQ(settings["buddy_to_tree"]["green"], json({{"used", 0}, {"noused", 3}}));
    EXPECT_EQ(settings["buddy_to_tree"]["yellow"], json({{"used", 0}, {"noused", 0}}));
    EXPECT_EQ(settings["buddy_to_tree"]["purple"], json({{"used", 0}, {"noused", 0}}));
    EXPECT_EQ(settings["buddy_to_tree"].size(), cd.pok_types.size());
}
