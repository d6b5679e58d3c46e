/*
 * Lets the player open up to three chests in one window, the first free and the others paid for
 * with rubies, an advert or a ticket. A phase variable orders everything: the entrance animation
 * ends in choosing, a tap rolls and grants the reward, and an event in the opening animation
 * brings up the offers or the final button. Paying for another chest replays the entrance and
 * returns to choosing. A flag in the settings records that a chest is still owed, and the
 * animation callbacks and buttons reach the widget through weak pointers.
 */
#include "game/widgets/wgt_questreward.h"
#include "game/controltutorial.h"

#include <algorithm>
#include <cmath>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/io/commit.h"
#include "engine/io/paths.h"
#include "engine/runtime/engine.h"
#include "game/adsapi.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/controlslots.h"
#include "game/currencyconvertor.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_layout.h"
#include "game/inventory.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/src/missions.h"
#include "game/toolkit_support.h"
#include "game/widgets/wgt_shop_items.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

using json = nlohmann::json;
using cc = currencyconvertor;

constexpr double kWidth = 550, kHeight = 650;

// One kind of special reward: its key in the saved counters, the reward type it pays, and the
// range from which the length of its next round is drawn.
struct Counter {
    const char* key;
    const char* type;
    int lo, hi;
};
// The roll walks the counters in this order.
constexpr std::array<Counter, 3> kCounters{{
    {"dress", "cloth", 7, 10},
    {"food", "food", 9, 11},
    {"append_ruby", "crystal", 5, 9},
}};

const std::array<double, 3> kBlue{0, 92, 232}, kGreen{0, 179, 4}, kOrange{255, 108, 0};

void scaleTo(const eng::ObjectPtr& o, double from, double to, double ms) {
    if (!o) return;
    // The start scale is set at once; without an engine there are no transitions, so the object
    // goes straight to its end scale.
    o->xScale = o->yScale = from;
    if (!eng::Engine::exists()) {
        o->xScale = o->yScale = to;
        return;
    }
    eng::TransitionParams t;
    t.time = ms;
    t.props.xScale = to;
    t.props.yScale = to;
    eng::Engine::current().transitions().to(o, t);
}

// A counter as stored: {cur, max} of whole numbers; anything else counts as absent.
std::optional<std::pair<double, double>> counterOf(const json& box, const char* key) {
    const json* c = tolerant::member(&box, key);
    // Both numbers must be readable. A half-broken counter is treated like a missing one, and the
    // roll then writes a new one.
    if (!c || !c->is_object()) return std::nullopt;
    const auto cur = tolerant::number(tolerant::member(c, "cur"));
    const auto max = tolerant::number(tolerant::member(c, "max"));
    if (!cur || !max) return std::nullopt;
    return std::pair{*cur, *max};
}

}  // namespace

void queueChestWindow(const std::string& id) {
    if (!R().watchdog) {
        eng::log("wgt_questreward: no window queue; the chest window \"" + eng::printable(id) +
                 "\" is not queued");
        return;
    }
    // The id travels twice, as the entry's name and as an argument, and open() prefers the
    // argument.
    R().watchdog->appendEnd(controlwidget::entry(id, {{"id", id}}));
}

// ---------------------------------------------------------------- neighbours

int wgt_questreward::random(int lo, int hi) const { return randomBetween(lo, hi); }
bool wgt_questreward::tutorialEvent(const eng::Json& e) const { return sendTutorialEvent(e); }
std::shared_ptr<eng::Image> wgt_questreward::frame(std::string_view name,
                                                   eng::Group* parent) const {
    static const sheetList empty;
    return tk::ih().findInSheets(name, params_.sheets ? *params_.sheets : empty, 0, 0, parent);
}

// ---------------------------------------------------------------- the roll and the grant

