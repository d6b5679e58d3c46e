/*
 * Offers seeds when the player has none, through three buttons: the shop for rubies, a rewarded
 * advert and a ticket. The advert is limited by a time stamp in the settings, written at the tap
 * and read back by the cooldown calculation. While time is left, a timer redraws it on the
 * disabled button and removes itself at zero. Each way out closes the window first and then sends
 * the seeds or opens the shop.
 */
#include "game/widgets/wgt_noseeds.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/io/commit.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_text.h"
#include "game/imghelper_time.h"
#include "game/interface.h"
#include "game/object_reward.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/toolkit_support.h"

namespace ql {

namespace {

const std::string kQueueId = "noseeds";
const std::string kCaptionFont = "res/fonts/bold_35.fnt";
const std::string kBodyFont = "res/fonts/medium_25.fnt";
// Holds the device second at which the advert was last tapped, not the moment the wait ends.
const std::string kStampKey = "time_to_ads_seeds";

eng::Json* settingsRecord() {
    if (!R().GD) return nullptr;
    // Settings that are not an object are replaced by an empty one, so callers can write a key
    // straight away.
    if (!R().GD->settings.is_object()) R().GD->settings = eng::Json::object();
    return &R().GD->settings;
}

}  // namespace

double wgt_noseeds::remainingCooldown() {
    eng::Json* s = settingsRecord();
    const auto stamp = tolerant::number(tolerant::member(s, kStampKey));
    if (!stamp || !std::isfinite(*stamp)) return 0;
    const double t = double(deviceSeconds());
    if (*stamp > t) {
        // The clock was set back: the cooldown runs from now, never longer than its 1800 s.
        eng::log("noseeds: the advert cooldown began in the future; it restarts now");
        (*s)[kStampKey] = deviceSeconds();
        return kCooldownSeconds;
    }
    // With a stamp of 1000 and a clock of 1600, 1800 - 600 = 1200 seconds are left; at 3000 the
    // result would be -200 and is raised to 0.
    return std::clamp(kCooldownSeconds - (t - *stamp), 0.0, kCooldownSeconds);
}

void wgt_noseeds::open(const std::string&, const eng::Json&) { show(); }

void wgt_noseeds::show() {
    auto win =
        openFrame({.id = kQueueId, .color = {1, 0.584, 0.082}, .height = 770, .openSound = "open"});
    auto caption =
        tk::fontText(text({"seeds_are_over", "caption"}), kCaptionFont, {1, 1, 1}, win.get());
    caption->x = -caption->width() / 2;
    caption->y = top() + 30;

    const double stageY = top() + 250;
    // The stage gets an empty group as its item; the picture is placed separately below, centred
    // on the same height.
    buildStage({.item = [] { return eng::ObjectPtr(eng::newGroup()); }, .y = stageY});
    auto sheets = params_.sheets;
    if (sheets && R().ih)
        if (auto cry = R().ih->findInSheets("ic_cry_buddy", *sheets, 0, 0, win.get())) {
            cry->x = -cry->width() / 2;
            cry->y = stageY - cry->height() / 2;
        }
    auto body = tk::fontText(text({"seeds_are_over", "descript"}), kBodyFont, {1, 1, 1}, win.get());
    // A longer wording is drawn smaller to stay 20 units inside the 550-wide window.
    if (body->width() > 510) body->xScale = body->yScale = 510 / body->width();
    // The offset uses the scaled width: a text 600 wide gets scale 0.85 and starts at -255, so it
    // stays centred.
    body->x = -body->width() * body->xScale / 2;
    body->y = top() + 440;

    // The close control comes in after a while, so the offer is seen first.
    std::weak_ptr<widgetModule> self = weak_from_this();
    close_.reset();
    if (sheets && R().ih)
        if (auto btn = R().ih->findInSheets("btn_close", *sheets, 0, 0, win.get())) {
            btn->x = rewardFrameShape::kWidth / 2 - 50 - btn->width() / 2;
            btn->y = top() + 48 - btn->height() / 2;
            btn->alpha = 0;
            // The weak pointer is tested before `this` is used, so a release that arrives after
            // the widget is gone does nothing.
            newButtonFromElement({.btn = btn, .onRelease = [this, self](const auto&) {
                                      if (!self.expired()) closeReward();
                                  }});
            eng::TransitionParams in;
            in.time = 400;
            in.delay = 3000;
            in.props.alpha = 1;
            eng::Engine::current().transitions().to(btn, in);
            close_ = btn;
        }

    // Position 0 belongs to the ticket when it is offered, which moves the advert to 1 and the
    // rubies to 2. Otherwise they take 0 and 1.
    const int below = hasTicketButton() ? 1 : 0;
    rubies_ = makeButton(text({"seeds_are_over", "btn_ruby"}), "", rewardLooks::rubies,
                         buttonY(below + 1), [this, self] {
                             if (!self.expired()) pressRubies();
                         });
    addAdvertButton(text({"seeds_are_over", "btn_ads"}), rewardLooks::noSeedsOff, buttonY(below),
                    [this, self] {
                        if (!self.expired()) pressAdvert();
                    });
    addTicketButton(text({"missions", "congrat", "seeds"}), buttonY(0), [this] {
        closeReward();
        sendSeeds(kTicketSeeds);
        eng::killPoint("claim:noseeds");
    });

    refresh_.reset();
    // A running cooldown and an advert that is not loaded both disable the button, but only the
    // cooldown starts the timer.
    const double left = remainingCooldown();
    if (left > 0) {
        advertButton()->disable();
        advertButton()->setText(generateTextTime(left, 3));
        refresh_ = windowTimer(
            kRefreshMs,
            [this, self] {
                if (!self.expired()) refresh();
            },
            0);
    } else if (!adverts().isLoad("reward")) {
        advertButton()->disable();
    }
}

void wgt_noseeds::refresh() {
    if (!isOpen() || !advertButton()) return;
    const double left = remainingCooldown();
    if (left > 0) {
        advertButton()->setText(generateTextTime(left, 3));
        return;
    }
    // The timer has to go before the button returns to its normal label, or it would go on calling
    // this method.
    timer_remove(refresh_);
    refresh_.reset();
    advertButton()->setText(text({"seeds_are_over", "btn_ads"}));
    if (adverts().isLoad("reward"))
        advertButton()->enable();
    else
        advertButton()->disable();
}

void wgt_noseeds::pressAdvert() {
    advertButton()->disable();
    // The stamp is saved before the advert starts, so the wait also counts when the advert is not
    // completed.
    if (eng::Json* s = settingsRecord()) (*s)[kStampKey] = deviceSeconds();
    playAdvert(
        "quest complete",
        [this] {
            closeReward();
            sendSeeds(kAdvertSeeds);
        },
        [] {});  // the button stays disabled; the cooldown runs from the tap
    pushEventPlayer("noseed: showads");
}

void wgt_noseeds::pressRubies() {
    // No rubies are taken here; the window only makes way for the shop's tab.
    closeReward();
    if (R().interface)
        R().interface->showBooster("tellall");
    else
        eng::log("noseeds: no HUD in this build; the shop is not opened");
}

void wgt_noseeds::sendSeeds(int n) {
    if (!R().object_reward) {
        eng::log("noseeds: no flying rewards in this build; the seeds are not sent");
        return;
    }
    const eng::Bounds screen = visibleScreenRect();
    const double cy = (screen.yMin + screen.yMax) / 2;
    // Each of the n seeds is worth 1, so the total is n. They start 15 to 25 units beyond the
    // right edge, about 80 below the middle, with a small random scatter.
    R().object_reward->fly_seed({.x = screen.xMax + 20 + tk::random(-5, 5),
                                 .y = cy + 80 + tk::random(-5, 5),
                                 .count = double(n),
                                 .value = 1});
}

}  // namespace ql
