/*
 * Supplies the shared body of the reward windows: the frame, the animated reward stage, the
 * buttons, and the two ways to pay, by advert or by ticket. openFrame starts an opening by
 * resetting the stage, the buttons and the paid flag and by raising the opening counter. Callbacks
 * of tickets and adverts remember that counter and compare it when they run, so one from an
 * earlier opening changes nothing. Both ways to pay share the paid flag, so an opening is paid at
 * most once.
 */
#include "game/widgets/wgt_rewardframe.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/log.h"
#include "game/adsapi.h"
#include "game/constdata.h"
#include "game/controlslots.h"
#include "game/imghelper.h"
#include "game/imghelper_anim.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_layout.h"
#include "game/inventory.h"
#include "game/ql.h"
#include "game/toolkit_support.h"

namespace ql {

namespace {

const std::string kButtonFont = "res/fonts/bold_35.fnt";
constexpr double kIconGap = 26;
// What a long label leaves of the gap at least: its last letter (a colon, "!") clear of the icon.
constexpr double kMinIconGap = 14;

// Looks the advert service up in the registry on each call instead of keeping a pointer, so it
// follows a service that is set or removed later.
class registryAdverts : public rewardAdverts {
public:
    bool started() const override { return R().adsapi && R().adsapi->state == "init"; }
    bool isLoad(const std::string& kind) const override {
        return R().adsapi && R().adsapi->isLoad(kind);
    }
    void show_ads(const std::string& kind, const std::string& placement,
                  std::function<void()> onComplete, std::function<void()> onError) override {
        if (!R().adsapi) {
            eng::log("reward window: no advert service in this build; the advert fails");
            // Without a service the failure callback runs before show_ads returns, so callers must
            // be ready for an answer within the call itself.
            if (onError) onError();
            return;
        }
        R().adsapi->show_ads(kind, placement, std::move(onComplete), std::move(onError));
    }
};

}  // namespace

std::shared_ptr<rewardAdverts> registryRewardAdverts() {
    return std::make_shared<registryAdverts>();
}

// ---------------------------------------------------------------- button

void rewardButton::apply(const rewardButtonLook& l) {
    // Paints only the parts that exist and does not store the look; enable and disable choose
    // between the two stored ones.
    if (ground) ground->set_color(l.border, l.ground);
    if (text) text->setColor(l.tint);
    if (auto img = std::dynamic_pointer_cast<eng::Image>(icon)) img->fill = toColor(l.tint);
}

void rewardButton::enable() {
    enabled_ = true;
    if (press) press->disableClick = false;
    apply(look);
}

void rewardButton::disable() {
    enabled_ = false;
    if (press) press->disableClick = true;
    apply(offLook);
}

namespace {

// The text broken at the space nearest its middle (never before a punctuation mark), or itself
// when it has no such space.
std::string onTwoLines(const std::string& s) {
    // The loop skips the first and last characters, so neither line comes out empty. "Watch an
    // advert" has 15 characters and its middle at 7; the spaces at 5 and 8 are 2 and 1 away, so it
    // breaks after "an". On a tie the earlier space wins.
    size_t best = std::string::npos;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] != ' ' || std::ispunct(static_cast<unsigned char>(s[i + 1]))) continue;
        const auto off = [&](size_t k) {
            return k > s.size() / 2 ? k - s.size() / 2 : s.size() / 2 - k;
        };
        if (best == std::string::npos || off(i) < off(best)) best = i;
    }
    if (best == std::string::npos) return s;
    std::string t = s;
    t[best] = '\n';
    return t;
}

}  // namespace

