#pragma once
// Which frame of the game's descriptors an image on screen shows, found from its picture file and
// the part of it its texture coordinates name; and whether that frame is a picture (an icon, an
// item, a figure) or a ground that texts are written on (a window, bubble, bar or button piece, a
// plate, a glow).
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/assets.h"
#include "engine/display/object.h"
#include "engine/io/json.h"
#include "tools/assetgen/art_kinds.h"

namespace framefinder {

namespace fs = std::filesystem;

class FrameFinder {
public:
    FrameFinder() {
        const fs::path src = fs::path(QL_SOURCE_DIR) / "game" / "res";
        for (const auto& e : fs::recursive_directory_iterator(src)) {
            if (!e.is_regular_file() || e.path().extension() != ".json") continue;
            std::ifstream in(e.path());
            const auto j = eng::Json::parse(in, nullptr, false);
            if (j.is_discarded()) continue;
            auto rel = fs::relative(e.path(), src);
            std::string sheet = (fs::path("res") / rel).replace_extension("").string();
            for (char& c : sheet)
                if (c == '/') c = '.';
            if (j.contains("images")) {
                for (const auto& [name, v] : j["images"].items())
                    files_[v[0].get<std::string>()].push_back(
                        {name, sheet, 0, 0, v[1].get<int>(), v[2].get<int>()});
                continue;
            }
            rel.replace_extension(".png");
            auto& list = files_[(fs::path("res") / rel).string()];
            const auto& frames = j["sheet"]["frames"];
            for (const auto& [name, index] : j["frameIndex"].items()) {
                const auto& f = frames[index.get<size_t>() - 1];
                list.push_back({name, sheet, f["x"].get<int>(), f["y"].get<int>(),
                                f["width"].get<int>(), f["height"].get<int>()});
            }
        }
    }
    // One for the whole test program: reading the descriptors takes a while.
    static const FrameFinder& shared() {
        static const FrameFinder f;
        return f;
    }

    struct Found {
        std::string name;
        std::string sheet;  // the descriptor's dotted name ("res.common.common_1")
        fs::path file;      // the 1x picture
        int x, y, w, h;
    };
    std::optional<Found> find(const eng::Image& img) const {
        const eng::TextureInfo& info = eng::Textures::instance().info(img.texture);
        if (!info.ok || info.width <= 0) return std::nullopt;
        std::string path = info.path;
        const std::string res = fs::path(QL_RES_DIR).string() + "/";
        if (path.rfind(res, 0) == 0) path = path.substr(res.size());
        if (const size_t at = path.find("@2x"); at != std::string::npos) path.erase(at, 3);
        auto it = files_.find(path);
        if (it == files_.end()) return std::nullopt;
        const double cx = (img.u0 + img.u1) / 2 * info.width,
                     cy = (img.v0 + img.v1) / 2 * info.height;
        for (const Rect& r : it->second)
            if (cx >= r.x && cx < r.x + r.w && cy >= r.y && cy < r.y + r.h)
                return Found{r.name, r.sheet, fs::path(QL_RES_DIR) / path, r.x, r.y, r.w, r.h};
        return std::nullopt;
    }

private:
    struct Rect {
        std::string name, sheet;
        int x, y, w, h;
    };
    std::map<std::string, std::vector<Rect>> files_;
};

// A frame drawn as a ground for texts: a text may stand on its middle.
inline bool isGround(const FrameFinder::Found& f) {
    using assetgen::Kind;
    const auto rule = assetgen::classify(f.sheet, f.name);
    if (!rule) return true;  // no look of its own: nothing a text could hide
    switch (rule->kind) {
        case Kind::Strip:
        case Kind::JoinStrip:
        case Kind::Pattern:
        case Kind::FirstPlan:
        case Kind::Dirt:
        case Kind::Grass:
        case Kind::Shadow:
        case Kind::Glow:
        case Kind::Sparkle:
        case Kind::Bubble:
        case Kind::Ring:
        case Kind::Fog:
        case Kind::Cloud:
        case Kind::Plate:
        case Kind::Piece:
        case Kind::Card:
        case Kind::Board:
        case Kind::Rays:
        case Kind::Landscape:
        case Kind::MapRow:
        case Kind::MapBand:
            return true;
        case Kind::Vip:
            return rule->param == 1;  // the bonus plate its strip stands on
        default:
            return false;
    }
}

// A ground drawn opaque over all it covers (a board, a plate, a card, a bubble, a window
// piece): what lies beneath it does not show.
inline bool hidesBeneath(const FrameFinder::Found& f) {
    using assetgen::Kind;
    const auto rule = assetgen::classify(f.sheet, f.name);
    if (!rule) return false;
    switch (rule->kind) {
        case Kind::Plate:
        case Kind::Piece:
        case Kind::Card:
        case Kind::Board:
        case Kind::Bubble:
            return true;
        default:
            return false;
    }
}

}  // namespace framefinder
