/*
 * Shows the achievement tracks as a scrolling list, each row with its icon, goal, progress, reward
 * and claim button, or with a last title and a tick once no level is left. A queue entry reaches
 * open, which needs stored progress and passes on to show; show has createRow lay out the rows
 * while the window is hidden, then pops it in near the first claimable one. A press runs claim,
 * which pays the reward, completes the level and has createRow build that row anew. The rows and
 * the list are shared state, filled by show and dropped by closed.
 */
#include "game/widgets/wgt_achievments.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/display/transitions.h"
#include "engine/io/commit.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/controlmoney.h"
#include "game/controlshdrum.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_layout.h"
#include "game/interface.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/sfx.h"
#include "game/src/achievement.h"
#include "game/toolkit_support.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

constexpr double kWidth = 550, kHeight = 825;
// Left edge of the title, quest, progress and reward line; the room up to the claim button is
// counted from here.
constexpr double kTextLeft = 178;
// These colours run 0..1, unlike the button grounds set in createRow, which take 0..255.
const colorList kDarkGreen{0.267, 0.376, 0};
const colorList kMuted{0.333, 0.471, 0};

// Shortest decimal form: whole numbers without a point.
std::string shortest(double v) {
    // The 1e15 limit keeps the cast well inside long long; larger whole numbers take the loop
    // below.
    if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e15)
        return std::to_string(static_cast<long long>(v));
    char buf[64];
    // Takes the fewest digits that read back as the same double: 1.25 fails at one and two digits
    // and stops at three. Seventeen digits are enough for a finite double; a NaN never compares
    // equal and leaves the loop with its last text.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

// The frames of the icon square by the level claimed next.
struct IconLook {
    // Null leaves the piece out. The laurel has a second half drawn behind the icon, found under
    // the same name with "_back" added.
    const char* laurel;
    const char* ribbon;
};
// Level 2 adds a ribbon alone, levels 3 to 6 the gold laurel with a ribbon of their own colour;
// level 1 falls to the default and stays bare.
IconLook lookOf(int level) {
    switch (level) {
        case 2:
            return {nullptr, "achiev_lent_yellow"};
        case 3:
            return {"achiev_lavr_gold", "achiev_lent_turquoise"};
        case 4:
            return {"achiev_lavr_gold", "achiev_lent_blue"};
        case 5:
            return {"achiev_lavr_gold", "achiev_lent_purple"};
        case 6:
            return {"achiev_lavr_gold", "achiev_lent_red"};
        default:
            return {nullptr, nullptr};
    }
}

// The title of a level of a track in the current language; level 0: the last one.
std::string titleOf(const std::string& id, int level) {
    // Falls back in steps: the current language, then "en", then the track id itself, so a row
    // still gets a title when the text data lacks one.
    const constdata* cd = R().constdata.get();
    const eng::Json* entry = cd ? cd->textEntry({"achievment", id, "titles"}) : nullptr;
    const std::string lang =
        cd ? tolerant::text(tolerant::member(&std::as_const(gameSettings()), "lang")).value_or("en")
           : "en";
    const eng::Json* list = tolerant::member(entry, lang);
    if (!list || !list->is_array()) list = tolerant::member(entry, "en");
    if (!list || !list->is_array() || list->empty()) return id;
    // Levels count from 1 and the list from 0: level 3 reads index 2, and level 0 in a list of
    // five reads index 4. A level past the end gives the id.
    const std::size_t i = level <= 0 ? list->size() - 1 : static_cast<std::size_t>(level - 1);
    if (i >= list->size()) return id;
    return tolerant::text(&(*list)[i]).value_or(id);
}

}  // namespace

// This order sets the rows from top to bottom, and claim derives a row's place from it, so both
// must keep using the same array.
const std::array<std::string, 10>& wgt_achievments::array() {
    static const std::array<std::string, 10> order{
        "grow_buddys", "daily",      "weekly",     "scavenge",   "open_dress",
        "open_food",   "open_buddy", "pass_zones", "touch_drum", "distance"};
    return order;
}

