#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backend/sdl/blit.h"
#include "engine/display/drawlist.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Vertex;
struct SDL_Rect;

namespace eng {

// Where content units land on the target: pixel = (content - origin) * scale.
struct View {
    double scale = 1;
    double originX = 0, originY = 0;
};

// Draws a DrawList onto one SDL renderer (a window's or a software one). Owns everything it makes
// for that renderer: pictures (loaded on first use by their file), white silhouette copies of
// them, and one picture per line of text.
//
// Given the surface a software renderer draws into, it composites axis-aligned pictures and texts
// onto it itself (see blit.h) and leaves the rest to SDL, in the list's order.
class SdlDrawer {
public:
    // `threads` share the own compositing (the calling one included; 0: BlitQueue's default).
    explicit SdlDrawer(SDL_Renderer* renderer, SDL_Surface* target = nullptr, int threads = 0);
    ~SdlDrawer();
    SdlDrawer(const SdlDrawer&) = delete;
    SdlDrawer& operator=(const SdlDrawer&) = delete;

    // Draws the list over what the target holds (the caller clears it): its commands from
    // `first` up to `end`, which must begin outside any clip. `again`: the list and the view are
    // those of the last draw, unchanged (another part of the same frame), so its vertices need not
    // be placed again.
    void draw(const DrawList& list, const View& view, size_t first = 0,
              size_t end = static_cast<size_t>(-1), bool again = false);
    // Sets the whole target to one colour, as SDL_RenderClear does; on a surface the drawer
    // composites onto, band by band with the pictures of the next draw(), which it precedes.
    void clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // Keeps every later clear() and draw() inside one pixel rectangle of the target (what a
    // window redraws of a frame that changed only there); null lifts it.
    void setBounds(const SDL_Rect* bounds);

