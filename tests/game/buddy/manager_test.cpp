// The buddy manager: skeleton sets loaded while some buddy needs them, the animation speed from
// the drum, pinning and release, the hand-over to a finished tree, removal, the decorative buddies
// of the forest and the big blocker, the cloth sparkle, and the advert runner.
#include <gtest/gtest.h>

#include "engine/particles/emitter.h"
#include "engine/services/adverts.h"
#include "engine/services/device.h"
#include "game/adsapi.h"
#include "game/buddy/controlbuddy_forest.h"
#include "game/buddy/show_ads_buddy.h"
#include "game/watchdog.h"
#include "support/buddy_fixture.h"

using namespace ql;
using buddytest::json;

namespace {

// Each test starts from the shared fixture and then either restores buddies from records with
// load() or calls initManager() and adds them one by one. The helpers below bring buddies to the
// levels where the loaded sets change and ask the manager which sets it holds.
class Manager : public buddytest::Buddies {
protected:
    // Feeds through update_exp(), so every level is really gained and sets are loaded and released
    // on the way. Each pass gives the full need, which is enough for a level even with nothing
    // eaten before. The target must not exceed 10: a level-10 buddy gains nothing more and the
    // loop would not end.
    void levelTo(buddy& b, int level) {
        while (b.params.level < level) {
            b.exp = b.to_levelup;
            b.update_exp();
        }
    }
    bool loaded(const char* color, int set) { return manager->isLoaded(color, set); }
};

// Looks at the direct children only; an emitter nested deeper is not found.
bool holdsEmitter(const eng::Group& g) {
    for (const auto& c : g.children())
        if (std::dynamic_pointer_cast<eng::ParticleEmitter>(c)) return true;
    return false;
}

}  // namespace

TEST_F(Manager, SkeletonSetsStayLoadedWhileSomeBuddyNeedsThem) {
    // Set 1 serves the levels below 5, set 2 those from 5 to 9, set 3 level 10. At level 4 the
    // next level-up changes the look, so set 2 has to be there already.
    load(json::array({{{"color", "orange"}, {"level", 4}}, {{"color", "orange"}, {"level", 4}}}));
    auto a = manager->listbuddys[0], b = manager->listbuddys[1];
    EXPECT_TRUE(loaded("orange", 1));
    EXPECT_TRUE(loaded("orange", 2));  // ahead of the level-up
    EXPECT_FALSE(loaded("orange", 3));
    EXPECT_FALSE(loaded("green", 1));
    levelTo(*a, 5);
    EXPECT_TRUE(loaded("orange", 1)) << "the other level-4 buddy still needs set 1";
    levelTo(*b, 5);
    EXPECT_FALSE(loaded("orange", 1));
    EXPECT_TRUE(loaded("orange", 2));

    // A decoration of the colour keeps every set of it, whatever its level.
    auto deco = manager->createTreeBuddy({"pok1", 10, {}});
    ASSERT_TRUE(deco);
    EXPECT_TRUE(loaded("orange", 3));
    levelTo(*a, 10);
    levelTo(*b, 10);
    // Both buddies are at level 10 now and need set 3 alone; set 2 is still loaded because of the
    // decoration.
    EXPECT_TRUE(loaded("orange", 2));
    // Its removal releases the sets of its own level only, which the buddies still need.
    manager->removeOtherBuddy(deco);
    EXPECT_TRUE(deco->group->removed());
    EXPECT_TRUE(manager->listOtherbuddys.empty());
    EXPECT_TRUE(loaded("orange", 3));
    // The last buddies go: the set goes with them.
    manager->destroy(a);
    // One level-10 buddy is left, so set 3 may not go yet.
    EXPECT_TRUE(loaded("orange", 3));
    manager->destroy(b);
    EXPECT_FALSE(loaded("orange", 3));
}

