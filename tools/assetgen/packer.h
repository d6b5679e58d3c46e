#pragma once
// Skyline bottom-left packer for sheet pictures.
#include <optional>
#include <vector>

namespace assetgen {

struct PackItem {
    int w = 0, h = 0;
    int x = 0, y = 0;  // filled by pack()
};

// Places every item inside width x height with `padding` pixels between items.
// Tries several orderings and returns true on the first that fits; the items keep
// their input order, only x and y change.
bool pack(std::vector<PackItem>& items, int width, int height, int padding);

// Packs into the given size when possible (padding 2, then 1, then 0); otherwise
// grows the sheet along its shorter side until everything fits. Returns the size used.
struct PackResult {
    int width = 0, height = 0;
    int padding = 0;
    bool grown = false;
};
PackResult packGrowing(std::vector<PackItem>& items, int width, int height);

}  // namespace assetgen
