#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/display/drawlist.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace eng {

// Where content units land on the target: pixel = (content - origin) * scale.
struct View {
  double scale = 1;
  double originX = 0, originY = 0;
};

// Draws a DrawList onto one SDL renderer (a window's or a software one). Owns every SDL texture
// it makes for that renderer: pictures (loaded on first use by their file), white silhouette
// copies of them, and one texture per line of text.
class SdlDrawer {
 public:
  explicit SdlDrawer(SDL_Renderer* renderer);
  ~SdlDrawer();
  SdlDrawer(const SdlDrawer&) = delete;
  SdlDrawer& operator=(const SdlDrawer&) = delete;

  // Draws the list over what the target holds (the caller clears it).
  void draw(const DrawList& list, const View& view);

  // A text line not drawn for this many frames loses its texture.
  int textKeepFrames = 300;
  // How many line textures are cached, and how many were rasterised so far (tests, benchmarks).
  size_t cachedTextLines() const { return texts_.size(); }
  long textRasterisations() const { return rasterised_; }
  long frame() const { return frame_; }

 private:
  struct Picture {
    SDL_Texture* texture = nullptr;
    SDL_Texture* silhouette = nullptr;
    bool tried = false, silhouetteTried = false;
  };
  struct TextLineTexture {
    SDL_Texture* texture = nullptr;  // null: the line could not be rasterised
    int width = 0, height = 0;       // pixels
    double unitsPerPixel = 1;        // the font's layout size over the size it was rasterised at
    long lastUsed = 0;
  };

  SDL_Texture* picture(int id, FillEffect effect);
  void drawTriangles(const DrawList& list, const DrawCmd& cmd);
  void drawText(const TextRun& run, BlendMode blend, const View& view);
  const TextLineTexture& lineTexture(const TextRun& run, const std::string& text, int pixelSize);
  void* font(const std::string& path, int pixelSize);
  int sdlBlend(BlendMode m);
  void evictTexts();
  void setClip();
  // SDL's software renderer truncates the position and the size of a rectangle separately, which
  // opens one-pixel seams between neighbours; corners on whole pixels avoid that.
  float pixel(double v) const { return static_cast<float>(software_ ? std::nearbyint(v) : v); }

  SDL_Renderer* r_;
  std::vector<Picture> pictures_;
  std::unordered_map<std::string, TextLineTexture> texts_;
  std::unordered_map<std::string, void*> fonts_;
  std::vector<SDL_Vertex> verts_;
  std::vector<int> idx_;
  std::vector<Bounds> clips_;
  bool clipEmpty_ = false;
  bool software_ = false;
  int blendModes_[4] = {-1, -1, -1, -1};
  long frame_ = 0;
  long rasterised_ = 0;
};

}  // namespace eng
