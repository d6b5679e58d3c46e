/*
 * Builds the window for one calendar day, animates that day's tile to its received look, and pays
 * the reward when the claim button is released. init() prepares the run's day list, open() checks
 * the day and show() lays out seven tiles: the five days of the row and two specials. A timer
 * started by show() then plays the animation, which ends by setting ready_, and claim() does
 * nothing until then. The tile drawing and the payment read the same days_ entry, so show() must
 * have run for a day before grant() pays it.
 */
#include "game/widgets/wgt_dailyreward.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/io/commit.h"
#include "engine/runtime/engine.h"
#include "game/artifacts.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/controlquest.h"
#include "game/controlslots.h"
#include "game/currencyconvertor.h"
#include "game/dailyrule.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_text.h"
#include "game/inventory.h"
#include "game/pushcontrol.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/seedling.h"
#include "game/smart_finger.h"
#include "game/toolkit_support.h"
#include "game/widgets/wgt_shop_grants.h"
#include "game/widgets/wgt_shop_items.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

// Window coordinates are centred on 0, so the top edge is at -386 and the bottom edge at 386;
// show() places everything from these.
constexpr double kWidth = 550, kHeight = 772;
const colorList kRed{0.902, 0.071, 0.247};
const colorList kGreen{0, 0.639, 0};
// Shared by buildTile(), which draws a received tile at once, and playReceived(), which animates
// one, so both end with equally dimmed captions and icon.
constexpr double kReceivedAlpha = 0.68;
const std::string kSmallFont = "res/fonts/bold_25.fnt";
const std::string kBigFont = "res/fonts/bold_30.fnt";
// The height a card's caption may take: two lines of the cards' fonts at 0.6 of their size.
constexpr double kBand = 48;
// The width a received card's one-word label may take: its longest wordings keep clear of the
// white rim the card then shows.
constexpr double kReceivedRoom = 0.7;

using tk::centreAt;
using win::sheetsOf;
using win::text;

// With no object or no engine, `done` runs at once instead of being dropped. playReceived() chains
// its steps through `done`, so a tile with missing pictures still reaches the end of the chain and
// the claim button still becomes usable.
void tween(const eng::ObjectPtr& o, double ms, eng::TweenProps props, double delay = 0,
           std::function<void()> done = nullptr) {
    if (!o || !eng::Engine::exists()) {
        if (done) done();
        return;
    }
    eng::TransitionParams p;
    p.time = ms;
    p.delay = delay;
    p.props = props;
    if (done) p.onComplete = [done = std::move(done)](eng::DisplayObject*) { done(); };
    eng::Engine::current().transitions().to(o, p);
}

// Text that does not start with a number, or a number too large for int, counts as 0. That matters
// for candy days, whose count is rewritten with a computed amount: grant() calls this for every
// type, and an exception here would stop the payment.
int countOf(const DailyDay& d) {
    try {
        return std::stoi(d.count);
    } catch (const std::exception&) {
        return 0;
    }
}

// The least share of its font a card's caption is drawn at on one line; a longer wording is
// wrapped at its words instead, so it stays readable.
constexpr double kLeastShare = 0.7;