// Places text and icon side by side, shrinks them together if they don't fit, then centres them on
// the rim. It starts from fixed positions and a scale of 1, so it can run again after each change
// of text.
void rewardButton::layout() {
    if (!text || !ground || !ground->content) return;
    text->x = 0;
    text->y = 0;
    // A text that would have to shrink to under three quarters of its size on one line takes
    // two, so a long wording still reads.
    if (const double one = text->width() + (icon ? icon->width() + kIconGap : 0);
        one * 0.75 > width_ - 50 && text->text().find('\n') == std::string::npos) {
        // The test for an existing line break keeps a repeated layout from splitting the text
        // again. For a pill 300 wide the limit is 250 / 0.75, so content wider than about 333 is
        // broken.
        const std::string two = onTwoLines(text->text());
        if (two != text->text()) text->setText(two);
    }
    if (icon) {
        // A long text gives up some of the gap so the content keeps inside the pill.
        const double iconW = icon->width();
        // In a pill 300 wide with an icon of 40, a text of 188 is 8 over and the gap drops from 26
        // to 18. A text of 200 is 20 over, and the gap stops at 14.
        double gap = kIconGap;
        const double excess = text->width() + iconW + 80 - width_;
        if (excess > 0) gap = std::max(kMinIconGap, gap - excess);
        icon->x = text->width() + gap;
        icon->y = 0;
        text->y = icon->height() / 2 - text->height() / 2;
    }
    // A text too long for the pill is shrunk to fit inside its ends.
    auto& content = *ground->content;
    content.xScale = content.yScale = 1;
    const double room = width_ - 50,
                 roomHigh = ground->border ? ground->border->height() - 14 : 1e9;
    const double w = content.localBounds().width(), h = content.localBounds().height();
    // One factor serves both directions, so letters keep their shape. Content of 300 by 80 in a
    // room of 250 by 60 first gets 0.83 for the width; the height would still be about 67, so the
    // factor becomes 0.75.
    double k = 1;
    if (w > room && w > 0) k = room / w;
    if (h * k > roomHigh && h > 0) k = roomHigh / h;
    content.xScale = content.yScale = k;
    // Centred on the rim in the ground's own units: the window may still be growing in, and a
    // move measured on screen would then be off by its scale.
    if (const eng::DisplayObject* parent = content.parent(); ground->border && parent) {
        const eng::Bounds ref = ground->border->contentBounds(), own = content.contentBounds();
        const eng::Bounds world = parent->contentBounds(), local = parent->localBounds();
        // Screen units per local unit of the parent. At half scale, centres 10 apart on screen
        // need a move of 20. A parent without width gives 1, which avoids a division by zero.
        const double s = local.width() > 0 && world.width() > 0 ? world.width() / local.width() : 1;
        content.x += ((ref.xMin + ref.xMax) - (own.xMin + own.xMax)) / 2 / s;
        content.y += ((ref.yMin + ref.yMax) - (own.yMin + own.yMax)) / 2 / s;
    }
}

void rewardButton::setText(const std::string& txt) {
    if (text) text->setText(txt);
    layout();
}

std::string rewardButton::textOf() const { return text ? text->text() : std::string(); }

// ---------------------------------------------------------------- stage

void rewardStage::end() {
    // The frame handler is removed before the skeleton's group leaves the display. Both pointers
    // are reset, so calling this again, or before a stage was built, does nothing.
    if (anim) {
        enterframe_remove(anim->update_animations.lock());
        if (anim->skeleton && anim->skeleton->group) anim->skeleton->group->removeSelf();
    }
    anim.reset();
    if (group) group->removeSelf();
    group.reset();
}

bool rewardStage::running() const { return anim && !anim->update_animations.expired(); }

// ---------------------------------------------------------------- frame

rewardAdverts& wgt_rewardframe::adverts() {
    if (!adverts_) adverts_ = registryRewardAdverts();
    return *adverts_;
}

int wgt_rewardframe::tickets() {
    const eng::Json* v = R().inventory ? R().inventory->getItemValue("skipads") : nullptr;
    if (!v || !v->is_number()) return 0;
    const double n = v->get<double>();
    // A missing, non-numeric, non-finite or negative count gives 0, and a fraction is cut off, so
    // 2.9 is 2. The cap keeps the conversion within the range of int.
    return std::isfinite(n) && n > 0 ? int(std::min(n, 1e9)) : 0;
}

void wgt_rewardframe::spendTicket() {
    if (R().controlslots)
        R().controlslots->call("use_booster", {{"product", "skipads"}, {"count", 1}});
    else
        eng::log("reward window: no booster slots in this build; the ticket is not spent");
}

