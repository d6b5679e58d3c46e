/*
 * Runs one opening of the timed box, from picking the reward to paying it out. show() fixes the
 * reward, builds the controls and then either starts countdown(), which rearms itself every second
 * until the wait is over, or goes straight to reveal(). The flag open_flag_ splits the window's
 * life in two: before the reveal pressClose() acts and pressClaim() is ignored, afterwards it is
 * the other way round. Claiming closes the window, pays through give() and then tells the box.
 * frameClosed() drops the controls, and the null pointers it leaves stop late calls.
 */
#include "game/widgets/wgt_freetimebox.h"
#include "game/widgets/wgt_shop_items.h"

#include <algorithm>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/freetimebox.h"
#include "game/imghelper.h"
#include "game/imghelper_anim.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_layout.h"
#include "game/imghelper_text.h"
#include "game/imghelper_time.h"
#include "game/interface.h"
#include "game/inventory.h"
#include "game/object_reward.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/toolkit_support.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

const std::string kId = "freetimebox";
constexpr double kHeight = 677;
const std::string kCaptionFont = "res/fonts/bold_35.fnt";
const std::string kTextFont = "res/fonts/bold_30.fnt";
const rewardButtonLook kClaimOff{{91, 148, 15}, {138, 212, 42}, {0.357, 0.580, 0.059}};

using win::sheetsOf;

// Without an inventory, or with a missing, null or false value, the item counts as not owned; any
// other value, even 0, counts as owned.
bool owned(const std::string& name) {
    if (!R().inventory) return false;
    const eng::Json* v = R().inventory->getItemValue(name);
    return v && !v->is_null() && !(v->is_boolean() && !v->get<bool>());
}

}  // namespace

const std::vector<std::string>& wgt_freetimebox::list_reward_cloth() {
    static const std::vector<std::string> list = {"cloth_rare_1"};
    return list;
}

// The list order is the priority order. A cloth carries count 0 because give() pays it by name;
// the empty braces fall back to the struct's defaults, 100 rubies.
freeBoxReward wgt_freetimebox::decideReward() {
    for (const auto& name : list_reward_cloth())
        if (!owned(name)) return {.type = "cloth", .name = name, .count = 0};
    return {};
}

// The result stays within 0 to kMaxWait: -5 becomes 0 and 30000 becomes 21600. Without a box the
// wait is 0, so show() reveals at once.
std::int64_t wgt_freetimebox::timeToOpen() const {
    auto* box = reach(R().freetimebox);
    const std::int64_t left = box ? box->getTimeOpenBox() : 0;
    return std::clamp<std::int64_t>(left, 0, kMaxWait);
}

void wgt_freetimebox::open(const std::string& id, const eng::Json& /*args*/) {
    openId_ = id.empty() ? kId : id;
    show();
}

void wgt_freetimebox::show() {
    if (open_) return;
    // Decided once per opening, so the picture, the text and the payout agree even if the
    // inventory changes meanwhile.
    reward_ = decideReward();
    // Clears the flag a previous opening left set; otherwise countdown() and reveal() would return
    // at once.
    open_flag_ = false;
    auto win = openFrame({.id = openId_.empty() ? kId : openId_,
                          .color = {0.486, 0.792, 0.090},
                          .height = kHeight,
                          .ticketButton = false,
                          .openSound = "openWgtBonus"});
    content_ = win;
    const sheetList& sheets = sheetsOf(params_);

    auto caption = tk::fontText(text({"surprise_box"}), kCaptionFont, {1, 1, 1}, win.get());
    caption->x = -caption->width() / 2;
    caption->y = top() + 25;
    auto sub = tk::fontText(text({"mystery_reward"}), kTextFont, {1, 1, 1}, win.get());
    sub->x = -sub->width() / 2;
    sub->y = top() + 75;

    std::weak_ptr<wgt_freetimebox> self =
        std::static_pointer_cast<wgt_freetimebox>(shared_from_this());
    // The callback reads open_flag_ each time it runs, so the same one yields the closed box
    // before the reveal and the reward's picture after it.
    buildStage({.item = [self]() -> eng::ObjectPtr {
                    auto me = self.lock();
                    if (!me) return nullptr;
                    const sheetList& sh = sheetsOf(me->params_);
                    std::string frame = "mistery_box";
                    if (me->open_flag_)
                        frame = me->reward_.type == "cloth" ? me->reward_.name : "rubyiconbig";
                    auto img = tk::ih().findInSheets(frame, sh);
                    if (img) img->anchorX = img->anchorY = 0.5;
                    return img;
                },
                .y = top() + 300});

    line_ = tk::fontText(text({"unpacking"}), kTextFont, {1, 1, 1}, win.get());
    line_->anchorX = line_->anchorY = 0.5;
    line_->y = top() + 500;

    claim_ = makeButton(text({"claim"}), "", rewardLooks::advert, buttonY(0), [self] {
        if (auto me = self.lock()) me->pressClaim();
    });
    claim_->offLook = kClaimOff;

    if (auto btn = tk::ih().findInSheets("btn_close", sheets, 0, 0, win.get())) {
        btn->anchorX = btn->anchorY = 0.5;
        btn->x = rewardFrameShape::kWidth / 2 - 50;
        btn->y = top() + 48;
        newButtonFromElement({.btn = btn, .onRelease = [self](const eng::TouchEvent&) {
                                  if (auto me = self.lock()) me->pressClose();
                              }});
        close_ = btn;
    }

    // This comes last because both branches use the controls built above: countdown() writes on
    // the claim button, and reveal() fills the line and hides the close button.
    if (timeToOpen() > 0) {
        claim_->disable();
        countdown();
    } else {
        reveal();
    }
}

