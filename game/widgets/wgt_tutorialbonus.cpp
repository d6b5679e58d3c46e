/*
 * Builds the tutorial's bonus pop-up and runs its opener's callback after the claim. A queue
 * entry's JSON enters through open, which turns it into params for show; code that has a callback
 * must call show itself, since JSON cannot carry one. show lays out the window and ties the button
 * to claim, which closes the window, drops the pointers to its parts and only then runs the
 * callback.
 */
#include "game/widgets/wgt_tutorialbonus.h"

#include "engine/core/log.h"
#include "engine/display/transitions.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/imghelper.h"
#include "game/imghelper_anim.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_text.h"
#include "game/ql.h"
#include "game/saveread.h"
#include "game/toolkit_support.h"
#include "game/widgets/reward_box_effect.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

// Heights are counted down from the top edge at -338.5, the window's origin being its middle: the
// button at kTop + 533 stands at y 194.5.
constexpr double kWidth = 550, kHeight = 677, kTop = -kHeight / 2;

using win::text;

}  // namespace

void wgt_tutorialbonus::open(const std::string& id, const eng::Json& args) {
    openId_ = id;
    TutorialBonusParams p;
    // A field that is absent or of the wrong type keeps its default, so a damaged record still
    // opens a window, with a count of 1 and empty texts at worst.
    if (args.is_object()) {
        if (auto s = args.find("item"); s != args.end() && s->is_string()) p.item = *s;
        if (auto c = args.find("count"); c != args.end() && c->is_number()) p.count = *c;
        if (auto h = args.find("h"); h != args.end() && h->is_string()) p.h = *h;
        if (auto d = args.find("d"); d != args.end() && d->is_string()) p.d = *d;
        // The colour counts only as a whole: with two entries, or one that is not a number, it
        // stays unset and the count is drawn white.
        if (auto c = args.find("color_count"); c != args.end() && c->is_array() && c->size() == 3 &&
                                               (*c)[0].is_number() && (*c)[1].is_number() &&
                                               (*c)[2].is_number())
            p.color_count = std::array<int, 3>{savedFloor((*c)[0], "color_count", 0, 255, 255),
                                               savedFloor((*c)[1], "color_count", 0, 255, 255),
                                               savedFloor((*c)[2], "color_count", 0, 255, 255)};
    }
    show(std::move(p));
}

void wgt_tutorialbonus::show(TutorialBonusParams params) {
    // Only an empty id gets the default; one set by open stays.
    if (openId_.empty()) openId_ = "tutorialbonus";
    callback_ = std::move(params.callback);
    auto win = openWindow(widgetShape{.id = openId_,
                                      .color = {124 / 255.0, 202 / 255.0, 23 / 255.0},
                                      .width = kWidth,
                                      .height = kHeight,
                                      .closeButton = false});
    // Laid out at full size; the pop-in scale is put back at the end.
    const double sx = win->xScale;
    win->xScale = win->yScale = 1;
    const sheetList& sheets = win::sheetsOf(params_);

    // The reward box's effect behind the item, with an empty "item" slot: the item is the
    // window's own icon. It grows in once the window has begun to pop in.
    RewardBoxEffect box = rewardBoxEffect(
        {.parent = win.get(), .sheets = params_.sheets, .y = kTop + 310, .skin = "default"});
    effect = box.group;
    anim = box.anim;

    // The icon with its count under it, centred as a pair whatever the count's width.
    auto pair = eng::newGroup();
    win->insert(pair);
    icon = tk::ih().findInSheets(params.item, sheets, 0, 0, pair.get());
    // Without a picture both sizes are 0, so the count alone makes the pair and stands at y 18 in
    // it.
    const double iconW = icon ? icon->width() : 0, iconH = icon ? icon->height() : 0;
    colorList color{1, 1, 1};
    if (params.color_count) {
        const auto& c = *params.color_count;
        color = {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0};
    }
    auto count = tk::fontText("+" + std::to_string(params.count), "res/fonts/medium_40.fnt", color,
                              pair.get());
    countText = count;
    // With an icon 120 wide and a count 80 wide the pair is 120: the icon goes to x 0, the count
    // to 20 and the pair to -60, which puts both middles on the window's.
    const double pairW = std::max(iconW, count->width());
    if (icon) {
        icon->x = (pairW - iconW) / 2;
        icon->y = 0;
    }
    count->x = (pairW - count->width()) / 2;
    count->y = iconH + 18;
    pair->x = -pairW / 2;
    pair->y = kTop + 220;

    auto head = tk::fontText(params.h, "res/fonts/bold_35.fnt", {1, 1, 1}, win.get());
    head->x = -head->width() / 2;
    head->y = kTop + 37;
    heading = head;
    auto nm = tk::fontText(params.d, "res/fonts/bold_40.fnt", {1, 1, 1}, win.get());
    nm->x = -nm->width() / 2;
    nm->y = kTop + 85;
    name = nm;

    auto btn = getButtonGround({.txt = text({"claim"}),
                                .font = "res/fonts/bold_38.fnt",
                                .color = {1, 1, 1},
                                .width = 375});
    // These channels run from 0 to 255, unlike the text colours above, which run from 0 to 1.
    btn->set_color({255, 255, 255}, {0, 179, 4});
    win->insert(btn);
    // The ground's origin is its top-left corner.
    btn->x = -btn->width() / 2;
    btn->y = kTop + 533;
    btn->name = "btn_claim";
    button = btn;
    // The handler holds the module weakly: the module keeps the button in a member, so a strong
    // pointer here would close a circle and neither would be freed.
    std::weak_ptr<wgt_tutorialbonus> self =
        std::static_pointer_cast<wgt_tutorialbonus>(shared_from_this());
    newButtonFromElement({.btn = btn, .onRelease = [self](const eng::TouchEvent&) {
                              if (auto me = self.lock()) me->claim();
                          }});
    win->xScale = win->yScale = sx;
}

void wgt_tutorialbonus::closed() {
    // The animation is stopped while its group is still shown; the reset below makes a second call
    // skip the removal.
    stopRewardBoxEffect(anim);
    if (effect) effect->removeSelf();
    effect.reset();
}

void wgt_tutorialbonus::claim() {
    // A second release after the close ends here, so one claim runs the callback once.
    if (!isOpen()) return;
    auto cb = std::move(callback_);
    // A moved-from function has an unspecified value, so the member is emptied explicitly.
    callback_ = nullptr;
    // The entry leaves the queue first, so the callback may queue the next window.
    closeWindow();
    icon.reset();
    countText.reset();
    heading.reset();
    name.reset();
    button.reset();
    // Last, because the callback may show this same module again; the resets above would then drop
    // the new window's parts.
    if (cb) cb();
}

}  // namespace ql
