/*
 * Runs the gift box on the field: a countdown shows it on a random cell when an advert or a ticket
 * is available, and a buddy dropped on it dances until the reward window is queued. The window
 * answers through one of three callbacks, which pay in full, pay a fifth or pay nothing. Each way
 * ends in `hide`, whose countdown brings the box back. `open_box_drag` marks the box as in use
 * from the drop until that countdown shows it again. Delayed callbacks use a raw pointer guarded
 * by `alive_`, since the box may be destroyed first.
 */
#include "game/box.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/bobsreward.h"
#include "game/buddy/controlbuddy.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/currencyconvertor.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_anim.h"
#include "game/inventory.h"
#include "game/object_reward.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/sfx.h"
#include "game/src/bubble.h"
#include "game/src/missions.h"
#include "game/stategrid.h"
#include "game/toolkit_support.h"
#include "game/views/yasli.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"

namespace ql {

namespace {

using cc = currencyconvertor;

eng::Transitions& transitions() { return eng::Engine::current().transitions(); }

// A candy text as a whole number (an empty or unreadable text is 0).
std::string whole(const std::string& v) {
    // Keeps the text before the dot: "12.7" becomes "12", and ".5" leaves nothing and so becomes
    // "0".
    const auto dot = v.find('.');
    std::string w = dot == std::string::npos ? v : v.substr(0, dot);
    return w.empty() ? "0" : w;
}

}  // namespace

// Pays 2.4 times the balance, held between half and all of 12 hybrid rewards (16.8 for a VIP
// buddy). With a hybrid reward of 5000 the limits are 30000 and 60000: a balance of 10000 gives
// 24000 and is raised to 30000, 20000 gives 48000, and 100000 is cut to 60000.
std::string boxCandies(const std::optional<std::string>& hybrid, const std::string& balance,
                       bool vip) {
    std::string reward = hybrid.value_or("");
    if (reward.empty()) {
        eng::log("box: no hybrid reward (no owned egg kind with a tree reward); it counts as 0");
        reward = "0";
    }
    const double factor = vip ? 12 * 1.4 : 12;
    const std::string full = whole(cc::mult_str_to_num(reward, factor));
    const std::string half = whole(cc::mult_str_to_num(full, 0.5));
    const std::string share = whole(cc::mult_str_to_num(balance.empty() ? "0" : balance, 2.4));
    auto atLeast = [](const std::string& a, const std::string& b) {
        return cc::isThereMore_str(a, b);
    };
    std::string value;
    if (!atLeast(full, share))  // full below share
        value = full;
    else
        value = atLeast(share, half) ? share : half;
    // A floor for small incomes: a hybrid reward of 1000 allows 12000 at most without VIP, and the
    // box pays 18000.
    if (atLeast("18000", value)) value = "18000";
    return value;
}

// The returned function keeps its own copies of the sheets and the name table, because the
// animation calls it after this function has returned.
BoundSkeleton::ImageMaker boxSlotPictures(std::shared_ptr<const sheetList> sheets,
                                          std::map<std::string, std::string> pictures) {
    return [sheets = std::move(sheets), pictures = std::move(pictures)](
               const eng::skel::RegionAttachment&, const eng::skel::Slot& slot) -> eng::ObjectPtr {
        const auto it = pictures.find(slot.data().name);
        if (it == pictures.end()) return nullptr;  // the attachment's own picture
        // An empty group draws nothing, so a slot whose picture is blank or not found disappears;
        // null would bring back the attachment's own picture.
        if (it->second.empty() || !sheets || !R().ih) return eng::newGroup();
        auto img = R().ih->findInSheets(it->second, *sheets);
        if (!img) return eng::newGroup();
        img->anchorX = img->anchorY = 0.5;
        return img;
    };
}

namespace {

class registryBuddies : public giftBoxBuddies {
public:
    eng::Point pointOf(buddy* b) override {
        if (!b || !b->group) return {};
        const eng::Point at{b->group->x, b->group->y};
        auto* layer = b->group->parent();
        // The buddy's position is relative to its layer, while `dropObject` compares it with the
        // content bounds of the box, so it is converted here.
        return layer ? layer->localToContent(at.x, at.y) : at;
    }
    std::string colorOf(buddy* b) override { return b ? b->params.color : ""; }
    // The box keeps a plain pointer to the buddy during the dance; this untyped owner keeps the
    // buddy alive meanwhile.
    std::shared_ptr<void> hold(buddy* b) override {
        return b ? std::static_pointer_cast<void>(b->self()) : nullptr;
    }
    void pinDancing(buddy* b, double x, double y) override {
        auto& m = R().controlbuddy;
        if (!b || !m) return;
        b->removeActions({"stay"});
        m->setFixPosBuddy(*b, x, y);
        b->useAction("dance");
        b->removeActions({"stay", "dance"});  // nothing may stop the dance
    }
    void release(buddy* b) override {
        if (b && R().controlbuddy) R().controlbuddy->setLiveBuddy(b->self());
    }
};

}  // namespace

std::shared_ptr<giftBoxBuddies> registryGiftBoxBuddies() {
    return std::make_shared<registryBuddies>();
}

// ---------------------------------------------------------------- building

box::box(BoxLinks links) : links_(std::move(links)) {
    name = "box";
    // The id under which `currentGiftBox` and the candy paths of `bobsreward` look for the box in
    // the sort list.
    fields["id"] = std::string("box");
}

box::~box() {
    // The animation works on this box as its group, so its listener must leave the frame list
    // before the box is gone.
    if (anim) enterframe_remove(anim->update_animations.lock());
}

std::shared_ptr<box> box::init(const MainData& main_data, BoxLinks links) {
    auto b = std::make_shared<box>(std::move(links));
    b->sheets_ = main_data.sheets;
    b->isVisible = false;
    if (main_data.group) main_data.group->insert(b);
    b->sortY = b->y;
    b->fields["sortY"] = b->y;
    if (main_data.sortarray) main_data.sortarray->push_back(b);
    // The hit area of the box, for the drop and the tap.
    auto hit = eng::newRect(b.get(), -70, -150, 140, 160);
    // Not drawn, but still open to touches; it covers 70 to each side, 150 above the box's origin
    // and 10 below.
    hit->isVisible = false;
    hit->isHitTestable = true;
    if (R().ih && main_data.sheets) {
        b->bubble = bubble::standart();
        if (b->bubble && b->bubble->group) {
            b->insert(b->bubble->group);
            b->bubble->group->y = -100;
        }
    }
    if (auto* ih = reach(R().ih); ih && main_data.int8group)
        b->fxdrag_ = ih->getFxDrag(main_data.sheets, main_data.int8group.get());
    // The callbacks below are stored in the box itself, so owning it there would keep it alive for
    // ever. They take a plain pointer and check this flag first.
    std::weak_ptr<bool> alive = b->alive_;
    box* self = b.get();
    b->addTouchListener([self, alive](eng::TouchEvent& e) {
        if (!ownerAlive(alive)) return false;
        auto& engine = eng::Engine::current();
        // After a tap the box ignores touches for 2 s, so a quick second tap does not close the
        // bubble just opened.
        if (self->timeClickable && e.time - *self->timeClickable < 2000) return false;
        if (e.phase == eng::TouchPhase::Began) {
            engine.setFocus(self, e.id);
            return true;
        }
        // A cancelled touch counts as a tap too. The focus taken at the start has to be given back
        // in both cases.
        if (e.phase == eng::TouchPhase::Ended || e.phase == eng::TouchPhase::Cancelled) {
            self->tap(e.time);
            engine.setFocus(nullptr, e.id);
        }
        return true;
    });
    const eng::Json* training = eng::getObject(gameSettings(), "training");
    const int step = training ? savedInt(*training, "numberTrain", "settings.training.numberTrain",
                                         0, kSavedCountMax, 0)
                              : 0;
    // Up to step 8 of the training no countdown starts here, so the box stays hidden; after that
    // it first appears after 30 s at the earliest.
    if (step > 8) b->newCountdown(30);
    // The growing tree and the big blocker move a shown box to a new cell.
    b->fields["redraw"] = sortOperation([self, alive](eng::DisplayObject&, const eng::Json&) {
        if (ownerAlive(alive)) self->redraw();
        return eng::Json();
    });
    if (auto* drags = reach(R().dc)) drags->append_drag_obj(b);
    return b;
}

std::shared_ptr<box> currentGiftBox() {
    auto list = currentSortList();
    // Null when there is no sort list, no object with this id, or one that is not a `box`.
    return list ? std::dynamic_pointer_cast<box>(MainData{.sortarray = list}.getObjectToID("box"))
                : nullptr;
}

bool box::tap(double nowMs) {
    // The bubble's own state wins over the remembered one, since it can change without a tap.
    if (bubble) bubbleShown = bubble->state;
    if (bubbleShown) {
        bubbleShown = false;
        if (bubble) bubble->hide();
    } else if (!open_box_drag) {
        std::string egg;
        if (R().constdata) {
            auto& m = R().controlbuddy;
            if (m && !m->listbuddys.empty()) {
                // Picks the egg that matches a random buddy on the field, or a random open egg
                // when there are none.
                const auto& pick = m->listbuddys[static_cast<size_t>(
                    tk::random(1, static_cast<int>(m->listbuddys.size())) - 1)];
                egg = R().constdata->getEggFromColor(pick->params.color);
            } else {
                egg = R().constdata->getRandomOpenEgg();
            }
        }
        bubbleShown = true;
        if (bubble) {
            bubble->show(egg + "_menu");
            if (bubble->group) bubble->group->toFront();
        }
    }
    timeClickable = nowMs;
    return true;
}

// ---------------------------------------------------------------- appearing and leaving

bool box::offerAvailable() {
    if (!links_.adverts) links_.adverts = deviceAdsOffers();
    auto* inv = reach(R().inventory);
    const int tickets = savedInt(inv ? inv->getItemValue("skipads") : nullptr, "inventory.skipads",
                                 0, kSavedCountMax, 0);
    return links_.adverts->isLoad("reward") || tickets > 0;
}

void box::newCountdown(std::optional<double> seconds) {
    const double delay = seconds.value_or(kHideSeconds) * 1000;
    // A short record of recent delays in seconds; the oldest is dropped once it is over its limit.
    countdowns_.push_back(delay / 1000);
    if (countdowns_.size() > kCountdownsKept) countdowns_.pop_front();
    // One countdown at a time: a new one replaces the old, or the box could be shown twice.
    timer_remove(timer);
    std::weak_ptr<bool> alive = alive_;
    timer = timer_add(alive, delay, [this] {
        if (offerAvailable()) {
            // The type has to be chosen before `show`, which picks the box's colours by it, and
            // `open_box_drag` cleared, as `show` refuses a box in use.
            state = get_type_box();
            open_box_drag = false;
            show();
            pushEventPlayer("game: show rewardvideo box", {{"state", "candy_box"}});
        } else {
            newCountdown(kRetrySeconds);
        }
    });
}

void box::playAnim(const std::string& which) {
    // Remembered even when there is no skeleton, because the completion callback decides by this
    // name what to play next.
    animname = which;
    if (anim && anim->state) anim->state->setAnimationByName(0, which, false);
}

void box::show() {
    // Also stops `redraw` from moving the box from under a dancing buddy.
    if (open_box_drag) return;
    playSound("boxpolerwdin");
    alpha = 1;
    isVisible = true;
    const bool red = state == "drag_wgt_candy" || state == "tap_wgt";
    const std::string suffix = red ? "" : "_2";
    if (!anim && R().ih && sheets_) {
        const auto data = R().ih->getAnimationData("res/animations/box/boxpolerwd.json");
        AnimParams p;
        p.group = this;
        p.sheet_list = sheets_;
        p.animation = "01_in";
        p.offscreen = true;
        p.create_image_callback =
            boxSlotPictures(sheets_, {{"box_bod", "rand_box_bod" + suffix},
                                      {"box_cap", "rand_box_cap" + suffix},
                                      {"box_rib_r", "rand_box_rib_r" + suffix},
                                      {"box_rib_l", "rand_box_rib_l" + suffix}});
        std::weak_ptr<bool> alive = alive_;
        p.onComplete = [this, alive](int, int) {
            // Animations do not loop; each one that ends starts a random idle. The opening is the
            // exception and holds its last frame until the box hides.
            if (!ownerAlive(alive) || animname == "04_open") return;
            playAnim(tk::random(1, 2) == 1 ? "02_idle" : "02_idle2");
        };
        anim = R().ih->setAnimationFromData(data, p);
        animname = "01_in";
    } else if (anim) {
        // The skeleton is kept between showings, but the type may have changed, so the picture
        // table is replaced and the images are rebuilt before the entry plays.
        anim->params.create_image_callback =
            boxSlotPictures(sheets_, {{"box_bod", "rand_box_bod" + suffix},
                                      {"box_cap", "rand_box_cap" + suffix},
                                      {"box_rib_r", "rand_box_rib_r" + suffix},
                                      {"box_rib_l", "rand_box_rib_l" + suffix}});
        IhAnim::resetAnimationImages(*anim);
        playAnim("01_in");
    }
    if (auto* grid = reach(R().stategrid); grid && !grid->box_cell.empty()) {
        const auto& g = *grid;
        const int id =
            g.box_cell[static_cast<size_t>(tk::random(1, static_cast<int>(g.box_cell.size())) - 1)];
        // At least 1, since it divides the cell number below.
        const int rows = std::max(1, g.paramsZone.count_y);
        // Cells are numbered from 1 down each column: with 5 rows, cell 7 is column 2, row 2.
        const eng::Point at = g.getPosition((id - 1) / rows + 1, (id - 1) % rows + 1);
        setPosition(at.x, at.y);
    }
    if (!links_.adverts) links_.adverts = deviceAdsOffers();
    // Registered while on show, so that an advert closing elsewhere hides the box; `hide` and
    // `dropObject` take it off the list again.
    links_.adverts->addAdsObject(std::static_pointer_cast<box>(shared_from_this()));
}

void box::setPosition(double px, double py) {
    x = px;
    y = py;
    sortY = py;
    fields["sortY"] = py;
    // The drag effect sits in another layer and does not move with the box, so it is placed by
    // hand.
    if (fxdrag_ && fxdrag_->group) {
        fxdrag_->group->x = px;
        fxdrag_->group->y = py;
    }
}

void box::hide(std::optional<double> seconds) {
    if (links_.adverts) links_.adverts->removeAdsObject(this);
    std::weak_ptr<bool> alive = alive_;
    // Ends a fade already running, so that its completion does not start a countdown of its own.
    transitions().cancel(this);
    transitions().to(std::static_pointer_cast<box>(shared_from_this()),
                     {.time = 100,
                      .props = {.alpha = 0},
                      .onComplete = [this, alive, seconds](eng::DisplayObject*) {
                          if (!ownerAlive(alive)) return;
                          isVisible = false;
                          // Restored while the box is invisible, so the fade leaves nothing behind
                          // for the next showing.
                          alpha = 1;
                          newCountdown(seconds);
                      }});
}

void box::redraw() {
    if (isVisible) show();
}

// ---------------------------------------------------------------- the drop

bool box::checkShowDrag(buddy*) { return isVisible && !open_box_drag && offerAvailable(); }

void box::showDrag() {
    if (fxdrag_) fxdrag_->showDrag();
}

void box::hideDrag() {
    if (fxdrag_) fxdrag_->hideDrag();
}

bool box::dropObject(buddy* b) {
    if (!b || !links_.buddies || open_box_drag || !isVisible) return false;
    const eng::Point c = links_.buddies->pointOf(b);
    const eng::Bounds bounds = contentBounds();
    // Strictly inside: a buddy exactly on the edge is not taken.
    if (!(c.x > bounds.xMin && c.x < bounds.xMax && c.y > bounds.yMin && c.y < bounds.yMax))
        return false;
    // The box is in use now: an advert closing elsewhere must not hide it under the buddy.
    if (links_.adverts) links_.adverts->removeAdsObject(this);
    timer_remove(timer);
    timer.reset();
    // Taken before the dance starts, so the plain pointer stays valid until `releaseBuddy`.
    held_ = links_.buddies->hold(b);
    pinned_ = b;
    links_.buddies->pinDancing(b, x - 20, y - 40);
    open_box_drag = true;
    std::weak_ptr<bool> alive = alive_;
    timer_add(alive, kDanceMs, [this, b] {
        // Goes on only if this same buddy is still pinned when the dance ends.
        if (pinned_ == b) completeCustOpenBox(b);
    });
    pushEventPlayer("game: open start rewardvideo box", {{"state", "candy_box"}});
    return true;
}

void box::releaseBuddy() {
    // The buddy is released before its owner is dropped, because `held_` may be the last thing
    // keeping it alive. A second call finds no pinned buddy and does nothing.
    if (pinned_ && links_.buddies) links_.buddies->release(pinned_);
    pinned_ = nullptr;
    held_.reset();
}

void box::completeCustOpenBox(buddy* b) {
    // Colour and balance are read once, when the dance ends, so the amount shown in the window is
    // the one paid later, even if the balance changes meanwhile.
    const std::string colour = links_.buddies ? links_.buddies->colorOf(b) : "";
    const bool vip = catalogue().colorToState(colour).value_or(false);
    const auto hybrid = catalogue().getHybridReward();
    auto* money = reach(R().controlmoney);
    const std::string balance = money ? money->candybobs.full : std::string("0");
    const std::string value = boxCandies(hybrid, balance, vip);

    // Exactly one of the callbacks pays; a second call (a window calling twice) does nothing.
    auto paid = std::make_shared<bool>(false);
    std::weak_ptr<bool> alive = alive_;
    boxRewardParams rec;
    rec.type = state;
    rec.value = value;
    rec.complet = [this, alive, paid, value] {
        if (*paid || !ownerAlive(alive)) return;
        *paid = true;
        releaseBuddy();
        open([this, value] {
            const auto bounds = contentBounds();
            if (auto* candies = reach(R().bobsreward))
                candies->pushBobsRewards(
                    {.value = value, .type = "chest", .count = 10, .x = x, .y = y});
            // The spot from which `bobsreward::boxPath` starts its candies.
            const double rx = bounds.xMin + 0.36 * bounds.width(), ry = bounds.yMax - 60;
            if (auto* rubies = reach(R().object_reward))
                rubies->fly_ruby({.x = rx, .y = ry, .count = 5});
        });
    };
    rec.error = [this, alive, paid, value] {
        if (*paid || !ownerAlive(alive)) return;
        *paid = true;
        releaseBuddy();
        // A fifth of the amount, cut to a whole number: 30000 becomes 6000, flown as 12 candies of
        // 500.
        const std::string part = whole(cc::mult_str_to_num(value, 0.2));
        open([this, part] {
            if (auto* candies = reach(R().bobsreward))
                candies->pushBobsRewards(
                    {.value = part, .type = "chest", .count = 12, .x = x, .y = y});
        });
    };
    rec.cancel = [this, alive, paid] {
        if (*paid || !ownerAlive(alive)) return;
        *paid = true;
        // Nothing is paid and the opening is not played; the box fades and its normal countdown
        // begins.
        hide();
        releaseBuddy();
    };
    auto opener = [this, alive, rec] {
        if (!ownerAlive(alive)) return;
        bool shown = false;
        if (auto& w = R().controlwidget) {
            if (auto window = w->get<boxRewardWindow>("boxreward")) {
                window->showBoxReward(rec);
                shown = true;
            }
        }
        if (!shown) {
            // No window can call back: let the buddy go and take the box away, or both would
            // wait for ever.
            eng::log("box: the box reward window is not part of this build; the box closes");
            // An entry without a window would never finish and would hold up the queue behind it.
            if (auto* queue = reach(R().watchdog)) queue->delete_("boxrew");
            rec.cancel();
        }
    };
    // With a queue the reward window waits its turn behind the others; without one it opens at
    // once.
    if (auto* queue = reach(R().watchdog))
        queue->appendEnd({"boxrew", opener});
    else
        opener();
}

void box::open(std::function<void()> reward) {
    if (auto* m = reach(R().missions)) m->checkActive({{"id", "open_giftbox"}, {"count", 1}});
    playAnim("04_open");
    std::weak_ptr<bool> alive = alive_;
    // The reward comes 1 s into the opening animation, counted from its start.
    timer_add(alive, 1000, [this, alive, reward = std::move(reward)] {
        if (reward) reward();
        // The box stays 3 s more because the candies look up its place at launch, and the last of
        // 12 leaves 600 ms after the reward is given.
        timer_add(alive, 3000, [this] { hide(); });
    });
}

}  // namespace ql