    // A text line not drawn for this many frames loses its picture.
    int textKeepFrames = 300;
    // A picture not shown for this many frames is let go (read from its file again when it is).
    int pictureKeepFrames = 600;
    // How many frames a picture in parts keeps its whole after cutting a new part.
    int wholeKeepFrames = 60;
    // Bytes of such wholes held at most: a scene's first frame reads many sheets at once, and
    // one sheet of the window's size is already a megabyte or more.
    size_t wholeBudget = 2 << 20;
    // Pictures of at least this many pixels, composited here, are kept in parts.
    long partsFrom = 128 * 1024;
    // Bytes held at most of regions kept as drawn at another size (see Scaled), each of at least
    // scaledFrom pixels and asked for in scaledAfter frames (a region shown for a moment, such as
    // one step of a picture growing, is not copied).
    size_t scaledBudget = 2 << 20;
    long scaledFrom = 8192;
    int scaledAfter = 10;
    // Bytes of picture pixels held, wholes and parts, and how many times picture files were read
    // (tests, benchmarks).
    size_t pictureBytes() const;
    long pictureReads() const { return reads_; }
    // How many line pictures are cached, and how many were rasterised so far (tests, benchmarks).
    size_t cachedTextLines() const { return texts_.size(); }
    long textRasterisations() const { return rasterised_; }
    long frame() const { return frame_; }
    // Whether an upright rectangle drawn from `texture`'s picture region u0..u1 x v0..v1 (u0 <
    // u1, v0 < v1), in a colour of alpha 255 with plain blending, sets some of the pixels it
    // covers whatever lies beneath: true for no picture (-1), a flat colour; else the region is
    // narrowed to the opaque texels inside it (a panel without its rounded corners). Only where
    // the drawer composites onto a surface; false for a canvas, or no such texels.
    bool opaque(int texture, FillEffect effect, float& u0, float& v0, float& u1, float& v1);
    // The list the next draw() draws, while opaque() is asked about its pieces (null: none), so
    // that a picture read for one of them gives at once the parts the others show of it.
    void showing(const DrawList* list, const View& view);
    // Pixels blended so far by the own compositing, a pixel once per picture over it.
    long blendedPixels() const { return blits_.blended(); }

private:
    // A rectangle of a picture's texels, x0 <= x < x1, y0 <= y < y1, with its pixels.
    struct Part {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        std::vector<uint32_t> pixels;
    };
    // A picture region drawn upright at another size, again and again at the same place (a
    // window's still art): the texels each of its pixels inside the target reads, in rows of
    // their own, once it was asked for in scaledAfter frames, so that drawing it reads them in
    // place rather than gathering them from the picture. Until then (pixels empty) only counted.
    struct Scaled {
        int x0 = 0, y0 = 0, w = 0, h = 0;  // the target pixels it holds
        std::vector<uint32_t> pixels;
        BlitShown shown;
        int frames = 0;     // the frames it was asked for in
        long lastUsed = 0;  // the last of them (frames_)
    };
    // Where and how: pixels x0 x1 y0 y1, picture coordinates u0 u1 v0 v1, texels c0 c1 r0 r1.
    using ScaledKey = std::array<double, 12>;
    struct ScaledKeyHash {
        size_t operator()(const ScaledKey& k) const;
    };
    // One picture in ARGB8888 pixels and/or as an SDL texture, each made when first needed.
    // A large picture composited here keeps only the parts of it that are drawn (most of a
    // sheet is other scenes' frames): `pixels` then holds the whole picture only while new parts
    // are still being asked for, and is read again from its file when one is.
    struct Source {
        SDL_Surface* pixels = nullptr;
        SDL_Texture* texture = nullptr;
        bool loaded = false, textureMade = false;
        bool inParts = false;
        // In parts read from the file row by row: its whole is never held.
        bool streamed = false;
        bool silhouette = false;
        int id = -1;                // the picture, when in parts
        int width = 0, height = 0;  // of the whole picture, when in parts
        std::vector<Part> parts;
        long lastMiss = 0;  // the draw that last cut a new part
        // What of each region drawn is not clear, by its texels c0 c1 r0 r1 (16 bits each): found
        // on its first draw, kept with the pixels while drawn (and the draw it was last drawn by).
        std::unordered_map<uint64_t, std::pair<BlitShown, long>> shown;
        // Regions drawn upright at another size, by where and how (see Scaled), with their
        // texels as drawn.
        std::unordered_map<ScaledKey, Scaled, ScaledKeyHash> scaled;
    };
    struct Picture {
        Source plain, silhouette;
        long lastUsed = 0;  // the last draw whose list showed it
    };
    struct TextLinePicture {
        Source src;
        int width = 0, height = 0;  // pixels
        double unitsPerPixel = 1;   // the font's layout size over the size it was rasterised at
        long lastUsed = 0;
    };

    // A canvas texture: its content rendered with a software renderer of its own into `surface`,
    // kept until the content's version changes.
    struct Canvas {
        uint64_t version = 0;
        int width = 0, height = 0;  // pixels
        SDL_Surface* surface = nullptr;
        SDL_Renderer* renderer = nullptr;
        std::unique_ptr<SdlDrawer> drawer;
        Source src;  // src.pixels is `surface`; src.texture belongs to this drawer
        long lastUsed = 0;
    };