std::string wgt_rewardframe::text(std::initializer_list<std::string_view> path,
                                  std::string_view part) {
    // Without the text table the last key of the path stands in for the text.
    if (!R().constdata) return path.size() ? std::string(*(path.end() - 1)) : std::string();
    return R().constdata->getText(path, part);
}

std::shared_ptr<widgetWindow> wgt_rewardframe::openFrame(const rewardFrameShape& shape) {
    // Raised before anything is built, so callbacks still pending from the previous opening no
    // longer match.
    ++opening_;
    paid_ = false;
    stage_.end();
    advertBtn_.reset();
    ticketBtn_.reset();
    // Decided once per opening, because the window's height depends on it; addTicketButton relies
    // on the same answer.
    hasTicket_ = shape.ticketButton && tickets() > 0;
    height_ = shape.height + (hasTicket_ ? rewardFrameShape::kTicketRise : 0);
    widgetShape w;
    w.id = shape.id;
    w.color = shape.color;
    w.width = rewardFrameShape::kWidth;
    w.height = height_;
    w.closeButton = false;
    w.openSound = shape.openSound;
    return openWindow(w);
}

double wgt_rewardframe::buttonY(int fromBottom) const {
    return bottom() - 75 - kButtonPitch * fromBottom;
}

void wgt_rewardframe::buildStage(const rewardStageParams& params) {
    // Needs the window from openFrame. The group is made before the animation is loaded, so the
    // stage has its group even when the animation fails.
    stage_.end();
    if (!window_) return;
    stage_.group = eng::newGroup(window_.get());
    stage_.group->x = 0;
    stage_.group->y = params.y;
    if (!R().ih || !params_.sheets) {
        eng::log("reward window: no image helper or sheets; the reward stage stays empty");
        return;
    }
    const auto data = R().ih->getAnimationData("res/animations/box/boxrandreward.json");
    if (!data || !data->is_loaded) {
        eng::log("reward window: the reward box animation could not be read");
        return;
    }
    auto sheets = params_.sheets;
    auto item = params.item;
    const bool circleInGroup = params.circleInGroup;
    AnimParams p;
    p.group = stage_.group.get();
    p.sheet_list = sheets;
    p.skin = "default";
    p.animation = "01_in";
    p.loop = false;
    p.offscreen = true;
    p.create_image_callback = [sheets, item, circleInGroup](
                                  const eng::skel::RegionAttachment& att,
                                  const eng::skel::Slot&) -> eng::ObjectPtr {
        if (att.name() == "item") {
            eng::ObjectPtr obj = item ? item() : nullptr;
            // Null would select the attachment's own frame, so a missing item is replaced by an
            // empty group.
            return obj ? obj : eng::newGroup();
        }
        if (att.name() == "rew_circle" && circleInGroup) {
            auto g = eng::newGroup();
            g->anchorChildren = true;
            g->anchorX = g->anchorY = 0.5;
            if (auto img = R().ih->findInSheets("rew_circle", *sheets, 0, 0, g.get())) {
                img->x = -img->width() / 2;
                img->y = -img->height() / 2;
            }
            return g;
        }
        return nullptr;  // the frame of the attachment's own name
    };
    std::weak_ptr<widgetModule> self = weak_from_this();
    p.onComplete = [this, self](int, int) {
        // The weak pointer is tested first, because the captured this may be used only while the
        // widget lives.
        if (self.expired() || !stage_.anim || !stage_.anim->state) return;
        stage_.anim->state->setAnimationByName(0, "04_idle", false);
    };
    stage_.anim = R().ih->setAnimationFromData(data, p);
}

