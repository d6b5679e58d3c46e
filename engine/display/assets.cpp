/*
 * Finds picture and font files, reads their sizes and lays out text, so that the engine knows
 * dimensions without decoding a picture. A path is resolved against the resource folder, a variant
 * is chosen by content scale, and the result is kept under an id that is its index in a list that
 * only grows. Fonts resolve through the same folder, and opened fonts are cached by path and size
 * for measuring, which the line layout builds on. Failed lookups are remembered too, so a file
 * that appears later is not noticed by a repeated request.
 */
#include "engine/display/assets.h"

#include <SDL_ttf.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"

namespace eng {

namespace fs = std::filesystem;

// The PNG signature takes 8 bytes and the first chunk's length and type 8 more, so width sits at
// offset 16 and height at 20, both big-endian. w and h may have been written even when the result
// is false.
bool readPngSize(const std::string& path, int& w, int& h) {
    std::ifstream in(path, std::ios::binary);
    unsigned char hdr[24];
    if (!in.read(reinterpret_cast<char*>(hdr), sizeof hdr)) return false;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 8; ++i)
        if (hdr[i] != sig[i]) return false;
    auto be32 = [&](int o) {
        return (hdr[o] << 24) | (hdr[o + 1] << 16) | (hdr[o + 2] << 8) | hdr[o + 3];
    };
    w = be32(16);
    h = be32(20);
    return w > 0 && h > 0;
}

bool readJpegSize(const std::string& path, int& w, int& h) {
    std::ifstream in(path, std::ios::binary);
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 2) || b[0] != 0xFF || b[1] != 0xD8) return false;
    // Walk the markers up to the first start-of-frame, which holds the size.
    for (int guard = 0; guard < 1000; ++guard) {
        int c = in.get();
        while (c == 0xFF) c = in.get();
        if (c == EOF) return false;
        const int marker = c;
        // These markers stand alone with no length field, so reading one would misplace the walk.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (!in.read(reinterpret_cast<char*>(b), 2)) return false;
        // The length counts its own two bytes, hence the len - 2 when skipping; a value below 2
        // would seek backwards.
        const int len = (b[0] << 8) | b[1];
        if (len < 2) return false;
        // C4, C8 and CC lie within the start-of-frame range but are not frame headers, so they are
        // skipped like other segments.
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            // One byte of sample precision, then height before width.
            unsigned char f[5];
            if (!in.read(reinterpret_cast<char*>(f), 5)) return false;
            h = (f[1] << 8) | f[2];
            w = (f[3] << 8) | f[4];
            return w > 0 && h > 0;
        }
        in.seekg(len - 2, std::ios::cur);
    }
    return false;
}

bool readImageSize(const std::string& path, int& w, int& h) {
    return readPngSize(path, w, h) || readJpegSize(path, w, h);
}

Textures& Textures::instance() {
    static Textures t;
    return t;
}

std::string Textures::resolve(const std::string& path) const {
    if (path.empty() || path[0] == '/') return path;
    return resourceDir_ + "/" + path;
}

TextureInfo Textures::choose(const std::string& full) const {
    TextureInfo info;
    int w = 0, h = 0;
    bool base = readImageSize(full, w, h);
    info.path = full;
    if (base) {
        info.width = w;
        info.height = h;
        info.pixelWidth = w;
        info.pixelHeight = h;
        info.ok = true;
    }
    if (highResolution()) {
        auto dot = full.rfind('.');
        std::string hi = dot == std::string::npos
                             ? full + suffix_
                             : full.substr(0, dot) + suffix_ + full.substr(dot);
        int hw = 0, hh = 0;
        if (readImageSize(hi, hw, hh)) {
            info.path = hi;
            info.pixelWidth = hw;
            info.pixelHeight = hh;
            // With only the larger file present, the content size is half its pixels, rounded
            // down: 201 by 100 gives 100 by 50.
            if (!base) {
                info.width = hw / 2;
                info.height = hh / 2;
            }
            info.ok = true;
        }
    }
    return info;
}

// A failure also takes a slot with ok false, so later requests return -1 without touching the disk
// or logging again.
int Textures::acquire(const std::string& path) {
    auto it = byPath_.find(path);
    if (it != byPath_.end()) return infos_[it->second].ok ? it->second : -1;
    std::string full = resolve(path);
    TextureInfo info = choose(full);
    if (!info.ok) log("WARNING: cannot read picture \"" + full + "\"");
    int id = static_cast<int>(infos_.size());
    infos_.push_back(info);
    byPath_[path] = id;
    return info.ok ? id : -1;
}

void Textures::setContentScale(double s) {
    const bool before = highResolution();
    contentScale_ = s;
    // Only crossing the threshold can alter a choice, so other scale changes cost no file reads.
    if (highResolution() == before) return;
    bool changed = false;
    for (const auto& [path, id] : byPath_) {
        TextureInfo& old = infos_[static_cast<size_t>(id)];
        // Canvas entries have no file to choose, and pictures that failed before stay failed.
        if (!old.ok || old.path.rfind("canvas:", 0) == 0) continue;
        TextureInfo now = choose(resolve(path));
        if (!now.ok || now.path == old.path) continue;
        // The content size stays what callers were given.
        now.width = old.width;
        now.height = old.height;
        old = now;
        changed = true;
    }
    if (changed) ++choiceGeneration_;
}

