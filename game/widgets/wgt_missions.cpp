/*
 * Shows the missions window: a weekly row above up to three daily ones, built from copies of the
 * saved mission records. Opening fills the row list, then works out for each row whether it counts
 * progress, offers a claim or is finished, and draws it accordingly. A one-second timer re-reads
 * the saved records, refreshes counters and skip buttons, and redraws a row once its goal is
 * reached. Buttons carry just a slot number. Because a new draw can replace the missions
 * meanwhile, the skip and claim paths look the record up again through its binding (slot, draw
 * stamp and id) before they rely on the saved copy.
 */
#include "game/widgets/wgt_missions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/display/transitions.h"
#include "engine/runtime/engine.h"
#include "game/adsoffers.h"
#include "game/constdata.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_text.h"
#include "game/imghelper_time.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/sfx.h"
#include "game/src/missions.h"
#include "game/toolkit_support.h"
#include "game/watchdog.h"
#include "game/widgets/window_support.h"

namespace ql {

using eng::Json;

namespace {

// Channels here run from 0 to 1, for toColor and the text colours; the buttons' set_color calls
// further down take 0 to 255 instead.
const colorList kOrange{0.9333, 0.5255, 0};
const colorList kBlue{0.2392, 0.4314, 0.7569};
const colorList kDeepBlue{0.0588, 0.4118, 0.9451};
const colorList kCream{1, 0.9882, 0.9255};
const colorList kRed{0.7608, 0.2863, 0.2667};

// Accepts null and non-objects and answers null for them, so lookups can be chained without checks
// between. The result points into the JSON passed in and is valid only as long as that value is
// not replaced.
const Json* member(const Json* j, std::string_view key) {
    if (!j || !j->is_object()) return nullptr;
    auto it = j->find(key);
    return it == j->end() ? nullptr : &*it;
}
// Integers become their decimal text, so an id or day saved as 12 compares equal to one saved as
// "12". Null, fractions, booleans, arrays and objects give an empty string.
std::string textOf(const Json* j) {
    if (!j) return {};
    if (j->is_string()) return j->get<std::string>();
    if (j->is_number_integer()) return std::to_string(j->get<long long>());
    return {};
}
// A missing or non-numeric value counts as 0, so a record without "current" simply has no progress
// yet.
double numberOf(const Json* j) { return j && j->is_number() ? j->get<double>() : 0; }

// The search goes on behind the inserted text, so a replacement that itself contains the searched
// text is not expanded again. The searched text must not be empty: it would match at each position
// and the loop would not end.
void replaceAll(std::string& s, const std::string& what, const std::string& with) {
    for (std::size_t at = s.find(what); at != std::string::npos;
         at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

}  // namespace

// The small icon for a daily reward's line, or null for a reward outside the table; dailyProgress
// then draws the amount without an icon. The transparent comparator lets a string_view be looked
// up without building a string.
const char* missionRewardIcon(std::string_view reward) {
    static const std::map<std::string, const char*, std::less<>> icons = {
        {"rubys", "int_ruby"},
        {"candys", "int_candybobs"},
        {"skipads", "int_skipads"},
        {"boost_seeker", "int_boost_seeker"},
        {"boost_hat", "int_boost_hat"},
        {"skip_time", "int_skiptime"},
        {"boost_berry", "int_sugarberry"}};
    const auto it = icons.find(reward);
    return it == icons.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- bindings

Json MissionBinding::toJson() const { return {{"slot", slot}, {"draw", draw}, {"id", id}}; }

// Reads back what toJson wrote. A missing draw comes back empty and can never match in find, since
// a stamp from drawOf holds at least the "/".
MissionBinding MissionBinding::fromJson(const Json& j) {
    MissionBinding b;
    b.slot = savedInt(member(&j, "slot"), "settings.missions slot", 0, kSavedCountMax, 0);
    b.draw = textOf(member(&j, "draw"));
    b.id = textOf(member(&j, "id"));
    return b;
}

// The stamp that tells one draw from another: the saved date and day joined by "/", so a day saved
// as 12 ends the stamp in "/12". Slot 0 reads the weekly pair. The other slots share the daily
// pair, so within one daily draw it is the slot and id that tell the missions apart.
std::string MissionBinding::drawOf(const Json& saved, int slot) {
    if (slot == 0)
        return textOf(member(&saved, "date_create_weekly_quest")) + "/" +
               textOf(member(&saved, "day_create_weekly_quest"));
    return textOf(member(&saved, "last_update_quest_date")) + "/" +
           textOf(member(&saved, "last_update_quest_day"));
}

// Returns the live record inside the saved data, so the caller can write through it. The answer is
// null when the stamp has changed, when the slot has no record or when the id there differs;
// callers must treat that as the mission being gone.
Json* MissionBinding::find(Json& saved) const {
    if (!saved.is_object() || drawOf(saved, slot) != draw) return nullptr;
    Json* rec = nullptr;
    if (slot == 0) {
        auto it = saved.find("weekly");
        if (it != saved.end()) rec = &*it;
    } else {
        // Daily slots count from 1 and the array from 0: slot 2 reads index 1, and slot 3 with two
        // saved missions finds nothing.
        auto it = saved.find("daily");
        if (it != saved.end() && it->is_array() && static_cast<int>(it->size()) >= slot)
            rec = &(*it)[static_cast<std::size_t>(slot - 1)];
    }
    if (!rec || !rec->is_object() || textOf(member(rec, "id")) != id) return nullptr;
    return rec;
}

// ---------------------------------------------------------------- neighbours

missionsApi* wgt_missions::src() const { return R().missions.get(); }

// The missions' own data rather than a copy: skipDone writes its progress through this pointer.
// Null when there is no missions object.
Json* wgt_missions::saved() const {
    missionsApi* m = src();
    return m ? m->global() : nullptr;
}

std::tm wgt_missions::now() const {
    // The device clock, as the missions themselves count days by it.
    if (eng::Engine::exists()) return eng::Engine::current().clock().localTime();
    return std::tm{};
}

// Without the text tables the last key of the path stands in for the text, so {"missions",
// "caption"} yields "caption"; an empty path yields an empty string.
std::string wgt_missions::text(std::initializer_list<std::string_view> path) const {
    if (R().constdata) return R().constdata->getText(path);
    return path.size() ? std::string(*(path.end() - 1)) : std::string();
}

void wgt_missions::event(const std::string& name, const Json& params) const {
    pushEventPlayer(name, params);
}

// The advert object is fetched on first use and kept in adverts_, which is why this const method
// casts its constness away. If none can be had the answer is false and the next call tries again.
bool wgt_missions::advertReady() const {
    auto& ads = const_cast<wgt_missions*>(this)->adverts_;
    if (!ads) ads = deviceAdsOffers();
    return ads && ads->isLoad("reward");
}

// ---------------------------------------------------------------- sums

double wgt_missions::skipAmount(double goal) { return goal >= 20 ? std::ceil(goal * 0.1) : 1; }

// Seconds left of a day taken as 24 hours: at 22:30:00 it is 86400 - 81000 = 5400, and at exactly
// midnight the full 86400. A day made longer or shorter by a clock change is not allowed for.
double wgt_missions::toMidnight(const std::tm& t) {
    return 86400.0 - (t.tm_hour * 3600.0 + t.tm_min * 60.0 + t.tm_sec);
}

std::string wgt_missions::dailyCountdown() const { return generateTextTime(toMidnight(now()), 3); }

// The difference between today's day number and that of the weekly draw. It is 0 for a draw made
// today, but also when the stored day is missing or cannot be resolved, so the countdown then
// starts from its full length.
long long wgt_missions::weeklyDaysPassed() const {
    const Json* m = saved();
    const Json* julian = member(m, "day_create_weekly_quest");
    if (!julian) return 0;
    const std::tm today = now();
    const auto day = questday::storedDay(julian, member(m, "date_create_weekly_quest"), today);
    return day ? questday::dayNumber(today) - *day : 0;
}

// Counts in days until the sixth day after the draw, then in hours to midnight. Two days passed
// shows 4 with the day suffix, six shows the hours left, and anything above six stays at 0 days.
std::string wgt_missions::weeklyCountdown() const {
    const long long passed = weeklyDaysPassed();
    if (passed == 6)
        return std::to_string(generateTimeHour(toMidnight(now()))) + text({"hour_short"});
    return std::to_string(std::max(0LL, 6 - passed)) + text({"day_short"});
}

// The header text for a daily mission. Two mission ids have placeholders in their wording, filled
// with the egg names of the types listed in the record's "condition". If an entry is absent or its
// type unknown, the placeholder is left as it is.
std::string wgt_missions::header(const Json& record) const {
    const std::string id = textOf(member(&record, "id"));
    std::string h = text({"missions", "headers", id});
    const Json* cond = member(&record, "condition");
    auto eggText = [&](std::size_t i) -> std::optional<std::string> {
        if (!cond || !cond->is_array() || cond->size() <= i || !R().constdata) return std::nullopt;
        const PokType* t = R().constdata->findPokType(textOf(&(*cond)[i]));
        if (!t) return std::nullopt;
        return text({t->egg});
    };
    // Both ids use the first placeholder, but only the pair mission has a second one, taken from
    // condition[1].
    if (id == "grow_buddys_sicher" || id == "quell_orns_pair")
        if (auto first = eggText(0)) replaceAll(h, "№1", *first);
    if (id == "quell_orns_pair")
        if (auto second = eggText(1)) replaceAll(h, "№2", *second);
    return h;
}

// ---------------------------------------------------------------- opening

void wgt_missions::open(const std::string& id, const Json& /*args*/) {
    const Json* m = saved();
    const Json* daily = member(m, "daily");
    // Daily missions are what counts as started: a weekly record alone does not open the window.
    // This returns before openId_ is set, so a refused opening leaves the earlier id in place.
    if (!daily || !daily->is_array() || daily->empty()) {
        eng::log("wgt_missions: the missions have not started");
        nothingToShow(id);
        return;
    }
    openId_ = id;
    show();
}

// Builds the window from the saved data as it is now. It can run without open before it, which is
// why "missions" stands in for an empty openId_.
void wgt_missions::show() {
    Json* m = saved();
    if (!m) {
        nothingToShow(openId_.empty() ? "missions" : openId_);
        return;
    }
    auto win = openWindow({.id = openId_.empty() ? "missions" : openId_,
                           .color = {1, 0.7294, 0},
                           .width = kWidth,
                           .height = kHeight,
                           .caption = text({"missions", "caption"})});
    // Laid out at full size; the pop-in then starts from 0.7.
    const double sx = win->xScale, sy = win->yScale;
    win->xScale = win->yScale = 1;
    // Starts the claim buttons' stagger from zero again; without this a second showing would delay
    // its first button by the count left from the last one.
    claimCount_ = 0;
    rows_.clear();
    // The window's origin is its centre, so the first row starts 100 units below the top edge at
    // -kHeight / 2.
    const double top = -kHeight / 2 + 100;
    for (int slot = 0; slot <= 3; ++slot) {
        Row row;
        row.kind = slot == 0 ? "weekly" : "daily";
        row.binding.slot = slot;
        // Stamp and record are taken from the same saved data in the same pass, so the binding
        // names exactly the draw the row shows.
        row.binding.draw = MissionBinding::drawOf(*m, slot);
        const Json* rec = slot == 0 ? member(m, "weekly") : nullptr;
        if (slot > 0) {
            const Json* daily = member(m, "daily");
            if (daily && daily->is_array() && static_cast<int>(daily->size()) >= slot)
                rec = &(*daily)[static_cast<std::size_t>(slot - 1)];
        }
        // A slot without a usable record is left out, and since y comes from the slot and not from
        // the row's place in rows_, its space stays empty and the rows below keep their positions.
        if (!rec || !rec->is_object()) continue;
        // A copy, so the row still has something to show, and to claim, after a new draw has
        // replaced the saved record.
        row.record = *rec;
        row.binding.id = textOf(member(rec, "id"));
        row.y = top + slot * kRowHeight;
        rows_.push_back(std::move(row));
    }
    // The rows are built after the list is complete, because push_back may move them in memory.
    // For the same reason the button callbacks capture a slot number and not a reference to the
    // row.
    for (auto& row : rows_) buildRow(row);

    const double bottom = kHeight / 2;
    // Decided once per showing: true means the weekly line counts hours and global_update has to
    // keep rewriting it.
    weeklyHours_ = weeklyDaysPassed() == 6;
    weeklyLine_ = tk::fontText(text({"missions", "next_weekly"}) + " " + weeklyCountdown(),
                               "res/fonts/medium_23.fnt", {1, 1, 1}, win.get());
    weeklyLine_->x = -weeklyLine_->width() / 2;
    weeklyLine_->y = bottom - 80;
    dailyLine_ = tk::fontText(text({"missions", "next_daily"}) + " " + dailyCountdown(),
                              "res/fonts/medium_23.fnt", {1, 1, 1}, win.get());
    dailyLine_->x = -dailyLine_->width() / 2;
    dailyLine_->y = bottom - 46;
    win->xScale = sx;
    win->yScale = sy;

    // A weak reference keeps the timer from holding the widget alive, and a tick after the widget
    // is gone does nothing.
    std::weak_ptr<widgetModule> self = weak_from_this();
    windowTimer(
        1000,
        [self] {
            if (auto w = std::static_pointer_cast<wgt_missions>(self.lock())) w->global_update();
        },
        0);
}

// ---------------------------------------------------------------- rows

void wgt_missions::buildRow(Row& row) {
    // Draws the row anew from row.record, both on opening and when global_update finds its goal
    // reached. The goal is looked up from the mission id, not read from the record.
    const std::string id = textOf(member(&row.record, "id"));
    const double goal = missions::getConditionFromId(row.kind, id);
    const bool reached = numberOf(member(&row.record, "current")) >= goal;
    const Json* done = member(&row.record, "complete");
    const bool complete = done && done->is_boolean() && done->get<bool>();
    // "complete" counts only once the goal is reached: with 3 of 5 the row shows progress whatever
    // the flag says, with 5 of 5 the flag decides between "done" and "claim".
    row.look = !reached ? "progress" : complete ? "done" : "claim";

    // The old group goes first, or a rebuilt row would be drawn over its former look.
    if (row.group) row.group->removeSelf();
    row.group = eng::newGroup(window_.get());
    // Moves the row's origin to the window's left edge, so the builders below measure x from 0 to
    // kWidth.
    row.group->x = -kWidth / 2;
    row.group->y = row.y;
    // These handles belong to the group just removed. An empty progress makes setProgress create a
    // text in the new group, and an empty skip makes setSkipState and skip pass the row by.
    row.progress.reset();
    row.skip.reset();
    row.claim.reset();
    if (row.kind == "weekly") {
        auto bg = eng::newRect(row.group.get(), 0, 0, kWidth, kRowHeight);
        bg->fill = toColor(kCream);
        if (row.look == "progress")
            weeklyProgress(row);
        else if (row.look == "claim")
            weeklyClaim(row);
        else
            weeklyDone(row);
    } else {
        if (row.look == "progress")
            dailyProgress(row);
        else if (row.look == "claim")
            dailyClaim(row);
        else
            dailyDone(row);
        const sheetList& sheets = win::sheetsOf(params_);
        if (auto dots = tk::ih().findInSheets("dots", sheets, 0, 0, row.group.get())) {
            dots->fill = toColor(kOrange);
            dots->x = (kWidth - dots->width()) / 2;
            // Half of the dotted line lies past the row's lower edge, which centres it on the
            // border to what follows.
            dots->y = kRowHeight - dots->height() / 2;
        }
    }
}

namespace {

using tk::placeAt;

}  // namespace

// Draws the weekly reward centred on (cx, cy): with inBackdrop for the claim look, smaller and
// with its amount under it, otherwise as the picture in the right column. A reward that is neither
// of the two named ones is looked up as a type and shown by its egg; an unknown one draws nothing.
void wgt_missions::weeklyReward(Row& row, eng::Group& g, double cx, double cy, bool inBackdrop) {
    const sheetList& sheets = win::sheetsOf(params_);
    const std::string reward = textOf(member(&row.record, "reward"));
    // Remembers how many children the group had, so the fitting at the end touches the pictures
    // added here and not the rest of the row.
    const int before = g.numChildren();
    if (reward == "more_rubys") {
        placeAt("ruby_shop_pack2", sheets, g, cx, cy, inBackdrop ? 0.8 : 1);
        if (inBackdrop) {
            auto n = tk::fontText("600", "res/fonts/bold_25.fnt", kBlue, &g);
            n->x = cx - n->width() / 2;
            n->y = cy + 30;
        }
    } else if (reward == "free_egg_1") {
        if (auto shad = placeAt("pok_shad", sheets, g, cx, cy + 30, 0.6)) {
            shad->alpha = 0.7;
            shad->blendMode = eng::BlendMode::Multiply;
        }
        placeAt("free_egg_1", sheets, g, cx, cy, 0.5);
    } else if (R().constdata) {
        if (const PokType* t = R().constdata->findPokType(reward))
            placeAt(t->egg + "_menu", sheets, g, cx, cy, 0.8);
    }
    if (!inBackdrop) {
        // Below the progress counter over it, within the right column.
        for (int i = before; i < g.numChildren(); ++i)
            win::fitWithin(*g.child(i), 100, 2 * (cy - 50));
    }
}

// Writes the counter, creating the text on the first call after a build and reusing it afterwards,
// so the one-second refresh does not pile up texts. The two alignments meet at a width of 100,
// where both put the left edge at kWidth - 131; a text of 60 is centred on kWidth - 81 and starts
// at kWidth - 111.
void wgt_missions::setProgress(Row& row) {
    const std::string id = textOf(member(&row.record, "id"));
    const double goal = missions::getConditionFromId(row.kind, id);
    const std::string t =
        missions::progressText(id, numberOf(member(&row.record, "current")), goal);
    if (row.progress) {
        row.progress->setText(t);
    } else {
        row.progress = tk::fontText(t, "res/fonts/bold_25.fnt", kOrange, row.group.get());
    }
    // Wide texts are right-aligned 31 units in, narrow ones centred over the right column.
    if (row.progress->width() > 100)
        row.progress->x = kWidth - 31 - row.progress->width();
    else
        row.progress->x = kWidth - 81 - row.progress->width() / 2;
    row.progress->y = row.kind == "weekly" ? 18 : 14;
}

void wgt_missions::weeklyProgress(Row& row) {
    const sheetList& sheets = win::sheetsOf(params_);
    eng::Group& g = *row.group;
    const std::string id = textOf(member(&row.record, "id"));
    placeAt("bubble_weekly_mission", sheets, g, 90, 62);
    placeAt(missions::getIconFromId("weekly", id), sheets, g, 90, 62);
    if (auto plate = placeAt("m_panel", sheets, g, 90, 122)) plate->fill = toColor(kRed);
    auto plan = tk::fontText(text({"missions", "plan"}), "res/fonts/bold_20.fnt", {1, 1, 1}, &g);
    plan->x = 90 - plan->width() / 2;
    plan->y = 110;

    // The weekly header is taken as it stands, without header(), so placeholders are not filled
    // here.
    auto head =
        tk::fontText(text({"missions", "headers", id}), "res/fonts/medium_25.fnt", kOrange, &g);
    head->x = 178;
    head->y = 22;
    auto line = eng::newGroup(&g);
    line->x = 178;
    line->y = 86;
    auto label =
        tk::fontText(text({"reward"}) + ":", "res/fonts/regular_20.fnt", kBlue, line.get());
    // x is where the next piece of the line starts. It moves on past the ruby only if that picture
    // was found, so a missing one leaves no gap.
    double x = label->width() + 6;
    const std::string reward = textOf(member(&row.record, "reward"));
    std::string what;
    if (reward == "more_rubys") {
        if (auto ruby = tk::ih().findInSheets("int_ruby", sheets, x, -4, line.get()))
            x += ruby->width() + 4;
        what = "600";
    } else {
        // Any weekly reward other than the rubies and the free egg is worded as "free_pips".
        what = text({"missions", reward == "free_egg_1" ? "rare_egg" : "free_pips"});
    }
    auto value = tk::fontText(what, "res/fonts/regular_20.fnt", kBlue, line.get());
    value->x = x;
    weeklyReward(row, g, kWidth - 81, 84, false);
    // A long reward line ends before the reward picture beside it.
    const double room = kWidth - 81 - 50 - 8 - line->x;
    // The room ends 8 units before the 100-unit picture column centred on kWidth - 81. The bounds
    // are in the line's own unscaled units, so the ratio is the scale itself: a line of 400 in a
    // room of 320 is drawn at 0.8.
    if (const double w = line->localBounds().xMax; w > room) line->xScale = line->yScale = room / w;
    // Must come before the header is fitted, since the header's room is measured to the counter's
    // left edge.
    setProgress(row);
    // A long header ends before the counter beside it.
    if (row.progress) {
        win::fitWithin(*head, row.progress->x - 10 - head->x, head->height());
        // Position is set again after the fitting, so the header keeps its left and top edge
        // whatever its new scale.
        head->x = 178;
        head->y = 22;
    }
}

// Adds the green claim button to the row; y is its top edge. A weekly button starts at x 178, a
// daily one ends 24 units before the right edge. The press calls claim with the slot, and the
// button is returned though still hidden.
std::shared_ptr<buttonGround> wgt_missions::claimButton(Row& row, double width, double y) {
    auto button = getButtonGround({.txt = text({"claim"}),
                                   .font = "res/fonts/medium_23.fnt",
                                   .color = {1, 1, 1},
                                   .width = width});
    button->set_color({255, 255, 255}, {0, 179, 4});
    row.group->insert(button);
    // Height is measured at full scale, before the button is shrunk for its entrance; y + h / 2
    // below depends on it.
    const double h = button->localBounds().height();
    // Centred on its point, so it grows in place.
    button->anchorChildren = true;
    button->anchorX = button->anchorY = 0.5;
    button->x = row.kind == "weekly" ? 178 + width / 2 : kWidth - 24 - width / 2;
    button->y = y + h / 2;
    const int slot = row.binding.slot;
    std::weak_ptr<widgetModule> self = weak_from_this();
    row.claimPress =
        newButtonFromElement({.btn = button, .onRelease = [self, slot](auto&) {
                                  if (auto w = std::static_pointer_cast<wgt_missions>(self.lock()))
                                      w->claim(slot);
                              }});
    // Hidden at 0.2, then popping in one after another.
    button->isVisible = false;
    button->xScale = button->yScale = 0.2;
    // The first button waits 0 ms, the second 320, the third 640. The count runs on while the
    // window is open, so a row that becomes claimable later takes the next delay in line.
    const double delay = claimCount_ * 320.0;
    ++claimCount_;
    std::weak_ptr<buttonGround> weak = button;
    windowTimer(delay, [weak] {
        // The button may have gone before its turn, through a closed window or a rebuilt row, so
        // it is checked both for being alive and for still being on display.
        auto btn = weak.lock();
        if (!btn || btn->removed()) return;
        btn->isVisible = true;
        // Without an engine there are no transitions to run, so the button gets its final size at
        // once instead of staying at 0.2.
        if (eng::Engine::exists())
            eng::Engine::current().transitions().to(
                btn,
                {.time = 240, .easing = eng::easing::outBack, .props = {.xScale = 1, .yScale = 1}});
        else
            btn->xScale = btn->yScale = 1;
    });
    row.claim = button;
    return button;
}

void wgt_missions::weeklyClaim(Row& row) {
    const sheetList& sheets = win::sheetsOf(params_);
    eng::Group& g = *row.group;
    if (auto bg = placeAt("ruby_shop_item_bg", sheets, g, 90, 62))
        bg->fill = toColor({0.9412, 0.8745, 0.8118});
    weeklyReward(row, g, 90, 56, true);
    if (auto plate = placeAt("m_panel", sheets, g, 90, 122)) plate->fill = toColor(kRed);
    auto plan = tk::fontText(text({"missions", "plan"}), "res/fonts/bold_20.fnt", {1, 1, 1}, &g);
    plan->x = 90 - plan->width() / 2;
    plan->y = 110;
    auto head = tk::fontText(text({"missions", "completed_weekly"}), "res/fonts/medium_25.fnt",
                             kOrange, &g);
    head->x = 178;
    // A height above 40 is taken as a header of two lines: it starts a little higher, at 18, and
    // pushes the button from 68 down to 78.
    const bool twoLines = head->height() > 40;
    head->y = twoLines ? 18 : 22;
    claimButton(row, 280, twoLines ? 78 : 68);
}

// A finished row has no counter and no button, so the handles stay empty and global_update skips
// it.
void wgt_missions::weeklyDone(Row& row) {
    const sheetList& sheets = win::sheetsOf(params_);
    eng::Group& g = *row.group;
    placeAt("bubble_weekly_mission", sheets, g, 90, 62);
    placeAt("m_null_quest", sheets, g, 90, 62);
    if (auto plate = placeAt("m_panel", sheets, g, 90, 122)) plate->fill = toColor(kRed);
    auto plan = tk::fontText(text({"missions", "plan"}), "res/fonts/bold_20.fnt", {1, 1, 1}, &g);
    plan->x = 90 - plan->width() / 2;
    plan->y = 110;
    auto later =
        tk::fontText(text({"missions", "comelater"}), "res/fonts/medium_23.fnt", kOrange, &g);
    later->x = 178;
    later->y = (kRowHeight - later->height()) / 2;
}

void wgt_missions::dailyProgress(Row& row) {
    const sheetList& sheets = win::sheetsOf(params_);
    eng::Group& g = *row.group;
    const std::string id = textOf(member(&row.record, "id"));
    placeAt("ruby_shop_item_bg", sheets, g, 90, 72);
    std::string icon = missions::getIconFromId("daily", id);
    // A "custom" icon depends on the mission's condition. A list names types, and the first one's
    // egg picture is used; a plain text is itself the picture's name. An unknown type leaves the
    // name empty.
    const bool custom = icon == "custom";
    if (custom) {
        const Json* cond = member(&row.record, "condition");
        if (cond && cond->is_array() && !cond->empty() && R().constdata) {
            const PokType* t = R().constdata->findPokType(textOf(&(*cond)[0]));
            icon = t ? t->egg + "_menu" : "";
        } else {
            icon = textOf(cond);
        }
    }
    if (auto img = placeAt(icon, sheets, g, 90, 72); img && custom) img->alpha = 0.4;

    // The header wraps before the progress count over the skip button (two lines stand above
    // the reward line; a longer wording is drawn smaller to fit).
    constexpr double kHeadRoom = kWidth - 81 - 50 - 10 - 178;
    // The skip button below starts at kWidth - 131, so a header starting at 178 and limited to
    // kHeadRoom ends 10 units before it.
    auto head = tk::ih().getFontTextRect({.txt = header(row.record),
                                          .font = "res/fonts/medium_23.fnt",
                                          .group = &g,
                                          .width = kHeadRoom});
    head->x = 178;
    head->y = 14;
    // With its top at 14 and at most 72 units of height, the header ends at 86, clear of the
    // reward line at 96.
    win::fitWithin(*head, kHeadRoom, 72);
    auto line = eng::newGroup(&g);
    line->x = 178;
    line->y = 96;
    auto label =
        tk::fontText(text({"reward"}) + ":", "res/fonts/regular_20.fnt", {1, 1, 1}, line.get());
    double x = label->width() + 6;
    const std::string reward = textOf(member(&row.record, "reward"));
    if (const char* icon = missionRewardIcon(reward))
        if (auto ic = tk::ih().findInSheets(icon, sheets, x, -4, line.get())) x += ic->width() + 4;
    missionsApi* m = src();
    auto amount = tk::fontText(m ? m->getDailyReward(reward) : "", "res/fonts/regular_20.fnt",
                               {1, 1, 1}, line.get());
    amount->x = x;

    // The advert skip: the play icon with the step (or "NO ADS") under it, on one button.
    auto content = eng::newGroup();
    row.skipIcon = tk::ih().findInSheets("playicon", sheets, 0, 0, content.get());
    if (row.skipIcon) {
        row.skipIcon->xScale = row.skipIcon->yScale = 0.75;
        // width() does not include the scale, hence the 0.75 again: an icon 40 wide is drawn 30
        // wide and starts at -15 to be centred on 0.
        row.skipIcon->x = -row.skipIcon->width() * 0.75 / 2;
    }
    // The "+0" is just a start value; setSkipState below replaces it with the real step or "NO
    // ADS" and centres it anew.
    row.skipText = tk::fontText("+0", "res/fonts/bold_20.fnt", {1, 1, 1}, content.get());
    row.skipText->x = -row.skipText->width() / 2;
    row.skipText->y = row.skipIcon ? row.skipIcon->height() * 0.75 : 0;
    auto button = getButtonGround({.content = content, .width = 100});
    g.insert(button);
    button->x = kWidth - 81 - 50;
    button->y = 44;
    row.skip = button;
    const int slot = row.binding.slot;
    std::weak_ptr<widgetModule> self = weak_from_this();
    row.skipPress =
        newButtonFromElement({.btn = button, .onRelease = [self, slot](auto&) {
                                  if (auto w = std::static_pointer_cast<wgt_missions>(self.lock()))
                                      w->skip(slot);
                              }});
    // Needs the button, its text and its press handler in place, so it comes after all three are
    // stored in the row.
    setSkipState(row);
    setProgress(row);
}

// Sets colours, wording and clickability from whether an advert is loaded now, and runs again on
// each refresh while the row counts progress. Only daily rows have a skip button, hence the fixed
// "daily". The step is a tenth of the goal rounded up from 20 on, otherwise 1: a goal of 35 shows
// "+4", a goal of 5 shows "+1".
void wgt_missions::setSkipState(Row& row) {
    if (!row.skip) return;
    const std::string id = textOf(member(&row.record, "id"));
    const double amount = skipAmount(missions::getConditionFromId("daily", id));
    const bool ready = advertReady();
    if (ready) {
        if (row.skipIcon) row.skipIcon->fill = toColor({1, 1, 1});
        row.skip->set_color({255, 255, 255}, {0, 179, 4});
        row.skipText->setText("+" + std::to_string(static_cast<long long>(amount)));
        row.skipText->setColor({1, 1, 1});
    } else {
        if (row.skipIcon) row.skipIcon->fill = toColor(kOrange);
        row.skip->set_color({238, 134, 0}, {255, 186, 0});
        row.skipText->setText("NO ADS");
        row.skipText->setColor(kOrange);
    }
    // With no advert ready the press is off, and skip also checks this flag and answers false.
    if (row.skipPress) row.skipPress->disableClick = !ready;
    // Centred under the icon, so the content stays centred on the button.
    row.skipText->x = -row.skipText->width() / 2;
}

void wgt_missions::dailyClaim(Row& row) {
    const sheetList& sheets = win::sheetsOf(params_);
    eng::Group& g = *row.group;
    placeAt("ruby_shop_item_bg", sheets, g, 90, 72);
    const std::string reward = textOf(member(&row.record, "reward"));
    static const std::map<std::string, std::string, std::less<>> big = {
        {"rubys", "rubbig"},
        {"candys", "quest_bobsicon"},
        {"skipads", "ic_skipads_mini"},
        {"boost_seeker", "boost_seeker_mini"},
        {"boost_hat", "boost_hat_mini"},
        {"skip_time", "ic_skiptime_mini"},
        {"boost_berry", "sugarberry_icon"}};
    // A reward outside the table gets no picture, but its amount below is still written.
    if (auto it = big.find(reward); it != big.end()) placeAt(it->second, sheets, g, 90, 62);
    missionsApi* m = src();
    auto amount =
        tk::fontText(m ? m->getDailyReward(reward) : "", "res/fonts/bold_25.fnt", kDeepBlue, &g);
    amount->x = 90 - amount->width() / 2;
    amount->y = 104;
    auto head = tk::fontText(text({"missions", "completed_daily"}), "res/fonts/medium_25.fnt",
                             {1, 1, 1}, &g);
    head->x = 178;
    constexpr double kClaimWidth = 150;
    // The header ends 10 units before the claim button: a longer wording is drawn smaller to
    // fit rather than running under it.
    const double room = kWidth - 24 - kClaimWidth - 10 - head->x;
    // For a room of 300, a header 400 wide is scaled to 0.75. Its height shrinks too, which is why
    // the centring below multiplies height() by the scale.
    if (head->width() > room) head->xScale = head->yScale = room / head->width();
    head->y = (kRowHeight - head->height() * head->yScale) / 2;
    claimButton(row, kClaimWidth, (kRowHeight - 60) / 2);
}

void wgt_missions::dailyDone(Row& row) {
    const sheetList& sheets = win::sheetsOf(params_);
    eng::Group& g = *row.group;
    placeAt("ruby_shop_item_bg", sheets, g, 90, 72);
    if (auto icon = placeAt("m_null_quest", sheets, g, 90, 72)) icon->fill = toColor(kOrange);
    auto later =
        tk::fontText(text({"missions", "comelater"}), "res/fonts/medium_23.fnt", {1, 1, 1}, &g);
    later->x = 178;
    later->y = (kRowHeight - later->height()) / 2;
}

// ---------------------------------------------------------------- actions

bool wgt_missions::skip(int slot) {
    // Starts an advert for the daily mission in this slot. The answer is true once the advert was
    // asked for, not when progress is credited; that happens in skipDone after the advert was
    // watched. A closed window, a row in another look, a weekly row or a disabled button gives
    // false.
    if (!open_) return false;
    for (auto& row : rows_) {
        if (row.binding.slot != slot || row.look != "progress" || !row.skip) continue;
        if (row.skipPress && row.skipPress->disableClick) return false;
        // Blocks further presses until setSkipState next sets the flag.
        if (row.skipPress) row.skipPress->disableClick = true;
        const double amount = skipAmount(missions::getConditionFromId("daily", row.binding.id));
        // Copied by value together with the amount: rows_ may be rebuilt or emptied while the
        // advert runs, so the callback must not refer to the row.
        MissionBinding binding = row.binding;
        std::weak_ptr<widgetModule> self = weak_from_this();
        auto done = [self, binding, amount](bool watched) {
            if (!watched) return;  // nothing is added; the refresh sets the button again
            if (auto w = std::static_pointer_cast<wgt_missions>(self.lock()))
                w->skipDone(binding, amount);
        };
        if (!adverts_) adverts_ = deviceAdsOffers();
        win::playSound("open");
        R().analyticsLog.logEvent("ads_quest_complete", {{"content_type", ""}});
        R().designAnalytics.logDesign({{"eventId", "ADS:quest:complete"}});
        if (adverts_) adverts_->showReward("quest Complete", std::move(done));
        return true;
    }
    return false;
}

// Credits a watched advert to the saved record. It can run after the window was closed: the
// progress is still written, and open_ guards just the redraw.
void wgt_missions::skipDone(const MissionBinding& binding, double amount) {
    Json* m = saved();
    // The record the skip was started on; after a new draw it is gone and nothing is credited.
    Json* rec = m ? binding.find(*m) : nullptr;
    if (!rec) {
        eng::log("wgt_missions: the mission of the advert skip was replaced by a new draw");
        if (open_) global_update();
        return;
    }
    // Starts from the saved count rather than the row's copy, so progress made during the advert
    // is kept: pressed at 10, now at 12, a step of 4 gives 16. The sum is not cut off at the goal.
    const double before = numberOf(member(rec, "current"));
    event("quest: showads " + binding.id,
          {{"be_count", before},
           {"current_count", before + amount},
           {"need", missions::getConditionFromId("daily", binding.id)},
           {"reward", textOf(member(rec, "reward"))}});
    (*rec)["current"] = before + amount;
    // The refresh reads the new count and, if the goal is now reached, turns the row into its
    // claim look at once.
    if (open_) global_update();
}

// Closes the window and queues the "cograt_mission" widget with the record, its kind and its
// binding. Nothing is paid out or marked complete in this method.
bool wgt_missions::claim(int slot) {
    if (!open_) return false;
    for (auto& row : rows_) {
        if (row.binding.slot != slot || row.look != "claim") continue;
        if (row.claimPress && row.claimPress->disableClick) return false;
        // Turned off before anything else happens, so a second release on the same button is
        // refused by the check above.
        if (row.claimPress) row.claimPress->disableClick = true;
        // The record as the row shows it: the saved one while it is still the current draw.
        Json record = row.record;
        // If a new draw has replaced the mission, the row's own copy is passed on, so the claim is
        // for what the player saw on the row.
        if (Json* m = saved())
            if (Json* live = row.binding.find(*m)) record = *live;
        const std::string kind = row.kind == "weekly" ? "plan" : "intention";
        // Taken before closeWindow, because closed() empties rows_; after that call the row
        // reference must not be used, so only the local copies appear below.
        const MissionBinding binding = row.binding;
        closeWindow();
        if (kind == "plan") event("quest: claimreward " + binding.id, nullptr);
        if (auto* queue = reach(R().watchdog))
            queue->appendStart(controlwidget::entry(
                "cograt_mission",
                {{"record", record}, {"kind", kind}, {"binding", binding.toJson()}}));
        return true;
    }
    return false;
}

// Runs each second and after an advert skip. Rows in the claim or done look are left alone, so a
// claim button is not rebuilt and does not pop in again.
void wgt_missions::global_update() {
    if (!open_) return;
    Json* m = saved();
    // A tick can arrive during the pop-in. The window is set to full size while texts are measured
    // and rows laid out, then gets back the scale it had at that moment.
    const double sx = window_ ? window_->xScale : 1, sy = window_ ? window_->yScale : 1;
    if (window_) window_->xScale = window_->yScale = 1;
    for (auto& row : rows_) {
        if (row.look != "progress") continue;
        // When the binding no longer matches, the row keeps its last copy and does not switch to
        // the new draw's mission.
        if (m)
            if (Json* live = row.binding.find(*m)) row.record = *live;
        const double goal = missions::getConditionFromId(row.kind, row.binding.id);
        // Reaching the goal changes the whole look, so the row is built anew; below it, updating
        // the counter and the skip button is enough.
        if (numberOf(member(&row.record, "current")) >= goal) {
            buildRow(row);
        } else {
            setProgress(row);
            setSkipState(row);
        }
    }
    if (window_) {
        window_->xScale = sx;
        window_->yScale = sy;
    }
    if (dailyLine_) dailyLine_->setText(text({"missions", "next_daily"}) + " " + dailyCountdown());
    // The day form changes only with a new day, which the next opening shows.
    if (weeklyLine_ && weeklyHours_)
        weeklyLine_->setText(text({"missions", "next_weekly"}) + " " + weeklyCountdown());
}

// Lets go of the rows and countdown texts of the closed window. show() fills them again, and skip,
// claim and global_update check open_ before touching them.
void wgt_missions::closed() {
    rows_.clear();
    weeklyLine_.reset();
    dailyLine_.reset();
}

}  // namespace ql
