/*
 * Shows one buddy kind with its level, income and picture, and sells level-ups for candy or
 * rubies. show() derives income_ and price_ from the stored level and builds the window; a
 * purchase checks the balance, pays and calls levelUp(), which raises the stored level, doubles
 * income_ and redraws. Amounts are strings handled by the currency helper, and price_ is kept at
 * 12000 times income_. The picture keeps itself moving: each finished idle calls nextIdle(), which
 * starts another. On closing, an optional callback is queued to run afterwards.
 */
#include "game/widgets/wgt_historybuddy.h"

#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "game/buddy/spawnbuddy.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_layout.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/toolkit_support.h"
#include "game/widgets/wgt_shop.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

using cc = currencyconvertor;

constexpr double kWidth = 550, kHeight = 930;
// Positions are measured from the window's centre with y growing downwards, so the top edge is at
// -465 and the bottom edge at 465.
constexpr double kTop = -kHeight / 2;
// The order matters to nextIdle(): the first two are the everyday idles, the last two turn up only
// in a rare draw.
constexpr const char* kIdles[] = {"idle_1", "idle_3", "idle_4", "idle_5"};

using win::text;

// An icon, a number and a unit in one line, centred on x = 0.
std::shared_ptr<eng::Group> incomeLine(const sheetList& sheets, eng::Group* parent,
                                       const std::string& lead, const std::string& amount,
                                       std::shared_ptr<FontText>& amountText) {
    // Parts are laid out left to right from x = 0, with x as the running cursor; centreLine() then
    // shifts the whole group. amountText is handed back so that redraw() can change the number
    // later.
    auto g = eng::newGroup(parent);
    double x = 0;
    if (!lead.empty()) {
        auto t = tk::fontText(lead, "res/fonts/medium_30.fnt", {1, 1, 1}, g.get());
        x = t->width() + 10;
    }
    auto icon = tk::ih().findInSheets("bobsicon", sheets, 0, 0, g.get());
    if (icon) {
        icon->x = x;
        x += icon->width() + 8;
    }
    amountText = tk::fontText(amount, "res/fonts/bold_35.fnt", {1, 1, 1}, g.get());
    amountText->x = x;
    auto unit =
        tk::fontText(text({"bold12", "min"}), "res/fonts/medium_30.fnt", {1, 1, 1}, g.get());
    unit->x = x + amountText->width() + 8;
    if (icon) icon->y = amountText->height() / 2 - icon->height() / 2;
    return g;
}

// Centres by the drawn bounds, wherever the group's own origin lies: bounds from 0 to 200 give x =
// -100. The y given is where the top edge lands. An empty group has no usable bounds and stays
// put.
void centreLine(eng::Group& line, double y) {
    const eng::Bounds b = line.localBounds();
    if (b.empty()) return;
    line.x = -(b.xMin + b.xMax) / 2;
    line.y = y - b.yMin;
}

}  // namespace

// ---------------------------------------------------------------- neighbours

int wgt_historybuddy::storedLevel() const {
    // A level that is missing, not a number or below 1 reads as 1, and a fraction is cut off, so
    // 2.7 gives 2. The loop in show() can therefore count on at least level 1.
    const eng::Json* levels = tolerant::member(&std::as_const(gameSettings()), "levels_egg");
    const double l = tolerant::number(tolerant::member(levels, kind_), 1);
    return l >= 1 ? int(l) : 1;
}

// ---------------------------------------------------------------- opening

void wgt_historybuddy::open(const std::string& id, const eng::Json& args) {
    // A missing name and an unknown kind end the same way: logged, and the queue id passed to
    // nothingToShow() instead of a window being opened.
    const auto name = tolerant::text(tolerant::member(&args, "name"));
    if (!name || !R().constdata || !R().constdata->findPokType(*name)) {
        eng::log("wgt_historybuddy: no buddy kind to show");
        nothingToShow(id);
        return;
    }
    show(*name);
}

