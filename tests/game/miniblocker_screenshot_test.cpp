// What a player sees of a mini blocker: its look on the meadow with the bubble of the colours it
// asks for, then with its countdown once every colour has its buddy, rendered off screen.
#include <gtest/gtest.h>

#include <iostream>

#include "engine/backend/sdl/offscreen.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/spawnbuddy.h"
#include "game/constdata.h"
#include "game/controlminiblocker.h"
#include "game/globals.h"
#include "game/imghelper_time.h"
#include "game/inventory.h"
#include "game/loaderscreen.h"
#include "game/stategrid.h"
#include "support/field_fixture.h"
#include "support/png_reader.h"

using namespace ql;
using nlohmann::json;

namespace {

// Renders one mini blocker on a plain green stage and checks it both through its object state and
// through the pixels of the saved picture. The fixture loads the constants and sheets into the
// shared registry, steps frames and writes screenshots. The test then sets up progress, owned eggs
// and fixed draws before it creates the blocker, since the quest is drawn from them. Dropping one
// matching buddy per colour moves the blocker from its bubble to its countdown.
class MiniBlockerShot : public fieldtest::Field {
protected:
    MiniBlockerShot() {
        reg.registry().constdata = std::make_shared<constdata>();
        auto common = ih->collectSheets("res.common", loaderscreen::sources());
        sheets = std::make_shared<sheetList>(std::move(common));
        reg.registry().loadsheets = sheets;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.step(1000.0 / 60);
    }
    std::string shot(const std::string& name) {
        // A failed save is only recorded, so the path comes back either way and the test carries
        // on.
        auto path = (dir / name).string();
        EXPECT_TRUE(eng::saveScreenshotPng(e.render(), e.screen(), path));
        return path;
    }
    std::shared_ptr<sheetList> sheets;
};

}  // namespace

TEST_F(MiniBlockerShot, ColourQuestThenCountdown) {
    setTreeCount(3);
    auto sky = eng::newRect(&e.stage(), 0, 0, 768, 1136);
    sky->setFillColor(0.45f, 0.75f, 0.35f);
    auto field = eng::newGroup(&e.stage());
    const eng::Point at = controlminiblocker::placement(6);
    // Shifts the field so that the blocker's place lands at stage point (384, 700), the middle of
    // the 768 wide stage.
    field->x = 384 - at.x;
    field->y = 700 - at.y;

    constdata& cd = *reg.registry().constdata;
    std::vector<std::string> colours;
    for (const char* t : {"pok1", "pok2", "pok3"})
        if (const PokType* p = cd.findPokType(t)) colours.push_back(p->color);
    // An unknown type is skipped by the loop above, so this count is what catches it.
    ASSERT_EQ(colours.size(), 3u);

    settings()["training"]["numberTrain"] = 9;
    settings()["training"]["trainComplete"] = true;
    cd.difficulty_level_from_progress = 6;
    // The quests' colours: the eggs of the first three types are owned.
    reg.registry().inventory = inv;
    // Every open egg is written, with false for other colours, so no earlier ownership can widen
    // the pool.
    for (const EggRow& egg : cd.eggs) {
        if (egg.type != "open") continue;
        const PokType* t = cd.findPokType(*egg.button.pok_type);
        inv->setItemValue(egg.name, t && std::ranges::find(colours, t->color) != colours.end());
    }
    ASSERT_EQ(controlminiblocker::colourPool(), colours);
    int next = 0;
    reg.registry().randomDraw = [&next](int lo, int hi) {
        // The count draw gives 3; the colours follow in order.
        if (hi == 6) return 6;
        // Cycles through the range: for 0 to 2 the draws run 0, 1, 2, 0, so three colour draws
        // differ.
        return std::min(hi, lo + (next++ % (hi - lo + 1)));
    };
    auto buddies = std::make_shared<controlbuddy>();
    reg.registry().controlbuddy = buddies;
    auto mb = std::make_shared<controlminiblocker>();
    mb->init({.group = field, .int8group = field, .sheets = sheets});
    mb->new_({.position = 6, .fone = 9});
    ASSERT_EQ(mb->listminiblock.size(), 1u);
    miniBlockerObject& m = *mb->listminiblock[0];
    ASSERT_EQ(m.quest().size(), 3u);
    e.runFor(600);  // the bubble pops in
    ASSERT_TRUE(m.bubble);
    EXPECT_EQ(m.bubble->state, "show");
    EXPECT_TRUE(m.bubble->group->isVisible);
    const auto quest = shot("miniblocker_quest.png");

    // The bubble stands above the blocker, drawn over the field's green.
    const eng::Bounds bb = m.bubble->group->contentBounds();
    const eng::Bounds ab = m.animation.group->contentBounds();
    // Y grows downwards: the bubble may overlap the blocker, but only its upper half.
    EXPECT_LT(bb.yMax, ab.yMin + 0.5 * ab.height());
    {
        testpng::Png png(quest);
        ASSERT_TRUE(png.ok());
        // The background fill in bytes: 0.45, 0.75 and 0.35 times 255, rounded.
        const testpng::Rgb green{115, 191, 89};
        int drawn = 0;
        for (double x = bb.xMin + 5; x < bb.xMax - 5; x += 8) {
            const auto px = png.at(x, (bb.yMin + bb.yMax) / 2);
            // Red and green differences are summed; above 40 the sample counts as drawn rather
            // than background, and at least six must.
            if (std::abs(px[0] - green[0]) + std::abs(px[1] - green[1]) > 40) ++drawn;
        }
        EXPECT_GT(drawn, 5);
    }

    // Every colour gets its buddy: the bubble goes and the countdown shows.
    for (const auto& c : m.quest()) {
        auto b = std::make_shared<buddy>();
        b->params.color = c;
        b->params.level = 10;
        field->insert(b->group);
        buddies->listbuddys.push_back(b);
        frames(1);
        // Bounds are in stage coordinates while the buddy sits inside the field, so the field's
        // offset is subtracted: a centre x of 384 becomes at.x.
        const eng::Bounds bounds = m.animation.group->contentBounds();
        b->group->x = (bounds.xMin + bounds.xMax) / 2 - field->x;
        b->group->y = (bounds.yMin + bounds.yMax) / 2 - field->y;
        ASSERT_TRUE(m.dropObject(b.get()));
    }
    e.runFor(400);
    EXPECT_EQ(m.state, "destroy");
    ASSERT_TRUE(m.growtime);
    EXPECT_EQ(m.growtime->time->text(), "03:00");
    shot("miniblocker_countdown.png");
    std::cout << "pictures: " << quest << " and beside it\n";
}
