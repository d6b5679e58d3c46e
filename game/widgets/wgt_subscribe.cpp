/*
 * Offers the VIP bonus in a window and pays it out when that window closes. Opening counts the
 * days since the last claim, turns them into amounts and either builds the window or reports that
 * there is nothing to show. The claim button only closes the window; the closing step records the
 * claim and hands out rubies, candies, eggs and tickets. The pending bonus and the day of opening
 * are kept in the object between the two steps, and clearing the bonus is what limits it to one
 * payment.
 */
#include "game/widgets/wgt_subscribe.h"

#include <cstdio>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/io/commit.h"
#include "engine/runtime/engine.h"
#include "game/bobsreward.h"
#include "game/constdata.h"
#include "game/controlslots.h"
#include "game/currencyconvertor.h"
#include "game/dailyrule.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_layout.h"
#include "game/object_reward.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/toolkit_support.h"
#include "game/watchdog.h"
#include "game/widgets/wgt_shop_grants.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

constexpr double kWidth = 550, kHeight = 670;
const std::string kId = "subscribe_reward";
const std::string kFont = "res/fonts/bold_35.fnt";
const std::string kStripFont = "res/fonts/bold_30.fnt";

using dayrule::dayNumber;
using dayrule::daysInMonth;

// "YYYY-MM-DD" as a day number; empty when it is not a real date.
std::optional<long long> parseDate(const std::string& s) { return dayrule::storedIso(s); }

std::string dateText(const std::tm& t) { return dayrule::isoDate(t); }

// The calendar day before `t`, with its day of the year.
std::tm dayBefore(std::tm t) {
    // Month numbers in the structure start at 0, so after the decrement tm_mon + 1 is the previous
    // month as people count it: from the first of March, February's length is asked for. The first
    // of January becomes the last of December. The weekday and the time of day are left as they
    // were.
    if (t.tm_mday > 1) {
        --t.tm_mday;
    } else if (t.tm_mon > 0) {
        --t.tm_mon;
        t.tm_mday = daysInMonth(t.tm_year + 1900, t.tm_mon + 1);
    } else {
        --t.tm_year;
        t.tm_mon = 11;
        t.tm_mday = 31;
    }
    // Counted from the first of January and starting at 0, so the last of December is 364 in a
    // common year and 365 in a leap year.
    t.tm_yday = int(dayrule::civilDays(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) -
                    dayrule::civilDays(t.tm_year + 1900, 1, 1));
    return t;
}

using win::sheetsOf;
using win::text;

eng::Json& subscribeRecord() {
    eng::Json& s = gameSettings();
    if (!s.is_object()) s = eng::Json::object();
    // Indexing creates a null entry when the key is absent, which is the ordinary first use and is
    // replaced silently. Any other value that is not an object is logged before it is dropped.
    eng::Json& r = s["subscribe"];
    if (!r.is_object()) {
        if (!r.is_null()) eng::log("subscribe: the record is not an object; it starts afresh");
        r = eng::Json::object();
    }
    return r;
}

// An image of the sheet list centred on (x, y) of `group`.
std::shared_ptr<eng::Image> centred(std::string_view name, const sheetList& sheets,
                                    eng::Group* group, double x = 0, double y = 0) {
    auto img = tk::ih().findInSheets(name, sheets, 0, 0, group);
    // Missing art yields null, so callers that go on to change the image have to test it.
    if (!img) return nullptr;
    img->anchorX = img->anchorY = 0.5;
    img->x = x;
    img->y = y;
    return img;
}

}  // namespace

