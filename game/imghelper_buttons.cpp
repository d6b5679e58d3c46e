/*
 * Turns a display object into a press button and builds stretchable pill labels.
 * newButtonFromElement stores the button in the object's own field table and adds a touch
 * listener; touch() then runs press, release and hand-over, and one shared record of the latest
 * pressed button decides whether a release calls back. A pill is a border and a ground, both
 * composed from three frames of a cached sheet. getButtonGround measures the content first, lays
 * out the two pieces to that width, then centres the content over them, and the later changes of
 * text, width or content go through the same helpers.
 */
#include "game/imghelper_buttons.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/runtime/engine.h"
#include "game/imghelper_layout.h"
#include "game/toolkit_support.h"

namespace ql {

namespace {

constexpr const char* kPressButton = "pressButton";

// The button that saw the latest press; a release acts only on it.
std::weak_ptr<pressButton>& pressedButton() {
    // Held weakly, so this record does not keep a button alive once its object is gone; lock()
    // then gives null and no release matches it.
    static std::weak_ptr<pressButton> p;
    return p;
}

}  // namespace

// ---- Press buttons

std::shared_ptr<pressButton> getPressButton(const eng::DisplayObject& obj) {
    auto it = obj.fields.find(kPressButton);
    if (it == obj.fields.end()) return nullptr;
    // The pointer form of any_cast gives null for another stored type instead of throwing. The
    // type must match exactly, so the field has to be written as a shared_ptr<pressButton>.
    auto* p = std::any_cast<std::shared_ptr<pressButton>>(&it->second);
    return p ? *p : nullptr;
}

std::shared_ptr<pressButton> newButtonFromElement(const ButtonParams& params) {
    if (!params.btn) throw std::invalid_argument("No param btn!");
    if (!params.onRelease) throw std::invalid_argument("No param onRelease!");
    auto& obj = *params.btn;
    auto b = std::make_shared<pressButton>();
    b->object_ = params.btn;
    b->onRelease = params.onRelease;
    b->scrollView = params.scrollView;
    b->clickScale = params.clickScale;
    b->noCancelEvent = params.noCancelEvent.value_or(false);
    b->filterMultiClick = params.filterMultiClick;
    b->filterMultiClick_timeout = params.filterMultiClick_timeout;
    b->prevXScale = obj.xScale;
    b->prevYScale = obj.yScale;
    // Centred anchors, so the press shrinks the button about its middle.
    if (obj.anchorX != 0.5) {
        // A 100 wide object at x 20 moves to x 70, which keeps its left edge at 20 if it was
        // anchored there.
        obj.anchorX = 0.5;
        obj.x += obj.width() * 0.5;
    }
    if (obj.anchorY != 0.5) {
        obj.anchorY = 0.5;
        obj.y += obj.height() * 0.5;
    }
    // Stored before the listener is added, because touch() finds the shared pointer to its own
    // button through this field. The listener and the field own the button while the button holds
    // the object weakly, so the two do not keep each other alive.
    obj.fields[kPressButton] = b;
    b->touchHandler = obj.addTouchListener([b](eng::TouchEvent& e) { return b->touch(e); });
    return b;
}

// Handles one touch event; the result true swallows it, and noCancelEvent turns that into false so
// that the event travels on. The locked object stays alive until the end of the call, even if
// onRelease removes it from the screen.
bool pressButton::touch(eng::TouchEvent& e) {
    auto obj = object_.lock();
    if (!obj) return false;
    auto& engine = eng::Engine::current();
    auto restore = [&] {
        obj->xScale = prevXScale;
        obj->yScale = prevYScale;
        shrunk_ = false;
    };
    const bool ends = e.phase == eng::TouchPhase::Ended || e.phase == eng::TouchPhase::Cancelled;
    if (disableClick) {
        // Disabled between a press and its release: the release still gives back the scale and
        // the touch, or the button would stay small for good.
        if (ends && shrunk_) {
            restore();
            engine.setFocus(nullptr, e.id);
            if (pressedButton().lock() == getPressButton(*obj)) pressedButton().reset();
        }
        return true;
    }
    // Set to false by a release further down and back to true by its timer; until then no phase of
    // a touch has any effect here.
    if (!allowed_) return !noCancelEvent;
    switch (e.phase) {
        case eng::TouchPhase::Began:
            // The focus sends the rest of this touch here even when the finger leaves the shrunken
            // object, so the release that restores the scale arrives.
            engine.setFocus(obj.get(), e.id);
            pressedButton() = getPressButton(*obj);
            // Read anew at each press, so a scale given to the object after the button was made is
            // the one restored: with clickScale 0.8, 1.5 becomes 1.2 and then 1.5 again.
            prevXScale = obj->xScale;
            prevYScale = obj->yScale;
            obj->xScale *= clickScale;
            obj->yScale *= clickScale;
            shrunk_ = true;
            break;
        case eng::TouchPhase::Ended:
        case eng::TouchPhase::Cancelled: {
            // With clickScale 1 the press changed nothing, so a scale set by other code during the
            // press is left as it is.
            if (clickScale != 1) restore();
            shrunk_ = false;
            engine.setFocus(nullptr, e.id);
            // A cancelled touch gives back scale and focus but neither calls onRelease nor starts
            // the block against repeated clicks.
            if (e.phase == eng::TouchPhase::Cancelled) break;
            auto self = getPressButton(*obj);
            if (pressedButton().lock() == self) {
                // Cleared before the callback runs, so code called from onRelease already finds no
                // button pressed.
                pressedButton().reset();
                if (onRelease) onRelease(e);
            }
            if (filterMultiClick) {
                allowed_ = false;
                // The timer may fire after the button is gone, so it holds the button weakly and
                // then does nothing.
                std::weak_ptr<pressButton> weak = self;
                tk::timer_add(filterMultiClick_timeout, [weak] {
                    if (auto b = weak.lock()) b->allowed_ = true;
                });
            }
            break;
        }
        case eng::TouchPhase::Moved:
            // More than 20 units vertically or 5 horizontally counts as scrolling; smaller
            // movement still ends as a click.
            if (scrollView && (std::abs(e.y - e.yStart) > 20 || std::abs(e.x - e.xStart) > 5)) {
                restore();
                // A copy is called, so the running function survives if the hand-over replaces
                // scrollView.
                auto handOver = scrollView;  // the scroll view takes the focus from here on
                handOver(e);
            }
            break;
    }
    return !noCancelEvent;
}

// ---- Pill labels

const std::map<std::string, SheetButton>& sheet_button() {
    // Built once. buttonGround keeps plain pointers to the entries, which stay valid because the
    // map is static and const.
    static const std::map<std::string, SheetButton> sheets = [] {
        struct Row {
            const char* name;
            double fw, fh;
        } rows[] = {{"white_180", 44, 90}, {"white_156", 40, 78},      {"white_132", 36, 66},
                    {"white_120", 30, 60}, {"white_104", 30, 52},      {"white_90", 6, 45},
                    {"white_76", 22, 38},  {"bubble_160_off", 65, 80}, {"bubble_160_on", 65, 80}};
        std::map<std::string, SheetButton> out;
        for (const Row& r : rows) {
            std::vector<eng::SheetFrame> frames;
            // The frames lie side by side: for white_180 they start at x 0, 44 and 88 in a sheet
            // 132 wide and 90 high.
            for (int i = 0; i < 3; ++i) frames.push_back({i * r.fw, 0, r.fw, r.fh});
            auto sheet = eng::ImageSheet::create(std::string("res/bg_button/") + r.name + ".png",
                                                 frames, 3 * r.fw, r.fh);
            out[r.name] = {sheet, r.fw, r.fh};
        }
        return out;
    }();
    return sheets;
}

// Lays out an existing pill again without making new images. Width 300 with 44 wide ends puts the
// middle at 44 with width 212 and the right end at 256. Below twice the end width the middle
// shrinks to 0 and the ends keep their size, so the pill gets no narrower than both ends together.
void reCompositeButton(ThreeSlice& btn, double width, const SheetButton& s) {
    double fw = s.frameWidth;
    if (btn.left) btn.left->x = 0;
    if (btn.center) {
        btn.center->x = fw;
        btn.center->setWidth(std::max(0.0, width - 2 * fw));
    }
    if (btn.right && btn.center)
        btn.right->x = btn.center->x + btn.center->width() * btn.center->xScale;
}

// Without a usable sheet the group comes back empty with null pieces, which reCompositeButton
// accepts.
std::shared_ptr<ThreeSlice> compositeButton(const CompositeButtonParams& p) {
    auto piece = eng::make<ThreeSlice>(p.group);
    if (!p.params_sheet || !p.params_sheet->sheet) return piece;
    const auto& sheet = *p.params_sheet->sheet;
    piece->left = sheet.newImage(piece.get(), 1);
    piece->center = sheet.newImage(piece.get(), 2);
    piece->right = sheet.newImage(piece.get(), 3);
    reCompositeButton(*piece, p.width, *p.params_sheet);
    return piece;
}

void setColorGroup(eng::Group& group, const std::array<double, 3>& c) {
    eng::Color tint = tk::rgb255(c[0], c[1], c[2]);
    for (const auto& child : group.children()) child->fill = tint;
}

namespace {

struct PillKind {
    const char* border;
    const char* ground;
    double margin;
};

// Maps the size number to a border sheet, a ground sheet and the margin added to the content's
// width. An absent or unlisted size gives the largest white pill.
PillKind pillKind(std::optional<int> size) {
    switch (size.value_or(0)) {
        case 156:
            return {"white_156", "white_132", 60};
        case 120:
            return {"white_120", "white_104", 30};
        case 90:
            return {"white_90", "white_90", 12};
        case 76:
            return {"white_76", "white_76", 28};
        case 322:
            return {"bubble_160_off", "bubble_160_on", 84};
        default:
            return {"white_180", "white_156", 72};
    }
}

}  // namespace

// Text wins over content when both are given, and an explicit width wins over the measured one.
// For the default kind a 100 wide text gives a border of 172 (100 + 72).
std::shared_ptr<buttonGround> getButtonGround(const ButtonGroundParams& p) {
    const auto& sheets = sheet_button();
    PillKind kind = pillKind(p.size);
    auto g = std::make_shared<buttonGround>();
    g->anchorChildren = true;
    g->borderSheet_ = &sheets.at(kind.border);
    g->groundSheet_ = &sheets.at(kind.ground);
    g->margin_ = kind.margin;
    g->font_ = p.font;
    g->color_ = p.color;

    std::optional<double> width;
    if (p.txt) {
        auto c = eng::newGroup(g.get());
        g->content = c;
        g->text = tk::fontText(*p.txt, p.font, p.color, c.get());
        IhLayout::moveToCenter(g->text, c);
        g->text->y += 2;
        width = c->width() + kind.margin;
    } else if (p.content) {
        g->insert(p.content);
        g->content = p.content;
        width = p.content->width() + kind.margin;
    }
    if (p.width) width = p.width;
    if (!width) throw std::invalid_argument("No param width!");

    g->border = compositeButton({*width, g.get(), g->borderSheet_});
    // The ground is narrower by the same amount as it is lower, so the rim is even all round:
    // white_180 over white_156 differ by 90 - 78 = 12, which leaves 6 units on each side.
    g->ground = compositeButton({*width - g->heightDifference(), g.get(), g->groundSheet_});
    IhLayout::moveToCenter(g->ground, g->border);
    if (g->content) {
        // Border and ground were inserted after the content and would cover it.
        g->content->toFront();
        IhLayout::moveToCenter(g->content, g->border);
    }
    return g;
}

// The pieces keep their width here; call reSize() afterwards if the pill should follow the new
// text.
void buttonGround::setText(const std::string& txt) {
    if (text && !text->removed()) {
        text->setText(txt);
    } else {
        auto c = eng::newGroup(this);
        if (content) content->removeSelf();
        content = c;
        text = tk::fontText(txt, font_, color_, c.get());
    }
    IhLayout::moveToCenter(content, shared_from_this());
    content->y += 2;
}

void buttonGround::reSize(std::optional<double> width) {
    // Without content the default width is the margin alone.
    double w = width.value_or((content ? content->width() : 0) + margin_);
    if (border) reCompositeButton(*border, w, *borderSheet_);
    if (ground) reCompositeButton(*ground, w - heightDifference(), *groundSheet_);
    if (border && ground) IhLayout::moveToCenter(ground, border);
    if (content && ground) IhLayout::moveToCenter(content, ground);
}

void buttonGround::set_color(const std::array<double, 3>& borderColor,
                             const std::array<double, 3>& groundColor) {
    if (border) setColorGroup(*border, borderColor);
    if (ground) setColorGroup(*ground, groundColor);
}

void buttonGround::updateContent(const eng::ObjectPtr& newContent, bool resize) {
    if (content) content->removeSelf();
    // The text object belonged to the content just removed; forgetting it makes the next setText
    // build a new one.
    text.reset();
    content = newContent;
    if (!content) return;
    insert(content);
    // Must come before the centring below, since it changes the border's width.
    if (resize) reSize(content->width() + margin_);
    if (border) IhLayout::moveToCenter(content, border);
}

}  // namespace ql
