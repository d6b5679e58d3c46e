/*
 * Grants a timed box, keeps its state in the settings record and shows it flying from the field to
 * the HUD. The record holds the time of the last grant and an active flag, from which the
 * questions about giving, holding and waiting are answered. The flight is only a picture of a
 * grant already stored: it falls to the ground, squashes and hops, moves to the HUD layer and
 * shrinks away at the icon. Each stage starts the next from its completion callback, and the
 * callbacks check that the owner still lives before they touch its members.
 */
#include "game/freetimebox.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/io/commit.h"
#include "engine/runtime/engine.h"
#include "game/box.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_anim.h"
#include "game/imghelper_paths.h"
#include "game/interface.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/toolkit_support.h"

namespace ql {

namespace {

eng::Engine& engine() { return eng::Engine::current(); }

std::optional<std::int64_t> timelastOf(const eng::Json& r) {
    // A time the clock cannot show counts as no grant at all.
    const std::int64_t t =
        savedInt64(r, "timelast", "settings.freetimebox.timelast", 0, kSavedTimeMax, -1);
    // The fallback of -1 lies outside the accepted range, so it can stand for a missing time while
    // 0 stays a valid one.
    if (t < 0) return std::nullopt;
    return t;
}

}  // namespace

// Returns a reference into the settings, so writes through it change them directly. A missing or
// wrongly typed value is replaced by an empty object first, because the keyed access and erase
// used on it need an object.
eng::Json& freetimebox::record() const {
    eng::Json& s = gameSettings();
    if (!s.is_object()) s = eng::Json::object();
    eng::Json& r = s["freetimebox"];
    if (!r.is_object()) r = eng::Json::object();
    return r;
}

// With no usable grant time a box may be given at once. Otherwise more than kBetween seconds must
// have passed, exactly kBetween being too few, and the previous box must have been claimed.
bool freetimebox::checkGiveBox() const {
    const eng::Json& r = record();
    const auto last = timelastOf(r);
    if (!last) return true;
    return deviceSeconds() - *last > kBetween && !checkBox();
}

bool freetimebox::checkBox() const {
    const eng::Json& r = record();
    const auto it = r.find("active");
    // Only a boolean true counts. The type test comes first because get<bool> throws on a value of
    // another type.
    return it != r.end() && it->is_boolean() && it->get<bool>();
}

// Seconds left until the box opens, 0 when the wait is over or nothing was granted. A clock set
// back gives passed = 0 and so the full kWait, not more.
std::int64_t freetimebox::getTimeOpenBox() const {
    const auto last = timelastOf(record());
    if (!last) return 0;
    // A clock set back behind the grant would count past the wait itself.
    const std::int64_t passed = std::max<std::int64_t>(0, deviceSeconds() - *last);
    return passed < kWait ? kWait - passed : 0;
}

// The grant time stays in the record, so the pause before the next box runs from the grant and not
// from the claim.
void freetimebox::claim() {
    record().erase("active");
    eng::killPoint("claim:freetimebox");
}

// The record is written before any display work, so the grant holds even without a group or a
// running engine; those only decide whether the flight is shown.
bool freetimebox::getBox(const FreeTimeBoxGive& give) {
    eng::Json& r = record();
    r["active"] = true;
    r["timelast"] = deviceSeconds();
    if (give.group && eng::Engine::exists()) fall(give);
    return true;
}

// ---------------------------------------------------------------- the flight

void freetimebox::follow(std::vector<eng::Point> path, std::vector<double> rotation,
                         std::vector<double> scale, std::function<void()> done) {
    // Two listeners would pull the same group along different paths, so the earlier one is
    // removed.
    if (flight_) enterframe_remove(flight_);
    const double began = deviceMillis();
    std::weak_ptr<bool> alive = alive_;
    flight_ = enterframe_add(
        alive, [this, path = std::move(path), rotation = std::move(rotation),
                scale = std::move(scale), done = std::move(done), began](const eng::FrameEvent& e) {
            if (path.empty() || !flying) return;
            const double seconds = (e.time - began) / 1000;
            // The index comes from elapsed time, so slow frames skip points and do not lengthen
            // the flight. At 60 fps, 0 s gives 1, the first point, and 0.5 s gives ceil(30.01) =
            // 31, the point at index 30.
            auto i = static_cast<size_t>(std::ceil(engine().fps() * seconds + 0.01));
            const bool last = i >= path.size();
            i = std::min(i, path.size()) - 1;
            flying->x = path[i].x;
            flying->y = path[i].y;
            if (look_) {
                look_->rotation = rotation[i];
                look_->xScale = look_->yScale = scale[i];
            }
            if (!last) return;
            enterframe_remove(flight_);
            flight_.reset();
            done();
        });
}

// Builds two nested groups: the outer one follows the path and carries the depth key, the inner
// one turns and scales. The inner group sits 65 up, so the box spins about its middle while the
// outer origin stays at its foot.
void freetimebox::fall(const FreeTimeBoxGive& give) {
    flying = eng::newGroup(give.group.get());
    flying->name = "freetimebox_flight";
    flying->x = give.x;
    flying->y = give.y;
    flying->fields["sortY"] = give.y + 70;
    auto hit = eng::newRect(flying.get(), -65, -130, 130, 130);  // anchored at its bottom centre
    hit->isVisible = false;
    look_ = eng::newGroup(flying.get());
    look_->y = -65;
    look_->xScale = look_->yScale = 0.1;
    if (give.sortarray) give.sortarray->push_back(flying);
    if (R().ih && give.sheets) {
        const auto data = R().ih->getAnimationData("res/animations/box/boxpolerwd.json");
        AnimParams p;
        p.group = look_.get();
        p.sheet_list = give.sheets;
        p.animation = "02_idle";
        p.offscreen = true;
        p.create_image_callback = boxSlotPictures(give.sheets, {{"box_bod", "rand_box_bod_3"},
                                                                {"box_cap", "rand_box_cap_3"},
                                                                {"box_rib_r", "rand_box_rib_r_3"},
                                                                {"box_rib_l", "rand_box_rib_l_3"},
                                                                {"box_shad", ""},
                                                                {"rand_box_palka", ""},
                                                                {"shadow", ""},
                                                                {"root", ""},
                                                                {"root2", ""},
                                                                {"root3", ""}});
        std::weak_ptr<bool> alive = alive_;
        // Each idle plays once without looping, so its end calls this again and another of the two
        // variants is drawn at random.
        p.onComplete = [this, alive](int, int) {
            if (!ownerAlive(alive) || !anim_ || !anim_->state) return;
            anim_->state->setAnimationByName(0, tk::random(1, 2) == 1 ? "02_idle" : "02_idle2",
                                             false);
        };
        anim_ = R().ih->setAnimationFromData(data, p);
    }
    const double midY = engine().screen().contentHeight / 2 + 60;
    auto path =
        graphBezie({.points = {{give.x, give.y}, {give.x - 90, give.y - 400}, {give.x - 180, midY}},
                    .duration = 1});
    std::vector<double> rot, scale;
    const double n = static_cast<double>(path.size());
    // Counting from 1 makes the last angle exactly 0, so the box lands upright: with 60 points it
    // goes from 354 through 180 to 0. The scale reaches 1 at the 34th point, where 0.03 × 34 =
    // 1.02 is capped.
    for (size_t i = 1; i <= path.size(); ++i) {
        rot.push_back(360 - 360 * static_cast<double>(i) / n);
        scale.push_back(std::min(1.0, 0.03 * static_cast<double>(i)));
    }
    std::weak_ptr<bool> alive = alive_;
    // The give data is captured by value because the landing happens long after the caller's
    // reference may have ended.
    follow(std::move(path), std::move(rot), std::move(scale), [this, alive, give] {
        if (ownerAlive(alive)) land(give);
    });
}

void freetimebox::land(const FreeTimeBoxGive& give) {
    if (!flying || !look_) return;
    std::shared_ptr<eng::DisplayObject> shadow;
    if (R().ih && give.sheets) shadow = R().ih->findInSheets("pok_shad", *give.sheets);
    if (shadow) {
        // The shadow goes into the outer group, behind the box, so the squash and the hop of the
        // inner group leave it on the ground.
        flying->insert(0, shadow);
        shadow->blendMode = eng::BlendMode::Multiply;
        shadow->xScale = shadow->yScale = 1.2;
        shadow->anchorX = 0.5;
        shadow->anchorY = 0;
        shadow->x = look_->x;
        // With its top as anchor, this centres the shadow on the lower edge of the box: a box 130
        // high at y = -65 and a shadow 40 high give -65 + 65 - 20 = -20.
        shadow->y = look_->y + look_->contentBounds().height() / 2 - shadow->height() / 2;
    }
    auto& tr = engine().transitions();
    std::weak_ptr<bool> alive = alive_;
    // Held weakly so that the running transitions do not keep the field's sort list alive.
    std::weak_ptr<sortList> sorted = give.sortarray;
    tr.to(look_, {.time = 180,
                  .props = {.xScale = 1.4, .yScale = 0.6},
                  .onComplete = [=, this](eng::DisplayObject*) {
                      if (!ownerAlive(alive) || !look_) return;
                      engine().transitions().to(
                          look_, {.time = 100,
                                  .props = {.x = look_->x - 16,
                                            .y = look_->y - 120,
                                            .xScale = 1,
                                            .yScale = 1,
                                            .rotation = -6},
                                  .onComplete = [=, this](eng::DisplayObject*) {
                                      if (!ownerAlive(alive)) return;
                                      // The box leaves the depth-sort list before it changes
                                      // layer, otherwise the list would go on holding an object
                                      // that no longer belongs to the field.
                                      auto leave = [=, this] {
                                          if (!ownerAlive(alive)) return;
                                          if (auto list = sorted.lock())
                                              list->erase(
                                                  std::remove(list->begin(), list->end(), flying),
                                                  list->end());
                                          intoHud();
                                      };
                                      // Without a shadow there is no shrinking to wait for, so the
                                      // box moves on at once.
                                      if (!shadow) return leave();
                                      engine().transitions().to(
                                          shadow, {.time = 200,
                                                   .props = {.xScale = 0.1, .yScale = 0.1},
                                                   .onComplete = [leave](eng::DisplayObject* o) {
                                                       if (o) o->removeSelf();
                                                       leave();
                                                   }});
                                  }});
                  }});
}

// Carries the box over to the HUD's layer and sends it along a second curve to the icon; with no
// icon to aim at it goes straight to the arrival.
void freetimebox::intoHud() {
    if (!flying || !look_) return;
    const auto centre = look_->localToContent(0, 0);
    auto* hud = reach(R().interface);
    eng::Group* layer = hud ? hud->topMenuGroup.get() : nullptr;
    if (layer) {
        layer->insert(flying);
        const auto local = layer->contentToLocal(centre.x, centre.y);
        flying->x = local.x;
        // The inner group stands look_->y from the outer origin, so subtracting it keeps the box
        // at the same height on screen: after the hop it is -185, and the outer group is set 185
        // lower.
        flying->y = local.y - look_->y;
    }
    // The flight ends at the HUD's icon, below the lower edge of the right column.
    std::optional<eng::Bounds> icon;
    std::optional<double> bottom;
    if (hud && hud->freetimebox && hud->freetimebox->icon)
        icon = hud->freetimebox->icon->contentBounds();
    if (hud && hud->rightPanel && hud->rightPanel->group)
        bottom = hud->rightPanel->group->contentBounds().yMax;
    if (!icon) {
        arrive();
        return;
    }
    // For an icon from x = 700, 100 wide, and a panel ending at y = 400, the target is (760, 460).
    // Without the panel the icon's own lower edge is used.
    const eng::Point endC{icon->xMin + 0.6 * icon->width(), bottom.value_or(icon->yMax) + 60};
    // The middle point keeps the starting x at the icon's height, so the box first moves mostly
    // vertically and then swings across.
    const eng::Point midC{centre.x, (icon->yMin + icon->yMax) / 2};
    auto toLocal = [&](eng::Point p) {
        if (!layer) return p;
        auto l = layer->contentToLocal(p.x, p.y);
        return eng::Point{l.x, l.y - look_->y};
    };
    auto path =
        graphBezie({.points = {toLocal(centre), toLocal(midC), toLocal(endC)}, .duration = 1});
    // The minimum keeps the erase in range when the curve has fewer than two points.
    path.erase(path.begin(), path.begin() + std::min<std::ptrdiff_t>(2, std::ssize(path)));
    std::vector<double> rot, scale;
    const double n = static_cast<double>(path.size());
    for (size_t i = 1; i <= path.size(); ++i) {
        // With 50 points the turn runs from 5.4 to 515 degrees, beginning near the -6 tilt left by
        // the hop.
        rot.push_back(520 * static_cast<double>(i) / n - 5);
        scale.push_back(1);
    }
    // An empty path would never reach its completion call, so the arrival is made directly.
    if (path.empty()) return arrive();
    std::weak_ptr<bool> alive = alive_;
    follow(std::move(path), std::move(rot), std::move(scale), [this, alive] {
        if (ownerAlive(alive)) arrive();
    });
}

// Shows the HUD's box first, then shrinks the flying one over it for 200 ms and takes the picture
// down.
void freetimebox::arrive() {
    if (auto* hud = reach(R().interface); hud && hud->freetimebox) hud->freetimebox->show();
    if (!look_) return;
    std::weak_ptr<bool> alive = alive_;
    engine().transitions().to(
        look_, {.time = 200,
                .props = {.xScale = 0.1, .yScale = 0.1, .rotation = look_->rotation + 220},
                .onComplete = [this, alive](eng::DisplayObject*) {
                    if (!ownerAlive(alive)) return;
                    if (anim_) {
                        // The animation's frame update is stopped before the groups are removed,
                        // so it does not go on driving pictures that have left the display.
                        enterframe_remove(anim_->update_animations.lock());
                        anim_.reset();
                    }
                    if (flying) flying->removeSelf();
                    flying.reset();
                    look_.reset();
                }});
}

}  // namespace ql
