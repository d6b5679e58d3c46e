/*
 * Checks the two overlays that are built straight on the stage, the loading picture and the data
 * removal notice. The first test records every descriptor name asked for while the loading picture
 * is constructed, then compares the order with the list the object keeps and measures its hidden
 * group. The second puts the notice over listeners that count, injects touches and measures the
 * window and its texts. Both rely on the stage's child order, in which the last child is the front
 * one.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/loaderscreen.h"
#include "game/removal.h"
#include "support/prelude_fixture.h"

using namespace eng;
using preludetest::Prelude;

TEST_F(Prelude, LoaderscreenBuildsTheCommonListAndAHiddenPicture) {
    std::vector<std::string> loaded;
    // The hook has to be in place before the object below exists, because its constructor does the
    // loading. It still returns the loaded descriptor, so the entries get their real content while
    // the names are recorded.
    ih().atlas_add = [&](const std::string& dotted) {
        loaded.push_back(dotted);
        return ih().descriptors().load(dotted);
    };
    ql::loaderscreen ls;
    // The order is part of the contract: a name that stands in two entries is drawn from the
    // earlier one, so a swap could change pictures.
    const std::vector<std::string> want = {"res.common.common_other",
                                           "res.common.common_1",
                                           "res.common.common_2",
                                           "res.common.common_3",
                                           "res.common.common_4",
                                           "res.common.food",
                                           "res.common.cloth",
                                           "res.common.cloth_menu",
                                           "res.common.miniblockers",
                                           "res.common.artifacts",
                                           "res.common.mission",
                                           "res.common.forest_mining",
                                           "res.common.achievments",
                                           "res.number.number",
                                           "res.common.other.other",
                                           "res.bird.bird_common",
                                           "res.bird.birds",
                                           "res.bird.bird_1",
                                           "res.bird.bird_2",
                                           "res.bird.bird_3",
                                           "res.tree.thesoil",
                                           "res.tree.face",
                                           "res.fone_opt.forest_house",
                                           "res.progressbar.progressbar",
                                           "res.map.map"};
    EXPECT_EQ(loaded, want);
    ASSERT_EQ(ls.loadsheets->size(), 25u);
    EXPECT_EQ(ql::R().loadsheets, ls.loadsheets);
    // An entry that failed to load keeps its place with neither images nor a sheet, so the size
    // check alone would not notice it.
    for (size_t i = 0; i < 25; ++i)
        EXPECT_TRUE((*ls.loadsheets)[i].images || (*ls.loadsheets)[i].sheet)
            << want[i] << " did not load";

    ASSERT_TRUE(ls.group);
    EXPECT_EQ(ls.group->parent(), &engine->stage()) << "outside every scene";
    EXPECT_FALSE(ls.group->isVisible);
    ASSERT_EQ(ls.group->numChildren(), 2) << "the backdrop and the picture";
    auto bg = ls.group->child(0)->contentBounds();
    EXPECT_DOUBLE_EQ(bg.width(), engine->screen().visibleWidth);
    EXPECT_EQ(ls.group->child(0)->fill, (Color{83 / 255.0f, 0, 92 / 255.0f, 1}));
    auto pic = ls.group->child(1)->contentBounds();
    EXPECT_DOUBLE_EQ((pic.xMin + pic.xMax) / 2, 384);
    EXPECT_DOUBLE_EQ((pic.yMin + pic.yMax) / 2, engine->screen().contentHeight / 2);

    // This rectangle becomes the last child, so the check below passes only if show() moves the
    // group to the front again.
    newRect(&engine->stage(), 0, 0, 10, 10);  // something made later
    ls.show();
    EXPECT_TRUE(ls.shown());
    EXPECT_EQ(engine->stage().children().back(), ls.group) << "in front of everything";
    ls.hide();
    EXPECT_FALSE(ls.shown());
}

TEST_F(Prelude, RemovalNoticeCoversEverythingAndAnswersNothing) {
    ql::loaderscreen ls;
    ls.show();
    int reached = 0;
    // Created after the loading picture is shown, so it would receive every touch that the notice
    // lets through.
    auto below = newRect(&engine->stage(), 0, 0, 768, 1136);
    below->addTouchListener([&](TouchEvent&) {
        ++reached;
        return true;
    });
    below->addTapListener([&](TapEvent&) {
        ++reached;
        return true;
    });
    engine->addGlobalTouchListener([&](TouchEvent&) {
        ++reached;
        return true;
    });

    ql::removal rm;
    rm.show();
    ASSERT_TRUE(rm.shown());
    EXPECT_EQ(engine->stage().children().back(), rm.group);
    // The window is 550 wide around x 384, from 109 to 659, so x 10 and x 700 hit the dimmer
    // beside it. Began followed by Ended also gives the tap listener its chance.
    for (auto [x, y] : {std::pair{384.0, 568.0}, std::pair{10.0, 10.0}, std::pair{700.0, 1100.0}}) {
        engine->injectTouch(TouchPhase::Began, 1, x, y);
        engine->injectTouch(TouchPhase::Ended, 1, x, y);
    }
    EXPECT_EQ(reached, 0) << "the dimmer and the window swallow every touch";

    auto win = rm.window->contentBounds();
    EXPECT_DOUBLE_EQ(win.width(), 550);
    EXPECT_DOUBLE_EQ(win.height(), 280);
    EXPECT_DOUBLE_EQ((win.xMin + win.xMax) / 2, 384);
    EXPECT_DOUBLE_EQ((win.yMin + win.yMax) / 2, engine->screen().contentHeight / 2);
    // The children are filtered by type but keep their order, so index 0 is the title and index 1
    // the body.
    std::vector<const Text*> texts;
    for (auto& c : rm.window->children())
        if (auto* t = dynamic_cast<const Text*>(c.get())) texts.push_back(t);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->text(), "Data removal");
    EXPECT_EQ(texts[0]->fontSize(), 30);
    EXPECT_DOUBLE_EQ(texts[0]->contentBounds().yMin, win.yMin + 40);
    EXPECT_EQ(texts[1]->lines().size(), 3u);
    EXPECT_EQ(texts[1]->fontSize(), 26);
    EXPECT_DOUBLE_EQ(texts[1]->contentBounds().yMin, win.yMin + 100);
    for (const Text* t : texts) {
        auto b = t->contentBounds();
        EXPECT_NEAR((b.xMin + b.xMax) / 2, 384, 1e-9) << t->text();
    }

    // A second report of the removal keeps one notice.
    auto first = rm.group;
    // Showing the notice again must keep the same group, which the pointer comparison proves.
    rm.show();
    EXPECT_EQ(rm.group, first);
}
