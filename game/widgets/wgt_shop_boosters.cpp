// The shop's boosters tab: seeds, counted and timed boosters and the candy exchange, for rubies.
// Every purchase goes to the booster controller as the signal "booster" with the catalogue row.
#include <algorithm>
#include <cmath>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/controlslots.h"
#include "game/imghelper.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/toolkit_support.h"
#include "game/widgets/wgt_shop.h"

namespace ql {

namespace {

using json = nlohmann::json;
using cc = currencyconvertor;

// Height of the visible scroll area. The lowest useful content offset is kViewH minus
// contentHeight_, a formula moveNumber and moveBot both rely on, so the scroll view and those two
// must keep sharing this constant.
constexpr double kViewH = 755;

// Optional fields that are unset leave no key in the record instead of a null, so a reader has to
// test for presence. The reward is whatever the catalogue row holds at the moment of the call.
json rowRecord(const BoosterRow& b) {
    json r = {{"name", b.name},
              {"type", b.type},
              {"icon_shop", b.icon_shop},
              {"marketprice", b.marketprice},
              {"product", b.product}};
    if (b.icon_game) r["icon_game"] = *b.icon_game;
    if (b.count) r["count"] = *b.count;
    if (b.hour) r["hour"] = *b.hour;
    if (b.reward) r["reward"] = *b.reward;
    if (b.descript) r["descript"] = {{"icon", b.descript->icon}, {"count", b.descript->count}};
    return r;
}

// Without constdata the raw row name stands in for the text. Whether a time suffix follows is
// decided by the English entry alone, while the suffix itself comes from getText; a "time" text
// present only in another language is therefore not appended.
std::string header(const BoosterRow& b) {
    if (!R().constdata) return b.name;
    const json* e = R().constdata->textEntry({b.name});
    std::string h = R().constdata->getText({b.name}, "header");
    const json* lang = tolerant::member(e, "en");
    if (tolerant::member(lang, "time")) h += R().constdata->getText({b.name}, "time");
    return h;
}

}  // namespace

// Lays the rows out from the top with a running offset and ends by giving the scroll view its
// height. A row's index is its position both in the catalogue and in rows, and buy depends on that
// match. The panel must already be held by a shared_ptr and have shop set, because both are used
// here.
void shopBoostersPanel::build() {
    y = 85;
    scroll = eng::newScrollView(this, {.width = 550,
                                       .height = kViewH,
                                       .horizontalScrollDisabled = true,
                                       .isBounceEnabled = true});
    rows.clear();
    if (!R().constdata) return;
    auto& list = R().constdata->booster;
    // Without a registry a temporary controlwidget, given the window's sheets, makes the buttons.
    // It dies when build returns, so w must not be captured by a button callback.
    controlwidget* reg = shop->params().parent;
    controlwidget own;
    if (!reg) own.sheets = shop->params().sheets;
    controlwidget& w = reg ? *reg : own;
    double top = 0;
    // The panel owns the rows and through them the buttons, so a strong pointer in the release
    // callback would form a cycle and keep the panel alive for good.
    std::weak_ptr<shopBoostersPanel> wp =
        std::static_pointer_cast<shopBoostersPanel>(shared_from_this());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const BoosterRow& b = list[i];
        auto row = std::make_shared<shopBoosterRow>();
        row->index = i;
        row->name = b.name;
        scroll->insert(row);
        // With rows 120 high the first spans 15 to 135 and the second starts at 160. The gap of 25
        // holds the dotted separator, placed 12 below the row's content.
        top += i == 0 ? 15 : 25;
        row->top = top;
        row->y = top;
        auto bubble = shop->createBubbleWithIcon({.icon = b.icon_shop, .group = row.get()});
        bubble.group->x = 35;
        row->picture = bubble.group;
        const double picH = bubble.bg ? bubble.bg->height() : 120;
        const double picW = bubble.bg ? bubble.bg->width() : 120;
        if (b.descript) {
            if (auto badge = shop->frame("circle_60", bubble.group.get())) {
                badge->fill = tk::rgb255(125, 5, 155);
                badge->name = "badge";
                // On the picture's top right, inside its width: past it the badge would touch
                // the row's name, which stands 8 units right of the picture.
                badge->x = picW - badge->width() - 4;
                badge->y = -badge->height() * 0.3;
                auto n = tk::fontText(std::to_string(b.descript->count), "res/fonts/bold_20.fnt",
                                      {1, 1, 1}, bubble.group.get());
                n->x = badge->x + badge->width() / 2 - n->width() / 2;
                n->y = badge->y + badge->height() / 2 - n->height() / 2;
            }
        }
        // The text block, 8 units right of the picture, centred on its height.
        auto block = eng::newGroup(row.get());
        row->title = tk::fontText(header(b), "res/fonts/medium_25.fnt", {1, 1, 1}, block.get());
        row->title->name = "title";
        // Wrapped short of the buy button.
        auto body = tk::ih().getFontTextRect({.txt = R().constdata->getText({b.name}, "body"),
                                              .font = "res/fonts/regular_23.fnt",
                                              .group = block.get(),
                                              .width = 265});
        body->y = row->title->height() + 4;
        const double lineY = body->y + body->height() + 10;
        if (b.type == "onTime") {
            // Created empty and filled by checkPrice. It stays null for every other type, which is
            // why checkPrice tests the pointer as well as the type.
            row->timeLine = tk::fontText("", "res/fonts/medium_25.fnt", {1, 1, 1}, block.get());
            row->timeLine->name = "time";
            row->timeLine->y = lineY;
        } else if (b.descript) {
            auto ic = shop->frame(b.descript->icon, block.get());
            auto x = tk::fontText("x" + std::to_string(b.descript->count),
                                  "res/fonts/medium_25.fnt", {1, 1, 1}, block.get());
            // The icon and its count centred on one line that starts below the body.
            const double lh = std::max(x->height(), ic ? ic->height() : 0.0);
            x->y = lineY + (lh - x->height()) / 2;
            if (ic) {
                ic->y = lineY + (lh - ic->height()) / 2;
                x->x = ic->width() + 4;
            }
        }
        // Measured only after all the texts and the icon are in the block, since the row height
        // and the centring below derive from it.
        const eng::Bounds bb = block->localBounds();
        block->x = 35 + picW + 8;
        // The row is as high as the taller of the picture and the text; both centred on it.
        const double textH = bb.empty() ? 0 : bb.height();
        const double h = std::max(picH, textH);
        // Subtracting yMin makes the visible top of the text count, not the group's origin. With a
        // picture of 120 and a text of 80 starting at 0, h is 120, the block sits at 20 and the
        // picture at 0; with a text of 150 the block sits at 0 and the picture at 15.
        block->y = (h - textH) / 2 - (bb.empty() ? 0 : bb.yMin);
        bubble.group->y = (h - picH) / 2;
        row->buy = w.createBtnWithIcon({.icon = "rub",
                                        .count = std::to_string(b.marketprice),
                                        .scale = 0.8,
                                        .width = 100,
                                        .color1 = {0, 92, 232},
                                        .color2 = {0, 92, 232},
                                        .group = row.get()});
        newButtonFromElement({.btn = row->buy, .onRelease = [wp, i](const eng::TouchEvent&) {
                                  if (auto p = wp.lock()) p->buy(i);
                              }});
        // Right edge at 515, centred on the picture's height.
        if (const eng::Bounds btn = row->buy->localTransform().mapBounds(row->buy->localBounds());
            !btn.empty()) {
            // Moved by the difference between wanted and measured edge, in row coordinates with
            // the button's scale included, so it holds wherever the button's own origin lies. A
            // right edge measured at 480 shifts it by 35.
            row->buy->x += 515 - btn.xMax;
            row->buy->y += h / 2 - (btn.yMin + btn.yMax) / 2;
        }
        row->buy->name = "buy";
        if (i + 1 < list.size())
            if (auto dots = shop->frame("dots", row.get())) {
                dots->fill = tk::rgb255(241, 113, 0);
                dots->x = 275 - dots->width() / 2;
                dots->y = h + 12;
            }
        row->bottom = top + h;
        top = row->bottom;
        rows.push_back(row);
    }
    // The extra 60 leaves room under the last row. The scroll methods calculate with this value,
    // so it has to follow any change in the row layout.
    contentHeight_ = top + 60;
    scroll->setScrollHeight(contentHeight_);
}

