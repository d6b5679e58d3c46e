#pragma once
// A cheap running fingerprint of what a frame draws, fed value by value: the change finder's of
// each piece, the drawer's of a batch it keeps a copy of. Collisions between two different pieces
// would go unnoticed, so every word is mixed in with a multiply and a shift.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/backend/sdl/damage.h"
#include "engine/display/drawlist.h"

namespace eng {

struct Fingerprint {
    uint64_t h = 0x243F6A8885A308D3ull;
    void add(uint64_t v) {
        h = (h + v) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    void addDouble(double d) {
        uint64_t v;
        std::memcpy(&v, &d, sizeof v);
        add(v);
    }
    void addBytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t v;
            std::memcpy(&v, b + i, 8);
            add(v);
        }
        uint64_t rest = n;
        for (; i < n; ++i) rest = rest << 8 | b[i];
        add(rest);
    }
    void addRect(const PixelRect& r) {
        add(static_cast<uint64_t>(static_cast<uint32_t>(r.x0)) << 32 | static_cast<uint32_t>(r.y0));
        add(static_cast<uint64_t>(static_cast<uint32_t>(r.x1)) << 32 | static_cast<uint32_t>(r.y1));
    }
    void addVertex(const Vertex& v) {
        static_assert(sizeof(Vertex) == 20);
        uint64_t w[3] = {0, 0, 0};
        std::memcpy(w, &v, sizeof v);
        add(w[0]);
        add(w[1]);
        add(w[2]);
    }
};

}  // namespace eng
