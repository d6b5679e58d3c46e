/*
 * Builds rounded panels, full-screen covers and a modal window out of frames and plain rectangles.
 * drawWindow dims the screen, measures the caller's content to size a panel from
 * drawRoundedRectangle, hangs title, close button and content on one group and lets that group pop
 * in. The close button and the back key share one closing function, which also puts back the key
 * handler found at opening. Positions are worked out at full scale, so the shrinking for the
 * pop-in has to come last.
 */
#include "game/imghelper_panels.h"

#include <stdexcept>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/widget/scrollview.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_layout.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/sfx.h"

namespace ql {

void swallowTouches(eng::DisplayObject& o) {
    o.addTouchListener([](eng::TouchEvent&) { return true; });
    o.addTapListener([](eng::TapEvent&) { return true; });
}

// Reaches only the parts present at the call, which is why drawRoundedRectangle tints after its
// last insertion.
void RoundedPanel::setFillColor(float r, float g, float b) {
    for (auto& c : children()) c->setFillColor(r, g, b);
}

// The downcast holds only while this object is the base part of an ImgHelper; an IhPanels made on
// its own must not get here.
ImgHelper& IhPanels::ih() { return static_cast<ImgHelper&>(*this); }

std::shared_ptr<RoundedPanel> IhPanels::drawRoundedRectangle(std::string_view corners,
                                                             const sheetList& sheets,
                                                             const colorList& color, double width,
                                                             double height) {
    auto panel = std::make_shared<RoundedPanel>();
    // The first disc sets d and the rest follows. With width 200, height 100 and d 40 the discs
    // stand at x 0 and 160, y 0 and 60, the strips run 160 units from x 20, and the body is 200 by
    // 60 from y 20. With d 0 the body alone fills the panel.
    auto first = ih().findInSheets(corners, sheets, 0, 0, panel.get());
    // Without its disc the panel still stands, with square corners.
    double d = first ? first->width() : 0;
    if (first) {
        ih().findInSheets(corners, sheets, width - d, 0, panel.get());
        ih().findInSheets(corners, sheets, 0, height - d, panel.get());
        ih().findInSheets(corners, sheets, width - d, height - d, panel.get());
    }
    eng::newRect(panel.get(), d / 2, 0, width - d, d);
    eng::newRect(panel.get(), d / 2, height - d, width - d, d);
    eng::newRect(panel.get(), 0, d / 2, width, height - d);
    eng::Color c = toColor(color);
    panel->setFillColor(c.r, c.g, c.b);
    return panel;
}

std::shared_ptr<eng::Rect> IhPanels::getFullScreenRect(eng::Group* group) {
    const auto& s = eng::Engine::current().screen();
    auto r = eng::newRect(group, (s.contentWidth - s.visibleWidth) / 2,
                          (s.contentHeight - s.visibleHeight) / 2, s.visibleWidth, s.visibleHeight);
    r->setFillColor(0, 4 / 255.0f, 81 / 255.0f, 0.01f);
    return r;
}

std::shared_ptr<eng::Rect> IhPanels::getBlockFullScreenRect(eng::Group* group) {
    auto r = getFullScreenRect(group);
    swallowTouches(*r);
    return r;
}

namespace {

// Empty when the field is absent or holds something other than std::string: the pointer form of
// any_cast gives null on a mismatch where the reference form would throw.
std::string typeOf(const eng::DisplayObject& o) {
    auto it = o.fields.find("type");
    if (it == o.fields.end()) return {};
    const auto* t = std::any_cast<std::string>(&it->second);
    return t ? *t : std::string();
}

}  // namespace

eng::GroupPtr IhPanels::drawWindow(const DrawWindowParams& p) {
    if (p.h1.empty()) throw std::invalid_argument("No param h1!");
    if (p.h1font.empty()) throw std::invalid_argument("No param h1font!");
    if (!p.sheets) throw std::invalid_argument("No param sheets!");
    if (!p.datagroup) throw std::invalid_argument("No param datagroup!");
    auto& e = eng::Engine::current();
    const auto& s = e.screen();
    const eng::Bounds screen = visibleScreenRect();
    const double cx = (screen.xMin + screen.xMax) / 2, cy = (screen.yMin + screen.yMax) / 2;
    const double maxHeight = p.max_window_height.value_or(s.visibleHeight - 100);
    const auto& sheets = *p.sheets;

    auto previousBack = R().onKeyBack;
    auto root = eng::newGroup(p.group);
    std::string ownType = typeOf(*p.datagroup);
    root->fields["type"] = ownType.empty() ? std::string("non") : ownType;

    auto dim = eng::newRect(root.get(), screen.xMin, screen.yMin, s.visibleWidth, s.visibleHeight);
    dim->setFillColor(0, 0, 0);
    dim->alpha = 0.7;
    swallowTouches(*dim);

    // The window pops in about the screen centre: its parts hang from a group placed there.
    auto win = eng::newGroup(root.get());
    win->x = cx;
    win->y = cy;
    auto block = eng::newGroup(win.get());
    auto title = ih().getFontText({p.h1, p.h1font, {1, 1, 1}, block.get()});
    auto dots = ih().findInSheets("dots", sheets, 0, 0, block.get());
    if (dots) {
        dots->fill = toColor(p.dots_color);
        IhLayout::moveToCenter(dots, title, "horizontal");
        IhLayout::moveFromBottom(dots, -35, title);
    }

    // Measured before the content moves to its new parent. Empty bounds count as size 0 and leave
    // a window of header and margins.
    const eng::Bounds content = p.datagroup->contentBounds();
    const double contentH = content.empty() ? 0 : content.height();
    const double contentW = content.empty() ? 0 : content.width();
    // With the default offsets, content 300 tall and a title 30 tall give 300 + 30 + 60 + 18 + 20
    // = 428. The limit is compared with this sum and the 15 is added afterwards, so a scrolling
    // window ends 15 units taller than maxHeight.
    double height = contentH + title->height() + p.window_content_offset +
                    p.content_offset_from_header + p.content_offset_from_footer;
    const bool scrolls = height > maxHeight;
    if (scrolls) height = maxHeight;
    height += 15;
    const double width = contentW + p.window_content_offset + 25;
    auto panel = drawRoundedRectangle("corners", sheets, p.color, width, height);
    win->insert(0, panel);
    panel->x = -width / 2;
    panel->y = -height / 2;
    IhLayout::moveToCenter(block, panel, "horizontal");
    IhLayout::moveFromTop(block, 30, panel);
    const eng::Bounds pb = panel->contentBounds();

    std::shared_ptr<eng::ScrollView> view;
    // One close for the button and the back key; a second call does nothing.
    auto done = std::make_shared<bool>(false);
    // The close button inside root holds a copy of the closing function, so a strong pointer here
    // would make root keep itself alive.
    std::weak_ptr<eng::Group> rootRef = root;
    std::function<void()> close = [done, rootRef, previousBack, timer = p.timer_pur] {
        if (*done) return;
        *done = true;
        playSound("close");
        if (timer) timer_remove(timer);
        R().onKeyBack = previousBack;
        if (auto r = rootRef.lock()) {
            r->fields["type"] = std::string("non");
            r->removeSelf();
        }
    };
    if (auto btn = ih().findInSheets("btn_close", sheets, 0, 0, win.get())) {
        auto local = win->contentToLocal(pb.xMin + width - 91, pb.yMin + 25);
        btn->x = local.x;
        btn->y = local.y;
        newButtonFromElement(
            {.btn = btn, .onRelease = [close](const eng::TouchEvent&) { close(); }});
    }
    R().onKeyBack = close;

    const eng::Bounds tb = title->contentBounds();
    if (scrolls) {
        eng::ScrollViewParams sp;
        sp.width = contentW + 40;
        // The view's top is tb.yMax + offset - 34, so the header offset cancels out in the sum of
        // top and height: the view ends 64 units above the panel's bottom whatever the offset is.
        sp.height = pb.yMax - tb.yMax - p.content_offset_from_header - 30;
        sp.horizontalScrollDisabled = true;
        auto topLeft =
            win->contentToLocal(pb.xMin + 40, tb.yMax + p.content_offset_from_header - 34);
        sp.left = topLeft.x;
        sp.top = topLeft.y;
        view = eng::newScrollView(win.get(), sp);
        // Only direct children of type "but" are linked to the view; deeper ones are not looked
        // at.
        for (const auto& child : p.datagroup->children())
            if (typeOf(*child) == "but")
                if (auto b = getPressButton(*child)) b->scrollView = handOverTo(view);
        // The content begins at the view's top-left corner.
        const eng::Bounds own = p.datagroup->localTransform().mapBounds(p.datagroup->localBounds());
        if (!own.empty()) p.datagroup->translate(-own.xMin, -own.yMin);
        view->insert(p.datagroup);
        // Soft edges where the content passes under the panel.
        for (bool bottom : {false, true}) {
            auto shade = ih().findInSheets("sm_over", sheets, 0, 0, win.get());
            if (!shade) continue;
            shade->anchorX = shade->anchorY = 0.5;
            // Turned by 270 degrees, the picture's height runs across the view and its width
            // becomes the thickness. So the height takes the view's width, and half of width() is
            // the centre's distance from the edge.
            shade->rotation = 270;
            shade->fill = toColor(p.color);
            shade->setHeight(sp.width);
            shade->x = sp.left + sp.width / 2;
            shade->y =
                bottom ? sp.top + sp.height - shade->width() / 2 : sp.top + shade->width() / 2;
        }
    } else {
        win->insert(p.datagroup);
        IhLayout::moveToCenter(p.datagroup, panel, "horizontal");
        if (dots)
            IhLayout::moveFromBottom(p.datagroup, -p.content_offset_from_header, dots);
        else
            IhLayout::moveFromBottom(p.datagroup, -p.content_offset_from_header, title);
    }

    win->xScale = win->yScale = 0.7;
    win->alpha = 0;
    eng::TransitionParams pop;
    pop.time = 500;
    pop.easing = eng::easing::outExpo;
    pop.props.xScale = 1;
    pop.props.yScale = 1;
    pop.props.alpha = 1;
    e.transitions().to(win, pop);
    return root;
}

}  // namespace ql