// Takes the 1-based number of the row to bring into view. Rows 1 to 3 leave the list at its top;
// row 5 gives minus three row heights, and as it starts four down, one row stays visible above it.
// From row 8 on the offset is fixed.
double wgt_achievments::scrollTarget(int f) {
    if (f >= 8) return -kListHeight;
    if (f >= 4) return -(f - 2) * kRowHeight;
    return 0;
}

// The goal alone picks the unit, so both numbers of a distance agree: 400 of 2000 reads "0.4/2km",
// 400 of 500 reads "400/500m". A drum goal of 1500000 becomes "1.5 mln" while the current count
// stays in full.
std::string wgt_achievments::progressText(const std::string& id, double current, double goal) {
    if (id == "touch_drum" && goal > 999999)
        return shortest(current) + "/" + shortest(goal / 1000000) + " mln";
    if (id == "distance") {
        if (goal < 1000) return shortest(current) + "/" + shortest(goal) + "m";
        return shortest(current / 1000) + "/" + shortest(goal / 1000) + "km";
    }
    return shortest(current) + "/" + shortest(goal);
}

achievementApi* wgt_achievments::ach() const { return R().achievement.get(); }

std::string wgt_achievments::text(std::initializer_list<std::string_view> path) const {
    if (R().constdata) return R().constdata->getText(path);
    // Without text data the last key of the path stands in, such as "caption"; an empty path gives
    // an empty text.
    return path.size() ? std::string(*(path.end() - 1)) : std::string();
}

// The pointer holds until the rows next change: createRow replaces an entry and show and closed
// clear them all.
const wgt_achievments::Row* wgt_achievments::row(const std::string& id) const {
    for (const auto& [key, r] : rows_)
        if (key == id) return &r;
    return nullptr;
}

void wgt_achievments::open(const std::string& id, const eng::Json& /*args*/) {
    if (!ach() || !ach()->global()) {
        eng::log("wgt_achievments: no achievement progress to show");
        nothingToShow(id);
        return;
    }
    // Stored before show, which reads the queue id from here.
    openId_ = id;
    show();
}

void wgt_achievments::show() {
    const std::string id = openId_.empty() ? "achievments" : openId_;
    auto win = openWindow({.id = id,
                           .color = {0.455, 0.624, 0.004},
                           .width = kWidth,
                           .height = kHeight,
                           .caption = text({"achievment", "caption"})});
    // The rows are laid out at full size; the window then waits hidden at 0.7 until the list
    // has taken its first place.
    if (eng::Engine::exists()) eng::Engine::current().transitions().cancel(win.get());
    // createRow takes the claim button's width in content units, which match row units at full
    // scale; at 0.7 the button would be placed by too small a width.
    win->xScale = win->yScale = 1;
    win->isVisible = false;

    // The window's origin is the frame's centre, so the list's corner lies at -275 and -312.5.
    list_ = eng::newScrollView(win.get(), {.left = -kWidth / 2,
                                           .top = -kHeight / 2 + 100,
                                           .width = kWidth,
                                           .height = kListHeight,
                                           .scrollHeight = kRowHeight * 10,
                                           .horizontalScrollDisabled = true});
    rows_.clear();
    first_ = 0;
    for (int i = 1; i <= 10; ++i) {
        const std::string& track = array()[static_cast<std::size_t>(i - 1)];
        // createRow has to stand before the test of first_: the other way round, no row after the
        // first claimable one would be built.
        if (createRow(track, (i - 1) * kRowHeight, list_->content(), 10 - i) && first_ == 0)
            first_ = i;
    }
    // With nothing to claim the list opens at its top.
    if (first_ == 0) first_ = 1;
    win->xScale = win->yScale = 0.7;

    const double target = scrollTarget(first_);
    // The list starts 310 away from its target and slides in once the window shows. The sign
    // follows the half of the list: upper rows start scrolled too far down, lower rows too far up,
    // so the start does not pull the list past its top.
    const double slide = first_ < 5 ? -310 : 310;
    std::weak_ptr<widgetWindow> weakWin = win;
    std::weak_ptr<eng::ScrollView> weakList = list_;
    // The first jump, with a time of 1, happens while the window is hidden; its completion starts
    // the pop-in and the visible slide. Weak pointers let the window close in between, and the
    // callback then does nothing.
    list_->scrollToPosition(
        {.y = target + slide, .time = 1, .onComplete = [weakWin, weakList, target] {
             auto w = weakWin.lock();
             auto l = weakList.lock();
             if (!w || w->removed() || !l) return;
             win::playSound("open");
             w->show();
             l->scrollToPosition({.y = target, .time = 800});
         }});
}

