#pragma once
// Silhouettes of sheet frames: every pixel white, keeping the frame's alpha. All images of one
// frame share one off-screen picture, released with the last of them to be removed on its own.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/object.h"
#include "game/imghelper.h"

namespace ql {

class SilhouetteImage;

// The shared off-screen picture of one frame's silhouette: what was last drawn into it.
class SilhouetteTexture {
public:
    SilhouetteTexture(double w, double h) : width(w), height(h) {}
    // Takes the template's picture (texture region, trim, fill colour and effect).
    void draw(const eng::Image& tpl);
    // Has the images that show it pick up what was drawn.
    void invalidate();

    const double width, height;
    int texture = -1;
    double u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    double trimX0 = 0, trimY0 = 0, trimX1 = 1, trimY1 = 1;
    eng::Color color{1, 1, 1, 1};
    eng::FillEffect effect = eng::FillEffect::Silhouette;
    int renders = 0;
    bool released = false;

private:
    friend class reload_texture;
    std::vector<std::weak_ptr<SilhouetteImage>> shown_;
};

// An image of a silhouette texture. Tinting it multiplies the white picture, as with any
// picture, so the tint is the silhouette's colour.
class SilhouetteImage : public eng::Image {
public:
    SilhouetteImage(std::shared_ptr<SilhouetteTexture> tex, double w, double h);
    const std::shared_ptr<SilhouetteTexture>& canvas() const { return tex_; }
    void refresh();
    void draw(eng::DrawList& out, const eng::Affine& m, const eng::Color& tint,
              double alpha) const override;

private:
    std::shared_ptr<SilhouetteTexture> tex_;
};

class reload_texture {
public:
    struct Entry {
        std::shared_ptr<eng::Image> data;        // the template, never shown
        std::shared_ptr<SilhouetteTexture> tex;  // frame width × height
        double w = 0, h = 0;                     // the size of every image made from it
        // Images made and not removed on their own, in the order they were made. Held weakly: an
        // image that went with its parent is never reached through here.
        std::vector<std::weak_ptr<SilhouetteImage>> array;
    };

    reload_texture();
    // A new silhouette image of the frame, w × h, inserted nowhere; null when no sheet knows the
    // name. Its own removal (ql::removeSelf) counts it out of its entry.
    std::shared_ptr<SilhouetteImage> create(const std::string& name, const sheetList& sheets);

    const std::map<std::string, std::shared_ptr<Entry>>& list() const { return *list_; }

private:
    std::shared_ptr<std::map<std::string, std::shared_ptr<Entry>>> list_;
};

}  // namespace ql