chestReward wgt_questreward::rewardRandom() {
    // The counters live in the save, so progress towards a special reward carries on across
    // windows and restarts.
    json& box = tolerant::objectAt(gameSettings(), "params_reward_box");
    for (std::size_t k = 0; k < kCounters.size(); ++k) {
        const Counter& c = kCounters[k];
        const auto counter = counterOf(box, c.key);
        if (!counter) {
            if (box.contains(c.key))
                eng::log(std::string("wgt_questreward: the chest counter \"") + c.key +
                         "\" is unreadable; it starts again");
            // A new counter starts at 1, so the roll that creates it already counts. If all three
            // are new, this roll pays "sun".
            box[c.key] = {{"cur", 1}, {"max", random(c.lo, c.hi)}};
            continue;
        }
        // With max 7 and a stored cur of 5, this roll makes 6 and goes on to the next counter; the
        // following roll reaches 7 and the reward is due.
        const double cur = counter->first + 1;
        if (cur < counter->second) {
            box[c.key]["cur"] = cur;
            continue;
        }
        // The round restarts before the reward is known, so the counter is reset even when no item
        // can be found for it.
        box[c.key] = {{"cur", 1}, {"max", random(c.lo, c.hi)}};
        // The other kinds are put off by two rolls each, which keeps special rewards from
        // following closely on one another: a max of 9 becomes 11.
        for (std::size_t j = 0; j < kCounters.size(); ++j)
            if (j != k)
                if (const auto other = counterOf(box, kCounters[j].key))
                    box[kCounters[j].key]["max"] = other->second + 2;
        std::optional<std::string> value;
        const constdata* cd = R().constdata.get();
        if (k == 0)
            value = cd ? cd->getLastCloseCloth() : std::nullopt;
        else if (k == 1)
            value = cd ? cd->getLastCloseFood() : std::nullopt;
        else
            value = "5";
        // Returning here leaves the later counters where they are for this roll. Without a value
        // the loop goes on, and a later kind may still pay.
        if (value) return {c.type, *value};
    }
    const constdata* cd = R().constdata.get();
    const std::string hybrid = cd ? cd->getHybridReward().value_or("0") : "0";
    // The fallback pays 60 to 80 percent of the hybrid reward, so 1000 gives 600 to 800. Without
    // constant data the base is "0". The amount stays a string.
    return {"sun", cc::mult_str_to_num(hybrid, random(60, 80) * 0.01)};
}

void wgt_questreward::openChest(const chestReward& reward) {
    // The grant depends only on the type and value of the roll. A missing money controller grants
    // nothing and writes no log line.
    auto& money = R().controlmoney;
    if (reward.type == "sun") {
        if (money) money->add_bobs(reward.value);
    } else if (reward.type == "crystal") {
        if (money) money->add_rubies(std::stoll(reward.value));
    } else if (reward.type == "cloth" || reward.type == "food") {
        bool given = false;
        // For clothes and food the value is the item's id, and the shop's grants unlock it; a
        // missing shop and a refusal end in the same log line.
        if (shopItemGrants* shop = itemGrants()) given = shop->unlockRow(reward.type, reward.value);
        if (!given)
            eng::log("wgt_questreward: the " + reward.type + " \"" + eng::printable(reward.value) +
                     "\" could not be given");
    } else {
        eng::log("wgt_questreward: no reward of the kind \"" + eng::printable(reward.type) + "\"");
    }
}

// ---------------------------------------------------------------- opening

void wgt_questreward::open(const std::string& id, const eng::Json& args) {
    const auto given = tolerant::text(tolerant::member(&args, "id"));
    show(given ? *given : id);
}