// A card's caption in `font`, fitted within maxW of the card, in a band that starts at `edge`
// and grows by `dir` (1: down from the card's top, -1: up from its bottom): one line 28 high when
// it reads there, else lines centred on each other in a taller band.
std::shared_ptr<FontText> cardCaption(const std::string& s, const std::string& font, eng::Group* g,
                                      double maxW, double edge, double dir) {
    auto t = tk::fontText(s, font, {1, 1, 1});
    const eng::Bounds b = t->localBounds();
    double band = 28;
    // With maxW 108, a caption wider than about 154 would need less than 0.7 of its font to fit on
    // one line, so it is wrapped if it has a space to break at. A single long word stays on one
    // line and is just fitted smaller.
    if (!b.empty() && b.width() * kLeastShare > maxW && s.find(' ') != std::string::npos) {
        // The first wrap width is the larger of maxW / 0.7 and half the text: for maxW 108, a text
        // 200 wide starts at about 154 and one 400 wide at 200. It then grows by 8 until the words
        // need no more than two lines.
        const FontFace& f = tk::ih().appendNewFont(font);
        // Two lines, as even as the words allow.
        for (double wrap = std::max(maxW / kLeastShare, b.width() / 2);; wrap += 8) {
            t = eng::make<FontText>(nullptr, s, f.file, f.size, wrap, eng::TextAlign::Center);
            if (t->lines().size() <= 2) break;
        }
        // The wrapped text is a new object made without a colour, so white is set again. The
        // one-line version it replaces was never put in the group.
        t->setColor({1, 1, 1});
        band = kBand;
    }
    g->insert(t);
    // The edge stays fixed and the band grows towards the card's middle. On a card 150 high the
    // top edge is -67, so a 28 band is centred at -53 and a 48 band at -43.
    centreAt(t, 0, edge + dir * band / 2);
    win::fitWithin(*t, maxW, band);
    return t;
}

// The height left for a card's picture between its captions' bands.
double pictureRoom(double h, const FontText* top, const FontText* bottom) {
    // The picture is centred on the card, so the taller caption's band is kept free on both sides.
    // For a height of 150, captions up to 28 high leave 70, and one 48 high leaves 150 - 2 * 60 =
    // 30. A null caption is skipped.
    double band = 28;
    for (const FontText* t : {top, bottom})
        if (t) band = std::max(band, t->contentBounds().height());
    return std::min(h - 80, h - 2 * (12 + band));
}

// The inventory holds `item`.
bool owned(const std::string& item) {
    // Without an inventory nothing counts as owned.
    return R().inventory && R().inventory->getItemValue(item) != nullptr;
}

}  // namespace

// Fields run day, type, icon, count, name, reward, and the meaning of count depends on the type:
// hours for a booster, a 1-based row of the free clothes for "addShmot", and for "egg_xp" a
// percentage that is used only in the caption. The 10000 of the candy days is a placeholder that
// show() replaces before drawing the tile.
const std::vector<DailyDay>& wgt_dailyreward::table() {
    static const std::vector<DailyDay> days = {
        {1, "addbobs", "bobsicon", "10000", "", ""},
        {2, "rub", "rub", "25", "", ""},
        {3, "seed", "dr_icon_seed", "6", "", ""},
        {4, "resources", "resurses_all", "2", "", ""},
        {5, "booster", "booster_5_icon", "2", "autopovar", ""},
        {6, "addbobs", "bobsicon", "10000", "", ""},
        {7, "booster", "booster_2_icon", "2", "superfinder", ""},
        {8, "egg_xp", "dr_icon_exp_egg", "25", "", ""},
        {9, "rub", "ruby_shop_pack2", "50", "", ""},
        {10, "addShmot", "cloth_free_1_menu", "1", "", ""},
        {11, "addbobs", "bobsicon", "10000", "", ""},
        {12, "resources", "resurses_all", "2", "", ""},
        {13, "booster", "booster_5_icon", "2", "autopovar", ""},
        {14, "rub", "ruby_shop_pack3", "100", "", ""},
        {15, "addShmot", "cloth_free_2_menu", "2", "", ""},
    };
    return days;
}

void wgt_dailyreward::init(const widgetParams& params) {
    widgetModule::init(params);
    // A copy, because the swaps below and the candy amounts set in show() change entries, while
    // the table is one static list shared by all callers.
    days_ = table();
    // A free cloth the player already holds gives way to a booster for this run.
    auto ownedRow = [this](int row) {
        const auto& rows = catalogue().freeclothes;
        if (row < 1 || static_cast<size_t>(row) > rows.size()) return false;
        return owned(rows[static_cast<size_t>(row) - 1].name);
    };
    // Indexes are the day minus one: days_[9] is day 10 and days_[14] is day 15. The rows 1 and 2
    // tested here must match the counts those two days carry in the table.
    if (ownedRow(1)) days_[9] = {10, "booster", "booster_5_icon", "2", "autopovar", ""};
    if (ownedRow(2)) days_[14] = {15, "booster", "booster_2_icon", "2", "superfinder", ""};
}

