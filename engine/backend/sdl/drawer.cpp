#include "engine/backend/sdl/drawer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/backend/sdl/blit.h"
#include "engine/backend/sdl/fingerprint.h"
#include "engine/backend/sdl/png_rows.h"
#include "engine/core/dynlib.h"
#include "engine/core/log.h"
#include "engine/display/assets.h"

namespace eng {

// The engine lays its vertices out like SDL's, so they are copied field for field.
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

namespace {

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// SDL_image and its decoders are opened with the first picture drawn that the engine does not read
// itself (not a PNG of the game's kind): a headless run that takes no screenshot never decodes one.
decltype(&::IMG_Load) imageLoader() {
    static const decltype(&::IMG_Load) load = [] {
        decltype(&::IMG_Load) fn = nullptr;
        DynLibrary lib("libSDL2_image-2.0.so.0");
        return lib.ok() && lib.get("IMG_Load", fn) ? fn : nullptr;
    }();
    return load;
}

// Said once per run, not once per frame or per screenshot.
std::atomic<bool> gSaidScreen{false}, gSaidMultiply{false};

const int kQuad[6] = {0, 1, 2, 0, 2, 3};

// A decoded picture may be a view of the file's own surface, which it then holds in `userdata`.
void freePixels(SDL_Surface* s) {
    if (!s) return;
    auto* owner = static_cast<SDL_Surface*>(s->userdata);
    SDL_FreeSurface(s);
    SDL_FreeSurface(owner);
}

// The blend modes the own compositing does; the others are SDL's.
std::optional<BlitMode> compositing(BlendMode m) {
    switch (m) {
        case BlendMode::Normal:
            return BlitMode::Over;
        case BlendMode::Add:
            return BlitMode::Add;
        case BlendMode::Erase:
            return BlitMode::Erase;
        default:
            return std::nullopt;
    }
}

bool sameColor(const SDL_Color& a, const SDL_Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// std::round without a library call per corner (the drawer rounds four per picture).
double roundHalfAway(double v) {
    if (!(std::fabs(v) < 4503599627370496.0)) return v;  // whole already, or NaN
    double t = static_cast<double>(static_cast<int64_t>(v));
    const double rest = v - t;  // exact
    if (rest >= 0.5)
        t += 1;
    else if (rest <= -0.5)
        t -= 1;
    return t;
}

// Source column (or row) of each target pixel in [p0, p1) of an edge that runs from pixel e0 to
// e1 while the picture coordinate runs from t0 to t1 (0..1 of `size`): nearest texel at the
// pixel's centre, kept inside the region so that a sheet's neighbouring frames never bleed in.
// The texels [first, last] of `size` that a picture coordinate range t0..t1 (0..1) covers, as
// drawing keeps to them (the blitter's parallelograms find theirs alike).
void texelSpan(double t0, double t1, int size, int& first, int& last) {
    double lo = std::min(t0, t1) * size, hi = std::max(t0, t1) * size;
    first = std::clamp(static_cast<int>(std::floor(lo + 1e-6)), 0, size - 1);
    last = std::clamp(static_cast<int>(std::ceil(hi - 1e-6)) - 1, first, size - 1);
}

void texels(std::vector<int>& out, int p0, int p1, double e0, double e1, double t0, double t1,
            int size) {
    out.resize(static_cast<size_t>(p1 - p0));
    int first, last;
    texelSpan(t0, t1, size, first, last);
    double step = (t1 - t0) * size / (e1 - e0);
    // Floor by truncation of a value first kept just around the region: the same texel as
    // std::floor, without a library call per pixel.
    const double lowest = first - 1.0, highest = last + 1.0;
    // At its own size, on whole pixels, from a whole texel (a sheet frame or a text line drawn
    // unscaled), every value below is a whole number plus 0.5 and exact in a double: the texel
    // of pixel p is then t0 * size + p - e0, kept inside the region.
    const double start = t0 * size;
    auto whole = [](double v) {
        return std::fabs(v) < 1e9 && static_cast<double>(static_cast<int64_t>(v)) == v;
    };
    if (step == 1.0 && whole(start) && whole(e0) && std::abs(p0) < 1e9 && std::abs(p1) < 1e9) {
        const auto offset = static_cast<int64_t>(start) - static_cast<int64_t>(e0);
        for (int p = p0; p < p1; ++p)
            out[static_cast<size_t>(p - p0)] =
                static_cast<int>(std::clamp<int64_t>(p + offset, first, last));
        return;
    }
    int p = p0;
#if defined(__SSE2__)
    // Two at a time, with the same operations in the same order.
    const __m128d base = _mm_set1_pd(t0 * size), half = _mm_set1_pd(0.5), edge = _mm_set1_pd(e0),
                  by = _mm_set1_pd(step), low = _mm_set1_pd(lowest), high = _mm_set1_pd(highest),
                  firstv = _mm_set1_pd(first), lastv = _mm_set1_pd(last), one = _mm_set1_pd(1);
    __m128d at = _mm_set_pd(p0 + 1.0, p0);
    for (; p + 2 <= p1; p += 2, at = _mm_add_pd(at, _mm_set1_pd(2))) {
        __m128d t = _mm_add_pd(base, _mm_mul_pd(_mm_sub_pd(_mm_add_pd(at, half), edge), by));
        t = _mm_min_pd(_mm_max_pd(t, low), high);
        __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(t));
        whole = _mm_sub_pd(whole, _mm_and_pd(_mm_cmpgt_pd(whole, t), one));
        whole = _mm_min_pd(_mm_max_pd(whole, firstv), lastv);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out.data() + (p - p0)),
                         _mm_cvttpd_epi32(whole));
    }
#endif
    for (; p < p1; ++p) {
        double t = std::clamp(t0 * size + (p + 0.5 - e0) * step, lowest, highest);
        int i = static_cast<int>(t);
        i -= i > t;
        out[static_cast<size_t>(p - p0)] = std::clamp(i, first, last);
    }
}

}  // namespace

SdlDrawer::SdlDrawer(SDL_Renderer* renderer, SDL_Surface* target, int threads)
    : r_(renderer), target_(target), blits_(Blitter::bestPath(), threads) {
    SDL_RendererInfo ri{};
    software_ = SDL_GetRendererInfo(r_, &ri) == 0 && (ri.flags & SDL_RENDERER_SOFTWARE);
    if (target_ && (target_->format->format != SDL_PIXELFORMAT_ARGB8888 || !software_))
        target_ = nullptr;
    if (TTF_WasInit() == 0 && TTF_Init() != 0)
        log(std::string("ERROR: TTF_Init: ") + TTF_GetError());
}

SdlDrawer::~SdlDrawer() {
    for (auto& p : pictures_) {
        release(p.plain);
        release(p.silhouette);
    }
    for (auto& [k, t] : texts_) release(t.src);
    for (auto& [k, c] : canvases_) releaseCanvas(c);
    for (auto& [k, f] : fonts_)
        if (f) TTF_CloseFont(static_cast<TTF_Font*>(f));
}

void SdlDrawer::release(Source& s) {
    for (const auto& [key, k] : s.scaled) scaledBytes_ -= k.pixels.size() * sizeof(uint32_t);
    if (s.texture) SDL_DestroyTexture(s.texture);
    freePixels(s.pixels);
    s = Source{};
}