void wgt_questreward::show(const std::string& id) {
    if (open_) {
        eng::log("wgt_questreward: already open; \"" + eng::printable(id) + "\" is dropped");
        // Another id would wait for a window that will not come, so it is released. The id already
        // on show is left alone, because its window is still up.
        if (id != openId_) nothingToShow(id);
        return;
    }
    // Set before anything can fail, so that a chest that cannot be shown stays recorded as owed;
    // tapChest() clears it after the grant.
    gameSettings()["showboxreward"] = true;
    // Without its skeleton no chest could be tapped and the window could never close: the chest
    // waits in the save for a later start instead.
    const AnimationDataPtr data =
        R().ih ? R().ih->getAnimationData("res/animations/box/boxreward.json") : nullptr;
    if (!data || !data->is_loaded || !params_.sheets) {
        eng::log(
            "wgt_questreward: the chest skeleton could not be read; the chests wait for a "
            "later start");
        nothingToShow(id);
        return;
    }
    win::playSound("showChest");
    // All state of an earlier showing is reset here, since the same widget object can be opened
    // again. closed_ counts the chests still shut.
    closed_ = 3;
    rubyPrice_ = 2;
    lastOpened_ = 0;
    reward_.reset();
    chests_ = {};
    advertUsed_ = false;
    auto* ads = reach(R().adsapi);
    // Whether an advert is ready is noted once for the whole window; one that loads later does not
    // turn the button on.
    advertNoted_ = ads && ads->isLoad("reward");
    double tickets = 0;
    if (R().inventory) tickets = tolerant::number(R().inventory->getItemValue("skipads"), 0);
    ticketHeld_ = tickets > 0;

    const std::string caption =
        R().constdata ? R().constdata->getText({"congratuletion"}) : std::string("congratuletion");
    auto w = openWindow({.id = id,
                         .color = {81 / 255.0, 75 / 255.0, 170 / 255.0},
                         .width = kWidth,
                         .height = kHeight,
                         .caption = caption,
                         .closeButton = false});
    // The window's first child is kept because stretch() later lengthens it to make room for the
    // options.
    frame_ = w->children().empty() ? nullptr : w->children().front();

    selectchest_ = tk::fontText(R().constdata ? R().constdata->getText({"selectchest"}) : "",
                                "res/fonts/bold_35.fnt", {1, 1, 1}, w.get());
    selectchest_->x = -selectchest_->width() / 2;
    selectchest_->y = kHeight / 2 - 70;

    // Collects the rewards of chests opened earlier; the skeleton's own holder is emptied for each
    // new reward.
    icons_ = eng::newGroup(w.get());
    {
        AnimParams p;
        p.group = w.get();
        p.sheet_list = params_.sheets;
        p.animation = "01_in";
        p.offscreen = true;
        p.y = 60;
        std::weak_ptr<widgetModule> self = weak_from_this();
        // Yields null once the widget is gone, and each callback below tests for that before
        // calling a method.
        auto me = [self] { return std::static_pointer_cast<wgt_questreward>(self.lock()); };
        p.create_image_callback = [me](const eng::skel::RegionAttachment& att,
                                       const eng::skel::Slot& slot) -> eng::ObjectPtr {
            auto m = me();
            return m ? m->attachmentImage(att, slot) : nullptr;
        };
        p.onComplete = [me](int, int) {
            if (auto m = me()) m->onAnimationEnd();
        };
        p.onEvent = [me](int, const eng::skel::Event& ev) {
            if (auto m = me(); m && ev.data && ev.name() == "button") m->onButtonEvent();
        };
        // The image loader needs no test here: the skeleton data came from it and was checked
        // above.
        anim_ = R().ih->setAnimationFromData(data, p);
        // Has to name the animation just started, because onAnimationEnd() chooses the next one
        // from it.
        current_ = "01_in";
    }
    // Taps are refused in this phase; choosing begins when the entrance animation ends.
    phase_ = Phase::Entering;

    // The buttons, all hidden until their moment.
    closeBtn_ = frame("btn_close", w.get());
    if (closeBtn_) {
        closeBtn_->x = kWidth / 2 - 50 - closeBtn_->width() / 2;
        closeBtn_->y = -kHeight / 2 + 48 - closeBtn_->height() / 2;
        std::weak_ptr<widgetModule> self = weak_from_this();
        newButtonFromElement({.btn = closeBtn_, .onRelease = [self](const eng::TouchEvent&) {
                                  if (auto m =
                                          std::static_pointer_cast<wgt_questreward>(self.lock()))
                                      m->pressClose();
                              }});
        // The visibility is more than looks: pressClose() and dimmerCloses() read it to decide
        // whether the window may be closed.
        closeBtn_->isVisible = false;
    }
    {
        std::weak_ptr<widgetModule> self = weak_from_this();
        continue_ = getButtonGround(
            {.txt = R().constdata ? R().constdata->getText({"getBonus"}) : std::string("getBonus"),
             .font = "res/fonts/bold_38.fnt",
             .width = 300});
        continue_->set_color({255, 255, 255}, kBlue);
        w->insert(continue_);
        continue_->x = -continue_->width() / 2;
        continue_->y = kHeight / 2 - 40 - continue_->height();
        newButtonFromElement({.btn = continue_, .onRelease = [self](const eng::TouchEvent&) {
                                  if (auto m =
                                          std::static_pointer_cast<wgt_questreward>(self.lock()))
                                      m->closeWindow();
                              }});
        continue_->isVisible = false;
    }
    const auto text = [](const char* key) {
        return R().constdata ? R().constdata->getText({key}) : std::string(key);
    };
    std::weak_ptr<widgetModule> self = weak_from_this();
    // Wraps a press method so that it runs only while the widget lives. The method's bool result
    // is not used by the buttons.
    auto act = [self](bool (wgt_questreward::*f)()) {
        return [self, f] {
            if (auto m = std::static_pointer_cast<wgt_questreward>(self.lock())) ((*m).*f)();
        };
    };
    rubies_ = makeOption(text("wantopenchest"), "rub", std::to_string(rubyPrice_),
                         act(&wgt_questreward::pressRubies));
    paintOption(rubies_, kBlue, false);
    advert_ =
        makeOption(text("wantopenchestfree"), "playicon", "", act(&wgt_questreward::pressAdvert));
    if (ticketHeld_) {
        ticket_ = makeOption(text("changeBadge") + text("openMore"), "ic_skipads_mini", "",
                             act(&wgt_questreward::pressTicket));
        paintOption(*ticket_, kOrange, false);
    } else {
        ticket_.reset();
    }
    // The advert gets no colours yet; showOptions() paints it each time the offer appears.
    for (Option* o : {&rubies_, &advert_, ticket_ ? &*ticket_ : nullptr})
        if (o && o->btn) o->btn->isVisible = false;
}

