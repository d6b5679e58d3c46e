#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/object.h"

namespace eng {

// One frame of a sprite sheet, in the sheet's content units. A trimmed frame is the picture
// part (width × height) of a larger untrimmed frame (sourceWidth × sourceHeight) at offset
// (sourceX, sourceY).
struct SheetFrame {
    double x = 0, y = 0, width = 0, height = 0;
    std::optional<double> sourceX, sourceY, sourceWidth, sourceHeight;
    bool trimmed() const { return sourceWidth.has_value() && sourceHeight.has_value(); }
    double fullWidth() const { return trimmed() ? *sourceWidth : width; }
    double fullHeight() const { return trimmed() ? *sourceHeight : height; }
};

// A picture plus its frame list.
class ImageSheet {
public:
    // `contentWidth`/`contentHeight` are the sheet's size in content units (0: the picture's own).
    static std::shared_ptr<ImageSheet> create(const std::string& picture,
                                              std::vector<SheetFrame> frames,
                                              double contentWidth = 0, double contentHeight = 0);
    int texture() const { return texture_; }
    const std::vector<SheetFrame>& frames() const { return frames_; }
    int frameCount() const { return static_cast<int>(frames_.size()); }
    const std::string& picture() const { return picture_; }

    // A picture of frame `index` (1-based, as the descriptors number them) at its untrimmed size.
    std::shared_ptr<Image> newImage(Group* parent, int index) const;
    // The same at w × h.
    std::shared_ptr<Image> newImageRect(Group* parent, int index, double w, double h) const;

private:
    std::string picture_;
    int texture_ = -1;
    std::vector<SheetFrame> frames_;
    double contentW_ = 0, contentH_ = 0;
};

}  // namespace eng
