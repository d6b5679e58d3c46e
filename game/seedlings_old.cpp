/*
 * Keeps a stock for each seed kind in the saved `seedlings` record and shows each as a button in a
 * column. `init` must run first: it binds the record, credits the time away, builds the buttons
 * and, once the tutorial is done, starts a one-second tick that adds seeds up to the kind's
 * maximum. Counts and times are read from and written to the live record, which the buttons merely
 * mirror, so a change to a count has to be followed by `showCount`. One kind is current;
 * `use_seedlings` draws on it first, and `forced_closure` changes it while closing the column.
 */
#include "game/seedlings_old.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/display/transitions.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/globals.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_layout.h"
#include "game/imghelper_text.h"
#include "game/imghelper_time.h"
#include "game/interface.h"
#include "game/inventory.h"
#include "game/modules.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/toolkit_support.h"

namespace ql {

namespace {

constexpr double kStep = 104;

// Null without a running engine; `show` and `hide` then put the buttons straight at their end
// places.
eng::Transitions* tr() {
    return eng::Engine::exists() ? &eng::Engine::current().transitions() : nullptr;
}

int intOf(const eng::Json& r, const char* key, int fallback) {
    return savedInt(r, key, std::string("settings.seedlings.") + key, 0, kSavedCountMax, fallback);
}
double numOf(const eng::Json& r, const char* key, double fallback) {
    return r.is_object() && r.contains(key) && r[key].is_number() ? r[key].get<double>() : fallback;
}

}  // namespace

// The automatic refill stops at 6 seeds and brings one per 600 seconds.
const std::map<std::string, SeedStockKind>& seedlings_old::types() {
    static const std::map<std::string, SeedStockKind> t{{"s1", {"s1", 6, "seedling", 600}}};
    return t;
}

// Exactly 3600 still goes to the clock text; above that whole hours are cut, not rounded, so 7199
// gives "   1h".
std::string seedlings_old::convert_time(double sec) {
    if (sec <= 3600) return generateTextTime(sec, 2);
    return "   " + std::to_string(static_cast<long long>(sec / 3600)) + "h";
}

// The pointer leads into the `el` array, so it is good only until that array grows, as in
// `open_seedlings`, or is replaced. It is null before `init` and for a kind that has no entry.
eng::Json* seedlings_old::kindRecord(const std::string& id) const {
    if (!rec_ || !rec_->contains("el") || !(*rec_)["el"].is_array()) return nullptr;
    for (auto& e : (*rec_)["el"])
        if (e.is_object() && e.value("id", std::string()) == id) return &e;
    return nullptr;
}

std::string seedlings_old::current() const {
    if (!rec_ || !rec_->contains("current") || !(*rec_)["current"].is_string()) return "s1";
    return (*rec_)["current"].get<std::string>();
}

// The tree module keeps no booster factor of its own, so the time away runs twice as fast only
// while the inventory's timed booster "growthtree" is active.
double seedlings_old::factor() const {
    auto* store = reach(R().inventory);
    const eng::Json* booster = store ? store->getItemValue("growthtree") : nullptr;
    const bool active = booster && booster->is_object() && booster->contains("active") &&
                        tolerant::truthy((*booster)["active"]);
    return active ? 2 : 1;
}

double seedlings_old::secondsAway() {
    auto* economy = reach(R().modules);
    return economy ? double(economy->getSecond()) : 0;
}

void seedlings_old::openBoosterShop() {
    if (auto* hud = reach(R().interface)) hud->showBooster("moveSeed");
}

bool seedlings_old::tutorialDone() const {
    if (!settings_ || !settings_->contains("training")) return true;
    const eng::Json& t = (*settings_)["training"];
    return t.is_object() && t.value("trainComplete", false);
}

int seedlings_old::tutorialStep() const {
    if (!settings_ || !settings_->contains("training")) return 0;
    return intOf((*settings_)["training"], "numberTrain", 0);
}

// Both `settings` and the record inside it are kept by pointer, so they must outlive this object
// and must not be replaced while it is in use.
void seedlings_old::init(eng::Json& settings, const InitParams& params) {
    settings_ = &settings;
    params_ = params;
    state_ = "close";
    if (!settings.contains("seedlings") || !settings["seedlings"].is_object() ||
        !settings["seedlings"].contains("el") || !settings["seedlings"]["el"].is_array()) {
        if (settings.contains("seedlings"))
            eng::log("seedlings_old: the seed record is not in this stock's layout; a new one");
        settings["seedlings"] = {
            {"current", "s1"},
            {"el", eng::Json::array({{{"id", "s1"}, {"count", 3}, {"t", 600}}})}};
    }
    rec_ = &settings["seedlings"];
    // Runs before the buttons are made, so they start with counts that include the time away.
    timespike(secondsAway());

    column_ = eng::newGroup(params.front_group);
    column_->x = params.x;
    column_->y = params.y;
    btns_.clear();
    order_.clear();
    for (const auto& e : (*rec_)["el"])
        if (e.is_object() && e.contains("id") && e["id"].is_string())
            makeButton(e["id"].get<std::string>());
    forced_closure(current());
    if (tutorialDone()) {
        std::weak_ptr<seedlings_old> self = weak_from_this();
        tick_ = timer_add(self, 1000, [this] { update(); });
    }
}

// Credits several seeds in one step. The time already waited, interval minus `t`, joins the time
// away: with 2 seeds, `t` at 200 and 1500 seconds away, 1900 seconds are split into intervals of
// 600, which gives 3 seeds, and the 100 left over make `t` 500.
void seedlings_old::timespike(double sec) {
    if (!rec_) return;
    const double f = factor();
    for (auto& e : (*rec_)["el"]) {
        if (!e.is_object()) continue;
        auto it = types().find(e.value("id", std::string()));
        if (it == types().end()) continue;
        const SeedStockKind& k = it->second;
        int count = intOf(e, "count", 0);
        if (count >= k.max) continue;
        const double interval = k.reduction / f;
        // An active booster shortens the interval to 300, and a `t` saved for the full 600 must be
        // cut to it, or the time waited would come out negative.
        double t = std::min(numOf(e, "t", interval), interval);
        const double elapsed = sec + (interval - t);
        const int gained = static_cast<int>(std::floor(elapsed / interval));
        if (count + gained >= k.max) {
            count = k.max;
            t = interval;
        } else {
            count += gained;
            t = interval - std::fmod(elapsed, interval);
        }
        e["count"] = count;
        e["t"] = t;
    }
}

void seedlings_old::update() {
    if (!rec_) return;
    for (const auto& id : order_) {
        eng::Json* e = kindRecord(id);
        auto it = types().find(id);
        if (!e || it == types().end()) continue;
        const int count = intOf(*e, "count", 0);
        if (count < it->second.max) {
            const double t = numOf(*e, "t", 0);
            // A seed is added on the tick that finds `t` at 0; `append_seedlings` then sets `t`
            // back to the full time.
            if (t > 0)
                (*e)["t"] = t - 1;
            else
                append_seedlings(id, 1);
        }
        showTime(id);
    }
    std::weak_ptr<seedlings_old> self = weak_from_this();
    tick_ = timer_add(self, 1000, [this] { update(); });
}

void seedlings_old::resume_game() {
    timespike(secondsAway());
    for (const auto& id : order_) showCount(id);
    // The time away may have filled an empty stock, and `timespike` does not ask for planting
    // itself.
    if (links_.newGrowTree) links_.newGrowTree();
}

// Gives three answers: nothing when the kind has no record, false when its stock is empty,
// otherwise a copy of the record, so changing the result does not change the stock.
std::optional<eng::Json> seedlings_old::canUseSeedToID(const std::string& id) const {
    const eng::Json* e = kindRecord(id);
    if (!e) return std::nullopt;
    if (intOf(*e, "count", 0) <= 0) return eng::Json(false);
    return *e;
}

// No upper limit applies, so a stock can pass its maximum, and the wait for the next seed starts
// over: with `t` at 100, an added seed puts it back to 600. An unknown kind or one without a
// record is ignored.
void seedlings_old::append_seedlings(const std::string& seed, int count) {
    eng::Json* e = kindRecord(seed);
    auto it = types().find(seed);
    if (!e || it == types().end()) return;
    (*e)["count"] = intOf(*e, "count", 0) + count;
    (*e)["t"] = it->second.reduction;
    showCount(seed);
    if (links_.newGrowTree) links_.newGrowTree();
}

// A kind that already has a record is left as it is. A new one starts with half its maximum,
// rounded up: 3 of 6.
void seedlings_old::open_seedlings(const std::string& type) {
    auto it = types().find(type);
    if (!rec_ || it == types().end() || kindRecord(type)) return;
    (*rec_)["el"].push_back({{"id", type},
                             {"t", it->second.reduction},
                             {"count", static_cast<int>(std::ceil(it->second.max * 0.5))}});
}

// Takes the last entry of `el`, where `open_seedlings` puts a new kind, so call it right after
// that.
void seedlings_old::open_seedlings_anim() {
    if (!rec_ || (*rec_)["el"].empty()) return;
    const std::string id = (*rec_)["el"].back().value("id", std::string());
    if (!btns_.count(id)) makeButton(id);
    forced_closure(id);
    if (links_.newGrowTree) links_.newGrowTree();
}

std::optional<std::string> seedlings_old::use_seedlings() {
    // Before tutorial step 11 the answer is "s1" and no seed is taken.
    if (!tutorialDone() && tutorialStep() < 11) return std::string("s1");
    std::string use;
    if (auto c = canUseSeedToID(current()); c && c->is_object()) {
        use = current();
    } else {
        // The loop runs to the end, so when several kinds have seeds the last one listed is used,
        // not the first.
        for (const auto& e : (*rec_)["el"]) {
            const std::string id = e.value("id", std::string());
            if (intOf(e, "count", 0) > 0) {
                forced_closure(id);
                use = id;
            }
        }
    }
    if (use.empty()) return std::nullopt;
    eng::Json* e = kindRecord(use);
    (*e)["count"] = intOf(*e, "count", 0) - 1;
    showCount(use);
    return use;
}

// Halves the wait still left for stocks that are filling; `offBooster` doubles it back. With 400
// left this gives 200; after 50 ticks 150 remain, and switching off makes that 300.
void seedlings_old::onBooster() {
    for (const auto& [id, k] : types())
        if (eng::Json* e = kindRecord(id);
            e && intOf(*e, "count", 0) < k.max && numOf(*e, "t", 0) > 0)
            (*e)["t"] = numOf(*e, "t", 0) / 2;
}

void seedlings_old::offBooster() {
    for (const auto& [id, k] : types())
        if (eng::Json* e = kindRecord(id);
            e && intOf(*e, "count", 0) < k.max && numOf(*e, "t", 0) > 0)
            (*e)["t"] = numOf(*e, "t", 0) * 2;
}

void seedlings_old::makeButton(const std::string& id) {
    auto it = types().find(id);
    if (it == types().end()) {
        eng::log("seedlings_old: no seed kind \"" + id + "\"");
        return;
    }
    const sheetList empty;
    const sheetList& sheets = params_.sheets ? *params_.sheets : empty;
    Button b;
    b.group = eng::newGroup(column_.get());
    auto body = eng::newGroup(b.group.get());
    auto bg = tk::ih().findInSheets("btn_color_shop", sheets, 0, 0, body.get());
    const double bw = bg ? bg->width() : 90, bh = bg ? bg->height() : 90;
    b.circle = tk::ih().findInSheets("circ_68", sheets, 0, 0, body.get());
    if (b.circle) {
        b.circle->fill = {255 / 255.0f, 243 / 255.0f, 212 / 255.0f, 1};
        b.circle->x = (bw - b.circle->width()) / 2;
        b.circle->y = (bh - b.circle->height()) / 2;
    }
    // The kind's small picture is named after its image; no sheet of the game has
    // "seedling_small", so the button shows none rather than some other picture.
    const std::string pic = it->second.img + "_small";
    b.picture = tk::ih().findInSheets(pic, sheets, 0, 0, body.get());
    if (!b.picture) eng::log("seedlings_old: no picture \"" + pic + "\"; the button shows none");
    if (b.picture) {
        b.picture->x = (bw - b.picture->width()) / 2;
        b.picture->y = (bh - b.picture->height()) / 2;
    }
    auto panel = tk::ih().findInSheets("seedling_panel", sheets, 0, 0, body.get());
    const double pw = panel ? panel->width() : 90, ph = panel ? panel->height() : 30;
    // The panel hangs half over the button's lower edge: with heights 90 and 30 it starts at 75
    // and ends at 105.
    const double py = bh - ph / 2;
    if (panel) {
        panel->x = (bw - pw) / 2;
        panel->y = py;
    }
    const double px = panel ? panel->x : 0;
    b.badge = tk::ih().findInSheets("circ_24", sheets, 0, 0, body.get());
    if (b.badge) {
        // The count takes the panel's right 32 units and the countdown 56 units from 2 on; on a
        // panel 90 wide the two meet at 58.
        b.badge->x = px + pw - 32;
        b.badge->y = py - b.badge->height() / 2;
    }
    b.count = tk::ih().getFontTextRect({.txt = "0",
                                        .font = "res/fonts/regular_14.fnt",
                                        .group = body.get(),
                                        .width = 32,
                                        .align = eng::TextAlign::Center});
    if (b.count) {
        b.count->x = px + pw - 32;
        b.count->y = py - (b.badge ? b.badge->height() / 2 : 0) + 8;
    }
    b.countdown =
        tk::fontText("02:33", "res/fonts/regular_15.fnt", {0, 179 / 255.0, 4 / 255.0}, body.get());
    // Centred by the width of the sample text; `showTime` changes the text but not this place.
    b.countdown->x = px + 2 + (56 - b.countdown->width()) / 2;
    b.countdown->y = py + 1 + (ph - b.countdown->height()) / 2;
    body->x = -bw / 2;
    body->y = -bh / 2;
    std::weak_ptr<seedlings_old> self = weak_from_this();
    newButtonFromElement({.btn = b.group,
                          .onRelease =
                              [self, id](const eng::TouchEvent&) {
                                  if (auto s = self.lock()) s->press(id);
                              },
                          .clickScale = 0.9});
    // Registered before the two calls below, which do nothing for an id missing from `btns_`.
    btns_[id] = b;
    order_.push_back(id);
    showCount(id);
    showTime(id);
}

const seedlings_old::Button* seedlings_old::button(const std::string& id) const {
    auto it = btns_.find(id);
    return it == btns_.end() ? nullptr : &it->second;
}

// An empty stock is dimmed to 0.4 and gets a red badge, but its button still takes presses, which
// can lead to the booster shop.
void seedlings_old::showCount(const std::string& id) {
    auto it = btns_.find(id);
    const eng::Json* e = kindRecord(id);
    if (it == btns_.end() || !e) return;
    Button& b = it->second;
    const int count = intOf(*e, "count", 0);
    if (b.count) b.count->setText(std::to_string(count));
    const double alpha = count == 0 ? 0.4 : 1;
    if (b.circle) b.circle->alpha = alpha;
    if (b.picture) b.picture->alpha = alpha;
    if (b.badge)
        b.badge->fill =
            count == 0 ? eng::Color{1, 0, 0, 1} : eng::Color{0, 179 / 255.0f, 4 / 255.0f, 1};
}

void seedlings_old::showTime(const std::string& id) {
    auto it = btns_.find(id);
    const eng::Json* e = kindRecord(id);
    auto k = types().find(id);
    if (it == btns_.end() || !e || k == types().end() || !it->second.countdown) return;
    const int count = intOf(*e, "count", 0);
    if (count == k->second.max)
        it->second.countdown->setText("max");
    else if (count > k->second.max)
        it->second.countdown->setText("extra");
    else
        it->second.countdown->setText(convert_time(numOf(*e, "t", 0)));
}

std::vector<std::string> seedlings_old::others() const {
    std::vector<std::string> out;
    for (const auto& id : order_)
        if (id != current()) out.push_back(id);
    return out;
}

// With several buttons the first press opens the column and the next one picks; with one button a
// press matters only when its stock is empty. Between `hide_full` and the end of `show_full`
// presses do nothing.
void seedlings_old::press(const std::string& id) {
    if (!pressable_ || !btns_.count(id)) return;
    const eng::Json* e = kindRecord(id);
    const bool empty = !e || intOf(*e, "count", 0) == 0;
    if (btns_.size() > 1) {
        if (state_ == "open") {
            forced_closure(id);
            if (empty) openBoosterShop();
        } else {
            show();
        }
    } else if (empty) {
        openBoosterShop();
    }
}

void seedlings_old::show() {
    state_ = "open";
    auto* t = tr();
    const auto list = others();
    // An interrupted slide could leave a button halfway, so all start again from 0.
    for (auto& [id, b] : btns_) {
        if (t) t->cancel(b.group.get());
        b.group->x = 0;
        b.group->y = 0;
    }
    for (const auto& id : list) {
        Button& b = btns_[id];
        column_->insert(b.group);
        b.group->isVisible = true;
    }
    // Inserted last to lie over the others while they still share its place.
    if (btns_.count(current())) column_->insert(btns_[current()].group);
    // The cascade: all slide one step, then all but the first another, and so on.
    for (std::size_t k = 0; k < list.size(); ++k) {
        auto& g = btns_[list[k]].group;
        if (t) {
            // Each button gets one slide per step: the third goes to 104, 208 and 312, starting at
            // 0, 100 and 200 ms.
            for (std::size_t s = 0; s <= k; ++s)
                t->to(g, {.time = 100,
                          .delay = 100.0 * static_cast<double>(s),
                          .easing = eng::easing::inQuad,
                          .props = {.y = kStep * static_cast<double>(s + 1)}});
        } else {
            g->y = kStep * static_cast<double>(k + 1);
        }
    }
}

void seedlings_old::hide() {
    state_ = "close";
    auto* t = tr();
    auto list = others();
    std::reverse(list.begin(), list.end());
    if (btns_.count(current())) column_->insert(btns_[current()].group);
    const std::size_t n = list.size();
    for (std::size_t k = 0; k < n; ++k) {
        auto& g = btns_[list[k]].group;
        // The farthest button moves to the next one's place, then both on, down to 0.
        const std::size_t far = n - k;  // this button's rank from the top (1..n)
        if (t) {
            // With three buttons, the farthest starts at once and goes from 312 to 208, 104 and 0;
            // the next waits 100 ms and the nearest 200, so all arrive at 300 ms.
            for (std::size_t s = 0; s < far; ++s) {
                std::weak_ptr<eng::Group> wg = g;
                // Only the last slide may hide the button, and the state is checked then because
                // `show` may have opened the column again meanwhile.
                const bool last = s + 1 == far;
                t->to(g, {.time = 100,
                          .delay = 100.0 * static_cast<double>(k + s),
                          .easing = eng::easing::inQuad,
                          .props = {.y = kStep * static_cast<double>(far - s - 1)},
                          .onComplete = [wg, last, this](eng::DisplayObject*) {
                              if (auto gr = wg.lock(); gr && last && state_ == "close")
                                  gr->isVisible = false;
                          }});
            }
        } else {
            g->y = 0;
            g->isVisible = false;
        }
    }
}

void seedlings_old::forced_closure(const std::string& focus) {
    if (state_ == "open") {
        hide();
    } else {
        // Nothing slides when the column is already closed: running transitions are cancelled, or
        // they would go on moving the buttons after this reset.
        for (auto& [id, b] : btns_) {
            if (auto* t = tr()) t->cancel(b.group.get());
            b.group->isVisible = false;
            b.group->x = b.group->y = 0;
        }
    }
    if (rec_ && btns_.count(focus)) {
        (*rec_)["current"] = focus;
        btns_[focus].group->isVisible = true;
        column_->insert(btns_[focus].group);
    }
}

void seedlings_old::hide_full() {
    // The tick is not stopped, so seeds still gather while the column is hidden.
    pressable_ = false;
    if (column_) column_->isVisible = false;
}

void seedlings_old::show_full(const std::function<void()>& callback) {
    if (!column_ || column_->isVisible) return;
    column_->isVisible = true;
    // This game's HUD has no seed element to update; the column itself is the display.
    auto it = btns_.find(current());
    std::weak_ptr<seedlings_old> self = weak_from_this();
    // Shared by both ways out below: presses work again at once and the callback follows 400 ms
    // later; neither happens if the stock is gone when the fade ends.
    auto done = [self, callback] {
        auto s = self.lock();
        if (!s) return;
        s->pressable_ = true;
        if (callback) timer_add(self, 400, callback);
    };
    if (it == btns_.end() || !tr()) {
        done();
        return;
    }
    auto& g = it->second.group;
    g->xScale = g->yScale = 0.1;
    g->alpha = 0;
    tr()->to(g, {.time = 300,
                 .easing = eng::easing::outQuad,
                 .props = {.xScale = 1, .yScale = 1, .alpha = 1},
                 .onComplete = [done](eng::DisplayObject*) { done(); }});
}

}  // namespace ql
