/*
 * Simulates the particles of one emitter. update() first ages and moves the living ones and drops
 * the dead, then, while emitting, turns the elapsed time into births by way of an accumulator.
 * spawn() draws a particle's start and end values and stores the differences as rates per second,
 * so update() needs only to add rate times step. The seed and the order of the draws decide what
 * is born.
 */
#include "engine/particles/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace eng {

namespace {
constexpr float kDegRad = std::numbers::pi_v<float> / 180;
float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
}  // namespace

ParticleSystem::ParticleSystem(EmitterParams params, std::uint32_t seed)
    : params_(std::move(params)), random_(seed) {
    // Births stop at maxParticles, so with this space set aside the list need not grow while the
    // game runs.
    particles_.reserve(static_cast<std::size_t>(std::max(params_.maxParticles, 0)));
}

// Calling this while emitting changes nothing, so it cannot prolong a timed emission. After a stop
// it begins a new one with a fresh clock; particles still living stay.
void ParticleSystem::start() {
    if (emitting_) return;
    emitting_ = true;
    elapsed_ = 0;
    emitAccumulator_ = 0;
}

// Ends births only. Living particles go on moving and fading in update() until their time is up.
void ParticleSystem::stop() { emitting_ = false; }

// Maps the generator's number onto -1 to 1: 0 gives -1 and 2147483648 gives 0. A base of 2 with a
// variance of 0.5 therefore yields 1.5 to 2.5.
float ParticleSystem::random11() {
    // Straight from the engine's bits, so the sequence is the same with every standard library.
    return static_cast<float>(random_()) / 4294967295.f * 2 - 1;
}

