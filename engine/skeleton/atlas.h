#pragma once
// Reader of texture-atlas descriptions in the skeletal runtime's own text format: a page line
// (the picture's file name) followed by its settings, then one block per region:
//
//   page.png
//   size: 256, 128            (newer layout: also "pma", "scale")
//   format: RGBA8888
//   filter: Linear, Linear
//   repeat: none
//   region
//     rotate: false           (true, or 90 / 180 / 270 in the newer layout)
//     xy: 2, 2                (newer layout: bounds: x, y, width, height)
//     size: 60, 40
//     orig: 64, 48            (newer layout: offsets: x, y, width, height)
//     offset: 2, 4            (from the bottom-left of the original picture)
//     index: -1
//
// Pages are separated by a blank line. A malformed description yields nothing and a reason.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::skel {

enum class TextureFilter { Nearest, Linear, MipMap };

struct AtlasPage {
    std::string name;  // the picture's file name, relative to the description's folder
    int width = 0, height = 0;
    std::string format = "RGBA8888";
    TextureFilter minFilter = TextureFilter::Nearest, magFilter = TextureFilter::Nearest;
    bool repeatX = false, repeatY = false;
    bool premultipliedAlpha = false;
};

struct AtlasRegion {
    std::string name;
    int page = 0;               // index into the pages
    int x = 0, y = 0;           // top-left on the page
    int width = 0, height = 0;  // the packed picture, before its rotation on the page
    int degrees = 0;            // 0, or the turn it was packed with (90: "rotate: true")
    int originalWidth = 0, originalHeight = 0;
    int offsetX = 0, offsetY = 0;  // of the packed picture inside the original, from bottom-left
    int index = -1;                // frame number of an animated sequence
    bool rotated() const { return degrees == 90 || degrees == 270; }
    // The rectangle the region covers on its page.
    int packedWidth() const { return rotated() ? height : width; }
    int packedHeight() const { return rotated() ? width : height; }
};

class Atlas {
public:
    // Nothing, with `error` set, when the text is not an atlas description.
    static std::optional<Atlas> parse(std::string_view text, std::string* error = nullptr);

    std::vector<AtlasPage> pages;
    std::vector<AtlasRegion> regions;

    // The first region of that name (the lowest index of a sequence); null when none.
    const AtlasRegion* findRegion(std::string_view name) const;
};

}  // namespace eng::skel