int SdlDrawer::sdlBlend(BlendMode m) {
    int i = static_cast<int>(m);
    if (i < 0 || i > 4) i = 0;
    if (blendModes_[i] != -1) return blendModes_[i];
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    switch (m) {
        case BlendMode::Normal:
            mode = SDL_BLENDMODE_BLEND;
            break;
        case BlendMode::Add:
            mode = SDL_BLENDMODE_ADD;
            break;
        case BlendMode::Multiply:
            mode = SDL_BLENDMODE_MUL;
            if (SDL_SetRenderDrawBlendMode(r_, mode) != 0) {
                if (!gSaidMultiply.exchange(true))
                    log("WARNING: this renderer has no multiply blending: using modulate");
                mode = SDL_BLENDMODE_MOD;
            }
            break;
        case BlendMode::Screen:
            // 1 - (1 - s)(1 - d) = s + d(1 - s), with the source weighted by its alpha.
            mode = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_SRC_ALPHA,
                                              SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR,
                                              SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO,
                                              SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
            if (SDL_SetRenderDrawBlendMode(r_, mode) != 0) {
                if (!gSaidScreen.exchange(true))
                    log("WARNING: this renderer has no custom blend modes: screen blending is "
                        "drawn as add");
                mode = SDL_BLENDMODE_ADD;
            }
            break;
        case BlendMode::Erase:
            // Only the alpha is taken away: colours are stored unmultiplied, so scaling them as
            // well would darken what a soft edge leaves behind.
            mode = SDL_ComposeCustomBlendMode(
                SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
            if (SDL_SetRenderDrawBlendMode(r_, mode) != 0) {
                mode = SDL_BLENDMODE_NONE;
                eraseAsNone_ = true;
            }
            break;
    }
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    blendModes_[i] = static_cast<int>(mode);
    return blendModes_[i];
}

SDL_Surface* SdlDrawer::decode(int id, bool silhouette) {
    const TextureInfo& info = Textures::instance().info(id);
    // Wholes beyond the budget go before this one is read, not after: two large sheets at once
    // would make the process's peak.
    if (!wholes_.empty())
        releaseWholes(nullptr, static_cast<size_t>(std::max(0, info.pixelWidth)) *
                                   static_cast<size_t>(std::max(0, info.pixelHeight)) * 4);
    // A PNG of the kind the game's pictures are is read here, row by row into the picture, so
    // that SDL_image and the decoders it brings are not even opened.
    PngRows rows(info.path);
    if (rows.ok()) {
        SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormat(0, rows.width(), rows.height(), 32,
                                                             SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; pixels && y < pixels->h; ++y) {
            const uint32_t* row = rows.next();
            if (!row) {
                SDL_FreeSurface(pixels);
                pixels = nullptr;
                break;
            }
            auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels->pixels) +
                                                   static_cast<ptrdiff_t>(y) * pixels->pitch);
            std::memcpy(to, row, static_cast<size_t>(pixels->w) * 4);
            if (silhouette)
                for (int x = 0; x < pixels->w; ++x) to[x] |= 0x00ffffffu;
        }
        if (!pixels) {
            log("ERROR: cannot load picture \"" + info.path +
                "\": " + (rows.ok() ? SDL_GetError() : rows.error()));
            return nullptr;
        }
        ++reads_;
        return pixels;
    }
    auto* load = imageLoader();
    SDL_Surface* file = load ? load(info.path.c_str()) : nullptr;
    if (!file) {
        log("ERROR: cannot load picture \"" + info.path +
            "\": " + (load ? IMG_GetError() : "no picture library"));
        return nullptr;
    }
    ++reads_;
    SDL_Surface* pixels = nullptr;
    const uint32_t format = file->format->format;
    if (format == SDL_PIXELFORMAT_ARGB8888) {
        pixels = file;
    } else if (format == SDL_PIXELFORMAT_ABGR8888 && file->pitch % 4 == 0) {
        // Red and blue swapped in place, in a view of the same pixels: a large sheet is not held
        // twice while it is converted.
        for (int y = 0; y < file->h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(file->pixels) +
                                                    static_cast<ptrdiff_t>(y) * file->pitch);
            for (int x = 0; x < file->w; ++x) {
                const uint32_t p = row[x];
                row[x] = (p & 0xff00ff00u) | (p & 0xffu) << 16 | (p >> 16 & 0xffu);
            }
        }
        pixels = SDL_CreateRGBSurfaceWithFormatFrom(file->pixels, file->w, file->h, 32, file->pitch,
                                                    SDL_PIXELFORMAT_ARGB8888);
        if (pixels)
            pixels->userdata = file;
        else
            SDL_FreeSurface(file);
    } else {
        pixels = SDL_ConvertSurfaceFormat(file, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(file);
    }
    if (!pixels) {
        log("ERROR: cannot convert picture \"" + info.path + "\": " + SDL_GetError());
        return nullptr;
    }
    if (silhouette) {
        // Every pixel white, keeping its alpha: the vertex colour then gives the silhouette's
        // colour.
        for (int y = 0; y < pixels->h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels->pixels) +
                                                    static_cast<ptrdiff_t>(y) * pixels->pitch);
            for (int x = 0; x < pixels->w; ++x) row[x] |= 0x00ffffffu;
        }
    }
    return pixels;
}

SdlDrawer::Source* SdlDrawer::picture(int id, FillEffect effect) {
    if (id < 0) return nullptr;
    if (static_cast<size_t>(id) >= pictures_.size()) pictures_.resize(static_cast<size_t>(id) + 1);
    if (auto c = canvases_.find(id); c != canvases_.end())
        return c->second.surface ? &c->second.src : nullptr;
    Picture& p = pictures_[static_cast<size_t>(id)];
    const bool silhouette = effect == FillEffect::Silhouette;
    Source& s = silhouette ? p.silhouette : p.plain;
    if (s.loaded) return s.pixels || s.texture || s.inParts ? &s : nullptr;
    s.loaded = true;
    const TextureInfo& info = Textures::instance().info(id);
    if (!info.ok) return nullptr;
    if (startsWith(info.path, "canvas:")) {
        if (!silhouette) log("WARNING: " + info.path + " has no pixels this backend can draw");
        return nullptr;
    }
    if (target_ && static_cast<long>(info.pixelWidth) * info.pixelHeight >= partsFrom) {
        // A large sheet read row by row is never held whole: only the parts cut from it are.
        PngRows rows(info.path);
        if (rows.ok() && static_cast<long>(rows.width()) * rows.height() >= partsFrom) {
            s.inParts = s.streamed = true;
            s.id = id;
            s.silhouette = silhouette;
            s.width = rows.width();
            s.height = rows.height();
            s.lastMiss = frame_;
            return &s;
        }
    }
    s.pixels = decode(id, silhouette);
    if (!s.pixels) return nullptr;
    if (!target_) {
        // A window draws only through textures: make it now and keep no second copy.
        texture(s, "\"" + info.path + "\"");
        if (s.texture && !software_ && !info.smooth)
            SDL_SetTextureScaleMode(s.texture, SDL_ScaleModeNearest);
        freePixels(s.pixels);
        s.pixels = nullptr;
        if (!s.texture) return nullptr;
    } else if (static_cast<long>(s.pixels->w) * s.pixels->h >= partsFrom) {
        s.inParts = true;
        s.id = id;
        s.silhouette = silhouette;
        s.width = s.pixels->w;
        s.height = s.pixels->h;
        s.lastMiss = frame_;
        wholes_.emplace_back(id, silhouette);
        releaseWholes(&s);
    }
    return &s;
}

BlitSource SdlDrawer::texelsOf(Source& s, int c0, int c1, int r0, int r1) {
    if (!s.inParts)
        return {static_cast<const uint32_t*>(s.pixels->pixels), s.pixels->w, s.pixels->h,
                s.pixels->pitch / 4};
    // The part's pixels stand at the picture's own coordinates: the blitter computes texels of
    // the whole picture, and only reads inside the part.
    auto at = [&](const Part& p) {
        const auto* base = reinterpret_cast<const uint32_t*>(
            reinterpret_cast<uintptr_t>(p.pixels.data()) -
            (static_cast<uintptr_t>(p.y0) * static_cast<uintptr_t>(p.x1 - p.x0) +
             static_cast<uintptr_t>(p.x0)) *
                sizeof(uint32_t));
        return BlitSource{base, s.width, s.height, p.x1 - p.x0};
    };
    auto held = [&]() -> const Part* {
        for (const Part& p : s.parts)
            if (p.x0 <= c0 && c1 < p.x1 && p.y0 <= r0 && r1 < p.y1) return &p;
        return nullptr;
    };
    if (const Part* p = held()) return at(*p);
    s.lastMiss = frame_;
    if (!s.streamed && !s.pixels) {
        s.pixels = decode(s.id, s.silhouette);
        if (!s.pixels) return {};
        wholes_.emplace_back(s.id, s.silhouette);
        releaseWholes(&s);
    }
    // While the whole is at hand, or the file read, the parts every other piece of the frame shows
    // of it: a scene's first frame draws many frames of a few sheets in turn, each read once so.
    std::vector<Region> regions;
    shownRegions(s, regions);
    regions.push_back({c0, c1, r0, r1});
    if (!cutParts(s, regions)) return {};
    const Part* p = held();
    return p ? at(*p) : BlitSource{};
}

BlitSource SdlDrawer::shownTexelsOf(Source& s, int c0, int c1, int r0, int r1) {
    BlitSource from = texelsOf(s, c0, c1, r0, r1);
    if (!from.pixels) return from;
    constexpr int kMost = 0xffff;
    if (c0 < 0 || r0 < 0 || c1 > kMost || r1 > kMost) return from;
    const uint64_t key = static_cast<uint64_t>(c0) << 48 | static_cast<uint64_t>(c1) << 32 |
                         static_cast<uint64_t>(r0) << 16 | static_cast<uint64_t>(r1);
    auto [at, made] = s.shown.try_emplace(key);
    if (made) at->second.first = BlitShown::of(from, c0, c1, r0, r1);
    at->second.second = frame_;
    from.shown = &at->second.first;
    return from;
}

size_t SdlDrawer::ScaledKeyHash::operator()(const ScaledKey& k) const {
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(k.data()), sizeof(double) * k.size()));
}

