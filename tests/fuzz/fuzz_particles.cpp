// The particle readers, ".pex" (XML) and the JSON form, then the emitter's simulation over a few
// frames and one long step. Nothing may crash, and the particles stay within the cap.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "engine/particles/emitter_params.h"
#include "engine/particles/particle_system.h"
#include "tests/fuzz/fuzz_common.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    if (size == 0) return 0;
    // The first byte picks the reader.
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::optional<eng::EmitterParams> params;
    if (data[0] & 1) {
        params = eng::parsePex(text, "fuzz");
    } else if (auto json = eng::parseJson(text, "fuzz")) {
        params = eng::emitterParamsFromJson(*json, "fuzz");
    }
    if (!params) return 0;
    (void)params->emissionRate();
    (void)params->blendMode();

    eng::ParticleSystem system(*params, data[0]);
    for (float dt : {0.016f, 0.016f, 0.5f, 0.016f, 3.0f}) {
        system.update(dt);
        check(system.liveCount() <= 10000);
    }
    system.stop();
    system.update(0.1f);
    system.start();
    system.update(0.016f);
    return 0;
}
