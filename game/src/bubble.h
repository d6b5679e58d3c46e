#pragma once
// Small speech bubbles that field objects carry: the one-icon bubble that pops up and hides
// itself after 4 s, and the income bubble with an icon, a progress bar and a short text. Their
// frames come from the common sheet list.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "engine/display/object.h"

namespace ql {

class iconBubble : public std::enable_shared_from_this<iconBubble> {
public:
    std::shared_ptr<eng::Group> group;  // hidden when made, anchored at its bottom centre
    std::shared_ptr<eng::Image> bg;     // "mb_bubble_1"
    std::shared_ptr<eng::Image> icon;
    // True from the start of show to the start of hide.
    bool state = false;

    // Pops in with the icon frame, and out again 4 s after it has grown.
    void show(const std::string& iconName);
    // Pops out (also cancels the pending automatic hide).
    void hide();
};

class incomeBubble {
public:
    using rgb = std::array<double, 3>;  // 0..255

    std::shared_ptr<eng::Group> group;     // hidden when made, anchored at its bottom centre
    std::shared_ptr<eng::Image> bg;        // "income_border"
    std::shared_ptr<eng::Rect> rectangle;  // the invisible icon box
    std::shared_ptr<eng::Image> icon;
    std::shared_ptr<eng::Group> progress;
    std::shared_ptr<eng::Image> progressBottom, progressTop;
    std::shared_ptr<eng::Container> progressClip;  // shows the top layer from its left end
    std::shared_ptr<eng::Text> content;
    std::string type_reward;  // set by the users

    // The top layer shows 123 × fraction units (123 from 1 on).
    void setProgress(double fraction);
    // Sets the text and centres it on the bar.
    void setText(const std::string& text);
    void setIcon(const std::string& frame);
    void colorBorder(const rgb& color, std::optional<double> alpha = std::nullopt);
    void colorProgressBar(const rgb& bottom, const rgb& top);
    // The style of a reward kind; an unknown kind changes nothing.
    void setTypeStyle(const std::string& kind);
};

// The styles by reward kind.
struct BubbleStyle {
    const char* icon;
    incomeBubble::rgb border, bottom, top;
};
const BubbleStyle* params_type_bubble(const std::string& kind);

struct IncomeBubbleParams {
    std::optional<std::string> icon;
    std::optional<incomeBubble::rgb> color_bg;
    std::optional<double> alpha_bg;
    std::optional<incomeBubble::rgb> color_pt;
    std::optional<std::string> font;  // under "res/fonts/"
    std::optional<incomeBubble::rgb> color_t;
};

namespace bubble {
std::shared_ptr<iconBubble> standart();
std::shared_ptr<incomeBubble> fruits_trees(const IncomeBubbleParams& params = {});
}  // namespace bubble

}  // namespace ql