void wgt_historybuddy::show(const std::string& name, std::function<void()> widget) {
    // Checked again here because show() can be called directly, without open().
    const PokType* t = R().constdata ? R().constdata->findPokType(name) : nullptr;
    if (!t) {
        eng::log("wgt_historybuddy: no buddy kind \"" + eng::printable(name) + "\"");
        nothingToShow("history");
        return;
    }
    kind_ = name;
    // Kept until closed(), which queues it once the window is gone.
    back_ = std::move(widget);
    level_ = storedLevel();
    income_ = t->candy_to_min;
    // Each level above the first doubles the base income: a base of 5 at level 4 goes 5, 10, 20,
    // 40. The price of the next level is then 40 x 12000 = 480000.
    for (int i = 1; i < level_; ++i) income_ = cc::mult_str_to_str(income_, "2");
    cc::setnumber(price_, cc::mult_str_to_str(income_, "12000"));

    const sheetList& sheets = win::sheetsOf(params_);
    auto w = openWindow({.id = "history",
                         .color = {0.318, 0.294, 0.667},
                         .width = kWidth,
                         .height = kHeight,
                         .caption = text({t->egg})});

    // The level: "lvl." and the star with the number on it.
    auto lvl = eng::newGroup(w.get());
    auto lvlCaption = tk::fontText("lvl.", "res/fonts/bold_35.fnt", {1, 1, 1}, lvl.get());
    auto star = tk::ih().findInSheets("star_menu", sheets, 0, 0, lvl.get());
    levelText_ =
        tk::fontText(std::to_string(level_), "res/fonts/bold_25.fnt", {1, 1, 1}, lvl.get());
    if (star) {
        star->x = lvlCaption->width() + 8;
        star->y = lvlCaption->height() / 2 - star->height() / 2;
    }
    // The number on the star (beside the caption without one), not over the caption.
    const double numX = star ? star->x + star->width() / 2 : lvlCaption->width() + 8 + 20;
    levelText_->x = numX - levelText_->width() / 2;
    levelText_->y = lvlCaption->height() / 2 - levelText_->height() / 2;
    centreLine(*lvl, kTop + 80);

    // The picture in its bubble.
    auto holder = eng::newGroup(w.get());
    holder->y = kTop + 300;
    if (auto circle = tk::ih().findInSheets("circle", sheets, 0, 0, holder.get())) {
        circle->x = -circle->width() / 2;
        circle->y = -circle->height() / 2;
    }
    if (auto bubble = tk::ih().findInSheets("rew_bubble", sheets, 0, 0, holder.get())) {
        bubble->x = -bubble->width() / 2;
        bubble->y = -bubble->height() / 2;
    }
    if (R().ih && params_.sheets) {
        // The mixes go in before the animation is started from the same data. Both loops walk one
        // array, so comparing the pointers is enough to skip an idle paired with itself, leaving
        // 12 ordered pairs.
        const auto data = R().ih->getAnimationData("res/animations/persons/" + t->path + "/3.json");
        // The same blend between idles as the buddies on the meadow use.
        if (data && data->state_json)
            for (const char* from : kIdles)
                for (const char* to : kIdles)
                    if (from != to) data->state_json->setMix(from, to, 0.4f);
        AnimParams p;
        p.group = holder.get();
        p.sheet_list = params_.sheets;
        p.animation = "idle_5";
        p.skin = "default";
        p.offscreen = true;
        p.y = 60;
        p.create_image_callback = undressedBuddyImages();
        // The animation is held by this window, so a strong reference in its callback would form a
        // cycle and keep both alive.
        std::weak_ptr<widgetModule> self = weak_from_this();
        p.onComplete = [self](int, int) {
            if (auto m = std::static_pointer_cast<wgt_historybuddy>(self.lock())) m->nextIdle();
        };
        // A picture that cannot be made is logged and the window opens without it; nextIdle() does
        // nothing while anim_ is empty.
        try {
            anim_ = R().ih->setAnimationFromData(data, p);
        } catch (const std::exception& e) {
            eng::log(std::string("wgt_historybuddy: no picture: ") + e.what());
        }
        idle_ = "idle_5";
        counter_ = randomBetween(8, 16);
    }

    incomeLine_ = incomeLine(sheets, w.get(), "", cc::createShort(income_), incomeText_);
    centreLine(*incomeLine_, kTop + 470);

    // The text is looked up in the player's language, then in English, and stays empty if neither
    // exists or the kind has no entry.
    const eng::Json* desc = nullptr;
    if (R().constdata)
        desc = tolerant::member(
            tolerant::member(&std::as_const(R().constdata->buddytext), "Descriptions"), kind_);
    std::string description;
    if (desc) {
        const auto lang = tolerant::text(tolerant::member(&std::as_const(gameSettings()), "lang"));
        auto s = tolerant::text(tolerant::member(desc, lang.value_or("en")));
        if (!s) s = tolerant::text(tolerant::member(desc, "en"));
        description = s.value_or("");
    }
    auto d = tk::ih().getFontTextRect({.txt = description,
                                       .font = "res/fonts/medium_25.fnt",
                                       .group = w.get(),
                                       .width = 460,
                                       .align = eng::TextAlign::Center});
    // Half of the 460 text width, which centres the block on the window.
    d->x = -230;
    d->y = kTop + 530;

    // The increase shown is the current income itself, because a level doubles it: going from 40
    // to 80 adds 40.
    increaseLine_ =
        incomeLine(sheets, w.get(), text({"increaseby"}), cc::createShort(income_), increaseText_);
    centreLine(*increaseLine_, kHeight / 2 - 210);

    // The buttons.
    controlwidget own;
    // Stands in for the button factory when the window has no parent; it is needed only while the
    // two buttons are made.
    own.sheets = params_.sheets;
    controlwidget& reg = params_.parent ? *params_.parent : own;
    candyBtn_ = reg.createBtnWithIcon({.icon = "bobsicon",
                                       .count = price_.short_,
                                       .width = 220,
                                       .color1 = {255, 255, 255},
                                       .color2 = {0, 139, 46},
                                       .group = w.get()});
    rubyBtn_ = reg.createBtnWithIcon({.icon = "rub",
                                      .count = std::to_string(kRubyPrice),
                                      .width = 220,
                                      .color1 = {255, 255, 255},
                                      .color2 = {32, 114, 206},
                                      .group = w.get()});
    std::weak_ptr<widgetModule> self = weak_from_this();
    newButtonFromElement({.btn = candyBtn_, .onRelease = [self](const eng::TouchEvent&) {
                              if (auto m = std::static_pointer_cast<wgt_historybuddy>(self.lock()))
                                  m->buyForCandy();
                          }});
    newButtonFromElement({.btn = rubyBtn_, .onRelease = [self](const eng::TouchEvent&) {
                              if (auto m = std::static_pointer_cast<wgt_historybuddy>(self.lock()))
                                  m->buyForRuby();
                          }});
    // Each button is moved by its drawn edges, since its origin need not be a corner. The left
    // edges land at -245 and 25 and the bottoms at 425; at a width of 220 the pair spans -245 to
    // 245, with a gap of 50 in the middle.
    for (auto [b, left] : {std::pair{candyBtn_, -245.0}, std::pair{rubyBtn_, 25.0}}) {
        const eng::Bounds bb = b->localTransform().mapBounds(b->localBounds());
        b->x += left - bb.xMin;
        b->y += kHeight / 2 - 40 - bb.yMax;
    }
    paintCandy(false);
}

