// Emitter descriptions and the particle simulation.

#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/particles/emitter_params.h"
#include "engine/particles/particle_system.h"

namespace eng {
namespace {

// These tests run without an engine, so there is no resource folder to resolve names against and
// the full path is built here.
std::string dataPath(const std::string& name) {
    return std::string(QL_SOURCE_DIR) + "/tests/engine/particles/data/" + name;
}

TEST(EmitterParams, PexFieldsAreReadAndMissingOnesKeepDefaults) {
    ScopedLogCapture log;
    const auto params = loadPexFile(dataPath("fire.pex"));
    ASSERT_TRUE(params);
    // The capture starts before the load, so a complaint about any element of the file would show
    // up here.
    EXPECT_TRUE(log.lines().empty());  // unknown elements are not ours: no complaint
    EXPECT_EQ(params->textureFileName, "fire.png");
    EXPECT_EQ(params->emitterType, EmitterParams::Type::Gravity);
    EXPECT_EQ(params->maxParticles, 60);
    EXPECT_FLOAT_EQ(params->particleLifespan, 0.9f);  // spelt "particleLifeSpan" in the file
    EXPECT_FLOAT_EQ(params->particleLifespanVariance, 0.25f);
    EXPECT_FLOAT_EQ(params->finishParticleSizeVariance, 5);  // spelt "FinishParticleSizeVariance"
    EXPECT_FLOAT_EQ(params->sourcePositionVarianceX, 7);
    EXPECT_FLOAT_EQ(params->gravityY, -25);
    EXPECT_FLOAT_EQ(params->angle, 270);
    EXPECT_FLOAT_EQ(params->startColor.g, 0.31f);
    EXPECT_FLOAT_EQ(params->finishColor.a, 0);
    EXPECT_FLOAT_EQ(params->tangentialAcceleration, 5);
    EXPECT_EQ(params->blendMode(), EmitterParams::Blend::Add);
    // The rate is maxParticles / particleLifespan, 60 / 0.9 or about 66.7 a second, which keeps
    // the population close to its maximum once the first particles begin to die.
    EXPECT_NEAR(params->emissionRate(), 60 / 0.9f, 1e-3);
    // Not in the file.
    EXPECT_FLOAT_EQ(params->maxRadius, 0);
    EXPECT_FLOAT_EQ(params->rotationEnd, 0);
    EXPECT_FLOAT_EQ(params->rotatePerSecond, 0);
}

TEST(EmitterParams, UnusableValuesKeepDefaultsWithALogLine) {
    const char* pex = R"(<particleEmitterConfig>
        <speed value="fast"/><maxParticles value="100000000"/><emitterType value="7"/>
        <gravity x="3" y="1e999"/><angle value="45"/>
      </particleEmitterConfig>)";
    ScopedLogCapture log;
    const auto params = parsePex(pex, "odd.pex");
    ASSERT_TRUE(params);
    EXPECT_FLOAT_EQ(params->speed, 0);
    // One hundred million is not taken as given: the count comes out as 10000 and the field is
    // named in the log line.
    EXPECT_EQ(params->maxParticles, 10000);
    EXPECT_EQ(params->emitterType, EmitterParams::Type::Gravity);
    // The two attributes of one element are judged apart: x = 3 is kept although y = 1e999, too
    // large for a floating-point number, is dropped.
    EXPECT_FLOAT_EQ(params->gravityX, 3);
    EXPECT_FLOAT_EQ(params->gravityY, 0);
    // A good value after several bad ones is still read, so one bad field does not end the parse.
    EXPECT_FLOAT_EQ(params->angle, 45);
    // All bad fields share one line, with names in lower case. Their order is not that of the
    // text: maxparticles comes second there and last here.
    EXPECT_TRUE(
        log.contains("emitter odd.pex: unusable values, defaults kept: speed, emittertype, gravity "
                     "y, maxparticles"));
}

TEST(EmitterParams, WhatIsNoEmitterDescriptionIsRejectedWithALogLine) {
    struct Case {
        const char* text;
        const char* log;
    };
    // An element left open, an empty text, and well-formed XML with the wrong root. Only the last
    // has its reason spelt out, since the wording for the first two is left open.
    const Case cases[] = {
        {"<particleEmitterConfig><speed value=\"1\">", "emitter bad: cannot read: "},
        {"", "emitter bad: cannot read: "},
        {"<svg><speed value=\"1\"/></svg>", "emitter bad: cannot read: no particleEmitterConfig"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new capture for each case keeps a line logged by an earlier one from satisfying the
        // check.
        ScopedLogCapture log;
        EXPECT_FALSE(parsePex(c.text, "bad"));
        EXPECT_TRUE(log.contains(c.log));
    }
    ScopedLogCapture log;
    EXPECT_FALSE(loadPexFile(dataPath("missing.pex")));
    EXPECT_TRUE(log.contains("missing.pex: cannot read: cannot open the file"));
    // An array is valid JSON but has no named fields, so it is refused as a whole instead of
    // yielding an emitter made of defaults.
    EXPECT_FALSE(emitterParamsFromJson(nlohmann::json::array(), "list.json"));
    EXPECT_TRUE(log.contains("emitter list.json: cannot read: not a record"));
}

TEST(EmitterParams, JsonFormUsesTheSameFields) {
    const auto record = nlohmann::json::parse(R"({
        "configName": "smoke", "textureFileName": "smoke.png", "maxParticles": 20, "emitterType": 1,
        "gravityx": 5, "gravityy": -3, "startColorRed": 0.5, "finishColorAlpha": 0,
        "particleLifespan": 2, "maxRadius": 40, "speed": "quick", "absolutePosition": false
      })");
    ScopedLogCapture log;
    const auto params = emitterParamsFromJson(record, "smoke.json");
    ASSERT_TRUE(params);
    EXPECT_EQ(params->textureFileName, "smoke.png");
    EXPECT_EQ(params->maxParticles, 20);
    EXPECT_EQ(params->emitterType, EmitterParams::Type::Radial);
    EXPECT_FLOAT_EQ(params->gravityX, 5);
    EXPECT_FLOAT_EQ(params->gravityY, -3);
    EXPECT_FLOAT_EQ(params->startColor.r, 0.5f);
    // Colour channels are separate fields: red comes from the record, while green, which it lacks,
    // stays at 1.
    EXPECT_FLOAT_EQ(params->startColor.g, 1);
    EXPECT_FLOAT_EQ(params->finishColor.a, 0);
    EXPECT_FLOAT_EQ(params->maxRadius, 40);
    EXPECT_FLOAT_EQ(params->speed, 0);
    EXPECT_TRUE(log.contains("emitter smoke.json: unusable values, defaults kept: speed"));
}

// 8 particles of exactly 1 s: one birth every second step of 1/16 s (binary-exact times).
EmitterParams steadyEmitter() {
    EmitterParams p;
    p.maxParticles = 8;
    p.particleLifespan = 1;
    return p;
}
constexpr float kStep = 1.f / 16;

TEST(ParticleSystem, FixedSeedGivesTheExpectedLiveCountAndNoneAfterStop) {
    ParticleSystem system(steadyEmitter(), 42);
    // Births at steps 2, 4, 6, ...; each lives 16 steps. Stopped after step 32.
    struct Sample {
        int step;
        std::size_t live;
    };
    // Up to step 16 there are only births, 8 in all. At step 18 the particle of step 2 dies as a
    // new one is born, so the count holds at 8. After the stop, those of steps 18 to 32 remain: by
    // step 40 four have died, at 47 only the one of step 32 is left, and at 48 it goes too.
    const Sample samples[] = {{1, 0},  {2, 1},  {9, 4},  {16, 8}, {17, 8}, {18, 8}, {31, 8},
                              {32, 8}, {33, 8}, {40, 4}, {47, 1}, {48, 0}, {80, 0}};
    int step = 0;
    for (const Sample& s : samples) {
        // The step count carries over from sample to sample, so the steps in the table must
        // ascend.
        while (step < s.step) {
            system.update(kStep);
            ++step;
            EXPECT_LE(system.liveCount(), 8u);
            // The stop follows the update, so the birth of step 32 still takes place and is the
            // last.
            if (step == 32) system.stop();
        }
        EXPECT_EQ(system.liveCount(), s.live) << "after step " << s.step;
    }
    EXPECT_FALSE(system.isEmitting());

    // Start again: births resume.
    system.start();
    // Four steps give births at the second and fourth. The time spent stopped is not made up:
    // steps 33 to 80 would have added 24 births.
    for (int i = 0; i < 4; ++i) system.update(kStep);
    EXPECT_EQ(system.liveCount(), 2u);
}

TEST(ParticleSystem, DurationEndsEmissionAndVariedLivesAllEnd) {
    EmitterParams p = steadyEmitter();
    p.duration = 1;
    ParticleSystem timed(p);
    for (int i = 0; i < 16; ++i) timed.update(kStep);
    EXPECT_FALSE(timed.isEmitting());
    // Births at steps 2 to 16 make 8, so the step that reaches the duration still gives its birth.
    EXPECT_EQ(timed.liveCount(), 8u);
    for (int i = 0; i < 15; ++i) timed.update(kStep);
    EXPECT_EQ(timed.liveCount(), 1u);  // the last birth, at step 16
    timed.update(kStep);
    EXPECT_EQ(timed.liveCount(), 0u);

    // Lives of 0.5 to 1.5 s, positions spread: every particle is gone 1.5 s after the stop.
    p = steadyEmitter();
    p.particleLifespanVariance = 0.5f;
    p.sourcePositionVarianceX = 30;
    p.speed = 50;
    p.angleVariance = 180;
    ParticleSystem varied(p, 7);
    // 48 steps are 3 s, twice the longest life, so early particles have already been replaced when
    // the stop comes.
    for (int i = 0; i < 48; ++i) varied.update(kStep);
    EXPECT_GT(varied.liveCount(), 0u);
    varied.stop();
    // 24 steps of 1/16 s are exactly 1.5 s, the longest life possible.
    for (int i = 0; i < 24; ++i) varied.update(kStep);
    EXPECT_EQ(varied.liveCount(), 0u);
}

TEST(ParticleSystem, SameSeedSameParticles) {
    EmitterParams p = steadyEmitter();
    p.sourcePositionVarianceX = 30;
    p.speed = 50;
    p.angleVariance = 180;
    // The first two share a seed and must agree bit for bit, hence the exact comparison below. The
    // position and angle variances give the seed something to act on. 20 steps run past step 18,
    // where the first particle dies, so removal is covered as well.
    ParticleSystem a(p, 5), b(p, 5), c(p, 6);
    for (int i = 0; i < 20; ++i) {
        a.update(kStep);
        b.update(kStep);
        c.update(kStep);
    }
    // Equal counts are asserted first because the loop indexes both lists by the size of one.
    ASSERT_EQ(a.liveCount(), b.liveCount());
    ASSERT_GT(a.liveCount(), 0u);
    for (std::size_t i = 0; i < a.liveCount(); ++i) {
        EXPECT_EQ(a.particles()[i].x, b.particles()[i].x);
        EXPECT_EQ(a.particles()[i].y, b.particles()[i].y);
    }
    EXPECT_NE(a.particles()[0].x, c.particles()[0].x);
}

TEST(ParticleSystem, GravityAndRadialModesMoveParticles) {
    // One birth per step; follow the first particle for 8 steps (half its life).
    EmitterParams p;
    p.maxParticles = 16;
    p.particleLifespan = 1;
    p.gravityY = 100;
    p.startParticleSize = 32;
    p.finishParticleSize = 0;
    p.finishColor.a = 0;
    ParticleSystem falling(p);
    // The first step only gives birth and the other eight move the particle, so nine updates make
    // 8 steps of motion. None has died, so the oldest is still at the front.
    for (int i = 0; i < 9; ++i) falling.update(kStep);
    const Particle& first = falling.particles().front();
    // v += g dt, y += v dt over 8 steps: g dt^2 (1 + ... + 8).
    EXPECT_FLOAT_EQ(first.y, 100 * kStep * kStep * 36);
    EXPECT_FLOAT_EQ(first.x, 0);
    EXPECT_FLOAT_EQ(first.size, 16);
    EXPECT_FLOAT_EQ(first.color.a, 0.5f);

    p.emitterType = EmitterParams::Type::Radial;
    p.maxRadius = 50;
    p.minRadius = 0;
    p.rotatePerSecond = 90;
    ParticleSystem circling(p);
    circling.update(kStep);
    EXPECT_NEAR(circling.particles().front().x, -50, 1e-4);  // born opposite its angle
    for (int i = 0; i < 8; ++i) circling.update(kStep);
    const Particle& q = circling.particles().front();
    const float r = std::sqrt(q.x * q.x + q.y * q.y);
    // The radius shrinks from maxRadius to minRadius over the life, so halfway it is 25.
    EXPECT_NEAR(r, 25, 1e-3);
    // Negating both coordinates undoes the opposite placement and gives back the angle itself: 90
    // degrees a second for half a second is 45.
    EXPECT_NEAR(std::atan2(-q.y, -q.x) * 180 / 3.14159265f, 45, 1e-2);
}

}  // namespace
}  // namespace eng
