// Eggs: the default egg, hatching, payment of a placed egg, unlocked kinds and the zone change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/buddy/controlbuddy.h"
#include "game/constdata.h"
#include "game/controlegg.h"
#include "game/controlmoney.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_text.h"
#include "game/interface.h"
#include "game/modules.h"
#include "game/reach.h"
#include "support/grid_fixture.h"
#include "support/money_fixture.h"
#include "support/toolkit_fixture.h"

using nlohmann::json;

namespace {

class Eggs : public tkt::Screen {
protected:
    void SetUp() override {
        tkt::Screen::SetUp();
        reg.registry().constdata = std::make_shared<ql::constdata>(ql::ScreenMetrics{});
        money = testsupport::installMoney({{"candys", "5000"}});
        layer = eng::newGroup(&e.stage());
        // The buddy manager the eggs hatch into, on the meadow's layer.
        reg.registry().controlbuddy = buddies;
        buddies->init({.sheets = sheets, .group = layer});
        eggs = std::make_shared<ql::controlegg>();
    }
    // The buddies hatched, as "type@x,y" of where each stands.
    std::vector<std::string> hatched() const {
        std::vector<std::string> out;
        for (const auto& b : buddies->listbuddys) {
            const eng::Point at = b->position();
            out.push_back(b->params.name + "@" + std::to_string(int(at.x)) + "," +
                          std::to_string(int(at.y)));
        }
        return out;
    }
    std::shared_ptr<ql::controlmoney> money;
    std::shared_ptr<ql::controlegg> eggs;
    std::shared_ptr<ql::controlbuddy> buddies = std::make_shared<ql::controlbuddy>();
    eng::GroupPtr layer;
    // The game's settings record, where the eggs are saved.
    json& settings = ql::gameSettings() = json::object();
};

// The texts of a shown picture and its parts.
void textsOf(const eng::DisplayObject& o, std::vector<std::string>& out) {
    if (const auto* t = dynamic_cast<const ql::FontText*>(&o)) out.push_back(t->text());
    if (const auto* g = dynamic_cast<const eng::Group*>(&o))
        for (const auto& c : g->children())
            if (c) textsOf(*c, out);
}

TEST_F(Eggs, TheDefaultEggHatchesOnATap) {
    eggs->init(layer);
    EXPECT_EQ(settings["eggs"], json::parse(R"([{"x":16,"y":25,"egg":"pok1"}])"));
    ASSERT_EQ(eggs->listeggs.size(), 1u);
    auto egg = eggs->listeggs[0];
    ql::getPressButton(*egg->group)->onRelease({});
    EXPECT_EQ(hatched(), std::vector<std::string>{"pok1@288,450"});
    EXPECT_TRUE(eggs->listeggs.empty());
    EXPECT_TRUE(egg->group->removed());
    EXPECT_EQ(eggs->records(), json::array());
}

TEST_F(Eggs, PaymentOfAPlacedEgg) {
    settings["eggs"] = json::array();
    settings["consumable_eggs"] = {{"egg_u", 1}};
    eggs->init(layer);
    // Candies pay a priced egg.
    EXPECT_TRUE(eggs->purjase({{"name", "egg_1a"}, {"pok_type", "pok1"}, {"price", "1100"}}));
    EXPECT_EQ(money->candybobs.full, "3900");
    // An owned unique egg pays itself and its count goes.
    EXPECT_TRUE(eggs->purjase({{"name", "egg_u"}, {"pok_type", "pok1"}}));
    EXPECT_FALSE(settings["consumable_eggs"].contains("egg_u"));
    // Neither a price nor an owned count: refused, nothing placed.
    eng::ScopedLogCapture log;
    EXPECT_FALSE(eggs->purjase({{"name", "egg_u"}, {"pok_type", "pok1"}}));
    EXPECT_FALSE(eggs->purjase({{"name", "egg_1a"}, {"pok_type", "pok1"}, {"price", "9999"}}));
    EXPECT_EQ(eggs->listeggs.size(), 2u);
    EXPECT_EQ(money->candybobs.full, "3900");
}

TEST_F(Eggs, AnUnknownEggIdOrTypeIsSkipped) {
    settings["eggs"] = json::parse(R"([{"x":1,"y":2,"egg":"nobody"},{"x":1,"y":2,"egg":"pok1"}])");
    eng::ScopedLogCapture log;
    testsupport::installGrid();
    eggs->init(layer);
    EXPECT_EQ(eggs->listeggs.size(), 1u);
    EXPECT_FALSE(eggs->fell_out_egg("egg_none", 300, 400));
    EXPECT_FALSE(eggs->purjase({{"name", "x"}, {"pok_type", "nobody"}, {"price", "1"}}));
    EXPECT_TRUE(eggs->fell_out_egg("egg_1a", 300, 400));
    EXPECT_EQ(eggs->listeggs.size(), 2u);
}

// The egg moves to a random free cell: here the grid's only one.
TEST_F(Eggs, AfterABlinkTheRecordFollowsTheEgg) {
    auto grid = testsupport::installGrid();
    grid->valid_cell = {testsupport::cellId(*grid, 7, 9)};
    eggs->init(layer);
    eggs->blink_eggs();
    EXPECT_EQ(eggs->records(), json::parse(R"([{"x":7,"y":9,"egg":"pok1"}])"));
    EXPECT_DOUBLE_EQ(eggs->listeggs[0]->group->x, grid->getPosition(7, 9).x);
    EXPECT_DOUBLE_EQ(eggs->listeggs[0]->group->y, grid->getPosition(7, 9).y);
}

// Tapped egg items go to the eight fixed cells in turn, after the one drawn at the start, and
// wrap after the eighth. Buddies and eggs together are capped: the tenth is refused with the
// meadow-full text, the strips close and nothing is paid.
TEST_F(Eggs, TappedEggsTakeTheFixedCellsInTurnUpToTheCap) {
    // The real HUD, with its egg strip open.
    reg.registry().modules = std::make_shared<ql::modules>();  // the text plate's maker
    auto hud = std::make_shared<ql::interface>();
    reg.registry().interface = hud;
    hud->init({.sheets = sheets, .group = eng::newGroup(&e.stage())});
    auto strip = hud->strip("eggs");
    ASSERT_TRUE(strip);
    strip->isVisible = true;
    settings["eggs"] = json::array();
    eggs->init(layer);
    eggs->current_pos = 7;
    const json item = {{"name", "egg_1a"}, {"pok_type", "pok1"}, {"price", "10"}};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(eggs->purjase(item));
    EXPECT_EQ(eggs->records(), json::parse(R"([{"x":24,"y":28,"egg":"pok1"},
        {"x":10,"y":4,"egg":"pok1"},{"x":24,"y":12,"egg":"pok1"}])"));

    // 7 buddies and 3 eggs fill the meadow.
    for (int i = 0; i < 7; ++i) buddies->listbuddys.push_back(std::make_shared<ql::buddy>());
    ASSERT_TRUE(hud->paneltext && hud->paneltext->state());
    EXPECT_FALSE(eggs->purjase(item));
    ASSERT_TRUE(hud->paneltext->object) << "the meadow-full text";
    std::vector<std::string> texts;
    textsOf(*hud->paneltext->object, texts);
    const std::string full = ql::R().constdata->getText({"maxBird"});
    ASSERT_FALSE(full.empty());
    std::string shown;  // the plate writes each line apart
    for (const auto& t : texts) shown += (shown.empty() ? "" : "\n") + t;
    EXPECT_EQ(shown, full);
    EXPECT_FALSE(strip->isVisible) << "the strips close";
    EXPECT_EQ(eggs->listeggs.size(), 3u);
    EXPECT_EQ(money->candybobs.full, "4970");
}

}  // namespace

// An egg stands on its place: its picture's bottom centre on the egg's point, so what points at
// the egg from its point (the hint's hand, 60 above it) lands on the picture; and a touch there
// reaches the egg.
TEST_F(Eggs, AnEggsPictureStandsOnItsPointAndATouchAboveItReachesIt) {
    eggs->init(layer);
    ASSERT_EQ(eggs->listeggs.size(), 1u);
    const auto& egg = eggs->listeggs[0];
    ASSERT_TRUE(egg->item) << "the egg's picture";
    e.runFor(100);
    const eng::Bounds pic = egg->item->contentBounds();
    const eng::Point at = layer->localToContent(egg->group->x, egg->group->y);
    EXPECT_NEAR((pic.xMin + pic.xMax) / 2, at.x, 2) << "centred on its point";
    EXPECT_NEAR(pic.yMax, at.y, 2) << "standing on its point";
    bool reached = false;
    for (const auto& h : e.hitTest(at.x, at.y - 60))
        if (h->hasTouchListeners()) {
            reached = h.get() == egg->group.get();
            break;
        }
    EXPECT_TRUE(reached) << "a touch 60 above its point";
}
