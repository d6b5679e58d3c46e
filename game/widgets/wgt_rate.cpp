/*
 * Builds and runs a small pop-up with an icon, two lines of text and two pills side by side.
 * open() only keeps the id and hands over to show(), which lays everything out and wires both
 * pills to the press methods. Either press ends in closeWindow().
 */
#include "game/widgets/wgt_rate.h"

#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_text.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/toolkit_support.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

constexpr double kWidth = 550, kHeight = 560;

std::string text(std::string_view key) { return catalogue().getText({"rate", key}); }

using tk::centreAt;

}  // namespace

void wgt_rate::open(const std::string& id, const eng::Json& /*args*/) {
    openId_ = id;
    show();
}

void wgt_rate::show() {
    // An empty id, as when show() is called without open(), falls back to "rate".
    auto win = openWindow({.id = openId_.empty() ? "rate" : openId_,
                           .color = {0, 156 / 255.0, 207 / 255.0},
                           .width = kWidth,
                           .height = kHeight,
                           .closeButton = false});
    // The scale openWindow() left is put aside so the parts are placed in a window at scale 1, and
    // goes back on both axes once the pills exist.
    const double sx = win->xScale;
    win->xScale = win->yScale = 1;
    const sheetList& sheets = win::sheetsOf(params_);
    if (auto icon = tk::ih().findInSheets("iconRate", sheets, 0, 0, win.get()))
        centreAt(icon, 0, -kHeight / 2 + 20);
    auto h1 = tk::fontText(text("h1"), "res/fonts/bold_35.fnt", {1, 1, 1}, win.get());
    centreAt(h1, 0, 20);
    auto h2 = tk::fontText(text("h2"), "res/fonts/medium_30.fnt", {1, 1, 1}, win.get());
    centreAt(h2, 0, 80);
    std::weak_ptr<wgt_rate> self = std::static_pointer_cast<wgt_rate>(shared_from_this());
    auto pill = [&](const std::string& label, double x, std::array<double, 3> ground,
                    void (wgt_rate::*fn)()) {
        auto b = getButtonGround({.txt = label, .font = "res/fonts/bold_30.fnt", .width = 220});
        b->set_color({255, 255, 255}, ground);
        win->insert(b);
        centreAt(b, x, kHeight / 2 - 90);
        // Weak, because the widget holds the pills in later_ and rate_; a strong handle here could
        // keep the widget alive through its own buttons.
        newButtonFromElement({.btn = b, .onRelease = [self, fn](const auto&) {
                                  if (auto w = self.lock()) ((*w).*fn)();
                              }});
        return b;
    };
    later_ = pill(text("b1"), -125, {172, 172, 172}, &wgt_rate::pressLater);
    rate_ = pill(text("b2"), 125, {57, 181, 74}, &wgt_rate::pressRate);
    win->xScale = win->yScale = sx;
}

void wgt_rate::pressLater() { closeWindow(); }

void wgt_rate::pressRate() {
    // A tap that lands after closing must not bring up the store's pop-up again.
    if (!isOpen()) return;
    if (nativeRate)
        nativeRate();
    else if (eng::Engine::exists())
        eng::Engine::current().device().ratePopup().show(R().rateID, {"google", "amazon", "apple"});
    closeWindow();
}

}  // namespace ql
