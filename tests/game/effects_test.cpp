/*
 * Checks the field's weather: which effect each background kind shows at each step, how long the
 * steps last, and what is built, faded and removed on the way. The tests write the kind and the
 * saved step into the settings, start the effects, then move the engine's clock and look at the
 * display objects. Most of the state lives in the effects object, while lastFone in the settings
 * carries the step over to the next start. The storm and evening tests call showEffeects directly,
 * without waiting for a chain.
 */
#include "game/effects.h"

#include <gtest/gtest.h>

#include "engine/display/assets.h"
#include "game/stategrid.h"
#include "support/field_fixture.h"

using ql::effects;

namespace {

class Weather : public fieldtest::Field {
protected:
    Weather() {
        sheets = ih->collectSheets("res.common",
                                   {"common_2", ql::SheetSource::record("res.common.other.other")});
        field = eng::newGroup(&e.stage());
        screen = eng::newGroup(&e.stage());
        ql::rng().seed(7);
    }
    // The last entry of the list is the kind in force. Set it before start(), since init picks the
    // chain from it.
    void kind(int k) { settings()["list_tpfones"] = {1, k}; }
    void start() {
        fx = std::make_shared<effects>();
        reg.registry().effects = fx;
        fx->init({.group = field, .sheets = &sheets, .effect_group = screen});
    }
    int lastFone() { return settings()["lastFone"].get<int>(); }
    // Counts only rays at full alpha; one that is still fading in or out is left out.
    int lit() {
        int n = 0;
        for (auto* side : {&fx->arrayLight.left, &fx->arrayLight.right})
            for (const auto& l : *side) n += l->img->alpha == 1;
        return n;
    }
    std::string textureOf(const std::shared_ptr<eng::ParticleEmitter>& emitter) {
        return eng::Textures::instance().info(emitter->texture()).path;
    }

    ql::sheetList sheets;
    eng::GroupPtr field, screen;
    std::shared_ptr<effects> fx;
};

}  // namespace

TEST(WeatherChains, ByBackgroundKindWithTheirStepLengths) {
    // The kinds come in pairs, the first and last of a range with one chain: 1 and 4, 5 and 7, 8
    // and 9, and so on. In the chains 1 is sunshine, 3 a shower, 5 the night and 6 the morning.
    const std::pair<int, std::vector<int>> rows[] = {
        {1, {1, 1, 1, 1, 5, 6}},     {4, {1, 1, 1, 1, 5, 6}},     {5, {3, 1, 3, 1, 5}},
        {7, {3, 1, 3, 1, 5}},        {8, {1, 1, 1, 3, 5, 6}},     {9, {1, 1, 1, 3, 5, 6}},
        {10, {1, 1, 1, 1, 5, 6}},    {13, {1, 1, 1, 1, 5, 6}},    {14, {1, 1, 5, 6, 1, 1}},
        {18, {1, 1, 5, 6, 1, 1}},    {19, {1, 1, 1, 3, 3, 5, 6}}, {21, {1, 1, 1, 3, 3, 5, 6}},
        {22, {1, 1, 1, 3, 5, 6, 6}}, {24, {1, 1, 1, 3, 5, 6, 6}}};
    for (const auto& [k, chain] : rows) EXPECT_EQ(effects::chainOf(k), chain) << "kind " << k;
    // Both start equal, so the check below fails if chainOf leaves them unwritten. Kinds 3 and 11
    // have the same steps, and only this second result tells their chains apart.
    int a = 0, b = 0;
    effects::chainOf(3, &a);
    effects::chainOf(11, &b);
    EXPECT_NE(a, b);  // equal steps, other chains
    // The length goes by the position in the chain, not by the effect: steps 4 and 5 last a
    // minute, the others tested here five.
    EXPECT_EQ(effects::stepMs(3), 300000);
    EXPECT_EQ(effects::stepMs(4), 60000);
    EXPECT_EQ(effects::stepMs(5), 60000);
    EXPECT_EQ(effects::stepMs(7), 300000);
}