wgt_questreward::Option wgt_questreward::makeOption(const std::string& text,
                                                    const std::string& icon,
                                                    const std::string& price,
                                                    std::function<void()> press) {
    Option o;
    auto content = eng::newGroup();
    o.text = tk::fontText(text, "res/fonts/bold_30.fnt", {1, 1, 1}, content.get());
    o.icon = frame(icon, content.get());
    // The parts are laid out from left to right: after a text 200 wide the icon starts at 212, and
    // with an icon 40 wide the price starts at 258.
    double right = o.text->width() + 12;
    if (o.icon) {
        o.icon->x = right;
        o.icon->y = o.text->height() / 2 - o.icon->height() / 2;
        right += o.icon->width() + 6;
    }
    if (!price.empty()) {
        o.price = tk::fontText(price, "res/fonts/bold_30.fnt", {1, 1, 1}, content.get());
        o.price->x = right;
    }
    o.btn = getButtonGround({.content = content, .width = 440});
    if (window_) window_->insert(o.btn);
    // Only the horizontal place is fixed here; the height depends on the stretched frame and is
    // set by showOptions().
    o.btn->x = -o.btn->width() / 2;
    newButtonFromElement(
        {.btn = o.btn,
         .onRelease = [press = std::move(press)](const eng::TouchEvent&) { press(); }});
    return o;
}

void wgt_questreward::paintOption(Option& o, const std::array<double, 3>& body, bool muted) {
    // The flag is also a lock: the advert and ticket presses return false while their option is
    // muted.
    o.muted = muted;
    if (!o.btn) return;
    if (muted) {
        o.btn->set_color({200, 13, 52}, {255, 63, 95});
        // The same red as the 200, 13, 52 above, on a scale of 0 to 1: 200 / 255 is 0.784.
        const colorList c{0.784, 0.051, 0.204};
        if (o.text) o.text->setColor(c);
        if (o.price) o.price->setColor(c);
        if (o.icon) {
            o.icon->fill = toColor(c);
            // Compares addresses to find out whether this option is the ticket; only its icon is
            // also made fainter.
            if (&o == (ticket_ ? &*ticket_ : nullptr)) o.icon->alpha = 0.4;
        }
    } else {
        o.btn->set_color({255, 255, 255}, body);
        if (o.text) o.text->setColor({1, 1, 1});
        if (o.price) o.price->setColor({1, 1, 1});
        if (o.icon) {
            o.icon->fill = eng::Color{1, 1, 1, 1};
            o.icon->alpha = 1;
        }
    }
}

// ---------------------------------------------------------------- the skeleton

