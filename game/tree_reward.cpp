/*
 * Sends a picture of a tree's reward along a curve to its HUD button and credits the reward. The
 * picture rewards share one pattern: find the button, credit at once, then give launch() a path
 * ending on that button and a callback for the badge. launch() keeps the flight in `flights` and
 * hooks fly() to the frame event; fly() moves the picture and, at the path's end, runs the
 * callback and drops the flight. As the credit comes first, a flight cut short loses no reward.
 * Ether and seeds are handed to `object_reward` instead. Without init() there are no sheets, so
 * flights run without a picture.
 */
#include "game/tree_reward.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "game/artifacts.h"
#include "game/constdata.h"
#include "game/controlslots.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/interface.h"
#include "game/inventory.h"
#include "game/object_reward.h"
#include "game/reach.h"
#include "game/scrollmenu.h"

namespace ql {

namespace {
// Path points used up per second of flight; fly() turns elapsed time into an index with it.
constexpr double kFps = 60;
}

void tree_reward::init(std::shared_ptr<const sheetList> sheets,
                       const std::shared_ptr<eng::Group>& front_group) {
    sheets_ = std::move(sheets);
    front_ = front_group;
}

namespace {
// The button's own origin in content coordinates, read once at launch: a flight does not follow a
// button that moves later.
eng::Point buttonPoint(const std::shared_ptr<hudButton>& b) {
    return b ? b->localToContent(0, 0) : eng::Point{0, 0};
}
}  // namespace

eng::Point tree_reward::boosterButton() {
    auto* hud = reach(R().interface);
    return hud ? buttonPoint(hud->btns.booster) : eng::Point{0, 0};
}

eng::Point tree_reward::eggsButton() {
    auto* hud = reach(R().interface);
    return hud ? buttonPoint(hud->btns.eggs) : eng::Point{0, 0};
}

eng::Point tree_reward::sideMenuButton() {
    auto* hud = reach(R().interface);
    return hud && hud->other_btns ? buttonPoint(hud->other_btns->main_btn) : eng::Point{0, 0};
}

// The picture comes back hidden and anchored at its centre, so path points place its middle; fly()
// shows it once the delay is over. Null for an empty name, before init(), or when the sheets lack
// the frame.
std::shared_ptr<eng::Image> tree_reward::getImage(const std::string& frame) {
    auto front = front_.lock();
    auto* ih = reach(R().ih);
    if (frame.empty() || !ih || !sheets_) return nullptr;
    auto img = ih->findInSheets(frame, *sheets_, 0, 0, front.get());
    if (!img) return nullptr;
    img->anchorX = img->anchorY = 0.5;
    img->isVisible = false;
    return img;
}

tree_reward::FlightPtr tree_reward::launch(const std::string& picture,
                                           std::vector<eng::Point> points, double seconds,
                                           eng::Easing easing, std::function<void()> arrival) {
    auto f = std::make_shared<Flight>();
    f->img = getImage(picture);
    f->path = graphBezie({.points = std::move(points), .duration = seconds, .easing = easing});
    f->method = std::move(arrival);
    // The delay is copied because rewardFromType() sets `delayMs_` back to 0 as soon as the launch
    // returns.
    f->delayMs = delayMs_;
    // The listener holds weak pointers: the flight owns the listener's handle, so a strong pointer
    // here would tie the two in a cycle.
    std::weak_ptr<tree_reward> self = weak_from_this();
    std::weak_ptr<Flight> weak = f;
    f->vAnime = enterframe_add([self, weak](const eng::FrameEvent& e) {
        auto me = self.lock();
        // This local strong pointer keeps the flight alive while fly() erases it from `flights`.
        auto fl = weak.lock();
        if (me && fl) me->fly(fl, e.time);
    });
    flights.push_back(f);
    return f;
}

void tree_reward::fly(const FlightPtr& f, double nowMs) {
    // The clock starts at the flight's first frame, not at launch. First seen at 5000 ms with a
    // delay of 400, it starts at 5400.
    if (!f->time) f->time = nowMs + f->delayMs;
    if (nowMs < *f->time) return;
    if (!f->started) {
        f->started = true;
        if (f->img) {
            f->img->isVisible = true;
            f->img->xScale = f->img->yScale = 0.1;
        }
    }
    // The 0.01 makes n at least 1, so path[n - 1] is valid from the start: 0 ms gives n = 1, 100
    // ms gives ceil(6.01) = 7. A path of 108 points is used up at 1800 ms, where n becomes 109.
    const auto n = static_cast<std::size_t>(std::ceil(kFps * (nowMs - *f->time) / 1000 + 0.01));
    if (n > f->path.size() || f->path.empty()) {
        if (f->img && !f->path.empty()) {
            f->img->x = f->path.back().x;
            f->img->y = f->path.back().y;
        }
        enterframe_remove(f->vAnime);
        // The callback is moved out and cleared before it runs, so it can run once at most. A
        // flight without a picture gets here too and still shows its badge.
        auto method = std::move(f->method);
        f->method = nullptr;
        if (method) method();
        if (f->img) f->img->removeSelf();
        std::erase(flights, f);
        return;
    }
    if (!f->img) return;
    // Growth counts frames, not time: from 0.1 in steps of 0.025, full size takes about 36 frames.
    if (f->img->xScale < 1) {
        f->img->xScale += 0.025;
        f->img->yScale += 0.025;
    }
    f->img->x = f->path[n - 1].x;
    f->img->y = f->path[n - 1].y;
}

namespace {
// The HUD's badge on the button the flight landed on, at its arrival.
std::function<void()> badge(const std::string& icon, eng::Point at) {
    // The icon name and point are captured by value, and the HUD is looked up at arrival, so a HUD
    // that has gone by then just means no badge.
    return [icon, at] {
        if (auto* hud = reach(R().interface)) hud->showArrivalBadge(icon, at);
    };
}
}  // namespace

tree_reward::FlightPtr tree_reward::berryFromTree(double x, double y) {
    const eng::Point T = boosterButton();
    creditBooster("boost_berry", 1);
    return launch("sugarberry",
                  {{x, y}, {x + 100, y - 300}, {T.x + 600, y - 500}, {T.x - 100, y - 100}, T}, 1.8,
                  eng::easing::inCubic, badge("sugarberry_icon", T));
}

tree_reward::FlightPtr tree_reward::resFromTree(double x, double y, const std::string& element) {
    const eng::Point T = sideMenuButton();
    if (auto* collection = reach(R().artifacts)) collection->append(element, 1);
    // The element's own picture from the elements table; an id the table lacks flies none.
    const ArtifactElement* el = artifacts::element(element);
    if (!el) eng::log("tree reward: \"" + eng::printable(element) + "\" is no artifact element");
    // An unknown element passes an empty picture name; getImage() then returns null, but the
    // flight still ends with the element's badge.
    return launch(el ? el->img_big : std::string(),
                  {{x, y}, {x + 100, y + 500}, {x + 600, y + 300}, {x + 500, T.y - 100}, T}, 1.8,
                  eng::easing::inCubic, [element] {
                      if (auto* hud = reach(R().interface)) hud->showElementBadge(element);
                  });
}

tree_reward::FlightPtr tree_reward::freepipFromTree(double x, double y) {
    const eng::Point T = eggsButton();
    addFreePip();
    return launch("ic_freepip",
                  {{x, y}, {x + 800, y - 300}, {T.x - 300, y - 500}, {T.x - 100, y - 100}, T}, 1.8,
                  eng::easing::inSine, badge("ic_freepip_mini", T));
}

tree_reward::FlightPtr tree_reward::skiptimeFromTree(double x, double y) {
    const eng::Point T = boosterButton();
    creditBooster("skip_time", 1);
    return launch("ic_skiptime",
                  {{x, y}, {x + 200, y - 600}, {x - 300, y - 600}, {T.x + 400, T.y - 300}, T}, 2,
                  eng::easing::outQuad, badge("ic_skiptime_mini", T));
}

tree_reward::FlightPtr tree_reward::boosthatFromTree(double x, double y) {
    const eng::Point T = boosterButton();
    creditBooster("boost_hat", 1);
    return launch("boost_hat", {{x, y}, {x + 1200, y - 600}, {T.x - 200, T.y - 300}, T}, 2,
                  eng::easing::outQuad, badge("boost_hat_mini", T));
}

tree_reward::FlightPtr tree_reward::boostSeekerFromTree(double x, double y) {
    const eng::Point T = boosterButton();
    creditBooster("boost_seeker", 1);
    return launch("boost_seeker", {{x, y}, {x + 100, y - 600}, {x + 300, y - 600}, T}, 1.8,
                  eng::easing::outBack, badge("boost_seeker_mini", T));
}

void tree_reward::expFromTree(double x, double y, double count) {
    if (auto* tokens = reach(R().object_reward))
        tokens->fly_ether({.x = x, .y = y, .count = 10, .value = count, .vip = true});
}

void tree_reward::seedFromTree(double x, double y) {
    if (auto* tokens = reach(R().object_reward)) tokens->fly_seed({.x = x, .y = y, .count = 3});
}

void tree_reward::creditBooster(const std::string& product, int count) {
    if (auto* slots = reach(R().controlslots))
        slots->call("booster", {{"product", product}, {"count", count}});
}

void tree_reward::addFreePip() {
    auto* inv = reach(R().inventory);
    if (!inv) return;
    const eng::Json* had = inv->getItemValue("free_pip");
    // A missing or non-numeric entry counts as 0, so the first free pip stores 1; a stored 2
    // becomes 3. The new value is saved before the egg strip is told.
    inv->setItemValue("free_pip", (had && had->is_number() ? had->get<double>() : 0) + 1);
    inv->saveItems();
    if (auto* hud = reach(R().interface))
        if (auto strip = hud->strip("eggs"); strip && strip->sm) strip->sm->onFree();
}

void tree_reward::rewardFromType(const RewardFromTypeParams& p) {
    const std::string& t = p.type;
    // Set for the launch below and cleared at the end, so direct calls of the flight methods start
    // without delay.
    delayMs_ = p.delayMs;
    if (t == "boost_berry") {
        // The berry starts 140 above the given point; the other kinds start at the point itself.
        berryFromTree(p.x, p.y - 140);
    } else if (t == "exp") {
        double amount = 0;
        // The amount is text in the catalogue: "30" gives 30, while a text that is no number, or
        // an unknown buddy type, gives 0.
        if (const PokType* row = catalogue().findPokType(p.pip_name))
            amount = std::atof(row->treereward.c_str());
        expFromTree(p.x, p.y, amount);
    } else if (t == "res") {
        auto* collection = reach(R().artifacts);
        const std::string element = collection ? collection->random_element() : "";
        if (!element.empty()) resFromTree(p.x, p.y, element);
    } else if (t == "seed") {
        seedFromTree(p.x, p.y);
    } else if (t == "free_pip") {
        freepipFromTree(p.x, p.y);
    } else if (t == "skip_time") {
        skiptimeFromTree(p.x, p.y);
    } else if (t == "boost_hat") {
        boosthatFromTree(p.x, p.y);
    } else if (t == "boost_seeker") {
        boostSeekerFromTree(p.x, p.y);
    }
    delayMs_ = 0;
}

}  // namespace ql