// The prefix keeps canvas keys apart from file paths. A known key keeps its id and takes the new
// size.
int Textures::acquireVirtual(const std::string& key, int width, int height) {
    std::string k = "canvas:" + key;
    auto it = byPath_.find(k);
    if (it != byPath_.end()) {
        infos_[it->second].width = infos_[it->second].pixelWidth = width;
        infos_[it->second].height = infos_[it->second].pixelHeight = height;
        return it->second;
    }
    int id = static_cast<int>(infos_.size());
    infos_.push_back({k, width, height, width, height, true});
    byPath_[k] = id;
    return id;
}

void Textures::setSmooth(int id, bool smooth) {
    if (id >= 0 && id < static_cast<int>(infos_.size()))
        infos_[static_cast<size_t>(id)].smooth = smooth;
}

// An unknown id gives an empty record with ok false. The reference points into infos_, so it must
// not be held across a call that adds a picture.
const TextureInfo& Textures::info(int id) const {
    static const TextureInfo none;
    if (id < 0 || id >= static_cast<int>(infos_.size())) return none;
    return infos_[id];
}

Fonts& Fonts::instance() {
    // Never destroyed: open fonts stay reachable until exit, and no font is closed after the
    // TrueType library has been shut down.
    static Fonts* f = new Fonts;
    return *f;
}

std::string Fonts::fallbackFont() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

// The answer is stored per name, so the warning comes once per name; an empty name takes the
// fallback silently.
std::string Fonts::resolve(const std::string& name) {
    auto it = resolved_.find(name);
    if (it != resolved_.end()) return it->second;
    std::string full = name.empty() ? std::string() : Textures::instance().resolve(name);
    std::error_code ec;
    if (full.empty() || !fs::is_regular_file(full, ec)) {
        if (!name.empty()) log("WARNING: font \"" + name + "\" not found, using DejaVu Sans");
        full = fallbackFont();
    }
    resolved_[name] = full;
    return full;
}

// The cache also holds null for a font that would not open, so callers must handle null and the
// error is logged once per path and size.
void* Fonts::font(const std::string& path, int size) {
    if (!inited_) {
        if (TTF_WasInit() == 0 && TTF_Init() != 0)
            log(std::string("ERROR: TTF_Init: ") + TTF_GetError());
        inited_ = true;
    }
    std::string key = path + "#" + std::to_string(size);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(path.c_str(), std::max(1, size));
    if (!f && path != fallbackFont()) f = TTF_OpenFont(fallbackFont().c_str(), std::max(1, size));
    if (!f) log("ERROR: cannot open font \"" + path + "\": " + TTF_GetError());
    cache_[key] = f;
    return f;
}

// Without a font the height is estimated, 24 for size 20, so layout still produces separate lines.
double Fonts::lineHeight(const std::string& fontPath, int size) {
    auto* f = static_cast<TTF_Font*>(font(fontPath, size));
    return f ? TTF_FontLineSkip(f) : size * 1.2;
}

double Fonts::measure(const std::string& fontPath, int size, std::string_view text) {
    auto* f = static_cast<TTF_Font*>(font(fontPath, size));
    if (text.empty()) return 0;
    std::string s(text);
    int w = 0, h = 0;
    // The estimate goes by bytes, not characters: size 20 and 4 bytes give 44.
    if (!f || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0)
        return size * 0.55 * static_cast<double>(text.size());
    return w;
}

// Each paragraph is split into lines first; positions come afterwards, because aligning unwrapped
// text needs the width of the longest line.
std::vector<TextLine> Fonts::layout(const std::string& fontPath, int size, std::string_view text,
                                    double wrapWidth, TextAlign align, double& outWidth,
                                    double& outHeight) {
    std::vector<TextLine> lines;
    auto pushLine = [&](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        TextLine l;
        l.width = measure(fontPath, size, s);
        l.text = std::move(s);
        lines.push_back(std::move(l));
    };
    size_t start = 0;
    // The test includes the end, so empty text gives one empty line and "a\n" gives two.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string_view para =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (wrapWidth <= 0) {
            pushLine(std::string(para));
        } else {
            // Greedy word wrap; a single word wider than the box stands alone on its line.
            std::string cur;
            size_t i = 0;
            while (i < para.size()) {
                size_t sp = para.find(' ', i);
                // Words are cut at single spaces, so a double space inside a line yields an empty
                // word and survives the joining, while spaces at the start of a wrapped line
                // vanish.
                std::string_view word =
                    para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i);
                std::string trial = cur.empty() ? std::string(word) : cur + " " + std::string(word);
                if (!cur.empty() && measure(fontPath, size, trial) > wrapWidth) {
                    pushLine(cur);
                    cur = std::string(word);
                } else {
                    cur = std::move(trial);
                }
                if (sp == std::string_view::npos) break;
                i = sp + 1;
            }
            pushLine(cur);
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    double lh = lineHeight(fontPath, size);
    double maxW = 0;
    for (auto& l : lines) maxW = std::max(maxW, l.width);
    double boxW = wrapWidth > 0 ? wrapWidth : maxW;
    for (size_t i = 0; i < lines.size(); ++i) {
        auto& l = lines[i];
        l.y = static_cast<double>(i) * lh;
        l.x = align == TextAlign::Left     ? 0
              : align == TextAlign::Center ? (boxW - l.width) / 2
                                           : boxW - l.width;
    }
    outWidth = boxW;
    outHeight = static_cast<double>(lines.size()) * lh;
    return lines;
}

}  // namespace eng