TEST_F(Weather, KindThreeSunshineNineSixtySecondsThenNightThenMorning) {
    kind(3);
    start();
    ASSERT_EQ(fx->getEffect(), effects::Sunshine);
    EXPECT_EQ(lastFone(), 1);
    // Kept to compare by identity: an unchanged effect must keep its objects, not build equal
    // ones.
    auto firstLight = fx->arrayLight.left.at(0);
    // Three steps of 300 s and one of 60 s keep the same rays.
    for (int step = 2; step <= 4; ++step) {
        e.step(300000);
        EXPECT_EQ(fx->curFone, step);
        EXPECT_EQ(fx->arrayLight.left.at(0), firstLight);
        // The saved step moves only when the effect changes, so it stays at 1 through steps 2 to
        // 4.
        EXPECT_EQ(lastFone(), 1);
    }
    // One millisecond short of the change: 3 x 300 s + 60 s = 960 s.
    e.step(59999);
    EXPECT_FALSE(fx->night2Rect);
    e.step(1);  // 960 s
    EXPECT_EQ(fx->getEffect(), effects::Night);
    ASSERT_TRUE(fx->night2Rect);
    // The record takes the step just left, 4, while curFone is already 5.
    EXPECT_EQ(lastFone(), 4);
    EXPECT_EQ(fx->night2Rect->blendMode, eng::BlendMode::Multiply);
    e.step(60000);  // 1020 s
    EXPECT_EQ(fx->getEffect(), effects::Morning);
    EXPECT_TRUE(fx->morning1Rect);
    EXPECT_FALSE(fx->night2Rect);
    EXPECT_EQ(lastFone(), 5);
    e.step(300000);  // 1320 s: the cycle starts again
    EXPECT_EQ(fx->curFone, 1);
    EXPECT_EQ(fx->getEffect(), effects::Sunshine);
    EXPECT_FALSE(fx->morning1Rect);
    EXPECT_EQ(lastFone(), 6);
}

TEST_F(Weather, AStartTakesUpTheChainAtTheSavedStep) {
    kind(3);
    // Because the record lags by a step, the start repeats step 4 for its full minute before the
    // night returns.
    settings()["lastFone"] = 4;  // closed during the night, step 5
    start();
    EXPECT_EQ(fx->getEffect(), effects::Sunshine);
    e.step(59999);
    EXPECT_EQ(fx->curFone, 4);
    e.step(1);
    EXPECT_EQ(fx->getEffect(), effects::Night);

    // A saved step past the chain (a shorter chain came since): nothing for 300 s, then step 1.
    ql::clean_scene();
    kind(6);
    // Kind 6 has a chain of five steps, so 7 matches none; the step still runs its 300 s before
    // the wrap to 1.
    settings()["lastFone"] = 7;
    start();
    EXPECT_EQ(fx->getEffect(), std::nullopt);
    EXPECT_FALSE(fx->emitterRain);
    e.step(299999);
    EXPECT_EQ(fx->curFone, 7);
    e.step(1);
    EXPECT_EQ(fx->curFone, 1);
    EXPECT_EQ(fx->getEffect(), effects::Shower);
    EXPECT_TRUE(fx->emitterRain);
}

TEST_F(Weather, SnowOnKindTwentyWithoutARainbowAcrossTwoShortSteps) {
    kind(20);
    // In this chain steps 4 and 5 are both showers of one minute, and step 6 is the night.
    settings()["lastFone"] = 4;
    start();
    ASSERT_EQ(fx->getEffect(), effects::Shower);
    ASSERT_TRUE(fx->emitterRain);
    EXPECT_NE(textureOf(fx->emitterRain).find("rain/snow.png"), std::string::npos);
    EXPECT_FALSE(fx->rainbow);
    // A second owner, so that removed() can still be asked after the effects let go of the
    // emitter.
    auto snow = fx->emitterRain;
    e.step(60000);  // step 5, the same shower: not rebuilt
    EXPECT_EQ(fx->curFone, 5);
    EXPECT_EQ(fx->emitterRain, snow);
    EXPECT_EQ(lastFone(), 4);
    e.step(60000);  // step 6, the night: the snow stops and goes
    EXPECT_EQ(fx->getEffect(), effects::Night);
    EXPECT_TRUE(snow->removed());
    EXPECT_FALSE(fx->emitterRain);
}

