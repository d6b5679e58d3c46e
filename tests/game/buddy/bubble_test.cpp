// Wish bubbles: the icon built from the wish, the show requests by state, the pooled bubbles.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/buddy/bubblebuddy.h"
#include "game/buddy/wishbuddy.h"
#include "game/constdata.h"
#include "support/buddy_fixture.h"

using namespace ql;
using buddytest::json;

namespace {

class Bubble : public buddytest::Buddies {
protected:
    buddyPtr one(const json& record) {
        settings["buddys"] = json::array({record});
        manager->walks = walks;
        manager->wishes = std::make_shared<wishbuddy>(*manager);
        manager->bubblebuddy = real;
        manager->touchbuddy = touch;
        initManager();
        manager->loadBuddy();
        return manager->listbuddys.front();
    }
    // The wish bubble shown over the buddy, or null.
    std::shared_ptr<eng::Group> shown(const buddy& b) {
        for (const auto& c : b.bubble->group->children())
            if (auto g = std::dynamic_pointer_cast<eng::Group>(c); g && g->isVisible) return g;
        return nullptr;
    }
    std::shared_ptr<bubblebuddy> real = std::make_shared<bubblebuddy>();
};

TEST_F(Bubble, TheIconFollowsTheWish) {
    settings["layer"]["tree_count"] = 7;
    auto b = one(
        {{"color", "orange"}, {"level", 10}, {"quest", {{"glasses", false}, {"hat", "cloth_30"}}}});
    b->awish = "dress";
    real->generate(*b);
    ASSERT_TRUE(b->bubble->feature);
    EXPECT_EQ(b->bubble->feature->view, "hat_1");
    EXPECT_EQ(b->bubble->feature->img, "cloth_30");
    EXPECT_DOUBLE_EQ(b->bubble->feature->scale, 0.4);
    b->awish = "blocker";
    real->generate(*b);
    EXPECT_EQ(b->bubble->feature->img, "dance_ico");
    EXPECT_DOUBLE_EQ(b->bubble->feature->scale, 0.8);
    b->awish = "eat";
    EXPECT_TRUE(real->generate(*b));
    EXPECT_FALSE(real->generate(*b));  // the same food again keeps the icon
    b->awish.reset();
    EXPECT_TRUE(real->generate(*b));
    EXPECT_FALSE(b->bubble->feature);
}

// A cloth wish whose quest names no cloth has no picture: no empty bubble is shown for it.
TEST_F(Bubble, AClothWishWithNoClothNamedShowsNoBubble) {
    settings["layer"]["tree_count"] = 7;
    auto b =
        one({{"color", "orange"}, {"level", 10}, {"quest", {{"glasses", false}, {"hat", false}}}});
    b->awish = "dress";
    real->generate(*b);
    EXPECT_FALSE(b->bubble->feature);
    b->bubble->state = "canshow";
    real->show(*b);
    EXPECT_FALSE(shown(*b));
}

TEST_F(Bubble, ATypeWithoutAFoodRowWishesAnOwnedFoodOrFoodOne) {
    auto b = one({{"color", "orange"}, {"level", 3}});
    cd.foodAddictionToPok.erase(b->params.name);
    stock("food_1", nullptr);
    EXPECT_EQ(real->getrandomeat(b->params.name, 3), 1);
}

TEST_F(Bubble, AWishForAFoodNotOwnedShowsItsBubble) {
    auto b = one({{"color", "orange"}, {"level", 3}});
    b->bubble->state = "canshow";
    b->bubble->feature = WishFeature{"eat", std::nullopt, "food_5", 0.58};
    ASSERT_TRUE(stocked("food_5").is_null());
    real->show(*b);
    EXPECT_EQ(b->bubble->state, "show");
    auto g = shown(*b);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->children().size(), 2U);  // border and icon
    frames(30);
    EXPECT_DOUBLE_EQ(g->alpha, 1);
    EXPECT_DOUBLE_EQ(g->xScale, 1);
    // The icon stands in the bubble: centred on its border, raised by 8.
    const eng::Bounds border = g->child(0)->contentBounds(), icon = g->child(1)->contentBounds();
    EXPECT_NEAR((icon.xMin + icon.xMax) / 2, (border.xMin + border.xMax) / 2, 1);
    EXPECT_NEAR((icon.yMin + icon.yMax) / 2, (border.yMin + border.yMax) / 2 - 8, 1);
    // A second request hides it and hands it back to the pool.
    real->show(*b);
    frames(10);
    EXPECT_EQ(b->bubble->state, "canshow");
    EXPECT_FALSE(shown(*b));
    EXPECT_EQ(real->list_wishlist.size(), 1U);
    // The next show reuses it.
    real->show(*b);
    EXPECT_EQ(shown(*b), g);
    EXPECT_TRUE(real->list_wishlist.empty());
    // Five seconds after the pop-in it hides on its own.
    waitMs(5300);
    EXPECT_EQ(b->bubble->state, "canshow");
    EXPECT_FALSE(shown(*b));
}

