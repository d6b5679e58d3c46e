// What a player sees of the buddies: six buddies of different colours, levels and clothes on the
// meadow of the current tree spot, restored from their records and rendered off screen.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/backend/sdl/offscreen.h"
#include "engine/particles/emitter.h"
#include "game/fonecontrol.h"
#include "support/buddy_fixture.h"
#include "support/drawn_frame.h"
#include "support/layout_audit.h"
#include "support/png_reader.h"
#include "tools/assetgen/art_data.h"

using namespace ql;
using buddytest::json;

namespace {

using testpng::Png;
using testpng::Rgb;

::testing::AssertionResult near(const Rgb& got, const Rgb& want, int tol = 10) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[static_cast<size_t>(i)] - want[static_cast<size_t>(i)]) > tol)
            return ::testing::AssertionFailure()
                   << "(" << got[0] << "," << got[1] << "," << got[2] << ") wanted (" << want[0]
                   << "," << want[1] << "," << want[2] << ")";
    return ::testing::AssertionSuccess();
}

drawntest::DrawnFrames& drawnFrames() {
    static drawntest::DrawnFrames frames;
    return frames;
}

// The colour most of a generated frame shows, under a rig's colour (white keeps it).
Rgb mainColour(const std::string& frame, const assetgen::Rgb& under = {255, 255, 255}) {
    const auto c = drawnFrames().mainColour(frame);
    if (!c) return {-1, -1, -1};
    auto k = [](int v, int t) { return static_cast<int>(std::lround(v * t / 255.0)); };
    return {k((*c)[0], under.r), k((*c)[1], under.g), k((*c)[2], under.b)};
}

// A buddy type's colour: its rig gives the white body that colour.
assetgen::Rgb typeColour(const std::string& color) {
    for (const auto& t : assetgen::kBuddyTypes)
        if (t.color == color) return t.rgb;
    return {0, 0, 0};
}

// Points of a picture's bounds, 3 apart, that show its main colour (parts drawn over it and the
// margins around the drawing hide the rest).
int showing(const Png& shot, const eng::Bounds& b, const Rgb& colour) {
    int n = 0;
    for (double x = b.xMin + 2; x < b.xMax - 2; x += 3)
        for (double y = b.yMin + 2; y < b.yMax - 2; y += 3) n += near(shot.at(x, y), colour, 12);
    return n;
}

class Picture : public buddytest::Buddies {};

json dressed(const char* color, int level, json glasses, json hat) {
    return {{"color", color},
            {"level", level},
            {"dress", {{"glasses", glasses}, {"hat_1", hat}, {"hat_2", false}}},
            {"quest", {{"glasses", false}, {"hat", false}}}};
}

}  // namespace

TEST_F(Picture, SixBuddiesOfDifferentLevelsAndClothesOnTheMeadow) {
    // The meadow's strips under the buddies, as the main scene layers them.
    reg.registry().constdata = std::make_shared<constdata>(ScreenMetrics{});
    const auto docs = testsupport::freshDir("buddy");
    auto inv = std::make_shared<ql::inventory>(docs, "salt");
    reg.registry().GD = std::make_shared<ql::globdata>(docs, *inv);
    reg.registry().GD->settings = settings;
    reg.registry().GD->settings["list_tpfones"] = {1};
    reg.registry().GD->settings["next_fones"] = {8, 13, 17, 14, 23};
    auto glade = eng::newGroup();
    field->insert(0, glade);
    auto ukaz = eng::newGroup(field.get());
    fonecontrol strips;
    strips.init(
        {.group = glade, .ukaz_gp = ukaz, .groupFP = eng::newGroup(), .scrollGroup = field});
    auto sort = enterframe_add([this](const eng::FrameEvent&) { sortPoks(*data_to_sort); });

    const json records = {
        dressed("orange", 1, false, false),       dressed("pink_girl", 3, "cloth_3", false),
        dressed("green", 5, false, "cloth_12"),   dressed("blue", 7, "cloth_5", "cloth_14"),
        dressed("red", 10, false, "cloth_vip_1"), dressed("orange", 10, "cloth_vip_3", "cloth_20"),
    };
    load(records);
    ASSERT_EQ(manager->listbuddys.size(), 6u);
    // Spread over the meadow, two rows of three, nearer ones lower on the screen.
    const int cells[6][2] = {{5, 10}, {15, 9}, {25, 11}, {6, 22}, {16, 23}, {26, 21}};
    for (size_t i = 0; i < 6; ++i) {
        auto& b = *manager->listbuddys[i];
        b.chanceMove = b.chanceBubble = 100;
        const eng::Point p = manager->cellPoint(cells[i][0], cells[i][1]);
        b.setPosition(p.x, p.y);
    }
    frames(75);  // the idles under way, the sparkles lit

    const auto path = (docs / "buddies_meadow.png").string();
    ASSERT_TRUE(eng::saveScreenshotPng(e.render(), e.screen(), path));
    // What a player sees: no text over another or drawn over; the rest is noted.
    EXPECT_EQ(
        layoutaudit::check(e, layoutaudit::screenSubject(e, "scene"), layoutaudit::sceneOptions()),
        "");
    Png shot(path);
    ASSERT_TRUE(shot.ok());

    std::vector<double> heights;
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        auto& b = *manager->listbuddys[i];
        ASSERT_FALSE(b.iCosti["body"].empty());
        const eng::ObjectPtr& body = b.iCosti["body"][0];
        const auto* frameName = body->field<std::string>("attachment");
        ASSERT_TRUE(frameName);
        const auto bb = body->contentBounds();
        EXPECT_GT(bb.xMin, 0);
        EXPECT_LT(bb.xMax, 768);
        EXPECT_GT(showing(shot, bb, mainColour(*frameName, typeColour(b.params.color))), 12)
            << *frameName << " in the colour of " << b.params.color;
        heights.push_back(b.buddy_gp->contentBounds().height());
        // Each worn cloth shows its own picture.
        for (const char* slot : {"glasses", "hat_1"}) {
            const auto& worn = *b.params.dress.slot(slot);
            if (!worn) {
                EXPECT_TRUE(b.iCosti[slot].empty());
                continue;
            }
            ASSERT_EQ(b.iCosti[slot].size(), 1u) << slot;
            const auto cb = b.iCosti[slot][0]->contentBounds();
            EXPECT_GT(showing(shot, cb, mainColour(*worn)), 12) << slot << " " << *worn;
        }
    }
    // Older stages are drawn larger.
    EXPECT_LT(heights[0], heights[4]);
    // The VIP cloths sparkle.
    for (size_t i : {4u, 5u}) {
        auto& b = *manager->listbuddys[i];
        const char* slot = i == 4 ? "hat_1" : "glasses";
        auto* holder = b.iCosti[slot][0]->parent();
        ASSERT_TRUE(holder);
        bool emitter = false;
        for (const auto& c : holder->children())
            emitter |= std::dynamic_pointer_cast<eng::ParticleEmitter>(c) != nullptr;
        EXPECT_TRUE(emitter);
    }
    enterframe_remove(sort);
}
