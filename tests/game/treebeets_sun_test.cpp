#include "game/treebeets_sun.h"

#include <gtest/gtest.h>

#include "game/controlblocker.h"
#include "game/controlmoney.h"
#include "game/currencyconvertor.h"
#include "game/imghelper_buttons.h"
#include "game/interface.h"
#include "game/loaderscreen.h"
#include "game/treebeets.h"
#include "game/watchdog.h"
#include "support/field_fixture.h"
#include "support/recording_shop.h"

using ql::treebeets_sun;

namespace {

class SunTree : public fieldtest::Field {
protected:
    SunTree() {
        sheets = std::make_shared<ql::sheetList>(
            ih->collectSheets("res.common", ql::loaderscreen::sources()));
        reg.registry().loadsheets = sheets;
        tree = std::make_shared<ql::TreeLook>();
        e.stage().insert(tree);
        tree->params = {{"type", "s0"}, {"xp", 0}};
        // The price is paid from the registry's candy balance.
        reg.registry().controlmoney = money;
        // The end of growth pauses the real window queue and has the real big blocker flash.
        reg.registry().watchdog = queue;
        reg.registry().controlblocker = blocker;
        // The paid growth starts on the registry's real tree, whose sun tree this is; a player
        // short of candies is shown the real HUD's booster tab.
        reg.registry().treebeets = owner;
        sun = owner->sun = std::make_shared<treebeets_sun>();
        owner->loadGrowTree({{"xp", 0}, {"type", "s0"}, {"mainers", nlohmann::json::array()}});
        reg.registry().interface = hud;
        testsupport::installShop(shop, sheets, nullptr);
    }
    // The growth record of the registry's tree; null while it does not grow.
    nlohmann::json growth() const {
        if (!owner->treeImg) return nullptr;
        return owner->treeImg->params.value("growtree", nlohmann::json());
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& o : tree->objects) out.push_back(o->name);
        return out;
    }
    std::shared_ptr<ql::SunGift> gift() const {
        for (const auto& o : tree->objects)
            if (auto g = std::dynamic_pointer_cast<ql::SunGift>(o)) return g;
        return nullptr;
    }
    void pressBubble() {
        auto button = ql::getPressButton(*sun->bubble);
        ASSERT_TRUE(button);
        button->onRelease(eng::TouchEvent{});
    }

    std::shared_ptr<ql::sheetList> sheets;
    std::shared_ptr<ql::TreeLook> tree;
    std::shared_ptr<treebeets_sun> sun;
    void setBalance(long long candies) {
        money->candybobs = ql::currencyconvertor::create(std::to_string(candies));
    }
    long long balance() const { return std::stoll(money->candybobs.full); }

    std::shared_ptr<ql::controlmoney> money = std::make_shared<ql::controlmoney>();
    std::shared_ptr<ql::treebeets> owner = std::make_shared<ql::treebeets>();
    std::shared_ptr<ql::interface> hud = std::make_shared<ql::interface>();
    // The shop in the window registry, where the HUD finds it.
    std::shared_ptr<testsupport::RecordingShop> shop =
        std::make_shared<testsupport::RecordingShop>();
    // The shop's booster tab actions the HUD asked for.
    std::vector<std::string> boosterTabs() const {
        std::vector<std::string> out;
        for (const auto& [action, param] : shop->boosterActions) out.push_back(action);
        return out;
    }
    std::shared_ptr<ql::watchdog> queue = std::make_shared<ql::watchdog>();
    std::shared_ptr<ql::controlblocker> blocker = std::make_shared<ql::controlblocker>();
    // The blocker's fog lift starts with two white flashes over the stage.
    int flashes() {
        int n = 0;
        for (const auto& c : e.stage().children()) n += c->name == "blocker flash";
        return n;
    }
};

}  // namespace

TEST(SunTreePrice, GoesByZone) {
    const std::pair<int, const char*> cases[] = {
        {0, "20000"},   {9, "20000"},    {10, "250000"},    {18, "250000"},
        {19, "700000"}, {54, "3500000"}, {55, "100000000"}, {900, "100000000"}};
    for (auto [count, price] : cases)
        EXPECT_EQ(treebeets_sun::getPricePayTree(count), price) << count;
}

