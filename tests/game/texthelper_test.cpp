#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/backend/sdl/offscreen.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/runtime/engine.h"
#include "game/texthelper.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

// A font of A, V, a blank and é (U+00E9), with A followed by V kerned by -2.
const char* kFont =
    "info face=\"Test Font\" size=32 bold=0 padding=0,0,0,0\r\n"
    "common lineHeight=40 base=30 scaleW=64 scaleH=32 pages=1\r\n"
    "page id=0 file=\"test.png\"\r\n"
    "chars count=4\r\n"
    "char id=65   x=0  y=0 width=20 height=25 xoffset=1 yoffset=5 xadvance=22 page=0 chnl=15\r\n"
    "char id=86   x=20 y=0 width=20 height=25 xoffset=0 yoffset=5 xadvance=21 page=0 chnl=15\r\n"
    "char id=32   x=0  y=0 width=0  height=0  xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\r\n"
    "char id=233  x=40 y=0 width=18 height=30 xoffset=2 yoffset=0 xadvance=20 page=0 chnl=15\r\n"
    "kernings count=1\r\n"
    "kerning first=65 second=86 amount=-2\r\n";

// An engine whose resource folder holds the font and its page picture.
class BitmapFontTest : public ::testing::Test {
protected:
    static eng::EngineConfig config() {
        fs::path dir = fs::path(QL_TEST_TMP) / "extras" / "font";
        fs::create_directories(dir / "fonts");
        std::vector<uint8_t> px(64 * 32 * 4, 255);
        eng::writeFileAtomic(dir / "fonts" / "test.png",
                             eng::encodePng(64, 32, true, px.data(), 64 * 4));
        eng::writeFileAtomic(dir / "fonts" / "test.fnt", kFont);
        eng::EngineConfig c;
        c.resourceDir = dir.string();
        return c;
    }
    eng::Engine e{config()};
    texthelper th;
    std::shared_ptr<BitmapFont> font = th.load("test.fnt", "fonts/");

    // x of each glyph, in order.
    static std::vector<double> glyphX(const BitmapString& s) {
        std::vector<double> xs;
        for (auto& c : s.children())
            if (c != s.box()) xs.push_back(c->x);
        return xs;
    }
};

TEST_F(BitmapFontTest, DescriptionIsReadIntoItsFiveParts) {
    EXPECT_EQ(font->info["face"], "Test Font");
    EXPECT_EQ(font->info["padding"], "0,0,0,0");
    EXPECT_EQ(font->lineHeight(), 40);
    EXPECT_EQ(font->base(), 30);
    ASSERT_EQ(font->spritesheets.size(), 1u);
    EXPECT_EQ(font->spritesheets[0].file, "test.png");
    ASSERT_TRUE(font->spritesheets[0].sheet);
    // Frames in the order of the char lines; the blank has none.
    ASSERT_EQ(font->spritesheets[0].frames.size(), 3u);
    EXPECT_EQ(font->spritesheets[0].frames[2].x, 40);
    EXPECT_EQ(font->spritesheets[0].frames[2].height, 30);
    ASSERT_EQ(font->chars.size(), 4u);
    EXPECT_EQ(font->chars.at("A").fields.at("letter"), "A");
    EXPECT_EQ(font->chars.at("A").fields.at("chnl"), "15");
    EXPECT_EQ(font->chars.at("\xC3\xA9").xadvance, 20);
    EXPECT_EQ(font->sprites.count(" "), 0u);
    EXPECT_EQ(font->sprites.at("V").frame, 2);
    EXPECT_EQ(font->sprites.at("\xC3\xA9").frame, 3);
    EXPECT_EQ(font->kernings.at("AV"), -2);
}

TEST_F(BitmapFontTest, KernedTwoLineCentredString) {
    auto s = th.newString(font, "AV\nA");
    ASSERT_EQ(glyphX(*s), (std::vector<double>{1, 20, 1}));  // V pulled 2 left of 22
    EXPECT_EQ(s->child(1)->y, 5 - 30);
    EXPECT_EQ(s->child(2)->y, 5 - 30 + 40);
    // Box: as wide as the widest line, one line height per line, its top at -base.
    EXPECT_EQ(s->box()->width(), 41);
    EXPECT_EQ(s->box()->height(), 80);
    EXPECT_EQ(s->box()->y, -30);

    s->setAlign("center");  // content width 41: every child moves by -20
    EXPECT_EQ(glyphX(*s), (std::vector<double>{-19, 0, -19}));
    EXPECT_EQ(s->box()->x, -20);
    s->setAlign("right");
    EXPECT_EQ(glyphX(*s), (std::vector<double>{-40, -21, -40}));
    s->setAlign("left");
    EXPECT_EQ(glyphX(*s), (std::vector<double>{1, 20, 1}));
    EXPECT_EQ(s->box()->x, 0);

    // A new text keeps the alignment.
    s->setAlign("center");
    s->setText("A");
    EXPECT_EQ(s->align(), "center");
    EXPECT_EQ(glyphX(*s), (std::vector<double>{1 - 11}));
}

