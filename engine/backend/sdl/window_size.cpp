/*
 * Works out how large a desktop window opens and stores the player's own size as a small JSON
 * object. Reading gives nothing for an absent, unreadable or unfitting file, so a caller can fall
 * back on the fitted size. Writing and reading share the keys width and height.
 */
#include "engine/backend/sdl/window_size.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/json.h"

namespace eng {

namespace {
constexpr double kContentWidth = 768, kContentHeight = 1136;
constexpr int kSmallest = 160;
}  // namespace

WindowSize fittedWindowSize(int usableWidth, int usableHeight) {
    if (usableWidth < kSmallest || usableHeight < kSmallest) return {432, 640};
    double h = usableHeight * 0.9;
    double w = h * kContentWidth / kContentHeight;
    // Height leads until the width is too large: a usable 1000 x 2000 gives 1800 high and about
    // 1217 wide, over the 900 allowed, so the result becomes 900 x 1331.
    if (w > usableWidth * 0.9) {
        w = usableWidth * 0.9;
        h = w * kContentHeight / kContentWidth;
    }
    return {static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
}

std::optional<WindowSize> keptWindowSize(const std::filesystem::path& file, int usableWidth,
                                         int usableHeight) {
    if (file.empty()) return std::nullopt;
    // With the error code the check cannot throw; a failed one counts as no file, unlogged.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    const auto text = readText(file);
    const auto j = text ? parseJson(*text, file.filename().string()) : std::nullopt;
    const auto w = j && j->is_object() ? getInteger(*j, "width") : std::nullopt;
    const auto h = j && j->is_object() ? getInteger(*j, "height") : std::nullopt;
    if (!w || !h) {
        log("WARNING: the window size in " + file.string() +
            " does not read; the window opens at its fitted size");
        return std::nullopt;
    }
    const long long ww = *w, hh = *h;
    // A usable side under 160 counts as unknown and allows up to 16384. The comparison in long
    // long comes before the casts to int, so a huge stored number cannot wrap into range.
    const long long maxW = usableWidth >= kSmallest ? usableWidth : 1 << 14;
    const long long maxH = usableHeight >= kSmallest ? usableHeight : 1 << 14;
    if (ww < kSmallest || hh < kSmallest || ww > maxW || hh > maxH) {
        log("the window size kept in " + file.string() + " (" + std::to_string(ww) + " x " +
            std::to_string(hh) +
            ") does not fit this display; the window opens at its fitted size");
        return std::nullopt;
    }
    return WindowSize{static_cast<int>(ww), static_cast<int>(hh)};
}

bool keepWindowSize(const std::filesystem::path& file, WindowSize size) {
    if (file.empty()) return false;
    const Json j = {{"width", size.width}, {"height", size.height}};
    if (writeFileAtomic(file, j.dump())) return true;
    log("WARNING: cannot keep the window size in " + file.string());
    return false;
}

}  // namespace eng
