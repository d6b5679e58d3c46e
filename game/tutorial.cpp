/*
 * Puts tutorial texts on a hint board and moves a pointing hand to match. A hint operation records
 * itself for replay, asks `showText` for a key, and may then set the hand's layer and a tap or
 * drag path. `showText` looks the key up in the table and hands the text to `generaeteGroupText`,
 * whose timer leads to `showAdvise`; that sets the timer for `hideAdvise`, which brings out the
 * help button and runs the end callback. `idtext` and `lang` record the text the board took last,
 * so repeats are dropped. `init` must run first: it supplies board, hand and icons.
 */
#include "game/tutorial.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/buddy/spawnbuddy.h"
#include "game/constdata.h"
#include "game/controlegg.h"
#include "game/globals.h"
#include "game/helper/helphand.h"
#include "game/imghelper.h"
#include "game/imghelper_layout.h"
#include "game/interface.h"
#include "game/reach.h"
#include "game/toolkit_support.h"

namespace ql {

namespace {

constexpr double kShowDelayMs = 400;
constexpr double kLinePitch = 38;
constexpr double kIconGap = 8;
constexpr const char* kFont = "res/fonts/medium_25.fnt";
constexpr const char* kHandLabel = "tutorial";

// Every text of the tutorial: how long it stays up, and the icon that stands for its marker.
struct TextRow {
    std::string_view key;
    double ms;
    std::string_view icon;  // empty: a plain text
    std::string_view code;
};
// Keys are matched as whole strings, so the row order carries no meaning. A row with an icon needs
// its `code` too, because with an empty `code` `create_text_with_icon` treats each line as plain.
constexpr std::array<TextRow, 18> kTexts{{
    {"0", 3000, "", ""},
    {"1", 8000, "", ""},
    {"2", 5000, "tFood1", "№1"},
    {"3", 5000, "tFood1", "№1"},
    {"4.1", 5000, "", ""},
    {"4.2", 8000, "tCandy", "№2"},
    {"5", 5000, "tCandy", "№2"},
    {"6", 7000, "", ""},
    {"7", 7000, "", ""},
    {"7.1", 6000, "", ""},
    {"7.2", 6000, "tCandy", "№2"},
    {"9.0", 6000, "", ""},
    {"8.1", 10000, "", ""},
    {"8.3", 10000, "", ""},
    {"9.01", 14000, "", ""},
    {"9.1", 8000, "", ""},
    {"9.2", 5000, "", ""},
    {"10", 10000, "", ""},
}};

// Null for an unknown key; otherwise a pointer into the constant table, which stays valid for the
// whole run.
const TextRow* findText(std::string_view key) {
    for (const auto& row : kTexts)
        if (row.key == key) return &row;
    return nullptr;
}

eng::Transitions& transitions() { return eng::Engine::current().transitions(); }

double contentCentreX() { return eng::Engine::current().screen().contentWidth / 2; }

// The language the catalogue's texts are read in.
std::string currentLang() {
    if (R().constdata) {
        const auto& s = std::as_const(gameSettings());
        if (auto it = s.find("lang"); it != s.end() && it->is_string())
            return it->get<std::string>();
    }
    return "en";
}

std::string tutorialText(const std::string& key) {
    if (auto& cd = R().constdata) return cd->getText({"tutorial", key});
    return key;
}

// The drum stands at the visible area's bottom right corner.
eng::Point drumSpot() {
    const eng::Bounds v = visibleScreenRect();
    return {v.xMax - 130, v.yMax - 250};
}

}  // namespace

// ---------------------------------------------------------------- set-up

void tutorial::init(const InitParams& params) {
    // The HUD and the hand are held weakly, but the three elements taken below are shared, so they
    // outlive a HUD that goes away.
    hud_ = params.hud ? params.hud : R().interface;
    hand_ = params.hand ? params.hand : R().helphand;
    tSheets = params.tSheets;
    if (!tSheets)
        tSheets = std::make_shared<sheetList>(tk::ih().collectSheets("res.tutorial", {"tutorial"}));

    auto hud = hud_.lock();
    if (!hud) {
        eng::log("tutorial: no HUD; the board and the help button are not shown");
        return;
    }
    btnmark = hud->btn_tutorial;
    boardtext = hud->boardtext;
    oldman = hud->oldman;
    // The callbacks are stored in elements this object owns, so capturing a shared pointer would
    // form a cycle that is never freed.
    std::weak_ptr<tutorial> self = weak_from_this();
    if (btnmark) {
        btnmark->click_callback = [self] {
            auto me = self.lock();
            // A help button that is not offered takes no taps.
            if (me && me->btnmark && me->btnmark->alpha > 0) me->showAdvise();
        };
    }
    if (boardtext) {
        boardtext->touchCallback = [self](const eng::TouchEvent&) {
            if (auto me = self.lock()) me->hideAdvise();
        };
    }
}

std::shared_ptr<helphand> tutorial::hand() const { return hand_.lock(); }

void tutorial::remember(HintOperation op, const TutorialHintParams& params) {
    lastvoid = op;
    lastparams = params;
}

tutorial::HintOperation tutorial::operationNamed(std::string_view name) {
    static const std::array<std::pair<std::string_view, HintOperation>, 9> kOps{{
        {"candy_for_tree", &tutorial::candy_for_tree},
        {"break_egg", &tutorial::break_egg},
        {"shop_purjase_food", &tutorial::shop_purjase_food},
        {"throwFoodOnTheField", &tutorial::throwFoodOnTheField},
        {"buddyGrowTree", &tutorial::buddyGrowTree},
        {"throwEggsOnTheField", &tutorial::throwEggsOnTheField},
        {"mini_blocker", &tutorial::mini_blocker},
        {"after_open_new_buddy", &tutorial::after_open_new_buddy},
        {"blocker", &tutorial::blocker},
    }};
    for (const auto& [n, op] : kOps)
        if (n == name) return op;
    return nullptr;
}

bool tutorial::runHint(std::string_view name, const TutorialHintParams& params) {
    const HintOperation op = operationNamed(name);
    if (!op) {
        eng::log("tutorial: no hint \"" + std::string(name) + "\"");
        return false;
    }
    (this->*op)(params);
    return true;
}

// If the board's last text is this hint's own and the language is unchanged, a replay only sets
// the hand again; after a language change `isNewText` turns true and the text is rebuilt.
bool tutorial::runLastHint() {
    if (!lastvoid) return false;
    const TutorialHintParams params = lastparams;  // the hint records itself again
    (this->*lastvoid)(params);
    return true;
}

// ---------------------------------------------------------------- the board

void tutorial::generaeteGroupText(const TutorialTextParams& params) {
    // A text counts as taken once it is stored, even during the show delay. Asking again for
    // "tutorial_2" in the same language ends here, and the new `callback_end` is dropped with it.
    if (idtext && *idtext == params.id && lang == currentLang()) return;
    if (!boardtext) return;
    if (boardtext->state) {
        // The text on the board goes first; the new one follows once it is hidden.
        if (params.content) params.content->isVisible = false;
        std::weak_ptr<tutorial> self = weak_from_this();
        // The callback runs this method again with a copy of the params, by then with the board
        // hidden. It does not run the replaced text's `callback_end`; that is left to
        // `hideAdvise`.
        boardtext->hide({.anchors = {0, 0.5}, .callback = [self, params] {
                             if (auto me = self.lock()) me->generaeteGroupText(params);
                         }});
        return;
    }
    idtext = params.id;
    boardtext->setText({.txt = params.txt, .content = params.content});
    callback_end = params.callback_end ? params.callback_end : [] {};
    if (timer_hide) timer_remove(timer_hide);
    timer_hide.reset();
    // Kept in a field because the help button calls `showAdvise` later, and the text then gets its
    // full time again.
    time_show = params.time_show;
    timer_show = timer_add(weak_from_this(), kShowDelayMs, [this] { showAdvise(); });
    lang = currentLang();
}

void tutorial::showAdvise() {
    clearTimer();
    if (!boardtext) return;
    boardtext->toFront();
    if (oldman) oldman->toFront();
    // The board waits for the old man's entrance when he is not up yet; with him already up, or
    // without him, it opens at once.
    if (!oldman || oldman->state) {
        boardtext->show({.anchors = {0.5, 0.5}});
    } else {
        std::weak_ptr<hintBoard> board = boardtext;
        oldman->show([board] {
            if (auto b = board.lock()) b->show({.anchors = {0.5, 0.5}});
        });
    }
    if (btnmark) {
        btnmark->alpha = 0;
        transitions().cancel(btnmark.get());
    }
    // The time counts from here, not from the board's appearance, so the old man's entrance comes
    // out of it: text "2" starts to hide 5000 ms after this line.
    timer_hide = timer_add(weak_from_this(), time_show, [this] { hideAdvise(); });
}

void tutorial::hideAdvise() {
    clearTimer();
    if (oldman) oldman->hide();
    if (!boardtext) return;
    std::weak_ptr<tutorial> self = weak_from_this();
    // The board's hide does nothing, and calls nothing back, when it is not shown.
    boardtext->hide({.anchors = {0, 0.5}, .callback = [self] {
                         auto me = self.lock();
                         if (!me) return;
                         if (auto& b = me->btnmark) {
                             // The button comes back only after the board has gone, growing from a
                             // tenth of its size to full size in 80 ms.
                             b->alpha = 1;
                             b->xScale = b->yScale = 0.1;
                             transitions().cancel(b.get());
                             transitions().to(b, {.time = 80,
                                                  .easing = eng::easing::outBack,
                                                  .props = {.xScale = 1, .yScale = 1}});
                         }
                         // Kept aside: the action may request the next text.
                         if (auto end = me->callback_end) end();
                     }});
}

// Takes the board down without running `callback_end` and shrinks the help button away instead of
// bringing it out. `idtext` is kept, so the last text still does not count as new.
void tutorial::endAdvise() {
    clearTimer();
    if (oldman) oldman->hide();
    if (boardtext) boardtext->hide({.anchors = {0, 0.5}});
    if (btnmark && btnmark->alpha >= 1) {
        transitions().cancel(btnmark.get());
        transitions().to(btnmark, {.time = 100,
                                   .props = {.xScale = 0.1, .yScale = 0.1},
                                   .onComplete = [](eng::DisplayObject* o) {
                                       if (o) o->alpha = 0;
                                   }});
    }
}

void tutorial::clearTimer() {
    if (timer_show) timer_remove(timer_show);
    if (timer_hide) timer_remove(timer_hide);
    timer_show.reset();
    timer_hide.reset();
}

// ---------------------------------------------------------------- texts with icons

std::shared_ptr<eng::Group> tutorial::create_text_with_icon(const TextIconParams& params) const {
    ImgHelper& ih = tk::ih();
    auto all = eng::newGroup();
    std::vector<std::string> lines;
    std::string_view rest = params.text;
    // Splits at line breaks and skips empty lines: "a", an empty line and "b" give two lines, at y
    // 0 and 38.
    while (!rest.empty()) {
        const size_t br = rest.find('\n');
        std::string_view line = rest.substr(0, br);
        if (!line.empty()) lines.emplace_back(line);
        if (br == std::string_view::npos) break;
        rest.remove_prefix(br + 1);
    }
    eng::ObjectPtr previous;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Only the first marker in a line is replaced. Positions and sizes are in bytes, so a
        // marker with a multi-byte character is cut out whole.
        const size_t at = params.code.empty() ? std::string::npos : line.find(params.code);
        eng::ObjectPtr made;
        if (at == std::string::npos) {
            made = ih.getFontText({line, kFont, {1, 1, 1}, all.get()});
        } else {
            auto row = eng::newGroup(all.get());
            auto before = ih.getFontText({line.substr(0, at), kFont, {1, 1, 1}, row.get()});
            auto after =
                ih.getFontText({line.substr(at + params.code.size()), kFont, {1, 1, 1}, row.get()});
            // Widths add up from left to right: with 100 of text before and an icon 30 wide, the
            // icon stands at 108, `right` becomes 138 and the text after starts at 146. If no icon
            // is found, the marker is left out and that text starts at 108.
            double right = before->width();
            if (auto icon =
                    tSheets ? ih.findInSheets(params.icon, *tSheets, 0, 0, row.get()) : nullptr) {
                // An empty text has no height of its own: centre on the line's height.
                const double h = before->height() > 0 ? before->height() : after->height();
                icon->x = right + kIconGap;
                icon->y = (h - icon->height()) / 2;
                right = icon->x + icon->width();
            }
            after->x = right + kIconGap;
            made = row;
        }
        made->y = static_cast<double>(i) * kLinePitch;
        // Each line is centred on the one above, which was placed the same way, so they all share
        // the first line's middle.
        if (previous) IhLayout::moveToCenter(made, previous, "horizontal");
        previous = made;
    }
    return all;
}