TEST_F(BitmapFontTest, KerningSkipsBlanksAndMissingCharacters) {
    struct Case {
        const char* text;
        std::vector<double> x;
        double width;
    } cases[] = {
        {"AV", {1, 20}, 41},
        {"A V", {1, 30}, 51},  // the blank has no picture: A stays the previous glyph
        {"AxV", {1, 20}, 41},  // x is not in the font: no gap
        {"VA", {0, 22}, 43},   // no kerning that way round
        {"\xC3\xA9"
         "A",
         {2, 21},
         42},
        {"A\xFF"
         "V",
         {1, 20},
         41},  // a stray byte is a character the font does not know
        {"", {}, 0},
    };
    for (const auto& c : cases) {
        auto s = th.newString(font, c.text);
        EXPECT_EQ(glyphX(*s), c.x) << c.text;
        EXPECT_EQ(s->box()->width(), c.width) << c.text;
        EXPECT_EQ(s->box()->height(), 40) << c.text;
    }
}

TEST_F(BitmapFontTest, StringWithoutFontOrWithAnotherFont) {
    auto s = th.newString(nullptr, "AV");
    EXPECT_EQ(s->numChildren(), 1);  // only the box
    EXPECT_EQ(s->box()->width(), 0);
    s->setFont(font);
    EXPECT_EQ(glyphX(*s), (std::vector<double>{1, 20}));
    auto glyph = s->child(0);
    s->removeSelf();
    EXPECT_TRUE(glyph->removed());
}

TEST(BitmapFontParse, DamagedLinesAreLoggedAndSkipped) {
    eng::Engine e;
    eng::ScopedLogCapture log;
    auto font = texthelper::parse(
        "common lineHeight=12 base=oops\n"
        "page id=9999999 file=\"x.png\"\n"
        "page id=0 file=\"missing.png\"\n"
        "char id=abc width=5 height=5\n"
        "char id=1114112 width=5 height=5\n"
        "char id=66 x=0 y=0 width=5 height=5 page=3 xadvance=7\n"
        "char id=67 x=0 y=0 width=5 height=5 page=0 xadvance=wide\n"
        "kerning first=66 second=67\n"
        "char id=\n"
        "garbage line without any tag =\n",
        "nowhere/", "damaged.fnt");
    EXPECT_EQ(font->lineHeight(), 12);
    EXPECT_EQ(font->base(), 0);  // not a number
    EXPECT_EQ(font->spritesheets.size(), 1u);
    EXPECT_FALSE(font->spritesheets[0].sheet);
    EXPECT_EQ(font->chars.size(), 2u);
    EXPECT_EQ(font->sprites.count("B"), 0u);  // its page does not exist
    EXPECT_EQ(font->sprites.count("C"), 1u);
    EXPECT_EQ(font->kernings.size(), 0u);
    EXPECT_TRUE(log.contains("damaged.fnt line 2"));
    EXPECT_TRUE(log.contains("damaged.fnt line 4"));
    EXPECT_TRUE(log.contains("damaged.fnt line 6"));
    EXPECT_TRUE(log.contains("missing.png"));
    // A string of it lays out without pictures and without failing.
    texthelper th;
    auto s = th.newString(font, "BC");
    EXPECT_EQ(s->box()->width(), 7);
}

TEST(BitmapFontParse, MissingFileGivesAnEmptyFont) {
    eng::Engine e;
    eng::ScopedLogCapture log;
    texthelper th;
    auto font = th.load("none.fnt", "fonts/");
    EXPECT_TRUE(font->chars.empty());
    EXPECT_TRUE(log.contains("fonts/none.fnt"));
    EXPECT_TRUE(
        th.load("x.fnt", "../../")->chars.empty());  // never read from outside the resources
}

TEST(Utf8, ByCodePoint) {
    EXPECT_EQ(utf8Chars("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
              (std::vector<std::string>{"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}));
    // Truncated, overlong and surrogate sequences fall apart into single bytes.
    EXPECT_EQ(utf8Chars("\xC3").size(), 1u);
    EXPECT_EQ(utf8Chars("\xC0\xAF").size(), 2u);
    EXPECT_EQ(utf8Chars("\xED\xA0\x80").size(), 3u);
    EXPECT_EQ(utf8Char(0x20AC), "\xE2\x82\xAC");
    EXPECT_EQ(utf8Char(0x1F600), "\xF0\x9F\x98\x80");
    EXPECT_FALSE(utf8Char(0xD800));
    EXPECT_FALSE(utf8Char(0x110000));
    EXPECT_FALSE(utf8Char(-1));
}

}  // namespace
