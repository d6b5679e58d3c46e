#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/display/drawlist.h"

namespace eng {

// Picture files known to the engine, by id. Only sizes are read here (from the PNG header);
// the pixels are the backend's business.
struct TextureInfo {
    std::string path;  // the file actually used (maybe the "@2x" one)
    int width = 0;     // logical size in content units
    int height = 0;
    int pixelWidth = 0;  // size of the file actually used
    int pixelHeight = 0;
    bool ok = false;
    bool smooth = true;  // false: scaled with the nearest pixel (an atlas page's "Nearest" filter)
};

// Canvas textures are drawn by the backend from a display object; see CanvasTexture.
class Textures {
public:
    static Textures& instance();
    void setResourceDir(std::string dir) { resourceDir_ = std::move(dir); }
    const std::string& resourceDir() const { return resourceDir_; }
    // "@2x" files are used from this content scale upward (the launch setting is 1.1).
    void setImageSuffix(std::string suffix, double fromScale) {
        suffix_ = std::move(suffix);
        suffixScale_ = fromScale;
    }
    // A change of scale across the "@2x" threshold chooses the files of every known picture
    // again (a window resized onto another screen); their content sizes stay.
    void setContentScale(double s);
    // Bumped whenever pictures were given other files: a backend reloads what it holds.
    uint64_t choiceGeneration() const { return choiceGeneration_; }

    // Id of the picture at `path` (relative to the resource folder unless absolute); -1 when the
    // file is missing or neither PNG nor JPEG (logged once).
    int acquire(const std::string& path);
    // A texture whose pixels a backend produces itself (canvas textures); always succeeds.
    int acquireVirtual(const std::string& key, int width, int height);
    const TextureInfo& info(int id) const;
    // How the picture is filtered when scaled; read by backends that make its texture later.
    void setSmooth(int id, bool smooth);
    size_t count() const { return infos_.size(); }
    std::string resolve(const std::string& path) const;

private:
    bool highResolution() const { return contentScale_ >= suffixScale_ && !suffix_.empty(); }
    // The file to use for `full` at the current scale, with its sizes.
    TextureInfo choose(const std::string& full) const;
    std::string resourceDir_ = ".";
    std::string suffix_ = "@2x";
    double suffixScale_ = 1.1;
    double contentScale_ = 1.0;
    std::unordered_map<std::string, int> byPath_;
    std::vector<TextureInfo> infos_;
    uint64_t choiceGeneration_ = 0;
};

// Reads the pixel size of a PNG file from its header; false when it is not a PNG.
bool readPngSize(const std::string& path, int& w, int& h);
// The same for a baseline or progressive JPEG (the intro's backgrounds are JPEG files).
bool readJpegSize(const std::string& path, int& w, int& h);
// PNG or JPEG.
bool readImageSize(const std::string& path, int& w, int& h);

enum class TextAlign : uint8_t { Left, Center, Right };

// TrueType metrics, the same for every backend (SDL2_ttf, no window needed).
class Fonts {
public:
    static Fonts& instance();
    // A font file relative to the resource folder, falling back to DejaVu Sans when missing.
    std::string resolve(const std::string& name);
    double lineHeight(const std::string& fontPath, int size);
    double measure(const std::string& fontPath, int size, std::string_view text);
    // Lays a text out in lines: explicit "\n" breaks, and word wrap when wrapWidth > 0.
    std::vector<TextLine> layout(const std::string& fontPath, int size, std::string_view text,
                                 double wrapWidth, TextAlign align, double& outWidth,
                                 double& outHeight);
    static std::string fallbackFont();

private:
    void* font(const std::string& path, int size);
    std::unordered_map<std::string, void*> cache_;
    std::unordered_map<std::string, std::string> resolved_;
    bool inited_ = false;
};

}  // namespace eng
