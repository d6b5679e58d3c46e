// Off-screen pictures of the main scene's tree as the game builds it: planted from a seed, growing
// with a level-10 buddy beside it at two stages, and the field scrolled into the forest.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/backend/sdl/offscreen.h"
#include "fixture.h"
#include "game/buddy/controlbuddy.h"
#include "game/treebeets.h"
#include "game/views/fieldscroll.h"
#include "support/layout_audit.h"
#include "support/picture_fixture.h"

using namespace viewstest;
using sdltest::Picture;

namespace {

class TreePicture : public Scene {
protected:
    void launchGame() {
        launch(kNoon, gameSteps, [this] {
            settings()["training"] = {{"trainComplete", true}, {"numberTrain", 20}};
            settings()["layer"]["tree_count"] = 5;
        });
    }
    std::string shoot(const std::string& name) {
        auto dir = std::filesystem::path(QL_TEST_TMP) / "tree";
        std::filesystem::create_directories(dir);
        auto path = (dir / (name + ".png")).string();
        EXPECT_TRUE(eng::saveScreenshotPng(engine->render(), engine->screen(), path));
        // What a player sees: no text over another or drawn over; the rest is noted.
        EXPECT_EQ(layoutaudit::check(*engine, layoutaudit::screenSubject(*engine, "scene"),
                                     layoutaudit::sceneOptions()),
                  "")
            << path;
        return path;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->step(1000.0 / 60);
    }
    // Pixels inside the bounds that differ from the colour just left of them.
    static int drawn(const Picture& pic, const eng::Bounds& b) {
        int n = 0;
        for (double y = b.yMin; y < b.yMax; y += 3) {
            const auto bg = pic.at(static_cast<int>(b.xMin) - 6, static_cast<int>(y));
            for (double x = b.xMin; x < b.xMax; x += 3) {
                const auto c = pic.at(static_cast<int>(x), static_cast<int>(y));
                if (std::abs(c.r - bg.r) + std::abs(c.g - bg.g) + std::abs(c.b - bg.b) > 30) ++n;
            }
        }
        return n;
    }
};

}  // namespace

TEST_F(TreePicture, AGrowingTreeWithItsBuddyAndTheForestScrolledInto) {
    launchGame();
    auto& tree = ql::R().treebeets;
    ASSERT_TRUE(tree && tree->treeImg) << "a seed was planted at scene start";
    frames(90);  // the seed lifts off, flies and lands
    ql::TreeObject& t = *tree->treeImg;
    ASSERT_FALSE(t.fly_seed_falg);
    EXPECT_EQ(t.xp(), 0);

    // A level-10 buddy dropped on the tree's foot becomes its grower.
    auto b = ql::R().controlbuddy->appendType("pok2");
    ASSERT_TRUE(b);
    b->params.level = 10;
    b->setPosition(t.x, t.y - 40);
    ASSERT_TRUE(t.dropObject(b.get()));
    ASSERT_TRUE(t.params.contains("growtree"));
    EXPECT_EQ(t.type(), "s2");
    // A tree of five ticks, so every stage shows.
    tree->startGrow(t, {{"time", 20}, {"tick", 5}});
    const double tick = 20;
    // Two ticks pass away from the game; the next frames draw stage 2.
    tree->upInTimePause(t, static_cast<std::int64_t>(2 * tick));
    frames(120);
    EXPECT_EQ(t.xp(), 2);
    const Picture stage2(shoot("tree_stage2"));
    const auto b2 = t.contentBounds();
    EXPECT_GT(drawn(stage2, b2), 100);
    const auto bb = b->group->contentBounds();
    EXPECT_NEAR((bb.xMin + bb.xMax) / 2, t.localToContent(0, 0).x + 120, 60);

    tree->upInTimePause(t, static_cast<std::int64_t>(2 * tick));
    frames(120);
    EXPECT_EQ(t.xp(), 4);
    const Picture stage4(shoot("tree_stage4"));
    const auto b4 = t.contentBounds();
    EXPECT_GT(b4.height(), b2.height()) << "the crown grew";
    EXPECT_GT(drawn(stage4, b4), drawn(stage2, b2));

    // Into the forest: the back button takes the drum's slot.
    auto scroll = ql::currentFieldScroll();
    ASSERT_TRUE(scroll);
    scroll->setFrame();
    scroll->paramsfone.gameWindowFocus = false;
    scroll->needX = scroll->rightEnd() + 700;
    frames(60);
    EXPECT_DOUBLE_EQ(scene->scrollGroup->x, scroll->rightEnd() + 700);
    EXPECT_EQ(scroll->state, "visible");
    frames(30);
    shoot("forest_scrolled");
    ASSERT_TRUE(scroll->backscroll);
    EXPECT_TRUE(scroll->backscroll->onStage());
    EXPECT_DOUBLE_EQ(scroll->backscroll->x, scroll->xStart) << "slid into the drum's slot";
}