void wgt_dailyreward::open(const std::string& id, const eng::Json& args) {
    openId_ = id;
    const int day = savedInt(args, "day", "daily reward day", 0, kSavedCountMax, 0);
    const bool claimable = eng::getBool(args, "claimable").value_or(false);
    // show() indexes days_ from the day without a check of its own. Day 16 would give row 4 and
    // index 15, past the fifteen entries, and day 0 would give row 0 and a negative index.
    if (day < 1 || day > dailyrule::kDays) {
        eng::log("daily: no calendar day " + std::to_string(day) + " to show");
        nothingToShow(id);
        return;
    }
    show(day, claimable);
}

std::string wgt_dailyreward::amountText(const DailyDay& d, bool big) const {
    // The big card names its reward instead of giving an amount, for a booster or a cloth. Other
    // types fall through to the short forms, so day 5's "rub"-style amounts keep their plus sign
    // there too.
    if (big) {
        if (d.type == "booster") {
            const char* row = d.name == "superfinder" ? "booster4" : "booster3";
            return R().constdata ? R().constdata->getText({row}, "header") : std::string(row);
        }
        if (d.type == "addShmot") return text({"properties", "cloth_free_" + d.count});
    }
    // A small card shows no amount for a booster; buildTile() handles the empty string.
    if (d.type == "booster") return "";
    if (d.type == "egg_xp") return "+" + d.count + "%";
    return "+" + currencyconvertor::createShort(d.count);
}

