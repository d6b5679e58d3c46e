/*
 * Splits candy amounts into shares and flies a picture for each share to the HUD's counter, paying
 * the share when it lands. Paths are built in advance as lists of points, and a frame listener
 * walks them by the clock through `flightPoint`. `Flying` carries direct flights from the forest,
 * the box or a given point; `GroundCandy` carries drops that rest on the field before they leave.
 * Timers and listeners hold the service weakly, so it must be owned by a shared pointer, and
 * `init` has to supply the layers before candies can be seen.
 */
#include "game/bobsreward.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/io/commit.h"
#include "engine/runtime/engine.h"
#include "game/adsapi.h"
#include "game/constdata.h"
#include "game/controlbooster.h"
#include "game/controlmoney.h"
#include "game/currencyconvertor.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/imghelper.h"
#include "game/imghelper_buttons.h"
#include "game/interface.h"
#include "game/modules.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/sfx.h"
#include "game/spawner.h"
#include "game/toolkit_support.h"
#include "game/views/yasli.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"

namespace ql {

namespace {

// Ground paths are built in slot coordinates and moved right by this much per tree: with 3 trees a
// point at x 300 is drawn at 1071.
constexpr double kSlotWidth = 257;

eng::Screen screen() {
    return eng::Engine::exists() ? eng::Engine::current().screen() : eng::Screen{};
}
eng::Point centre() {
    auto s = screen();
    return {s.contentWidth / 2, s.contentHeight / 2};
}
// Absent settings or an absent layer count as 0 trees, which leaves ground paths unshifted and
// makes `treeDrop` use the first entry of its grid table.
int treeCount() {
    static const Json none;
    const Json& st = R().GD ? R().GD->settings : none;
    if (!st.is_object()) return 0;
    auto layer = st.find("layer");
    if (layer == st.end() || !layer->is_object()) return 0;
    return savedInt(*layer, "tree_count", "settings.layer.tree_count", 0, kSavedCountMax, 0);
}
// The remainder is cut off, so the shares can add up to less than `amount`; `wholeCandyShares` is
// there for payouts that must come out whole. A count of zero or less gives "0" instead of a
// division by zero.
std::string share(const std::string& amount, int count) {
    if (count <= 0) return "0";
    return currencyconvertor::mult_str_to_num(amount, 1.0 / count);
}

// A candy on the ground. The frame list or its rest timer holds it while it moves or waits;
// what it hands out (the button, the listener, the timer) holds it weakly or is held weakly.
struct GroundCandy : std::enable_shared_from_this<GroundCandy> {
    trajectory traject, toCounter;
    // Stays "outTree" while the candy falls and rests, and becomes "inBobs" on the way to the
    // counter. At the end of a path `frame` reads it to choose between resting and paying.
    std::string flag = "outTree";
    std::weak_ptr<eng::Timer> timer;
    std::optional<double> time;
    std::weak_ptr<EnterFrame> vAnime;
    std::shared_ptr<pressButton> button;
    std::weak_ptr<eng::Image> bob;
    std::function<void(const std::string&)> credit;

