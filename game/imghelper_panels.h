#pragma once
// Rounded panels drawn from one disc picture and three rectangles, full-screen covers and the
// generic modal window of the image helper.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/timers.h"
#include "engine/display/object.h"
#include "game/imghelper_text.h"

namespace ql {

struct SheetEntry;
using sheetList = std::vector<SheetEntry>;

// Four corner discs, two strips and a body: a rectangle with corners of radius d / 2.
class RoundedPanel : public eng::Group {
public:
    // Tints all seven parts alike (the group's own tint stays white).
    void setFillColor(float r, float g, float b);
};

struct DrawWindowParams {
    std::string h1;                     // title, required
    std::string h1font;                 // font name, required
    const sheetList* sheets = nullptr;  // required
    eng::GroupPtr datagroup;            // the content, required
    colorList color{1, 1, 1};           // panel
    colorList dots_color{1, 1, 1};
    eng::Group* group = nullptr;  // parent
    eng::TimerPtr timer_pur;      // a tracked timer of the caller, dropped on close
    double window_content_offset = 60;
    double content_offset_from_header = 18;
    double content_offset_from_footer = 20;
    std::optional<double> max_window_height;  // absent: visible height - 100
};

class ImgHelper;

// Panel operations of the image helper (a base of ImgHelper; frame lookups go through it).
class IhPanels {
public:
    // A panel of `width` × `height` whose corner discs are the frame `corners` of `sheets`; its
    // top-left corner at (0, 0); inserted nowhere.
    std::shared_ptr<RoundedPanel> drawRoundedRectangle(std::string_view corners,
                                                       const sheetList& sheets,
                                                       const colorList& color, double width,
                                                       double height);
    // The visible screen's size, centred on the content centre, nearly transparent.
    static std::shared_ptr<eng::Rect> getFullScreenRect(eng::Group* group = nullptr);
    // The same, swallowing every touch and tap while it is visible.
    static std::shared_ptr<eng::Rect> getBlockFullScreenRect(eng::Group* group = nullptr);
    // A complete modal window (dimmer, titled panel, close button, back key, content that scrolls
    // when too tall), popping in. Throws std::invalid_argument when a required parameter is
    // missing.
    eng::GroupPtr drawWindow(const DrawWindowParams& p);

private:
    ImgHelper& ih();
};

// Makes an object take every touch and tap that reaches it.
void swallowTouches(eng::DisplayObject& o);

}  // namespace ql