TEST_F(Manager, ASetThatCannotBeReadStaysUnloadedAndIsTriedAgain) {
    initManager();
    const std::string path = manager->buddy_animations["green"].path;
    // A folder that does not exist makes the read fail. The real path is kept aside, since the
    // second half of the test needs it.
    manager->buddy_animations["green"].path = "no_such_folder";
    {
        // The capture lives for this block only, so that the expected complaints stay out of the
        // test output while later ones still show.
        eng::ScopedLogCapture quiet;
        manager->loadAnimationPok({2, "green", true});
        EXPECT_FALSE(loaded("green", 1));
        // After a failed read the caller still gets a record, not null, so is_loaded has to be
        // checked before the data is used.
        auto data = manager->getDataAnimation("green", 1);
        ASSERT_TRUE(data);
        EXPECT_FALSE(data->is_loaded);
    }
    manager->buddy_animations["green"].path = path;
    // Asking for the data is enough to try again; no second loadAnimationPok() is needed.
    EXPECT_TRUE(manager->getDataAnimation("green", 1)->is_loaded);
    EXPECT_TRUE(loaded("green", 1));
}

TEST_F(Manager, TheDrumSetsTheSpeedDivisorWhichNeverFallsToZero) {
    struct Case {
        int drumSpeed;
        double divisor;
    };
    // Taps of the last second: none, 1, 5, 10, 16, 17 (the formula's 0), 40.
    for (const Case c : {Case{1, 1.0}, Case{2, 0.95}, Case{7, 0.7}, Case{13, 0.4}, Case{20, 0.05},
                         Case{21, controlbuddy::kMinSpeed}, Case{49, controlbuddy::kMinSpeed}}) {
        // The rows follow (21 - drumSpeed) / 20: 7 gives 14 / 20 = 0.7 and 20 gives 0.05. At 21
        // the result is 0 and at 49 it is -1.4, so both take kMinSpeed instead.
        EXPECT_DOUBLE_EQ(controlbuddy::divisorFor(c.drumSpeed), c.divisor) << c.drumSpeed;
        EXPECT_GT(controlbuddy::divisorFor(c.drumSpeed), 0);
    }

    load(json::array({{{"color", "orange"}}, {{"color", "green"}}}));
    drumTaps(5);  // speed 7
    // The taps do not change the speed themselves; the manager's poll picks them up, and the wait
    // is long enough for one.
    waitMs(520);
    EXPECT_DOUBLE_EQ(manager->speed, 0.7);
    for (auto& b : manager->listbuddys) {
        EXPECT_DOUBLE_EQ(b->anim->params.speed, 0.7);
        EXPECT_NEAR(b->getSpeed(), 1.6, 1e-9);
    }
    // Given only when it changes: a buddy hatched meanwhile animates at 1 until then.
    auto late = manager->appendType("pok1");
    waitMs(520);
    EXPECT_DOUBLE_EQ(late->anim->params.speed, 1);
    drumTaps(25);  // speed 31
    waitMs(520);
    // (21 - 31) / 20 is -0.5, so the floor applies. The value has changed, so the late buddy gets
    // it as well.
    EXPECT_DOUBLE_EQ(late->anim->params.speed, controlbuddy::kMinSpeed);
    EXPECT_GT(late->getSpeed(), 0);
}

TEST_F(Manager, PinnedBuddiesLoseTheirOwnBehaviourAndGetItBackOnce) {
    load(json::array({{{"color", "orange"}}}));
    auto b = manager->listbuddys[0];
    // Pinning moves the buddy and its sorting line together; with an old sortY it would be drawn
    // in front of or behind the wrong neighbours.
    manager->setFixPosBuddy(*b, 1234, 777);
    EXPECT_DOUBLE_EQ(b->group->x, 1234);
    EXPECT_DOUBLE_EQ(b->group->y, 777);
    EXPECT_DOUBLE_EQ(b->sortY(), 777);
    EXPECT_EQ(b->state, "stay");
    for (const char* a : {"ai", "move", "dress", "eat", "cheer"}) EXPECT_FALSE(b->hasAction(a));
    // "stay" is the action a pinned buddy keeps, unlike after setDeathBuddy() below, which takes
    // that one too.
    EXPECT_TRUE(b->hasAction("stay"));
    EXPECT_EQ(touch->listeners[b.get()], 0);

    manager->setLiveBuddy(b);
    // The whole standard set is back, not just the removed actions, and the buddy sets off on a
    // walk at once.
    EXPECT_EQ(b->actions->size(), actionsbuddy::standard().size());
    EXPECT_EQ(touch->listeners[b.get()], 1);
    EXPECT_EQ(walks->walks.back().state, "move");
    // A second call on a live buddy must add nothing; with two handlers one tap would be answered
    // twice.
    manager->setLiveBuddy(b);
    EXPECT_EQ(touch->listeners[b.get()], 1) << "never two touch handlers";

    manager->setDeathBuddy(*b);
    for (const char* a : {"ai", "move", "dress", "eat", "cheer", "stay", "dance"})
        EXPECT_FALSE(b->hasAction(a));
    EXPECT_EQ(touch->listeners[b.get()], 0);
}