// The full date is preferred, then the bare day of the year, and with neither one day is due. Zero
// means the bonus was already claimed today or the clock has gone back.
int vipBonusDays(const eng::Json& record, const std::tm& today) {
    const long long todayN = dayNumber(today);
    if (!record.is_object()) return 1;
    if (auto it = record.find("reward_date"); it != record.end()) {
        const auto stored = it->is_string() ? parseDate(it->get<std::string>()) : std::nullopt;
        if (stored) {
            // A claim on the 10th read on the 13th gives 3, and the same day gives 0. The upper
            // limit keeps the value within an int.
            const long long days = todayN - *stored;
            if (days < 0)
                eng::log("subscribe: the clock is behind the last claim (" +
                         it->get<std::string>() + "); no bonus is due");
            return days > 0 ? int(std::min<long long>(days, 1LL << 30)) : 0;
        }
        // A damaged date does not end the count; it falls through to the day of the year below.
        eng::log("subscribe: the last claim's date " + it->dump() +
                 " is damaged; the day of the year is used");
    }
    auto day = record.find("reward_day");
    if (day == record.end() || day->is_null()) return 1;
    const int year = today.tm_year + 1900;
    const auto stored = day->is_number() ? dayrule::storedYearDay(&*day) : std::nullopt;
    if (!stored) {
        eng::log("subscribe: the last claim's day " + day->dump() + " is damaged; one day is due");
        return 1;
    }
    // A save from before the full date: the day of the year alone. Above today, the year has
    // turned since; the span is counted on the real calendar.
    const int todayDay = today.tm_yday + 1;
    // Both numbers start at 1, hence the + 1 on tm_yday. Stored 100 and today 103 give 3; stored
    // 364 and today 2 after a year of 365 days give 365 - 364 + 2 = 3.
    if (*stored <= todayDay) return todayDay - *stored;
    return std::max(0, dayrule::yearLength(year - 1) - *stored + todayDay);
}

// Three days give 540 rubies, 15 tickets and 9 eggs of each kind. The candies do not grow with the
// days: they follow the catalogue's reward and the difficulty level, and are "0" without a
// catalogue.
vipBonus vipBonusOf(int days) {
    vipBonus b;
    b.days = days;
    b.rubies = 180LL * days;
    b.tickets = 5 * days;
    b.eggsEach = 3 * days;
    if (auto* cd = reach(R().constdata)) {
        b.candies = currencyconvertor::mult_str_to_num(cd->getReward(),
                                                       40.0 * cd->difficulty_level_from_progress);
    } else {
        b.candies = "0";
    }
    return b;
}