// The draws come first, one to a statement, and do not depend on the emitter type or on whether
// the birth succeeds. Each birth so uses the same count of random numbers; adding, removing or
// reordering a draw changes the look of every seed.
void ParticleSystem::spawn() {
    const EmitterParams& e = params_;
    Particle p;
    p.lifespan = e.particleLifespan + e.particleLifespanVariance * random11();
    const float x = e.sourcePositionVarianceX * random11();
    const float y = e.sourcePositionVarianceY * random11();
    const float angle = (e.angle + e.angleVariance * random11()) * kDegRad;
    const float speed = e.speed + e.speedVariance * random11();
    p.radialAcceleration = e.radialAcceleration + e.radialAccelVariance * random11();
    p.tangentialAcceleration = e.tangentialAcceleration + e.tangentialAccelVariance * random11();
    const float maxRadius = e.maxRadius + e.maxRadiusVariance * random11();
    const float minRadius = e.minRadius + e.minRadiusVariance * random11();
    p.radiansPerSecond = (e.rotatePerSecond + e.rotatePerSecondVariance * random11()) * kDegRad;
    const float startSize =
        std::max(0.f, e.startParticleSize + e.startParticleSizeVariance * random11());
    const float endSize =
        std::max(0.f, e.finishParticleSize + e.finishParticleSizeVariance * random11());
    ParticleColor start, end;
    start.r = clamp01(e.startColor.r + e.startColorVariance.r * random11());
    start.g = clamp01(e.startColor.g + e.startColorVariance.g * random11());
    start.b = clamp01(e.startColor.b + e.startColorVariance.b * random11());
    start.a = clamp01(e.startColor.a + e.startColorVariance.a * random11());
    end.r = clamp01(e.finishColor.r + e.finishColorVariance.r * random11());
    end.g = clamp01(e.finishColor.g + e.finishColorVariance.g * random11());
    end.b = clamp01(e.finishColor.b + e.finishColorVariance.b * random11());
    end.a = clamp01(e.finishColor.a + e.finishColorVariance.a * random11());
    const float rotationStart = e.rotationStart + e.rotationStartVariance * random11();
    const float rotationEnd = e.rotationEnd + e.rotationEndVariance * random11();
    // Must stand before the divisions by the lifespan below. The negated test also turns away NaN.
    if (!(p.lifespan > 0)) return;  // a birth that would be dead at once

    const float life = p.lifespan;
    p.timeToLive = life;
    if (e.emitterType == EmitterParams::Type::Radial) {
        p.angle = angle;
        p.radius = maxRadius;
        // A radius going from 100 to 20 over 4 seconds changes by -20 a second.
        p.radiusDelta = (minRadius - maxRadius) / life;
        // The minus signs put a particle of angle 0 to the left of the origin. update() uses the
        // same formula, so the two must change together or particles would jump after their first
        // frame.
        p.x = -std::cos(angle) * maxRadius;
        p.y = -std::sin(angle) * maxRadius;
    } else {
        p.x = x;
        p.y = y;
        p.velocityX = std::cos(angle) * speed;
        p.velocityY = std::sin(angle) * speed;
    }
    p.size = startSize;
    p.sizeDelta = (endSize - startSize) / life;
    p.color = start;
    p.colorDelta = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                    (end.a - start.a) / life};
    p.rotation = rotationStart;
    p.rotationDelta = (rotationEnd - rotationStart) / life;
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    // The first test turns away zero, negative and NaN steps, the second infinity; any of them
    // would spoil positions or timers for good.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    const bool radial = params_.emitterType == EmitterParams::Type::Radial;

    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last particle fills the gap, which is cheap but changes the drawing order. The
            // index stays put so that the moved particle is still handled in this step.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        if (radial) {
            p.angle += p.radiansPerSecond * dt;
            p.radius += p.radiusDelta * dt;
            p.x = -std::cos(p.angle) * p.radius;
            p.y = -std::sin(p.angle) * p.radius;
        } else {
            // Radial and tangential pulls are measured from the emitter's origin.
            float rx = 0, ry = 0;
            const float distance = std::sqrt(p.x * p.x + p.y * p.y);
            // Close to the origin the direction is meaningless and the division could blow up; rx
            // and ry then stay 0 and gravity acts alone.
            if (distance > 0.01f) {
                rx = p.x / distance;
                ry = p.y / distance;
            }
            // The tangential pull is the outward direction turned by a quarter, (-ry, rx). At (10,
            // 0), a radial 5 and a tangential 3 add 5 to x and 3 to y.
            const float ax =
                params_.gravityX + rx * p.radialAcceleration - ry * p.tangentialAcceleration;
            const float ay =
                params_.gravityY + ry * p.radialAcceleration + rx * p.tangentialAcceleration;
            // Velocity changes before position, so a step already moves with the new speed;
            // swapping them would alter the paths.
            p.velocityX += ax * dt;
            p.velocityY += ay * dt;
            p.x += p.velocityX * dt;
            p.y += p.velocityY * dt;
        }
        p.size = std::max(0.f, p.size + p.sizeDelta * dt);
        p.color.r = clamp01(p.color.r + p.colorDelta.r * dt);
        p.color.g = clamp01(p.color.g + p.colorDelta.g * dt);
        p.color.b = clamp01(p.color.b + p.colorDelta.b * dt);
        p.color.a = clamp01(p.color.a + p.colorDelta.a * dt);
        p.rotation += p.rotationDelta * dt;
        ++i;
    }

    if (!emitting_) return;
    elapsed_ += dt;
    const auto capacity = static_cast<std::size_t>(std::max(params_.maxParticles, 0));
    // Fractions carry over between frames: 50 births a second at 0.016 s add 0.8, so the first
    // frame bears none and the second reaches 1.6, bears one and keeps 0.6.
    emitAccumulator_ += dt * params_.emissionRate();
    while (emitAccumulator_ >= 1) {
        if (particles_.size() >= capacity) {
            // Full: one birth may wait for the next free place, no more.
            emitAccumulator_ = 1;
            break;
        }
        spawn();
        emitAccumulator_ -= 1;
    }
    // Checked after the births, so a duration of 0 still gets those of one step. A negative
    // duration does not end by itself.
    if (params_.duration >= 0 && elapsed_ >= params_.duration) emitting_ = false;
}

}  // namespace eng