const SdlDrawer::Scaled* SdlDrawer::scaledOf(Source& s, int c0, int c1, int r0, int r1, double x0,
                                             double x1, double y0, double y1, double u0, double u1,
                                             double v0, double v1) {
    // Only pictures read from files: a canvas's or a text line's pixels change under the same
    // source.
    const std::less<const void*> before;
    const void* at = &s;
    if (pictures_.empty() || before(at, pictures_.data()) ||
        !before(at, pictures_.data() + pictures_.size()))
        return nullptr;
    const int tx0 = static_cast<int>(std::max<double>(0, roundHalfAway(x0)));
    const int tx1 = static_cast<int>(std::min<double>(target_->w, roundHalfAway(x1)));
    const int ty0 = static_cast<int>(std::max<double>(0, roundHalfAway(y0)));
    const int ty1 = static_cast<int>(std::min<double>(target_->h, roundHalfAway(y1)));
    if (tx1 <= tx0 || ty1 <= ty0) return nullptr;
    const long area = static_cast<long>(tx1 - tx0) * (ty1 - ty0);
    if (area < scaledFrom) return nullptr;
    // Hashed by their bytes: + 0.0 makes a -0 the 0 it equals.
    ScaledKey where;
    const double place[8] = {x0, x1, y0, y1, u0, u1, v0, v1};
    const int region[4] = {c0, c1, r0, r1};
    for (size_t i = 0; i < 8; ++i) where[i] = place[i] + 0.0;
    for (size_t i = 0; i < 4; ++i) where[8 + i] = region[i];
    auto [it, made] = s.scaled.try_emplace(where);
    Scaled& k = it->second;
    if (made || k.lastUsed != frames_) {
        k.lastUsed = frames_;
        ++k.frames;
    }
    if (!k.pixels.empty()) return &k;
    const size_t bytes = static_cast<size_t>(area) * sizeof(uint32_t);
    if (k.frames < scaledAfter || scaledBytes_ + bytes > scaledBudget) return nullptr;
    const BlitSource from = texelsOf(s, c0, c1, r0, r1);
    if (!from.pixels) return nullptr;
    // Each pixel's texel exactly as drawing it from the picture finds it: the same tables, over
    // the pixels inside the target rather than the clip.
    std::vector<int> cols, rows;
    texels(cols, tx0, tx1, x0, x1, u0, u1, s.inParts ? s.width : s.pixels->w);
    texels(rows, ty0, ty1, y0, y1, v0, v1, s.inParts ? s.height : s.pixels->h);
    k.x0 = tx0;
    k.y0 = ty0;
    k.w = tx1 - tx0;
    k.h = ty1 - ty0;
    k.pixels.resize(static_cast<size_t>(area));
    for (int j = 0; j < k.h; ++j) {
        const uint32_t* row =
            from.pixels + static_cast<ptrdiff_t>(rows[static_cast<size_t>(j)]) * from.pitch;
        uint32_t* to = k.pixels.data() + static_cast<size_t>(j) * static_cast<size_t>(k.w);
        for (int i = 0; i < k.w; ++i) to[i] = row[cols[static_cast<size_t>(i)]];
    }
    k.shown = BlitShown::of({k.pixels.data(), k.w, k.h, k.w}, 0, k.w - 1, 0, k.h - 1);
    scaledBytes_ += bytes;
    return &k;
}

std::vector<SdlDrawer::Part> SdlDrawer::planParts(const Source& s,
                                                  const std::vector<Region>& regions,
                                                  std::vector<bool>& taken) const {
    // A little beyond each region, on a grid: a picture drawn a texel further needs no new part.
    constexpr int kGrid = 8;
    std::vector<Part> made;
    taken.assign(s.parts.size(), false);
    auto holds = [](const Part& p, const Region& r) {
        return p.x0 <= r[0] && r[1] < p.x1 && p.y0 <= r[2] && r[3] < p.y1;
    };
    auto area = [](long x0, long y0, long x1, long y1) { return (x1 - x0) * (y1 - y0); };
    for (const Region& r : regions) {
        bool have = false;
        for (size_t i = 0; i < s.parts.size() && !have; ++i)
            have = !taken[i] && holds(s.parts[i], r);
        for (const Part& p : made) have = have || holds(p, r);
        if (have) continue;
        Part want{r[0] / kGrid * kGrid,
                  r[2] / kGrid * kGrid,
                  std::min(s.width, (r[1] / kGrid + 1) * kGrid),
                  std::min(s.height, (r[3] / kGrid + 1) * kGrid),
                  {}};
        // Merged with a part it meets when their common box holds no more texels than the two
        // apart (neighbouring frames of a sheet), else both are kept, overlapping.
        auto merges = [&](const Part& p) {
            if (!(p.x0 < want.x1 && want.x0 < p.x1 && p.y0 < want.y1 && want.y0 < p.y1))
                return false;
            const int x0 = std::min(want.x0, p.x0), y0 = std::min(want.y0, p.y0),
                      x1 = std::max(want.x1, p.x1), y1 = std::max(want.y1, p.y1);
            if (area(x0, y0, x1, y1) >
                area(want.x0, want.y0, want.x1, want.y1) + area(p.x0, p.y0, p.x1, p.y1))
                return false;
            want.x0 = x0;
            want.y0 = y0;
            want.x1 = x1;
            want.y1 = y1;
            return true;
        };
        for (bool merged = true; merged;) {
            merged = false;
            for (size_t i = 0; i < s.parts.size(); ++i)
                if (!taken[i] && merges(s.parts[i])) taken[i] = merged = true;
            for (size_t i = 0; i < made.size(); ++i)
                if (merges(made[i])) {
                    made.erase(made.begin() + static_cast<long>(i));
                    merged = true;
                    --i;
                }
        }
        made.push_back(std::move(want));
    }
    return made;
}

bool SdlDrawer::cutParts(Source& s, const std::vector<Region>& regions) {
    std::vector<bool> taken;
    std::vector<Part> made = planParts(s, regions, taken);
    if (made.empty()) return true;
    int last = 0;
    for (Part& p : made) {
        p.pixels.resize(static_cast<size_t>(p.x1 - p.x0) * static_cast<size_t>(p.y1 - p.y0));
        last = std::max(last, p.y1);
    }
    // Each row of the picture into the parts that hold it.
    auto fill = [&](int y, const uint32_t* row, bool whiten) {
        for (Part& p : made) {
            if (y < p.y0 || y >= p.y1) continue;
            const int w = p.x1 - p.x0;
            uint32_t* to = p.pixels.data() + static_cast<size_t>(y - p.y0) * w;
            std::memcpy(to, row + p.x0, static_cast<size_t>(w) * 4);
            // Every pixel white, keeping its alpha: the vertex colour gives the silhouette's.
            if (whiten)
                for (int x = 0; x < w; ++x) to[x] |= 0x00ffffffu;
        }
    };
    if (s.pixels) {
        for (int y = 0; y < last; ++y)
            fill(y,
                 reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s.pixels->pixels) +
                                                   static_cast<ptrdiff_t>(y) * s.pixels->pitch),
                 false);
    } else {
        const TextureInfo& info = Textures::instance().info(s.id);
        PngRows rows(info.path);
        ++reads_;
        bool read = rows.ok() && rows.width() == s.width && rows.height() == s.height;
        for (int y = 0; read && y < last; ++y) {
            // A row no new part holds is only passed over (most of a sheet read again for a part
            // far down it).
            bool wanted = false;
            for (const Part& p : made) wanted = wanted || (y >= p.y0 && y < p.y1);
            if (!wanted) {
                read = rows.skip();
                continue;
            }
            const uint32_t* row = rows.next();
            read = row != nullptr;
            if (read) fill(y, row, s.silhouette);
        }
        if (!read) {
            log("ERROR: cannot load picture \"" + info.path +
                "\": " + (rows.ok() ? "its size changed" : rows.error()));
            // Not drawn from now on; the parts held go once the blits queued from them have run.
            for (Part& p : s.parts) retired_.push_back(std::move(p));
            s.parts.clear();
            s.inParts = s.streamed = false;
            return false;
        }
    }
    for (size_t i = s.parts.size(); i-- > 0;)
        if (taken[i]) {
            // Blits queued this frame may still read it.
            retired_.push_back(std::move(s.parts[i]));
            s.parts.erase(s.parts.begin() + static_cast<long>(i));
        }
    for (Part& p : made) s.parts.push_back(std::move(p));
    return true;
}