std::string wgt_freetimebox::rewardLine() const { return line_ ? line_->text() : std::string(); }

void wgt_freetimebox::countdown() {
    // A tick can arrive after the window has closed or the reward is shown; it must then neither
    // touch the button nor arm another timer.
    if (!open_ || open_flag_ || !claim_) return;
    // Read afresh from the box on every tick instead of counted down here, so late ticks add no
    // drift.
    const std::int64_t left = timeToOpen();
    if (left > 0) {
        claim_->setText(generateTextTime(double(left), 3));
        std::weak_ptr<wgt_freetimebox> self =
            std::static_pointer_cast<wgt_freetimebox>(shared_from_this());
        windowTimer(1000, [self] {
            if (auto me = self.lock()) me->countdown();
        });
        return;
    }
    claim_->setText(text({"claim"}));
    claim_->enable();
    reveal();
}

void wgt_freetimebox::reveal() {
    if (open_flag_ || !line_) return;
    line_->setText(reward_.type == "cloth" ? text({reward_.name}) : std::to_string(reward_.count));
    line_->setColor({1, 1, 1});
    // Set before the stage's images are reset at the end, since the item callback picks its
    // picture by this flag.
    open_flag_ = true;

    if (R().constdata && content_) {
        auto it = R().constdata->animation.find("pok_up");
        if (it != R().constdata->animation.end() && it->second)
            tk::ih().showOneAnimation({.group = content_.get(),
                                       .x = 0,
                                       .y = stage().group ? stage().group->y - 100 : 0,
                                       .dataanim = it->second,
                                       .sheets = params_.sheets,
                                       .xScale = 1.2,
                                       .yScale = 1.2});
    }
    line_->xScale = line_->yScale = 0.1;
    if (eng::Engine::exists()) {
        eng::TransitionParams grow;
        grow.time = 600;
        grow.easing = eng::easing::outBounce;
        grow.props.xScale = 1;
        grow.props.yScale = 1;
        eng::Engine::current().transitions().to(line_, grow);
    }
    if (close_) close_->isVisible = false;  // from now on only the claim leaves
    if (stage().anim) IhAnim::resetAnimationImages(*stage().anim);
}

void wgt_freetimebox::pressClose() {
    if (!open_ || open_flag_) return;
    closeReward();  // the box keeps waiting
}

void wgt_freetimebox::pressClaim() {
    if (!open_ || !open_flag_) return;
    playSound("open");
    // A copy, so the payout after closing does not depend on the member, which the next show()
    // overwrites.
    const freeBoxReward r = reward_;
    closeReward();
    give(r);
    if (auto* box = reach(R().freetimebox)) box->claim();
    if (R().interface && R().interface->freetimebox) R().interface->freetimebox->hide();
}

// A cloth goes to the first route available: the grantCloth hook, then the registry's shop, then
// 100 rubies. Each route returns, so only one is taken.
void wgt_freetimebox::give(const freeBoxReward& r) {
    if (r.type != "cloth") {
        flyRubies(r.count);
        return;
    }
    // Points into the catalogue itself, hence the loop by reference; if names repeat, the last
    // match wins.
    const ClothRow* row = nullptr;
    if (R().constdata)
        for (const auto& c : R().constdata->freeclothes)
            if (c.name == r.name) row = &c;
    if (!row) {
        // A catalogue without the cloth's row must not leave the box empty.
        eng::log("freetimebox: the cloth \"" + r.name +
                 "\" has no row in freeclothes; the box gives 100 rubies instead");
        flyRubies(100);
        return;
    }
    if (grantCloth) {
        grantCloth(row->name, row->button);
        return;
    }
    if (shopItemGrants* shop = itemGrants()) {
        ItemButton button = row->button;
        shop->purjase(row->name, "cloth", button);
        return;
    }
    eng::log("freetimebox: no shop cloth grant in this build; the box gives 100 rubies instead");
    flyRubies(100);
}

void wgt_freetimebox::flyRubies(int count) {
    auto& o = R().object_reward;
    if (!o) {
        eng::log("freetimebox: no ruby flights in this build; the rubies are not given");
        return;
    }
    const eng::Bounds screen = visibleScreenRect();
    const double cy = (screen.yMin + screen.yMax) / 2;
    // The flight starts beyond the right screen edge with a little random scatter. The amount is
    // split over ten: 100 gives a value of 10.0, and the floating-point division keeps 25 as 2.5.
    o->fly_ruby({.x = screen.xMax + 20 + tk::random(-5, 5),
                 .y = cy + 80 + tk::random(-5, 5),
                 .count = 10,
                 .value = count / 10.0});
}

// reward_ and open_flag_ keep their values here; show() sets both again.
void wgt_freetimebox::frameClosed() {
    claim_.reset();
    line_.reset();
    close_.reset();
    content_.reset();
}

}  // namespace ql
