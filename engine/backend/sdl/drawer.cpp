#include "engine/backend/sdl/drawer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <atomic>
#include <cmath>
#include <cstddef>

#include "engine/core/log.h"
#include "engine/display/assets.h"

namespace eng {

// The engine lays its vertices out like SDL's, so they are copied field for field.
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

namespace {

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Said once per run, not once per frame or per screenshot.
std::atomic<bool> gSaidScreen{false}, gSaidMultiply{false};

SDL_Texture* toTexture(SDL_Renderer* r, SDL_Surface* s, const std::string& what) {
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  if (!t) log("ERROR: cannot make a texture of " + what + ": " + SDL_GetError());
  return t;
}

}  // namespace

SdlDrawer::SdlDrawer(SDL_Renderer* renderer) : r_(renderer) {
  SDL_RendererInfo ri{};
  software_ = SDL_GetRendererInfo(r_, &ri) == 0 && (ri.flags & SDL_RENDERER_SOFTWARE);
  if (TTF_WasInit() == 0 && TTF_Init() != 0) log(std::string("ERROR: TTF_Init: ") + TTF_GetError());
}

SdlDrawer::~SdlDrawer() {
  for (auto& p : pictures_) {
    if (p.texture) SDL_DestroyTexture(p.texture);
    if (p.silhouette) SDL_DestroyTexture(p.silhouette);
  }
  for (auto& [k, t] : texts_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  for (auto& [k, f] : fonts_)
    if (f) TTF_CloseFont(static_cast<TTF_Font*>(f));
}

int SdlDrawer::sdlBlend(BlendMode m) {
  int i = static_cast<int>(m);
  if (i < 0 || i > 3) i = 0;
  if (blendModes_[i] != -1) return blendModes_[i];
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  switch (m) {
    case BlendMode::Normal: mode = SDL_BLENDMODE_BLEND; break;
    case BlendMode::Add: mode = SDL_BLENDMODE_ADD; break;
    case BlendMode::Multiply:
      mode = SDL_BLENDMODE_MUL;
      if (SDL_SetRenderDrawBlendMode(r_, mode) != 0) {
        if (!gSaidMultiply.exchange(true)) log("WARNING: this renderer has no multiply blending: using modulate");
        mode = SDL_BLENDMODE_MOD;
      }
      break;
    case BlendMode::Screen:
      // 1 - (1 - s)(1 - d) = s + d(1 - s), with the source weighted by its alpha.
      mode = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR,
                                        SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE,
                                        SDL_BLENDOPERATION_ADD);
      if (SDL_SetRenderDrawBlendMode(r_, mode) != 0) {
        if (!gSaidScreen.exchange(true))
          log("WARNING: this renderer has no custom blend modes: screen blending is drawn as add");
        mode = SDL_BLENDMODE_ADD;
      }
      break;
  }
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  blendModes_[i] = static_cast<int>(mode);
  return blendModes_[i];
}

SDL_Texture* SdlDrawer::picture(int id, FillEffect effect) {
  if (id < 0) return nullptr;
  if (static_cast<size_t>(id) >= pictures_.size()) pictures_.resize(static_cast<size_t>(id) + 1);
  Picture& p = pictures_[static_cast<size_t>(id)];
  const TextureInfo& info = Textures::instance().info(id);
  bool silhouette = effect == FillEffect::Silhouette;
  if (silhouette ? p.silhouetteTried : p.tried) return silhouette ? p.silhouette : p.texture;
  (silhouette ? p.silhouetteTried : p.tried) = true;
  if (!info.ok) return nullptr;
  if (startsWith(info.path, "canvas:")) {
    if (!silhouette) log("WARNING: " + info.path + " has no pixels this backend can draw");
    return nullptr;
  }
  SDL_Surface* s = IMG_Load(info.path.c_str());
  if (!s) {
    log("ERROR: cannot load picture \"" + info.path + "\": " + IMG_GetError());
    return nullptr;
  }
  SDL_Texture* t = nullptr;
  if (silhouette) {
    // Every pixel white, keeping its alpha: the vertex colour then gives the silhouette's colour.
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (c && SDL_LockSurface(c) == 0) {
      for (int y = 0; y < c->h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(c->pixels) + static_cast<ptrdiff_t>(y) * c->pitch);
        for (int x = 0; x < c->w; ++x) row[x] |= 0x00ffffffu;
      }
      SDL_UnlockSurface(c);
      t = toTexture(r_, c, "the silhouette of \"" + info.path + "\"");
    }
    if (c) SDL_FreeSurface(c);
    p.silhouette = t;
  } else {
    t = toTexture(r_, s, "\"" + info.path + "\"");
    p.texture = t;
  }
  SDL_FreeSurface(s);
  // Smooth scaling on a graphics card; the software path stays nearest (fast and exact).
  if (t && !software_) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return t;
}

