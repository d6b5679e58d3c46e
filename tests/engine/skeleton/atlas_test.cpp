// Texture-atlas descriptions in both layouts.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/skeleton/atlas.h"
#include "skeleton_files.h"

namespace eng::skel {
namespace {

// ---------------------------------------------------------------- atlas descriptions

TEST(AtlasText, BothLayoutsPagesRegionsAndBadText) {
    // In this layout a blank line separates pages and each setting has its own line. The text
    // itself opens with an empty line, which the parser has to skip before the first page name.
    const char* older = R"(
parts.png
size: 256,128
format: RGBA8888
filter: Nearest,Linear
repeat: none
head
  rotate: false
  xy: 2, 2
  size: 60, 40
  orig: 64, 48
  offset: 1, 3
  index: -1
arm
  rotate: true
  xy: 70, 2
  size: 30, 10
  orig: 30, 10
  offset: 0, 0
  index: -1

more.png
size: 64,64
format: RGBA8888
filter: Linear,Linear
repeat: xy
step
  xy: 0, 0
  size: 8, 8
  index: 2
step
  xy: 8, 0
  size: 8, 8
  index: 1
)";
    std::string error;
    auto a = Atlas::parse(older, &error);
    ASSERT_TRUE(a) << error;
    ASSERT_EQ(a->pages.size(), 2u);
    EXPECT_EQ(a->pages[0].name, "parts.png");
    EXPECT_EQ(a->pages[0].width, 256);
    // The filter line names the minifying filter first and the magnifying one second.
    EXPECT_EQ(a->pages[0].minFilter, TextureFilter::Nearest);
    EXPECT_EQ(a->pages[0].magFilter, TextureFilter::Linear);
    EXPECT_TRUE(a->pages[1].repeatX && a->pages[1].repeatY);
    const AtlasRegion* head = a->findRegion("head");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->x, 2);
    EXPECT_EQ(head->width, 60);
    // The packed image is 60 by 40, cut from an original of 64 by 48; both sizes are kept.
    EXPECT_EQ(head->originalHeight, 48);
    EXPECT_EQ(head->offsetY, 3);
    const AtlasRegion* arm = a->findRegion("arm");
    ASSERT_TRUE(arm);
    EXPECT_TRUE(arm->rotated());
    // A rotated region lies on its side in the page, so its 30 by 10 image occupies a width of 10.
    EXPECT_EQ(arm->packedWidth(), 10);
    EXPECT_EQ(a->findRegion("step")->index, 1) << "a sequence starts at its lowest index";
    // Pages are numbered from 0 in file order.
    EXPECT_EQ(a->findRegion("step")->page, 1);
    EXPECT_EQ(a->findRegion("nobody"), nullptr);

    // Here one line carries several values: bounds is x, y, width, height, and offsets is the two
    // offsets followed by the original size. Rotation is given in degrees.
    const char* newer = R"(parts.png
size:256,128
filter:Linear,Linear
pma:true
head
bounds:2,2,60,40
offsets:1,3,64,48
arm
bounds:70,2,30,10
rotate:90
)";
    auto b = Atlas::parse(newer, &error);
    ASSERT_TRUE(b) << error;
    EXPECT_TRUE(b->pages[0].premultipliedAlpha);
    EXPECT_EQ(b->findRegion("head")->originalWidth, 64);
    EXPECT_EQ(b->findRegion("head")->offsetX, 1);
    EXPECT_EQ(b->findRegion("arm")->degrees, 90);

    // Each text breaks one rule. In the third, a region at 60 with a width of 8 would end at 68 on
    // a page of 64.
    const char* bad[] = {
        "",
        "size: 4, 4\n",                                         // no page; a setting before one
        "p.png\nsize: 64,64\nr\n  xy: 60, 60\n  size: 8, 8\n",  // off the page
        "p.png\nsize: 64,x\n",
        "p.png\nfilter: Blurry,Linear\n",
        "p.png\nr\n  rotate: 45\n",
    };
    for (const char* text : bad) {
        // A refusal returns nothing and puts the reason in the error string.
        EXPECT_FALSE(Atlas::parse(text, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace eng::skel
