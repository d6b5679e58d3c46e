#pragma once
// The colour of a placeholder panel, derived from the picture's name so that the
// generator and its checks agree without a manifest.
#include <cstdint>
#include <string_view>

namespace assetgen {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

inline uint32_t nameHash(std::string_view s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

inline Rgb panelTint(std::string_view name) {
    const uint32_t h = nameHash(name);
    const double hue = double(h % 360u) / 60.0;
    const double sat = 0.35 + double((h >> 9) % 20u) / 100.0;
    const double val = 0.78 + double((h >> 17) % 15u) / 100.0;
    const int sector = int(hue) % 6;
    const double f = hue - double(int(hue));
    const double p = val * (1 - sat), q = val * (1 - sat * f), t = val * (1 - sat * (1 - f));
    double r = val, g = t, b = p;
    switch (sector) {
        case 0:
            r = val;
            g = t;
            b = p;
            break;
        case 1:
            r = q;
            g = val;
            b = p;
            break;
        case 2:
            r = p;
            g = val;
            b = t;
            break;
        case 3:
            r = p;
            g = q;
            b = val;
            break;
        case 4:
            r = t;
            g = p;
            b = val;
            break;
        default:
            r = val;
            g = p;
            b = q;
            break;
    }
    // v lies in [0, 1], so adding a half and truncating rounds it.
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    auto c = [](double v) { return uint8_t(v * 255.0 + 0.5); };
    return {c(r), c(g), c(b)};
}

}  // namespace assetgen
