/*
 * Keeps the element counts and the crafted recipes in the settings' JSON and animates the elements
 * that lie on the meadow. A drop is chosen by `random_element`, built and listed by
 * `fell_out_element`, idles through `hop`, and after a touch passes through `tap`, `fly_to_all`
 * and `arrive`, where `append` counts it. `init` has to run before the first drop: it supplies the
 * layers and sheets and works out which recipe the drops lean towards. Delayed callbacks capture
 * the element weakly and do nothing once it is gone.
 */
#include "game/artifacts.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/display/transitions.h"
#include "engine/io/json.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/interface.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/smart_finger.h"
#include "game/src/missions.h"
#include "game/stategrid.h"
#include "game/watchdog.h"
#include "game/widgets/wgt_new_artifact.h"

namespace ql {

using nlohmann::json;

namespace {

// Starts a transition, or calls `done` at once and returns null when there is no object or engine.
// Chained steps thus still run to their end, but `done` can fire before this call returns, so
// whatever it reads must be set up first.
eng::TransitionPtr tween(const eng::ObjectPtr& obj, double ms, const eng::TweenProps& props,
                         eng::Easing easing = eng::easing::linear, std::function<void()> done = {},
                         double delay = 0) {
    if (!obj || !eng::Engine::exists()) {
        if (done) done();
        return nullptr;
    }
    eng::TransitionParams p;
    p.time = ms;
    p.delay = delay;
    p.props = props;
    p.easing = easing;
    if (done) p.onComplete = [done = std::move(done)](eng::DisplayObject*) { done(); };
    return eng::Engine::current().transitions().to(obj, std::move(p));
}

void cancelTweens(eng::DisplayObject* obj) {
    if (obj && eng::Engine::exists()) eng::Engine::current().transitions().cancel(obj);
}

// A count goes through `savedInt` with the limits 0 and `kSavedCountMax` instead of being taken
// from the JSON directly, because a saved value may have the wrong type or size.
int countOf(const json& v) { return savedInt(v, "settings.artifacts count", 0, kSavedCountMax, 0); }

// The HUD's artifact button, if the HUD has one.
sideButton* artifactButton() {
    auto* hud = reach(R().interface);
    return hud ? hud->artifact.get() : nullptr;
}

// The side menu's main button's centre, in screen content units.
std::optional<eng::Point> sideMenuTarget() {
    auto* hud = reach(R().interface);
    if (!hud || !hud->other_btns || !hud->other_btns->main_btn) return std::nullopt;
    const eng::Bounds b = hud->other_btns->main_btn->contentBounds();
    return eng::Point{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

}  // namespace

// ---------------------------------------------------------------- catalogue

const std::vector<ArtifactElement>& artifacts::elements() {
    // Built once and kept for the whole run, so the pointers that `element` returns and
    // `droppedElement::el` stores stay valid. Index 0 becomes "e1". The ids are also the keys of
    // the saved counts, so reordering the pictures would change what a saved count stands for.
    static const std::vector<ArtifactElement> rows = [] {
        const char* pics[9] = {"art_shishko", "art_stone", "art_listik",
                               "art_cristal", "art_amber", "art_bubble_gum",
                               "art_stick",   "art_rope",  "art_crown"};
        std::vector<ArtifactElement> out;
        for (int i = 0; i < 9; ++i)
            out.push_back({"e" + std::to_string(i + 1), pics[i], std::string(pics[i]) + "_small"});
        return out;
    }();
    return rows;
}

// The row order matters: `set_first_close` takes the first row not yet crafted. The ids key the
// saved crafted flags. A receipt must name an element once at most, because `check_artifact` tests
// line by line: two lines of 5 for one element would both pass with 5 held, and `complete` would
// then take 10.
const std::vector<ArtifactRecipe>& artifacts::views() {
    static const std::vector<ArtifactRecipe> rows = {
        {"a2", {{"e3", 8}, {"e1", 5}}, "art_old_gran", "st_ancestor"},
        {"a3", {{"e2", 10}, {"e5", 6}, {"e6", 6}}, "art_medovaya", "honey_factory"},
        {"a4", {{"e7", 14}, {"e8", 10}, {"e3", 8}}, "art_flag", "flag_tribe"},
        {"a5", {{"e6", 20}, {"e4", 20}, {"e2", 14}, {"e5", 14}}, "art_fontain", "candy_fountain"},
        {"a6", {{"e1", 26}, {"e7", 26}, {"e3", 18}, {"e8", 18}}, "art_beet_statue", "st_firs_beet"},
        {"a7", {{"e6", 32}, {"e4", 32}, {"e2", 24}, {"e7", 24}}, "art_rainbow", "rainbow_arch"},
        {"a8", {{"e5", 80}, {"e3", 80}, {"e1", 70}, {"e7", 70}}, "art_beet_lamp", "beet_lamp"},
        {"a9", {{"e2", 99}, {"e6", 99}, {"e8", 99}, {"e4", 99}}, "art_beet_rocket", "beet_rocket"},
    };
    return rows;
}

const ArtifactElement* artifacts::element(const std::string& id) {
    for (const auto& e : elements())
        if (e.id == id) return &e;
    return nullptr;
}

// ---------------------------------------------------------------- counts

json& artifacts::state() {
    // The lookup creates a missing key, so the first call on new settings writes the empty record.
    // A record that is not an object is replaced whole, and `no_first` goes with it.
    json& s = gameSettings()["artifacts"];
    if (!s.is_object()) {
        if (!s.is_null()) eng::log("artifacts: a damaged collection record is started afresh");
        s = {{"elements", json::object()},
             {"full_elements", json::object()},
             {"art_complets", json::object()}};
    }
    // A damaged part is replaced alone, so the crafted flags survive a broken count table.
    for (const char* k : {"elements", "full_elements", "art_complets"})
        if (!s[k].is_object()) s[k] = json::object();
    return s;
}

// Fills gaps in the saved record and leaves numbers already there alone, so it can run again on
// the same save. A repeated call empties the list of dropped elements but does not take them off
// their layer.
void artifacts::init(const InitParams& params) {
    sheets = params.sheets;
    group = params.group;
    group_int = params.group_int;
    addSort_ = params.addSort;
    removeSort_ = params.removeSort;
    json& s = state();
    for (const auto& e : elements()) {
        if (!s["elements"][e.id].is_number()) s["elements"][e.id] = 0;
        if (!s["full_elements"][e.id].is_number()) s["full_elements"][e.id] = 0;
    }
    set_first_close();
    dropped_elements.clear();
    alarm();
}

// Reads without creating anything, unlike `state`, so it can be const and can run before the game
// data exists.
int artifacts::count(const std::string& id) const {
    if (!R().GD) return 0;
    const json* s = eng::getObject(R().GD->settings, "artifacts");
    const json* el = s ? eng::getObject(*s, "elements") : nullptr;
    if (!el) return 0;
    auto it = el->find(id);
    return it == el->end() ? 0 : countOf(*it);
}

bool artifacts::isComplete(const std::string& recipeId) const {
    if (!R().GD) return false;
    const json* s = eng::getObject(R().GD->settings, "artifacts");
    const json* done = s ? eng::getObject(*s, "art_complets") : nullptr;
    if (!done) return false;
    auto it = done->find(recipeId);
    return it != done->end() && it->is_boolean() && it->get<bool>();
}

bool artifacts::check_artifact(const std::vector<ReceiptLine>& receipt) const {
    return std::all_of(receipt.begin(), receipt.end(),
                       [this](const ReceiptLine& l) { return count(l.el) >= l.count; });
}

bool artifacts::check_collected_artifacts() const {
    return std::any_of(views().begin(), views().end(), [this](const ArtifactRecipe& r) {
        return !isComplete(r.id) && check_artifact(r.receipt);
    });
}

// Leaves `first_close` empty once all recipes are crafted, and `random_element` then draws from
// all nine elements. It has to run after the first open recipe is crafted, or drops would go on
// leaning towards a finished one.
void artifacts::set_first_close() {
    first_close.reset();
    for (const auto& r : views())
        if (!isComplete(r.id)) {
            first_close = r.id;
            return;
        }
}

// Runs at `init` and after counts are added; it raises the HUD's alarm while some recipe not yet
// crafted can be paid for.
void artifacts::alarm() {
    if (!check_collected_artifacts()) return;
    if (auto* hud = reach(R().interface); hud && hud->artifact)
        hud->showAlarm({.p = hud->artifact, .group = hud->artifact.get()});
}

// Adds to two tallies: `elements` is the stock that `complete` spends, `full_elements` a running
// total that crafting does not reduce. Ten e3 picked up and a2 crafted leave 2 in the first and 10
// in the second.
void artifacts::append(const std::string& id, int n) {
    if (!element(id)) {
        eng::log("artifacts: an unknown element is not counted: " + id);
        return;
    }
    json& s = state();
    s["elements"][id] = count(id) + n;
    s["full_elements"][id] = countOf(s["full_elements"][id]) + n;
    alarm();
}

void artifacts::appendAllElements(int n) {
    json& s = state();
    for (const auto& e : elements()) {
        s["elements"][e.id] = count(e.id) + n;
        s["full_elements"][e.id] = countOf(s["full_elements"][e.id]) + n;
    }
    alarm();
}

// Both checks come before the first write, which keeps the spending all or nothing. Recipes may be
// crafted out of order: `first_close` moves on only when the crafted one was the first open row.
bool artifacts::complete(const ArtifactRecipe& recipe) {
    if (isComplete(recipe.id)) {
        eng::log("artifacts: " + recipe.id + " is already crafted; nothing is spent");
        return false;
    }
    if (!check_artifact(recipe.receipt)) {
        eng::log("artifacts: " + recipe.id + " is refused, its elements are short");
        return false;
    }
    json& s = state();
    for (const auto& l : recipe.receipt) s["elements"][l.el] = count(l.el) - l.count;
    s["art_complets"][recipe.id] = true;
    if (first_close == recipe.id) set_first_close();
    return true;
}

std::optional<eng::Point> artifacts::freePoint() const {
    auto* grid = reach(R().stategrid);
    if (!grid || !grid->built() || grid->valid_cell.empty()) return std::nullopt;
    const int id = grid->valid_cell[size_t(randomPick(0, int(grid->valid_cell.size()) - 1))];
    // Cell ids start at 1 and run down one column before the next begins. With 5 rows, id 7 gives
    // column 6 / 5 + 1 = 2 and row 6 % 5 + 1 = 2. The lower bound of 1 prevents a division by
    // zero.
    const int rows = std::max(1, grid->paramsZone.count_y);
    return grid->getPosition((id - 1) / rows + 1, (id - 1) % rows + 1);
}

std::string artifacts::random_element() {
    const json& s = state();
    if (!(s.contains("no_first") && tolerant::truthy(s["no_first"]))) return "e1";
    // Draws 1 and 2 pick among what the open recipe lacks; draw 3 picks from all nine, the one way
    // to get e9 while a recipe is open, as no receipt names it. With a2 open and 8 e3 but 2 e1
    // held, even draws give e1 a chance of 2/3 + 1/3 * 1/9 = 19/27.
    const int draw = randomPick(1, 3);
    const ArtifactRecipe* open = nullptr;
    for (const auto& r : views())
        if (first_close && r.id == *first_close) open = &r;
    if (draw == 3 || !open) return elements()[size_t(randomPick(1, 9) - 1)].id;
    std::vector<std::string> short_;
    for (const auto& l : open->receipt)
        if (count(l.el) < l.count) short_.push_back(l.el);
    // The elements can suffice while the recipe still waits to be crafted. The whole receipt then
    // takes part, so the pick below has something to choose from.
    if (short_.empty())
        for (const auto& l : open->receipt) short_.push_back(l.el);
    return short_[size_t(randomPick(1, int(short_.size())) - 1)];
}

// ---------------------------------------------------------------- the meadow

void droppedElement::setPosition(double nx, double ny) {
    // Adds the difference instead of assigning, so an offset that a tween put on the group
    // survives. Set to y 100, tweened to 80 and then set to 130, the element ends at 110.
    x += nx - old_x;
    y += ny - old_y;
    old_x = nx;
    old_y = ny;
    fields["sortY"] = y;
}

// Plays the drop from 40 above the given point: up to 80 above, then down with a bounce to 20
// above, and on to `hop` unless it was tapped meanwhile. Without sheets the element exists all the
// same, but has no pictures.
droppedElementPtr artifacts::fell_out_element(double px, double py) {
    auto e = std::make_shared<droppedElement>();
    e->el = element(random_element());
    if (group) group->insert(e);
    dropped_elements.push_back(e);
    if (addSort_) addSort_(e);
    if (R().ih && sheets) {
        e->shad = R().ih->findInSheets("pok_shad", *sheets, 0, 0, e.get());
        if (e->shad) {
            e->shad->blendMode = eng::BlendMode::Multiply;
            e->shad->x = -e->shad->width() / 2;
            e->shad->y = -e->shad->height() / 2;
        }
        e->img = R().ih->findInSheets(e->el->img_big, *sheets, 0, 0, e.get());
        if (e->img) {
            // Anchored at its bottom centre.
            e->img->x = -e->img->width() / 2;
            e->img->y = -e->img->height();
        }
    }
    e->x = px;
    e->y = py - 40;
    e->fields["sortY"] = py - 40;
    e->xScale = e->yScale = 0.4;
    // The element owns its touch listener, so a strong capture there would keep it alive for good.
    std::weak_ptr<droppedElement> weak = e;
    std::weak_ptr<artifacts> self = weak_from_this();
    tween(e, 200, {.y = py - 80, .xScale = 1.0, .yScale = 1.0}, eng::easing::outSine,
          [weak, self, py] {
              auto me = weak.lock();
              if (!me) return;
              tween(me, 500, {.y = py - 20}, eng::easing::outBounce, [weak, self] {
                  auto m = weak.lock();
                  auto a = self.lock();
                  if (m && a && !m->isClick) a->hop(m);
              });
          });
    e->addTouchListener([weak, self](eng::TouchEvent& t) {
        auto me = weak.lock();
        auto a = self.lock();
        if (!me || !a || me->isClick) return true;
        if (t.phase == eng::TouchPhase::Began) {
            // Focus keeps the rest of this touch coming here when the finger slides off, so the
            // end of the touch is not missed. A cancelled touch counts as a tap too.
            if (eng::Engine::exists()) eng::Engine::current().setFocus(me.get(), t.id);
            me->xScale = me->yScale = 0.8;
        } else if (t.phase == eng::TouchPhase::Ended || t.phase == eng::TouchPhase::Cancelled) {
            if (eng::Engine::exists()) eng::Engine::current().setFocus(nullptr, t.id);
            a->tap(me);
        }
        return true;
    });
    return e;
}

// Moves the picture inside the group, which leaves the group's own position alone. The jump waits
// 2800 ms and the timer waits as long after the landing, so one round lasts 2800 + 150 + 400 +
// 2800 = 6150 ms.
void artifacts::hop(const droppedElementPtr& e) {
    if (!e->img) return;
    std::weak_ptr<droppedElement> weak = e;
    std::weak_ptr<artifacts> self = weak_from_this();
    const double rest = e->img->y;
    tween(
        e->img, 150, {.y = rest - 20}, eng::easing::outSine,
        [weak, self, rest] {
            auto me = weak.lock();
            if (!me || me->isClick) return;
            tween(me->img, 400, {.y = rest}, eng::easing::outBounce, [weak, self] {
                auto m = weak.lock();
                if (!m || m->isClick) return;
                // Kept in `timers` so that `fly_to_all` can cancel the next round.
                m->timers.push_back(timer_add(2800, [weak, self] {
                    auto mm = weak.lock();
                    auto a = self.lock();
                    if (mm && a && !mm->isClick) a->hop(mm);
                }));
            });
            if (me->shad) tween(me->shad, 400, {.xScale = 1.0, .yScale = 1.0});
        },
        2800);
    if (e->shad) tween(e->shad, 150, {.xScale = 0.9, .yScale = 0.9}, eng::easing::linear, {}, 2800);
}

void artifacts::tap(const droppedElementPtr& e) {
    if (!e || e->isClick) return;
    // The hint controller learns the player acted.
    if (auto* hints = reach(R().smart_finger)) hints->controller();
    // Off the list, the element is no longer faded or moved by `hide_art` and `blink_art`; the
    // mark below makes further touches and pending hops ignore it.
    std::erase(dropped_elements, e);
    e->isClick = true;
    json& s = state();
    if (s.contains("no_first") && tolerant::truthy(s["no_first"])) {
        fly_to_all(e);
        return;
    }
    std::weak_ptr<droppedElement> weak = e;
    std::weak_ptr<artifacts> self = weak_from_this();
    NewArtifactRequest req;
    req.item = "art_shishko_big";
    auto text = [](const char* key) {
        return R().constdata ? R().constdata->getText({"new_artifact", key}) : std::string(key);
    };
    req.h = text("h1");
    req.name = text("name");
    req.description = text("description");
    // `no_first` is set when the window calls back, not at the tap, so drops stay "e1" until then.
    // The flag is set even if the element has gone by that time.
    req.callback = [weak, self](double, double) {
        auto a = self.lock();
        if (!a) return;
        a->state()["no_first"] = true;
        if (auto me = weak.lock()) a->fly_to_all(me);
        if (auto* button = artifactButton()) button->show();
    };
    // The introduction pre-empts any open window; with no window queue the element flies in.
    if (auto* queue = reach(R().watchdog))
        queue->appendStart(newArtifactEntry(std::move(req)));
    else
        req.callback(0, 0);
}

// Stops the idle motion, lifts the element by 60 over half a second, then moves it to the front
// layer and flies it to the side menu. The old tweens have to go first, because they write the
// same properties as the lift.
void artifacts::fly_to_all(const droppedElementPtr& e) {
    if (!e) return;
    for (const auto& t : e->timers) timer_remove(t);
    e->timers.clear();
    cancelTweens(e.get());
    if (e->img) cancelTweens(e->img.get());
    std::weak_ptr<droppedElement> weak = e;
    std::weak_ptr<artifacts> self = weak_from_this();
    if (e->shad) tween(e->shad, 500, {.y = e->shad->y + 60, .xScale = 0.0, .yScale = 0.0});
    tween(e, 500, {.y = e->y - 60, .xScale = 1.0, .yScale = 1.0}, eng::easing::linear,
          [weak, self] {
              auto me = weak.lock();
              auto a = self.lock();
              if (!me || !a) return;
              // The centre is taken in content units before the change of layer, since local x and
              // y depend on the parent. It becomes the new position, which is why the picture is
              // re-anchored to its middle below.
              const eng::Bounds b = me->contentBounds();
              const eng::Point from{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
              std::optional<eng::Point> target = sideMenuTarget();
              if (!target) target = eng::Point{40, 300};
              // The middle control point has the element's x and the target's y, so the path goes
              // up or down first and then swings sideways: from (300, 500) to (40, 300) it is
              // drawn towards (300, 300).
              me->coordinate = graphBezie({{from, {from.x, target->y}, *target}, 0.5, nullptr});
              if (a->removeSort_) a->removeSort_(me);
              if (me->shad) me->shad->isVisible = false;
              if (a->group_int) a->group_int->insert(me);
              if (me->img) {
                  me->img->x = -me->img->width() / 2;
                  me->img->y = -me->img->height() / 2;
              }
              me->x = from.x;
              me->y = from.y;
              me->vAnime = enterframe_add(weak, [weak, self](const eng::FrameEvent& f) {
                  auto m = weak.lock();
                  auto art = self.lock();
                  if (!m || !art) return;
                  const double now = f.time / 1000.0;
                  if (!m->time) m->time = now;
                  // One path point per 1/60 s, counted from 1: 0 s gives ceil(0.01) = 1, 0.1 s
                  // gives ceil(6.01) = 7, which is index 6. Without the 0.01 the first frame would
                  // give 0 and `n - 1` would wrap round. A slow frame skips points and does not
                  // lengthen the flight.
                  const size_t n = size_t(std::ceil(60 * (now - *m->time) + 0.01));
                  if (m->coordinate.empty() || n > m->coordinate.size()) {
                      if (!m->coordinate.empty()) {
                          m->x = m->coordinate.back().x;
                          m->y = m->coordinate.back().y;
                      }
                      art->arrive(m);
                      return;
                  }
                  m->x = m->coordinate[n - 1].x;
                  m->y = m->coordinate[n - 1].y;
                  // Shrinks by frames, not by the clock: after 30 frames the scale is about 0.55.
                  m->xScale *= 0.98;
                  m->yScale *= 0.98;
              });
          });
}

// The frame listener goes first, so one element cannot arrive and be counted twice.
void artifacts::arrive(const droppedElementPtr& e) {
    enterframe_remove(e->vAnime);
    e->vAnime.reset();
    if (auto* m = reach(R().missions)) m->checkActive({{"id", "give_resource"}, {"count", 1}});
    append(e->el->id, 1);
    if (auto* button = artifactButton()) button->showItem(e->el->img_small, 1);
    cancelTweens(e.get());
    e->removeSelf();
}

// The edge is 140 plus 257 per tree, 654 for two trees. Elements left of it fade out but stay on
// the list, where `blink_art` finds them again.
void artifacts::hide_art() {
    const double edge = 140 + stategrid::tree_count() * 257.0;
    for (const auto& e : dropped_elements)
        if (e->x < edge)
            tween(e, 200, {.alpha = 0.0}, eng::easing::linear, {}, randomPick(200, 500));
}

// Moves the elements left of the edge to random free cells and fades them in. Cells are not
// reserved, so two elements may get the same one; with no free cell an element fades in where it
// lies.
void artifacts::blink_art() {
    const double edge = 140 + stategrid::tree_count() * 257.0;
    for (const auto& e : dropped_elements) {
        if (e->x >= edge) continue;
        if (auto p = freePoint()) {
            e->x = p->x;
            e->y = p->y;
            // Kept equal to the new place, so that the next `setPosition` measures its difference
            // from here.
            e->old_x = p->x;
            e->old_y = p->y;
            e->fields["sortY"] = p->y;
        }
        tween(e, 200, {.alpha = 1.0}, eng::easing::linear, {}, randomPick(0, 200));
    }
}

}  // namespace ql
