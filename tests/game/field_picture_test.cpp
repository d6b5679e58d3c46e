// What a player sees of the field, off screen from the generated art: the strips of the meadow
// with a signpost, the first plan, the drum in its corner and the night's multiply tint.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/backend/sdl/offscreen.h"
#include "game/constdata.h"
#include "game/controlshdrum.h"
#include "game/effects.h"
#include "game/fonecontrol.h"
#include "game/modules.h"
#include "support/drawn_frame.h"
#include "support/field_fixture.h"
#include "support/png_reader.h"

namespace {

using testpng::Png;
using testpng::Rgb;

// What the generated frame shows at (u, v), shares of its size.
Rgb drawn(const char* name, double u, double v) {
    static drawntest::DrawnFrames frames;
    const auto c = frames.at(name, u, v);
    return c ? Rgb{(*c)[0], (*c)[1], (*c)[2]} : Rgb{-1, -1, -1};
}

::testing::AssertionResult near(const Rgb& got, const Rgb& want, int tol = 3) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tol)
            return ::testing::AssertionFailure()
                   << "(" << got[0] << "," << got[1] << "," << got[2] << ") wanted (" << want[0]
                   << "," << want[1] << "," << want[2] << ")";
    return ::testing::AssertionSuccess();
}

class FieldPicture : public fieldtest::Field {};

}  // namespace

TEST_F(FieldPicture, StripsSignpostDrumAndTheNightTint) {
    auto& r = reg.registry();
    r.constdata = std::make_shared<ql::constdata>(ql::ScreenMetrics{});
    r.modules = std::make_shared<ql::modules>();
    setTreeCount(5);
    settings()["training"]["trainComplete"] = true;
    settings()["lastFone"] = 5;  // the night of kind 1's chain

    // The main scene's layers, bottom to top, with the field scrolled onto slots 4 to 6.
    auto scroll = eng::newGroup(&e.stage());
    auto glade = eng::newGroup(scroll.get());
    auto ukaz = eng::newGroup(scroll.get());
    auto firstPlan = eng::newGroup(&e.stage());
    auto effectGroup = eng::newGroup(&e.stage());
    auto drumLayer = eng::newGroup(&e.stage());
    scroll->x = -4 * 257.0;
    firstPlan->x = 2 * scroll->x;
    firstPlan->y = 1136 + 4;

    ql::fonecontrol fone;
    fone.init({.group = glade, .ukaz_gp = ukaz, .groupFP = firstPlan, .scrollGroup = scroll});
    ASSERT_EQ(fone.listukaz.size(), 1u);

    auto sheets = ih->collectSheets(
        "res.common", {"common_2", "common_3", ql::SheetSource::record("res.common.other.other")});
    r.controlshdrum = std::make_shared<ql::controlshdrum>();
    r.controlshdrum->init({.sheets = &sheets, .drummer_group = drumLayer});
    r.controlshdrum->show("drummer");
    e.runFor(450);

    const auto dir = testsupport::freshDir("field");
    const std::string plain = (dir / "field.png").string(),
                      night = (dir / "field_night.png").string();
    ASSERT_TRUE(eng::saveScreenshotPng(e.render(), e.screen(), plain));

    r.effects = std::make_shared<ql::effects>();
    r.effects->init({.group = ukaz, .sheets = &sheets, .effect_group = effectGroup});
    ASSERT_EQ(r.effects->getEffect(), ql::effects::Night);
    e.runFor(1500);  // the tint halfway in; no ray lit yet
    ASSERT_NEAR(r.effects->night2Rect->alpha, 0.5, 0.02);
    ASSERT_TRUE(eng::saveScreenshotPng(e.render(), e.screen(), night));

    Png a(plain), b(night);
    ASSERT_TRUE(a.ok() && b.ok());
    // The strips of slots 4, 5 and 6 at their tops: variants 2, 3 and 1 of kind 1.
    EXPECT_TRUE(near(a.at(128, 4), drawn("fone_1_2", 128 / 258.0, 4 / 1096.0)));
    EXPECT_TRUE(near(a.at(257 + 128, 4), drawn("fone_1_3", 128 / 258.0, 4 / 1096.0)));
    EXPECT_TRUE(near(a.at(514 + 128, 4), drawn("fone_1_1", 128 / 258.0, 4 / 1096.0)));
    // The meadow below the grass line differs by variant nowhere at this height.
    EXPECT_TRUE(near(a.at(257 + 128, 760), drawn("fone_1_3", 128 / 258.0, 760 / 1096.0)));
    // The signpost "100m" on slot 4: its board beside the text, and white text 72 below its top.
    const auto post = fone.listukaz[0]->child(0)->contentBounds();
    EXPECT_NEAR(post.xMin, 0, 0.01);
    EXPECT_NEAR(post.yMin, 568 + 200, 0.01);
    EXPECT_TRUE(near(a.at(post.xMin + post.width() * 0.12, post.yMin + post.height() * 0.2),
                     drawn("ukaz", 0.12, 0.2)));
    const auto text = fone.listukaz[0]->child(1)->contentBounds();
    int white = 0;
    for (double x = text.xMin; x < text.xMax; ++x)
        for (double y = text.yMin; y < text.yMax; ++y)
            white += near(a.at(x, y), {255, 255, 255}, 30);
    EXPECT_GT(white, 40);
    // The first plan stands on the bottom edge: kind 1's grass, darker than the strip's meadow.
    EXPECT_TRUE(near(a.at(300, 1130), drawn("fr1_1", 0.5, 0.97)));
    EXPECT_FALSE(near(a.at(300, 1130), drawn("fone_1_3", 0.5, 0.9), 10));
    // The drum leans into the corner: a point of its picture away from the label and the note.
    const auto& drum = *r.controlshdrum->drummers[0];
    const eng::Point inside = drum.img->localToContent(40, 230);
    ASSERT_LT(inside.x, 768);
    ASSERT_LT(inside.y, 1136);
    EXPECT_TRUE(near(a.at(inside.x, inside.y), drawn("bong_1", 40 / 290.0, 230 / 352.0)));

    // Night: the strips darken by the multiply tint (81, 122, 227 at 0.8, half faded in): each
    // channel times 1 - a + a x tint; the drum above the screen layer is untouched.
    const double alpha = 0.8 * r.effects->night2Rect->alpha;
    const double tintRgb[3] = {81 / 255.0, 122 / 255.0, 227 / 255.0};
    for (eng::Point p : {eng::Point{128, 4}, eng::Point{257 + 128, 4}, eng::Point{600, 40}}) {
        const Rgb before = a.at(p.x, p.y);
        Rgb want;
        for (int i = 0; i < 3; ++i)
            want[static_cast<size_t>(i)] =
                std::min(255, static_cast<int>(std::lround(before[static_cast<size_t>(i)] *
                                                           (1 - alpha + alpha * tintRgb[i]))));
        EXPECT_TRUE(near(b.at(p.x, p.y), want, 4)) << p.x << "," << p.y;
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(b.at(p.x, p.y)[static_cast<size_t>(i)], before[static_cast<size_t>(i)]);
    }
    EXPECT_TRUE(near(b.at(inside.x, inside.y), drawn("bong_1", 40 / 290.0, 230 / 352.0)));
}
