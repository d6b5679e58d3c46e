/*
 * Shows the waiting candies, lets them be doubled once and pays them on collection. show reads the
 * pool and fixes the amount, then builds the stage and the buttons. The advert and the ticket both
 * lead to doubleIt, which raises the amount at once and leaves countUp to play the change label by
 * label. pressCollect closes the window and hands both the amount and the original pool to
 * bobsreward, so the two must stay separate values.
 */
#include "game/widgets/wgt_bonuscandy.h"

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/bobsreward.h"
#include "game/controlbooster.h"
#include "game/currencyconvertor.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_text.h"
#include "game/ql.h"
#include "game/sfx.h"
#include "game/toolkit_support.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

const std::string kId = "bonussun";
constexpr double kHeight = 780;
const std::string kCaptionFont = "res/fonts/bold_35.fnt";
const std::string kLabelFont = "res/fonts/bold_35.fnt";
// The amount in the box reward window's blue: it stands on the reward stage's white rays.
const colorList kAmountBlue{0, 0.361, 0.910};
const std::string kPlacement = "Udvoenie bobov";

using win::playSound;
using win::sheetsOf;

// The waiting amount; a damaged one is logged and read as "0" (and left as it is).
std::string waitingPool() {
    // Only a non-empty string of digits and dots is accepted: "1250.5" passes, while a JSON
    // number, an empty string or "1e5" is logged. A missing key is the ordinary case of nothing
    // waiting and gives "0" without a log line.
    if (!R().GD || !R().GD->settings.is_object()) return "0";
    const eng::Json& s = R().GD->settings;
    auto it = s.find("candy_for_lack_of");
    if (it == s.end()) return "0";
    if (it->is_string() && !it->get<std::string>().empty()) {
        const std::string& v = it->get<std::string>();
        if (v.find_first_not_of("0123456789.") == std::string::npos) return v;
    }
    eng::log("bonuscandy: the waiting amount " + it->dump() + " is damaged; nothing is paid");
    return "0";
}

void scaleTo(const eng::ObjectPtr& obj, double scale, double ms) {
    if (!obj || !eng::Engine::exists()) return;
    eng::TransitionParams p;
    p.time = ms;
    p.props.xScale = scale;
    p.props.yScale = scale;
    eng::Engine::current().transitions().to(obj, p);
}

}  // namespace

void wgt_bonuscandy::open(const std::string& id, const eng::Json& /*args*/) {
    openId_ = id.empty() ? kId : id;
    show();
}

void wgt_bonuscandy::show() {
    if (open_) return;
    // Read once per opening: an advert that loads later does not enable the button in this window.
    adLoaded_ = adverts().isLoad("reward");
    doubled_ = false;
    pool_ = waitingPool();
    // The booster doubles the amount but not the pool: a pool of 100 pays 200, and 400 after the
    // offer, while pool_ still says 100.
    amount_ = pool_;
    if (R().controlbooster && R().controlbooster->booster_x2)
        amount_ = currencyconvertor::mult_str_to_num(pool_, 2);

    auto win = openFrame({.id = openId_.empty() ? kId : openId_,
                          .color = {1, 0.184, 0.357},
                          .height = kHeight,
                          .ticketButton = true,
                          .openSound = "openWgtBonus"});
    const sheetList& sheets = sheetsOf(params_);

    auto caption = tk::fontText(text({"reward2"}), kCaptionFont, {1, 1, 1}, win.get());
    caption->x = -caption->width() / 2;
    caption->y = top() + 25;

    // The candy picture with the amount below it; it shows once the stage has placed it.
    candy_ = std::make_shared<eng::Group>();
    candy_->isVisible = false;
    double labelY = 60;
    if (auto icon = tk::ih().findInSheets("bobsiconbig", sheets, 0, 0, candy_.get())) {
        icon->anchorX = icon->anchorY = 0.5;
        // The icon is anchored at its middle, so half its height reaches the lower edge and 24
        // more leave a gap: 120 high puts the label at 84.
        labelY = icon->height() / 2 + 24;
    }
    labels_.clear();
    auto label = tk::fontText(currencyconvertor::createShort(amount_), kLabelFont, kAmountBlue,
                              candy_.get());
    label->anchorX = label->anchorY = 0.5;
    label->y = labelY;
    labels_.push_back(label);

    std::weak_ptr<wgt_bonuscandy> self =
        std::static_pointer_cast<wgt_bonuscandy>(shared_from_this());
    buildStage({.item = [self]() -> eng::ObjectPtr {
                    auto me = self.lock();
                    if (!me || !me->candy_) return nullptr;
                    // The group starts hidden and is shown only when the stage asks for it, so it
                    // is not seen at an unplaced position.
                    me->candy_->isVisible = true;
                    return me->candy_;
                },
                .circleInGroup = true,
                .y = top() + 300});

    // Button places shift with the ticket button: with it the ticket takes 0, the advert 1 and
    // collect 2; without it the advert takes 0 and collect 1.
    const int below = hasTicketButton() ? 1 : 0;
    collect_ = makeButton(text({"getBonus"}), "", rewardLooks::cancel, buttonY(below + 1), [self] {
        if (auto me = self.lock()) me->pressCollect();
    });
    auto advert =
        addAdvertButton(text({"doubleCandy"}), rewardLooks::advertOff, buttonY(below), [self] {
            if (auto me = self.lock()) me->pressAdvert();
        });
    if (!adLoaded_ && advert) advert->disable();
    if (hasTicketButton())
        addTicketButton(text({"bonusX2"}), buttonY(0), [self] {
            if (auto me = self.lock()) me->pressTicket();
        });
    R().analyticsLog.logEvent("show_reward_start_game", {{"content_type", "start_game"}});
}

