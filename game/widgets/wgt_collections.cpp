/*
 * Builds the list from the collection at each opening and leaves changes to the next one. show()
 * fills the strip and makes an entry in rows for each recipe, with a button that carries the row's
 * index; pressRow() turns that index back into a row. A successful craft closes the window, and so
 * does a crafted row, which then queues the artifact view, whose callback queues this list again.
 * closed() empties rows, so indexes and references into it last no longer than the window.
 */
#include "game/widgets/wgt_collections.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/widget/scrollview.h"
#include "game/constdata.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_text.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/toolkit_support.h"
#include "game/watchdog.h"
#include "game/widgets/wgt_new_artifact.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

// The list is 690 high and starts 130 below the top edge, so 40 units stay free under it.
constexpr double kStrip = 110, kListHeight = 860 - 110 - 60;

using win::sheetsOf;
using win::text;

}  // namespace

void wgt_collections::open(const std::string& id, const eng::Json& /*args*/) {
    openId_ = id;
    show();
}

size_t wgt_collections::firstOpen() const {
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].crafted) return i;
    // Also the answer for an empty list; show() then scrolls to the top.
    return 0;
}

std::shared_ptr<widgetWindow> wgt_collections::show() {
    auto win = openWindow({.id = openId_.empty() ? "collections" : openId_,
                           .color = {0, 156 / 255.0, 207 / 255.0},
                           .width = kWidth,
                           .height = kHeight,
                           .caption = text({"collections", "h1"})});
    // The pop-in scale is set aside while the parts are laid out at full size, and put back at the
    // end.
    const double sx = win->xScale;
    win->xScale = win->yScale = 1;
    const sheetList& sheets = sheetsOf(params_);
    artifacts* a = R().artifacts.get();
    const double top = -kHeight / 2, left = -kWidth / 2;

    // The counts strip.
    int k = 0;
    for (const auto& el : artifacts::elements()) {
        auto g = eng::newGroup(win.get());
        // x starts at -235 and grows by 55, so a ninth count stands at 205.
        g->x = left + 40 + k * 55;
        g->y = top + 70;
        if (auto ic = tk::ih().findInSheets(el.img_small, sheets, 0, 0, g.get())) {
            ic->x = -ic->width() / 2;
            ic->y = 0;
        }
        auto t = tk::fontText(std::to_string(a ? a->count(el.id) : 0), "res/fonts/medium_20.fnt",
                              {1, 1, 1}, g.get());
        t->x = -t->width() / 2;
        t->y = 34;
        ++k;
    }

    rows.clear();
    list = eng::newScrollView(win.get(), {.left = left,
                                          .top = top + kStrip + 20,
                                          .width = kWidth,
                                          .height = kListHeight,
                                          .scrollHeight = kRowHeight * 8,
                                          .horizontalScrollDisabled = true});
    std::weak_ptr<wgt_collections> self =
        std::static_pointer_cast<wgt_collections>(shared_from_this());
    size_t i = 0;
    for (const auto& r : artifacts::views()) {
        // crafted and covered are read here once, and pressRow() goes by these values. The recipe
        // is pointed to, not owned.
        Row row{&r, a && a->isComplete(r.id), a && a->check_artifact(r.receipt), nullptr};
        auto g = eng::newGroup(&list->content());
        g->y = double(i) * kRowHeight;
        const std::string pic = r.ic + "_big";
        if (auto ic = tk::ih().findInSheets(pic, sheets, 0, 0, g.get())) {
            ic->xScale = ic->yScale = 0.45;
            ic->x = 20;
            ic->y = (kRowHeight - ic->height() * 0.45) / 2;
        }
        auto title = tk::fontText(text({"collections", r.name}), "res/fonts/bold_30.fnt", {1, 1, 1},
                                  g.get());
        title->x = 170;
        title->y = 20;
        // For a crafted recipe the whole row is the button, otherwise just the craft button
        // reacts. Both handlers take i by value; it matches the position in rows because the row
        // is pushed at the end of the same pass.
        if (row.crafted) {
            newButtonFromElement({.btn = g,
                                  .onRelease =
                                      [self, i](const eng::TouchEvent&) {
                                          if (auto w = self.lock()) w->pressRow(i);
                                      },
                                  .clickScale = 1,
                                  .scrollView = handOverTo(list)});
        } else {
            row.button = getButtonGround(
                {.txt = text({"craft"}), .font = "res/fonts/bold_30.fnt", .width = 180});
            // Grey is a colour and not a lock: the button still calls pressRow(), which returns on
            // an uncovered row.
            if (row.covered)
                row.button->set_color({40, 180, 60}, {20, 120, 30});
            else
                row.button->set_color({90, 120, 150}, {60, 80, 110});
            g->insert(row.button);
            row.button->x = 300;
            row.button->y = 95;
            newButtonFromElement({.btn = row.button,
                                  .onRelease =
                                      [self, i](const eng::TouchEvent&) {
                                          if (auto w = self.lock()) w->pressRow(i);
                                      },
                                  .scrollView = handOverTo(list)});
        }
        rows.push_back(std::move(row));
        ++i;
    }
    // Needs rows filled, as firstOpen() reads them. The content is 1200 high and the list 690, so
    // the offset stops at 510: index 2 gives 300, index 5 gives 750, cut to 510. The content moves
    // up, hence the minus below.
    const double target =
        std::min(double(firstOpen()) * kRowHeight, std::max(0.0, kRowHeight * 8 - kListHeight));
    list->scrollToPosition({.y = -target, .time = 400});
    win->xScale = win->yScale = sx;
    return win;
}

void wgt_collections::pressRow(size_t index) {
    if (!open_ || index >= rows.size()) return;
    Row& row = rows[index];
    artifacts* a = R().artifacts.get();
    if (row.crafted) {
        // Shown in the new-artifact window; the list comes back when it closes.
        NewArtifactRequest req;
        // The request copies its texts while row is valid; once closed() has cleared rows, the
        // reference must not be used.
        req.item = row.recipe->ic + "_big";
        req.h = text({"collections", "now1"});
        req.name = text({"collections", row.recipe->name});
        req.description = text({"collections", row.recipe->name + "_descript"});
        req.view = true;
        const std::string back = openId_.empty() ? "collections" : openId_;
        std::weak_ptr<wgt_collections> self =
            std::static_pointer_cast<wgt_collections>(shared_from_this());
        // Puts the list at the start of the queue again. The module is held weakly; if it is gone
        // when the entry starts, the entry is deleted by name, since there is no window left to
        // open.
        req.callback = [self, back](double, double) {
            auto* queue = reach(R().watchdog);
            if (!queue) return;
            queue->appendStart({back, [self, back] {
                                    if (auto w = self.lock())
                                        w->open(back, eng::Json::object());
                                    else if (auto* q = reach(R().watchdog))
                                        q->delete_(back);
                                }});
        };
        closeWindow();
        if (auto* queue = reach(R().watchdog)) queue->appendStart(newArtifactEntry(std::move(req)));
        return;
    }
    if (!row.covered || !a) return;
    // A refused craft leaves the list open and unchanged. After a success the list closes instead
    // of being redrawn, so its counts and colours are read afresh at the next opening.
    if (!a->complete(*row.recipe)) return;
    row.crafted = true;
    closeWindow();
}

void wgt_collections::closed() {
    rows.clear();
    list.reset();
}

}  // namespace ql