// ---------------------------------------------------------------- drag paths

trajectory tutorial::createTrajectoryDropShop(double x) const {
    // With `yMax` 1000 the points lie at y 786, 436 and 386. The first two share `x`; the last is
    // at the middle of the content width, wherever the drag began.
    const double y0 = visibleScreenRect().yMax - 214;
    return graphBezie({.points = {{x, y0}, {x, y0 - 350}, {contentCentreX(), y0 - 400}},
                       .duration = 1.4,
                       .easing = eng::easing::inOutQuint});
}

namespace {

// The middle point is halfway across and 300 above the buddy, which arches the path: b (100, 500)
// and t (300, 600) give (100, 450), (200, 200) and (300, 600).
trajectory buddyToTree(eng::Point b, eng::Point t) {
    return graphBezie({.points = {{b.x, b.y - 50}, {t.x + (b.x - t.x) * 0.5, b.y - 300}, t},
                       .duration = 1.5,
                       .easing = eng::easing::inOutQuint});
}

// With no middle point the drag has no arch; the offsets only lift both ends above the objects'
// positions.
trajectory buddyToMiniBlocker(eng::Point b, eng::Point m) {
    return graphBezie({.points = {{b.x, b.y - 58}, {m.x, m.y - 36}},
                       .duration = 1.4,
                       .easing = eng::easing::inOutQuint});
}

}  // namespace