std::shared_ptr<eng::Group> wgt_achievments::iconSquare(const std::string& id, int level) const {
    const sheetList& sheets = win::sheetsOf(params_);
    auto sq = eng::newGroup();
    auto box = eng::newRect(sq.get(), 0, 0, 117, 117);
    box->isVisible = false;
    const IconLook look = lookOf(level);
    // Without a laurel every piece sits 4 units higher.
    const double lift = look.laurel ? 0 : 4;
    // A negative gap centres the piece vertically, otherwise it is the distance from the square's
    // bottom. A piece 97 high without a laurel gets y = (117 - 97) / 2 - 4 = 6. A sprite that was
    // not found is skipped.
    auto place = [&](const eng::ObjectPtr& o, double bottomGap) {
        if (!o) return;
        o->x = (117 - o->width()) / 2;
        o->y =
            bottomGap < 0 ? (117 - o->height()) / 2 - lift : 117 - bottomGap - o->height() - lift;
    };
    if (look.laurel)
        place(tk::ih().findInSheets(std::string(look.laurel) + "_back", sheets, 0, 0, sq.get()), 4);
    // At level 1 a common placeholder takes the place of the track's own icon. The insertion order
    // matters: laurel back, icon, laurel front, ribbon.
    place(tk::ih().findInSheets(level == 1 ? "m_null_quest" : "achiev_icon_" + id, sheets, 0, 0,
                                sq.get()),
          -1);
    if (look.laurel) place(tk::ih().findInSheets(look.laurel, sheets, 0, 0, sq.get()), 4);
    if (look.ribbon) place(tk::ih().findInSheets(look.ribbon, sheets, 0, 0, sq.get()), 0);
    return sq;
}