// `kind` picks the art: 1 for the four small cards, 2 for the row's big fifth card, 3 for a
// special, which comes with a null `d`. t.day, t.received and t.group must be set before the call.
// The red and green backgrounds lie on the same spot and green starts transparent, so changing to
// the received look is a matter of fading one into the other.
void wgt_dailyreward::buildTile(Tile& t, const DailyDay* d, int kind) {
    const sheetList& sheets = sheetsOf(params_);
    auto& ih = tk::ih();
    const std::string k = std::to_string(kind);
    t.red = ih.findInSheets("daily_rect_" + k, sheets, 0, 0, t.group.get());
    t.green = ih.findInSheets("daily_rect_" + k, sheets, 0, 0, t.group.get());
    t.border = ih.findInSheets("daily_border_" + k, sheets, 0, 0, t.group.get());
    t.tick = ih.findInSheets("btn_ok_shop2", sheets, 0, 0, t.group.get());
    for (auto* o : {&t.red, &t.green, &t.border}) centreAt(*o, 0, 0);
    // The fallback sizes, 150 here and 120 for the width, keep the layout working when the card's
    // picture is not found.
    double h = t.red ? t.red->height() : 150;
    if (t.red) t.red->fill = toColor(kRed);
    if (t.green) {
        t.green->fill = toColor(kGreen);
        t.green->alpha = 0;
    }
    if (t.border) t.border->isVisible = false;
    const double w = t.red ? t.red->width() : 120;
    if (t.tick) {
        // Over the icon, clear of the day's label and amount.
        centreAt(t.tick, 0, 0);
        win::fitWithin(*t.tick, w * 0.6, h * 0.4);
        t.tick->isVisible = false;
    }
    // The glows are created after the card's pictures, so each is inserted again at index 0 rather
    // than left on top of them.
    if (kind == 2) {
        for (const char* glow : {"effect_daily2", "effect_daily1"})
            if (auto g = ih.findInSheets(glow, sheets, 0, 0, t.group.get())) {
                centreAt(g, 0, 0);
                g->alpha = std::string(glow) == "effect_daily2" ? 0.9 : 0.6;
                if (std::string(glow) == "effect_daily1") g->blendMode = eng::BlendMode::Add;
                t.group->insert(0, g);
            }
    }
    const std::string& font = kind == 1 ? kSmallFont : kBigFont;
    if (d) {
        // Label, icon and amount stay inside the cell, one above the other; a caption of two
        // lines takes a taller band from the icon.
        const std::string label =
            text({"dailereward", "day1"}) + std::to_string(d->day) + text({"dailereward", "day2"});
        const std::string amount =
            t.received ? text({"dailereward", "received"}) : amountText(*d, kind == 2);
        t.label = cardCaption(label, font, t.group.get(), w - 12, -h / 2 + 8, 1);
        // A space stands in for an empty amount so that t.amount always exists for a day card; it
        // is used for the picture's room and then hidden below.
        t.amount = cardCaption(amount.empty() ? " " : amount, font, t.group.get(),
                               t.received ? w * kReceivedRoom : w - 12, h / 2 - 10, -1);
        t.icon = ih.findInSheets(d->icon, sheets, 0, 0, t.group.get());
        if (t.icon) {
            win::fitWithin(*t.icon, w - 16, pictureRoom(h, t.label.get(), t.amount.get()));
            centreAt(t.icon, 0, 0);
        }
        if (amount.empty()) t.amount->isVisible = false;
    } else {
        // A special: the mystery icon until it is received or due today.
        const bool ten = t.day == 10;
        // Relies on show() having stored day_ before it builds tiles. On day 10 the day-10 special
        // is already revealed though not yet received, while the day-15 one stays a mystery unless
        // it was received earlier.
        const bool shown = t.received || day_ == t.day;
        const std::string caption = !shown ? text({"dailereward", "special"})
                                    : ten  ? text({"free_egg_2"})
                                           : text({"dailereward", "beet_faster"});
        t.label = cardCaption(caption, kSmallFont, t.group.get(), w - 12, -h / 2 + 8, 1);
        if (shown) {
            t.icon =
                ih.findInSheets(ten ? "free_egg_2_mini" : "daily15", sheets, 0, 0, t.group.get());
            centreAt(t.icon, 0, 8);
            if (t.icon) win::fitWithin(*t.icon, w - 16, pictureRoom(h, t.label.get(), nullptr));
        } else {
            // Both pictures go in one group that becomes t.icon, so the tint, scale and later fade
            // apply to them together.
            auto mystery = eng::newGroup(t.group.get());
            if (auto tap = ih.findInSheets("h_tap", sheets, 0, 0, mystery.get()))
                centreAt(tap, 0, 0);
            if (auto q = ih.findInSheets("m_null_quest", sheets, 0, 0, mystery.get()))
                centreAt(q, 0, 0);
            mystery->fill = toColor(kRed);
            mystery->xScale = mystery->yScale = 0.8;
            mystery->y = 8;
            t.icon = mystery;
        }
    }
    // Sets directly the end state that playReceived() reaches by animation; a change to one look
    // needs the same change in the other. A special has no amount, hence the null check in the
    // loop.
    if (t.received) {
        if (t.red) t.red->isVisible = false;
        if (t.green) t.green->alpha = 1;
        if (t.border) t.border->isVisible = true;
        if (t.tick) {
            t.tick->isVisible = true;
            t.group->insert(t.tick);  // on top
        }
        for (const eng::ObjectPtr& o : {eng::ObjectPtr(t.label), eng::ObjectPtr(t.amount), t.icon})
            if (o) o->alpha = kReceivedAlpha;
    }
}

