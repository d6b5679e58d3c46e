#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/display/geometry.h"

namespace eng {

class DisplayObject;

// Same memory layout as SDL_Vertex, so a backend can hand the array over as it is.
struct Vertex {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
};

// How a textured batch is coloured: tinted as usual, or every pixel taken to the tint's colour
// keeping only the picture's own alpha (silhouettes).
enum class FillEffect : uint8_t { None, Silhouette };

struct TextLine {
    std::string text;
    double x = 0, y = 0;  // top-left of the line in the text's local space
    double width = 0;
};

// One text as laid out by the engine; backends only rasterise the lines.
struct TextRun {
    std::string fontPath;
    int size = 0;
    Color color;
    Affine transform;  // local text space to content
    std::vector<TextLine> lines;
    const DisplayObject* source = nullptr;
};

struct DrawCmd {
    enum class Kind : uint8_t { Triangles, Text, PushClip, PopClip };
    Kind kind = Kind::Triangles;
    BlendMode blend = BlendMode::Normal;
    FillEffect effect = FillEffect::None;
    int texture = -1;  // texture id, -1 for flat colour
    uint32_t firstIndex = 0, indexCount = 0;
    int text = -1;  // index into texts
    Bounds clip;    // content-space clip rectangle for PushClip
};

struct RenderTarget;

// Everything one frame draws, in content units, back to front.
struct DrawList {
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    std::vector<DrawCmd> cmds;
    std::vector<TextRun> texts;
    // Canvas textures this list shows, each with what is drawn into it; a backend renders them
    // before the list itself.
    std::vector<RenderTarget> targets;
    // With `culling` on, `shown` holds every content point a view of this list can show (with a
    // margin for pixel rounding): what lies wholly outside it is not added. clear() keeps both.
    bool culling = false;
    Bounds shown;
    double shownMargin = 0;  // the margin in `shown`, content units
    int drawCalls() const { return static_cast<int>(cmds.size()); }
    // Whether content-space bounds `b` lie wholly outside what is shown (never for NaN bounds).
    bool unseen(const Bounds& b) const {
        return culling && (b.xMax < shown.xMin || b.xMin > shown.xMax || b.yMax < shown.yMin ||
                           b.yMin > shown.yMax);
    }

    void clear();
    // Appends triangles, merging into the previous batch when state matches.
    uint32_t beginTriangles(int texture, BlendMode blend, FillEffect effect);
    void pushClip(const Bounds& b) {
        cmds.push_back(
            {DrawCmd::Kind::PushClip, BlendMode::Normal, FillEffect::None, -1, 0, 0, -1, b});
    }
    void popClip() {
        cmds.push_back(
            {DrawCmd::Kind::PopClip, BlendMode::Normal, FillEffect::None, -1, 0, 0, -1, {}});
    }
    void addVertex(const Point& p, const Color& c, float u = 0, float v = 0);
    void addTriangle(int base, int i0, int i1, int i2);
    // One quad of the current batch as the two triangles (0, 1, 2) and (0, 2, 3): the same
    // vertices and indices as four addVertex and two addTriangle calls, the colour converted once.
    void addQuad(const Point (&p)[4], const Color& c, const float (&uv)[8]);
};

// What one canvas texture holds: `content` in the texture's own units (0..width, 0..height).
// `version` changes whenever the content may have changed (and is never reused), so a backend can
// keep the pixels it rendered for a version.
struct RenderTarget {
    int texture = -1;
    double width = 0, height = 0;
    uint64_t version = 0;
    DrawList content;
};

inline void DrawList::clear() {
    vertices.clear();
    indices.clear();
    cmds.clear();
    texts.clear();
    targets.clear();
}

inline uint8_t toByte(float v) {
    // Clamped first, so adding a half and truncating rounds, and stays cheap in the draw loop.
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

inline uint32_t DrawList::beginTriangles(int texture, BlendMode blend, FillEffect effect) {
    if (cmds.empty() || cmds.back().kind != DrawCmd::Kind::Triangles ||
        cmds.back().texture != texture || cmds.back().blend != blend ||
        cmds.back().effect != effect) {
        DrawCmd c;
        c.texture = texture;
        c.blend = blend;
        c.effect = effect;
        c.firstIndex = static_cast<uint32_t>(indices.size());
        cmds.push_back(c);
    }
    return static_cast<uint32_t>(vertices.size());
}
inline void DrawList::addVertex(const Point& p, const Color& c, float u, float v) {
    vertices.push_back({static_cast<float>(p.x), static_cast<float>(p.y), toByte(c.r), toByte(c.g),
                        toByte(c.b), toByte(c.a), u, v});
}
inline void DrawList::addQuad(const Point (&p)[4], const Color& c, const float (&uv)[8]) {
    const uint8_t r = toByte(c.r), g = toByte(c.g), b = toByte(c.b), a = toByte(c.a);
    const int base = static_cast<int>(vertices.size());
    const Vertex q[4] = {
        {static_cast<float>(p[0].x), static_cast<float>(p[0].y), r, g, b, a, uv[0], uv[1]},
        {static_cast<float>(p[1].x), static_cast<float>(p[1].y), r, g, b, a, uv[2], uv[3]},
        {static_cast<float>(p[2].x), static_cast<float>(p[2].y), r, g, b, a, uv[4], uv[5]},
        {static_cast<float>(p[3].x), static_cast<float>(p[3].y), r, g, b, a, uv[6], uv[7]}};
    vertices.insert(vertices.end(), q, q + 4);
    const int ix[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
    indices.insert(indices.end(), ix, ix + 6);
    cmds.back().indexCount += 6;
}
inline void DrawList::addTriangle(int base, int i0, int i1, int i2) {
    indices.push_back(base + i0);
    indices.push_back(base + i1);
    indices.push_back(base + i2);
    cmds.back().indexCount += 3;
}

}  // namespace eng
