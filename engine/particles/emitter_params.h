#pragma once
// What an emitter does, as described by a ".pex" file (XML) or by the same
// fields in a JSON record. Missing or unknown fields keep the defaults below.
//
// Coordinates are the display's: x to the right, y down. An angle of 0 emits to
// the right, 90 down, 270 up; a positive gravity y pulls down.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace eng {

struct ParticleColor {
    float r = 1, g = 1, b = 1, a = 1;
};

struct EmitterParams {
    enum class Type { Gravity = 0, Radial = 1 };
    enum class Blend { Normal, Add, Multiply, Screen };

    std::string textureFileName;
    Type emitterType = Type::Gravity;
    int maxParticles = 100;
    float duration = -1;  // seconds of emission; negative: until stopped

    float sourcePositionX = 0, sourcePositionY = 0;
    float sourcePositionVarianceX = 0, sourcePositionVarianceY = 0;
    float particleLifespan = 1, particleLifespanVariance = 0;
    float angle = 0, angleVariance = 0;  // degrees

    // Gravity mode.
    float speed = 0, speedVariance = 0;
    float gravityX = 0, gravityY = 0;
    float radialAcceleration = 0, radialAccelVariance = 0;
    float tangentialAcceleration = 0, tangentialAccelVariance = 0;

    // Radial mode: particles circle the source while the radius goes from max to min.
    float maxRadius = 0, maxRadiusVariance = 0;
    float minRadius = 0, minRadiusVariance = 0;
    float rotatePerSecond = 0, rotatePerSecondVariance = 0;  // degrees

    ParticleColor startColor, startColorVariance{0, 0, 0, 0};
    ParticleColor finishColor, finishColorVariance{0, 0, 0, 0};
    float startParticleSize = 32, startParticleSizeVariance = 0;
    float finishParticleSize = 32, finishParticleSizeVariance = 0;
    float rotationStart = 0, rotationStartVariance = 0;  // degrees
    float rotationEnd = 0, rotationEndVariance = 0;

    int blendFuncSource = 770;       // GL_SRC_ALPHA
    int blendFuncDestination = 771;  // GL_ONE_MINUS_SRC_ALPHA

    // Particles per second that keep maxParticles alive.
    float emissionRate() const;
    // The blend functions as a display blend mode.
    Blend blendMode() const;
};

// Null (and a log line naming `name`) when the text is not an emitter description.
std::optional<EmitterParams> parsePex(std::string_view xml, std::string_view name = "emitter");
std::optional<EmitterParams> loadPexFile(const std::string& path);
// The JSON form: keys such as "maxParticles", "gravityx", "startColorRed", "textureFileName".
std::optional<EmitterParams> emitterParamsFromJson(const nlohmann::json& record,
                                                   std::string_view name = "emitter");
// A file of the JSON form. Null (and a log line) when it cannot be read or decoded.
std::optional<EmitterParams> loadEmitterJsonFile(const std::string& path);

}  // namespace eng
