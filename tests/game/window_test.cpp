/*
 * Builds the generic window with drawWindow around short content and around content taller than
 * the screen, then measures the tree it returns. A scroll view found in that tree tells the two
 * cases apart. The first test also follows the window to its end: it blocks touches, closes
 * through the back key, restores the earlier key handler and cancels the caller's timer. Sizes are
 * measured after the engine has run past the pop-in.
 */
#include <gtest/gtest.h>

#include "engine/widget/scrollview.h"
#include "game/globals.h"
#include "game/imghelper_buttons.h"
#include "game/loaderscreen.h"
#include "support/prelude_fixture.h"

using namespace eng;
using preludetest::Prelude;

namespace {

// Searches depth first and returns the first view found, or null. The group passed in is not
// tested itself, and the isGroup check is what makes the cast valid.
std::shared_ptr<ScrollView> findScrollView(const Group& g) {
    for (auto& c : g.children()) {
        if (auto v = std::dynamic_pointer_cast<ScrollView>(c)) return v;
        if (c->isGroup())
            if (auto v = findScrollView(static_cast<const Group&>(*c))) return v;
    }
    return nullptr;
}

}  // namespace

TEST_F(Prelude, GenericWindowSizesItselfAroundItsContentAndClosesOnce) {
    ql::loaderscreen ls;
    int earlierBack = 0;
    // Set before the window is drawn, because the window takes over onKeyBack and gives back the
    // handler it found there.
    ql::R().onKeyBack = [&] { ++earlierBack; };
    auto layer = newGroup(&engine->stage());
    auto content = newGroup();
    newRect(content.get(), 0, 0, 300, 200);
    bool timerFired = false;
    // Longer than the 600 ms pop-in, so it is still pending when the window closes.
    auto timer = ql::timer_add(5000, [&] { timerFired = true; });

    auto root = ih().drawWindow({.h1 = "Title",
                                 .h1font = "res/fonts/bold_35.fnt",
                                 .sheets = ls.loadsheets.get(),
                                 .datagroup = content,
                                 .group = layer.get(),
                                 .timer_pur = timer});
    EXPECT_EQ(std::any_cast<std::string>(root->fields["type"]), "non");
    EXPECT_FALSE(findScrollView(*root)) << "short content does not scroll";
    engine->runFor(600);  // the pop-in

    // The panel: content + title + 60 + 18 + 20 + 15 high, content + 85 wide, centred on screen.
    Bounds panel{};
    double titleH = 0;
    // A std::function because the lambda calls itself. It keeps the last panel and the last text
    // it meets.
    std::function<void(const Group&)> walk = [&](const Group& g) {
        for (auto& c : g.children()) {
            if (dynamic_cast<const ql::RoundedPanel*>(c.get())) panel = c->contentBounds();
            if (auto* t = dynamic_cast<const Text*>(c.get())) titleH = t->height();
            if (c->isGroup()) walk(static_cast<const Group&>(*c));
        }
    };
    walk(*root);
    EXPECT_NEAR(panel.width(), 300 + 85, 1e-6);
    // The title's height is measured, as it depends on the font; 98 is the 60 + 18 + 20 from
    // above.
    EXPECT_NEAR(panel.height(), 200 + titleH + 98 + 15, 1e-6);
    // 384 is half of the 768 units of content width.
    EXPECT_NEAR((panel.xMin + panel.xMax) / 2, 384, 1e-6);
    EXPECT_NEAR((panel.yMin + panel.yMax) / 2, engine->screen().contentHeight / 2, 1e-6);
    auto cb = content->contentBounds();
    EXPECT_NEAR((cb.xMin + cb.xMax) / 2, 384, 1e-6) << "content centred on the panel";
    EXPECT_GT(cb.yMin, panel.yMin + 30 + titleH) << "content below the title";
    EXPECT_LT(cb.yMax, panel.yMax);

    // The dimmer takes the touches around the window.
    int below = 0;
    // Lies behind everything on the stage and counts whatever touch gets through the window's
    // dimmer.
    auto under = newRect(&engine->stage(), 0, 0, 768, 1136);
    under->toBack();
    under->addTouchListener([&](TouchEvent&) {
        ++below;
        return true;
    });
    engine->injectTouch(TouchPhase::Began, 1, 5, 5);
    engine->injectTouch(TouchPhase::Ended, 1, 5, 5);
    EXPECT_EQ(below, 0);

    // The back key closes it like the close button: the earlier handler comes back.
    ASSERT_TRUE(ql::R().onKeyBack);
    // A copy, because closing assigns the earlier handler to onKeyBack and would replace the
    // function while it runs. The copy also allows the second close further down.
    auto close = ql::R().onKeyBack;
    close();
    EXPECT_TRUE(root->removed());
    EXPECT_EQ(std::any_cast<std::string>(root->fields["type"]), "non");
    // Outlasts the 5000 ms timer even when counted from the close, so a timer still alive would
    // have fired.
    engine->runFor(5100);
    EXPECT_FALSE(timerFired) << "the caller's timer goes with the window";
    ql::R().onKeyBack();
    EXPECT_EQ(earlierBack, 1);
    close();  // a second close changes nothing
    // Had the second close touched onKeyBack again, this press might miss the earlier handler and
    // the count would stay at 1.
    ql::R().onKeyBack();
    EXPECT_EQ(earlierBack, 2);
}

TEST_F(Prelude, GenericWindowScrollsTallContentAndHandsButtonsToTheView) {
    ql::loaderscreen ls;
    auto content = newGroup();
    newRect(content.get(), 0, 0, 400, 3000);
    auto but = newRect(content.get(), 10, 10, 80, 40);
    but->fields["type"] = std::string("but");
    // Made before the window, so that drawWindow finds the button in the content and can set its
    // scrollView.
    auto pb = ql::newButtonFromElement({.btn = but, .onRelease = [](const TouchEvent&) {}});
    auto root = ih().drawWindow({.h1 = "Long",
                                 .h1font = "res/fonts/bold_35.fnt",
                                 .sheets = ls.loadsheets.get(),
                                 .datagroup = content,
                                 .group = &engine->stage()});
    engine->runFor(600);
    auto view = findScrollView(*root);
    ASSERT_TRUE(view);
    // The content moves into the view's inner group, which is what lets it scroll inside a fixed
    // panel.
    EXPECT_EQ(content->parent(), &view->content());
    // The content's 400 units plus 40.
    EXPECT_DOUBLE_EQ(view->width(), 440);
    EXPECT_TRUE(static_cast<bool>(pb->scrollView))
        << "a button inside hands moving touches to the view";
    // Looks just two levels down, in the groups directly under the root. If no panel is there, the
    // height stays 0 and the check below fails.
    Bounds panel{};
    for (auto& c : root->children())
        if (c->isGroup())
            for (auto& cc : static_cast<Group&>(*c).children())
                if (dynamic_cast<ql::RoundedPanel*>(cc.get())) panel = cc->contentBounds();
    // Title and spacing fall within the cap, and only the 15 is added: a visible height of 1136
    // would give 1051.
    EXPECT_NEAR(panel.height(), engine->screen().visibleHeight - 100 + 15, 1e-6)
        << "capped at the largest height";

    // Content is required even when font and sheets are given.
    EXPECT_THROW(ih().drawWindow(
                     {.h1 = "x", .h1font = "res/fonts/bold_35.fnt", .sheets = ls.loadsheets.get()}),
                 std::invalid_argument);
    // The reverse case: content is given, but neither a title font nor sheets.
    EXPECT_THROW(ih().drawWindow({.h1 = "x", .datagroup = content}), std::invalid_argument);
}
