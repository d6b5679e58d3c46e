#include <gtest/gtest.h>

#include "game/src/reload_texture.h"
#include "support/toolkit_fixture.h"

using namespace ql;

namespace {
struct SilhouetteTest : tkt::Screen {
    reload_texture rt;
};
}  // namespace

TEST_F(SilhouetteTest, ImagesOfOneFrameShareOneTextureReleasedWithTheLast) {
    auto a = rt.create("circle_60", *sheets);
    auto b = rt.create("circle_60", *sheets);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->canvas(), b->canvas());
    EXPECT_EQ(a->parent(), nullptr);  // the caller inserts it
    auto tex = a->canvas();
    EXPECT_EQ(tex->renders, 2);  // drawn again at every create
    ASSERT_EQ(rt.list().count("circle_60"), 1u);
    EXPECT_EQ(rt.list().at("circle_60")->array.size(), 2u);

    ql::removeSelf(a);
    EXPECT_TRUE(a->removed());
    EXPECT_FALSE(tex->released);
    ql::removeSelf(b);
    EXPECT_TRUE(tex->released);
    EXPECT_EQ(rt.list().count("circle_60"), 0u);

    auto c = rt.create("circle_60", *sheets);
    EXPECT_NE(c->canvas(), tex);
    EXPECT_EQ(rt.create("no_such_frame", *sheets), nullptr);
}

TEST_F(SilhouetteTest, SizeIsTheFramesWhateverTheScale) {
    auto s = rt.create("border_time", *sheets);
    EXPECT_EQ(s->width(), 190);
    EXPECT_EQ(s->height(), 56);
    s->xScale = s->yScale = 2;
    EXPECT_EQ(s->width(), 190);
    EXPECT_EQ(s->anchorX, 0);  // the global top-left anchor
}

TEST_F(SilhouetteTest, DrawsPlainWhiteKeepingAlphaSoTheCallersTintShows) {
    auto layer = eng::newGroup(&e.stage());
    auto s = rt.create("circle_60", *sheets);
    layer->insert(s);
    const auto& plain = e.render();
    ASSERT_EQ(plain.cmds.size(), 1u);
    EXPECT_EQ(plain.cmds[0].effect, eng::FillEffect::Silhouette);
    EXPECT_EQ(plain.cmds[0].texture, rt.list().at("circle_60")->data->texture);
    for (const auto& v : plain.vertices) {
        EXPECT_EQ(v.r, 255);
        EXPECT_EQ(v.g, 255);
        EXPECT_EQ(v.b, 255);
        EXPECT_EQ(v.a, 255);
    }
    // The artifact window's pale yellow.
    s->fill = {1, 1, 0.855f, 1};
    s->alpha = 0.5;
    const auto& dl = e.render();
    ASSERT_EQ(dl.cmds.size(), 1u);
    for (const auto& v : dl.vertices) {
        EXPECT_EQ(v.r, 255);
        EXPECT_EQ(v.g, 255);
        EXPECT_EQ(v.b, 218);
        EXPECT_EQ(v.a, 128);
    }
}

TEST_F(SilhouetteTest, ImageRemovedWithItsParentIsHeldOnlyWeakly) {
    auto window = eng::newGroup(&e.stage());
    std::weak_ptr<SilhouetteImage> gone;
    {
        auto old = rt.create("circle_60", *sheets);
        window->insert(old);
        gone = old;
    }
    auto tex = rt.list().at("circle_60")->tex;
    window->removeSelf();  // the window is rebuilt: not counted down
    window.reset();
    EXPECT_TRUE(gone.expired());  // the registry kept nothing alive
    ASSERT_EQ(rt.list().count("circle_60"), 1u);
    EXPECT_FALSE(tex->released);

    // The next create of that frame reuses the entry and draws again ...
    auto fresh = rt.create("circle_60", *sheets);
    EXPECT_EQ(fresh->canvas(), tex);
    EXPECT_EQ(tex->renders, 2);
    // ... and the dead image does not hold the texture once the live one goes.
    ql::removeSelf(fresh);
    EXPECT_TRUE(tex->released);
    EXPECT_EQ(rt.list().count("circle_60"), 0u);
}