std::tm wgt_subscribe::todayNow() const {
    // A supplied day source comes first, then the engine's clock, and the system's local time only
    // when no engine runs.
    if (today) return today();
    if (eng::Engine::exists()) return eng::Engine::current().clock().localTime();
    const std::time_t t = std::time(nullptr);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

void wgt_subscribe::open(const std::string& id, const eng::Json& /*args*/) {
    openId_ = id.empty() ? kId : id;
    vip_bonus();
}

std::shared_ptr<widgetWindow> wgt_subscribe::vip_bonus() {
    if (open_) return window_;  // a second entry while one is open shows nothing new
    const std::string id = openId_.empty() ? kId : openId_;
    // Kept for the closing step, which must record the same day that the bonus was counted for.
    openedOn_ = todayNow();
    eng::Json& record = subscribeRecord();
    // A player without a record is treated as having claimed yesterday, so exactly one day is due.
    // Both forms of the day are written, matching what a claim stores.
    if (!record.contains("reward_day") && !record.contains("reward_date")) {
        const std::tm before = dayBefore(openedOn_);
        record["reward_day"] = before.tm_yday + 1;
        record["reward_date"] = dateText(before);
    }
    const int days = vipBonusDays(record, openedOn_);
    if (days <= 0) {
        nothingToShow(id);
        return nullptr;
    }
    bonus_ = vipBonusOf(days);

    auto win = openWindow(widgetShape{.id = id,
                                      .color = {0.467, 0.090, 0.620},
                                      .width = kWidth,
                                      .height = kHeight,
                                      .closeButton = false,
                                      .openSound = "",
                                      .popFrom = 0.4,
                                      .popMs = 400});
    const sheetList& sheets = sheetsOf(params_);
    // Heights inside the window are measured from its middle, so the top is -335 and the strip at
    // 460 from the top has y = 125.
    const double top = -kHeight / 2;

    auto effect = get_effect();
    win->insert(effect);
    effect->y = top + 150;
    centred("sub_standart_img", sheets, effect.get());

    auto caption = tk::fontText(text({"subs", "caption"}), kFont, {1, 1, 1}, win.get());
    // Below the reach of the turning rays, on the window's own colour.
    caption->x = -caption->width() / 2;
    caption->y = top + 372;

    // The bonus plate and its one strip.
    constexpr double kStripY = 460;
    auto plate = centred("vip_bonus", sheets, win.get(), 0, top + kStripY);
    auto strip = eng::newGroup(win.get());
    double x = 0;
    double rubyTop = 0, candyTop = 0;
    // Lays the pieces out from left to right by moving the shared x, and returns the piece's top.
    // A picture 40 wide at scale 0.7 with a gap of 6 advances x by 34. A missing picture takes no
    // room and returns 0.
    auto place = [&](const eng::ObjectPtr& o, double scale, double gap) -> double {
        if (!o) return 0;
        o->xScale = o->yScale = scale;
        o->x = x;
        const double h = o->height() * scale;
        o->y = -h / 2;
        x += o->width() * scale + gap;
        return o->y;
    };
    const auto b = *bonus_;
    rubyTop = place(tk::ih().findInSheets("int_ruby", sheets, 0, 0, strip.get()), 1, 6);
    place(tk::fontText(std::to_string(b.rubies), kStripFont, {1, 1, 1}, strip.get()), 1, 18);
    candyTop = place(tk::ih().findInSheets("int_candybobs", sheets, 0, 0, strip.get()), 0.7, 6);
    place(
        tk::fontText(currencyconvertor::createShort(b.candies), kStripFont, {1, 1, 1}, strip.get()),
        1, 18);
    place(tk::ih().findInSheets("int_skipads", sheets, 0, 0, strip.get()), 1, 6);
    place(tk::fontText("x" + std::to_string(b.tickets), kStripFont, {1, 1, 1}, strip.get()), 1, 0);
    const double stripWidth = x;
    strip->x = -stripWidth / 2;
    strip->y = top + kStripY;
    // The plate widens in steps with the strip: a width of 336 keeps 1, 340 gives 1.2 and 360
    // gives 1.4.
    plateStretch_ = stripWidth > 356 ? 1.4 : stripWidth > 336 ? 1.2 : 1;
    if (plate) plate->xScale = plateStretch_;
    // The tops are moved from the strip's space into that of the window's parent and stored,
    // because the reward flights start from these heights in the closing step.
    const double cy = win->y;
    rubyTop_ = cy + strip->y + rubyTop;
    candyTop_ = cy + strip->y + candyTop;

    // The VIP ribbon over the window's top left corner.
    auto ribbon = eng::newGroup(win.get());
    ribbon->x = -kWidth / 2 + 10;
    ribbon->y = top + 20;
    if (auto c = tk::ih().findInSheets("sub_lent_center", sheets, 0, 0, ribbon.get())) {
        // The centre piece is stretched to a width of 80, where the edge piece begins. The test
        // avoids a division by zero.
        c->xScale = c->width() > 0 ? 80 / c->width() : 1;
        if (auto e = tk::ih().findInSheets("sub_lent_edge", sheets, 80, 0, ribbon.get())) e->y = 0;
    }
    if (auto s = centred("sub_shadow_vip", sheets, ribbon.get(), 20, 20)) s->alpha = 1;
    centred("sub_icon_vip", sheets, ribbon.get(), 20, 20);

    auto claim = getButtonGround({.txt = text({"getBonus"}), .font = kFont, .width = 380});
    claim->set_color({255, 255, 255}, {0, 179, 4});
    win->insert(claim);
    // The button is centred by its drawn bounds, with its middle 75 above the window's lower edge.
    const eng::Bounds cb = claim->localBounds();
    claim->x = -(cb.xMin + cb.xMax) / 2;
    claim->y = kHeight / 2 - 75 - (cb.yMin + cb.yMax) / 2;
    // The handler holds the module weakly, so the button does not keep it alive.
    std::weak_ptr<wgt_subscribe> self = std::static_pointer_cast<wgt_subscribe>(shared_from_this());
    newButtonFromElement({.btn = claim, .onRelease = [self](const eng::TouchEvent&) {
                              if (auto m = self.lock()) m->pressClaim();
                          }});
    claim_ = claim;
    return win;
}

std::shared_ptr<eng::Group> wgt_subscribe::get_effect() const {
    const sheetList& sheets = sheetsOf(params_);
    auto g = std::make_shared<eng::Group>();
    centred("rew_light_1", sheets, g.get());
    centred("rew_light_2", sheets, g.get());
    auto ring = eng::newGroup(g.get());
    // Twelve rays at steps of 30 degrees fill the circle. Each is anchored at the middle of its
    // lower edge and so turns about the ring's centre. They share one picture, so if the first is
    // missing the rest would be too.
    for (int i = 1; i <= 12; ++i) {
        auto ray = tk::ih().findInSheets("ray_quest", sheets, 0, 0, ring.get());
        if (!ray) break;
        ray->anchorX = 0.5;
        ray->anchorY = 1;
        ray->rotation = i * 30;
        ray->setFillColor(1, 0.882f, 0.220f);
    }
    // Only the ring turns. A full 360 degrees ends where it began, so the endless repeats join
    // without a jump.
    if (eng::Engine::exists()) {
        eng::TransitionParams turn;
        turn.time = 10000;
        turn.props.rotation = 360;
        turn.iterations = -1;
        eng::Engine::current().transitions().to(ring, turn);
    }
    centred("rew_bubble", sheets, g.get(), 0, 12);
    if (auto circle = centred("bg_pok_quest", sheets, g.get())) {
        circle->setFillColor(1, 0.992f, 0.643f);
        circle->xScale = circle->yScale = 0.88;
    }
    return g;
}

void wgt_subscribe::pressClaim() {
    // Nothing is paid here; the payment hangs on the closing itself. A press after the window has
    // closed is ignored.
    if (!open_) return;
    win::playSound("open");
    closeWindow();
}

void wgt_subscribe::closed() {
    claim_.reset();
    if (!bonus_) return;
    const vipBonus b = *bonus_;
    bonus_.reset();  // paid once, whichever way the window closed
    eng::Json& record = subscribeRecord();
    // The claim is recorded before anything is given, under the day of opening. A window left open
    // past midnight therefore still leaves the new day's bonus to claim.
    record["reward_day"] = openedOn_.tm_yday + 1;
    record["reward_date"] = dateText(openedOn_);
    eng::killPoint("claim:vip");

    const eng::Bounds screen = visibleScreenRect();
    // The rubies are split over ten flights: 540 become ten of 54. They start just beyond the
    // right edge of the screen, the candies just beyond the left.
    if (auto& o = R().object_reward)
        o->fly_ruby({.x = screen.xMax + 20,
                     .y = rubyTop_ + 20,
                     .count = 10,
                     .value = double(b.rubies) / 10});
    else
        eng::log("subscribe: no ruby flights in this build; the rubies are not given");
    // Unlike the rubies, the candy amount is passed on undivided, as text, next to its count of
    // 30.
    if (auto& bobs = R().bobsreward)
        bobs->pushBobsRewards({.value = b.candies,
                               .type = "subscibe",
                               .count = 30,
                               .x = screen.xMin - 20,
                               .y = candyTop_ + 20});
    else
        eng::log("subscribe: no candy flights in this build; the candies are not given");
    // Each egg kind of type "vip" gets the full number, so two such kinds after three days receive
    // 9 each. The catalogue is tested too because the loop reads its rows.
    if (auto* shop = grants(); shop && R().constdata) {
        for (const auto& row : catalogue().eggs)
            if (row.type == "vip")
                shop->append({.name = row.name, .button = row.button, .count = b.eggsEach});
    } else {
        eng::log("subscribe: no shop in this build; the VIP eggs are not given");
    }
    // The tickets are added as the "skipads" booster.
    if (auto& slots = R().controlslots)
        slots->call("booster", {{"product", "skipads"}, {"count", b.tickets}});
}

}  // namespace ql