TEST_F(Manager, AGrowerGoesWithItsTreeAndARemovedBuddyLeavesNothingBehind) {
    load(json::array({{{"color", "orange"}, {"level", 10}}, {{"color", "green"}, {"level", 2}}}));
    auto grower = manager->listbuddys[0], other = manager->listbuddys[1];
    // Any value but 1 would do: it shows that the hand-over puts the animation back to normal
    // speed.
    grower->anim->params.speed = 0.4;
    manager->destroyFromControl(grower);
    EXPECT_EQ(manager->listbuddys.size(), 1u);
    ASSERT_EQ(manager->listOtherbuddys.size(), 1u);
    EXPECT_EQ(manager->listOtherbuddys[0], grower);
    EXPECT_EQ(grower->group->parent(), pok_group.get());
    // The buddy changes lists but stays on the meadow, so its group must be in the sort list
    // exactly once, neither dropped nor added again.
    EXPECT_EQ(std::count(data_to_sort->begin(), data_to_sort->end(), grower->group), 1);
    EXPECT_DOUBLE_EQ(grower->anim->params.speed, 1);
    EXPECT_TRUE(grower->timercontrol->timers.empty());
    EXPECT_EQ(tutorial.back(), json({{"type", "destroyBuddy"}}));
    // A handed-over buddy is no longer saved with the others; only the green one is left in the
    // list.
    EXPECT_EQ(manager->getSaveListBuddy().size(), 1u);

    // Taken before the removal, because destroy() clears anim and the skeleton could not be
    // reached through it afterwards.
    auto skeleton = other->anim->skeleton;
    manager->destroy(other);
    EXPECT_TRUE(manager->listbuddys.empty());
    EXPECT_EQ(std::count(data_to_sort->begin(), data_to_sort->end(), other->group), 0);
    EXPECT_TRUE(other->group->removed());
    EXPECT_TRUE(skeleton->group->removed());
    EXPECT_FALSE(other->anim);
    EXPECT_TRUE(other->actions->empty());
    EXPECT_FALSE(loaded("green", 1));
    EXPECT_EQ(tutorial.size(), 2u);
    // Its timers are gone: nothing of it runs any more.
    frames(200);

    // The grower is still among the other buddies here, so this also covers clearing a list that
    // is not empty.
    manager->clearMemory();
    EXPECT_TRUE(manager->listOtherbuddys.empty());
    EXPECT_TRUE(manager->buddy_animations.empty());
}

