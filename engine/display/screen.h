#pragma once
#include <algorithm>

namespace eng {

// The content area and how it maps onto the window ("zoomEven": the content fills the window,
// keeping its aspect ratio; what does not fit is cut off evenly on both sides).
struct Screen {
    double contentWidth = 768, contentHeight = 1136;
    int pixelWidth = 768, pixelHeight = 1136;
    double scale = 1;          // pixels per content unit
    double screenOriginX = 0;  // content coordinates of the window's top-left corner
    double screenOriginY = 0;
    double visibleWidth = 768, visibleHeight = 1136;

    // The launch rule for the content height: 1220 on screens narrower than 600 : 1136.
    static double contentHeightFor(int pixelW, int pixelH) {
        return pixelH > 0 && static_cast<double>(pixelW) * 1136.0 / pixelH < 600 ? 1220 : 1136;
    }
    void setPixelSize(int w, int h) {
        pixelWidth = std::max(1, w);
        pixelHeight = std::max(1, h);
        scale = std::max(pixelWidth / contentWidth, pixelHeight / contentHeight);
        visibleWidth = pixelWidth / scale;
        visibleHeight = pixelHeight / scale;
        screenOriginX = (contentWidth - visibleWidth) / 2;
        screenOriginY = (contentHeight - visibleHeight) / 2;
    }
};

}  // namespace eng
