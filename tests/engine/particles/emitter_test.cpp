// The emitter as a display object on the engine clock.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/particles/emitter.h"
#include "engine/runtime/engine.h"

namespace eng {
namespace {

// The resource folder is the particle tests' own folder, so short names such as "data/fire.pex" in
// the tests below resolve inside it.
EngineConfig testConfig() {
    EngineConfig cfg;
    cfg.resourceDir = std::string(QL_SOURCE_DIR) + "/tests/engine/particles";
    return cfg;
}

// Triangles drawn from one texture.
int trianglesOf(const DrawList& list, int texture, BlendMode* blend = nullptr) {
    int n = 0;
    for (const DrawCmd& cmd : list.cmds) {
        if (cmd.kind != DrawCmd::Kind::Triangles || cmd.texture != texture) continue;
        // Three indices make one triangle, so a command with 12 indices counts as 4.
        n += static_cast<int>(cmd.indexCount / 3);
        // The last matching command wins. With no match the caller's value stays as it was, so the
        // caller must set it to something other than the mode it expects.
        if (blend) *blend = cmd.blend;
    }
    return n;
}

TEST(ParticleEmitter, RunsOnTheEngineClockAndDrawsItsParticlesFromItsTexture) {
    Engine engine(testConfig());
    auto emitter = newEmitterFromPex(&engine.stage(), "data/fire.pex");
    ASSERT_TRUE(emitter);
    ASSERT_GE(emitter->texture(), 0);  // "fire.png" beside the file
    EXPECT_EQ(emitter->blendMode, BlendMode::Add);
    EXPECT_STREQ(emitter->state(), "playing");
    emitter->x = 100;
    emitter->y = 300;

    // At about 67 births a second, half a second gives about 33. The shortest life in fire.pex is
    // 0.9 - 0.25 = 0.65 s, so none has died yet and a bound of 20 leaves ample room.
    engine.runFor(500);
    const std::size_t live = emitter->system().liveCount();
    EXPECT_GT(live, 20u);  // about 67 a second
    BlendMode blend = BlendMode::Normal;
    // Each live particle is drawn as a quad of two triangles.
    EXPECT_EQ(trianglesOf(engine.render(), emitter->texture(), &blend), static_cast<int>(live) * 2);
    EXPECT_EQ(blend, BlendMode::Add);
    // Drawn where the emitter stands: fire rises from it.
    const Bounds box = emitter->contentBounds();
    // The particles spread to both sides of x = 100. Content y grows downwards, so a yMin below
    // 300 means some have risen above the emitter.
    EXPECT_LT(box.xMin, 100);
    EXPECT_GT(box.xMax, 100);
    EXPECT_LT(box.yMin, 300);

    emitter->stop();
    EXPECT_STREQ(emitter->state(), "stopped");
    // The longest life is 0.9 + 0.25 = 1.15 s, so 1200 ms outlasts even a particle born just
    // before the stop.
    engine.runFor(1200);  // longer than the longest life
    EXPECT_EQ(emitter->system().liveCount(), 0u);
    EXPECT_EQ(trianglesOf(engine.render(), emitter->texture()), 0);

    // Removed, it no longer moves on.
    emitter->start();
    engine.runFor(200);
    const std::size_t atRemoval = emitter->system().liveCount();
    ASSERT_GT(atRemoval, 0u);
    // It is removed while still emitting. Were it still updated, 2000 ms would change the count
    // from the dozen or so born in 200 ms.
    emitter->removeSelf();
    engine.runFor(2000);
    EXPECT_EQ(emitter->system().liveCount(), atRemoval);
}

TEST(ParticleEmitter, TextureNamedInAFileStaysBesideIt) {
    Engine engine(testConfig());
    const std::filesystem::path dir = std::filesystem::path(QL_TEST_TMP) / "particles";
    std::filesystem::create_directories(dir);
    const std::string pex = (dir / "escape.pex").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loader reads it.
    std::ofstream(pex) << R"(<particleEmitterConfig><texture name="../../../../etc/secret.png"/>
                             <maxParticles value="5"/></particleEmitterConfig>)";
    ScopedLogCapture log;
    auto emitter = newEmitterFromPex(&engine.stage(), pex);
    ASSERT_TRUE(emitter);
    // Refusing the texture name does not refuse the emitter: it is still made, with -1 for no
    // texture.
    EXPECT_EQ(emitter->texture(), -1);  // plain particles
    EXPECT_TRUE(log.contains("texture name refused"));

    // A picture given by the caller is used as given.
    auto given = newEmitterFromPex(&engine.stage(), pex, "data/fire.png");
    ASSERT_TRUE(given);
    EXPECT_GE(given->texture(), 0);

    EXPECT_EQ(newEmitterFromPex(&engine.stage(), "data/none.pex"), nullptr);
    EXPECT_TRUE(log.contains("data/none.pex: cannot read: cannot open the file"));
    // Two emitters are on the stage by now. The one with a picture draws under its own texture, so
    // only the plain one can add triangles under -1.
    engine.runFor(500);  // plain particles draw as flat colour
    EXPECT_GT(trianglesOf(engine.render(), -1), 0);
}

TEST(ParticleEmitter, FromAJsonFileWithItsTextureInTheResourceFolder) {
    Engine engine(testConfig());
    const std::filesystem::path dir = std::filesystem::path(QL_TEST_TMP) / "particles";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "burst.json").string();
    std::ofstream(file) << R"({"textureFileName": "data/fire.png", "maxParticles": 30,
                             "duration": 0.3, "particleLifespan": 0.5, "blendFuncSource": 770,
                             "blendFuncDestination": 1})";
    auto emitter = newEmitterFromJson(&engine.stage(), file);
    ASSERT_TRUE(emitter);
    EXPECT_GE(emitter->texture(), 0);
    EXPECT_EQ(emitter->blendMode, BlendMode::Add);
    EXPECT_EQ(emitter->system().params().maxParticles, 30);
    // 30 particles of 0.5 s give 60 births a second, and 200 ms is still inside the 0.3 s
    // duration.
    engine.runFor(200);
    EXPECT_GT(emitter->system().liveCount(), 0u);
    // The last birth comes by 0.3 s and lives 0.5 s, so all are gone by 0.8 s; the clock now
    // reaches 1.2 s.
    engine.runFor(1000);  // the burst is over and its particles have lived out
    EXPECT_EQ(emitter->system().liveCount(), 0u);

    ScopedLogCapture log;
    // The text breaks off after the colon, so it fails as JSON, while the next case fails because
    // there is no file. Both must give null.
    std::ofstream(dir / "broken.json") << "{\"maxParticles\": ";
    EXPECT_EQ(newEmitterFromJson(&engine.stage(), (dir / "broken.json").string()), nullptr);
    EXPECT_EQ(newEmitterFromJson(&engine.stage(), "data/none.json"), nullptr);
    EXPECT_TRUE(log.contains("data/none.json: cannot read"));
}

}  // namespace
}  // namespace eng