// ---------------------------------------------------------------- the picture

void wgt_historybuddy::nextIdle() {
    // A counter of 8 allows nine everyday picks, falling to -1, and the tenth call draws from all
    // four idles. If that draw gives idle_1 or idle_3 the counter stays negative, so the next call
    // is a rare draw again; idle_4 or idle_5 resets it to 8..16.
    if (!anim_ || !anim_->state) return;
    const bool rare = counter_ < 0;
    const int pick = rare ? randomBetween(1, 4) : randomBetween(1, 2);
    idle_ = kIdles[pick - 1];
    if (idle_ == "idle_4" || idle_ == "idle_5")
        counter_ = randomBetween(8, 16);
    else
        --counter_;
    // Played without looping, so that it completes and its callback asks for the next idle.
    anim_->state->setAnimationByName(0, idle_, false);
}

// ---------------------------------------------------------------- levelling up

bool wgt_historybuddy::buyForCandy() {
    auto& money = R().controlmoney;
    // The balance is compared here again instead of trusting candyOn_, which is refreshed only
    // when the button is painted.
    if (!open_ || !money || !cc::isThereMore_cc(money->candybobs, price_)) return false;
    win::playSound("purchase");
    // Paid before levelUp(), which overwrites price_ with the next level's price and repaints the
    // button from the remaining balance.
    money->sub_bobs(price_.full);
    levelUp();
    return true;
}

