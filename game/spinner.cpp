/*
 * Builds a touch-blocking overlay once, then shows and hides it, while a self-renewing timer turns
 * its ring.
 */
#include "game/spinner.h"

#include "engine/runtime/engine.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_panels.h"
#include "game/ql.h"

namespace ql {

spinner::~spinner() {
    // The pending step refers to this overlay.
    if (timer && eng::Engine::exists()) eng::Engine::current().timers().cancel(timer);
}

void spinner::init(eng::Group* parent, const sheetList& sheets) {
    if (group) group->removeSelf();
    // Cancels a step chain left from an earlier init, which would otherwise go on turning the new
    // ring while the overlay is hidden.
    hide();
    const auto& s = eng::Engine::current().screen();
    group = eng::newGroup(parent);
    // Centres the veil on the content area: content width 320 and visible width 400 give x = -40.
    auto veil =
        eng::newRect(group.get(), (s.contentWidth - s.visibleWidth) / 2,
                     (s.contentHeight - s.visibleHeight) / 2, s.visibleWidth, s.visibleHeight);
    veil->setFillColor(0, 0.0157f, 0.3176f);
    veil->alpha = 0.4;
    swallowTouches(*veil);
    krug = R().ih ? R().ih->findInSheets("krug", sheets, 0, 0, group.get()) : nullptr;
    if (krug) {
        krug->anchorX = krug->anchorY = 0.5;
        krug->x = s.contentWidth / 2;
        krug->y = s.contentHeight / 2;
    }
    group->isVisible = false;
}

void spinner::show() {
    if (!group || group->removed()) return;
    group->isVisible = true;
    group->toFront();
    // A second show while a step is pending must not start another chain, or the ring would turn
    // twice as fast.
    if (!timer || timer->finished()) step();
}

void spinner::hide() {
    if (group) group->isVisible = false;
    if (timer) timer_remove(timer);
    timer.reset();
}

void spinner::step() {
    if (krug) krug->rotation += kStepDegrees;
    // Each step arms the next one, so the chain runs until it is cancelled; 8 steps make a full
    // turn in 600 ms.
    timer = timer_add(kStepMs, [this] { step(); });
}

}  // namespace ql