// ---------------------------------------------------------------- the hint operations

bool tutorial::isNewText(const std::string& key) const {
    return !idtext || *idtext != "tutorial_" + key || lang != currentLang();
}

void tutorial::showText(const std::string& key, std::function<void()> end,
                        std::optional<double> ms) {
    // An unknown key is logged and leaves the board as it is; `end` is then dropped without being
    // run.
    const TextRow* row = findText(key);
    if (!row) {
        eng::log("tutorial: no text \"" + key + "\"");
        return;
    }
    TutorialTextParams p{
        .id = "tutorial_" + key, .time_show = ms.value_or(row->ms), .callback_end = std::move(end)};
    if (row->icon.empty()) {
        p.txt = tutorialText(key);
    } else {
        // A text with an icon is built only when the board is to show it.
        if (!isNewText(key)) return;
        p.content = create_text_with_icon(
            {tutorialText(key), std::string(row->icon), std::string(row->code)});
    }
    generaeteGroupText(p);
}

void tutorial::tapAt(eng::Point at, bool twice) {
    auto h = hand();
    if (!h) return;
    std::weak_ptr<helphand> weak = h;
    h->hide_show(kHandLabel, at.x, at.y, [weak, twice] {
        auto hh = weak.lock();
        if (!hh) return;
        if (twice)
            hh->moreclickbtn();
        else
            hh->clickbtn();
    });
}