// Builds one row at posY, records it under its id and returns whether its level can be claimed
// now. Call it with the window at full scale. raz is the number of rows below this one.
bool wgt_achievments::createRow(const std::string& id, double posY, eng::Group& group, int raz) {
    achievementApi* a = ach();
    if (!a) return false;
    const sheetList& sheets = win::sheetsOf(params_);

    auto g = eng::newGroup(&group);
    g->y = posY;
    auto frame = eng::newRect(g.get(), 0, 0, kWidth, kRowHeight);
    frame->isVisible = false;
    int level = a->level(id);  // held to 1..6
    // Cuts a stored level beyond the final one down in the progress record itself, so the record
    // agrees with the bounded level used for this row.
    if (eng::Json* global = a->global(); global && global->contains(id) &&
                                         (*global)[id].is_object() &&
                                         (*global)[id].value("level", 1) > achievement::kDone)
        (*global)[id]["level"] = achievement::kDone;

    // The icon in its bubble.
    eng::ObjectPtr icon = iconSquare(id, level);
    if (params_.parent)
        icon = params_.parent->showBubbleWidgget(
            icon, {165, 200, 0}, RayParams{"pb_blc_ray", 8, 0.2, eng::BlendMode::Add});
    g->insert(icon);
    IhLayout::moveToCenter(icon, frame, "vertical");
    IhLayout::moveFromLeft(icon, 36, frame);

    Row row;
    row.group = g;
    row.posY = posY;
    // No record for the level means nothing is left to claim, and the row takes its finished form
    // below.
    if (const AchievementLevel* rec = achievement::levelRecord(id, level)) {
        auto title =
            tk::fontText(titleOf(id, level), "res/fonts/medium_25.fnt", {1, 1, 1}, g.get());
        title->x = kTextLeft;
        title->y = 14;
        auto quest = tk::fontText(text({"achievment", id, "quest"}), "res/fonts/regular_20.fnt",
                                  {1, 1, 1}, g.get());
        quest->x = kTextLeft;
        quest->y = 46;

        const double total = a->value(id);
        row.claimable = total >= rec->value_n;
        // Progress is capped at the goal: 130 of 100 is shown as 100/100.
        const double shown = row.claimable ? rec->value_n : total;
        auto progress = tk::fontText(progressText(id, shown, rec->value_n), "res/fonts/bold_25.fnt",
                                     row.claimable ? colorList{1, 1, 1} : kDarkGreen, g.get());
        progress->x = kTextLeft;
        progress->y = 72;

        // The reward line.
        auto line = eng::newGroup(g.get());
        // x is the running pen position: each piece is placed there and moves it on by its width
        // plus a gap of 4.
        double x = 0;
        auto add = [&](const eng::ObjectPtr& o) {
            if (!o) return;
            line->insert(o);
            o->x = x;
            x += o->width() + 4;
        };
        add(tk::fontText(text({"reward2"}) + ":", "res/fonts/regular_20.fnt", {1, 1, 1}));
        for (std::size_t i = 0; i < rec->reward.size(); ++i) {
            const auto& r = rec->reward[i];
            if (i > 0) {
                // Takes back the gap, so the comma touches the reward before it.
                x -= 4;
                add(tk::fontText(",", "res/fonts/regular_20.fnt", {1, 1, 1}));
            }
            if (r.type == AchievementReward::Type::Ruby) {
                if (auto ruby = tk::ih().findInSheets("int_ruby", sheets, 0, 0)) {
                    // Brings the ruby to a height of 26, a sprite 52 high by 0.5. The width reads
                    // unscaled, hence the factor when x moves on; the lower bound of 1 avoids
                    // dividing by zero.
                    const double scale = 26 / std::max(1.0, ruby->height());
                    ruby->xScale = ruby->yScale = scale;
                    line->insert(ruby);
                    ruby->x = x;
                    ruby->y = -3;
                    x += ruby->width() * scale + 2;
                }
                add(tk::fontText(std::to_string(r.count), "res/fonts/regular_20.fnt", {1, 1, 1}));
            } else {
                add(tk::fontText(text({"achievment", id, "style"}), "res/fonts/regular_20.fnt",
                                 {1, 1, 1}));
            }
        }
        line->x = kTextLeft;
        line->y = 108;

        // The claim button.
        auto button = getButtonGround(
            {.txt = text({"claim"}), .font = "res/fonts/medium_23.fnt", .color = {1, 1, 1}});
        g->insert(button);
        IhLayout::moveToCenter(button, frame, "vertical");
        IhLayout::moveFromRight(button, button->contentBounds().width() + 24, frame);
        // The texts left of the button end 10 units before it: a longer wording is drawn smaller
        // to fit, rather than running under the button.
        const double buttonLeft = g->contentToLocal(button->contentBounds().xMin, 0).x;
        // A quest that one line would show at under 0.7 of its font takes two, the title a little
        // higher and the lines under it lower.
        const double room = buttonLeft - 10 - kTextLeft;
        // With a room of 200, a quest 300 wide would need a scale below 0.7 (210 > 200) and is
        // split. A text without a space has nowhere to break and is left to the shrinking below.
        if (const std::string& q = quest->text();
            quest->width() * 0.7 > room && q.find(' ') != std::string::npos) {
            const FontFace& f = tk::ih().appendNewFont("res/fonts/regular_20.fnt");
            const double single = quest->height();
            std::shared_ptr<FontText> two;
            // Starts at the narrowest useful wrap, the room or half the text's width, and widens
            // by 8 until the words take at most two lines.
            for (double wrap = std::max(room, quest->width() / 2);; wrap += 8) {
                two = eng::make<FontText>(nullptr, q, f.file, f.size, wrap);
                if (two->lines().size() <= 2) break;
            }
            two->setColor({1, 1, 1});
            quest->removeSelf();
            g->insert(two);
            win::fitWithin(*two, room, 36);
            two->x = kTextLeft;
            title->y -= 4;
            two->y = quest->y - 4;
            // The amount by which the quest's bottom edge moved down, given that its top went up
            // by 4: 36 high instead of 20 gives 36 - 20 - 4 = 12.
            const double shift = two->height() * two->yScale - single - 4;
            progress->y += shift;
            line->y += shift;
            // The shrinking loop below must measure the text now on display, not the removed one.
            quest = two;
        }
        for (const eng::ObjectPtr& t : {eng::ObjectPtr(title), eng::ObjectPtr(quest),
                                        eng::ObjectPtr(progress), eng::ObjectPtr(line)}) {
            const eng::Bounds b = t->contentBounds();
            const double w = g->contentToLocal(b.xMax, 0).x - g->contentToLocal(b.xMin, 0).x;
            const double room = buttonLeft - 10 - t->x;
            // Multiplies the present scale, since the measured width already includes it: a text
            // at 0.9 that is 250 wide in a room of 200 ends at 0.72.
            if (room > 0 && w > room) t->xScale = t->yScale = t->xScale * room / w;
        }
        // The module owns the row and the row owns the press, so a strong pointer in the callback
        // would form a cycle and keep the module alive.
        std::weak_ptr<wgt_achievments> self =
            std::static_pointer_cast<wgt_achievments>(shared_from_this());
        row.press = newButtonFromElement({.btn = button,
                                          .onRelease =
                                              [self, id](const eng::TouchEvent&) {
                                                  if (auto w = self.lock()) w->claim(id);
                                              },
                                          .scrollView = handOverTo(list_)});
        if (row.claimable) {
            button->set_color({255, 255, 255}, {0, 179, 4});
        } else {
            button->set_color({85, 120, 0}, {109, 150, 1});
            if (button->text) button->text->setColor(kMuted);
            row.press->disableClick = true;
        }
        row.button = button;
    } else {
        // Every level claimed: the last title and the tick.
        auto title = tk::fontText(titleOf(id, 0), "res/fonts/medium_25.fnt", {1, 1, 1}, g.get());
        title->x = kTextLeft;
        title->y = (kRowHeight - title->height()) / 2;
        if (params_.parent) {
            auto ok = params_.parent->createBtnOk(
                {.color_body = kMuted, .color_bg = {0.427, 0.588, 0.004}, .group = g.get()});
            if (ok) {
                ok->x = kWidth - 24 - ok->contentBounds().width() / 2;
                ok->y = kRowHeight / 2;
            }
        }
    }

    // The last row has no row below it and gets no dividing dots.
    if (raz != 0)
        if (auto dots = tk::ih().findInSheets("dots", sheets, 0, 0, g.get())) {
            dots->fill = toColor(kMuted);
            dots->x = (kWidth - dots->width()) / 2;
            dots->y = kRowHeight - dots->height() / 2;
        }

    // Drops the track's earlier entry so that each id occurs once. A rebuilt row moves to the end,
    // so rows_ does not follow the display order and must be searched by id.
    rows_.erase(
        std::remove_if(rows_.begin(), rows_.end(), [&](const auto& r) { return r.first == id; }),
        rows_.end());
    rows_.emplace_back(id, row);
    return row.claimable;
}

