// The main scene's HUD and its fixed buttons, early in a game and late, as the game builds them:
// the layout audit (support/layout_audit.h) must find nothing it does not list as an exception.
// Every text and button of the fixed layers stands inside the screen, reads at 3:1 at least, lies
// over no other text and takes the touches where it is drawn. The pictures are written under the
// test folder's "layout-audit".
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "game/interface.h"
#include "game/src/achievement.h"
#include "game/treebeets.h"
#include "game/views/yasli.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_shop.h"
#include "support/grown_trees.h"
#include "support/layout_audit.h"

using namespace viewstest;

namespace {

struct Case {
    std::string name;  // the picture's name and the findings' window
    // Edits the save the scene starts from.
    std::function<void(eng::Json& settings)> save;
    // Played before the audit: the scene's first window (the VIP bonus) waits 5 s.
    int seconds = 4;
    bool growing = false;  // a tree grows on the current spot, with its countdown
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Later in a game: the tutorial done, twelve grown trees, a tree growing on the current spot with
// its skip-time countdown, five buddies besides its grower, two eggs, and the experience bar
// more than half full.
void lateSave(eng::Json& s) {
    testsupport::twelveGrownTrees(s);
    s["layer"]["tree_cur"] = {
        {"xp", 1},
        {"type", "s2"},
        {"mainers", eng::Json::array()},
        {"growtree", {{"curtime", 0}, {"tick", 5}, {"time", 600}, {"exp", 1}}}};
    s["forceegg"]["ether"] = 50;
    eng::Json buddies = eng::Json::array();
    buddies.push_back({{"color", "blue"},
                       {"level", 10},
                       {"current_exp", 0},
                       {"dress", {{"glasses", false}, {"hat_1", false}, {"hat_2", false}}},
                       {"growtree", {{"x", 140 + 14 * 257 + 120}, {"y", 400}}}});
    testsupport::fiveBuddiesAndTwoEggs(s, buddies);
}

std::vector<Case> cases() {
    return {
        // A new player's first meadow: the tutorial's first step over the oldest strips.
        {"main-early", [](eng::Json&) {}},
        {"main-late", lateSave, 4, true},
    };
}

class LayoutAudit : public Scene, public ::testing::WithParamInterface<Case> {};

TEST_P(LayoutAudit, TheHudAndTheFixedButtons) {
    const Case& c = GetParam();
    launch(kNoon, gameSteps, [&] { c.save(settings()); });
    ASSERT_TRUE(ql::R().interface && ql::R().interface->inter_menu) << "the scene built the HUD";
    for (int i = 0; i < c.seconds * 60; ++i) engine->step(1000.0 / 60);
    ASSERT_EQ(layoutaudit::checkWindows(*engine, c.name), "no open window\n")
        << "a window stands over the HUD";

    const auto dir = std::filesystem::path(QL_TEST_TMP) / "layout-audit";
    std::string found;
    std::vector<std::pair<std::string, eng::ObjectPtr>> layers{{"hud", scene->front_group},
                                                               {"drum", scene->drummer_group}};
    if (c.growing) {
        // The growing tree's countdown, a button of the meadow.
        auto& tree = ql::R().treebeets;
        ASSERT_TRUE(tree && tree->treeImg && tree->treeImg->growtime)
            << "the tree grows with its countdown";
        layers.emplace_back("timer", tree->treeImg->growtime);
    }
    for (const auto& [layer, root] : layers) {
        layoutaudit::Subject s{root, layoutaudit::screenOf(*engine), c.name + "-" + layer};
        const auto picture = dir / (s.name + ".png");
        found += layoutaudit::report(layoutaudit::audit(*engine, s, {.picture = picture}));
        std::cout << "picture: " << picture.string() << "\n";
    }
    // The meadow's own texts: the tree bars' numbers, the buddies' wish bubbles, the badges and
    // signs. The world scrolls past the screen, so only what the player reads is held: contrast,
    // no text over another, over a picture's middle or under a picture.
    {
        layoutaudit::Subject s{scene->scrollGroup, layoutaudit::screenOf(*engine),
                               c.name + "-meadow"};
        const auto picture = dir / (s.name + ".png");
        found += layoutaudit::check(*engine, s,
                                    {.picture = picture,
                                     .skipHidden = true,
                                     .only = {"contrast", "overlap", "covered", "picture"}});
        std::cout << "picture: " << picture.string() << "\n";
    }
    EXPECT_EQ(found, "") << c.name;
}

INSTANTIATE_TEST_SUITE_P(MainScene, LayoutAudit, ::testing::ValuesIn(cases()),
                         layoutaudit::CaseName());

class HudOverWindows : public Scene {};

// An achievement reached while the shop is open (its unlocks count for several tracks): the
// achievements button's bubble stands over the shop, its texts seen whole and readable.
TEST_F(HudOverWindows, AnAchievementsBubbleStandsOverTheOpenShop) {
    launch(kNoon, gameSteps, [&] { lateSave(settings()); });
    for (int i = 0; i < 4 * 60; ++i) engine->step(1000.0 / 60);
    ASSERT_EQ(layoutaudit::checkWindows(*engine, "bubble"), "no open window\n");
    auto& hud = *ql::R().interface;
    ASSERT_TRUE(hud.btns.store && hud.ahievment);
    hud.btns.store->onRelease();
    for (int i = 0; i < 60; ++i) engine->step(1000.0 / 60);
    auto shop = ql::R().controlwidget->get<ql::wgt_shop>("store");
    ASSERT_TRUE(shop && shop->group && shop->group->isVisible) << "the shop is open";
    ql::R().achievement->checkActiveAchievement("open_food", 1e9);
    for (int i = 0; i < 30; ++i) engine->step(1000.0 / 60);

    std::shared_ptr<ql::speechBubble> shown;
    for (const auto& b : hud.bubbles)
        if (b->state) shown = b;
    ASSERT_TRUE(shown) << "the achievement's bubble shows";
    const auto& layer = ql::R().controlwidget->group;
    ASSERT_EQ(shown->group->parent(), layer.get()) << "it stands in the window layer";
    const auto& kids = layer->children();
    const auto at = [&](const eng::ObjectPtr& o) { return std::find(kids.begin(), kids.end(), o); };
    EXPECT_GT(at(shown->group), at(shop->group)) << "drawn after the shop";

    const auto picture =
        std::filesystem::path(QL_TEST_TMP) / "layout-audit" / "main-late-shop-bubble.png";
    layoutaudit::Subject s{shown->group, layoutaudit::screenOf(*engine), "main-late-bubble"};
    EXPECT_EQ(layoutaudit::report(layoutaudit::audit(*engine, s, {.picture = picture})), "");
    std::cout << "picture: " << picture.string() << "\n";
}

}  // namespace