eng::ObjectPtr wgt_questreward::attachmentImage(const eng::skel::RegionAttachment& att,
                                                const eng::skel::Slot& slot) {
    // Decides by the names of attachment and slot what stands in the skeleton: a tap area, the
    // reward holder, or, with a null result, the ordinary picture.
    const std::string& a = att.name();
    const std::string& s = slot.data().name;
    if (a == "rew_circle" && s != "circle") {
        // The chest number is read from the twelfth character of the slot's name on. A shorter
        // name gives 0, and so does text that is not a number; both are rejected below.
        const int n = s.size() > 11 ? std::atoi(s.c_str() + 11) : 0;
        if (n < 1 || n > 3) {
            eng::log("wgt_questreward: the tap area of slot \"" + eng::printable(s) +
                     "\" names no chest");
            return eng::newGroup();
        }
        auto area = eng::newGroup();
        area->name = "chest_" + std::to_string(n);
        // The square is 140 units wide around the slot's origin. It is invisible yet hit-testable,
        // so it takes taps without being drawn.
        auto hit = eng::newRect(area.get(), -70, -70, 140, 140);
        hit->isVisible = false;
        hit->isHitTestable = true;
        std::weak_ptr<widgetModule> self = weak_from_this();
        hit->addTouchListener([self, n](eng::TouchEvent& e) {
            if (e.phase == eng::TouchPhase::Began)
                if (auto m = std::static_pointer_cast<wgt_questreward>(self.lock())) m->tapChest(n);
            return true;
        });
        // Kept because offerNext() needs the chest's position to place its reward there.
        chests_[std::size_t(n - 1)].tapArea = area;
        return area;
    }
    if (a == "rew_reward") {
        // The skeleton moves this empty group, so a reward inserted by tapChest() follows the
        // opening animation.
        holder_ = eng::newGroup();
        holder_->name = "reward_holder";
        return holder_;
    }
    if (a.rfind("rew_box", 0) == 0) {
        // The slot is expected to be the attachment's name without "rew_", plus a chest number.
        // For "rew_box_a", the slot "box_a" means chest 1 and "box_a2" chest 2, read from position
        // 5.
        int n = 1;
        if (s.size() + 4 != a.size())
            n = s.size() > a.size() - 4 ? std::atoi(s.c_str() + (a.size() - 4)) : 0;
        if (n >= 1 && n <= 3) {
            auto& slots = chests_[std::size_t(n - 1)].closedSlots;
            // A slot can come by more than once, so its name is stored only if it is new.
            // offerNext() hides these slots after the chest was opened.
            if (std::find(slots.begin(), slots.end(), s) == slots.end()) slots.push_back(s);
        }
    }
    return nullptr;  // drawn from the sheets by its name
}

void wgt_questreward::play(const std::string& animation) {
    current_ = animation;
    if (!anim_ || !anim_->state) return;
    // The idle after an opening plays over the opening's last pose, on a track of its own: on
    // the opening's track it would return the opened chest's lid and its reward, which it does
    // not key, to their places over the middle chest.
    if (animation == "04_idle") {
        anim_->state->setAnimationByName(1, animation, false);
        return;
    }
    // The idle left on track 1 would otherwise go on playing over the new animation on track 0.
    anim_->state->clearTrack(1);
    anim_->state->setAnimationByName(0, animation, false);
}

void wgt_questreward::onAnimationEnd() {
    // An animation may still report its end while the window goes away; nothing is started then.
    if (phase_ == Phase::Closed) return;
    // No animation is set to loop, so the idles repeat by being started again here. The entrance
    // leads to choosing, and an opening leads to the second idle.
    if (current_ == "01_in") {
        play("02_idle");
        setChoosing(true);
    } else if (current_ == "02_idle") {
        play("02_idle");
    } else {
        play("04_idle");
    }
}

// Passing false changes nothing; the caller sets the phase that follows.
void wgt_questreward::setChoosing(bool on) {
    // The tap areas are the skeleton's pictures, shown by it every frame: the phase decides.
    if (on) phase_ = Phase::Choosing;
}

// ---------------------------------------------------------------- choosing a chest

