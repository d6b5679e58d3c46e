/*
 * Logs the tutorial's hints and texts instead of drawing them, keeping only the key of the current
 * text, and passes taps to the registry's hand if there is one. `hint` stores its name and params
 * so that `reWrite` can repeat it.
 */
#include "game/tutorialview_plain.h"

#include "engine/core/log.h"
#include "engine/display/object.h"
#include "game/globals.h"
#include "game/helper/helphand.h"

namespace ql {

void plainTutorialView::hint(const std::string& name, const TutorialHint& params) {
    lastHint_ = name;
    lastParams_ = params;
    std::string line = "tutorial: hint " + name + " " + std::to_string(params.step);
    // Where the hint points on screen, for whoever replays the tutorial by script.
    for (const auto& o : {params.tree.lock(), params.blocker.lock()}) {
        if (!o) continue;
        const auto p = o->localToContent(0, 0);
        line += " at " + std::to_string(static_cast<int>(p.x)) + "," +
                std::to_string(static_cast<int>(p.y));
    }
    eng::log(line);
    if (params.x && params.y) handTap("interface", *params.x, *params.y);
}

void plainTutorialView::text(const std::string& key, double ms, std::function<void()> end) {
    board_ = key;
    eng::log("tutorial: text " + key);
    // Without `end` no timer starts, so the key stays current until another text replaces it or
    // `endAdvise` clears it.
    if (!end) return;
    std::weak_ptr<bool> alive = alive_;
    timer_add(ms, [this, alive, key, end = std::move(end)] {
        // Once `alive_` has gone the view is gone too, and the bare `this` must not be touched.
        if (!alive.lock()) return;
        // A newer text may hold the board by now, so only this key is cleared; `end` runs either
        // way.
        if (board_ == key) board_.reset();
        end();
    });
}

bool plainTutorialView::isNewText(const std::string& key) const { return board_ != key; }

void plainTutorialView::endAdvise() { board_.reset(); }

bool plainTutorialView::reWrite() {
    if (!lastHint_) return false;
    hint(*lastHint_, lastParams_);
    return true;
}

void plainTutorialView::handTap(std::string_view layer, double x, double y, bool twice) {
    auto& hand = R().helphand;
    if (!hand) return;
    hand->set_level_interface(layer);
    hand->hide_show("tutorial", x, y);
    if (twice)
        hand->moreclickbtn();
    else
        hand->clickbtn();
}

void plainTutorialView::handHide() {
    if (auto& hand = R().helphand) hand->hide();
}

void plainTutorialView::handStop() {
    if (auto& hand = R().helphand) hand->stop_move();
}

}  // namespace ql