TEST_F(SunTree, StageEffectsGrowWithTheTree) {
    struct Stage {
        int xp;
        std::vector<std::string> objects;
        double scale;
        bool full;
    };
    const Stage stages[] = {{0, {}, 0, false},
                            {1, {"tree", "sun_gift"}, 1, false},
                            {2, {"tree", "sun_gift"}, 1.1, false},
                            {3, {"tree", "sun_gift"}, 1.2, false},
                            {4, {"tree_5", "sun_gift"}, 1.3, true}};
    std::shared_ptr<ql::SunGift> first;
    for (const auto& st : stages) {
        tree->params["xp"] = st.xp;
        sun->setOnEffect(*tree);
        EXPECT_EQ(names(), st.objects) << st.xp;
        if (st.objects.empty()) continue;
        auto g = gift();
        ASSERT_TRUE(g);
        if (!first) first = g;
        EXPECT_EQ(g, first) << "the sun gift stays from stage to stage";
        EXPECT_DOUBLE_EQ(g->xScale, st.scale);
        EXPECT_EQ(g->isFull, st.full);
        ASSERT_TRUE(g->anim && g->anim->skeleton);
        EXPECT_EQ(g->anim->skeleton->slotHidden("circle"), !st.full) << st.xp;
    }
    sun->setOffEffect(*tree);
    EXPECT_TRUE(tree->objects.empty());
    // A tree type without effects only loses what is left.
    tree->params = {{"type", "s1"}, {"xp", 4}};
    sun->setOnEffect(*tree);
    EXPECT_TRUE(tree->objects.empty());
}

TEST_F(SunTree, ThePayBubbleTakesThePriceOnceOrOpensTheShop) {
    setTreeCount(9);
    setBalance(19999);
    sun->drawPayBubble(*tree);
    ASSERT_TRUE(sun->bubble);
    EXPECT_EQ(sun->price, "20000");
    pressBubble();
    EXPECT_EQ(boosterTabs(), (std::vector<std::string>{"moveBot"}));
    EXPECT_TRUE(growth().is_null());
    EXPECT_EQ(balance(), 19999);
    ASSERT_TRUE(sun->bubble) << "the bubble stays without enough candies";

    e.runFor(5100);
    setBalance(20000);  // exactly the price is enough
    pressBubble();
    EXPECT_EQ(balance(), 0);
    // Five seconds of growth: one tick of 5 s.
    EXPECT_EQ(growth(), (nlohmann::json{{"curtime", 0}, {"exp", 1}, {"tick", 5}, {"time", 1}}));
    EXPECT_EQ(boosterTabs().size(), 1u);
    EXPECT_FALSE(sun->bubble);
}

TEST_F(SunTree, RepeatedPressesWithinFiveSecondsAreIgnored) {
    setBalance(100000);
    sun->drawPayBubble(*tree);
    auto button = ql::getPressButton(*sun->bubble);
    ASSERT_TRUE(button);
    button->onRelease(eng::TouchEvent{});
    ASSERT_FALSE(growth().is_null());
    ASSERT_TRUE(owner->treeImg->frameListener);
    const auto started = owner->treeImg->frameListener;
    button->onRelease(eng::TouchEvent{});
    EXPECT_EQ(balance(), 80000);
    EXPECT_EQ(owner->treeImg->frameListener, started) << "the growth started once";
}

TEST_F(SunTree, TheEndOfGrowthStartsTheSecondPhase) {
    settings()["blocker"] = {{"current_phase", 1}, {"healpoints", {3, 3}}};
    tree->params["xp"] = 4;
    sun->setOnEffect(*tree);
    EXPECT_FALSE(queue->state_pause);
    sun->endOfGrowth(*tree);
    EXPECT_TRUE(queue->state_pause);
    EXPECT_EQ(settings()["blocker"]["current_phase"], 2);
    ASSERT_TRUE(gift());
    EXPECT_TRUE(gift()->finalPlayed);
    // Touches are swallowed during the change of phase, for 3000 ms.
    ASSERT_GT(e.stage().numChildren(), 0);
    auto cover = e.stage().children().back();
    e.runFor(1400);
    EXPECT_EQ(flashes(), 0);
    e.runFor(200);
    EXPECT_EQ(flashes(), 2);
    EXPECT_FALSE(cover->removed());
    e.runFor(1500);
    EXPECT_TRUE(cover->removed());
}

// The price button stands on the board: centred on it, its top 9 below the board's top, so the
// board carries the price instead of showing blank with the button hanging off its corner.
TEST_F(SunTree, ThePayButtonStandsCentredOnTheBoard) {
    setTreeCount(9);
    sun->drawPayBubble(*tree);
    ASSERT_TRUE(sun->bubble && sun->bubbleButton);
    e.runFor(600);  // the bubble's pop-in
    std::shared_ptr<eng::DisplayObject> board;
    for (const auto& o : sun->bubble->children())
        if (o != sun->bubbleButton) board = o;
    ASSERT_TRUE(board) << "the bubble holds its board picture";
    const eng::Bounds b = board->contentBounds(), p = sun->bubbleButton->contentBounds();
    EXPECT_NEAR((p.xMin + p.xMax) / 2, (b.xMin + b.xMax) / 2, 1) << "centred on the board";
    EXPECT_NEAR(p.yMin - b.yMin, 9, 1.5) << "9 below the board's top";
}