void SdlDrawer::shownRegions(const Source& s, std::vector<Region>& out) const {
    if (!list_ || !target_) return;
    const DrawList& list = *list_;
    // What the clips leave of the target, as the drawing keeps to it.
    std::vector<Bounds> clips;
    const Bounds all{0, 0, static_cast<double>(target_->w), static_cast<double>(target_->h)};
    for (const DrawCmd& cmd : list.cmds) {
        if (cmd.kind == DrawCmd::Kind::PushClip) {
            const Bounds b{(cmd.clip.xMin - view_.originX) * view_.scale,
                           (cmd.clip.yMin - view_.originY) * view_.scale,
                           (cmd.clip.xMax - view_.originX) * view_.scale,
                           (cmd.clip.yMax - view_.originY) * view_.scale};
            clips.push_back(b.intersect(clips.empty() ? all : clips.back()));
            continue;
        }
        if (cmd.kind == DrawCmd::Kind::PopClip) {
            if (!clips.empty()) clips.pop_back();
            continue;
        }
        if (cmd.kind != DrawCmd::Kind::Triangles || cmd.texture != s.id ||
            (cmd.effect == FillEffect::Silhouette) != s.silhouette)
            continue;
        const Bounds& shown = clips.empty() ? all : clips.back();
        if (shown.empty()) continue;
        const size_t first = cmd.firstIndex, count = cmd.indexCount - cmd.indexCount % 3;
        if (first > list.indices.size() || count > list.indices.size() - first) continue;
        // A picture's quads, six indices each (or what is left).
        for (size_t i = 0; i < count; i += 6) {
            double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
            double u0 = 1e300, v0 = 1e300, u1 = -1e300, v1 = -1e300;
            bool bad = false;
            for (size_t k = i; k < std::min(count, i + 6); ++k) {
                const int idx = list.indices[first + k];
                if (idx < 0 || static_cast<size_t>(idx) >= list.vertices.size()) {
                    bad = true;
                    break;
                }
                const Vertex& v = list.vertices[static_cast<size_t>(idx)];
                const Point p{(v.x - view_.originX) * view_.scale,
                              (v.y - view_.originY) * view_.scale};
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !(std::fabs(v.u) <= 16) ||
                    !(std::fabs(v.v) <= 16)) {
                    bad = true;
                    break;
                }
                x0 = std::min(x0, p.x);
                x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y);
                y1 = std::max(y1, p.y);
                u0 = std::min<double>(u0, v.u);
                u1 = std::max<double>(u1, v.u);
                v0 = std::min<double>(v0, v.v);
                v1 = std::max<double>(v1, v.v);
            }
            if (bad || x1 + 1 < shown.xMin || x0 - 1 > shown.xMax || y1 + 1 < shown.yMin ||
                y0 - 1 > shown.yMax)
                continue;
            int c0, c1, r0, r1;
            texelSpan(u0, u1, s.width, c0, c1);
            texelSpan(v0, v1, s.height, r0, r1);
            out.push_back({c0, c1, r0, r1});
        }
    }
}

size_t SdlDrawer::pictureBytes() const {
    size_t n = 0;
    for (const auto& p : pictures_)
        for (const Source* s : {&p.plain, &p.silhouette}) {
            if (s->pixels) n += static_cast<size_t>(s->pixels->pitch) * s->pixels->h;
            for (const Part& part : s->parts) n += part.pixels.size() * sizeof(uint32_t);
        }
    return n + scaledBytes_;
}

void SdlDrawer::evictPictures() {
    // A region drawn once (a picture scrolled through its texels) need not be kept as long as its
    // picture.
    auto forget = [&](Source& s) {
        std::erase_if(s.shown, [&](const auto& e) { return frame_ - e.second.second > 60; });
        std::erase_if(s.scaled, [&](const auto& e) {
            if (frames_ - e.second.lastUsed <= 30) return false;
            scaledBytes_ -= e.second.pixels.size() * sizeof(uint32_t);
            return true;
        });
    };
    for (auto& p : pictures_) {
        if (frame_ - p.lastUsed > pictureKeepFrames) {
            release(p.plain);
            release(p.silhouette);
            continue;
        }
        forget(p.plain);
        forget(p.silhouette);
    }
    for (auto& [k, t] : texts_) forget(t.src);
    for (auto& [k, c] : canvases_) forget(c.src);
}

void SdlDrawer::releaseWholes(const Source* keep, size_t reserve) {
    // Beyond the budget the wholes that cut a part longest ago go first, whatever their age.
    size_t held = 0;
    std::vector<std::pair<long, Source*>> byAge;
    for (const auto& [id, silhouette] : wholes_) {
        if (static_cast<size_t>(id) >= pictures_.size()) continue;
        Picture& p = pictures_[static_cast<size_t>(id)];
        Source* s = silhouette ? &p.silhouette : &p.plain;
        if (!s->inParts || !s->pixels) continue;
        held += static_cast<size_t>(s->pixels->pitch) * s->pixels->h;
        byAge.emplace_back(s->lastMiss, s);
    }
    if (held + reserve > wholeBudget) {
        std::sort(byAge.begin(), byAge.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [age, s] : byAge) {
            if (held + reserve <= wholeBudget) break;
            if (s == keep || !s->pixels) continue;
            held -= static_cast<size_t>(s->pixels->pitch) * s->pixels->h;
            freePixels(s->pixels);
            s->pixels = nullptr;
        }
    }
    for (size_t i = 0; i < wholes_.size();) {
        const auto [id, silhouette] = wholes_[i];
        Source* s = nullptr;
        if (static_cast<size_t>(id) < pictures_.size()) {
            Picture& p = pictures_[static_cast<size_t>(id)];
            s = silhouette ? &p.silhouette : &p.plain;
        }
        if (s && s->inParts && s->pixels &&
            (s == keep || frame_ - s->lastMiss <= wholeKeepFrames)) {
            ++i;
            continue;
        }
        if (s && s->inParts && s->pixels) {
            freePixels(s->pixels);
            s->pixels = nullptr;
        }
        wholes_[i] = wholes_.back();
        wholes_.pop_back();
    }
}

SDL_Texture* SdlDrawer::texture(Source& s, const std::string& what) {
    if (s.textureMade) return s.texture;
    s.textureMade = true;
    // A picture kept in parts is read whole again for SDL, which draws from all of it.
    SDL_Surface* whole = s.pixels ? s.pixels : s.inParts ? decode(s.id, s.silhouette) : nullptr;
    if (!whole) return nullptr;
    s.texture = SDL_CreateTextureFromSurface(r_, whole);
    if (whole != s.pixels) freePixels(whole);
    if (!s.texture) {
        log("ERROR: cannot make a texture of " + what + ": " + SDL_GetError());
        return nullptr;
    }
    // Smooth scaling on a graphics card; the software path stays nearest (fast and exact).
    if (!software_) SDL_SetTextureScaleMode(s.texture, SDL_ScaleModeLinear);
    return s.texture;
}

void SdlDrawer::setBounds(const SDL_Rect* bounds) {
    bounded_ = bounds != nullptr;
    if (bounds) {
        boundX0_ = bounds->x;
        boundY0_ = bounds->y;
        boundX1_ = bounds->x + std::max(0, bounds->w);
        boundY1_ = bounds->y + std::max(0, bounds->h);
    }
    setClip();
}

void SdlDrawer::setClip() {
    clipX0_ = clipY0_ = 0;
    clipX1_ = target_ ? target_->w : 0;
    clipY1_ = target_ ? target_->h : 0;
    long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool clipped = false;
    if (!clips_.empty()) {
        const Bounds& b = clips_.back();
        // Rounded within a range any target fits in; a clip gone to NaN hides what it holds.
        auto edge = [](double v) {
            return static_cast<long>(std::clamp(std::round(v), -1e7, 1e7));
        };
        bool bad =
            std::isnan(b.xMin) || std::isnan(b.yMin) || std::isnan(b.xMax) || std::isnan(b.yMax);
        x0 = bad ? 0 : edge(b.xMin);
        y0 = bad ? 0 : edge(b.yMin);
        x1 = bad ? 0 : edge(b.xMax);
        y1 = bad ? 0 : edge(b.yMax);
        if (bad || b.empty() || x1 <= x0 || y1 <= y0) {
            // SDL takes an empty clip rectangle for "clipping off" (a graphics card then draws it
            // all); here it means that nothing shows until the clip is popped.
            clipEmpty_ = true;
            return;
        }
        clipped = true;
    }
    if (bounded_) {
        if (clipped) {
            x0 = std::max<long>(x0, boundX0_);
            y0 = std::max<long>(y0, boundY0_);
            x1 = std::min<long>(x1, boundX1_);
            y1 = std::min<long>(y1, boundY1_);
        } else {
            x0 = boundX0_;
            y0 = boundY0_;
            x1 = boundX1_;
            y1 = boundY1_;
        }
        if (x1 <= x0 || y1 <= y0) {
            clipEmpty_ = true;
            return;
        }
        clipped = true;
    }
    if (!clipped) {
        SDL_RenderSetClipRect(r_, nullptr);
        clipEmpty_ = false;
        return;
    }
    SDL_Rect rc{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                static_cast<int>(y1 - y0)};
    SDL_RenderSetClipRect(r_, &rc);
    clipX0_ = std::max(clipX0_, rc.x);
    clipY0_ = std::max(clipY0_, rc.y);
    clipX1_ = std::min(clipX1_, rc.x + rc.w);
    clipY1_ = std::min(clipY1_, rc.y + rc.h);
    clipEmpty_ = false;
}

void SdlDrawer::releaseCanvas(Canvas& c) {
    if (c.src.texture) SDL_DestroyTexture(c.src.texture);
    c.src = Source{};
    c.drawer.reset();  // its textures belong to its renderer
    if (c.renderer) SDL_DestroyRenderer(c.renderer);
    if (c.surface) SDL_FreeSurface(c.surface);
    c.renderer = nullptr;
    c.surface = nullptr;
    c.version = 0;
}

