#pragma once
// Software pictures for the placeholder art: panels, pills and labels in an RGBA
// buffer, written as PNG (libpng) or JPEG (SDL2_image).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/assetgen/panel.h"
#include "tools/assetgen/shapes.h"

namespace assetgen {

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // RGBA, row by row
    Image(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height) * 4, 0) {}
};

// Opens the label font once; must be called before any drawText.
bool initText(const std::filesystem::path& ttf);
void shutdownText();

// A rounded panel in `tint` with a darker rim; `scale` is 1 for base pictures, 2 for "@2x".
void drawPanel(Image& img, int x, int y, int w, int h, Rgb tint, int scale, bool rounded = true);
// Centred one-line label, shrunk or clipped to fit inside the rectangle.
void drawLabel(Image& img, int x, int y, int w, int h, const std::string& text, Rgb tint, int scale,
               int basePt = 10);
// White rounded bar (tinted at run time) with a light rim; radius as given.
void drawPill(Image& img, int x, int y, int w, int h, int radius);

// A white shape filling the rectangle (tinted at run time), with smooth edges.
void drawWhiteShape(Image& img, int x, int y, int w, int h, Shape shape);

// Lays a premultiplied ARGB32 picture (cairo's native layout) of the image's size over it.
void compositeOver(Image& img, const unsigned char* argb, int stride);

void writePng(const Image& img, const std::filesystem::path& file);
void writeJpg(const Image& img, const std::filesystem::path& file);

}  // namespace assetgen
