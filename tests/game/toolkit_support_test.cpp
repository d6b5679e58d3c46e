#include <gtest/gtest.h>

#include "game/imghelper_buttons.h"
#include "game/imghelper_time.h"
#include "game/src/bubble.h"
#include "support/toolkit_fixture.h"

using namespace ql;

namespace {
struct FontsTest : tkt::Screen {};
}  // namespace

// Pills, countdown panels, bubbles and the image helper's own texts share the one font cache.
TEST_F(FontsTest, EveryTextMakerFillsTheImageHelpersOneFontCache) {
    auto layer = eng::newGroup(&e.stage());
    ASSERT_TRUE(ih->list_fonts.empty());

    auto pill = getButtonGround({.txt = "120", .font = "res/fonts/bold_31.fnt"});
    layer->insert(pill);
    EXPECT_TRUE(ih->list_fonts.count("res/fonts/bold_31.fnt")) << "the pill's text";

    getTimePanel(*sheets, layer.get());
    EXPECT_TRUE(ih->list_fonts.count("res/fonts/medium_25.fnt")) << "the countdown panel";

    auto income = bubble::fruits_trees({.font = "regular_17.fnt"});
    ASSERT_TRUE(income);
    EXPECT_TRUE(ih->list_fonts.count("res/fonts/regular_17.fnt")) << "the income bubble";
    const size_t fonts = ih->list_fonts.size();

    // A second text of a descriptor already made makes no new font.
    ih->getFontText({"again", "res/fonts/bold_31.fnt", {1, 1, 1}, layer.get()});
    pill->setText("240");
    EXPECT_EQ(ih->list_fonts.size(), fonts);
}
