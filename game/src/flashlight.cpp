#include "game/src/flashlight.h"

#include "engine/runtime/engine.h"
#include "game/imghelper_level.h"

namespace ql {

void flashlight::show(double x, double y) {
    hide();
    auto& e = eng::Engine::current();
    const auto& s = e.screen();
    // One texture id serves every overlay; each render is told apart by its version.
    overlay_ = std::make_shared<eng::CanvasImage>(s.visibleWidth, s.visibleHeight, "flashlight");
    overlay_->anchorX = overlay_->anchorY = 0.5;
    overlay_->x = s.contentWidth / 2;
    overlay_->y = s.contentHeight / 2;
    eng::Group* canvas = overlay_->group().get();

    auto dark = eng::make<eng::Rect>(canvas, s.visibleWidth, s.visibleHeight);
    dark->anchorX = dark->anchorY = 0.5;
    dark->setFillColor(0, 0, 0, 0.8f);
    overlay_->invalidate();

    // The canvas's origin is its centre, which lies on the content centre.
    circle_ = eng::make<eng::Circle>(canvas, kRadius);
    circle_->anchorX = circle_->anchorY = 0.5;
    circle_->x = x - overlay_->x;
    circle_->y = y - overlay_->y;
    circle_->blendMode = eng::BlendMode::Erase;
    overlay_->invalidate();

    // Outside the hole a finger reaches nothing beneath, neither as a touch nor as a tap.
    auto inside = [hole = std::weak_ptr<eng::Circle>(circle_), x, y](double tx, double ty) {
        auto c = hole.lock();
        const double reach = c ? c->contentBounds().width() / 2 : 0;
        return IhLevel::getLenghtVector(tx, ty, x, y) <= reach;
    };
    overlay_->addTouchListener([inside](eng::TouchEvent& ev) { return !inside(ev.x, ev.y); });
    overlay_->addTapListener([inside](eng::TapEvent& ev) { return !inside(ev.x, ev.y); });
    e.stage().insert(overlay_);
}

void flashlight::hide() {
    if (!overlay_) return;
    overlay_->removeSelf();
    overlay_.reset();
    circle_.reset();
}

}  // namespace ql