bool wgt_questreward::tapChest(int n) {
    if (n < 1 || n > 3 || !open_) return false;
    Chest& chest = chests_[std::size_t(n - 1)];
    // A chest can be opened once per window, and only while choosing; a tap during an animation or
    // an offer returns false.
    if (chest.opened || phase_ != Phase::Choosing) return false;
    win::playSound("openChest");
    setChoosing(false);
    // The phase leaves Choosing before the roll, so a second tap cannot roll or grant again.
    phase_ = Phase::Opening;
    // Rolled, granted and counted at once; the animation shows what was given.
    reward_ = rewardRandom();
    openChest(*reward_);
    if (auto* m = reach(R().missions)) m->checkActive({{"id", "open_giftbox"}, {"count", 1}});
    // The chest is no longer owed once its reward has been given, so closing during the animation
    // loses nothing.
    gameSettings()["showboxreward"] = false;
    eng::killPoint("claim:chest");

    chest.icon = rewardIcon(*reward_);
    if (holder_) {
        // The holder still has the burst of the last opening; the last reward was already moved to
        // icons_ by offerNext().
        for (const auto& c : holder_->children())
            if (c) c->removeSelf();
        burst_ = eng::newEmitterFromPex(holder_.get(), "res/particle/box/boxpart.pex",
                                        "res/particle/box/boxpart.png");
        // Created stopped and inserted before the icon, so the particles lie behind the reward and
        // wait for the timer below.
        if (burst_) burst_->stop();
        if (chest.icon) holder_->insert(chest.icon);
    }
    --closed_;
    // Held weakly because the next opening replaces the emitter. It starts 1200 ms after the tap
    // and stops 200 ms later.
    std::weak_ptr<eng::ParticleEmitter> fx = burst_;
    windowTimer(1200, [this, fx] {
        if (auto b = fx.lock()) b->start();
        windowTimer(200, [fx] {
            if (auto b = fx.lock()) b->stop();
        });
    });
    play("03_tap_" + std::to_string(n));
    // Earlier rewards are hidden while this chest opens; offerNext() shows them again.
    for (auto& c : chests_)
        if (&c != &chest && c.icon && c.icon->parent() == icons_.get()) c.icon->isVisible = false;
    // Room is made only if an offer will follow. A ticket means a third button, so the 650 units
    // grow to 884 instead of 780.
    if (closed_ > 0) stretch(ticket_ ? 1.36 : 1.2);
    lastOpened_ = n;
    chest.opened = true;
    return true;
}

void wgt_questreward::onButtonEvent() {
    // The event counts only during an opening, so a repeated one cannot bring up the offer twice.
    if (phase_ != Phase::Opening) return;
    if (selectchest_) selectchest_->isVisible = false;
    // After the third chest there is nothing left to sell: the close control goes and the continue
    // button is the way out.
    if (closed_ == 0) {
        phase_ = Phase::AllOpen;
        if (continue_) {
            continue_->isVisible = true;
            scaleTo(continue_, 0.8, 1, 100);
        }
        if (closeBtn_) closeBtn_->isVisible = false;
        return;
    }
    phase_ = Phase::Offer;
    if (closeBtn_) closeBtn_->isVisible = true;
    waitForStretch();
}

void wgt_questreward::stretch(double yScale) {
    if (!frame_) return;
    if (!eng::Engine::exists()) {
        frame_->yScale = yScale;
        return;
    }
    auto& tr = eng::Engine::current().transitions();
    // A stretch still running is cancelled first, or two transitions would pull the same scale in
    // different directions.
    tr.cancel(frame_.get());
    eng::TransitionParams t;
    t.time = 200;
    t.props.yScale = yScale;
    tr.to(frame_, t);
}

void wgt_questreward::waitForStretch() {
    // The wait ends 0.05 short of the target, at 1.25 with a ticket and 1.15 without, both below
    // the scales that tapChest() asks for, so it is sure to be reached.
    const double target = ticket_ ? 1.3 : 1.2;
    if (frame_ && frame_->yScale < target - 0.05) {
        windowTimer(100, [this] {
            // If the offer ended in the meantime, the polling stops and no buttons appear.
            if (phase_ == Phase::Offer) waitForStretch();
        });
        return;
    }
    showOptions();
}

