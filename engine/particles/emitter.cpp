/*
 * Puts a particle simulation on the display tree. The factories turn a description and a picture
 * name into an emitter, hook it to the engine's frames and insert it into the parent. Each frame
 * the listener passes the elapsed seconds to the simulation; draw() then turns the living
 * particles into two triangles apiece and changes none of them. Both hooks hold the emitter
 * weakly, so whoever owns the shared pointer decides how long it lives.
 */
#include "engine/particles/emitter.h"

#include <cmath>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/runtime/engine.h"

namespace eng {

namespace {

BlendMode toBlendMode(EmitterParams::Blend blend) {
    switch (blend) {
        case EmitterParams::Blend::Add:
            return BlendMode::Add;
        case EmitterParams::Blend::Multiply:
            return BlendMode::Multiply;
        case EmitterParams::Blend::Screen:
            return BlendMode::Screen;
        case EmitterParams::Blend::Normal:
            break;
    }
    return BlendMode::Normal;
}

int textureFor(const std::string& path) {
    return path.empty() ? -1 : Textures::instance().acquire(path);
}

}  // namespace

ParticleEmitter::ParticleEmitter(EmitterParams params, int texture, std::uint32_t seed)
    : system_(std::move(params), seed), texture_(texture) {
    blendMode = toBlendMode(system_.params().blendMode());
}

ParticleEmitter::~ParticleEmitter() { detachFromClock(); }

// Static and given the shared pointer because the hooks need a weak one, which the constructor
// cannot make yet. A second call does nothing while engine_ is set; with no engine the emitter
// stays unattached and its time stands still.
void ParticleEmitter::attachToClock(const std::shared_ptr<ParticleEmitter>& emitter) {
    if (!emitter || emitter->engine_ || !Engine::exists()) return;
    Engine& engine = Engine::current();
    // A strong pointer here would let the hooks keep the emitter alive, and its destructor, which
    // removes the listener, would not run.
    std::weak_ptr<ParticleEmitter> weak = emitter;
    emitter->engine_ = &engine;
    emitter->frameListener_ = engine.addFrameListener([weak](const FrameEvent& e) {
        if (auto self = weak.lock()) self->update(e.frameMs / 1000.0);
    });
    // A removed emitter stops at once; its particles go with it.
    emitter->onFinalize([weak] {
        if (auto self = weak.lock()) self->detachFromClock();
    });
}

void ParticleEmitter::detachFromClock() {
    // engine_ is a bare pointer, so it is used only while it is still the current engine; one
    // destroyed or replaced must not be touched. Clearing both fields lets this run twice, first
    // from the finalize hook and then from the destructor.
    if (engine_ && Engine::exists() && &Engine::current() == engine_)
        engine_->removeListener(frameListener_);
    engine_ = nullptr;
    frameListener_ = 0;
}

Bounds ParticleEmitter::localBounds() const {
    Bounds b = Bounds::none();
    for (const Particle& p : system_.particles()) {
        // The corner of a square lies at 0.7071 of its side from the centre, rounded up here so
        // the box never falls short. A size of 10 reaches 5 when upright and 7.072 when turned.
        const double half =
            p.size * (p.rotation == 0 ? 0.5 : 0.7072);  // a turned square reaches its diagonal
        b.add(p.x - half, p.y - half);
        b.add(p.x + half, p.y + half);
    }
    return b;
}

void ParticleEmitter::draw(DrawList& out, const Affine& m, const Color& tint, double alpha) const {
    const auto& particles = system_.particles();
    if (particles.empty()) return;
    const Color base = effectiveTint(tint);
    // The index of the first corner of the next square. It moves on by 4 only after four vertices
    // were added, so a skipped particle must leave it alone.
    int vertexBase = static_cast<int>(out.beginTriangles(texture_, blendMode, fillEffect));
    for (const Particle& p : particles) {
        const Color c{base.r * p.color.r, base.g * p.color.g, base.b * p.color.b,
                      static_cast<float>(base.a * p.color.a * alpha)};
        if (c.a <= 0 || p.size <= 0) continue;
        // The corners below are those of a unit square about its centre: the particle's size, turn
        // and place apply first, then the emitter's own transform.
        const Affine q = m * Affine::fromTRS(p.x, p.y, p.rotation, p.size, p.size);
        out.addVertex(q.apply(-0.5, -0.5), c, 0, 0);
        out.addVertex(q.apply(0.5, -0.5), c, 1, 0);
        out.addVertex(q.apply(0.5, 0.5), c, 1, 1);
        out.addVertex(q.apply(-0.5, 0.5), c, 0, 1);
        out.addTriangle(vertexBase, 0, 1, 2);
        out.addTriangle(vertexBase, 0, 2, 3);
        vertexBase += 4;
    }
}

std::shared_ptr<ParticleEmitter> newEmitter(Group* parent, const EmitterParams& params,
                                            const std::string& texturePath) {
    std::string picture = texturePath;
    if (picture.empty() && !params.textureFileName.empty()) {
        // The name comes from data: it may only name a picture inside the resource folder.
        if (const auto inside = joinPath("", params.textureFileName))
            picture = inside->string();
        else
            log("emitter: texture name refused, drawing plain particles");
    }
    auto emitter = std::make_shared<ParticleEmitter>(params, textureFor(picture));
    ParticleEmitter::attachToClock(emitter);
    if (parent) parent->insert(emitter);
    return emitter;
}

std::shared_ptr<ParticleEmitter> newEmitterFromPex(Group* parent, const std::string& pexPath,
                                                   const std::string& texturePath) {
    // The resolved path serves for reading the file. The picture's path is built from pexPath as
    // given, so "fx/fire.pex" naming "spark.png" asks for "fx/spark.png".
    auto params = loadPexFile(Textures::instance().resolve(pexPath));
    if (!params) return nullptr;
    std::string picture = texturePath;
    if (picture.empty() && !params->textureFileName.empty()) {
        // The name comes from the file: it may only name a picture beside it.
        const auto beside =
            joinPath(std::filesystem::path(pexPath).parent_path(), params->textureFileName);
        if (beside)
            picture = beside->string();
        else
            log("emitter " + pexPath + ": texture name refused, drawing plain particles");
    }
    // The picture name was copied out above, so moving the description away here cannot empty it.
    auto emitter = std::make_shared<ParticleEmitter>(std::move(*params), textureFor(picture));
    ParticleEmitter::attachToClock(emitter);
    if (parent) parent->insert(emitter);
    return emitter;
}

std::shared_ptr<ParticleEmitter> newEmitterFromJson(Group* parent, const std::string& jsonPath,
                                                    const std::string& texturePath) {
    auto params = loadEmitterJsonFile(Textures::instance().resolve(jsonPath));
    if (!params) return nullptr;
    return newEmitter(parent, *params, texturePath);
}

}  // namespace eng
