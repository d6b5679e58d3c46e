#pragma once
// What a generated frame shows at a point: the pixel of its picture (sheet frame or loose file)
// at a share of its drawn size, as the placeholder generator drew it. Picture checks compare the
// screen with it instead of predicting the art.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace drawntest {

// RGBA, 0..255.
using Rgba = std::array<int, 4>;

class DrawnFrames {
public:
    // The descriptors in the order the game's common list searches them, then the rest.
    DrawnFrames() {
        const std::filesystem::path src = std::filesystem::path(QL_SOURCE_DIR) / "game" / "res";
        for (const char* first : {"common/common_other.json", "common/common_1.json"})
            read(src, src / first);
        for (const auto& e : std::filesystem::recursive_directory_iterator(src))
            if (e.is_regular_file() && e.path().extension() == ".json") read(src, e.path());
    }
    ~DrawnFrames() {
        for (auto& [file, s] : pictures_)
            if (s) SDL_FreeSurface(s);
    }
    DrawnFrames(const DrawnFrames&) = delete;
    DrawnFrames& operator=(const DrawnFrames&) = delete;

    // The frame's pixel at (u, v), shares 0..1 of its drawn (untrimmed) width and height; clear
    // outside a trimmed frame's kept rectangle; nothing for a name no descriptor holds.
    std::optional<Rgba> at(const std::string& name, double u, double v) {
        auto it = frames_.find(name);
        if (it == frames_.end()) return std::nullopt;
        const Where& w = it->second;
        const double sx = u * w.drawnW - w.trimX, sy = v * w.drawnH - w.trimY;
        if (sx < 0 || sy < 0 || sx >= w.w || sy >= w.h) return Rgba{0, 0, 0, 0};
        SDL_Surface* s = picture(w.file);
        if (!s) return std::nullopt;
        const int px = static_cast<int>(w.x + sx), py = static_cast<int>(w.y + sy);
        const auto* p = static_cast<const uint8_t*>(s->pixels) + py * s->pitch + px * 4;
        return Rgba{p[0], p[1], p[2], p[3]};
    }

    // The colour most of the frame's opaque pixels have: what a picture check looks for where the
    // frame stands.
    std::optional<Rgba> mainColour(const std::string& name) {
        auto it = frames_.find(name);
        if (it == frames_.end()) return std::nullopt;
        const Where& w = it->second;
        SDL_Surface* s = picture(w.file);
        if (!s) return std::nullopt;
        std::map<Rgba, int> count;
        for (int y = static_cast<int>(w.y); y < static_cast<int>(w.y + w.h); ++y)
            for (int x = static_cast<int>(w.x); x < static_cast<int>(w.x + w.w); ++x) {
                const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
                if (p[3] == 255) ++count[Rgba{p[0], p[1], p[2], 255}];
            }
        if (count.empty()) return std::nullopt;
        return std::max_element(count.begin(), count.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    }

private:
    struct Where {
        std::filesystem::path file;
        double x = 0, y = 0, w = 0, h = 0;  // the kept rectangle in the picture
        double trimX = 0, trimY = 0, drawnW = 0, drawnH = 0;
    };

    void read(const std::filesystem::path& src, const std::filesystem::path& file) {
        std::ifstream in(file);
        const auto j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_discarded()) return;
        const std::filesystem::path res = QL_RES_DIR;
        if (j.contains("images")) {
            for (const auto& [name, v] : j["images"].items()) {
                const double w = v[1].get<double>(), h = v[2].get<double>();
                frames_.try_emplace(name,
                                    Where{res / v[0].get<std::string>(), 0, 0, w, h, 0, 0, w, h});
            }
            return;
        }
        auto rel = std::filesystem::relative(file, src);
        rel.replace_extension(".png");
        const auto picture = res / "res" / rel;
        const auto& frames = j["sheet"]["frames"];
        for (const auto& [name, index] : j["frameIndex"].items()) {
            const auto& f = frames[index.get<size_t>() - 1];
            Where w{picture, f["x"].get<double>(), f["y"].get<double>(), f["width"].get<double>(),
                    f["height"].get<double>()};
            const bool trimmed = f.contains("sourceWidth");
            w.trimX = trimmed ? f["sourceX"].get<double>() : 0;
            w.trimY = trimmed ? f["sourceY"].get<double>() : 0;
            w.drawnW = trimmed ? f["sourceWidth"].get<double>() : w.w;
            w.drawnH = trimmed ? f["sourceHeight"].get<double>() : w.h;
            frames_.try_emplace(name, w);
        }
    }
    SDL_Surface* picture(const std::filesystem::path& file) {
        auto [it, fresh] = pictures_.try_emplace(file.string(), nullptr);
        if (fresh) {
            if (SDL_Surface* s = IMG_Load(file.c_str())) {
                it->second = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
                SDL_FreeSurface(s);
            }
        }
        return it->second;
    }

    std::map<std::string, Where> frames_;
    std::map<std::string, SDL_Surface*> pictures_;
};

}  // namespace drawntest