void wgt_questreward::showOptions() {
    // The lower edge of the stretched frame less 24 units: at scale 1.2 this is -325 + 780 - 24 =
    // 431.
    double bottom = -kHeight / 2 + kHeight * (frame_ ? frame_->yScale : 1) - 24;
    for (Option* o : {&rubies_, &advert_, ticket_ ? &*ticket_ : nullptr}) {
        if (!o || !o->btn) continue;
        o->btn->isVisible = true;
        // The edges are measured before scaleTo() shrinks the button to 0.8, so the stack is
        // spaced for full size. Rubies stand lowest; with a height of 70, the advert's lower edge
        // is at 431 - 82 = 349.
        const eng::Bounds b = o->btn->localTransform().mapBounds(o->btn->localBounds());
        o->btn->y += bottom - b.yMax;
        bottom -= b.height() + 12;
        scaleTo(o->btn, 0.8, 1, 100);
    }
    paintOption(advert_, kGreen, !(advertNoted_ && !advertUsed_));
}

// ---------------------------------------------------------------- the options

bool wgt_questreward::pressRubies() {
    if (phase_ != Phase::Offer) return false;
    win::playSound("open");
    auto& money = R().controlmoney;
    // With too few rubies nothing is spent and the offer stays open for another choice.
    if (!money || money->rubies < rubyPrice_) return false;
    money->sub_rubies(rubyPrice_);
    R().designAnalytics.logDesign({{"eventId", "Spend:ruby:next_sunduk"}});
    R().analyticsLog.logEvent("open_box_on_the_ruby", {{"content_type", openId_}});
    // The first extra chest costs 2 and a later one 5, so buying both with rubies takes 7.
    rubyPrice_ = 5;
    if (rubies_.price) rubies_.price->setText(std::to_string(rubyPrice_));
    offerNext();
    return true;
}

bool wgt_questreward::pressAdvert() {
    if (phase_ != Phase::Offer || advert_.muted) return false;
    const bool can = advertNoted_ && !advertUsed_;
    if (can) {
        win::playSound("open");
        R().analyticsLog.logEvent("open_box_on_the_ads", {{"content_type", openId_}});
        R().designAnalytics.logDesign({{"eventId", "ADS:reward:next_sunduk"}});
        // Marked as used when the advert starts, so there is one advert per window whether or not
        // it is watched to the end.
        advertUsed_ = true;
        std::weak_ptr<widgetModule> self = weak_from_this();
        auto done = [self] {
            auto m = std::static_pointer_cast<wgt_questreward>(self.lock());
            // The advert reports back later. By then the window may be closed or another option
            // may have led on, and the call then does nothing.
            if (m && m->open_ && m->phase_ == Phase::Offer) m->offerNext();
        };
        if (auto* ads = reach(R().adsapi))
            ads->show_ads("reward", std::string("Vtoroi sunduk"), done, [] {});
    }
    paintOption(advert_, kGreen, true);
    return can;
}

bool wgt_questreward::pressTicket() {
    if (phase_ != Phase::Offer || !ticket_ || ticket_->muted) return false;
    // One skip-ads ticket is spent through the signal bus.
    if (auto* signals = reach(R().controlslots))
        signals->call("use_booster", {{"product", "skipads"}, {"count", 1}});
    // Nothing paints the ticket active again before the next show(), so one ticket can be used per
    // window.
    paintOption(*ticket_, kOrange, true);
    offerNext();
    return true;
}

