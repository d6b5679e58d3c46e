#pragma once
// The simulation behind an emitter: births at the emission rate, per-particle
// motion in gravity or radial mode, colour, size and rotation over each life.
// Positions are relative to the emitter, which places them (the description's
// sourcePosition is the designer's canvas position and is not used).

#include <cstdint>
#include <random>
#include <vector>

#include "engine/particles/emitter_params.h"

namespace eng {

struct Particle {
    float x = 0, y = 0;
    float velocityX = 0, velocityY = 0;  // gravity mode
    float radialAcceleration = 0, tangentialAcceleration = 0;
    float angle = 0, radiansPerSecond = 0;  // radial mode
    float radius = 0, radiusDelta = 0;
    ParticleColor color, colorDelta;
    float size = 0, sizeDelta = 0;
    float rotation = 0, rotationDelta = 0;  // degrees
    float timeToLive = 0, lifespan = 0;
};

class ParticleSystem {
public:
    // Emitting from the start, as a new emitter does.
    explicit ParticleSystem(EmitterParams params, std::uint32_t seed = 1);

    const EmitterParams& params() const { return params_; }

    // Starts emitting again after a stop or the end of the duration; nothing while emitting.
    void start();
    // No more births; living particles finish their lives.
    void stop();
    // Removes every particle at once.
    void clear() { particles_.clear(); }
    bool isEmitting() const { return emitting_; }

    void update(float seconds);

    const std::vector<Particle>& particles() const { return particles_; }
    std::size_t liveCount() const { return particles_.size(); }

    // Same seed, same particles: tests and replays see the same picture.
    void seed(std::uint32_t value) { random_.seed(value); }

private:
    float random11();  // uniform in -1..1
    void spawn();

    EmitterParams params_;
    std::mt19937 random_;
    std::vector<Particle> particles_;
    bool emitting_ = true;
    float elapsed_ = 0;
    float emitAccumulator_ = 0;
};

}  // namespace eng