TEST_F(Manager, DecorationsIdleAndTheRunnerTakesAColourAtHome) {
    initManager();
    // The dress is given in slot order: glasses, hat_1, hat_2, with nullopt for a bare slot. Level
    // 7 falls in the middle stage, hence set 2 below.
    auto deco = manager->createTreeBuddy({"pok3", 7, {"cloth_3", "cloth_4", std::nullopt}});
    ASSERT_TRUE(deco);
    EXPECT_EQ(deco->params.color, "green");
    EXPECT_EQ(deco->params.name, "pok3");
    EXPECT_EQ(deco->current_animation_position, 2);
    EXPECT_FALSE(deco->group->parent()) << "the caller inserts it";
    EXPECT_FALSE(deco->anim->params.offscreen);
    EXPECT_EQ(manager->listOtherbuddys.back(), deco);
    pok_group->insert(deco->group);
    deco->setPosition(1100, 700);
    // It idles on, one idle after another.
    std::set<std::string> played;
    // 1800 frames of a sixtieth of a second are 30 seconds. The name is noted on every frame, so a
    // short idle is not missed.
    for (int i = 0; i < 60 * 30; ++i) {
        e.step(1000.0 / 60);
        played.insert(deco->animName());
    }
    EXPECT_TRUE(played.count("idle_1") || played.count("idle_3"));
    EXPECT_FALSE(deco->iCosti["glasses"].empty());
    EXPECT_FALSE(deco->iCosti["hat_1"].empty());
    // An unknown type gives null, so callers have to check the result.
    EXPECT_EQ(manager->createTreeBuddy({"pok77", 3, {}}), nullptr);

    auto runner = manager->createBlockerBuddy();
    EXPECT_EQ(runner->params.color, "orange");
    EXPECT_EQ(runner->params.level, 10);
    // Green is the colour with a "used" count above 0, so the next runner is green instead of the
    // orange one made before.
    settings["buddy_to_tree"] = {{"green", {{"used", 1}, {"noused", 1}}},
                                 {"orange", {{"used", 0}, {"noused", 1}}}};
    auto green = manager->createBlockerBuddy();
    EXPECT_EQ(green->params.color, "green");
    EXPECT_TRUE(loaded("green", 3));
    const size_t before = manager->listOtherbuddys.size();
    // The buddy's own destroy() must also take it off the manager's list, or the manager would
    // keep a removed buddy.
    green->destroy();
    EXPECT_EQ(manager->listOtherbuddys.size(), before - 1);
    EXPECT_TRUE(green->group->removed());
}

TEST_F(Manager, OnlyClothsOfTheCatalogueSparkle) {
    eng::ScopedLogCapture log;
    load(json::array(
        {{{"color", "orange"},
          {"level", 6},
          {"dress",
           {{"glasses", "cloth_vip_1"}, {"hat_1", "vip_cloth_bubble"}, {"hat_2", false}}}}}));
    auto b = manager->listbuddys[0];
    frames(2);
    ASSERT_EQ(b->iCosti["glasses"].size(), 1u);
    ASSERT_EQ(b->iCosti["hat_1"].size(), 1u);
    // A sparkling cloth hangs in a group of its own together with the emitter, so the picture's
    // parent is the place to look.
    auto* vip = b->iCosti["glasses"][0]->parent();
    ASSERT_TRUE(vip);
    EXPECT_TRUE(holdsEmitter(*vip));
    auto* other = b->iCosti["hat_1"][0]->parent();
    ASSERT_TRUE(other);
    EXPECT_FALSE(holdsEmitter(*other));
    EXPECT_EQ(other, b->anim->skeleton->group.get()) << "a plain picture, no sparkle group";
    // The wrong name must not pass silently: one log line has to quote it.
    bool said = false;
    for (const auto& line : log.lines())
        said |= line.find("\"vip_cloth_bubble\" is no cloth of the catalogue") != std::string::npos;
    EXPECT_TRUE(said);
    // The shadow and the parts come from the sheets.
    EXPECT_TRUE(b->shad);
    EXPECT_FALSE(b->iCosti["body"].empty());
}

TEST_F(Manager, TreeTicksAndTheForestSeam) {
    initManager();
    auto low = manager->appendType("pok1");
    auto vip = manager->appendType("pokvip1");
    ASSERT_TRUE(low && vip);
    EXPECT_EQ(manager->getBuddyTick(*low), 2);
    EXPECT_EQ(manager->getBuddyTick(*vip), 5);
    // The tick follows the type's entry in levels_egg: the same buddy goes from 2 to 4 without
    // gaining a level.
    settings["levels_egg"]["pok1"] = 30;
    EXPECT_EQ(manager->getBuddyTick(*low), 4);
    // The first index counts from 1 and each step of it is worth 32: (3 - 1) * 32 + 5 = 69.
    EXPECT_EQ(manager->getID(3, 5), 2 * 32 + 5);

    ForestBuddies seam = forestBuddies(manager);
    auto tree = seam.createTreeBuddy(
        {{"type", "pok2"}, {"level", 10}, {"dress", {{"glasses", "cloth_1"}, {"hat_1", false}}}});
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->color(), "pink_girl");
    EXPECT_EQ(tree->pipType(), "pok2");
    tree->setPosition(500, 600);
    EXPECT_DOUBLE_EQ(tree->group()->x, 500);
    EXPECT_TRUE(loaded("pink_girl", 3));
    seam.removeTreeBuddy(tree);
    // No other pink_girl lives here, so the set goes with the tree's buddy.
    EXPECT_FALSE(loaded("pink_girl", 3));
    EXPECT_TRUE(tree->group()->removed());
    // The handle wraps the living buddy; it shares the group and makes no second one.
    auto held = seam.treeBuddyOf(low);
    EXPECT_EQ(held->group(), low->group);
    manager->runToForest("green");
    // One more green buddy lives in the forest houses.
    EXPECT_EQ(settings["buddy_to_tree"]["green"]["noused"], 1);
    EXPECT_EQ(houses->homes.count("green"), 1u);
}