// Pays the current level's reward and replaces the row. A press on an unknown, unclaimable or
// already closed row does nothing.
void wgt_achievments::claim(const std::string& id) {
    auto it =
        std::find_if(rows_.begin(), rows_.end(), [&](const auto& r) { return r.first == id; });
    if (it == rows_.end() || !it->second.claimable || !list_) return;
    Row& r = it->second;
    if (r.press) {
        if (r.press->disableClick) return;
        // Disabled before anything is paid, so a second release on the same button cannot pay
        // again.
        r.press->disableClick = true;
    }
    achievementApi* a = ach();
    // The row's flag dates from when it was built, so the live progress is asked again.
    if (!a || !a->claimable(id)) return;
    // Level and record are read before complete is called, so the reward paid is that of the level
    // being claimed.
    const int level = a->level(id);
    const AchievementLevel* rec = achievement::levelRecord(id, level);
    if (!rec) return;
    for (const auto& reward : rec->reward) {
        if (reward.type == AchievementReward::Type::Ruby) {
            // Rubies go out as a flight or a direct credit; any other reward is a style level
            // written into the track's progress, and for the drum track the drummer's picture
            // changes at once.
            rubys(reward.count);
        } else if (eng::Json* global = a->global(); global && (*global)[id].is_object()) {
            (*global)[id]["style"] = reward.level;
            if (id == "touch_drum")
                if (auto* drum = reach(R().controlshdrum)) drum->setImgDrummer(reward.level);
        }
    }
    a->complete(id);
    eng::killPoint("claim:achievement");

    // Copied out because createRow erases this entry from rows_, after which r refers to nothing.
    const double posY = r.posY;
    const auto pos =
        static_cast<std::size_t>(std::find(array().begin(), array().end(), id) - array().begin());
    if (r.group) r.group->removeSelf();
    // Laid out at full size, also when the claim came during the pop-in.
    const double sx = window_ ? window_->xScale : 1, sy = window_ ? window_->yScale : 1;
    if (window_) window_->xScale = window_->yScale = 1;
    // The same count of rows below as in show: the first track has position 0 and gets 9, the last
    // gets 0 and no dots.
    createRow(id, posY, list_->content(), 9 - static_cast<int>(pos));
    if (window_) {
        window_->xScale = sx;
        window_->yScale = sy;
    }
    if (auto* hud = reach(R().interface)) hud->showAnimEffect(&list_->content(), 80, posY);
    pushEventPlayer("achievments: get reward", {{"type", id}, {"level", a->level(id)}});
}