TEST_F(Weather, AShowerHasRainAndARainbowThatComesAndGoes) {
    kind(6);
    start();
    ASSERT_EQ(fx->getEffect(), effects::Shower);
    EXPECT_NE(textureOf(fx->emitterRain).find("rain/rain.png"), std::string::npos);
    EXPECT_EQ(fx->emitterRain->x, 384 + 300);
    EXPECT_EQ(fx->emitterRain->y, -100);
    ASSERT_TRUE(fx->rainbow);
    ASSERT_EQ(fx->rainbow->numChildren(), 2);
    EXPECT_EQ(fx->rainbow->child(0)->blendMode, eng::BlendMode::Add);
    // The picture keeps its own 0.5 while the group around it fades between 0 and 1.
    EXPECT_EQ(fx->rainbow->child(0)->alpha, 0.5);
    EXPECT_EQ(fx->rainbow->child(1)->blendMode, eng::BlendMode::Normal);
    EXPECT_EQ(fx->rainbow->alpha, 0);
    const double s = fx->rainbow->xScale;
    // The size is drawn at random from two values, so the test accepts either.
    EXPECT_TRUE(s == 4 || s == 5.5);
    e.runFor(1100);
    EXPECT_EQ(fx->rainbow->alpha, 1);
    // About two minutes after it appears the rainbow fades out, and some 90 s later it comes back.
    e.step(120000);
    e.runFor(900);
    EXPECT_EQ(fx->rainbow->alpha, 0);
    e.step(90000);
    e.runFor(1100);
    EXPECT_EQ(fx->rainbow->alpha, 1);
}

TEST_F(Weather, RaysStandOverTheCurrentSlotAndHopBetweenSides) {
    // Set before the start, because the rays are placed from the tree count: the first stands at
    // 40 + 7 x 257 = 1839.
    setTreeCount(7);
    kind(3);
    start();
    ASSERT_EQ(fx->arrayLight.left.size(), 5u);
    ASSERT_EQ(fx->arrayLight.right.size(), 5u);
    // Both tables run on from the left side into the right: the strengths repeat after five rays,
    // the heights after six.
    const double alpha[10] = {0.25, 0.3, 0.35, 0.4, 0.2, 0.25, 0.3, 0.35, 0.4, 0.2};
    const double height[10] = {3.4, 3, 2.6, 2.8, 3.2, 2, 3.4, 3, 2.6, 2.8};
    for (int i = 0; i < 10; ++i) {
        const auto& l = i < 5 ? fx->arrayLight.left[static_cast<size_t>(i)]
                              : fx->arrayLight.right[static_cast<size_t>(i - 5)];
        EXPECT_EQ(l->img->x, 40 + 100 * i + 7 * 257);
        EXPECT_EQ(l->img->y, -60);
        EXPECT_NEAR(l->img->fill.a, alpha[i], 1e-6) << i;
        EXPECT_NEAR(l->img->fill.g, 198 / 255.0, 1e-6);
        EXPECT_EQ(l->img->yScale, height[i]);
        EXPECT_EQ(l->img->xScale, 2.4);
        EXPECT_EQ(l->img->rotation, 20);
        EXPECT_EQ(l->img->blendMode, eng::BlendMode::Add);
        // The strength sits in the fill; the image's own alpha is the fade, and it starts dark.
        EXPECT_EQ(l->img->alpha, 0);
    }
    // One chain by hand (the clean-up ended the three of the effect): the named light goes dark
    // and a dark one of the other side lights up; 10 to 11 s later it hops back across.
    ql::clean_scene();
    fx->showlight(fx->arrayLight.left[1]);
    e.runFor(2100);
    EXPECT_EQ(lit(), 1);
    // Which ray of the other side lights up is not fixed, so it is searched for.
    std::shared_ptr<effects::Light> on;
    for (const auto& l : fx->arrayLight.right)
        if (l->img->alpha == 1) on = l;
    ASSERT_TRUE(on);
    setTreeCount(8);  // a tree later, the next light stands over the new slot
    // Long enough for the wait of up to 11 s and the fades around it, too short for a second hop
    // to finish.
    e.runFor(13000);
    EXPECT_EQ(lit(), 1);
    EXPECT_EQ(on->img->alpha, 0);
    for (const auto& l : fx->arrayLight.left)
        if (l->img->alpha == 1) {
            EXPECT_EQ(l->img->x, l->offset + 8 * 257);
        }

    // No dark light on the other side: the hop is tried again a second later.
    ql::clean_scene();
    // Half lit counts as not dark, so the first try finds no ray to light.
    for (const auto& l : fx->arrayLight.right) l->img->alpha = 0.5;
    fx->showlight(fx->arrayLight.left[0]);
    e.runFor(500);
    // Darkened before the retry at 1 s, and the only candidate then, so the test knows which ray
    // must light up.
    fx->arrayLight.right[2]->img->alpha = 0;
    e.runFor(2600);
    EXPECT_EQ(fx->arrayLight.right[2]->img->alpha, 1);
}