void SdlDrawer::setClip() {
  if (clips_.empty()) {
    SDL_RenderSetClipRect(r_, nullptr);
    clipEmpty_ = false;
    return;
  }
  const Bounds& b = clips_.back();
  long x0 = std::lround(b.xMin), y0 = std::lround(b.yMin), x1 = std::lround(b.xMax), y1 = std::lround(b.yMax);
  if (b.empty() || x1 <= x0 || y1 <= y0) {
    // SDL takes an empty clip rectangle for "clipping off" (a graphics card then draws it all);
    // here it means that nothing shows until the clip is popped.
    clipEmpty_ = true;
    return;
  }
  SDL_Rect rc{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
  SDL_RenderSetClipRect(r_, &rc);
  clipEmpty_ = false;
}

void SdlDrawer::draw(const DrawList& list, const View& view) {
  ++frame_;
  const double s = view.scale, ox = view.originX, oy = view.originY;
  verts_.resize(list.vertices.size());
  for (size_t i = 0; i < list.vertices.size(); ++i) {
    const Vertex& v = list.vertices[i];
    SDL_Vertex& o = verts_[i];
    o.position.x = pixel((v.x - ox) * s);
    o.position.y = pixel((v.y - oy) * s);
    o.color = {v.r, v.g, v.b, v.a};
    o.tex_coord = {v.u, v.v};
  }
  clips_.clear();
  setClip();
  for (const DrawCmd& cmd : list.cmds) {
    switch (cmd.kind) {
      case DrawCmd::Kind::PushClip: {
        Bounds b{(cmd.clip.xMin - ox) * s, (cmd.clip.yMin - oy) * s, (cmd.clip.xMax - ox) * s, (cmd.clip.yMax - oy) * s};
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
        if (!clipEmpty_) drawTriangles(list, cmd);
        break;
      case DrawCmd::Kind::Text:
        if (!clipEmpty_ && cmd.text >= 0 && static_cast<size_t>(cmd.text) < list.texts.size())
          drawText(list.texts[static_cast<size_t>(cmd.text)], cmd.blend, view);
        break;
    }
  }
  if (!clips_.empty()) {
    clips_.clear();
    setClip();
  }
  SDL_RenderSetClipRect(r_, nullptr);
  if (frame_ % 60 == 0) evictTexts();
}

void SdlDrawer::drawTriangles(const DrawList& list, const DrawCmd& cmd) {
  if (cmd.indexCount < 3) return;
  size_t first = cmd.firstIndex, count = cmd.indexCount - cmd.indexCount % 3;
  if (first > list.indices.size() || count > list.indices.size() - first) return;
  int lo = list.indices[first], hi = lo;
  for (size_t i = first; i < first + count; ++i) {
    lo = std::min(lo, list.indices[i]);
    hi = std::max(hi, list.indices[i]);
  }
  if (lo < 0 || static_cast<size_t>(hi) >= verts_.size()) return;
  SDL_Texture* tex = nullptr;
  if (cmd.texture >= 0) {
    tex = picture(cmd.texture, cmd.effect);
    if (!tex) return;
  }
  // Hand SDL only this batch's vertices: it scans all it is given on every call.
  idx_.resize(count);
  for (size_t i = 0; i < count; ++i) idx_[i] = list.indices[first + i] - lo;
  auto mode = static_cast<SDL_BlendMode>(sdlBlend(cmd.blend));
  if (tex) SDL_SetTextureBlendMode(tex, mode);
  else SDL_SetRenderDrawBlendMode(r_, mode);
  if (software_ && !tex && cmd.blend != BlendMode::Normal) {
    // SDL's software renderer fills flat rectangles with plain alpha blending whatever the mode;
    // one triangle per call keeps it on the path that honours the mode.
    for (size_t i = 0; i < count; i += 3)
      SDL_RenderGeometry(r_, nullptr, verts_.data() + lo, hi - lo + 1, idx_.data() + i, 3);
    return;
  }
  SDL_RenderGeometry(r_, tex, verts_.data() + lo, hi - lo + 1, idx_.data(), static_cast<int>(count));
}

void* SdlDrawer::font(const std::string& path, int pixelSize) {
  std::string key = path + "#" + std::to_string(pixelSize);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize);
  if (!f && path != Fonts::fallbackFont()) f = TTF_OpenFont(Fonts::fallbackFont().c_str(), pixelSize);
  if (!f) log("ERROR: cannot open font \"" + path + "\": " + TTF_GetError());
  fonts_[key] = f;
  return f;
}

const SdlDrawer::TextLineTexture& SdlDrawer::lineTexture(const TextRun& run, const std::string& text, int px) {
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
  TextLineTexture& t = texts_[key];
  t.lastUsed = frame_;
  t.unitsPerPixel = static_cast<double>(run.size) / px;
  ++rasterised_;
  auto* f = static_cast<TTF_Font*>(font(run.fontPath, px));
  if (!f) return t;
  // White glyphs: the vertex colour tints them, so a colour change needs no new picture.
  SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) {
    log("ERROR: cannot render the text \"" + text.substr(0, 40) + "\": " + TTF_GetError());
    return t;
  }
  t.texture = toTexture(r_, s, "a text");
  t.width = s->w;
  t.height = s->h;
  SDL_FreeSurface(s);
  return t;
}

