/*
 * Cuts single frames out of one picture and hands them out as Image objects. create comes first:
 * it acquires the texture and settles the sheet size by which the frame rectangles are later
 * divided. newImage only looks up the untrimmed size and leaves the building to newImageRect. A
 * texture that can't be acquired or an index out of range gives null, so callers must check the
 * result.
 */
#include "engine/display/sheet.h"

#include "engine/core/log.h"

namespace eng {

std::shared_ptr<ImageSheet> ImageSheet::create(const std::string& picture,
                                               std::vector<SheetFrame> frames, double contentWidth,
                                               double contentHeight) {
    int tex = Textures::instance().acquire(picture);
    if (tex < 0) return nullptr;
    auto s = std::make_shared<ImageSheet>();
    s->picture_ = picture;
    s->texture_ = tex;
    s->frames_ = std::move(frames);
    const auto& info = Textures::instance().info(tex);
    s->contentW_ = contentWidth > 0 ? contentWidth : info.width;
    s->contentH_ = contentHeight > 0 ? contentHeight : info.height;
    return s;
}

std::shared_ptr<Image> ImageSheet::newImage(Group* parent, int index) const {
    if (index < 1 || index > frameCount()) {
        log("ERROR: sheet \"" + picture_ + "\" has no frame " + std::to_string(index));
        return nullptr;
    }
    const auto& f = frames_[static_cast<size_t>(index - 1)];
    return newImageRect(parent, index, f.fullWidth(), f.fullHeight());
}

std::shared_ptr<Image> ImageSheet::newImageRect(Group* parent, int index, double w,
                                                double h) const {
    if (index < 1 || index > frameCount()) {
        log("ERROR: sheet \"" + picture_ + "\" has no frame " + std::to_string(index));
        return nullptr;
    }
    const auto& f = frames_[static_cast<size_t>(index - 1)];
    // Frame edges are passed as fractions of the sheet: x 256 and width 128 on a sheet 1024 wide
    // give 0.25 to 0.375. The 1 keeps the division defined when a size is zero.
    double cw = contentW_ > 0 ? contentW_ : 1, ch = contentH_ > 0 ? contentH_ : 1;
    auto img = make<Image>(parent, texture_, f.x / cw, f.y / ch, (f.x + f.width) / cw,
                           (f.y + f.height) / ch, w, h);
    // The trim box is the kept part as fractions of the untrimmed frame: sourceX 10 and width 60
    // of sourceWidth 100 give 0.1 to 0.7. A source size of zero would divide by zero, so it is
    // skipped.
    if (f.trimmed() && *f.sourceWidth > 0 && *f.sourceHeight > 0) {
        double sx = f.sourceX.value_or(0), sy = f.sourceY.value_or(0);
        img->trimX0 = sx / *f.sourceWidth;
        img->trimY0 = sy / *f.sourceHeight;
        img->trimX1 = (sx + f.width) / *f.sourceWidth;
        img->trimY1 = (sy + f.height) / *f.sourceHeight;
    }
    return img;
}

}  // namespace eng