void wgt_dailyreward::show(int day, bool claimable) {
    day_ = day;
    claimable_ = claimable;
    // The object is reused between openings, so the flags and the due special of the last one are
    // cleared before anything is drawn or a timer starts.
    ready_ = false;
    popped_ = false;
    claimed_ = false;
    specialDue_.reset();
    closeButton_ = !claimable;
    auto win = openWindow({.id = openId_.empty() ? "daily" : openId_,
                           .color = {0, 156 / 255.0, 207 / 255.0},
                           .width = kWidth,
                           .height = kHeight,
                           .caption = text({"dailereward", "header"}),
                           .closeButton = !claimable});
    // The window's own scale is set aside while its contents are measured and placed, and put back
    // once the layout is done.
    const double sx = win->xScale;
    win->xScale = win->yScale = 1;
    const double top = -kHeight / 2;

    auto desc = tk::fontText(text({"dailereward", "description"}), "res/fonts/medium_25.fnt",
                             {1, 1, 1}, win.get());
    // A longer wording is drawn smaller to stay 20 units inside the window.
    if (desc->width() > kWidth - 40) desc->xScale = desc->yScale = (kWidth - 40) / desc->width();
    centreAt(desc, 0, top + 95);

    // Day 7 gives row 2, place 2; day 10 gives row 2, place 5; day 11 gives row 3, place 1.
    const int row = (day + 4) / 5;
    const int place = day % 5 == 0 ? 5 : day % 5;
    tiles_.clear();
    const bool eggOwned = owned("free_egg_2");
    const bool megaDone = eng::getBool(gameSettings(), kMegaFlag).value_or(false);
    std::optional<std::string> hybrid;
    if (auto* cd = reach(R().constdata)) hybrid = cd->getHybridReward();
    for (int p = 1; p <= 5; ++p) {
        DailyDay& d = days_[static_cast<size_t>((row - 1) * 5 + p - 1)];
        if (d.icon == "bobsicon" && p < 5) {
            // The candy days follow the player's progress at every opening.
            const std::string five =
                hybrid ? currencyconvertor::mult_str_to_num(*hybrid, 5) : std::string("0");
            d.count = five;
            d.reward = five;
        }
        Tile t;
        t.day = d.day;
        // A due day is still open, so only earlier places are marked. For day 8, place 3, a
        // claimable window marks places 1 and 2, and one already claimed marks 1 to 3.
        t.received = claimable ? p < place : p <= place;
        t.group = eng::newGroup(win.get());
        const bool big = p == 5;
        buildTile(t, &d, big ? 2 : 1);
        if (big) {
            t.group->x = -120;
            t.group->y = top + 480;
        } else {
            // The four small cards are centred at x -205, -68, 69 and 206.
            t.group->x = -kWidth / 2 + 70 + (p - 1) * 137;
            t.group->y = top + 250;
        }
        tiles_.push_back(std::move(t));
    }
    for (int special : {10, 15}) {
        Tile t;
        t.day = special;
        t.special = true;
        t.received = special == 10 ? eggOwned : megaDone;
        t.group = eng::newGroup(win.get());
        buildTile(t, nullptr, 3);
        t.group->xScale = t.group->yScale = 0.8;
        t.group->x = 150;
        t.group->y = top + (special == 10 ? 418 : 575);
        tiles_.push_back(std::move(t));
    }

    claimBtn_ =
        getButtonGround({.txt = text({"getBonus"}), .font = "res/fonts/bold_35.fnt", .width = 300});
    win->insert(claimBtn_);
    centreAt(claimBtn_, 0, kHeight / 2 - 58);
    // The button is drawn in both cases, but for a day that is not due it is inert, as claim()
    // returns at once when claimable_ is false.
    if (claimable) {
        claimBtn_->set_color({255, 255, 255}, {0, 92, 232});
    } else {
        claimBtn_->set_color({230, 18, 63}, {255, 47, 91});
        if (claimBtn_->text) claimBtn_->text->setColor(kRed);
    }
    // The button and the timers hold weak references, so they do not keep the window object alive
    // and do nothing if it is gone. shared_from_this() requires the object to be owned by a
    // shared_ptr.
    std::weak_ptr<wgt_dailyreward> self =
        std::static_pointer_cast<wgt_dailyreward>(shared_from_this());
    claimPress_ = newButtonFromElement({.btn = claimBtn_, .onRelease = [self](const auto&) {
                                            if (auto w = self.lock()) w->claim();
                                        }});
    win->xScale = win->yScale = sx;

    windowTimer(500, [self] {
        auto w = self.lock();
        if (!w) return;
        w->popped_ = true;
        if (!w->claimable_) return;
        Tile* today = nullptr;
        Tile* special = nullptr;
        for (auto& t : w->tiles_) {
            if (!t.special && t.day == w->day_) today = &t;
            if (t.special && t.day == w->day_ && !t.received) special = &t;
        }
        if (special) {
            // Set now rather than when the special's animation starts. Today's tile takes about
            // 270 ms to finish, less than the 300 ms delay below, so a quick claim can come before
            // the special has moved and must still pay it.
            w->specialDue_ = w->day_;
            // Carries the day instead of the Tile pointer, because closed() may have emptied
            // tiles_ before this timer fires; the tile is looked up again.
            w->windowTimer(300, [self, d = w->day_] {
                auto ww = self.lock();
                if (!ww) return;
                for (auto& t : ww->tiles_)
                    if (t.special && t.day == d) ww->playReceived(t, nullptr);
            });
        }
        if (today)
            w->playReceived(*today, [self] {
                if (auto ww = self.lock()) ww->ready_ = true;
            });
        else
            w->ready_ = true;
    });
}