void SdlDrawer::drawText(const TextRun& run, BlendMode blend, const View& view) {
  if (run.size <= 0) return;
  int px = std::max(1, static_cast<int>(std::lround(run.size * view.scale)));
  SDL_Color c{toByte(run.color.r), toByte(run.color.g), toByte(run.color.b), toByte(run.color.a)};
  auto mode = static_cast<SDL_BlendMode>(sdlBlend(blend));
  static const int quad[6] = {0, 1, 2, 0, 2, 3};
  for (const TextLine& line : run.lines) {
    if (line.text.empty()) continue;
    const TextLineTexture& t = lineTexture(run, line.text, px);
    if (!t.texture) continue;
    double x0 = line.x, y0 = line.y;
    double x1 = x0 + t.width * t.unitsPerPixel, y1 = y0 + t.height * t.unitsPerPixel;
    const Point corners[4] = {run.transform.apply(x0, y0), run.transform.apply(x1, y0), run.transform.apply(x1, y1),
                              run.transform.apply(x0, y1)};
    static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
      v[i].position = {pixel((corners[i].x - view.originX) * view.scale),
                       pixel((corners[i].y - view.originY) * view.scale)};
      v[i].color = c;
      v[i].tex_coord = {uv[i][0], uv[i][1]};
    }
    SDL_SetTextureBlendMode(t.texture, mode);
    SDL_RenderGeometry(r_, t.texture, v, 4, quad, 6);
  }
}

void SdlDrawer::evictTexts() {
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame_ - it->second.lastUsed > textKeepFrames) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace eng