void wgt_achievments::rubys(int count) {
    if (count <= 0) return;
    // Above 5 rubies a token is worth 5, otherwise 1: 50 fly as 10 tokens, 4 as 4.
    const int worth = count > 5 ? 5 : 1;
    TokenFlight f;
    // Start values for a run without an engine; with one, the real screen size replaces them.
    double right = 768 + getXOffset(), cy = 568;
    if (eng::Engine::exists()) {
        const auto& scr = eng::Engine::current().screen();
        right = scr.contentWidth + getXOffset();
        cy = scr.contentHeight / 2;
    }
    // Tokens start 15 to 25 units beyond the right edge, slightly scattered, and so come in from
    // outside the screen.
    f.x = right + 20 + randomBetween(-5, 5);
    f.y = cy + 80 + randomBetween(-5, 5);
    const int tokens = count / worth;  // whole tokens
    f.count = tokens;
    f.value = worth;
    if (auto* flights = reach(R().object_reward))
        flights->fly_ruby(f);
    else if (auto* money = reach(R().controlmoney))
        money->add_rubies(count);  // no flights in this scene: credited at once
}

// With the rows and the list gone, a late claim finds no row and returns; the next opening builds
// both afresh.
void wgt_achievments::closed() {
    rows_.clear();
    list_.reset();
}

}  // namespace ql
