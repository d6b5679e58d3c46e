// Clone pools and the spawner's reward sprites.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/spawner.h"
#include "support/sheet_catalogue.h"

using assetstest::SheetCatalogue;

TEST_F(SheetCatalogue, ACloneTakenAfterARemovalIsThatCopyReset) {
    auto layer = eng::newGroup(&engine->stage());
    auto tpl = ih->findInSheets("rub", loadsheets, 30, 40, layer.get());
    ASSERT_TRUE(tpl);
    tpl->alpha = 0.5;
    auto pool = ih->makeClonable(tpl);
    EXPECT_FALSE(tpl->isVisible);
    EXPECT_EQ(tpl->parent(), layer.get());  // hidden where it stands

    auto a = pool->clone(layer.get());
    ASSERT_TRUE(a);
    EXPECT_NE(a, tpl);
    EXPECT_TRUE(a->isVisible);
    EXPECT_EQ(std::tuple(a->x, a->y, a->alpha), std::tuple(30.0, 40.0, 0.5));
    EXPECT_EQ(std::pair(a->width(), a->height()), std::pair(tpl->width(), tpl->height()));

    // A user moves, scales, tints and tags it, then removes it.
    a->x = 500;
    a->xScale = 3;
    a->rotation = 45;
    a->alpha = 1;
    a->setFillColor(1, 0, 0);
    a->fields["flight"] = 7;
    ql::removeSelf(a);
    EXPECT_FALSE(a->removed());
    EXPECT_FALSE(a->isVisible);
    EXPECT_EQ(a->parent(), &engine->stage());  // waits on the stage's top level
    EXPECT_EQ(pool->freeCount(), 1u);

    auto other = eng::newGroup(&engine->stage());
    auto b = pool->clone(other.get());
    EXPECT_EQ(b, a);
    EXPECT_TRUE(b->isVisible);
    EXPECT_EQ(b->parent(), other.get());
    EXPECT_EQ(std::tuple(b->x, b->y, b->xScale, b->rotation, b->alpha),
              std::tuple(30.0, 40.0, 1.0, 0.0, 0.5));
    EXPECT_EQ(b->fill, eng::Color{});
    EXPECT_EQ(b->fields.count("flight"), 0u);
    EXPECT_EQ(*b->field<std::string>("filepath"), "rub");
    EXPECT_EQ(pool->freeCount(), 0u);

    // First in, first out; a second removal of a waiting copy changes nothing.
    auto c = pool->clone(layer.get());
    b->removeSelf();  // the engine's own removal returns a pooled copy too
    ql::removeSelf(c);
    ql::removeSelf(c);
    EXPECT_EQ(pool->freeCount(), 2u);
    EXPECT_EQ(pool->clone(layer.get()), b);
    EXPECT_EQ(pool->clone(layer.get()), c);
}

TEST_F(SheetCatalogue, APoolOutlivesItsTemplateAndDisposeLeavesCopiesInUse) {
    auto layer = eng::newGroup(&engine->stage());
    auto tpl = ih->findInSheets(
        "tCandy", ih->collectSheets("res", {ql::SheetSource::record("res.tutorial.tutorial")}), 5,
        6, layer.get());
    ASSERT_TRUE(tpl);
    auto pool = ih->makeClonable(tpl);
    auto inUse = pool->clone(layer.get());
    auto waiting = pool->clone(layer.get());
    ql::removeSelf(waiting);
    // The layer goes away with the template in it: the pool still makes pictures.
    layer->removeSelf();
    tpl.reset();
    EXPECT_FALSE(pool->img());
    auto g = eng::newGroup(&engine->stage());
    auto again = pool->clone(g.get());
    EXPECT_EQ(again, waiting);
    auto fresh = pool->clone(g.get());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(std::pair(fresh->width(), fresh->height()), std::pair(42.0, 35.0));
    EXPECT_EQ(std::pair(fresh->x, fresh->y), std::pair(5.0, 6.0));

    ql::removeSelf(fresh);
    pool->dispose();
    EXPECT_TRUE(fresh->removed());   // the waiting copy is destroyed
    EXPECT_FALSE(again->removed());  // the one in use stays on screen
    EXPECT_EQ(again->parent(), g.get());
    EXPECT_FALSE(pool->clone(g.get()));
    // Removing a copy of a disposed pool is a plain removal.
    ql::removeSelf(again);
    EXPECT_TRUE(again->removed());
}

TEST_F(SheetCatalogue, SpawnerCandyCycleAndPoolsAcrossClean) {
    ql::Spawner sp(*ih, loadsheets);
    auto g = eng::newGroup(&engine->stage());
    std::vector<std::string> looks;
    for (int i = 0; i < 9; ++i) {
        auto bob = sp.getBob(g.get());
        ASSERT_TRUE(bob);
        looks.push_back(*bob->field<std::string>("filepath"));
    }
    EXPECT_EQ(looks, (std::vector<std::string>{"bob_2", "bob_3", "bob_4", "bob_5", "bob_6", "bob_7",
                                               "bob_8", "bob", "bob_2"}));
    EXPECT_EQ(sp.bobsdata.bob_pool.size(), 8u);

    auto ruby = sp.getRuby(g.get());
    ASSERT_TRUE(ruby);
    EXPECT_TRUE(ruby->isVisible);
    EXPECT_EQ(ruby->parent(), g.get());
    ql::removeSelf(ruby);
    EXPECT_EQ(sp.getRuby(g.get()), ruby);
    EXPECT_EQ(*sp.getEther(g.get())->field<std::string>("filepath"), "ether_egg");
    EXPECT_EQ(*sp.getSeed(g.get())->field<std::string>("filepath"), "seedling");
    EXPECT_EQ(*sp.getLetter(g.get(), "aSpec")->field<std::string>("filepath"), "aSpec");

    // After clean the next ruby makes a new template in the caller's group; the cycle goes on.
    sp.clean();
    EXPECT_TRUE(sp.ruby_pool.empty() && sp.bobsdata.bob_pool.empty() && sp.letterpool.empty());
    auto other = eng::newGroup(&engine->stage());
    auto ruby2 = sp.getRuby(other.get());
    ASSERT_TRUE(ruby2);
    EXPECT_NE(ruby2, ruby);
    auto tpl = sp.ruby_pool.at("rub")->img();
    ASSERT_TRUE(tpl);
    EXPECT_EQ(tpl->parent(), other.get());
    EXPECT_FALSE(tpl->isVisible);
    EXPECT_EQ(*sp.getBob(g.get())->field<std::string>("filepath"), "bob_3");

    // A frame no sheet knows gives nothing and no pool.
    eng::ScopedLogCapture log;
    EXPECT_FALSE(sp.getLetter(g.get(), "no_such_letter"));
    EXPECT_TRUE(sp.letterpool.empty());
    EXPECT_TRUE(log.contains("ERROR: element no_such_letter not found in sheets!"));
}
