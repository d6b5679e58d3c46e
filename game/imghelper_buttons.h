#pragma once
// Press buttons (any display object that shrinks while pressed and calls back on release) and
// the pill-shaped labels stretched from three-slice pictures that most windows put behind a text
// or a price.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/events.h"
#include "engine/display/object.h"
#include "engine/display/sheet.h"
#include "game/imghelper_text.h"

namespace ql {

// Takes over a touch that is already in progress (the scroll view a button sits in).
using TouchHandOver = std::function<void(const eng::TouchEvent&)>;
// A hand-over to anything with `takeFocus(event)`, held weakly.
template <class ScrollView>
TouchHandOver handOverTo(const std::shared_ptr<ScrollView>& view) {
    std::weak_ptr<ScrollView> w = view;
    return [w](const eng::TouchEvent& e) {
        if (auto v = w.lock()) v->takeFocus(e);
    };
}

struct ButtonParams;

// What a display object carries once it is a press button.
class pressButton {
public:
    // Called with the release's touch event; callers also call it directly (the back key).
    std::function<void(const eng::TouchEvent&)> onRelease;
    // Read at every move, so it may be set after the button was made.
    TouchHandOver scrollView;
    // True: every touch is swallowed and nothing happens.
    bool disableClick = false;
    int touchHandler = 0;
    double prevXScale = 1, prevYScale = 1;

    double clickScale = 0.8;
    bool noCancelEvent = false;
    bool filterMultiClick = true;
    double filterMultiClick_timeout = 100;

    // The object, while it exists.
    eng::ObjectPtr object() const { return object_.lock(); }
    // False during the block after a release.
    bool pressesAllowed() const { return allowed_; }

private:
    friend std::shared_ptr<pressButton> newButtonFromElement(const ButtonParams&);
    bool touch(eng::TouchEvent& e);
    std::weak_ptr<eng::DisplayObject> object_;
    bool allowed_ = true;
    bool shrunk_ = false;  // between a press and its release (or its hand-over to a scroll view)
};

struct ButtonParams {
    eng::ObjectPtr btn;                                     // required
    std::function<void(const eng::TouchEvent&)> onRelease;  // required
    double clickScale = 0.8;
    TouchHandOver scrollView;
    std::optional<bool> noCancelEvent;
    bool filterMultiClick = true;
    double filterMultiClick_timeout = 100;  // ms
};

// Makes `btn` a press button: its anchors become centred (the object keeps its place when its
// anchor was the top-left corner) and the touch listener is added. Throws "No param btn!" or
// "No param onRelease!" when one is missing.
std::shared_ptr<pressButton> newButtonFromElement(const ButtonParams& params);
// The press button of an object, or null.
std::shared_ptr<pressButton> getPressButton(const eng::DisplayObject& obj);

// ---- Pill labels

// One pill sheet: three frames of equal width side by side.
struct SheetButton {
    std::shared_ptr<eng::ImageSheet> sheet;
    double frameWidth = 0, frameHeight = 0;
};
// The pill sheets by name, made on first use and kept for the whole run.
const std::map<std::string, SheetButton>& sheet_button();

// Three images of one sheet: the left end, the stretched middle and the right end.
class ThreeSlice : public eng::Group {
public:
    std::shared_ptr<eng::Image> left, center, right;
};

struct CompositeButtonParams {
    double width = 0;
    eng::Group* group = nullptr;
    const SheetButton* params_sheet = nullptr;
};
std::shared_ptr<ThreeSlice> compositeButton(const CompositeButtonParams& p);
void reCompositeButton(ThreeSlice& btn, double width, const SheetButton& params_sheet);
// Tints every child of the group with a 0..255 colour.
void setColorGroup(eng::Group& group, const std::array<double, 3>& color);

struct ButtonGroundParams {
    std::optional<std::string> txt;  // a text button ...
    eng::ObjectPtr content;          // ... or the caller's content
    std::string font;                // for a text button
    colorList color{1, 1, 1};        // text colour
    std::optional<int> size;         // pill kind
    std::optional<double> width;     // fixed width; default content width + margin
};

class buttonGround : public eng::Group {
public:
    std::shared_ptr<ThreeSlice> border, ground;
    eng::ObjectPtr content;
    std::shared_ptr<FontText> text;  // of a text button

    // Replaces the text (makes it on first call) and centres the content on the whole button,
    // 2 units low.
    void setText(const std::string& txt);
    // Lays both pieces out at the width (default: content width + margin).
    void reSize(std::optional<double> width = std::nullopt);
    // Border and ground colours, 0..255.
    void set_color(const std::array<double, 3>& borderColor,
                   const std::array<double, 3>& groundColor);
    // Shows new content in front, optionally re-sized to it, centred on the border.
    void updateContent(const eng::ObjectPtr& newContent, bool reSize);

    double margin() const { return margin_; }
    const SheetButton& borderSheet() const { return *borderSheet_; }
    const SheetButton& groundSheet() const { return *groundSheet_; }

private:
    friend std::shared_ptr<buttonGround> getButtonGround(const ButtonGroundParams&);
    double heightDifference() const {
        return borderSheet_->frameHeight - groundSheet_->frameHeight;
    }
    const SheetButton* borderSheet_ = nullptr;
    const SheetButton* groundSheet_ = nullptr;
    double margin_ = 0;
    std::string font_;
    colorList color_{1, 1, 1};
};

// A pill sized to its text or content. Throws "No param width!" when it has neither and no width.
std::shared_ptr<buttonGround> getButtonGround(const ButtonGroundParams& params);

}  // namespace ql