// Runs in three steps: the colours cross-fade while the card swells, then the tick appears and
// swells as the card shrinks back, then the tick settles and `done` is called. The callbacks
// capture copies of the object pointers, not the Tile, which may be destroyed by closed() while
// they are still running.
void wgt_dailyreward::playReceived(Tile& t, const std::function<void()>& done) {
    t.received = true;
    if (t.border) t.border->isVisible = true;
    tween(t.green, 100, {.alpha = 1});
    tween(t.red, 100, {.xScale = 1.1, .yScale = 1.1, .alpha = 0});
    for (const eng::ObjectPtr& o : {eng::ObjectPtr(t.label), t.icon})
        tween(o, 100, {.alpha = kReceivedAlpha});
    if (t.tick) t.group->insert(t.tick);
    eng::ObjectPtr tick = t.tick, amount = t.amount, part = t.green;
    tween(part, 100, {.xScale = 1.1, .yScale = 1.1}, 0, [part, tick, amount, done] {
        if (tick) tick->isVisible = true;
        tween(amount, 70, {.alpha = kReceivedAlpha});
        tween(part, 70, {.xScale = 1, .yScale = 1});
        // Around the tick's own size (fitted to its cell).
        const double k = tick ? tick->xScale : 1;
        // A tick fitted to scale 0.5 swells to 0.55 and returns to 0.5; animating to a plain 1
        // would make it outgrow its card.
        tween(tick, 100, {.xScale = 1.1 * k, .yScale = 1.1 * k}, 0,
              [tick, done, k] { tween(tick, 70, {.xScale = k, .yScale = k}, 0, done); });
    });
}

// Checks again that the special is unpaid, although show() only marks one as due when its tile is
// not yet received. Any day other than 10 takes the day-15 path, so callers should pass just 10 or
// 15.
void wgt_dailyreward::paySpecial(int day) {
    if (day == 10) {
        if (owned("free_egg_2")) return;
        giveDailyEggs();
        return;
    }
    eng::Json& s = gameSettings();
    if (eng::getBool(s, kMegaFlag).value_or(false)) return;  // paid once ever
    s[kMegaFlag] = true;
    if (auto* slots = reach(R().controlslots))
        slots->call("booster", {{"product", "superfinder"}, {"hour", kMegaHours}});
    else
        eng::log("daily: no booster controller for the day-15 special");
}

