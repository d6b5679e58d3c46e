/*
 * Turns a box's record into a one-time choice and reports the result through one of the record's
 * callbacks. show() stores the record, draws the stage, the reward and the buttons, and tells the
 * tutorial. The ticket button and the first callback given to playAdvert() end in complet, the
 * cancel button in cancel, and an advert that is not loaded or fails in error. Each path copies
 * its callback out of the stored record before closing the window, and the close hook sends the
 * tutorial's closing event.
 */
#include "game/widgets/wgt_boxreward.h"
#include "game/controltutorial.h"

#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "game/constdata.h"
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

const std::string kQueueId = "boxrew";
const std::string kCandyType = "drag_wgt_candy";
const std::string kCaptionFont = "res/fonts/bold_35.fnt";
const std::string kValueFont = "res/fonts/bold_35.fnt";
const colorList kValueBlue{0, 0.361, 0.910};

void sound(const std::string& id) { win::playSound(id); }

// A flag that cannot be found counts as not complete, so show() then treats the player as still in
// the tutorial.
bool tutorialComplete() {
    const eng::Json* s = R().GD ? &R().GD->settings : nullptr;
    const eng::Json* done = tolerant::member(tolerant::member(s, "training"), "trainComplete");
    return done && tolerant::truthy(*done);
}

}  // namespace

void wgt_boxreward::tutorial(const std::string& type) const { sendTutorialEvent({{"type", type}}); }

// Only logs and passes the id on. show() is not reached, so the stored record stays as it was.
void wgt_boxreward::open(const std::string& id, const eng::Json&) {
    eng::log("boxreward: \"" + eng::printable(id) +
             "\" opened without the box's record; nothing to show");
    nothingToShow(id);
}

