/*
 * Turns an amount of rubies, seeds or ether into a stream of flying tokens and credits it piece by
 * piece as they land. The three launchers work alike: they fix the number of tokens, split the
 * amount, register it as in flight, and give each token a path and a landing callback. A staggered
 * timer then starts each token and a frame listener moves it. What is registered must match what
 * the callbacks later take back, so both sides have to change together.
 */
#include "game/object_reward.h"

#include <cmath>

#include "engine/runtime/engine.h"
#include "game/bobsreward.h"
#include "game/controlmoney.h"
#include "game/controlquest.h"
#include "game/globals.h"
#include "game/imghelper.h"
#include "game/interface.h"
#include "game/reach.h"
#include "game/saveread.h"
#include "game/seedling.h"
#include "game/spawner.h"
#include "game/toolkit_support.h"

namespace ql {

std::vector<long long> wholeShares(double value, int count) {
    if (count <= 0 || !std::isfinite(value)) return {};
    const long long total = std::llround(value * count);
    const long long each = total / count;
    std::vector<long long> out(size_t(count), each);
    out.back() += total - each * count;
    return out;
}

namespace {

// A count of 3.7 gives 3, and anything below 1 or not finite gives no tokens. The cap comes before
// the cast, since converting a double too large for int is undefined.
int wholeCount(double count) {
    if (!std::isfinite(count) || count < 1) return 0;
    return int(std::min(count, 100000.0));
}

}  // namespace

// The clock starts at the token's first frame, so the wait before it does not shorten the flight.
// Position follows elapsed time, while the scale grows by 0.025 per call and takes about 36 frames
// from 0.1 to full size.
void object_reward::fly(const std::shared_ptr<Token>& t, double nowMs) {
    if (!t->time) {
        t->time = nowMs;
        if (t->img) {
            t->img->isVisible = true;
            t->img->xScale = t->img->yScale = 0.1;
        }
    }
    // The point number counts from 1, hence the n - 1 below; a number past the path's length means
    // arrival.
    const int n = flightPoint((nowMs - *t->time) / 1000);
    if (n <= int(t->path.size())) {
        if (t->img) {
            t->img->x = t->path[size_t(n - 1)].x;
            t->img->y = t->path[size_t(n - 1)].y;
            if (t->img->xScale < 1) {
                t->img->xScale += 0.025;
                t->img->yScale += 0.025;
            }
        }
        return;
    }
    if (t->img && !t->path.empty()) {
        t->img->x = t->path.back().x;
        t->img->y = t->path.back().y;
    }
    if (auto l = t->vAnime.lock()) enterframe_remove(l);
    t->vAnime.reset();
    // The callback is taken out of the token before it runs, so another call cannot credit the
    // share twice.
    if (auto m = std::move(t->method)) {
        t->method = nullptr;
        m();
    }
    if (t->img) removeSelf(t->img);
    t->img.reset();
}

// The first token waits one gap too: with 80 ms they start at 80, 160, 240. Timers and listeners
// hold the object weakly and do nothing once it is gone, so it must be owned by a shared_ptr from
// the start.
void object_reward::launch(std::vector<std::shared_ptr<Token>> tokens, double gapMs) {
    std::weak_ptr<object_reward> self = weak_from_this();
    for (size_t i = 0; i < tokens.size(); ++i) {
        auto t = tokens[i];
        timer_add(gapMs * double(i + 1), [self, t] {
            if (!self.lock()) return;
            t->vAnime = enterframe_add([self, t](const eng::FrameEvent& e) {
                if (auto me = self.lock()) me->fly(t, e.time);
            });
        });
    }
}

namespace {
// Where a HUD counter's icon stands; the top-left corner without a HUD.
eng::Point counterPoint(eng::Point (topPanel::*where)() const) {
    auto* hud = reach(R().interface);
    return hud && hud->inter_menu ? (hud->inter_menu.get()->*where)() : eng::Point{0, 0};
}
}  // namespace

void object_reward::fly_ruby(const TokenFlight& p) {
    const int count = wholeCount(p.count);
    const auto shares = wholeShares(p.value, count);
    auto layer = p.group.lock();
    if (!layer) layer = front_gp_.lock();
    const eng::Point icon = counterPoint(&topPanel::getPositionRuby);
    std::vector<std::shared_ptr<Token>> tokens;
    for (int i = 0; i < count; ++i) {
        auto t = std::make_shared<Token>();
        // Without a spawner or a layer the token has no picture but still flies and credits its
        // share.
        if (R().spawner && layer) t->img = R().spawner->getRuby(layer.get());
        if (t->img) t->img->isVisible = false;
        t->path = getTrajectory({.s_x = p.x, .s_y = p.y, .e_x = icon.x, .e_y = icon.y});
        t->value = shares[size_t(i)];
        if (R().controlmoney && t->value > 0) R().controlmoney->rubiesInFlight += t->value;
        t->method = [v = t->value] {
            if (!R().controlmoney || v <= 0) return;
            // Taken off the in-flight sum first, so the share is not counted there and in the
            // balance at once.
            R().controlmoney->rubiesInFlight -= v;
            R().controlmoney->add_rubies(v);
        };
        tokens.push_back(std::move(t));
    }
    launch(std::move(tokens), 80);
}

void object_reward::fly_seed(const TokenFlight& p) {
    const int count = wholeCount(p.count);
    const auto shares = wholeShares(p.value, count);
    auto layer = front_gp_.lock();
    const eng::Point icon = counterPoint(&topPanel::getPositionSeedling);
    long long total = 0;
    std::vector<std::shared_ptr<Token>> tokens;
    for (int i = 0; i < count; ++i) {
        auto t = std::make_shared<Token>();
        if (R().spawner && layer) t->img = R().spawner->getSeed(layer.get());
        if (t->img) t->img->isVisible = false;
        t->path = getTrajectory({.s_x = p.x, .s_y = p.y, .e_x = icon.x, .e_y = icon.y});
        t->value = std::clamp<long long>(shares[size_t(i)], 0, kSavedCountMax);
        total += t->value;
        t->method = [v = t->value] {
            if (v <= 0) return;
            if (auto* stock = reach(R().seedling)) stock->landSeedlings(int(v));
        };
        tokens.push_back(std::move(t));
    }
    // The whole amount is the player's from the launch: the saves keep it as in flight.
    if (auto* stock = total > 0 ? reach(R().seedling) : nullptr)
        stock->holdSeedlings(int(std::min<long long>(total, kSavedCountMax)));
    launch(std::move(tokens), 80);
}

// Here the value is the amount for the whole flight, not per token. Rounding up means that 10 over
// 4 tokens gives 3 each, so 12 are held and credited.
void object_reward::fly_ether(const TokenFlight& p) {
    const int count = wholeCount(p.count);
    if (count == 0) return;
    // The same for all; a part beyond any bar is held to the saves' range.
    const long long part =
        std::isfinite(p.value)
            ? (long long)std::clamp(std::ceil(p.value / count), 0.0, double(kSavedCountMax))
            : 0;
    auto layer = front_gp_.lock();
    const double cx =
        eng::Engine::exists() ? eng::Engine::current().screen().contentWidth / 2 : 384;
    auto* hud = reach(R().interface);
    const double ey = (hud && hud->progress ? hud->progress->y : 0) + 15;
    if (auto* quest = part > 0 ? reach(R().controlquest) : nullptr) quest->holdEther(part * count);
    std::vector<std::shared_ptr<Token>> tokens;
    for (int i = 0; i < count; ++i) {
        auto t = std::make_shared<Token>();
        if (R().spawner && layer) t->img = R().spawner->getEther(layer.get());
        if (t->img) {
            t->img->isVisible = false;
            if (p.vip)
                t->img->setFillColor(float(tk::random(180, 255)) / 255,
                                     float(tk::random(180, 255)) / 255,
                                     float(tk::random(180, 255)) / 255);
        }
        t->path = getTrajectory({.s_x = p.x, .s_y = p.y, .e_x = cx, .e_y = ey});
        // The modules are looked up again at landing, as they may have changed during the flight.
        // The part is credited before the bar reads the percentage.
        t->method = [part] {
            // Each token fills the egg-unlock bar when it lands.
            if (auto* quest = part > 0 ? reach(R().controlquest) : nullptr) quest->landEther(part);
            // The bar shows the egg-unlock progress again.
            if (auto* hud = reach(R().interface); hud && R().controlquest)
                hud->setProgress(R().controlquest->getProcent());
        };
        tokens.push_back(std::move(t));
    }
    launch(std::move(tokens), 60);
}

}  // namespace ql
