// The whole start-up over edited save files: the input is a settings text and an inventory text,
// written into a fresh documents folder; the game starts on them, runs its loading scene into the
// main scene and exits as on a stop. Nothing in either text may crash it, reach undefined
// behaviour or keep it from its main scene for longer than a few seconds of game time.
//
// A start with hundreds of buddies takes seconds under the sanitizers: the time-out per input is
// longer for this target (fuzz_startup.flags).
//
// Input: one flags byte (bit 0: the inventory text goes behind a matching digest, as the game
// writes it), then the settings text, a NUL byte, and the inventory text.

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "game/controlfiles.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/support/start_in_process.h"

namespace {

using fuzz::check;

const std::string kSalt = "fuzz-salt-0123456789abcdef0123456789abcdef0123456789abcdef012345";
// 2024-05-02 09:00:00 UTC.
constexpr std::int64_t kClock = 1714640400;
// The loading scene hands over after about 4 s of game time, the intro's tap a second later;
// twice that is the limit.
constexpr double kMostMs = 10000;
// Long frames: the timers and transitions come due all the same, in far fewer steps.
constexpr double kFrameMs = 200;

std::string resources() {
    if (const char* r = std::getenv("QL_FUZZ_RES"); r && *r) return r;
    return QL_FUZZ_DEFAULT_RES;
}

const std::filesystem::path& documents() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() /
                 ("quellorn-fuzz-startup-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t cut = rest.find('\0');
    const std::string_view settings = rest.substr(0, cut);
    const std::string_view items = cut == std::string_view::npos ? "" : rest.substr(cut + 1);

    // A fresh folder holding only the two texts and the salt.
    const auto& docs = documents();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(docs, ec))
        std::filesystem::remove_all(entry.path(), ec);
    check(eng::writeFileAtomic(docs / "config.json", R"({"digestSalt": ")" + kSalt + R"("})"));
    check(eng::writeFileAtomic(docs / "settings.json", settings));
    check(eng::writeFileAtomic(docs / "dovevedid.json",
                               (data[0] & 1) ? ql::withDigest(items, kSalt) : std::string(items)));

    const bool reached = testsupport::startToSession({.resources = resources(),
                                                      .documents = docs.string(),
                                                      .unixStart = kClock,
                                                      .frameMs = kFrameMs,
                                                      .mostMs = kMostMs,
                                                      .playOneFrameMore = true});
    // Whatever the texts held, the game got to play. A settings file the game will not touch
    // (unreadable, or its inventory partner kept as it is) also ends in the main scene.
    check(reached);
    return 0;
}