    void renderCanvas(const RenderTarget& t, double scale);
    void releaseCanvas(Canvas& c);
    Source* picture(int id, FillEffect effect);
    // The picture file `id` in ARGB8888, white where `silhouette`; null (logged) when it cannot
    // be read.
    SDL_Surface* decode(int id, bool silhouette);
    // Where the texels [c0, c1] x [r0, r1] of a picture lie: a source whose pixels hold at least
    // those at the picture's own coordinates. No pixels when the picture cannot be read.
    BlitSource texelsOf(Source& s, int c0, int c1, int r0, int r1);
    // texelsOf() with what of those texels is not clear.
    BlitSource shownTexelsOf(Source& s, int c0, int c1, int r0, int r1);
    // The region c0 c1 r0 r1 of `s` as drawn upright from x0 x1 y0 y1 (pixels) with picture
    // coordinates u0 u1 v0 v1, kept (see Scaled); null while it is not (yet).
    const Scaled* scaledOf(Source& s, int c0, int c1, int r0, int r1, double x0, double x1,
                           double y0, double y1, double u0, double u1, double v0, double v1);
    // A region of texels c0 c1 r0 r1, inclusive.
    using Region = std::array<int, 4>;
    // Adds the regions of `s` that the list being drawn (or about to be) shows inside the target.
    void shownRegions(const Source& s, std::vector<Region>& out) const;
    // The parts to cut so that each of `regions` lies inside one; `taken`: which of the parts held
    // they take in (to go once the new ones are cut).
    std::vector<Part> planParts(const Source& s, const std::vector<Region>& regions,
                                std::vector<bool>& taken) const;
    // Cuts parts holding `regions` from the whole (held) or, for a streamed source, from its file
    // read row by row; false (logged, the source then no longer drawn) when the file cannot be
    // read.
    bool cutParts(Source& s, const std::vector<Region>& regions);
    // Pictures not shown for a while let go.
    void evictPictures();
    // The wholes of pictures in parts that cut no new part for wholeKeepFrames let go, and the
    // oldest beyond wholeBudget less `reserve` bytes (but `keep`'s).
    void releaseWholes(const Source* keep, size_t reserve = 0);
    SDL_Texture* texture(Source& s, const std::string& what);
    void release(Source& s);
    // The list's command `ci`, a batch of triangles.
    void drawTriangles(const DrawList& list, const DrawCmd& cmd, size_t ci);
    // What a batch reaches: the vertices lo..hi its indices name and the box of their exact
    // positions (raw_). Found on a command's first draw and kept while the same list is drawn
    // again inside other rectangles of the frame: each rectangle walks the whole list.
    struct Reach {
        bool known = false, finite = true;
        int lo = 0, hi = 0;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    // Whether such a batch lies wholly outside the clip of the own compositing.
    bool outside(const Reach& r) const;
    // `known`: the run's line pictures already looked up in this frame, one slot per line (null
    // slots are looked up and filled); null to look each up.
    void drawText(const TextRun& run, BlendMode blend, const View& view,
                  TextLinePicture** known = nullptr);
    // The slots of text `text` of `list` for drawText(), kept for all of a frame's rectangles.
    TextLinePicture** knownLines(const DrawList& list, size_t text);
    // Composites one quad (triangles a b c, a c d) of one colour when it is a rectangle or a
    // parallelogram with its picture region mapped on affinely (no picture: a flat colour);
    // false when SDL has to draw it. `v` holds positions on whole pixels (software), `raw` the
    // exact ones.
    bool blitQuad(const SDL_Vertex* v, const Point* raw, const int* tri, Source* src,
                  BlitMode mode);
    void geometry(SDL_Texture* tex, const SDL_Vertex* v, int nv, const int* idx, int ni);
    // The target's pixels inside the current clip, for the own compositing.
    BlitTarget compositeTarget() const;
    // Puts what SDL has queued onto the target, before composited pixels go over it.
    void flushSdl();
    // A large picture added onto what lies beneath (a light over the meadow) that stays as it is
    // frame after frame: what it adds to each pixel of the target, worked out once, so that each
    // frame's changed rectangles add it from one upright copy instead of sampling its turned
    // texels again. Adding is order-free for what an add leaves (each channel saturates at 255
    // and the alpha stays), so the copy adds exactly what the batch adds.
    struct Added {
        uint64_t key = 0;  // the batch's picture, vertices, view and target
        int stable = 0;    // frames in a row it was drawn as it is
        bool seen = false, failed = false;
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;  // what it adds (alpha 255 where it adds anything)
        BlitShown shown;
    };
    // Frames a batch must hold still before its copy is made, and copies held at most.
    static constexpr int kAddedAfter = 10;
    static constexpr size_t kAddedMost = 2;
    // The batches of the list (its first draw of a frame) that may be added from a copy.
    void planAdded(const DrawList& list, const View& view);
    // Makes `a`'s copy by drawing batch `ci` onto an empty picture; false when some of it would
    // go to SDL (the batch is then drawn as it is).
    bool makeAdded(Added& a, const DrawList& list, size_t ci);
    void drawAdded(const Added& a);
    TextLinePicture& linePicture(const TextRun& run, const std::string& text, int pixelSize);
    void* font(const std::string& path, int pixelSize);
    int sdlBlend(BlendMode m);
    void premultiplyForMultiply(int lo, int hi, int mode);
    // Keeps the placed vertices before the first change a draw makes to them in place.
    void keepPristine();
    void evictTexts();
    // Pictures read again after Textures chose other files for them.
    void reloadIfChosen();
    void setClip();
    // SDL's software renderer truncates the position and the size of a rectangle separately, which
    // opens one-pixel seams between neighbours; corners on whole pixels avoid that.
    float pixel(double v) const { return static_cast<float>(software_ ? std::nearbyint(v) : v); }