// A grown tree's buddy record gives its look the same way in the forest and on the world map:
// every cloth slot, the bare ones (false, "", absent) left bare, the level kept in range.
TEST(TreeBuddyRecord, EveryClothSlotIsReadAndBareOnesStayBare) {
    const ql::TreeBuddyParams p = ql::treeBuddyParams(
        {{"type", "pok2"},
         {"level", 14},
         {"dress", {{"glasses", "cloth_1"}, {"hat_1", false}, {"hat_2", "cloth_9"}}}});
    EXPECT_EQ(p.type, "pok2");
    // 14 is brought down to the highest level, 10.
    EXPECT_EQ(p.level, 10);
    EXPECT_EQ(p.dress, (ql::BuddyDress{"cloth_1", std::nullopt, "cloth_9"}));
    EXPECT_EQ(ql::treeBuddyParams({{"type", "pok1"}, {"dress", {{"glasses", ""}}}}).dress,
              ql::BuddyDress{});
    // A null record is read as an empty one and gives an empty type rather than throwing.
    EXPECT_EQ(ql::treeBuddyParams(nullptr).type, "");
}

TEST_F(Manager, TheAdvertRunnerRunsInClapsWaitsForTheAdvertAndLeaves) {
    // The real advert module over the engine's scripted adverts, on a phone, and the real window
    // queue, paused while the runner claps.
    auto& r = reg.registry();
    r.device = &e.device();
    e.device().info.environment = "device";
    r.adsAppKey = std::string(48, 'a');
    auto ads = std::make_shared<ql::adsapi>();
    r.adsapi = ads;
    ads->init();
    auto& adverts = *e.device().scriptedAdverts();
    waitMs(50);  // the service starts
    // An advert has to be loaded before the runner comes, so that there is one to show.
    adverts.emit({eng::AdEvent::Loaded, eng::AdKind::Interstitial, {}});
    waitMs(50);
    adverts.durationMs = 20000;  // longer than the runner's way in
    auto queue = ql::watchdog::load();
    r.watchdog = queue;
    // Paused by the test itself; the check near the end shows that the runner's leaving lets the
    // queue go on.
    queue->pause();
    initManager();
    manager->show_ads_buddy();
    auto runner = manager->buddy_ads;
    ASSERT_TRUE(runner);
    EXPECT_EQ(runner->phase, "in");
    ASSERT_TRUE(runner->cover);
    EXPECT_EQ(runner->cover->parent(), front.get());
    EXPECT_TRUE(runner->group->isVisible);
    waitMs(10000);
    // The way in takes less than these 10 seconds and the advert lasts 20, so it is still on.
    EXPECT_EQ(runner->phase, "advert");
    EXPECT_EQ(adverts.shows(), std::vector<std::string>{"interstitial OpenShop"});
    EXPECT_EQ(eventCount("ads: start show static"), 1);
    // The advert ends: the runner goes out at once.
    for (int i = 0; i < 400 && runner->phase == "advert"; ++i) e.step(100);
    EXPECT_EQ(runner->phase, "out");
    waitMs(10000);
    EXPECT_FALSE(queue->state_pause);
    EXPECT_EQ(runner->phase, "done");
    EXPECT_TRUE(runner->group->removed());
    EXPECT_TRUE(!runner->cover);
}