// Both offers go off together, so that using one also ends the other.
void wgt_bonuscandy::offersOff() {
    if (auto& a = advertButton()) a->disable();
    if (auto& t = ticketButton()) {
        t->offLook = rewardLooks::advertOff;
        t->disable();
        if (t->icon) t->icon->alpha = 0.4;
    }
}

void wgt_bonuscandy::pressAdvert() {
    if (!open_ || doubled_) return;
    auto& a = advertButton();
    if (!a || !a->enabled()) return;
    R().analyticsLog.logEvent("click_btn_double_reward_start_game",
                              {{"content_type", "start_game"}});
    playSound("open");
    R().designAnalytics.logDesign({{"eventId", "ADS:reward:double_bobs"}});
    std::weak_ptr<wgt_bonuscandy> self =
        std::static_pointer_cast<wgt_bonuscandy>(shared_from_this());
    // Only the first callback doubles; the second does nothing, and the amount stays collectable
    // as it was. The offers are turned off either way, so an opening gets one try.
    playAdvert(
        kPlacement,
        [self] {
            if (auto me = self.lock()) me->doubleIt();
        },
        [] {});
    offersOff();
}

// The ticket button's own reward: the frame spends the ticket first and runs this once.
void wgt_bonuscandy::pressTicket() {
    if (!open_ || doubled_) return;
    offersOff();
    doubleIt();
}

void wgt_bonuscandy::doubleIt() {
    if (!open_ || doubled_) return;
    doubled_ = true;
    // The amount is doubled before any animation, so collecting in the middle of the count still
    // pays it in full.
    amount_ = currencyconvertor::mult_str_to_str(amount_, "2");
    // These become labels 2 to 5, hidden until their turn. For 100 doubled to 200 they read 130,
    // 160, 180 and 200; the last takes the amount string itself instead of a multiplied one.
    for (double f : {0.65, 0.8, 0.9, 1.0}) {
        const std::string shown =
            f == 1.0 ? amount_ : std::string(currencyconvertor::mult_str_to_num(amount_, f));
        auto l = tk::fontText(currencyconvertor::createShort(shown), kLabelFont, kAmountBlue,
                              candy_.get());
        l->anchorX = l->anchorY = 0.5;
        l->y = labels_.front()->y;
        l->isVisible = false;
        labels_.push_back(l);
    }
    countUp(2);
}

// Plays the step that replaces label n - 1 by label n, counting from 1. The group grows for 140
// ms, the labels swap at the peak, it shrinks for 100 ms and the next step starts. Steps 2 to 5
// take about 960 ms; the call with 6 ends the chain.
void wgt_bonuscandy::countUp(size_t n) {
    if (!open_ || n > 5 || labels_.size() < n) return;
    scaleTo(candy_, 1.1, 140);
    std::weak_ptr<wgt_bonuscandy> self =
        std::static_pointer_cast<wgt_bonuscandy>(shared_from_this());
    windowTimer(140, [self, n] {
        auto me = self.lock();
        // The window may close during the wait, and frameClosed empties the labels, so open_ is
        // tested before they are indexed.
        if (!me || !me->open_) return;
        me->labels_[n - 2]->isVisible = false;
        me->labels_[n - 1]->isVisible = true;
        scaleTo(me->candy_, 1, 100);
        me->windowTimer(100, [self, n] {
            if (auto m = self.lock()) m->countUp(n + 1);
        });
    });
}

void wgt_bonuscandy::pressCollect() {
    if (!open_) return;
    playSound("open");
    // Copies are taken before closing, so the payout does not depend on what closing does to the
    // members. The picture's transition is cancelled here too, while candy_ is still held.
    const std::string amount = amount_, pool = pool_;
    if (eng::Engine::exists() && candy_) eng::Engine::current().transitions().cancel(candy_.get());
    closeReward();
    if (auto& bobs = R().bobsreward)
        bobs->payOffline(amount, pool);
    else
        eng::log("bonuscandy: no candy flights in this build; the candies stay waiting");
}

void wgt_bonuscandy::frameClosed() {
    collect_.reset();
    candy_.reset();
    labels_.clear();
}

}  // namespace ql