void SdlDrawer::renderCanvas(const RenderTarget& t, double scale) {
    if (t.texture < 0) return;
    Canvas& c = canvases_[t.texture];
    c.lastUsed = frame_;
    // Beyond this a canvas is taken for a mistake rather than drawn.
    constexpr double kMaxPixels = 8192;
    const int w = static_cast<int>(std::clamp(std::ceil(t.width * scale), 1.0, kMaxPixels));
    const int h = static_cast<int>(std::clamp(std::ceil(t.height * scale), 1.0, kMaxPixels));
    if (c.surface && c.version == t.version && c.width == w && c.height == h) return;
    if (!c.surface || c.width != w || c.height != h) {
        releaseCanvas(c);
        c.width = w;
        c.height = h;
        c.surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        c.renderer = c.surface ? SDL_CreateSoftwareRenderer(c.surface) : nullptr;
        if (!c.renderer) {
            log("ERROR: cannot make a canvas of " + std::to_string(w) + " x " + std::to_string(h) +
                ": " + SDL_GetError());
            releaseCanvas(c);
            return;
        }
        c.drawer = std::make_unique<SdlDrawer>(c.renderer, c.surface);
    }
    SDL_SetRenderDrawBlendMode(c.renderer, SDL_BLENDMODE_NONE);
    c.drawer->clear(0, 0, 0, 0);
    c.drawer->draw(t.content, View{scale, 0, 0});
    SDL_RenderFlush(c.renderer);
    c.version = t.version;
    if (c.src.texture) SDL_DestroyTexture(c.src.texture);
    c.src = Source{};
    c.src.pixels = c.surface;
    c.src.loaded = true;
}

void SdlDrawer::clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    SDL_SetRenderDrawColor(r_, r, g, b, a);
    if (!target_) {
        if (bounded_) {
            const SDL_Rect rc{boundX0_, boundY0_, boundX1_ - boundX0_, boundY1_ - boundY0_};
            SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
            SDL_RenderFillRect(r_, &rc);
        } else {
            SDL_RenderClear(r_);
        }
        sdlPending_ = true;
        return;
    }
    // Like SDL's clear: the whole surface (within the bounds), whatever the clip.
    BlitTarget all{
        static_cast<uint32_t*>(target_->pixels), target_->pitch / 4, 0, 0, target_->w, target_->h};
    if (bounded_) {
        all.clipX0 = std::clamp(boundX0_, 0, target_->w);
        all.clipY0 = std::clamp(boundY0_, 0, target_->h);
        all.clipX1 = std::clamp(boundX1_, all.clipX0, target_->w);
        all.clipY1 = std::clamp(boundY1_, all.clipY0, target_->h);
    }
    blits_.fill(all, static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
                         static_cast<uint32_t>(g) << 8 | b);
}

bool SdlDrawer::opaque(int texture, FillEffect effect, float& u0, float& v0, float& u1, float& v1) {
    if (!target_) return false;
    if (texture < 0) return true;
    if (canvases_.count(texture)) return false;
    reloadIfChosen();
    // Asked again each frame for the same pieces: answered without touching the picture, which
    // may have been let go meanwhile.
    auto bits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return static_cast<uint64_t>(b);
    };
    const OpaqueKey key{static_cast<uint64_t>(static_cast<uint32_t>(texture)) << 1 |
                            (effect == FillEffect::Silhouette ? 1u : 0u),
                        bits(u0) << 32 | bits(v0), bits(u1) << 32 | bits(v1)};
    auto it = opaque_.find(key);
    // Picture coordinates that move from frame to frame (a scrolling texture) would ask anew
    // each time: the answers are forgotten past a few thousand.
    if (it == opaque_.end()) {
        if (opaque_.size() >= 4096) opaque_.clear();
        it = opaque_.emplace(key, opaqueCore(texture, effect, u0, v0, u1, v1)).first;
    }
    const OpaqueCore& core = it->second;
    if (!core.any) return false;
    u0 = core.u0;
    v0 = core.v0;
    u1 = core.u1;
    v1 = core.v1;
    return true;
}

SdlDrawer::OpaqueCore SdlDrawer::opaqueCore(int texture, FillEffect effect, float u0, float v0,
                                            float u1, float v1) {
    Source* src = picture(texture, effect);
    if (!src || !(src->pixels || src->inParts)) return {};
    const int sw = src->inParts ? src->width : src->pixels->w;
    const int sh = src->inParts ? src->height : src->pixels->h;
    if (sw <= 0 || sh <= 0) return {};
    if (!(std::fabs(u0) <= 16 && std::fabs(u1) <= 16 && std::fabs(v0) <= 16 && std::fabs(v1) <= 16))
        return {};
    int c0, c1, r0, r1;
    texelSpan(u0, u1, sw, c0, c1);
    texelSpan(v0, v1, sh, r0, r1);
    const BlitSource from = texelsOf(*src, c0, c1, r0, r1);
    if (!from.pixels) return {};
    auto solid = [&](int x0, int x1, int y0, int y1) {
        for (int r = y0; r <= y1; ++r) {
            const uint32_t* row = from.pixels + static_cast<ptrdiff_t>(r) * from.pitch;
            for (int c = x0; c <= x1; ++c)
                if (row[c] >> 24 != 255) return false;
        }
        return true;
    };
    // The rectangle of opaque texels left when the borders that are not (a panel's rounded
    // corners, a soft edge) are cut away one texel at a time; none when a hole remains inside.
    int x0 = c0, x1 = c1, y0 = r0, y1 = r1;
    for (bool cut = true; cut && x0 <= x1 && y0 <= y1;) {
        cut = false;
        if (!solid(x0, x1, y0, y0)) ++y0, cut = true;
        if (y0 <= y1 && !solid(x0, x1, y1, y1)) --y1, cut = true;
        if (y0 <= y1 && !solid(x0, x0, y0, y1)) ++x0, cut = true;
        if (y0 <= y1 && x0 <= x1 && !solid(x1, x1, y0, y1)) --x1, cut = true;
    }
    if (x0 > x1 || y0 > y1 || !solid(x0, x1, y0, y1)) return {};
    // Back in picture coordinates, within the region asked about.
    return {true, std::max(std::min(u0, u1), static_cast<float>(x0) / sw),
            std::max(std::min(v0, v1), static_cast<float>(y0) / sh),
            std::min(std::max(u0, u1), static_cast<float>(x1 + 1) / sw),
            std::min(std::max(v0, v1), static_cast<float>(y1 + 1) / sh)};
}

void SdlDrawer::reloadIfChosen() {
    if (Textures::instance().choiceGeneration() == choices_) return;
    // Pictures now come from other files ("@2x" or not): load them again as they are drawn.
    choices_ = Textures::instance().choiceGeneration();
    for (auto& p : pictures_) {
        release(p.plain);
        release(p.silhouette);
    }
    opaque_.clear();
}

void SdlDrawer::showing(const DrawList* list, const View& view) {
    list_ = list;
    view_ = view;
}