TEST_F(Bubble, HeldBackRequestsAreCountedAndTheSixthAllowsTheBubbleAgain) {
    auto b = one({{"color", "orange"}, {"level", 3}});
    b->bubble->feature = WishFeature{"eat", std::nullopt, "food_1", 0.58};
    real->hide(*b, "notshow");
    for (int i = 1; i <= 5; ++i) {
        real->show(*b);
        EXPECT_EQ(b->bubble->state, "notshow") << i;
    }
    real->show(*b);
    EXPECT_EQ(b->bubble->state, "canshow");
    EXPECT_FALSE(shown(*b));
    real->show(*b);
    EXPECT_EQ(b->bubble->state, "show");
    EXPECT_TRUE(shown(*b));
    // Without an icon a request only sets the state.
    auto c = manager->appendType("pok1");
    c->bubble->feature.reset();
    c->bubble->state = "canshow";
    real->show(*c);
    EXPECT_EQ(c->bubble->state, "show");
    EXPECT_FALSE(shown(*c));
}

// A text bubble: the frame "mb_bubble_3" around the text in blue with 20 units of padding, the
// text raised 8 units; it pops in from 20 units down in 180 ms, hides 5 s later and is reused.
TEST_F(Bubble, ATextBubblePopsInHidesAndIsReused) {
    auto b = one({{"color", "orange"}, {"level", 3}});
    b->bubble->state = "canshow";
    const std::string said = real->getText();
    real->showTextBubble(*b, said);
    EXPECT_EQ(b->bubble->state, "show");
    auto g = shown(*b);
    ASSERT_TRUE(g);
    ASSERT_EQ(g->children().size(), 2U);  // border and text
    auto border = g->children()[0];
    auto text = std::dynamic_pointer_cast<eng::Text>(g->children()[1]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), said);
    EXPECT_NEAR(text->fill.r, 20 / 255.0, 1e-3);
    EXPECT_NEAR(text->fill.b, 220 / 255.0, 1e-3);
    EXPECT_GE(border->width(), text->width() + 40);
    EXPECT_GE(border->height(), text->height() + 40);
    EXPECT_NEAR(text->x + text->width() / 2, border->x + border->width() / 2, 1e-6);
    EXPECT_NEAR(text->y + text->height() / 2, border->y + border->height() / 2 - 8, 1e-6);
    EXPECT_DOUBLE_EQ(g->y, 20);
    EXPECT_DOUBLE_EQ(g->alpha, 0);
    waitMs(200);
    EXPECT_DOUBLE_EQ(g->y, 0);
    EXPECT_DOUBLE_EQ(g->alpha, 1);
    waitMs(5200);
    EXPECT_EQ(b->bubble->state, "canshow");
    EXPECT_FALSE(shown(*b));
    ASSERT_EQ(real->list_text.size(), 1U);
    EXPECT_TRUE(real->list_wishlist.empty()) << "a text bubble goes back to its own pool";
    real->showTextBubble(*b, "Again");
    EXPECT_EQ(shown(*b), g);
    EXPECT_TRUE(real->list_text.empty());
}

// The sayings come from the catalogue in the current language, each of the four in turn of the
// draw.
TEST_F(Bubble, TheSayingsAreTheCataloguesFour) {
    one({{"color", "orange"}, {"level", 3}});
    std::set<std::string> expected, seen;
    for (const auto& key : bubblebuddy::sayings()) expected.insert(cd.getText({"buddy_say", key}));
    EXPECT_EQ(expected.size(), 4U);
    for (int i = 0; i < 200; ++i) seen.insert(real->getText());
    EXPECT_EQ(seen, expected);
}

}  // namespace
