/*
 * These tests pin how a font descriptor name becomes a TrueType file and size, how texts are built
 * from it, and how strings are split. Descriptor parsing and splitting run as plain functions,
 * while every test that creates texts first starts an engine on the resource folder and then makes
 * one IhText, whose font list is shared by the texts it builds. The layout tests compare positions
 * and measured bounds with each other instead of fixed glyph sizes, so they don't depend on exact
 * font metrics.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/imghelper_text.h"

using namespace eng;
using ql::IhText;

namespace {

// Texts load real font files, so an engine without this folder could not measure or lay them out.
EngineConfig withResources() {
    EngineConfig c;
    c.resourceDir = QL_RES_DIR;
    return c;
}

}  // namespace

TEST(Fonts, DescriptorSelectsTheTrueTypeFileAndSize) {
    struct Case {
        const char* name;
        const char* file;
        int size;
    };
    const Case good[] = {
        {"res/fonts/bold_35.fnt", "fonts/Rubik-bold.ttf", 35},
        {"res/fonts/regular_14.fnt", "fonts/Rubik-regular.ttf", 14},
        {"res/fonts/medium_25.fnt", "fonts/Rubik-medium.ttf", 25},
    };
    // The assertion stops the test before an empty result is dereferenced.
    for (const auto& c : good) {
        auto f = ql::fontFromDescriptor(c.name);
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(f->file, c.file);
        EXPECT_EQ(f->size, c.size);
    }
    // Each name breaks one part of the pattern: nothing at all, a one-digit size, no underscore,
    // no leading res/, a letter within the size, and lastly no style name together with another
    // extension.
    for (const char* bad : {"", "res/fonts/bold_5.fnt", "res/fonts/bold35.fnt", "fonts/bold_35.fnt",
                            "res/fonts/bold_3x.fnt", "res/fonts/_35.ttf"})
        EXPECT_FALSE(ql::fontFromDescriptor(bad)) << bad;
}

TEST(Fonts, OneFontPerDescriptorAndTextsUseIt) {
    // The engine is declared before the helper, so it is destroyed after it and outlives the fonts
    // the helper lists.
    Engine e(withResources());
    IhText ih;
    auto a = ih.getFontText({"12", "res/fonts/bold_35.fnt"});
    auto b = ih.getFontText({"34", "res/fonts/bold_35.fnt", {0, 0, 0}, &e.stage()});
    ih.getFontText({"5", "res/fonts/regular_14.fnt"});
    EXPECT_EQ(ih.list_fonts.size(), 2u) << "a second text in the same font makes no new font";
    EXPECT_EQ(a->fontSize(), 35);
    EXPECT_NE(a->font().find("Rubik-bold.ttf"), std::string::npos);
    EXPECT_EQ(a->fill, (Color{1, 1, 1, 1})) << "white by default";
    EXPECT_EQ(b->parent(), &e.stage());
    EXPECT_DOUBLE_EQ(b->x, 0);
    EXPECT_DOUBLE_EQ(b->y, 0);
    // A descriptor that can't be parsed throws here, whereas fontFromDescriptor itself just
    // returns an empty result.
    EXPECT_THROW(ih.getFontText({"x", "res/fonts/bold.fnt"}), std::invalid_argument);
}

TEST(Texts, MultiLineTextsSplitAlignAndRecolour) {
    Engine e(withResources());
    IhText ih;
    auto left =
        ih.getFontTextLeft({"a\n\nbb", "res/fonts/medium_25.fnt", {1, 0, 0}, &e.stage(), 38});
    ASSERT_EQ(left->numChildren(), 2) << "an empty line makes no text";
    EXPECT_EQ(std::dynamic_pointer_cast<Text>(left->child(1))->text(), "bb");
    EXPECT_DOUBLE_EQ(left->child(0)->y, 0);
    // The second child sits at 38, not 76: the empty line between "a" and "bb" takes no row
    // either.
    EXPECT_DOUBLE_EQ(left->child(1)->y, 38);
    EXPECT_DOUBLE_EQ(left->child(1)->x, 0);

    auto centre = ih.getFontTextCenter(
        {"mid\nmuch wider line\nx", "res/fonts/medium_25.fnt", {1, 1, 1}, nullptr, 30});
    ASSERT_EQ(centre->numChildren(), 3);
    auto c0 = centre->child(0)->contentBounds();
    EXPECT_DOUBLE_EQ(centre->child(0)->x, 0) << "line 1 stays at x 0";
    for (int i = 1; i < 3; ++i) {
        auto b = centre->child(i)->contentBounds();
        // xMin + xMax is twice the centre, so equal sums mean equal centres without halving.
        EXPECT_NEAR(b.xMin + b.xMax, c0.xMin + c0.xMax, 1e-9)
            << "line " << i + 1 << " centred on line 1";
    }
    EXPECT_LT(centre->child(1)->x, 0) << "a wider line extends to both sides";

    IhText::reColorText({centre, {0, 0.5, 1, 0.2}});
    for (auto& l : centre->children())
        EXPECT_EQ(l->fill, (Color{0, 0.5f, 1, 1})) << "the fourth value is not used";
    // The same call takes a single text as well as a group of lines.
    auto single = ih.getFontText({"t", "res/fonts/regular_20.fnt"});
    IhText::reColorText({single, {0.2, 0.3, 0.4}});
    EXPECT_EQ(single->fill, (Color{0.2f, 0.3f, 0.4f, 1}));

    EXPECT_THROW(ih.getFontTextLeft({"a", "res/fonts/medium_25.fnt"}), std::invalid_argument)
        << "group is required";
}

TEST(Texts, WrappedTextBreaksIntoLinesWithinItsWidth) {
    Engine e(withResources());
    IhText ih;
    auto t = ih.getFontTextRect(
        {"Your data is being deleted. Please reinstall the game to start from the very beginning",
         "res/fonts/regular_26.fnt", &e.stage(), 15, 300, 0, TextAlign::Center});
    EXPECT_DOUBLE_EQ(t->x, 15);
    ASSERT_GE(t->lines().size(), 3u);
    std::string joined;
    for (const auto& l : t->lines()) {
        EXPECT_LE(l.width, 300) << l.text;
        // Line positions are relative to the text box, so the centre is 300 / 2 = 150 and the
        // box's own x of 15 doesn't count.
        EXPECT_NEAR(l.x + l.width / 2, 150, 1) << "centred: " << l.text;
        joined += (joined.empty() ? "" : " ") + l.text;
    }
    // Joining with one space restores the input only if each break replaced exactly one space.
    EXPECT_EQ(joined, t->text()) << "no word lost or cut";
    // A plain text box has no recolouring; asking for it is logged, not fatal.
    ScopedLogCapture cap;
    IhText::reColorText({t, {0, 0, 0}});
    EXPECT_TRUE(cap.contains("cannot be recoloured"));
}

TEST(Texts, TextBoxHeightIsTheBoxAndCutsTheLinesThatDoNotFit) {
    Engine e(withResources());
    IhText ih;
    const std::string txt =
        "Your data is being deleted. Please reinstall the game to start from the very beginning";
    // A height of 0 sets no limit, which gives the uncut lines to compare with.
    auto full = ih.getFontTextRect(
        {txt, "res/fonts/regular_26.fnt", &e.stage(), 0, 300, 0, TextAlign::Left});
    ASSERT_GE(full->lines().size(), 3u);
    // The line pitch is measured, so the box heights below follow the font.
    const double pitch = full->lines()[1].y - full->lines()[0].y;
    ASSERT_GT(pitch, 0);

    // Room for two lines and 5 to spare, less than a third line needs.
    auto cut = ih.getFontTextRect(
        {txt, "res/fonts/regular_26.fnt", &e.stage(), 0, 300, 2 * pitch + 5, TextAlign::Left});
    ASSERT_EQ(cut->lines().size(), 2u) << "the third line does not fit";
    EXPECT_EQ(cut->lines()[1].text, full->lines()[1].text);
    EXPECT_DOUBLE_EQ(cut->height(), 2 * pitch + 5);
    // Cutting lines changes the height only.
    EXPECT_DOUBLE_EQ(cut->width(), full->width());

    // A box taller than its text keeps every line and its own height.
    auto tall = ih.getFontTextRect(
        {txt, "res/fonts/regular_26.fnt", &e.stage(), 0, 300, 400, TextAlign::Left});
    EXPECT_EQ(tall->lines().size(), full->lines().size());
    EXPECT_DOUBLE_EQ(tall->height(), 400);
    // A new text in the box is cut the same way.
    tall->setText(txt + " " + txt + " " + txt + " " + txt + " " + txt);
    // The last kept line must end inside the box; 0.001 absorbs rounding.
    EXPECT_LE(tall->lines().back().y + pitch, 400 + 0.001);
    EXPECT_DOUBLE_EQ(tall->height(), 400);
}

TEST(Explode, SplitsAtTheSeparatorAndBackslashDroppingEmptyPieces) {
    using V = std::vector<std::string>;
    struct Case {
        std::string txt, ch;
        V want;
    };
    // The marker "№1" ends in a plain digit, so splitting at any single byte of it would eat the 1
    // of "10" and "15" and leave nothing of "11".
    const Case cases[] = {
        {"12.5", ".", {"12", "5"}},
        {"1..2", ".", {"1", "2"}},
        {"", ".", {}},
        {"3.4.1", ".", {"3", "4", "1"}},
        {"a\\b.c", ".", {"a", "b", "c"}},
        {"k=v&x=y", "&", {"k=v", "x=y"}},
        {"\nline\n\n", "\n", {"line"}},
        // A marker of several bytes separates only where it stands whole: digits and other
        // non-ASCII characters around it are kept.
        {"Buy 10 №1 for 15 №2", "№1", {"Buy 10 ", " for 15 №2"}},
        {"Получи №1 сейчас", "№1", {"Получи ", " сейчас"}},
        {"№1", "№1", {}},
        {"11", "№1", {"11"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IhText::explode({c.txt, c.ch}), c.want)
            << "\"" << c.txt << "\" at \"" << c.ch << "\"";
}
