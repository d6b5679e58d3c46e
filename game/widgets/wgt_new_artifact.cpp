/*
 * Shows one item in the reward-box animation with a single button, and passes the item's place on
 * screen to a callback once that button is pressed. The queue entry stores a request in the widget
 * and has the controller open it; open takes the request out again and show builds the window from
 * it. A press reads what it needs, closes the window and only then runs the callback.
 */
#include "game/widgets/wgt_new_artifact.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/display/transitions.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/imghelper.h"
#include "game/imghelper_anim.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_text.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/toolkit_support.h"
#include "game/watchdog.h"
#include "game/widgets/reward_box_effect.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

constexpr double kWidth = 550, kHeight = 640;
// The description's lines, centred, with a wide margin to the panel's sides.
constexpr double kTextWidth = 430;

using win::sheetsOf;
using win::text;

}  // namespace

widgetEntry newArtifactEntry(NewArtifactRequest req) {
    auto shared = std::make_shared<NewArtifactRequest>(std::move(req));
    return {"new_artifact", [shared] {
                auto w = R().controlwidget
                             ? R().controlwidget->get<wgt_new_artifact>("new_artifact")
                             : nullptr;
                // No window will open here, so none can delete the queue entry by closing; the
                // entry removes itself instead.
                if (!w) {
                    eng::log("wgt_new_artifact: no new-artifact window in this build");
                    if (auto* queue = reach(R().watchdog)) queue->delete_("new_artifact");
                    return;
                }
                w->request(*shared);
                R().controlwidget->open("new_artifact");
            }};
}

void wgt_new_artifact::open(const std::string& id, const eng::Json& /*args*/) {
    openId_ = id;
    if (!next_) {
        eng::log("wgt_new_artifact: opened without an item");
        nothingToShow(id);
        return;
    }
    // Moving out of an optional leaves it holding an emptied request, so the reset is what marks
    // it as used. A second opening without a new request then ends in nothingToShow.
    NewArtifactRequest req = std::move(*next_);
    next_.reset();
    show(req);
}

std::shared_ptr<widgetWindow> wgt_new_artifact::show(const NewArtifactRequest& req) {
    shown_ = req;
    auto win = openWindow({.id = openId_.empty() ? "new_artifact" : openId_,
                           .color = {0, 156 / 255.0, 207 / 255.0},
                           .width = kWidth,
                           .height = kHeight,
                           .caption = req.h,
                           .closeButton = false});
    // The window's scale is put aside and set to 1 while the parts are measured and placed, then
    // restored at the end of show.
    const double sx = win->xScale;
    win->xScale = win->yScale = 1;
    const sheetList& sheets = sheetsOf(params_);
    const double top = -kHeight / 2;

    // The item stands in the box's "item" slot, centred.
    auto sh = params_.sheets;
    RewardBoxEffect box = rewardBoxEffect(
        {.parent = win.get(), .sheets = sh, .y = top + 290, .item = [pic = req.item, sh] {
             // A picture that no sheet holds leaves the group empty, and the window still opens.
             auto g = eng::newGroup();
             static const sheetList none;
             if (auto img = tk::ih().findInSheets(pic, sh ? *sh : none, 0, 0, g.get())) {
                 img->x = -img->width() / 2;
                 img->y = -img->height() / 2;
             }
             return g;
         }});
    item = box.group;
    anim = box.anim;

    auto name = tk::fontText(req.name, "res/fonts/bold_30.fnt", {1, 1, 1}, win.get());
    name->x = -name->width() / 2;
    name->y = top + 380;
    // Wrapped well inside the panel: on one line the longer wordings ran to its edges.
    auto desc = tk::ih().getFontTextRect({.txt = req.description,
                                          .font = "res/fonts/medium_25.fnt",
                                          .group = win.get(),
                                          .width = kTextWidth,
                                          .align = eng::TextAlign::Center});
    desc->x = -kTextWidth / 2;
    desc->y = top + 425;

    auto btn = getButtonGround({.txt = text({req.view ? "back" : "claim"}),
                                .font = "res/fonts/bold_30.fnt",
                                .color = {1, 1, 1},
                                .width = 240});
    btn->set_color({40, 180, 60}, {20, 120, 30});
    win->insert(btn);
    // Drawn from its top-left corner: centred on the window, as the press button keeps it.
    btn->x = -btn->width() / 2;
    // With a height of 640 the top is -320, so the button wants y = 245. The other limit is 290
    // less its height: a button 60 high sits at 230, which keeps 30 units free below it.
    btn->y = std::min(top + 565, kHeight / 2 - 30 - btn->height());
    // The handler holds the widget weakly, so a release after the widget is gone does nothing.
    std::weak_ptr<wgt_new_artifact> self =
        std::static_pointer_cast<wgt_new_artifact>(shared_from_this());
    newButtonFromElement({.btn = btn, .onRelease = [self](const eng::TouchEvent&) {
                              if (auto w = self.lock()) w->press();
                          }});
    (void)sheets;
    win->xScale = win->yScale = sx;
    return win;
}

// The centre and the callback are copied out before closeWindow, because closed resets both item
// and shown_. Without an item the callback gets 0, 0. A press on a closed window is ignored.
void wgt_new_artifact::press() {
    if (!open_ || !shown_) return;
    double cx = 0, cy = 0;
    if (item) {
        const eng::Point c = item->localToContent(0, 0);
        cx = c.x;
        cy = c.y;
    }
    auto callback = shown_->callback;
    closeWindow();  // "close", the display goes, the entry "new_artifact" is deleted
    if (callback) callback(cx, cy);
}

void wgt_new_artifact::closed() {
    stopRewardBoxEffect(anim);
    item.reset();
    shown_.reset();
}

}  // namespace ql