void tutorial::showAt(eng::Point at) {
    auto h = hand();
    if (!h) return;
    std::weak_ptr<helphand> weak = h;
    h->set_position(at);
    h->show(kHandLabel, [weak] {
        if (auto hh = weak.lock()) hh->moreclickbtn();
    });
}

void tutorial::follow(trajectory path) {
    auto h = hand();
    if (!h) return;
    // The old movement is stopped before its path is replaced, so it cannot carry on along a path
    // it did not start with.
    h->stop_move();
    h->traject = std::move(path);
    h->start_move(kHandLabel);
}

// Points given to the hand belong to a layer, so the hints choose the layer before they place the
// hand.
void tutorial::layer(std::string_view kind) {
    if (auto h = hand()) h->set_level_interface(kind);
}

void tutorial::stopHand() {
    if (auto h = hand()) h->stop_move();
}

void tutorial::candy_for_tree(const TutorialHintParams& params) {
    remember(&tutorial::candy_for_tree, params);
    showText("0");
}

void tutorial::break_egg(const TutorialHintParams& params) {
    remember(&tutorial::break_egg, params);
    showText("1");
    layer("game");
    auto egg = params.egg.lock();
    auto h = hand();
    if (!egg || !egg->group || !h || !h->group_hand) return;
    // The middle of the egg's picture, wherever the egg's group keeps its origin.
    eng::Point at{egg->group->x, egg->group->y};
    // Bounds are in content coordinates: x 100 to 160 and y 200 to 280 give the middle (130, 240),
    // which is then converted to the hand's layer. Without a parent on the item, the group's own x
    // and y are used.
    if (egg->item && egg->item->parent()) {
        const eng::Bounds b = egg->item->contentBounds();
        at = {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
        if (auto* layer = h->group_hand->parent()) at = layer->contentToLocal(at.x, at.y);
    }
    showAt(at);
}

void tutorial::shop_purjase_food(const TutorialHintParams& params) {
    remember(&tutorial::shop_purjase_food, params);
    if (isNewText("2")) showText("2");
    layer("interface");
    tapAt({params.x.value_or(0), params.y.value_or(0)});
}

void tutorial::throwFoodOnTheField(const TutorialHintParams& params) {
    remember(&tutorial::throwFoodOnTheField, params);
    if (isNewText("3")) showText("3");
    layer("interface");
    // Step 2 drags from `x` and ignores `y`, as the path takes its height from the screen; other
    // steps end a running drag before they tap.
    if (params.step == 2) {
        follow(createTrajectoryDropShop(params.x.value_or(0)));
    } else {
        stopHand();
        tapAt({params.x.value_or(0), params.y.value_or(0)});
    }
}

void tutorial::buddyGrowTree(const TutorialHintParams& params) {
    remember(&tutorial::buddyGrowTree, params);
    switch (params.step) {
        case 1:
            showText("4.1");
            layer("game");
            break;
        case 2: {
            if (isNewText("4.1")) showText("4.1");
            layer("game");
            auto b = params.buddy.lock();
            auto t = params.tree.lock();
            if (b && t) follow(buddyToTree(b->position(), {t->x, t->y}));
            break;
        }
        case 3:
            stopHand();
            break;
        case 4: {
            if (isNewText("4.2")) showText("4.2");
            stopHand();
            std::weak_ptr<tutorial> self = weak_from_this();
            // The layer is switched inside the timer, together with the tap, so the hand does not
            // change layer a second early. This timer is not kept in a field, so `clearTimer` does
            // not stop it.
            timer_add(self, 1000, [this] {
                layer("interface");
                tapAt(drumSpot());
            });
            break;
        }
        default:
            break;
    }
}

void tutorial::throwEggsOnTheField(const TutorialHintParams& params) {
    remember(&tutorial::throwEggsOnTheField, params);
    if (isNewText("5")) showText("5");
    const eng::Point at{params.x.value_or(0), params.y.value_or(0)};
    switch (params.step) {
        case 2:
            layer("interface");
            follow(createTrajectoryDropShop(at.x));
            break;
        case 3:
            // Comes before `showAt`, because stopping a drag hides the hand.
            stopHand();
            layer("game");
            showAt(at);
            break;
        default:
            layer("interface");
            stopHand();
            tapAt(at);
            break;
    }
}

void tutorial::mini_blocker(const TutorialHintParams& params) {
    remember(&tutorial::mini_blocker, params);
    if (isNewText("7")) showText("7");
    layer("game");
    auto b = params.buddy.lock();
    auto m = params.blocker.lock();
    if (b && m) follow(buddyToMiniBlocker(b->position(), {m->x, m->y}));
}

void tutorial::after_open_new_buddy(const TutorialHintParams& params) {
    remember(&tutorial::after_open_new_buddy, params);
    layer("interface");
    if (params.step == 1) {
        // This return also keeps a repeated step 1 from starting a second follow-up timer.
        if (!isNewText("8.1")) return;
        // The text leaves after 400 ms of delay and 10000 ms of showing, so on a board that was
        // free the 11000 ms follow-up comes about 600 ms later.
        showText("8.1");
        // The follow-up runs whatever happens meanwhile, and replaces any text then shown.
        timer_add(weak_from_this(), 11000, [this] {
            // A bare step 3 becomes the record. It is passed by reference, so `remember` assigns
            // it to itself, which leaves it unchanged.
            lastparams = {.step = 3};
            after_open_new_buddy(lastparams);
        });
    } else if (params.step == 3) {
        if (isNewText("8.3")) showText("8.3");
    }
}

void tutorial::blocker(const TutorialHintParams& params) {
    remember(&tutorial::blocker, params);
    // Text only, with no hand; steps other than 1 and 2 just record the hint.
    if (params.step == 1 && isNewText("9.1")) showText("9.1");
    if (params.step == 2 && isNewText("9.2")) showText("9.2");
}

}  // namespace ql