// The exchange row shows its header followed by the shortened reward, without the time suffix.
// Until checkPrice has set a reward it falls back to the plain header.
void shopBoostersPanel::writeTitle(shopBoosterRow& row) {
    if (!R().constdata || row.index >= R().constdata->booster.size()) return;
    const BoosterRow& b = R().constdata->booster[row.index];
    std::string t = header(b);
    if (b.product == "exchange" && b.reward)
        t = R().constdata->getText({b.name}, "header") + " " + cc::createShort(*b.reward);
    row.title->setText(t);
}

void shopBoostersPanel::reWrite() {
    for (auto& r : rows) {
        // Forgetting the shown reward makes the checkPrice call below write the exchange title
        // again, even when the amount has not changed.
        r->shownReward.clear();
        writeTitle(*r);
    }
    checkPrice();
}

void shopBoostersPanel::checkPrice() {
    if (!R().constdata) return;
    auto& list = R().constdata->booster;
    for (auto& row : rows) {
        if (row->index >= list.size()) continue;
        BoosterRow& b = list[row->index];
        if (b.type == "onTime" && row->timeLine)
            row->timeLine->setText(shop->boosterTime(b.product));
        if (b.product == "exchange") {
            constdata& cd = *R().constdata;
            // The amount is stored in the shared catalogue row, not just displayed: buy passes
            // that same row on, so the player gets the figure of the latest refresh. At a
            // difficulty level of 1.5 the base reward is multiplied by 30.
            b.reward =
                cc::mult_str_to_num(cd.getReward(), 20.0 * cd.difficulty_level_from_progress);
            if (*b.reward != row->shownReward) {
                row->shownReward = *b.reward;
                writeTitle(*row);
            }
        }
    }
}

