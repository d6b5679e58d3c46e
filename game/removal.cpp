/*
 * Builds a modal notice directly on the stage: a dimming layer over the visible area, then a panel
 * with a caption and a text. Both layers swallow touches, so the game below gets none. The group
 * is kept between calls and decides whether show() builds the notice or only raises it.
 */
#include "game/removal.h"

#include "engine/core/log.h"
#include "engine/display/assets.h"
#include "engine/runtime/engine.h"
#include "game/imghelper.h"
#include "game/imghelper_layout.h"
#include "game/imghelper_panels.h"
#include "game/ql.h"

namespace ql {

namespace {

// The device's own fonts stand in for the system font of a phone.
std::string systemFont(bool bold) {
    std::string regular = eng::Fonts::fallbackFont();
    if (!bold) return regular;
    // "Sans.ttf" becomes "Sans-Bold.ttf"; a name without ".ttf" is used as it is, so bold text
    // then looks regular.
    auto dot = regular.rfind(".ttf");
    return dot == std::string::npos ? regular : regular.substr(0, dot) + "-Bold.ttf";
}

}  // namespace

void removal::show() {
    auto& e = eng::Engine::current();
    if (shown()) {
        group->toFront();
        return;
    }
    eng::log("removal: showing the data-removal notice");
    const auto& s = e.screen();
    group = eng::newGroup(&e.stage());
    group->name = "removal";
    // The visible area can be larger than the content area: with widths 700 and 640 the left edge
    // is at -30.
    auto dim =
        eng::newRect(group.get(), (s.contentWidth - s.visibleWidth) / 2,
                     (s.contentHeight - s.visibleHeight) / 2, s.visibleWidth, s.visibleHeight);
    dim->setFillColor(0, 4 / 255.0f, 81 / 255.0f);
    dim->alpha = 0.7;
    swallowTouches(*dim);

    window = eng::newGroup(group.get());
    std::shared_ptr<eng::DisplayObject> panel;
    if (R().ih && R().loadsheets)
        panel = R().ih->drawRoundedRectangle("corners", *R().loadsheets,
                                             {0, 192 / 255.0, 183 / 255.0}, 550, 280);
    else {
        // A plain rectangle of the same size and colour, so the layout below works without the
        // image helper or the sheets.
        panel = eng::newRect(nullptr, 0, 0, 550, 280);
        panel->setFillColor(0, 192 / 255.0f, 183 / 255.0f);
    }
    window->insert(panel);
    swallowTouches(*panel);

    auto caption = eng::make<eng::Text>(window.get(), kCaption, systemFont(true), 30);
    IhLayout::moveToCenter(caption, panel, "horizontal");
    IhLayout::moveFromTop(caption, 40, panel);
    auto text =
        eng::make<eng::Text>(window.get(), kText, systemFont(false), 26, 0, eng::TextAlign::Center);
    IhLayout::moveToCenter(text, panel, "horizontal");
    IhLayout::moveFromTop(text, 100, panel);

    // Centred last, once the panel and both texts have given the window its size.
    IhLayout::moveToCenter(window);
}

}  // namespace ql