// Does not look at what the player owns; paySpecial() does that first, and another caller would
// need the same test.
void wgt_dailyreward::giveDailyEggs() {
    shopGrants* shop = grants();
    if (!shop) {
        eng::log("daily: no shop to give the daily eggs");
        return;
    }
    for (const EggRow& row : catalogue().eggs) {
        if (!row.daily) continue;
        shop->open({.name = row.name});
        shop->append({.name = row.name, .button = row.button, .count = 3});
    }
}

void wgt_dailyreward::giveFreeCloth(int row) {
    shopItemGrants* shop = itemGrants();
    const auto& rows = catalogue().freeclothes;
    // An unreadable count arrives as 0 from countOf() and is refused here, as is a row beyond the
    // catalogue. Row 2 reads rows[1].
    if (!shop || row < 1 || static_cast<size_t>(row) > rows.size()) {
        eng::log("daily: no shop or no free cloth row " + std::to_string(row) +
                 "; the cloth is not given");
        return;
    }
    const ClothRow& cloth = rows[static_cast<size_t>(row) - 1];
    ItemButton button = cloth.button;
    shop->purjase(cloth.name, "cloth", button);
}

// Chooses the payment by type. Candy days pay the reward string and ignore n; a booster day passes
// n as its hours. A new type in the table needs a branch here, otherwise it is logged and pays
// nothing.
void wgt_dailyreward::grant(const DailyDay& d) {
    auto missing = [&](const char* what) {
        eng::log(std::string("daily: no ") + what + " to pay day " + std::to_string(d.day));
    };
    const int n = countOf(d);
    if (d.type == "addbobs") {
        if (auto* slots = reach(R().controlslots))
            slots->call("booster", {{"product", "exchange"}, {"reward", d.reward}});
        else
            missing("booster controller");
    } else if (d.type == "rub") {
        if (auto* money = reach(R().controlmoney)) money->add_rubies(n);
    } else if (d.type == "booster") {
        if (auto* slots = reach(R().controlslots))
            slots->call("booster", {{"product", d.name}, {"hour", n}});
        else
            missing("booster controller");
    } else if (d.type == "egg_xp") {
        if (auto* quest = reach(R().controlquest)) quest->appendEtherDailyReward();
    } else if (d.type == "seed") {
        if (auto* seeds = reach(R().seedling)) seeds->append_seedlings(n);
    } else if (d.type == "resources") {
        if (auto* a = reach(R().artifacts))
            a->appendAllElements(n);
        else
            eng::log("daily: no artifacts in this build; the elements are not given");
    } else if (d.type == "addShmot") {
        giveFreeCloth(n);
    } else {
        missing(("handler for \"" + d.type + "\"").c_str());
    }
}

void wgt_dailyreward::claim() {
    // ready_ holds the claim back until today's tile has finished its animation, and claimed_ is
    // set before any payment so that a second release of the button cannot pay again.
    if (!isOpen() || !claimable_ || !ready_ || claimed_) return;
    claimed_ = true;
    if (specialDue_) paySpecial(*specialDue_);
    grant(days_[static_cast<size_t>(day_ - 1)]);
    R().analyticsLog.logEvent("dailyReward_day_" + std::to_string(day_), {{"content_type", ""}});
    dailyrule::claim(gameSettings()["dailyreward"], deviceLocalTime());
    eng::killPoint("claim:daily");
    // Calls closeWindow() directly, since close() refuses while the day is claimable.
    closeWindow();
    if (auto* push = reach(R().pushcontrol)) push->show_alert_after_daylireward();
}

void wgt_dailyreward::close() {
    if (claimable_) return;  // a due day is only left by claiming it
    closeWindow();
}

void wgt_dailyreward::closed() {
    // Drops the references to the window's contents; the next show() builds them anew.
    tiles_.clear();
    claimBtn_.reset();
    claimPress_.reset();
    if (auto* hints = reach(R().smart_finger)) hints->controller();
}

}  // namespace ql