// All refusals come before the first change, so false means nothing was spent or sent. A balance
// equal to the price is enough: 50 rubies buy a row priced 50, 49 do not.
bool shopBoostersPanel::buy(std::size_t index) {
    auto& money = R().controlmoney;
    if (!money || !R().constdata || index >= R().constdata->booster.size()) return false;
    const BoosterRow& b = R().constdata->booster[index];
    if (money->rubies < b.marketprice) return false;
    money->sub_rubies(b.marketprice);
    shop->bounceRuby();
    // The booster controller may save the inventory at once (a timed booster's new end): the
    // ruby spend must be in it, or a crash right after would give the price back.
    shop->copyBalances();
    if (auto* slots = reach(R().controlslots)) slots->call("booster", rowRecord(b));
    shop->tutorialEvent({{"type", "purjase"}});
    if (b.descript && index < rows.size()) popCount(*rows[index], b.descript->count);
    shop->sound("purchase");
    pushEventPlayer("shop: purchase booster " + b.product);
    R().designAnalytics.logDesign({{"eventId", "Spend:ruby:" + b.product}});
    R().analyticsLog.logEvent("buy_booster_" + b.product, {{"content_type", ""}});
    return true;
}

// The children are centred on the group's origin, so the group scales about its middle. Without a
// running engine there are no transitions to animate or remove it, hence the early return.
void shopBoostersPanel::popCount(shopBoosterRow& row, int count) {
    if (!row.picture || !eng::Engine::exists()) return;
    auto g = eng::newGroup(&row);
    g->name = "pop";
    auto c = shop->frame("circle150", g.get());
    if (c) {
        c->xScale = c->yScale = 0.75;
        c->x = -c->width() * 0.75 / 2;
        c->y = -c->height() * 0.75 / 2;
    }
    auto t = tk::fontText("+" + std::to_string(count), "res/fonts/bold_35.fnt",
                          {0, 100 / 255.0, 224 / 255.0}, g.get());
    t->x = -t->width() / 2;
    t->y = -t->height() / 2;
    const eng::Bounds pb = row.picture->localBounds();
    // The fallback of 60 is half the 120 that build assumes for a picture without a background.
    g->x = row.picture->x + (pb.empty() ? 60 : (pb.xMin + pb.xMax) / 2) - 6;
    g->y = row.picture->y + (pb.empty() ? 60 : (pb.yMin + pb.yMax) / 2);
    g->xScale = g->yScale = 0.1;
    auto& tr = eng::Engine::current().transitions();
    eng::TransitionParams grow;
    grow.time = 100;
    grow.props.xScale = 1;
    grow.props.yScale = 1;
    tr.to(g, grow);
    eng::TransitionParams shrink;
    shrink.time = 100;
    // Both transitions are started together, so the bubble grows until 100 ms, stays until 1100
    // and has shrunk by 1200. The completion callback then removes it; otherwise each purchase
    // would leave another group in the row.
    shrink.delay = 1100;
    shrink.props.xScale = 0.1;
    shrink.props.yScale = 0.1;
    shrink.onComplete = [](eng::DisplayObject* o) {
        if (o) o->removeSelf();
    };
    tr.to(g, shrink);
}

// Scrolls to the top in a time proportional to the distance. With a content height of 1700 the
// span is 1000: an offset of -500 takes 300 ms, -1000 takes 600 and 0 takes none. An overscroll
// past the top would give a negative time, which is clamped to 0.
void shopBoostersPanel::tellall() {
    if (!scroll) return;
    const double y = scroll->getContentPosition().y;
    const double C = contentHeight_;
    const double span = C - 700;
    const double t = span != 0 ? 600 * (1 - std::abs((C - 700 + y) / span)) : 0;
    scroll->scrollToPosition({.y = 0, .time = std::max(0.0, t)});
}

// Takes a 1-based row number. The first three rows go to the top and the last three to the bottom,
// the top winning in a short list. A middle row lands 40% down the view: a row top of 800 gives
// 302 - 800 = -498.
void shopBoostersPanel::moveNumber(int n) {
    if (!scroll) return;
    const int count = int(rows.size());
    double to = 0;
    if (n >= 1 && n <= 3) {
        to = 0;
    } else if (n > count - 3) {
        to = -contentHeight_ + kViewH;
    } else if (n >= 1) {
        to = -rows[std::size_t(n - 1)]->top + 0.4 * kViewH;
    }
    scroll->scrollToPosition({.y = std::min(0.0, to), .time = 600});
}

void shopBoostersPanel::moveBot() {
    if (!scroll) return;
    // Content shorter than the view would give a positive offset and a gap above the first row, so
    // it is capped at 0. A height of 1000 gives -245.
    scroll->scrollToPosition({.y = std::min(0.0, -contentHeight_ + kViewH), .time = 1});
}

}  // namespace ql