bool wgt_historybuddy::buyForRuby() {
    auto& money = R().controlmoney;
    // A balance equal to the price is enough. The ruby price is the same at every level, unlike
    // the candy price.
    if (!open_ || !money || money->rubies < kRubyPrice) return false;
    win::playSound("purchase");
    money->sub_rubies(kRubyPrice);
    levelUp();
    return true;
}

void wgt_historybuddy::levelUp() {
    // With the shop's egg panel present the level goes through its update(); otherwise it is
    // written directly to the game data. Only one of the two runs, so a purchase is not counted
    // twice.
    if (auto shop = params_.parent ? params_.parent->get<wgt_shop>("store") : nullptr;
        shop && shop->eggsPanel) {
        shop->eggsPanel->update(kind_, 1);
    } else if (R().constdata) {
        R().constdata->appendLevelEgg(kind_, 1);
    }
    // The level is read back from the settings, while the income takes one more doubling. The two
    // agree with what show() would compute as long as a purchase raises the stored level by
    // exactly one.
    level_ = storedLevel();
    income_ = cc::mult_str_to_str(income_, "2");
    cc::setnumber(price_, cc::mult_str_to_str(income_, "12000"));
    redraw(true);
}

void wgt_historybuddy::redraw(bool afterLevelUp) {
    if (levelText_) levelText_->setText(std::to_string(level_));
    const std::string shortB = cc::createShort(income_);
    if (incomeText_) incomeText_->setText(shortB);
    if (increaseText_) increaseText_->setText(shortB);
    // A new number changes the width of the line, so both lines are centred again after their
    // texts are set.
    if (incomeLine_) centreLine(*incomeLine_, kTop + 470);
    if (increaseLine_) centreLine(*increaseLine_, kHeight / 2 - 210);
    if (candyBtn_) candyBtn_->setValue(price_.short_);
    paintCandy(afterLevelUp);
}

void wgt_historybuddy::paintCandy(bool afterLevelUp) {
    if (!candyBtn_) return;
    auto& money = R().controlmoney;
    candyOn_ = money && cc::isThereMore_cc(money->candybobs, price_);
    if (candyOn_) {
        if (candyBtn_->ground) candyBtn_->ground->set_color({255, 255, 255}, {0, 139, 46});
        if (candyBtn_->price) {
            candyBtn_->price->setColor({1, 1, 1});
            candyBtn_->price->alpha = 1;
        }
    } else {
        if (candyBtn_->ground) candyBtn_->ground->set_color({58, 52, 148}, {91, 84, 192});
        // The price text is dimmed only after a purchase; on opening, an unaffordable price
        // changes the ground colours alone. The affordable branch restores the text's colour and
        // alpha.
        if (afterLevelUp && candyBtn_->price) {
            candyBtn_->price->setColor({0.227, 0.204, 0.580});
            candyBtn_->price->alpha = 0.6;
        }
    }
}

// ---------------------------------------------------------------- closing

void wgt_historybuddy::closed() {
    // The frame listener is reached through anim_, so it has to be removed before the pointer is
    // dropped.
    if (anim_) enterframe_remove(anim_->update_animations.lock());
    anim_.reset();
    candyBtn_.reset();
    rubyBtn_.reset();
    if (back_ && R().watchdog) {
        // Moved out and cleared first, so a second closed() cannot queue it again. The queued
        // entry owns its copy and does not refer to this window, which may be gone by the time it
        // runs.
        auto back = std::move(back_);
        back_ = {};
        R().watchdog->appendStart({"shop", [back] { back(); }});
    }
}

}  // namespace ql
