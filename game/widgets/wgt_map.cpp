/*
 * Draws a tall scrolling path made of rows with up to nine points each, shows how far the player
 * has got, and pays out gift boxes that stand on it. show() reads the zone lists and the progress
 * from the settings and builds the window; getListShowBlock() works out which rows the current
 * offset needs, and constructionMap() keeps, draws or drops rows to match. Touches only record the
 * finger, while a frame listener moves map_ and asks for the rows again. Progress and waiting
 * boxes live in the settings' "map" record. closed() releases the rows, timers' state and
 * handlers.
 */
#include "game/widgets/wgt_map.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/display/transitions.h"
#include "engine/particles/emitter.h"
#include "engine/runtime/engine.h"
#include "game/buddy/controlbuddy.h"
#include "game/constdata.h"
#include "game/controlblocker.h"
#include "game/controlmoney.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/imghelper_layout.h"
#include "game/imghelper_text.h"
#include "game/interface.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/sfx.h"
#include "game/toolkit_support.h"
#include "game/treebeets.h"
#include "game/treelook.h"
#include "game/watchdog.h"
#include "game/widgets/window_support.h"

namespace ql {

namespace {

const colorList kBackdrop{166 / 255.0, 96 / 255.0, 244 / 255.0};

// x, y of points 1..9: the left-hand path, the right-hand path and the first row's.
constexpr wgt_map::Pos kLeft[9] = {{128, 134}, {154, 77}, {224, 54}, {317, 54}, {403, 65},
                                   {474, 85},  {555, 85}, {610, 63}, {630, 12}};
// Mirrors kLeft: the two x values of a point add up to 758 or 759. A left row ends at x 630, where
// a right row begins, and a right row ends at 128, where a left row begins, so rows of alternating
// sides join into one path.
constexpr wgt_map::Pos kRight[9] = {{630, 134}, {604, 77}, {534, 54}, {442, 54}, {355, 66},
                                    {284, 85},  {204, 85}, {148, 63}, {128, 12}};
// The first two entries are fillers. Row 1 has no points 1 and 2, createBlockFone() skips them,
// and the path starts at point 3, {150, 108}.
constexpr wgt_map::Pos kStart[9] = {{0, 0},    {0, 0},     {150, 108}, {245, 86}, {338, 100},
                                    {432, 86}, {535, 105}, {614, 63},  {634, 2}};

eng::Transitions* tr() {
    return eng::Engine::exists() ? &eng::Engine::current().transitions() : nullptr;
}

// The big blocker's look (its sheet and frame prefix, "blocker_<n>") for a zone id; empty when
// the zone has none.
std::string blockerLook(int zone) {
    // Goes from the zone to a blocker number and from that to a name in the blocker table. Either
    // step can find nothing, and createBlockFone() then logs it and leaves the picture out.
    const auto n = controlblocker::paramsBlockFone(zone);
    if (!n) return "";
    for (const auto& look : controlblocker::constdata())
        if (look.n == *n) return look.name;
    return "";
}

// A list of whole numbers from the settings; the default when absent or not a list.
std::vector<int> intList(const eng::Json& rec, const char* key, std::vector<int> fallback) {
    // Entries that are not numbers are skipped, so a list can come back shorter or even empty.
    // show() puts zone 1 back when the shown list ends up empty.
    if (!rec.is_object() || !rec.contains(key)) return fallback;
    const eng::Json& v = rec[key];
    if (!v.is_array()) {
        eng::log(std::string("wgt_map: settings field \"") + key + "\" is not a list; default");
        return fallback;
    }
    std::vector<int> out;
    for (const auto& e : v)
        if (e.is_number())
            out.push_back(
                savedInt(e, std::string("settings.") + key, -kSavedCountMax, kSavedCountMax, 0));
    return out;
}

int treeCount(const eng::Json& rec) {
    if (rec.is_object() && rec.contains("layer") && rec["layer"].is_object()) {
        const auto& l = rec["layer"];
        return savedInt(l, "tree_count", "settings.layer.tree_count", 0, kSavedCountMax, 3);
    }
    return 3;
}

double bottomOf(const eng::ObjectPtr& o) {
    const eng::Bounds b = o->contentBounds();
    return b.yMax;
}

}  // namespace

// Positions are relative to the row's group. i is clamped to 1..9 so that it cannot index outside
// the tables, and row 1 has its own path whichever side is asked for. Row 2, left, point 3 gives
// kLeft[2], {224, 54}.
wgt_map::Pos wgt_map::pointPos(int row, bool left, int i) {
    const auto k = static_cast<std::size_t>(std::clamp(i, 1, 9) - 1);
    if (row == 1) return kStart[k];
    return left ? kLeft[k] : kRight[k];
}

// A zone in neither set, such as 2, has no side of its own; the callers in this class then treat
// it as left.
std::optional<bool> wgt_map::isLeft(int zone) {
    static const std::set<int> left{1, 5, 6, 7, 10, 13, 14, 15, 16, 19, 21, 24};
    static const std::set<int> right{3, 4, 8, 9, 11, 12, 17, 18, 20, 22, 23};
    if (left.count(zone)) return true;
    if (right.count(zone)) return false;
    return std::nullopt;
}

// The position is the landmark's foot: an open row centres the picture on x and rests its bottom
// on y. A hidden row uses only x, because there the picture stands on the row's top edge.
std::optional<wgt_map::Landmark> wgt_map::posObject(int zone) {
    static const std::map<int, Landmark> t{
        {1, {1, {360, 240}}},   {3, {1, {300, 192}}},   {10, {10, {360, 192}}},
        {11, {11, {490, 192}}}, {12, {12, {410, 192}}}, {16, {16, {330, 192}}},
        {18, {18, {420, 192}}}, {19, {19, {375, 192}}}, {23, {23, {460, 192}}}};
    auto it = t.find(zone);
    if (it == t.end()) return std::nullopt;
    return it->second;
}

wgt_map::Geometry wgt_map::geo() const {
    const eng::Bounds b = visibleScreenRect();
    return {b.yMax, b.xMax, b.yMin, b.xMin};
}

const sheetList& wgt_map::sheets() const { return win::sheetsOf(params_); }

eng::ObjectPtr wgt_map::find(const std::string& name, eng::Group* parent) const {
    return tk::ih().findInSheets(name, sheets(), 0, 0, parent);
}

// Repairs while reading: a missing record, or one that is not an object, is replaced by an empty
// object, so callers can look up keys at once. The reference leads into the settings themselves,
// so writing through it changes them even though this method is const.
eng::Json& wgt_map::mapRecord() const {
    eng::Json& s = gameSettings();
    if (!s.contains("map") || !s["map"].is_object()) s["map"] = eng::Json::object();
    return s["map"];
}

double wgt_map::offset() const { return map_ ? map_->y : 0; }

bool wgt_map::fogVisible() const { return fog_ && fog_->isVisible; }

// xp chooses the growth stage through the animation's name, which uses xp - 1: xp 3 plays
// "2_dance". Without the growth data or the animation helper the tree is left without its growth
// animation.
void wgt_map::drawTree(eng::Group& group, const std::string& type, int xp, int soil) const {
    auto* trees = reach(R().treebeets);
    if (!trees) return;
    auto tree = std::make_shared<TreeLook>();
    tree->params = {{"type", type}, {"xp", xp}};
    group.insert(tree);
    trees->createAimationTree(*tree);
    if (!tree->trunk) return;
    tree->trunk->soil = soil;
    const AnimationDataPtr growth = trees->tree_growth;
    if (!growth || !R().ih) return;
    // The stage reached plays once; the face idles on its own. Removing the row's group ends both
    // animations' frame updates.
    TreeTrunk& trunk = *tree->trunk;
    trunk.params_anim.animation = std::to_string(xp - 1) + "_dance";
    trunk.params_anim.loop = false;
    if (!trunk.params_anim.group) trunk.params_anim.group = &trunk;
    trunk.anim = R().ih->setAnimationFromData(growth, trunk.params_anim);
}

eng::ObjectPtr wgt_map::drawBuddy(const eng::Json& record, eng::Group& parent) const {
    auto* manager = reach(R().controlbuddy);
    if (!manager || !record.is_object()) return nullptr;
    auto look = manager->createTreeBuddy(treeBuddyParams(record));
    if (!look || !look->group) return nullptr;
    parent.insert(look->group);
    return look->group;
}

// The manager's entry is found by the group that drawBuddy() returned, so this has to run while
// that pointer is still held. The loop walks a copy of the list, which stays valid while entries
// are removed.
void wgt_map::releaseBuddy(const eng::ObjectPtr& drawn) const {
    auto* manager = reach(R().controlbuddy);
    if (!manager || !drawn) return;
    const auto list = manager->listOtherbuddys;
    for (const auto& look : list)
        if (look && look->group == drawn) manager->removeOtherBuddy(look);
}

void wgt_map::open(const std::string& /*id*/, const eng::Json& /*args*/) { show(); }

// The row lists, landmarks, scroll range and progress must all be set before updateRows() near the
// end, which draws from them. A map that is already open is closed first, so two sets of rows
// never stand side by side.
void wgt_map::show() {
    if (open_) close();
    win::playSound("open");
    const eng::Json& s = gameSettings();
    const Geometry g = geo();
    shown_ = intList(s, "list_tpfones", {1});
    hidden_ = intList(s, "next_fones", {8, 13, 17, 14, 23});
    if (shown_.empty()) shown_ = {1};
    const bool blockerStands = s.is_object() && s.contains("blocker") && !s["blocker"].is_null();
    // With no blocker standing, the first hidden zone joins the shown ones and becomes the last,
    // fogged row: {1} and {8, 13} turn into {1, 8} and {13}. Only the members change here, not the
    // lists in the settings.
    if (!blockerStands && !hidden_.empty()) {
        shown_.push_back(hidden_.front());
        hidden_.erase(hidden_.begin());
    }

    // Holds row numbers, not zones. Row 1 is always in; the next three rows are passed over, then
    // the first row whose zone has a landmark is taken, and three more are passed over. Row 5 is
    // the earliest second landmark, and after it row 9 the earliest third.
    landmarks_ = {1};
    int countdown = 3;
    for (int n = 2; n <= static_cast<int>(shown_.size()); ++n) {
        if (countdown > 0) {
            --countdown;
            continue;
        }
        if (posObject(shown_[static_cast<std::size_t>(n - 1)])) {
            landmarks_.insert(n);
            countdown = 3;
        }
    }

    // At this offset the last listed row lies just above content y 0, with its lower edge on it.
    // Too few rows would make the value negative; it then becomes 1, because the clamps to 0..max_
    // need an upper end that is not below 0.
    max_ = static_cast<double>(shown_.size() + hidden_.size()) * kRowH - g.bottom - kRowH;
    if (max_ < 0) max_ = 1;

    // The first tree stands at point 3, since row 1 has no points 1 and 2. Three trees therefore
    // reach point 5.
    reached_ = treeCount(s) + 2;
    eng::Json& map = mapRecord();
    const int last = savedInt(map, "last_tree", "settings.map.last_tree", 0, kSavedCountMax, 0);
    // Points up to seen_ were already shown as done at an earlier opening, and later ones pop in.
    // The new progress is stored straight away, so the next opening starts from it; the clamp
    // covers a stored value higher than the present progress.
    seen_ = std::clamp(last, 0, reached_);
    map["last_tree"] = reached_;

    window_ = std::make_shared<widgetWindow>();
    if (params_.group) params_.group->insert(window_);
    openId_ = "map";
    open_ = true;
    if (seen_ < reached_ + 1) windowTimer(200, [this] { setTrueTree(); });

    // Brings the row of the last seen point near the middle: seen_ = 14 gives ceil(14 / 9) = 2,
    // and row 2's top edge lands 96 above half of g.bottom, unless the clamp shifts it.
    double start = std::ceil(seen_ / 9.0) * kRowH - g.bottom / 2 - 96;
    start = std::clamp(start, 0.0, max_);

    backdrop_ = eng::newRect(window_.get(), g.left, g.top, g.right - g.left, g.bottom - g.top);
    backdrop_->fill = toColor(kBackdrop);
    map_ = eng::newGroup(window_.get());
    // One fog group serves the whole map. It stays hidden until constructionMap() meets the last
    // shown row and placeFog() moves it there.
    fog_ = eng::newGroup(map_.get());
    fog_->isVisible = false;
    find("map_fog", fog_.get());
    if (auto sun = find("map_sun", fog_.get())) {
        sun->x = 140;
        sun->y = -80;
        if (auto cloud = find("map_cloud_1", fog_.get())) {
            cloud->x = sun->x + (sun->width() - cloud->width()) / 2;
            cloud->y = sun->y + sun->height() - 40;
        }
    }
    map_->y = start;
    std::weak_ptr<wgt_map> self = std::static_pointer_cast<wgt_map>(shared_from_this());
    // Focus taken at Began is given back at both Ended and Cancelled, so a touch that is broken
    // off releases it too. The listener holds the map weakly and turns touches down once the map
    // is closed.
    backdrop_->addTouchListener([self](eng::TouchEvent& e) {
        auto m = self.lock();
        if (!m || !m->open_) return false;
        switch (e.phase) {
            case eng::TouchPhase::Began:
                if (eng::Engine::exists())
                    eng::Engine::current().setFocus(m->backdrop_.get(), e.id);
                m->touchBegan(e.y, e.time);
                break;
            case eng::TouchPhase::Moved:
                m->touchMoved(e.y);
                break;
            case eng::TouchPhase::Ended:
            case eng::TouchPhase::Cancelled:
                if (eng::Engine::exists()) eng::Engine::current().setFocus(nullptr, e.id);
                m->touchEnded(e.time);
                break;
        }
        return true;
    });
    updateRows();

    // Added after the map group, so it lies above it. Scrolling reorders only the children of map_
    // and cannot cover the button.
    closeBtn_ = find("btn_close", window_.get());
    if (closeBtn_) {
        closeBtn_->x = g.right - 60 - closeBtn_->width() / 2;
        closeBtn_->y = g.top + 60 - closeBtn_->height() / 2;
        newButtonFromElement({.btn = closeBtn_, .onRelease = [self](const eng::TouchEvent&) {
                                  if (auto m = self.lock()) m->close();
                              }});
    }
    R().onKeyBack = [self] {
        if (auto m = self.lock()) m->close();
    };
}

// Raises seen_ at the pace of drawPoint()'s pop-ins, one point per 200 ms, up to reached_ + 1 so
// that the player marker is counted too. A row drawn again after scrolling then shows its points
// at once and does not replay them.
void wgt_map::setTrueTree() {
    if (!open_) return;
    ++seen_;
    if (seen_ < reached_ + 1) windowTimer(200, [this] { setTrueTree(); });
}

// On the screen row n has its top edge at g.bottom - kRowH * n + y. `from` is thus the row just
// below the screen, or 1, and `to` the highest row that reaches below content y 0. Numbers may run
// past both zone lists; such rows come out hidden and without a zone.
std::vector<mapRow> wgt_map::getListShowBlock(double y) const {
    const Geometry g = geo();
    std::vector<mapRow> rows;
    int from = static_cast<int>(std::floor(y / kRowH));
    if (from <= 0) from = 1;
    const int to = static_cast<int>(std::ceil((y + g.bottom) / kRowH));
    const int shown = static_cast<int>(shown_.size());
    const eng::Json& map = mapRecord();
    int level = 0;
    for (int n = from; n <= to; ++n) {
        mapRow r;
        r.number = n;
        if (n <= shown) {
            r.id = shown_[static_cast<std::size_t>(n - 1)];
            // The last shown row is the fogged one, and the row before it carries the blocker,
            // identified by the last row's zone. Only the rows before these two look for a buddy.
            if (n == shown) {
                r.close = true;
            } else if (n == shown - 1) {
                r.blocker = shown_.back();
            } else if (map.contains("tree_with_buddy")) {
                // Two shapes are accepted: an object keyed by the row number as text, or an array
                // in which row n sits at n - 1. Row 4 is read from "4" or from index 3.
                const eng::Json& twb = map["tree_with_buddy"];
                const std::string key = std::to_string(n);
                if (twb.is_object() && twb.contains(key) && twb[key].is_object())
                    r.buddy = twb[key];
                else if (twb.is_array() && n - 1 < static_cast<int>(twb.size()) &&
                         twb[static_cast<std::size_t>(n - 1)].is_object())
                    r.buddy = twb[static_cast<std::size_t>(n - 1)];
            }
            r.big_img = landmarks_.count(n) != 0;
            if (auto* marks = reach(R().achievement)) r.achiev = marks->getDataFromNumberFone(n);
        } else {
            // Hidden rows continue the count after the shown ones: with 5 shown, row 7 has k = 2
            // and takes hidden_[1]. Past the end of the list di stays empty.
            const int k = n - shown;
            if (k - 1 < static_cast<int>(hidden_.size()))
                r.di = hidden_[static_cast<std::size_t>(k - 1)];
            r.close = true;
            r.level = ++level;
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

void wgt_map::updateRows() {
    if (map_) constructionMap(getListShowBlock(map_->y));
}

// The fog starts 100 above the row's top edge. For a left zone it is mirrored, and since a scale
// of -1 draws leftwards from x, it is placed at the right edge instead of at 0.
void wgt_map::placeFog(const mapRow& row) {
    if (!fog_ || !row.id) return;
    const Geometry g = geo();
    fog_->isVisible = true;
    fog_->y = g.bottom - kRowH * row.number - 100;
    if (isLeft(*row.id).value_or(true)) {
        fog_->xScale = -1;
        fog_->x = g.right;
    } else {
        fog_->xScale = 1;
        fog_->x = 0;
    }
}

// A wanted row that matches a drawn one keeps its objects, the others are drawn anew, and whatever
// is left in drawn_ is removed. Rows are handled from the highest number down and each is brought
// to the front, so a row's map_up picture covers the foot of the row above it.
void wgt_map::constructionMap(const std::vector<mapRow>& rows) {
    const Geometry g = geo();
    if (fog_) fog_->isVisible = false;
    std::vector<Drawn> next;
    std::vector<bool> kept(drawn_.size(), false);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const mapRow& r = *it;
        std::optional<Drawn> d;
        for (std::size_t i = 0; i < drawn_.size(); ++i)
            if (!kept[i] && drawn_[i].row.sameAs(r)) {
                kept[i] = true;
                d = drawn_[i];
                // The fog was hidden at the start of this pass, so a row that is kept has to place
                // it again just like a new one.
                if (r.close && r.id) placeFog(r);
                break;
            }
        if (!d) {
            Drawn fresh;
            fresh.row = r;
            if (r.id)
                createBlockFone(r, fresh);
            else
                drawHidden(r, fresh);
            if (r.close && r.id) placeFog(r);
            d = std::move(fresh);
        }
        if (d->group) {
            map_->insert(d->group);  // to the front
            d->group->y = g.bottom - kRowH * r.number;
        }
        next.push_back(*d);
    }
    // The order of the inserts from here on sets the depth: the fog over the rows, the loose
    // pictures over the fog, and the bubbles over everything else in the strip.
    if (fog_) map_->insert(fog_);
    std::vector<Drawn> gone;
    for (std::size_t i = 0; i < drawn_.size(); ++i)
        if (!kept[i]) gone.push_back(drawn_[i]);
    removeGround(gone);
    drawn_ = std::move(next);
    for (auto& d : drawn_)
        if (d.loose) map_->insert(d.loose);
    // An achievement bubble reaches up into the row above: over the fogged row it stands above
    // the fog, which would hide it and its text. It moves from its row to the strip, at the same
    // place (a row stays where it is drawn).
    for (auto& d : drawn_) {
        if (!d.bubble || !d.group) continue;
        if (d.bubble->parent() == d.group.get()) {
            d.bubble->x += d.group->x;
            d.bubble->y += d.group->y;
        }
        map_->insert(d.bubble);
    }
}

eng::ObjectPtr wgt_map::drawPoint(const mapRow& row, int i, Pos pos, eng::Group& group,
                                  std::vector<eng::ObjectPtr>& placed, Drawn& d) {
    // Numbers the points along the whole path: row 3, point 4 is 9 * 2 + 4 = 22. Points up to
    // reached_ are drawn as done and later ones as clear; the point right after reached_ also gets
    // the player marker, which is the method's result.
    const int gnum = 9 * (row.number - 1) + i;
    const std::string tag = "tag_" + std::to_string(row.number);
    // The object stays hidden during its delay and is shrunk to 0.1 only when the tween starts.
    // The tag belongs to the row, so removeRow() can cancel pop-ins that are still waiting.
    auto popIn = [&](const eng::ObjectPtr& o, double delay) {
        o->isVisible = false;
        if (auto* t = tr())
            t->to(o, {.time = 180,
                      .delay = delay,
                      .easing = eng::easing::outBack,
                      .props = {.xScale = 1, .yScale = 1},
                      .tag = tag,
                      .onStart = [](eng::DisplayObject* obj) {
                          obj->isVisible = true;
                          obj->xScale = obj->yScale = 0.1;
                      }});
    };
    eng::ObjectPtr result;
    if (gnum > reached_) {
        if (auto p = find("map_clear", &group)) {
            p->x = pos.x - p->width() / 2;
            p->y = pos.y;
            placed.push_back(p);
            d.points[static_cast<std::size_t>(i)] = p;
        }
    } else {
        auto pg = eng::newGroup(&group);
        pg->x = pos.x - 18;
        pg->y = pos.y;
        auto base = find("map_done_bottom", pg.get());
        const bool active = row.achiev && row.achiev->tree == gnum;
        auto top = find(active ? "map_done_top_active" : "map_done_top", pg.get());
        if (top) {
            const double bw = base ? base->width() : top->width();
            const double bh = base ? base->height() : 0;
            // Anchored at its centre so it pops in about it.
            top->anchorX = top->anchorY = 0.5;
            top->x = bw / 2;
            top->y = bh - 8 - top->height() / 2;
            // With seen_ = 10 and reached_ = 13, points 11, 12 and 13 pop in after 200, 400 and
            // 600 ms, and the marker at point 14 after 800.
            if (gnum > seen_) popIn(top, (gnum - seen_) * 200.0);
        }
        placed.push_back(pg);
        d.points[static_cast<std::size_t>(i)] = pg;
    }
    if (gnum == reached_ + 1) {
        if (auto m = find("map_player_point", &group)) {
            const double half = 28;  // half the point picture
            m->anchorX = 0;
            m->anchorY = 1;
            m->x = pos.x - 4;
            m->y = pos.y + half;
            if (gnum - 1 > seen_) popIn(m, (gnum - seen_) * 200.0);
            placed.push_back(m);
            result = m;
        }
    }
    return result;
}

// Everything is placed relative to the row's group, which constructionMap() positions afterwards.
// The row must have a zone: row.id is read without a check, and rows without one go to
// drawHidden().
std::shared_ptr<eng::Group> wgt_map::createBlockFone(const mapRow& row, Drawn& d) {
    const int zone = *row.id;
    const bool left = isLeft(zone).value_or(true);
    auto g = eng::newGroup(map_.get());
    d.group = g;
    // Ten slots let a point be found by its own number, 1 to 9; slot 0 stays null.
    d.points.assign(10, nullptr);
    find("map_z_" + std::to_string(zone), g.get());
    if (!row.close)
        if (auto up = find("map_up_" + std::to_string(zone), g.get())) up->y = 2 - up->height();

    // Collects the objects that are sorted by depth further down. The zone picture and the gift
    // are left out and so remain behind all of them.
    std::vector<eng::ObjectPtr> placed;
    // The blocker stands where point 9 would be, so its row stops at 8, and so does the fogged
    // row.
    const int last = row.blocker || row.close ? 8 : 9;
    for (int i = 1; i <= last; ++i) {
        if (row.number == 1 && i <= 2) continue;
        if (auto m = drawPoint(row, i, pointPos(row.number, left, i), *g, placed, d)) d.marker = m;
    }
    const Pos p9 = pointPos(row.number, left, 9);
    if (row.blocker) {
        const std::string look = blockerLook(*row.blocker);
        if (look.empty()) {
            eng::log("wgt_map: no blocker look for zone " + std::to_string(*row.blocker));
        } else {
            auto* blockers = reach(R().controlblocker);
            // Sheets are loaded only when the controller holds none; otherwise the picture is
            // looked up in those it already has.
            if (blockers && !(blockers->sheets && !blockers->sheets->empty())) {
                blockers->loadSheets(look);
                loadedBlockerSheets_ = true;
            }
            const sheetList* bs = blockers ? blockers->sheets.get() : nullptr;
            auto pic = tk::ih().findInSheets(look + "_3", bs ? *bs : sheets(), 0, 0, g.get());
            if (pic) {
                pic->xScale = pic->yScale = 0.5;
                const double w = pic->width() * 0.5, h = pic->height() * 0.5;
                // Point 9 is at the right end of a left row and at the left end of a right one, so
                // the picture is set from a different edge: its right edge 66 beyond the point, or
                // its left edge 28 before it.
                pic->x = left ? p9.x + 66 - w : p9.x - 28;
                pic->y = p9.y + 20 - h;
                if (auto gift = find("sun_gift", g.get())) {
                    gift->x = pic->x + w / 2 - gift->width() / 2;
                    gift->y = pic->y + h / 2 - gift->height() / 2;
                    g->insert(pic);  // the gift behind it
                }
                placed.push_back(pic);
            }
        }
    } else {
        const eng::Json& map = mapRecord();
        const std::string key = std::to_string(row.number);
        if (map.contains("reward_after_blocker") && map["reward_after_blocker"].is_object() &&
            map["reward_after_blocker"].contains(key)) {
            auto box = eng::newGroup(g.get());
            if (auto pic = find("map_box", box.get())) {
                // Puts the group's origin at the box's bottom centre, so the bounce below squashes
                // and stretches it from the ground up.
                pic->x = -pic->width() / 2;
                pic->y = -pic->height();
                // Sparkles over the box, centred on the picture and 10 higher.
                if (auto fx =
                        eng::newEmitterFromPex(box.get(), "res/particle/cloth_vip/cloth_vip_3.pex",
                                               "res/particle/cloth_vip/cloth_vip_3.png")) {
                    fx->name = "box_sparkles";
                    fx->x = 0;
                    fx->y = -pic->height() / 2 - 10;
                    fx->start();
                }
            }
            box->x = p9.x;
            box->y = p9.y + 4;
            const std::string tag = "tag_" + key;
            if (tr()) {
                // Wait, squash, stretch up, settle, rest: then again.
                std::weak_ptr<eng::Group> wb = box;
                // Each round queues four tweens at once: a squash at 1200 ms, a stretch from 1350,
                // a settle from 1600 to 1850, and an empty one whose end at 5650 starts the next
                // round. The function knows itself only weakly; boxLoops_ keeps it alive, so
                // erasing the row's entry there ends the loop.
                auto bounce = std::make_shared<std::function<void()>>();
                *bounce = [wb, tag, weakLoop = std::weak_ptr<std::function<void()>>(bounce)] {
                    auto b = wb.lock();
                    auto* t = tr();
                    if (!b || b->removed() || !t) return;
                    t->to(b, {.time = 150,
                              .delay = 1200,
                              .easing = eng::easing::inQuad,
                              .props = {.xScale = 1.1, .yScale = 0.8},
                              .tag = tag});
                    t->to(b, {.time = 250,
                              .delay = 1350,
                              .easing = eng::easing::outSine,
                              .props = {.y = b->y - 10, .xScale = 0.9, .yScale = 1.1},
                              .tag = tag});
                    // b->y is read when the round is queued, with the box at rest, so the settle
                    // returns it to the height from which the stretch lifted it by 10.
                    t->to(b, {.time = 250,
                              .delay = 1600,
                              .easing = eng::easing::inSine,
                              .props = {.y = b->y, .xScale = 1, .yScale = 1},
                              .tag = tag});
                    t->to(b, {.time = 0,
                              .delay = 5650,
                              .tag = tag,
                              .onComplete = [weakLoop](eng::DisplayObject*) {
                                  if (auto l = weakLoop.lock()) (*l)();
                              }});
                };
                (*bounce)();
                boxLoops_[row.number] = bounce;
            }
            std::weak_ptr<wgt_map> self = std::static_pointer_cast<wgt_map>(shared_from_this());
            const int n = row.number;
            box->addTouchListener([self, n](eng::TouchEvent& e) {
                if (e.phase == eng::TouchPhase::Ended || e.phase == eng::TouchPhase::Cancelled)
                    if (auto m = self.lock()) return m->claimBox(n);
                return e.phase == eng::TouchPhase::Began;
            });
            d.box = box;
            placed.push_back(box);
        }
    }
    if (row.big_img)
        if (auto lm = posObject(zone))
            if (auto pic = find("map_obj_big_" + std::to_string(lm->picture), g.get())) {
                pic->x = lm->pos.x - pic->width() / 2;
                pic->y = lm->pos.y - pic->height();
                placed.push_back(pic);
            }
    if (row.buddy) {
        const Pos place = left ? Pos{500, 30} : Pos{240, 30};
        const eng::Json& b = *row.buddy;
        if (auto buddy = drawBuddy(b, *g)) {
            buddy->xScale = buddy->yScale = 0.5;
            buddy->x = place.x + 60;
            buddy->y = place.y + 18;
            d.buddy = buddy;
            placed.push_back(buddy);
        }
        std::string type;
        if (R().constdata && b.contains("type") && b["type"].is_string())
            if (const PokType* pt = R().constdata->findPokType(b["type"].get<std::string>()))
                type = pt->type_tree;
        if (!type.empty()) {
            auto tree = eng::newGroup(g.get());
            tree->xScale = tree->yScale = 0.5;
            tree->x = place.x;
            tree->y = place.y;
            if (auto* trees = reach(R().treebeets)) {
                trees->appenTreeSheets(type);
                // Remembered so that removeRow() gives back the sheets of exactly those rows that
                // asked for them.
                d.treeType = type;
            }
            // Limited to 2..4, so drawTree() plays one of the stages 1 to 3.
            const int xp = std::clamp(
                savedInt(b, "tree_level", "map tree_level", -kSavedCountMax, kSavedCountMax, 2), 2,
                4);
            const int soil = R().constdata ? R().constdata->getDirtFromFone(zone) : 1;
            drawTree(*tree, type, xp, soil);
            placed.push_back(tree);
        }
    }
    // Lower objects cover higher ones.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return bottomOf(a) < bottomOf(b); });
    // Inserting an object again moves it to the front, so the order of the list becomes the order
    // of depth. The row has not been positioned yet, but that later shift is the same for all of
    // them and leaves the order right.
    for (auto& o : placed) g->insert(o);

    if (row.achiev && row.achiev->tree > 0 && row.achiev->tree <= reached_) {
        // Turns the number along the path back into a place in this row: tree 22 in row 3 gives 22
        // - 18 = 4. A tree of another row, or one of the two points missing from row 1, gets no
        // bubble.
        const int i = row.achiev->tree - 9 * (row.number - 1);
        if (i >= 1 && i <= 9 && !(row.number == 1 && i <= 2)) {
            const Pos p = pointPos(row.number, left, i);
            d.bubble = createBubble(row, *g);
            if (d.bubble) {
                // The bubble is centred on x. Near the right edge it is moved left so that 78
                // units remain beside its centre.
                double x = p.x + 2;
                if (x + 78 > geo().right) x = geo().right - 78;
                d.bubble->x = x;
                d.bubble->y = p.y - 54;
            }
        }
    }
    return g;
}

std::shared_ptr<eng::Group> wgt_map::createBubble(const mapRow& row, eng::Group& parent) {
    auto b = eng::newGroup(&parent);
    b->name = "bubble";
    // A new bubble starts with the short text. The temporary record below lets setBubbleText()
    // fill it before the row's own record knows the bubble.
    bubbleList_[row.number] = false;
    Drawn tmp;
    tmp.row = row;
    tmp.bubble = b;
    setBubbleText(tmp, false);
    std::weak_ptr<wgt_map> self = std::static_pointer_cast<wgt_map>(shared_from_this());
    const int n = row.number;
    b->addTouchListener([self, n](eng::TouchEvent& e) {
        auto m = self.lock();
        if (!m) return false;
        const double now = eng::Engine::exists() ? eng::Engine::current().clock().millis() : 0;
        if (m->bubbleLocked_[n] > now) return false;  // the map takes it
        if (e.phase == eng::TouchPhase::Ended || e.phase == eng::TouchPhase::Cancelled)
            return m->tapBubble(n);
        return true;
    });
    return b;
}

void wgt_map::setBubbleText(Drawn& d, bool list) {
    auto& b = d.bubble;
    if (!b) return;
    while (b->numChildren() > 0) b->children().front()->removeSelf();
    std::string txt;
    const constdata* cd = R().constdata.get();
    if (list && d.row.achiev) {
        const std::string lang = eng::getString(gameSettings(), "lang").value_or("en");
        for (const auto& e : d.row.achiev->list) {
            std::string title = e.id;
            // Titles are kept as a list per language, with level 1 at index 0. If the entry lacks
            // the player's language, English is used, and if no fitting title is found the
            // achievement's id stays.
            if (cd)
                if (const eng::Json* t = cd->textEntry({"achievment", e.id, "titles"})) {
                    const eng::Json* l = t->contains(lang)   ? &(*t)[lang]
                                         : t->contains("en") ? &(*t)["en"]
                                                             : nullptr;
                    if (l && l->is_array() && e.level >= 1 &&
                        e.level <= static_cast<int>(l->size()) &&
                        (*l)[static_cast<std::size_t>(e.level - 1)].is_string())
                        title = (*l)[static_cast<std::size_t>(e.level - 1)].get<std::string>();
                }
            if (!txt.empty()) txt += "\n";
            txt += title;
        }
    } else {
        txt = cd ? cd->getText({"map_unlocked"}) : "map_unlocked";
    }
    auto top = find("map_bubble_top", b.get());
    auto mid = find("map_bubble_mid", b.get());
    auto bot = find("map_bubble_bot", b.get());
    auto text = tk::fontText(txt, "res/fonts/bold_20.fnt", {0.3, 0.2, 0.5}, b.get());
    const double topH = top ? top->height() : 0;
    // The middle piece is stretched to fit the text: a text 60 high with a top piece of 20 needs
    // 60 + 28 - 40 = 48. The lower limit of 1 keeps it from vanishing or turning over.
    const double midH = std::max(1.0, text->height() + 28 - 2 * topH);
    const double botH = bot ? bot->height() : 0;
    // Anchored at the bottom centre.
    double y = 0;
    if (bot) {
        bot->x = -bot->width() / 2;
        bot->y = y - botH;
        // The bubble is built upwards from y 0, and adding 4 makes the next piece overlap the one
        // below it by that much.
        y = bot->y + 4;
    }
    if (mid) {
        mid->yScale = midH / std::max(1.0, mid->height());
        mid->x = -mid->width() / 2;
        mid->y = y - midH;
        text->x = list ? mid->x + 12 : -text->width() / 2;
        text->y = mid->y + (midH - text->height()) / 2;
        y = mid->y + 4;
    }
    if (top) {
        top->x = -top->width() / 2;
        top->y = y - topH;
    }
    b->insert(text);
}

// Switches between the short text and the list of titles. The bubble shrinks, gets its new text
// while hidden and bounces back; taps within 5 seconds of the last accepted one return false,
// which leaves the touch to the map.
bool wgt_map::tapBubble(int n) {
    auto it = std::find_if(drawn_.begin(), drawn_.end(),
                           [&](const Drawn& d) { return d.row.number == n && d.bubble; });
    if (it == drawn_.end()) return false;
    const double now = eng::Engine::exists() ? eng::Engine::current().clock().millis() : 0;
    if (bubbleLocked_[n] > now) return false;
    bubbleLocked_[n] = now + 5000;
    const bool list = !bubbleList_[n];
    bubbleList_[n] = list;
    const std::string tag = "bbl_" + std::to_string(n);
    auto* t = tr();
    std::weak_ptr<eng::Group> wb = it->bubble;
    std::weak_ptr<wgt_map> self = std::static_pointer_cast<wgt_map>(shared_from_this());
    // The row may have been scrolled away by the time this runs, so the map and the bubble are
    // held weakly and the row is looked up again; constructionMap() replaces drawn_, and a
    // reference into it could be stale.
    auto swap = [self, wb, n, list, tag] {
        auto m = self.lock();
        auto b = wb.lock();
        if (!m || !b || b->removed()) return;
        for (auto& d : m->drawn_)
            if (d.row.number == n && d.bubble == b) m->setBubbleText(d, list);
        if (auto* t2 = tr()) {
            b->isVisible = true;
            t2->to(b, {.time = 180,
                       .delay = 100,
                       .easing = eng::easing::outBounce,
                       .props = {.xScale = 1, .yScale = 1},
                       .tag = tag});
        } else {
            b->xScale = b->yScale = 1;
        }
    };
    if (t) {
        t->to(it->bubble, {.time = 100,
                           .props = {.xScale = 0.1, .yScale = 0.1},
                           .tag = tag,
                           .onComplete = [swap](eng::DisplayObject* o) {
                               o->isVisible = false;
                               swap();
                           }});
    } else {
        swap();
    }
    return true;
}

bool wgt_map::claimBox(int n) {
    auto it = std::find_if(drawn_.begin(), drawn_.end(),
                           [&](const Drawn& d) { return d.row.number == n && d.box; });
    if (it == drawn_.end() || !open_) return false;
    auto box = it->box;
    // Cleared before anything is paid, so another touch while the box is shrinking finds no box in
    // the row and pays nothing.
    it->box.reset();
    boxLoops_.erase(n);
    const std::string tag = "tag_" + std::to_string(n);
    // Cancelled by object, not by tag, because the row's tag also covers points that may still be
    // popping in.
    if (auto* t = tr()) t->cancel(box.get());

    // The rubies start at the box's centre (content coordinates, as the window layer's).
    const eng::Bounds b = box->contentBounds();
    TokenFlight f;
    f.x = (b.xMin + b.xMax) / 2 + randomBetween(-5, 5);
    f.y = (b.yMin + b.yMax) / 2 + randomBetween(-5, 5);
    // Five flights worth 1 each match the 5 rubies that are credited directly when there are no
    // flights.
    f.count = 5;
    f.value = 1;
    f.group = params_.group;
    if (R().object_reward)
        R().object_reward->fly_ruby(f);
    else if (auto* money = reach(R().controlmoney))
        money->add_rubies(5);  // no flights in this scene: credited at once
    if (auto* hud = reach(R().interface); hud && it->group)
        hud->showAnimEffect(it->group.get(), box->x, box->y - 80);
    if (auto* t = tr()) {
        t->to(box, {.time = 200,
                    .delay = 80,
                    .props = {.xScale = 0.01, .yScale = 0.01},
                    .tag = tag,
                    .onComplete = [](eng::DisplayObject* o) { o->removeSelf(); }});
    } else {
        box->removeSelf();
    }
    // Removing the entry from the settings keeps createBlockFone() from drawing the box again when
    // the row comes back into view.
    eng::Json& map = mapRecord();
    if (map.contains("reward_after_blocker") && map["reward_after_blocker"].is_object())
        map["reward_after_blocker"].erase(std::to_string(n));
    return true;
}

void wgt_map::drawHidden(const mapRow& row, Drawn& d) {
    const bool left = row.di ? isLeft(*row.di).value_or(true) : true;
    auto g = eng::newGroup(map_.get());
    d.group = g;
    d.points.assign(10, nullptr);
    auto rect = eng::newRect(g.get(), 0, 0, kRowW, kRowH);
    rect->fill = toColor(kBackdrop);
    const double top = geo().bottom - kRowH * row.number;
    const auto lm = row.di ? posObject(*row.di) : std::nullopt;
    // This picture stands on the row's top edge and so reaches into the row above. It belongs to
    // map_, not to the row's group, so that constructionMap() can bring it in front of the
    // neighbouring rows.
    eng::ObjectPtr loose;
    if (lm) {
        loose = find("map_obj_min_" + std::to_string(lm->picture), map_.get());
        if (loose) loose->x = lm->pos.x - loose->width() / 2;
    } else {
        // The random picture and place are chosen once per drawing; a row that constructionMap()
        // keeps does not change them while the map scrolls.
        loose = find(randomBetween(0, 1) ? "map_cloud_3" : "map_cloud_2", map_.get());
        if (loose) loose->x = left ? randomBetween(40, 340) : randomBetween(400, 620);
    }
    if (loose) {
        loose->y = top - loose->height();
        d.loose = loose;
    }
    if (auto sun = find("map_sun", g.get())) {
        sun->x = left ? 480 : 40;
        sun->y = -200;
        if (auto cloud = find("map_cloud_1", g.get())) {
            cloud->x = sun->x + (sun->width() - cloud->width()) / 2;
            cloud->y = sun->y + sun->height() - 40;
        }
    }
}

void wgt_map::removeRow(Drawn& d) {
    const std::string n = std::to_string(d.row.number);
    if (auto* t = tr()) {
        // Running and waiting tweens are cancelled first, so none of them acts on objects that are
        // about to go.
        t->cancel("tag_" + n);
        t->cancel("bbl_" + n);
        if (d.box) t->cancel(d.box.get());
    }
    boxLoops_.erase(d.row.number);
    if (d.buddy) {
        // The manager's entry is found by this pointer, so it has to be released before the
        // pointer is reset.
        if (d.row.buddy) releaseBuddy(d.buddy);
        d.buddy->removeSelf();
        d.buddy.reset();
    }
    if (!d.treeType.empty()) {
        if (auto* trees = reach(R().treebeets)) trees->removeTreeSheets(d.treeType);
        d.treeType.clear();
    }
    // The loose picture hangs on map_, and constructionMap() moves the bubble there too, so
    // removing the row's group alone would leave both on the map.
    if (d.loose) d.loose->removeSelf();
    if (d.bubble) d.bubble->removeSelf();
    if (d.group) d.group->removeSelf();
}

void wgt_map::removeGround(std::vector<Drawn>& rows) {
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) removeRow(*it);
    rows.clear();
}

// A new touch stops a running glide where it is and reuses its frame listener, so there is at most
// one listener at a time.
void wgt_map::touchBegan(double y, double timeMs) {
    glide_.reset();
    finger_ = Finger{y, y, y, timeMs};
    if (!follow_) {
        std::weak_ptr<wgt_map> self = std::static_pointer_cast<wgt_map>(shared_from_this());
        follow_ = windowFrame([self](const eng::FrameEvent& e) {
            if (auto m = self.lock()) m->follow(e.time);
        });
    }
}

void wgt_map::touchMoved(double y) {
    if (finger_) finger_->current = y;
}

void wgt_map::touchEnded(double timeMs) {
    if (!finger_ || !map_) return;
    const Finger f = *finger_;
    finger_.reset();
    // Measured up to the last position that follow() applied to the map. Less than 20 units counts
    // as a tap and starts no glide.
    const double moved = f.last - f.start;
    const double duration = timeMs - f.began;
    if (std::fabs(moved) < 20 || duration <= 0) {
        // A tap, or a touch with no measurable time: no glide.
        updateRows();
        stopFollow();
        return;
    }
    double dist = 40, ms = 600;
    // A quick swipe goes on for one second at its average speed: 60 units in 150 ms give a glide
    // of 400. A slower drag, from 300 ms on, just runs out over 40 units in 600 ms.
    if (duration < 300) {
        dist = 1000 * std::fabs(moved) / duration;
        ms = 1000;
    }
    const double from = map_->y;
    const double to = std::clamp(from + (moved > 0 ? dist : -dist), 0.0, max_);
    const double now = eng::Engine::exists() ? eng::Engine::current().clock().millis() : timeMs;
    glide_ = Glide{from, to, now, ms};
}

// The finger comes before the glide. It moves the map by what was gathered since the last frame,
// so several touch events in one frame cost a single update of the rows. When neither is active,
// the rows are refreshed once more and the listener is removed.
void wgt_map::follow(double nowMs) {
    if (!map_) return;
    if (finger_) {
        map_->y = std::clamp(map_->y + (finger_->current - finger_->last), 0.0, max_);
        finger_->last = finger_->current;
        updateRows();
        return;
    }
    if (glide_) {
        // The share of the time passed is held to 0..1, so a late frame ends exactly at the
        // target. The easing slows towards the end: halfway through a glide from 100 to 500 the
        // map is already at 400.
        const double t = std::clamp((nowMs - glide_->start) / glide_->ms, 0.0, 1.0);
        map_->y = glide_->from + (glide_->to - glide_->from) * eng::easing::outQuad(t);
        updateRows();
        if (t >= 1) {
            glide_.reset();
            updateRows();
            stopFollow();
        }
        return;
    }
    updateRows();
    stopFollow();
}

void wgt_map::stopFollow() {
    if (follow_) enterframe_remove(follow_);
    follow_.reset();
}

void wgt_map::close() {
    if (!open_) return;
    closeWindow();
}

// The rows go first, since removing them cancels their tweens and returns their buddies and tree
// sheets. The frame listener, the bounce loops and the bubble states follow, and the back key is
// released at the end, so nothing from this showing carries over to the next.
void wgt_map::closed() {
    removeGround(drawn_);
    glide_.reset();
    finger_.reset();
    stopFollow();
    boxLoops_.clear();
    bubbleList_.clear();
    bubbleLocked_.clear();
    backdrop_.reset();
    map_.reset();
    fog_.reset();
    closeBtn_.reset();
    // Given back at every close; the controller keeps them while a blocker stands.
    if (auto* blockers = reach(R().controlblocker)) blockers->clearSheets();
    loadedBlockerSheets_ = false;
    R().onKeyBack = nullptr;
}

}  // namespace ql