TEST_F(Weather, NightRaysAreBlueAndTakingThemDownRemovesThem) {
    fx = std::make_shared<effects>();
    fx->init({.group = field, .sheets = &sheets, .effect_group = screen});
    // Takes down what init started, so that the night below is the only effect on the field.
    fx->clearEffects(fx->getEffect());
    // The rays fade before they are removed, so the lists and the group are empty only after this
    // wait.
    e.runFor(1600);
    EXPECT_TRUE(fx->arrayLight.left.empty());
    EXPECT_EQ(field->numChildren(), 0);
    fx->showEffeects(effects::Night);
    ASSERT_EQ(fx->arrayLight.left.size(), 5u);
    EXPECT_NEAR(fx->arrayLight.left[0]->img->fill.a, 0.35, 1e-6);
    EXPECT_NEAR(fx->arrayLight.left[0]->img->fill.b, 1, 1e-6);
    ASSERT_TRUE(fx->firefly);
    EXPECT_EQ(screen->child(screen->numChildren() - 1), fx->firefly);  // in front of its layer
    e.runFor(3100);
    EXPECT_EQ(fx->night2Rect->alpha, 1);
    // The strength of the tint is in its fill, 0.8; alpha is only the fade and reaches 1.
    EXPECT_NEAR(fx->night2Rect->fill.a, 0.8, 1e-6);
    auto tint = fx->night2Rect;
    auto flies = fx->firefly;
    fx->clearEffects(effects::Night);
    EXPECT_TRUE(flies->removed());  // at once
    // Halfway through the fade; with the 1600 ms below it makes 3.1 s, just past the end.
    e.runFor(1500);
    EXPECT_FALSE(tint->removed());  // the tint fades for 3 s
    e.runFor(1600);
    EXPECT_TRUE(tint->removed());
}

TEST_F(Weather, TheUnchainedStormAndEvening) {
    fx = std::make_shared<effects>();
    fx->init({.group = field, .sheets = &sheets, .effect_group = screen});
    fx->clearEffects(fx->getEffect());
    e.runFor(1600);
    kind(6);
    fx->showEffeects(effects::Storm);
    ASSERT_TRUE(fx->rainRect && fx->lightning && fx->emitterRain);
    EXPECT_TRUE(fx->arrayLight.left.empty());  // a storm has no rays
    // Tint behind the rain, the flash cover in front.
    EXPECT_LT(fx->rainRect->indexInParent(), fx->emitterRain->indexInParent());
    EXPECT_LT(fx->emitterRain->indexInParent(), fx->lightning->indexInParent());
    e.runFor(2990);
    EXPECT_EQ(fx->lightning->alpha, 0);
    // Two short flashes one after the other, 3 s after the start.
    int flashes = 0;
    bool bright = false;
    // Twenty frames, about a third of a second, stepped singly because a longer step could jump
    // over a flash.
    for (int frame = 0; frame < 20; ++frame) {
        e.step(1000.0 / 60);
        const bool now = fx->lightning->alpha > 0.5;
        // Counts only the change from dark to bright, so a flash that spans several frames adds
        // one.
        flashes += now && !bright;
        bright = now;
    }
    EXPECT_EQ(flashes, 2);
    EXPECT_EQ(fx->lightning->alpha, 0);
    fx->clearEffects(effects::Storm);
    EXPECT_FALSE(fx->lightning);

    setTreeCount(4);
    fx->showEffeects(effects::Evening);
    ASSERT_TRUE(fx->firefly && fx->night1Rect);
    // In the evening the fireflies belong to the field group and stand over the current slot, 384
    // + 4 x 257 = 1412; at night they are on the screen layer.
    EXPECT_EQ(fx->firefly->parent(), field.get());
    EXPECT_EQ(fx->firefly->x, 384 + 4 * 257);
    EXPECT_EQ(fx->night1Rect->blendMode, eng::BlendMode::Multiply);
    EXPECT_EQ(fx->arrayLight.left.size(), 5u);
}

TEST_F(Weather, AKindChangeStartsTheNewChainAndCleanUpStopsStepping) {
    settings()["list_tpfones"] = {1};
    start();
    e.step(300000);
    EXPECT_EQ(fx->curFone, 2);
    // The field reached kind 6: the next step takes the old effect down and starts at step 1.
    settings()["list_tpfones"] = {1, 6};
    // Without the new kind this would lead to step 3; the changed chain sends it back to step 1,
    // and the record with it.
    e.step(300000);
    EXPECT_EQ(fx->curFone, 1);
    EXPECT_EQ(lastFone(), 1);
    EXPECT_EQ(fx->getEffect(), effects::Shower);
    EXPECT_TRUE(fx->created);

    ql::clean_scene();
    EXPECT_FALSE(fx->created);
    e.step(300000);
    EXPECT_EQ(fx->curFone, 1);  // the step timer went with the scene
}