void wgt_boxreward::show(const boxRewardParams& params) {
    rec_ = params;
    // Any type other than the candy type is treated as rubies. The flag also decides whether the
    // value is shortened and which advert event is logged.
    candy_ = params.type == kCandyType;
    picture_ = candy_ ? "bobsiconbig" : "rubyiconbig";
    tutorial("openBoxMenu");
    R().analyticsLog.logEvent("ads_show_box_reward", {{"content_type", ""}});
    R().designAnalytics.logDesign({{"eventId", "ADS:reward:show_box_reward"}});

    auto win = openFrame(
        {.id = kQueueId, .color = {1, 0.184, 0.357}, .height = 780, .openSound = "openWgtBonus"});
    auto caption = tk::fontText(text({"reward2"}), kCaptionFont, {1, 1, 1}, win.get());
    caption->x = -caption->width() / 2;
    caption->y = top() + 30;

    const double stageY = top() + 320;
    // The stage's item callback gets its own copy of the sheets pointer, so it does not reach back
    // into this window.
    auto sheets = params_.sheets;
    buildStage({.item = [sheets]() -> eng::ObjectPtr {
                    auto g = eng::newGroup();
                    if (!sheets || !R().ih) return g;
                    if (auto img = R().ih->findInSheets("rew_circle", *sheets, 0, 0, g.get())) {
                        img->xScale = img->yScale = 0.5;
                        // width() is the unscaled size. At scale 0.5 an image 200 wide is drawn
                        // 100 wide, so a quarter of 200, that is 50, centres it.
                        img->x = -img->width() * 0.25;
                        img->y = -img->height() * 0.25;
                    }
                    return g;
                },
                .y = stageY});

    // The reward over the stage: its picture, the value below it, the +5 badge up to the right.
    auto reward = eng::newGroup(win.get());
    reward->x = 0;
    reward->y = stageY;
    // Stays 0 when the picture is not found, which puts the value at y = -10. With a picture 200
    // high, the picture spans -120 to 80 and the value starts at 90, ten units below it.
    double picH = 0;
    if (sheets && R().ih)
        if (auto pic = R().ih->findInSheets(picture_, *sheets, 0, 0, reward.get())) {
            pic->x = -pic->width() / 2;
            pic->y = -pic->height() / 2 - 20;
            picH = pic->height();
        }
    const std::string shown = candy_ ? currencyconvertor::createShort(params.value) : params.value;
    // A pale plate under the blue value: below the picture it stands on the stage's gift box,
    // whose colours would swallow it.
    auto plate = eng::newRoundedRect(reward.get(), 0, 0, 1, 1, 14);
    plate->setFillColor(1, 1, 1, 0.9f);
    value_ = tk::fontText(shown, kValueFont, kValueBlue, reward.get());
    value_->x = -value_->width() / 2;
    value_->y = picH / 2 - 10;
    // The plate is created before the text so that it lies behind it, but can be sized only now
    // that the text is measured. It reaches 12 units past the text on the left and right and 2
    // above and below: a value 100 wide gets a plate 124 wide.
    plate->setWidth(value_->width() + 24);
    plate->setHeight(value_->height() + 4);
    plate->x = value_->x - 12;
    plate->y = value_->y - 2;
    if (sheets && R().ih) {
        auto badge = eng::newGroup(reward.get());
        badge->x = 115;
        badge->y = -110;
        if (auto plate = R().ih->findInSheets("pp_box_2", *sheets, 0, 0, badge.get())) {
            plate->x = -plate->width() / 2;
            plate->y = -plate->height() / 2;
        }
        if (auto five = R().ih->findInSheets("five", *sheets, 0, 0, badge.get())) {
            five->x = -five->width() / 2;
            five->y = -five->height() / 2;
        }
    }

    std::weak_ptr<widgetModule> self = weak_from_this();
    // The ticket takes the lowest row, below the advert: the tutorial's hand points there.
    const int below = hasTicketButton() ? 1 : 0;
    // With a ticket the rows are ticket 0, advert 1, cancel 2; without one the advert takes row 0
    // and cancel row 1.
    addAdvertButton(text({"getBonusFree"}), rewardLooks::advertOff, buttonY(below), [this, self] {
        if (!self.expired()) pressAdvert();
    });
    if (!adverts().isLoad("reward")) advertButton()->disable();
    addTicketButton(text({"bonus"}), buttonY(0), [this] {
        // Copied before closing, so the call afterwards does not depend on the stored record.
        auto done = rec_.complet;
        closeReward();
        if (done) done();
    });
    cancel_ = makeButton(text({"noGivebonus"}), "", rewardLooks::cancel, buttonY(below + 1),
                         [this, self] {
                             if (!self.expired()) pressCancel();
                         });
    cancel_->offLook = rewardLooks::advertOff;
    // In the tutorial a held ticket is the only way on.
    if (!tutorialComplete() && hasTicketButton()) cancel_->disable();
}

void wgt_boxreward::pressCancel() {
    // payOnce() admits a single outcome; a press that comes after another outcome has been taken
    // does nothing.
    if (!payOnce()) return;
    auto cancel = rec_.cancel;
    // Here the callback runs while the window is still open. The ticket and advert paths close
    // first and call afterwards.
    if (cancel) cancel();
    closeReward();
}

void wgt_boxreward::pressAdvert() {
    sound("open");
    R().analyticsLog.logEvent("ads_open_box_reward", {{"content_type", ""}});
    R().designAnalytics.logDesign({{"eventId", "ADS:reward:more_candy_box"}});
    advertButton()->disable();
    // Shared by the two ways an advert can fail: none loaded at the press, or a failure reported
    // by playAdvert().
    auto fail = [this] {
        auto error = rec_.error;
        closeReward();
        if (error) error();
    };
    // Checked again although show() already disables the button without an advert, because the
    // state may have changed since the window opened. This branch has to claim payOnce() itself.
    if (!adverts().isLoad("reward")) {
        if (payOnce()) fail();
        return;
    }
    const std::string analytics = candy_ ? "more_candy_box" : "more_ruby_box";
    R().analyticsLog.logEvent(analytics, {{"content_type", "chest"}});
    R().designAnalytics.logDesign({{"eventId", "ADS:reward:" + analytics}});
    playAdvert(
        "Udvoenie bobov chest",
        [this] {
            auto done = rec_.complet;
            closeReward();
            if (done) done();
        },
        fail);
}

// Sent from the close hook, so the button handlers need not send it themselves.
void wgt_boxreward::frameClosed() { tutorial("closeBoxMenu"); }

}  // namespace ql
