// What a player sees of the big blocker: the bush column in fog at the end of the meadow, then
// with runners stuck in both lines, then just after its clearing, rendered off screen.
#include <gtest/gtest.h>

#include "engine/backend/sdl/offscreen.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/spawnbuddy.h"
#include "game/controlblocker.h"
#include "game/controlshdrum.h"
#include "game/fonecontrol.h"
#include "game/globals.h"
#include "game/loaderscreen.h"
#include "support/forest_fixture.h"

using namespace ql;
using foresttest::json;

namespace {

class BlockerShot : public foresttest::Forest {
protected:
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.step(1000.0 / 60);
    }
    std::string shot(const std::string& name) {
        auto path = (dir / name).string();
        EXPECT_TRUE(eng::saveScreenshotPng(e.render(), e.screen(), path));
        return path;
    }
};

}  // namespace

TEST_F(BlockerShot, FogThenRunnersThenCleared) {
    json& s = makeSettings();
    // The game's common list, which holds the cloud frames.
    auto common = ih->collectSheets("res.common", loaderscreen::sources());
    reg.registry().loadsheets = std::make_shared<sheetList>(std::move(common));
    s["layer"]["tree_count"] = 6;
    s["list_tpfones"] = {1, 8};
    s["next_fones"] = {13, 17, 14, 23, 6};
    s["blocker"] = {{"current_phase", 1}, {"healpoints", {3, 3}}};

    auto sky = eng::newRect(&e.stage(), 0, 0, 768, 1136);
    sky->setFillColor(0.55f, 0.8f, 0.95f);
    auto field = eng::newGroup(&e.stage());
    field->x = 520 - (8 * 257 + 250);  // the blocker column two thirds across
    FoneParams p;
    p.group = eng::newGroup(field.get());
    auto blockerLayer = eng::newGroup(field.get());
    p.pok_group = eng::newGroup(field.get());
    p.ukaz_gp = eng::newGroup(field.get());
    p.groupFP = eng::newGroup(&e.stage());
    p.scrollGroup = field;
    std::vector<eng::ObjectPtr> sortList;
    p.data_to_sort = &sortList;
    fonecontrol strips;
    strips.init(p);

    // The runners are drawn as the game draws a level-10 buddy, from the bird sheets.
    auto buddies = std::make_shared<controlbuddy>();
    reg.registry().controlbuddy = buddies;
    buddies->init({.sheets = std::make_shared<sheetList>(ih->collectSheets(
                       "res.bird", {"bird_common", "birds", "bird_1", "bird_2", "bird_3"})),
                   .group = p.pok_group});
    auto drum = std::make_shared<controlshdrum>();
    drum->play = true;
    reg.registry().controlshdrum = drum;
    s["training"]["trainComplete"] = true;
    auto cb = std::make_shared<controlblocker>();
    cb->init({blockerLayer, p.pok_group});
    ASSERT_TRUE(cb->blocker);
    frames(30);
    const auto fog = shot("blocker_fog.png");
    ASSERT_TRUE(cb->blocker->clouds);
    EXPECT_TRUE(cb->blocker->clouds->lower->isVisible);

    // Phase 2: the fog lifts, two runners jump into the lines.
    s["blocker"]["current_phase"] = 2;
    cb->deleteCloud();
    e.runFor(3000);
    EXPECT_FALSE(cb->blocker->clouds->lower->isVisible);
    cb->createWorker();
    cb->blocker->countTapToWorker = 1;
    cb->createWorker();
    ASSERT_EQ(cb->runners.size(), 2u);
    for (int i = 0; i < 600 && cb->runners[0]->state == "run"; ++i) frames(1);
    frames(20);  // they dance before the jump
    shot("blocker_runners.png");
    for (int i = 0; i < 600 && cb->listPok.size() < 2; ++i) frames(1);
    ASSERT_EQ(cb->listPok.size(), 2u);
    // The cloth and hand slots stay hidden in the bush, frame after frame.
    auto& skel = *cb->listPok[0]->buddy->anim->skeleton;
    frames(10);
    EXPECT_TRUE(skel.slotHidden("hat_1"));
    // Drawn inside the bush: behind the pieces below their line.
    shot("blocker_stuck.png");

    // Both lines emptied; just after the clearing the pieces are gone.
    for (const auto& pok : std::vector<BlockerRunnerPtr>(cb->listPok)) cb->pull(pok);
    e.runFor(2000);
    s["blocker"]["healpoints"] = {1, 1};
    cb->subhpblocker(1);
    cb->subhpblocker(2);
    e.runFor(1500);
    shot("blocker_cleared.png");
    for (const auto& piece : cb->blocker->blockers) EXPECT_EQ(piece->alpha, 0);
    std::cout << "pictures: " << fog << " and beside it\n";
    e.runFor(5000);
    EXPECT_TRUE(cb->runners.empty()) << "the pulled runners went home";
}