void wgt_questreward::offerNext() {
    // Paid for: the chest waits in the save until it is opened.
    gameSettings()["showboxreward"] = true;
    win::playSound("showChest");
    // Leaving Offer first makes further presses on the options return false and ends a wait for
    // the stretch.
    phase_ = Phase::Entering;
    if (closeBtn_) closeBtn_->isVisible = false;
    for (Option* o : {&rubies_, &advert_, ticket_ ? &*ticket_ : nullptr})
        if (o && o->btn) o->btn->isVisible = false;
    if (selectchest_) selectchest_->isVisible = true;
    stretch(1);
    if (lastOpened_ > 0) {
        Chest& last = chests_[std::size_t(lastOpened_ - 1)];
        // The entrance animation runs again for all three chests; hiding these slots keeps the
        // opened one from coming back closed.
        if (anim_ && anim_->skeleton)
            for (const auto& s : last.closedSlots) anim_->skeleton->hideSlot(s, true);
        if (last.icon && icons_ && last.tapArea) {
            // The tap area's origin is turned into screen coordinates and then into those of
            // icons_, since the two groups have different parents.
            const eng::Point at = last.tapArea->localToContent(0, 0);
            const eng::Point local = icons_->contentToLocal(at.x, at.y);
            icons_->insert(last.icon);
            // The scale is set before the bounds are taken, so that the centring below uses the
            // reduced size.
            last.icon->xScale = last.icon->yScale = 0.7;
            const eng::Bounds b = last.icon->localTransform().mapBounds(last.icon->localBounds());
            // Moves the middle of the picture, not its origin, onto the chest: with bounds from
            // -30 to 40 and a target of 120, x grows by 115.
            last.icon->x += local.x - (b.xMin + b.xMax) / 2;
            last.icon->y += local.y - (b.yMin + b.yMax) / 2;
        }
    }
    for (auto& c : chests_)
        if (c.icon) c.icon->isVisible = true;
    // When this ends, onAnimationEnd() allows choosing again; chests already opened still refuse a
    // tap.
    play("01_in");
}

// ---------------------------------------------------------------- closing

bool wgt_questreward::dimmerCloses() const { return closeBtn_ && closeBtn_->isVisible; }

void wgt_questreward::pressClose() {
    // The release is tested against visibility, so a press that ends after the control was hidden
    // does not close the window.
    if (closeBtn_ && closeBtn_->isVisible) closeWindow();
}

void wgt_questreward::closed() {
    // Set first, so that an animation ending during the clean-up starts nothing new.
    phase_ = Phase::Closed;
    tutorialEvent({{"type", "getreward"}});
    if (anim_) {
        // The per-frame update is registered outside this object, so it is removed explicitly
        // before the animation is let go.
        enterframe_remove(anim_->update_animations.lock());
        if (anim_->skeleton && anim_->skeleton->group) anim_->skeleton->group->removeSelf();
    }
    anim_.reset();
    holder_.reset();
    burst_.reset();
    frame_.reset();
    // Drops the tap areas, icons and slot names, which belong to the skeleton just removed.
    for (auto& c : chests_) c = {};
}

// ---------------------------------------------------------------- reward icons

std::shared_ptr<eng::Group> wgt_questreward::rewardIcon(const chestReward& reward) const {
    auto g = eng::newGroup();
    g->name = "reward_" + reward.type;
    std::shared_ptr<eng::Image> pic;
    std::string count;
    if (reward.type == "sun") {
        pic = frame("bobsiconbig", g.get());
        count = cc::createShort(reward.value);
    } else if (reward.type == "crystal") {
        pic = frame("rubbig", g.get());
        if (auto sh = frame("rub_sh", g.get()); sh && pic) IhLayout::moveToCenter(sh, pic);
        count = reward.value;
    } else {
        // For clothes and food the reward's value is also the name of its picture, and no count is
        // shown.
        pic = frame(reward.value, g.get());
    }
    if (pic) {
        // The picture's middle becomes the group's origin; the loop below shifts the other
        // pictures by the same amount, so they keep their place on it.
        pic->x = -pic->width() / 2;
        pic->y = -pic->height() / 2;
        for (const auto& c : g->children())
            if (c != pic) {
                c->x += pic->x;
                c->y += pic->y;
            }
    }
    if (!count.empty()) {
        // A dark plate under the white count: it stands on the opened chest's gold and ribbon.
        auto plate = eng::newRoundedRect(g.get(), 0, 0, 1, 1, 14);
        plate->setFillColor(0.18f, 0.1f, 0.3f, 0.85f);
        auto t = tk::fontText(count, "res/fonts/bold_35.fnt", {1, 1, 1}, g.get());
        t->x = -t->width() / 2;
        t->y = (pic ? pic->y + pic->height() : 0) + 2;
        // The plate was made before the text so that it lies behind it, and gets its size only
        // now: a count of 60 by 40 needs a plate of 84 by 44, with 12 units at each side and 2
        // above and below.
        plate->setWidth(t->width() + 24);
        plate->setHeight(t->height() + 4);
        plate->x = t->x - 12;
        plate->y = t->y - 2;
    }
    return g;
}

}  // namespace ql