std::shared_ptr<rewardButton> wgt_rewardframe::makeButton(const std::string& txt,
                                                          const std::string& icon,
                                                          const rewardButtonLook& look, double y,
                                                          std::function<void()> onTap) {
    auto b = std::make_shared<rewardButton>();
    b->width_ = kButtonWidth;
    b->look = look;
    // Until a separate off look is set, as addAdvertButton does, a disabled button looks the same
    // as an enabled one.
    b->offLook = look;
    auto content = eng::newGroup();
    b->text = tk::fontText(txt, kButtonFont, {1, 1, 1}, content.get());
    if (!icon.empty() && params_.sheets)
        b->icon = tk::ih().findInSheets(icon, *params_.sheets, 0, 0, content.get());
    b->ground = getButtonGround({.content = content, .width = kButtonWidth});
    if (window_) window_->insert(b->ground);
    b->layout();
    b->ground->x = -b->ground->width() / 2;
    b->ground->y = y - b->ground->height() / 2;
    // The button owns its press handler, so a strong pointer in the handler would keep the button
    // alive for good.
    std::weak_ptr<rewardButton> weak = b;
    b->press = newButtonFromElement(
        {.btn = b->ground, .onRelease = [weak, onTap = std::move(onTap)](const auto&) {
             auto me = weak.lock();
             if (me && me->enabled() && onTap) onTap();
         }});
    b->ground->x = 0;
    b->ground->y = y;
    b->apply(look);
    return b;
}

std::shared_ptr<rewardButton> wgt_rewardframe::addAdvertButton(const std::string& txt,
                                                               const rewardButtonLook& offLook,
                                                               double y,
                                                               std::function<void()> onTap) {
    advertBtn_ = makeButton(txt, "playicon", rewardLooks::advert, y, std::move(onTap));
    advertBtn_->offLook = offLook;
    return advertBtn_;
}

std::shared_ptr<rewardButton> wgt_rewardframe::addTicketButton(const std::string& second, double y,
                                                               std::function<void()> reward) {
    // Returns null when the opening began without a ticket, so callers must check the result.
    if (!hasTicket_) return nullptr;
    std::weak_ptr<widgetModule> self = weak_from_this();
    const std::uint64_t opening = opening_;
    ticketBtn_ = makeButton(text({"changeBadge"}) + second, "ic_skipads_mini", rewardLooks::ticket,
                            y, [this, self, opening, reward = std::move(reward)] {
                                // The order matters: first that the widget lives, then that this
                                // opening is still on, then a fresh ticket count, since it may
                                // have changed since the window opened. payOnce comes last, so a
                                // failed check does not use up the payment and a window already
                                // paid costs no ticket.
                                if (self.expired() || !open_ || opening != opening_) return;
                                if (tickets() <= 0) {
                                    eng::log("reward window: no ticket left to spend");
                                    return;
                                }
                                if (!payOnce()) return;
                                spendTicket();
                                if (reward) reward();
                            });
    return ticketBtn_;
}

bool wgt_rewardframe::payOnce() {
    if (paid_) return false;
    paid_ = true;
    return true;
}

void wgt_rewardframe::playAdvert(const std::string& placement, std::function<void()> onSuccess,
                                 std::function<void()> onFailure) {
    std::weak_ptr<widgetModule> self = weak_from_this();
    const std::uint64_t opening = opening_;
    const std::string id = openId_;
    // One outcome per show; a success only while the opening is open and unpaid, and it pays it.
    // A video that comes on screen after the wait gave up still pays at its end: the player
    // watched it.
    auto settled = std::make_shared<bool>(false);
    auto guard = [this, self, opening, id, settled](bool success) {
        if (self.expired()) return false;
        const char* what = success ? "success" : "failure";
        // A failure followed by a success still pays, because only a second failure is stopped by
        // settled. A success followed by anything is stopped by paid_, as is an advert that ends
        // after a ticket was spent.
        if ((*settled && !success) || !open_ || opening != opening_ || paid_) {
            eng::log(std::string("reward window \"") + id + "\": an advert " + what +
                     " arrived after the window was paid, closed or answered; ignored");
            return false;
        }
        *settled = true;
        // Set before onSuccess runs, so nothing started from that callback can pay a second time.
        if (success) paid_ = true;
        return true;
    };
    adverts().show_ads(
        "reward", placement,
        [guard, onSuccess = std::move(onSuccess)] {
            if (guard(true) && onSuccess) onSuccess();
        },
        [guard, onFailure = std::move(onFailure)] {
            if (guard(false) && onFailure) onFailure();
        });
}

// The stage is taken down before frameClosed, so that hook finds no animation running.
void wgt_rewardframe::closed() {
    stage_.end();
    frameClosed();
}

}  // namespace ql