    // Follows `traject` from its first point.
    void start() {
        // Drops a listener left from the previous path, so that two never advance the same candy.
        // Clearing `time` makes the next frame the first of the new path.
        if (auto l = vAnime.lock()) enterframe_remove(l);
        time.reset();
        auto me = shared_from_this();
        vAnime = enterframe_add([me](const eng::FrameEvent& e) { me->frame(e); });
    }
    // Leaves the ground for the counter.
    void leave() {
        // A tap can come before the rest is over; the timer must then go, or it would start the
        // flight to the counter a second time.
        if (auto t = timer.lock()) timer_remove(t);
        timer.reset();
        if (button) button->disableClick = true;
        traject = toCounter;
        flag = "inBobs";
        if (auto b = bob.lock()) b->fields["flag"] = std::string("inBobs");
        start();
    }
    void frame(const eng::FrameEvent& e) {
        auto b = bob.lock();
        // The picture is held weakly and may have gone with its layer. The listener then takes
        // itself off and nothing is credited.
        if (!b) {
            enterframe_remove(vAnime.lock());
            return;
        }
        if (!time) {
            time = e.time;
            b->isVisible = true;
        }
        const int n = flightPoint((e.time - *time) / 1000);
        if (auto cb = b->field<std::function<void(int)>>("callback")) (*cb)(n);
        // Read on each frame, so the path follows the field if the tree count changes during the
        // flight.
        const double shift = treeCount() * kSlotWidth;
        // `n` starts at 1, so `n - 1` is a valid index; an empty path goes straight to the ending
        // below.
        if (n <= int(traject.size())) {
            b->x = traject[size_t(n - 1)].x + shift;
            b->y = traject[size_t(n - 1)].y;
            return;
        }
        // Frames can skip points, so the last one is set here and the candy stops exactly at the
        // end of its path.
        if (!traject.empty()) {
            b->x = traject.back().x + shift;
            b->y = traject.back().y;
        }
        // Held until this call ends: the list's entry may be the last owner.
        auto keep = shared_from_this();
        enterframe_remove(vAnime.lock());
        vAnime.reset();
        if (flag == "outTree") {
            button->disableClick = false;
            // The timer's function now owns the candy, since the frame listener that held it has
            // just been removed. A tap before the 2 s are over calls the same `leave`.
            timer = timer_add(2000, [keep] { keep->leave(); });
            return;
        }
        // The amount travels on the picture as "data", which `toTheGround` sets before the first
        // frame.
        if (credit) credit(*b->field<std::string>("data"));
        removeFromSort(b);
        button->disableClick = true;
        removeSelf(b);
    }
};

}  // namespace

// The 0.01 makes the count start at 1 when no time has passed; 0.5 s gives ceil(30.01) = 31. A
// result above the path's size means that the flight is over.
int flightPoint(double seconds) { return int(std::ceil(60 * seconds + 0.01)); }

// The amount is kept apart from the picture, so a flight with a null `bob` still runs its time and
// pays.
struct bobsreward::Flying {
    std::shared_ptr<eng::Image> bob;
    trajectory path;
    std::string data;
    std::optional<double> time;
    // Weak: the frame list owns the listener, which owns the candy.
    std::weak_ptr<EnterFrame> vAnime;
    std::function<void()> arrived;  // after the credit
    bool inFlight = false;          // counted in the balance's candies in flight
};

void bobsreward::init(std::weak_ptr<eng::Group> field, std::weak_ptr<eng::Group> flybob_gp) {
    field_ = std::move(field);
    flybob_gp_ = std::move(flybob_gp);
    offline.cur = 1;
    // `checkADS` tries once a second, so the bonus window waits for an advert about 1 s on the two
    // Windows systems and about 20 s elsewhere.
    offline.count = (R().os == "Win" || R().os == "WinPhone") ? 1 : 20;
}

namespace {
topPanel* candyPanel() {
    auto* hud = reach(R().interface);
    return hud ? hud->inter_menu.get() : nullptr;
}
}  // namespace

// Without the HUD's counter the candies head for the top-left corner.
eng::Point bobsreward::candyIcon() const {
    auto* panel = candyPanel();
    return panel ? panel->getPositionCandy() : eng::Point{0, 0};
}

// The bounce needs the HUD, the payment does not: without a counter the amount still reaches the
// balance.
void bobsreward::credit(const std::string& amount) const {
    if (auto* panel = candyPanel(); panel && panel->candybobs)
        topPanel::bounce(panel->candybobs->icon);
    if (auto* money = reach(R().controlmoney)) money->add_bobs(amount);
}

std::shared_ptr<bobsreward::Flying> bobsreward::createBob(trajectory path, std::string amount) {
    auto f = std::make_shared<Flying>();
    auto layer = flybob_gp_.lock();
    if (R().spawner && layer) f->bob = R().spawner->getBob(layer.get());
    if (f->bob) f->bob->isVisible = false;
    f->path = std::move(path);
    f->data = std::move(amount);
    return f;
}

void bobsreward::startFlight(const std::shared_ptr<Flying>& f) {
    std::weak_ptr<bobsreward> self = weak_from_this();
    // The listener owns `f`, so the flight lasts as long as the listener does; the service is
    // captured weakly and may be gone first.
    f->vAnime = enterframe_add([self, f](const eng::FrameEvent& e) {
        auto me = self.lock();
        if (!me) return;
        if (!f->time) {
            f->time = e.time;
            if (f->bob) {
                f->bob->isVisible = true;
                // Grows by 0.025 a frame and reaches full size after about 36 frames. Unlike the
                // position, this depends on the frame rate and not on the clock.
                f->bob->xScale = f->bob->yScale = 0.1;
            }
        }
        const int n = flightPoint((e.time - *f->time) / 1000);
        if (n <= int(f->path.size())) {
            if (f->bob) {
                f->bob->x = f->path[size_t(n - 1)].x;
                f->bob->y = f->path[size_t(n - 1)].y;
                if (f->bob->xScale < 1) {
                    f->bob->xScale += 0.025;
                    f->bob->yScale += 0.025;
                }
            }
            return;
        }
        if (f->bob && !f->path.empty()) {
            f->bob->x = f->path.back().x;
            f->bob->y = f->path.back().y;
        }
        enterframe_remove(f->vAnime.lock());
        // The amount leaves the in-flight sum in the same call that adds it to the balance, so it
        // is not left counted in both. A flight that was never added to the sum must not be
        // subtracted from it.
        if (f->inFlight && R().controlmoney) {
            auto& m = *R().controlmoney;
            m.candiesInFlight = currencyconvertor::subtract_str_str(m.candiesInFlight, f->data);
        }
        me->credit(f->data);
        // Runs after the credit, so the offline pool shrinks by a share that has already been
        // paid.
        if (f->arrived) f->arrived();
        if (f->bob) removeSelf(f->bob);
        f->bob.reset();
        f->vAnime.reset();
    });
}

trajectory bobsreward::forestPath(eng::Point icon) const {
    const auto c = centre();
    eng::Point start{double(tk::random(-10, -5)), c.y + tk::random(50, 155)};
    eng::Point end{icon.x + tk::random(-10, 10), icon.y};
    BezieParams b;
    b.points.push_back(start);
    const double dy = end.y - start.y;
    // One candy in three gets two bend points, set in crossed order to pull the path into an S:
    // from y 500 to an icon at y 100 the first lies at 228 and the second at 364. The others get a
    // single bend halfway up.
    if (tk::random(1, 3) == 1) {
        b.points.push_back({c.x + 100, start.y + 0.68 * dy});
        b.points.push_back({c.x - 100, start.y + 0.34 * dy});
    } else {
        b.points.push_back({c.x + 160, start.y + 0.5 * dy});
    }
    b.points.push_back(end);
    b.duration = 0.8;
    b.easing = eng::easing::inCubic;
    return graphBezie(b);
}

trajectory bobsreward::boxPath(eng::Point icon) const {
    const auto c = centre();
    eng::Point end{icon.x + tk::random(-10, 10), icon.y + tk::random(-10, 10)};
    BezieParams b;
    b.duration = 0.8;
    b.easing = eng::easing::inCubic;
    eng::ObjectPtr box;
    if (auto sort = currentSortList()) box = MainData{.sortarray = sort}.getObjectToID("box");
    // With no box in the current scene's sort list the candies fly straight from the middle of the
    // screen.
    if (!box) {
        b.points = {c, end};
        return graphBezie(b);
    }
    const auto bounds = box->contentBounds();
    // The same point of the box from which `box::completeCustOpenBox` sends its rubies, so both
    // rewards come out of one spot.
    b.points.push_back({bounds.xMin + 0.36 * bounds.width(), bounds.yMax - 60});
    // The bend lies across the centre from the box, which keeps the arc wide: with the centre at y
    // 400, a box at 300 bends the path near 600 and a box at 500 near 200.
    const double my = box->y < c.y ? 1.5 * c.y : 0.5 * c.y;
    const double mx = box->x < c.x ? 1.5 * c.x : 0.5 * c.x;
    if (tk::random(1, 3) == 1) {
        b.points.push_back({mx + tk::random(-60, 60), my + tk::random(0, 120)});
        b.points.push_back({mx + tk::random(-60, 60), my + tk::random(-120, 0)});
    } else {
        b.points.push_back({mx + tk::random(-40, 40), my + tk::random(-40, 40)});
    }
    b.points.push_back(end);
    return graphBezie(b);
}

// The type picks the path: "subscibe" starts around `p.x`, `p.y`, "chest" at the box and any other
// type at the forest's edge. The last two ignore the coordinates.
void bobsreward::pushBobsRewards(const BobsRewardParams& p) {
    // A count of zero or less becomes 14, so the share is never taken of nothing.
    const int count = p.count > 0 ? p.count : 14;
    const std::string part = share(p.value, count);
    std::weak_ptr<bobsreward> self = weak_from_this();
    // Claimed now, credited as each candy lands: meanwhile every save counts them.
    auto counted = [](const std::shared_ptr<Flying>& f) {
        if (!R().controlmoney) return;
        auto& m = *R().controlmoney;
        m.candiesInFlight = currencyconvertor::amount_str_str(m.candiesInFlight, f->data);
        f->inFlight = true;
    };
    if (p.type == "subscibe") {
        const auto icon = candyIcon();
        for (int i = 1; i <= count; ++i) {
            auto f = createBob(getTrajectory({.s_x = p.x + tk::random(-20, 20),
                                              .s_y = p.y + tk::random(-20, 20),
                                              .e_x = icon.x + tk::random(-10, 10),
                                              .e_y = icon.y}),
                               part);
            counted(f);
            // Launches are 50 ms apart: the first candy leaves after 50 ms, the 14th after 700.
            timer_add(50.0 * i, [self, f] {
                if (auto me = self.lock()) me->startFlight(f);
            });
        }
        return;
    }
    const bool chest = p.type == "chest";
    for (int i = 1; i <= count; ++i) {
        // A carrier with the amount alone, so that it can be counted at once. Its picture and path
        // are made at launch, from where the box and the counter are by then.
        auto f = std::make_shared<Flying>();
        f->data = part;
        counted(f);
        timer_add(50.0 * i, [self, chest, f] {
            auto me = self.lock();
            if (!me) return;
            const auto icon = me->candyIcon();
            auto made = me->createBob(chest ? me->boxPath(icon) : me->forestPath(icon), f->data);
            // Hands the count over: the launched candy subtracts on arrival what this placeholder
            // added.
            made->inFlight = f->inFlight;
            me->startFlight(made);
        });
    }
}

void bobsreward::fromTheForest(std::optional<std::string> value) {
    // A call before the minute is up would otherwise leave the old timer running beside the new
    // one, and the income would come twice.
    if (timerGetCandyToMin) timer_remove(timerGetCandyToMin);
    timerGetCandyToMin.reset();
    std::string amount;
    if (value) {
        amount = *value;
    } else if (R().modules) {
        amount = R().modules->getCandyToMin();
    } else {
        amount = "0";
    }
    if (auto* sfx = reach(R().sfx)) sfx->newQueue({{.snd = "flybobs"}});
    // The length of the text decides, not its value: "250" flies as 5 candies, "1000" as 14.
    pushBobsRewards({.value = amount, .type = "offline", .count = amount.size() < 4 ? 5 : 14});
    armForestMinute();
}

// The timer fires once; the income repeats because `fromTheForest` ends by calling this again.
// Callers remove the old timer first.
void bobsreward::armForestMinute() {
    std::weak_ptr<bobsreward> self = weak_from_this();
    timerGetCandyToMin = timer_add(60000, [self] {
        if (auto me = self.lock()) me->fromTheForest();
    });
}

namespace {

// `count` even truncated shares of `amount`, the last one also taking what they leave.
std::vector<std::string> wholeCandyShares(const std::string& amount, int count) {
    // If 100 over 14 comes out as 7, thirteen pieces make 91 and the last becomes 9. `count` must
    // be at least 1, because the last piece is written without a check.
    const std::string part = share(amount, count);
    std::vector<std::string> pieces(size_t(count), part);
    std::string given = "0";
    for (int i = 1; i < count; ++i) given = currencyconvertor::amount_str_str(given, part);
    pieces.back() = currencyconvertor::subtract_str_str(amount, given);
    return pieces;
}

// Takes `piece` off the offline pool, never below "0".
void takeFromPool(const std::string& piece) {
    if (!R().GD) return;
    Json& s = R().GD->settings;
    if (!s.is_object()) return;
    // When no text is stored under this key nothing is changed, and the key is not created.
    auto it = s.find("candy_for_lack_of");
    if (it == s.end() || !it->is_string()) return;
    *it = currencyconvertor::subtract_str_str(it->get<std::string>(), piece);
}

}  // namespace

void bobsreward::payOffline(const std::string& value, const std::string& pool) {
    if (timerGetCandyToMin) timer_remove(timerGetCandyToMin);
    timerGetCandyToMin.reset();
    if (auto* sfx = reach(R().sfx)) sfx->newQueue({{.snd = "flybobs"}});
    const int count = value.size() < 4 ? 5 : 14;
    const auto pieces = wholeCandyShares(value, count);
    // Cut into as many pieces as `value`, so that candy i pays piece i of one and clears piece i
    // of the other even where the two amounts differ.
    const auto poolPieces = wholeCandyShares(pool, count);
    std::weak_ptr<bobsreward> self = weak_from_this();
    for (int i = 0; i < count; ++i) {
        const std::string& piece = pieces[size_t(i)];
        const std::string& poolPiece = poolPieces[size_t(i)];
        timer_add(50.0 * (i + 1), [self, piece, poolPiece] {
            auto me = self.lock();
            if (!me) return;
            // `inFlight` stays false here: what has not landed is still in the saved pool, and
            // adding it to `candiesInFlight` too would count it twice.
            auto f = me->createBob(me->forestPath(me->candyIcon()), piece);
            f->arrived = [poolPiece] { takeFromPool(poolPiece); };
            me->startFlight(f);
        });
    }
    armForestMinute();
    eng::killPoint("claim:offline");
}

void bobsreward::checkADS() {
    // The offline bonus waits for a rewarded advert, then opens the bonus-candy window.
    const bool ready = R().adsapi && R().adsapi->isLoad("reward");
    // Goes ahead without an advert once the tries run out. `cur` is not set back here, so a later
    // call then goes straight to the window until `init` runs again.
    if (ready || offline.cur > offline.count) {
        // An entry that opens no window would hold the queue for good.
        if (!R().controlwidget) {
            eng::log(
                "bobsreward: no bonus-candy window in this build; the candies earned while "
                "away stay in the pool");
            return;
        }
        if (R().watchdog) {
            queueWindow("bonussun");
        } else {
            eng::log("bobsreward: no window queue for the offline bonus");
        }
        return;
    }
    ++offline.cur;
    std::weak_ptr<bobsreward> self = weak_from_this();
    timer_add(1000, [self] {
        if (auto me = self.lock()) me->checkADS();
    });
}

eng::ObjectPtr bobsreward::toTheGround(eng::Point start, eng::Point land, eng::Point finish,
                                       const std::string& value) {
    auto layer = field_.lock();
    if (!layer || !R().spawner) return nullptr;
    auto bob = R().spawner->getBob(layer.get());
    if (!bob) return nullptr;
    // The candy bounces on in the direction it fell. From x 500 to a `land` at x 300, d is -1, the
    // fall bends at x 350 and the candy comes to rest at x 200, 100 past `land`.
    const double d = land.x < start.x ? -1 : 1;
    BezieParams fall{.points = {start, {start.x + 0.75 * (land.x - start.x), start.y - 600}, land},
                     .duration = 0.6};
    trajectory down = graphBezie(fall);
    trajectory rebound =
        graphBezie({.points = {land, {land.x + 50 * d, land.y - 60}, {land.x + 100 * d, land.y}},
                    .duration = 0.2});
    // Fall and rebound become one path, so `frame` sees a single end and starts the rest after the
    // bounce.
    down.insert(down.end(), rebound.begin(), rebound.end());
    const int k = tk::random(-1, 1);
    // Has to begin where the rebound ends, or the candy would jump as it leaves. `k` bends the way
    // up by 200 to the left, not at all, or by 200 to the right.
    trajectory up =
        graphBezie({.points = {{land.x + 100 * d, land.y},
                               {land.x + 100 * d + 200 * k, land.y - 0.5 * (land.y - finish.y)},
                               finish},
                    .duration = 0.4});

    auto g = std::make_shared<GroundCandy>();
    g->traject = std::move(down);
    g->toCounter = std::move(up);
    g->bob = bob;
    std::weak_ptr<bobsreward> self = weak_from_this();
    g->credit = [self](const std::string& amount) {
        if (auto me = self.lock()) me->credit(amount);
    };
    bob->isVisible = false;
    bob->fields["data"] = value;
    bob->fields["flag"] = std::string("outTree");
    // Sorted by the ground line it falls to and not by its height in the air, so its depth stays
    // the same along the arc.
    bob->fields["sortY"] = land.y;
    // The candy owns the button, so the button's callback must hold the candy weakly; otherwise
    // the two would keep each other alive.
    std::weak_ptr<GroundCandy> weak = g;
    g->button = newButtonFromElement({.btn = bob,
                                      .onRelease =
                                          [weak](const eng::TouchEvent&) {
                                              auto c = weak.lock();
                                              if (c && c->flag == "outTree") c->leave();
                                          },
                                      .clickScale = 1});
    // Taps are refused until `frame` enables the button at the end of the fall.
    g->button->disableClick = true;
    addToSort(bob);
    // From here the frame list owns the candy; without this call it would be destroyed with `g` on
    // return.
    g->start();
    return bob;
}

void bobsreward::treeDrop(const Json& mainers, bool big) {
    if (!R().constdata || !R().modules || !mainers.is_array() || mainers.empty()) return;
    auto& cd = *R().constdata;
    const Json& last = mainers.back();
    // The last grower alone sets the kind, and with it the base reward. An entry is either the
    // plain name or an object with a "name".
    std::string kind = last.is_string() ? last.get<std::string>()
                                        : (last.is_object() ? last.value("name", "") : "");
    auto row = cd.pok_types.find(kind);
    if (row == cd.pok_types.end()) {
        eng::log("bobsreward: unknown grower kind '" + kind + "', no candies dropped");
        return;
    }
    std::string amount = R().modules->getTreeReward(row->second.treereward, cd.getLevelEgg(kind));
    // The big drop pays the base once per grower: 300 with 5 growers becomes 1500.
    if (big) amount = currencyconvertor::mult_str_to_num(amount, double(mainers.size()));
    // One candy per character of the amount: "1500" drops 4 candies of 375.
    const int digits = int(amount.size());
    const std::string part = share(amount, digits);
    // The table repeats after 10 trees. Its entry is a row counted from 1, clamped so that a stray
    // value cannot index outside the three rows.
    const int gridRow = cd.static_tree_grid[size_t(treeCount() % 10)];
    const auto rp = cd.treePointReward[size_t(std::clamp(gridRow, 1, 3) - 1)];
    eng::Point start{rp.x - (big ? 254 : 0), rp.y};
    const auto icon = candyIcon();
    const double left = big ? 200 : 260;
    std::weak_ptr<bobsreward> self = weak_from_this();
    for (int i = 0; i < digits; ++i) {
        // Picks a cell of a 5 by 5 grid and a random spot in it: x runs from 200 to 575 for the
        // big drop and from 260 to 635 for the small one, y from 400 to 800.
        const int c = tk::random(1, 5), q = tk::random(1, 5);
        eng::Point land{left + tk::random((c - 1) * 75, c * 75),
                        400.0 + tk::random((q - 1) * 80, q * 80)};
        eng::Point finish{icon.x + tk::random(-10, 10), icon.y};
        timer_add(tk::random(0, 200), [self, start, land, finish, part] {
            if (auto me = self.lock()) me->toTheGround(start, land, finish, part);
        });
    }
}

void bobsreward::fromTreeSmall(const Json& mainers) { treeDrop(mainers, false); }
void bobsreward::fromTreeBig(const Json& mainers) { treeDrop(mainers, true); }

void bobsreward::fromBushBlocker(double lineY,
                                 const std::function<void(const eng::ObjectPtr&)>& rebuild) {
    if (!R().constdata) return;
    auto hybrid = R().constdata->getHybridReward();
    if (!hybrid) return;
    // Drawn once, so the 14 candies are equal and the shower is worth 40 to 50 percent of the
    // hybrid reward: with 1400 and a draw of 45 each carries 45, 630 in all.
    std::string part = currencyconvertor::mult_str_to_num(*hybrid, tk::random(40, 50) * 0.01 / 14);
    // The x2 booster doubles the candies of the big blocker's bush shower.
    if (auto& x2 = R().controlbooster; x2 && x2->booster_x2.has_value())
        part = currencyconvertor::mult_str_to_num(part, 2);
    const auto s = screen();
    const eng::Point start{s.visibleWidth - getXOffset() - 50, lineY};
    const auto icon = candyIcon();
    std::weak_ptr<bobsreward> self = weak_from_this();
    for (int i = 1; i <= 14; ++i) {
        const int c = tk::random(1, 5), q = tk::random(1, 4);
        // Lands at x 134 to 534 and within 75 of the bush line.
        eng::Point land{(c - 1) * 40.0 + tk::random(-120, 120) + 254,
                        (q - 2.5) * 40 + tk::random(-15, 15) + lineY};
        eng::Point finish{icon.x + tk::random(-10, 10), icon.y};
        // The delay cannot be negative: it is 0 to 90 ms for the first candy and 390 to 480 for
        // the last. `rebuild` is copied, because the caller's function may be gone when the timer
        // fires.
        timer_add(tk::random(-30, 60) + 30.0 * i, [self, start, land, finish, part, rebuild] {
            auto me = self.lock();
            if (!me) return;
            auto candy = me->toTheGround(start, land, finish, part);
            if (candy && rebuild) rebuild(candy);
        });
    }
}

}  // namespace ql