    SDL_Renderer* r_;
    SDL_Surface* target_;
    std::vector<Picture> pictures_;
    std::unordered_map<std::string, TextLinePicture> texts_;
    // knownLines(): where each text's slots begin in linePictures_ (empty: none kept).
    std::vector<size_t> textLines_;
    std::vector<TextLinePicture*> linePictures_;
    bool linesKept_ = false;  // this draw() may take the pictures linePictures_ holds
    std::unordered_map<std::string, void*> fonts_;
    const DrawList* list_ = nullptr;  // showing()
    View view_;
    std::vector<SDL_Vertex> verts_;
    std::vector<Point> raw_;
    std::vector<SDL_Vertex> pristine_;  // verts_ as placed, while a draw changed them in place
    bool changedVerts_ = false;
    BlitQueue blits_;           // drawn before SDL draws anything over them, and at the end
    std::vector<Reach> reach_;  // per command of the list drawn
    std::vector<Added> added_;
    std::vector<std::pair<size_t, size_t>> addedAt_;  // command, its entry in added_ (ready)
    bool making_ = false, makeFailed_ = false;        // makeAdded() is drawing
    std::vector<int> idx_;
    std::vector<int> cols_, rows_;
    std::vector<Bounds> clips_;
    int clipX0_ = 0, clipY0_ = 0, clipX1_ = 0, clipY1_ = 0;  // pixels, for the own compositing
    bool bounded_ = false;
    int boundX0_ = 0, boundY0_ = 0, boundX1_ = 0, boundY1_ = 0;  // setBounds(), in pixels
    bool clipEmpty_ = false;
    bool software_ = false;
    bool sdlPending_ = false;  // SDL holds queued drawing not yet on the surface
    int blendModes_[5] = {-1, -1, -1, -1, -1};
    // No custom blend modes here (SDL's software renderer): erasing shapes are drawn as
    // transparent black without blending, exact for opaque shapes.
    bool eraseAsNone_ = false;
    std::unordered_map<int, Canvas> canvases_;
    std::vector<Part> retired_;  // parts merged into larger ones, freed once drawn from
    long frame_ = 0;
    long rasterised_ = 0;
    long reads_ = 0;
    size_t scaledBytes_ = 0;                    // of the Scaled copies held
    long frames_ = 0;                           // draws of a new frame (not `again`)
    std::vector<std::pair<int, bool>> wholes_;  // pictures in parts whose whole is held
    uint64_t choices_ = 0;  // Textures::choiceGeneration() the pictures were loaded under
    // opaque()'s answers by picture, silhouette and texel region; emptied with the pictures.
    using OpaqueKey = std::array<uint64_t, 3>;  // picture and silhouette, u0 v0, u1 v1
    struct OpaqueCore {
        bool any = false;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };
    OpaqueCore opaqueCore(int texture, FillEffect effect, float u0, float v0, float u1, float v1);
    std::map<OpaqueKey, OpaqueCore> opaque_;
};

// The warnings about blend modes a renderer lacks are said once per run; a test that checks the
// saying starts a fresh count with this.
void forgetSaidBlendWarnings();

}  // namespace eng