void SdlDrawer::draw(const DrawList& list, const View& view, size_t first, size_t end, bool again) {
    ++frame_;
    if (!again) ++frames_;
    showing(&list, view);
    reloadIfChosen();
    for (const RenderTarget& t : list.targets) renderCanvas(t, view.scale);
    sdlPending_ = true;  // the caller's clear may still be queued
    const double s = view.scale, ox = view.originX, oy = view.originY;
    const bool reuse = again && verts_.size() == list.vertices.size() &&
                       raw_.size() == (target_ ? list.vertices.size() : 0);
    if (reuse && changedVerts_) verts_ = pristine_;  // undo what the last draw changed in place
    changedVerts_ = false;
    verts_.resize(list.vertices.size());
    raw_.resize(target_ ? list.vertices.size() : 0);
    if (!reuse || reach_.size() != list.cmds.size()) reach_.assign(list.cmds.size(), Reach{});
    // The first rectangle of a frame looks its lines up; the others take what it found.
    if (!reuse) textLines_.clear();
    linesKept_ = !textLines_.empty();
    for (size_t i = reuse ? list.vertices.size() : 0; i < list.vertices.size(); ++i) {
        const Vertex& v = list.vertices[i];
        SDL_Vertex& o = verts_[i];
        Point p{(v.x - ox) * s, (v.y - oy) * s};
        if (target_) raw_[i] = p;
        o.position.x = pixel(p.x);
        o.position.y = pixel(p.y);
        o.color = {v.r, v.g, v.b, v.a};
        o.tex_coord = {v.u, v.v};
    }
    clips_.clear();
    setClip();
    if (!again) planAdded(list, view);
    end = std::min(end, list.cmds.size());
    size_t nextAdded = 0;  // addedAt_ runs in command order
    for (size_t ci = first; ci < end; ++ci) {
        const DrawCmd& cmd = list.cmds[ci];
        while (nextAdded < addedAt_.size() && addedAt_[nextAdded].first < ci) ++nextAdded;
        if (nextAdded < addedAt_.size() && addedAt_[nextAdded].first == ci) {
            if (!clipEmpty_) drawAdded(added_[addedAt_[nextAdded].second]);
            continue;
        }
        switch (cmd.kind) {
            case DrawCmd::Kind::PushClip: {
                Bounds b{(cmd.clip.xMin - ox) * s, (cmd.clip.yMin - oy) * s,
                         (cmd.clip.xMax - ox) * s, (cmd.clip.yMax - oy) * s};
                if (!clips_.empty()) b = b.intersect(clips_.back());
                clips_.push_back(b);
                setClip();
                break;
            }
            case DrawCmd::Kind::PopClip:
                if (!clips_.empty()) clips_.pop_back();
                setClip();
                break;
            case DrawCmd::Kind::Triangles:
                if (!clipEmpty_) drawTriangles(list, cmd, ci);
                break;
            case DrawCmd::Kind::Text:
                if (!clipEmpty_ && cmd.text >= 0 &&
                    static_cast<size_t>(cmd.text) < list.texts.size())
                    drawText(list.texts[static_cast<size_t>(cmd.text)], cmd.blend, view,
                             knownLines(list, static_cast<size_t>(cmd.text)));
                break;
        }
    }
    blits_.run();
    showing(nullptr, view);
    retired_.clear();
    if (!wholes_.empty()) releaseWholes(nullptr);
    clips_.clear();
    setClip();
    if (frame_ % 60 == 0) {
        evictTexts();
        evictPictures();
        for (auto it = canvases_.begin(); it != canvases_.end();) {
            if (frame_ - it->second.lastUsed > textKeepFrames) {
                releaseCanvas(it->second);
                it = canvases_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void SdlDrawer::planAdded(const DrawList& list, const View& view) {
    addedAt_.clear();
    if (!target_ || target_->w <= 0 || target_->h <= 0) {
        added_.clear();
        return;
    }
    const long whole = static_cast<long>(target_->w) * target_->h;
    for (Added& a : added_) a.seen = false;
    int depth = 0;
    for (size_t ci = 0; ci < list.cmds.size(); ++ci) {
        const DrawCmd& cmd = list.cmds[ci];
        if (cmd.kind == DrawCmd::Kind::PushClip) ++depth;
        if (cmd.kind == DrawCmd::Kind::PopClip) depth = std::max(0, depth - 1);
        // A few pictures at most: a batch of many is rarely still, and its copy would cost more
        // to check than it saves.
        constexpr uint32_t kMostIndices = 60;
        if (depth > 0 || cmd.kind != DrawCmd::Kind::Triangles || cmd.blend != BlendMode::Add ||
            cmd.texture < 0 || cmd.indexCount < 6 || cmd.indexCount > kMostIndices ||
            cmd.firstIndex > list.indices.size() ||
            cmd.indexCount > list.indices.size() - cmd.firstIndex)
            continue;
        bool canvas = false;
        for (const RenderTarget& t : list.targets) canvas = canvas || t.texture == cmd.texture;
        if (canvas) continue;  // its picture changes with its version
        Fingerprint f;
        f.add(static_cast<uint64_t>(cmd.texture) << 8 | static_cast<uint64_t>(cmd.effect));
        f.add(choices_);
        f.add(static_cast<uint64_t>(target_->w) << 32 | static_cast<uint32_t>(target_->h));
        f.addDouble(view.scale);
        f.addDouble(view.originX);
        f.addDouble(view.originY);
        f.add(cmd.indexCount);
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        bool bad = false;
        for (uint32_t i = 0; i < cmd.indexCount && !bad; ++i) {
            const int k = list.indices[cmd.firstIndex + i];
            if (k < 0 || static_cast<size_t>(k) >= list.vertices.size()) {
                bad = true;
                break;
            }
            f.addVertex(list.vertices[static_cast<size_t>(k)]);
            const Point& p = raw_[static_cast<size_t>(k)];
            bad = !std::isfinite(p.x) || !std::isfinite(p.y);
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        if (bad) continue;
        // Only a picture over much of the target: a small one is cheap to draw as it is.
        const double w = std::clamp(x1, 0.0, static_cast<double>(target_->w)) -
                         std::clamp(x0, 0.0, static_cast<double>(target_->w));
        const double ht = std::clamp(y1, 0.0, static_cast<double>(target_->h)) -
                          std::clamp(y0, 0.0, static_cast<double>(target_->h));
        if (w * ht * 8 < static_cast<double>(whole)) continue;
        const uint64_t h = f.h;
        auto it =
            std::find_if(added_.begin(), added_.end(), [h](const Added& a) { return a.key == h; });
        if (it == added_.end()) {
            if (added_.size() >= kAddedMost) {
                // The entry seen least recently makes room.
                auto old = std::find_if(added_.begin(), added_.end(),
                                        [](const Added& a) { return !a.seen; });
                if (old == added_.end()) continue;
                *old = Added{};
                it = old;
            } else {
                it = added_.emplace(added_.end());
            }
            it->key = h;
        }
        if (it->seen) continue;  // the same batch twice in one list: drawn as it is
        it->seen = true;
        ++it->stable;
        if (it->failed || it->stable < kAddedAfter) continue;
        if (it->pixels.empty() && !makeAdded(*it, list, ci)) continue;
        addedAt_.push_back({ci, static_cast<size_t>(it - added_.begin())});
    }
    // What this list did not draw as it was goes (its copy is stale).
    for (size_t i = 0; i < added_.size();) {
        if (added_[i].seen) {
            ++i;
            continue;
        }
        for (auto& at : addedAt_)
            if (at.second > i) --at.second;
        added_.erase(added_.begin() + static_cast<ptrdiff_t>(i));
    }
}

bool SdlDrawer::makeAdded(Added& a, const DrawList& list, size_t ci) {
    const int w = target_->w, h = target_->h;
    blits_.run();  // what was queued for the target goes there first
    a.width = w;
    a.height = h;
    a.pixels.assign(static_cast<size_t>(w) * h, 0);
    SDL_Surface* copy = SDL_CreateRGBSurfaceWithFormatFrom(a.pixels.data(), w, h, 32, w * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (!copy) {
        a.pixels.clear();
        a.failed = true;
        return false;
    }
    SDL_Surface* real = target_;
    const bool bounded = bounded_;
    target_ = copy;
    bounded_ = false;
    setClip();
    making_ = true;
    makeFailed_ = false;
    drawTriangles(list, list.cmds[ci], ci);
    blits_.run();
    making_ = false;
    target_ = real;
    bounded_ = bounded;
    setClip();
    SDL_FreeSurface(copy);
    if (makeFailed_) {
        a.pixels.clear();
        a.pixels.shrink_to_fit();
        a.failed = true;
        return false;
    }
    // An add keeps the alpha beneath (here none): the copy adds where it holds a colour.
    for (uint32_t& p : a.pixels)
        if (p & 0x00ffffffu) p |= 0xff000000u;
    a.shown = BlitShown::of({a.pixels.data(), w, h, w, nullptr}, 0, w - 1, 0, h - 1);
    return true;
}

void SdlDrawer::drawAdded(const Added& a) {
    const int x0 = std::max(clipX0_, 0), y0 = std::max(clipY0_, 0);
    const int x1 = std::min({clipX1_, a.width, target_->w}),
              y1 = std::min({clipY1_, a.height, target_->h});
    if (x1 <= x0 || y1 <= y0 || !a.shown.any) return;
    cols_.resize(static_cast<size_t>(x1 - x0));
    rows_.resize(static_cast<size_t>(y1 - y0));
    for (int x = x0; x < x1; ++x) cols_[static_cast<size_t>(x - x0)] = x;
    for (int y = y0; y < y1; ++y) rows_[static_cast<size_t>(y - y0)] = y;
    flushSdl();
    blits_.rect(compositeTarget(), x0, y0, x1 - x0, y1 - y0,
                {a.pixels.data(), a.width, a.height, a.width, &a.shown}, cols_.data(), rows_.data(),
                {255, 255, 255, 255}, BlitMode::Add);
}

BlitTarget SdlDrawer::compositeTarget() const {
    return {static_cast<uint32_t*>(target_->pixels),
            target_->pitch / 4,
            clipX0_,
            clipY0_,
            clipX1_,
            clipY1_};
}

void SdlDrawer::flushSdl() {
    if (sdlPending_) {
        SDL_RenderFlush(r_);  // what SDL queued lies beneath
        sdlPending_ = false;
    }
}

void SdlDrawer::geometry(SDL_Texture* tex, const SDL_Vertex* v, int nv, const int* idx, int ni) {
    if (ni <= 0) return;
    if (making_) {
        makeFailed_ = true;  // not onto the copy: the batch is drawn as it is instead
        return;
    }
    blits_.run();  // what was composited lies beneath
    SDL_RenderGeometry(r_, tex, v, nv, idx, ni);
    sdlPending_ = true;
}

bool SdlDrawer::blitQuad(const SDL_Vertex* v, const Point* raw, const int* tri, Source* src,
                         BlitMode mode) {
    if (tri[3] != tri[0] || tri[4] != tri[2]) return false;
    const SDL_Vertex &a = v[tri[0]], &b = v[tri[1]], &c = v[tri[2]], &d = v[tri[5]];
    if (!sameColor(a.color, b.color) || !sameColor(a.color, c.color) ||
        !sameColor(a.color, d.color))
        return false;
    const int sw = !src ? 1 : src->inParts ? src->width : src->pixels->w;
    const int sh = !src ? 1 : src->inParts ? src->height : src->pixels->h;
    if (sw <= 0 || sh <= 0) return false;
    const Point* corners[4] = {&raw[tri[0]], &raw[tri[1]], &raw[tri[2]], &raw[tri[5]]};
    const SDL_Vertex* verts[4] = {&a, &b, &c, &d};
    for (int i = 0; i < 4; ++i) {
        // A position gone to NaN (a zero scale somewhere up the tree) shows nothing; picture
        // coordinates far outside 0..1 (a mesh from a damaged file) are left to SDL.
        if (!std::isfinite(corners[i]->x) || !std::isfinite(corners[i]->y)) return true;
        if (src &&
            !(std::fabs(verts[i]->tex_coord.x) <= 16 && std::fabs(verts[i]->tex_coord.y) <= 16))
            return false;
    }
    const BlitTarget to = compositeTarget();
    const BlitColor color{a.color.r, a.color.g, a.color.b, a.color.a};
    // A rectangle: a b on one horizontal edge, d c on the other, the picture region aligned.
    const bool aligned =
        !src || (a.tex_coord.x == d.tex_coord.x && b.tex_coord.x == c.tex_coord.x &&
                 a.tex_coord.y == b.tex_coord.y && c.tex_coord.y == d.tex_coord.y);
    if (a.position.x == d.position.x && b.position.x == c.position.x &&
        a.position.y == b.position.y && c.position.y == d.position.y && aligned) {
        double x0 = a.position.x, x1 = b.position.x, y0 = a.position.y, y1 = d.position.y;
        double u0 = a.tex_coord.x, u1 = b.tex_coord.x, v0 = a.tex_coord.y, v1 = d.tex_coord.y;
        if (x1 < x0) {
            std::swap(x0, x1);
            std::swap(u0, u1);
        }
        if (y1 < y0) {
            std::swap(y0, y1);
            std::swap(v0, v1);
        }
        int px0 = static_cast<int>(std::max<double>(clipX0_, roundHalfAway(x0)));
        int px1 = static_cast<int>(std::min<double>(clipX1_, roundHalfAway(x1)));
        int py0 = static_cast<int>(std::max<double>(clipY0_, roundHalfAway(y0)));
        int py1 = static_cast<int>(std::min<double>(clipY1_, roundHalfAway(y1)));
        if (px1 <= px0 || py1 <= py0 || a.color.a == 0) return true;  // nothing shows
        if (!src) {
            flushSdl();
            blits_.flat(to, px0, py0, px1 - px0, py1 - py0, color, mode);
            return true;
        }
        int c0, c1, r0, r1;
        texelSpan(u0, u1, sw, c0, c1);
        texelSpan(v0, v1, sh, r0, r1);
        // Drawn at another size across (its texels gathered one by one): from its copy as drawn,
        // when kept.
        if (std::fabs((u1 - u0) * sw) != x1 - x0) {
            const Scaled* k = scaledOf(*src, c0, c1, r0, r1, x0, x1, y0, y1, u0, u1, v0, v1);
            if (k && px0 >= k->x0 && px1 <= k->x0 + k->w && py0 >= k->y0 && py1 <= k->y0 + k->h) {
                cols_.resize(static_cast<size_t>(px1 - px0));
                rows_.resize(static_cast<size_t>(py1 - py0));
                for (int i = px0; i < px1; ++i) cols_[static_cast<size_t>(i - px0)] = i - k->x0;
                for (int j = py0; j < py1; ++j) rows_[static_cast<size_t>(j - py0)] = j - k->y0;
                flushSdl();
                blits_.rect(to, px0, py0, px1 - px0, py1 - py0,
                            {k->pixels.data(), k->w, k->h, k->w, &k->shown}, cols_.data(),
                            rows_.data(), color, mode);
                return true;
            }
        }
        const BlitSource from = shownTexelsOf(*src, c0, c1, r0, r1);
        if (!from.pixels) return true;  // the picture cannot be read (logged)
        texels(cols_, px0, px1, x0, x1, u0, u1, sw);
        texels(rows_, py0, py1, y0, y1, v0, v1, sh);
        flushSdl();
        blits_.rect(to, px0, py0, px1 - px0, py1 - py0, from, cols_.data(), rows_.data(), color,
                    mode);
        return true;
    }
    // A parallelogram (a turned or skewed picture): c = b + d - a, in place and in the picture.
    const Point &ra = raw[tri[0]], &rb = raw[tri[1]], &rc = raw[tri[2]], &rd = raw[tri[5]];
    if (std::fabs(ra.x + rc.x - rb.x - rd.x) > 0.01 ||
        std::fabs(ra.y + rc.y - rb.y - rd.y) > 0.01 ||
        (src && (std::fabs(a.tex_coord.x + c.tex_coord.x - b.tex_coord.x - d.tex_coord.x) > 1e-5 ||
                 std::fabs(a.tex_coord.y + c.tex_coord.y - b.tex_coord.y - d.tex_coord.y) > 1e-5)))
        return false;
    if (a.color.a == 0) return true;
    if (!src) {
        // A turned flat colour: one white texel stretched over it.
        flushSdl();
        blits_.parallelogram(to, {ra.x, ra.y, 0, 0}, {rb.x, rb.y, 1, 0}, {rd.x, rd.y, 0, 1},
                             BlitQueue::whiteTexel(), color, mode);
        return true;
    }
    // The texels the blitter keeps to, found as it finds them.
    const double au = a.tex_coord.x, bu = b.tex_coord.x, du = d.tex_coord.x;
    const double av = a.tex_coord.y, bv = b.tex_coord.y, dv = d.tex_coord.y;
    int c0, c1, r0, r1;
    texelSpan(std::min({au, bu, bu + du - au, du}), std::max({au, bu, bu + du - au, du}), sw, c0,
              c1);
    texelSpan(std::min({av, bv, bv + dv - av, dv}), std::max({av, bv, bv + dv - av, dv}), sh, r0,
              r1);
    const BlitSource from = shownTexelsOf(*src, c0, c1, r0, r1);
    if (!from.pixels) return true;
    flushSdl();
    blits_.parallelogram(to, {ra.x, ra.y, a.tex_coord.x, a.tex_coord.y},
                         {rb.x, rb.y, b.tex_coord.x, b.tex_coord.y},
                         {rd.x, rd.y, d.tex_coord.x, d.tex_coord.y}, from, color, mode);
    return true;
}

// A multiply that is partly transparent must darken by only its part: d x (1 - a + a x s). SDL's
// multiply takes d x s + d x (1 - a), so the colour goes in weighted by its alpha; where the
// renderer can only modulate (d x s), the colour goes in as 1 - a + a x s, fully opaque.
void SdlDrawer::keepPristine() {
    if (changedVerts_) return;
    pristine_ = verts_;
    changedVerts_ = true;
}

void SdlDrawer::premultiplyForMultiply(int lo, int hi, int mode) {
    keepPristine();
    const bool modulate = mode == SDL_BLENDMODE_MOD;
    for (int k = lo; k <= hi; ++k) {
        SDL_Color& c = verts_[static_cast<size_t>(k)].color;
        const uint32_t a = c.a;
        auto weigh = [&](uint8_t v) {
            const uint32_t w = (v * a + 127) / 255;
            return static_cast<uint8_t>(modulate ? 255 - a + w : w);
        };
        c.r = weigh(c.r);
        c.g = weigh(c.g);
        c.b = weigh(c.b);
        if (modulate) c.a = 255;
    }
}

bool SdlDrawer::outside(const Reach& r) const {
    // Left to the drawing, which knows what such a batch shows.
    if (!r.finite) return false;
    // A pixel of margin on each side covers rounding to whole pixels.
    return r.x1 + 1 < clipX0_ || r.x0 - 1 > clipX1_ || r.y1 + 1 < clipY0_ || r.y0 - 1 > clipY1_;
}

void SdlDrawer::drawTriangles(const DrawList& list, const DrawCmd& cmd, size_t ci) {
    if (cmd.indexCount < 3) return;
    size_t first = cmd.firstIndex, count = cmd.indexCount - cmd.indexCount % 3;
    if (first > list.indices.size() || count > list.indices.size() - first) return;
    Reach& reach = reach_[ci];
    if (!reach.known) {
        reach.known = true;
        int lo = list.indices[first], hi = lo;
        for (size_t i = first; i < first + count; ++i) {
            lo = std::min(lo, list.indices[i]);
            hi = std::max(hi, list.indices[i]);
        }
        reach.lo = lo;
        reach.hi = hi;
        if (target_ && lo >= 0 && static_cast<size_t>(hi) < raw_.size()) {
            double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
            for (int k = lo; k <= hi; ++k) {
                const Point& p = raw_[static_cast<size_t>(k)];
                if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                    reach.finite = false;
                    break;
                }
                x0 = std::min(x0, p.x);
                x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y);
                y1 = std::max(y1, p.y);
            }
            reach.x0 = x0;
            reach.y0 = y0;
            reach.x1 = x1;
            reach.y1 = y1;
        }
    }
    const int lo = reach.lo, hi = reach.hi;
    if (lo < 0 || static_cast<size_t>(hi) >= verts_.size()) return;
    // A batch wholly outside what may change of the target draws nothing: its picture is not
    // even loaded (much of a scene lies beyond the window's edges), and a frame drawn again only
    // where it changed skips the rest of the list quickly.
    if (cmd.texture >= 0) {
        const auto id = static_cast<size_t>(cmd.texture);
        if (id >= pictures_.size()) pictures_.resize(id + 1);
        pictures_[id].lastUsed = frame_;
    }
    if (target_ && outside(reach)) return;
    Source* src = nullptr;
    if (cmd.texture >= 0) {
        src = picture(cmd.texture, cmd.effect);
        if (!src) return;
    }
    // Hand SDL only this batch's vertices: it scans all it is given on every call.
    idx_.resize(count);
    for (size_t i = 0; i < count; ++i) idx_[i] = list.indices[first + i] - lo;
    const SDL_Vertex* v = verts_.data() + lo;
    const int nv = hi - lo + 1;
    auto mode = static_cast<SDL_BlendMode>(sdlBlend(cmd.blend));
    if (cmd.blend == BlendMode::Multiply) premultiplyForMultiply(lo, hi, mode);
    const std::optional<BlitMode> blitMode = compositing(cmd.blend);
    // Flat colours in SDL's hands, triangles [from, end) of the batch.
    auto flatBySdl = [&](size_t from, size_t end) {
        if (cmd.blend == BlendMode::Erase && eraseAsNone_) {
            keepPristine();
            for (size_t i = from; i < end; ++i)
                verts_[static_cast<size_t>(lo + idx_[i])].color = {0, 0, 0, 0};
        }
        SDL_SetRenderDrawBlendMode(r_, mode);
        if (software_ && cmd.blend != BlendMode::Normal) {
            // SDL's software renderer fills flat rectangles with plain alpha blending whatever the
            // mode; one triangle per call keeps it on the path that honours the mode.
            for (size_t i = from; i < end; i += 3) geometry(nullptr, v, nv, idx_.data() + i, 3);
            return;
        }
        geometry(nullptr, v, nv, idx_.data() + from, static_cast<int>(end - from));
    };
    if (!src && !(target_ && blitMode)) {
        flatBySdl(0, count);
        return;
    }
    // Named only for a log line: most batches never make a texture.
    auto what = [&] { return "picture " + std::to_string(cmd.texture); };
    const bool blits = target_ && (!src || src->pixels || src->inParts) && blitMode;
    if (!blits) {
        SDL_Texture* tex = texture(*src, what());
        if (!tex) return;
        SDL_SetTextureBlendMode(tex, mode);
        geometry(tex, v, nv, idx_.data(), static_cast<int>(count));
        return;
    }
    // Rectangles are composited here; runs of anything else go to SDL between them, in order.
    size_t run = 0;
    auto flushRun = [&](size_t end) {
        if (end <= run) return;
        if (!src) {
            flatBySdl(run, end);
        } else if (SDL_Texture* tex = texture(*src, what())) {
            SDL_SetTextureBlendMode(tex, mode);
            geometry(tex, v, nv, idx_.data() + run, static_cast<int>(end - run));
        }
    };
    // Two triangles wholly outside the clip draw nothing, composited or by SDL: skipped before
    // their colours and picture are looked at. A batch spreads over the window, and each of a
    // frame's rectangles walks all of it.
    const Point* raw = raw_.data() + lo;
    auto away = [&](const int* tri) {
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
        for (int k = 0; k < 6; ++k) {
            const Point& p = raw[tri[k]];
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        return x1 + 1 < clipX0_ || x0 - 1 > clipX1_ || y1 + 1 < clipY0_ || y0 - 1 > clipY1_;
    };
    size_t i = 0;
    while (i < count) {
        if (i + 6 <= count && away(idx_.data() + i)) {
            flushRun(i);
            i += 6;
            run = i;
            continue;
        }
        if (i + 6 <= count && blitQuad(v, raw, idx_.data() + i, src, *blitMode)) {
            flushRun(i);
            i += 6;
            run = i;
        } else {
            i += 3;
        }
    }
    flushRun(count);
}

void* SdlDrawer::font(const std::string& path, int pixelSize) {
    std::string key = path + "#" + std::to_string(pixelSize);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize);
    if (!f && path != Fonts::fallbackFont())
        f = TTF_OpenFont(Fonts::fallbackFont().c_str(), pixelSize);
    if (!f) log("ERROR: cannot open font \"" + path + "\": " + TTF_GetError());
    fonts_[key] = f;
    return f;
}

SdlDrawer::TextLinePicture& SdlDrawer::linePicture(const TextRun& run, const std::string& text,
                                                   int px) {
    std::string key = run.fontPath;
    key += '\x1f';
    key += std::to_string(px);
    key += '\x1f';
    key += text;
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        it->second.lastUsed = frame_;
        return it->second;
    }
    TextLinePicture& t = texts_[key];
    t.lastUsed = frame_;
    t.unitsPerPixel = static_cast<double>(run.size) / px;
    t.src.loaded = true;
    ++rasterised_;
    auto* f = static_cast<TTF_Font*>(font(run.fontPath, px));
    if (!f) return t;
    // White glyphs: the vertex colour tints them, so a colour change needs no new picture.
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) {
        log("ERROR: cannot render the text \"" + text.substr(0, 40) + "\": " + TTF_GetError());
        return t;
    }
    t.width = s->w;
    t.height = s->h;
    t.src.pixels = s->format->format == SDL_PIXELFORMAT_ARGB8888
                       ? s
                       : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (t.src.pixels != s) SDL_FreeSurface(s);
    if (!target_) {
        texture(t.src, "a text");
        if (t.src.pixels) SDL_FreeSurface(t.src.pixels);
        t.src.pixels = nullptr;
    }
    return t;
}

SdlDrawer::TextLinePicture** SdlDrawer::knownLines(const DrawList& list, size_t text) {
    // Each rectangle a frame draws again walks its texts again: a line's picture is found by
    // its font, size and words once, not once per rectangle.
    if (textLines_.size() != list.texts.size() + 1) {
        textLines_.resize(list.texts.size() + 1);
        size_t n = 0;
        for (size_t i = 0; i < list.texts.size(); ++i) {
            textLines_[i] = n;
            n += list.texts[i].lines.size();
        }
        textLines_[list.texts.size()] = n;
        linePictures_.assign(n, nullptr);
    }
    return linePictures_.data() + textLines_[text];
}

void SdlDrawer::drawText(const TextRun& run, BlendMode blend, const View& view,
                         TextLinePicture** known) {
    if (run.size <= 0) return;
    int px = std::max(1, static_cast<int>(std::lround(run.size * view.scale)));
    SDL_Color c{toByte(run.color.r), toByte(run.color.g), toByte(run.color.b), toByte(run.color.a)};
    auto mode = static_cast<SDL_BlendMode>(sdlBlend(blend));
    const std::optional<BlitMode> blitMode = compositing(blend);
    const bool blits = target_ && blitMode;
    for (size_t li = 0; li < run.lines.size(); ++li) {
        const TextLine& line = run.lines[li];
        if (line.text.empty()) continue;
        TextLinePicture* found = known && linesKept_ ? known[li] : nullptr;
        if (found) {
            found->lastUsed = frame_;  // as linePicture() marks it
        } else {
            found = &linePicture(run, line.text, px);
            if (known) known[li] = found;
        }
        TextLinePicture& t = *found;
        if (!t.src.pixels && !t.src.texture) continue;
        double x0 = line.x, y0 = line.y;
        double x1 = x0 + t.width * t.unitsPerPixel, y1 = y0 + t.height * t.unitsPerPixel;
        const Point corners[4] = {run.transform.apply(x0, y0), run.transform.apply(x1, y0),
                                  run.transform.apply(x1, y1), run.transform.apply(x0, y1)};
        static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        SDL_Vertex v[4];
        Point raw[4];
        for (int i = 0; i < 4; ++i) {
            raw[i] = {(corners[i].x - view.originX) * view.scale,
                      (corners[i].y - view.originY) * view.scale};
            v[i].position = {pixel(raw[i].x), pixel(raw[i].y)};
            v[i].color = c;
            v[i].tex_coord = {uv[i][0], uv[i][1]};
        }
        if (blits && t.src.pixels && blitQuad(v, raw, kQuad, &t.src, *blitMode)) continue;
        SDL_Texture* tex = texture(t.src, "a text");
        if (!tex) continue;
        SDL_SetTextureBlendMode(tex, mode);
        geometry(tex, v, 4, kQuad, 6);
    }
}

void SdlDrawer::evictTexts() {
    textLines_.clear();  // the pictures kept for the frame's texts may go
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastUsed > textKeepFrames) {
            release(it->second.src);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

void forgetSaidBlendWarnings() {
    gSaidScreen = false;
    gSaidMultiply = false;
}

}  // namespace eng
