#pragma once
// A particle emitter on the display tree. Its particles live in its own
// coordinates (they move, scale and turn with it) and are drawn from one
// picture, tinted by their colour. It runs on the engine clock from the frame
// after it is made until it is removed.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/display/object.h"
#include "engine/particles/emitter_params.h"
#include "engine/particles/particle_system.h"

namespace eng {

class Engine;

class ParticleEmitter : public DisplayObject {
public:
    // `texture` is a texture id (-1: plain squares of the particles' colour).
    ParticleEmitter(EmitterParams params, int texture, std::uint32_t seed = 1);
    ~ParticleEmitter() override;

    void start() { system_.start(); }
    void stop() { system_.stop(); }
    bool isEmitting() const { return system_.isEmitting(); }
    // "playing" while it emits, "stopped" otherwise.
    const char* state() const { return isEmitting() ? "playing" : "stopped"; }

    ParticleSystem& system() { return system_; }
    const ParticleSystem& system() const { return system_; }
    int texture() const { return texture_; }

    // Advances the simulation; the engine clock calls it once a frame.
    void update(double seconds) { system_.update(static_cast<float>(seconds)); }

    Bounds localBounds() const override;
    void draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const override;
    bool hitLocal(double, double) const override { return false; }

    // Hooks the emitter to the current engine's frames (the factories do it).
    static void attachToClock(const std::shared_ptr<ParticleEmitter>& emitter);

private:
    void detachFromClock();

    ParticleSystem system_;
    int texture_;
    Engine* engine_ = nullptr;
    int frameListener_ = 0;
};

// An emitter from a description. The picture is `texturePath` (relative to the resource
// folder), else the description's own texture name. Inserted into `parent` when given.
std::shared_ptr<ParticleEmitter> newEmitter(Group* parent, const EmitterParams& params,
                                            const std::string& texturePath = {});

// An emitter from a ".pex" file (relative to the resource folder). Without `texturePath`
// the picture named in the file is taken from the file's folder. Null (logged) when the
// file cannot be read.
std::shared_ptr<ParticleEmitter> newEmitterFromPex(Group* parent, const std::string& pexPath,
                                                   const std::string& texturePath = {});

// An emitter from a file of the JSON form (relative to the resource folder). Its texture name,
// like that of a description given as a record, is relative to the resource folder; a
// `texturePath` replaces it. Null (logged) when the file cannot be read.
std::shared_ptr<ParticleEmitter> newEmitterFromJson(Group* parent, const std::string& jsonPath,
                                                    const std::string& texturePath = {});

}  // namespace eng
