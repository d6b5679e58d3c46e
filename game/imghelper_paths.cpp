/*
 * Samples a Bezier curve into one point per frame at 60 frames a second, steps a walking object
 * along a straight line, and builds a fan of rays. getTrajectory only picks the control points and
 * leaves the sampling to graphBezie. normalMove asks calculateMove for the next point; both work
 * on the step cached in the mover, which is dropped on arrival.
 */
#include "game/imghelper_paths.h"

#include <algorithm>
#include <cmath>

#include "game/toolkit_support.h"

namespace ql {

namespace {
constexpr double kFrameRate = 60;
constexpr double kContentCentreX = 384;
}  // namespace

double factorial(double n) {
    double r = 1;
    // For 0 and 1 the loop does not run and 1 stands, which the weights in graphBezie need for 0!.
    double k = std::floor(n + 0.5);
    for (double i = 2; i <= k; ++i) r *= i;
    return r;
}

trajectory graphBezie(const BezieParams& params) {
    trajectory out;
    const auto& cp = params.points;
    // The negated test also turns away a NaN duration. With no control points n below would be -1,
    // so the path stays empty.
    if (cp.empty() || !(params.duration > 0)) return out;
    double frames = params.duration * kFrameRate;
    // 0.8 s is 48 frames even though 0.8 × 60 is not exactly 48 in binary.
    double whole = std::floor(frames + 1e-9);
    if (std::abs(frames - whole) < 1e-9) frames = whole;
    const int n = static_cast<int>(cp.size()) - 1;
    std::vector<double> w(static_cast<size_t>(n) + 1);
    // Binomial weights: four control points (n = 3) give 1, 3, 3, 1.
    for (int k = 0; k <= n; ++k)
        w[static_cast<size_t>(k)] = factorial(n) / (factorial(k) * factorial(n - k));
    const long count = static_cast<long>(whole);
    out.reserve(static_cast<size_t>(count));
    for (long i = 1; i <= count; ++i) {
        double t = static_cast<double>(i) / frames;
        if (params.easing) t = params.easing(t);
        eng::Point p{0, 0};
        for (int k = 0; k <= n; ++k) {
            // std::pow(0, 0) is 1, so at t = 1 only the last control point keeps a weight and the
            // curve ends exactly on it.
            double b = w[static_cast<size_t>(k)] * std::pow(t, k) * std::pow(1 - t, n - k);
            p.x += b * cp[static_cast<size_t>(k)].x;
            p.y += b * cp[static_cast<size_t>(k)].y;
        }
        out.push_back(p);
    }
    return out;
}

trajectory getTrajectory(const TrajectoryParams& p) {
    BezieParams b;
    b.points.push_back({p.s_x, p.s_y});
    double dy = p.e_y - p.s_y;
    // Going from y 0 to y 100, the two bends are (284, 68) and (484, 34): the second lies back
    // towards the start, which gives the path its swerve. The single bend would be (224, 50).
    if (tk::random(1, 3) == 1) {
        b.points.push_back({kContentCentreX - 100, p.s_y + 0.68 * dy});
        b.points.push_back({kContentCentreX + 100, p.s_y + 0.34 * dy});
    } else {
        b.points.push_back({kContentCentreX - 160, p.s_y + 0.5 * dy});
    }
    b.points.push_back({p.e_x, p.e_y});
    b.duration = 0.8;
    b.easing = eng::easing::inCubic;
    return graphBezie(b);
}

eng::Point calculateMove(eng::Point from, std::optional<NormalMoveCache>& cache,
                         const MoveTarget& target, double speed) {
    if (from.x == target.x && from.y == target.y) {
        cache.reset();
        return from;
    }
    // The step is kept per target id, so the direction is worked out once, from where the walk
    // began.
    if (!cache || cache->target != target.id) {
        NormalMoveCache c;
        c.target = target.id;
        // Speed 10 gives a length of 14.14: a diagonal walk moves 10 on each axis, a level or
        // upright one 14.14 on its only axis.
        c.move_per_frame = std::sqrt(2 * speed * speed);
        double l2 = c.move_per_frame * c.move_per_frame;
        double dx = target.x - from.x, dy = target.y - from.y;
        c.magic_coef_x = dx != 0 ? std::sqrt(l2 / (1 + (dy / dx) * (dy / dx))) : 0;
        // Rounding can make the difference a hair below zero on a level walk.
        c.magic_coef_y = std::sqrt(std::max(0.0, l2 - c.magic_coef_x * c.magic_coef_x));
        cache = c;
    }
    eng::Point next = from;
    // Each axis is clamped to the target separately, so a step cannot overshoot it.
    if (target.x >= from.x)
        next.x = std::min(from.x + cache->magic_coef_x, target.x);
    else
        next.x = std::max(from.x - cache->magic_coef_x, target.x);
    if (target.y > from.y)
        next.y = std::min(from.y + cache->magic_coef_y, target.y);
    else if (target.y < from.y)
        next.y = std::max(from.y - cache->magic_coef_y, target.y);
    return next;
}

bool normalMove(NormalMover& object, const MoveTarget& target, double speed) {
    eng::Point at = object.position();
    if (at.x == target.x && at.y == target.y) {
        object._normalMove.reset();
        return true;
    }
    eng::Point next = calculateMove(at, object._normalMove, target, speed);
    // A step below one unit on both axes counts as arrival, and the object stays where it is
    // instead of taking it.
    if (std::abs(next.x - at.x) < 1 && std::abs(next.y - at.y) < 1) {
        object._normalMove.reset();
        return true;
    }
    object.setPosition(next.x, next.y);
    return false;
}

std::shared_ptr<eng::Group> createRayEffect(const std::string& img, const sheetList& sheets,
                                            int count, double alpha,
                                            std::optional<eng::BlendMode> mode) {
    auto g = eng::newGroup();
    g->anchorChildren = true;
    g->anchorX = g->anchorY = 0.5;
    for (int i = 1; i <= count; ++i) {
        auto ray = tk::ih().findInSheets(img, sheets, 0, 0, g.get());
        // The angle comes from i, so a ray that is left out leaves a gap and the others keep their
        // places.
        if (!ray) continue;
        ray->anchorX = 0.5;
        ray->anchorY = 1;
        ray->rotation = i * 360.0 / count;
        ray->alpha = alpha;
        if (mode) ray->blendMode = *mode;
    }
    return g;
}

}  // namespace ql
