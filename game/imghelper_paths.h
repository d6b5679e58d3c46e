#pragma once
// Flight paths precomputed as one point per display frame, the straight step of a walking
// object, and the fan of light rays behind rewards.
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/easing.h"
#include "engine/display/geometry.h"
#include "engine/display/object.h"
#include "game/imghelper.h"

namespace ql {

// One point per display frame of a flight; the first lies one frame into it, the last is its end.
using trajectory = std::vector<eng::Point>;

struct BezieParams {
    std::vector<eng::Point> points;  // control points: start, bends, end
    double duration = 0;             // seconds
    eng::Easing easing = nullptr;    // optional easing of time
};
trajectory graphBezie(const BezieParams& params);

struct TrajectoryParams {
    double s_x = 0, s_y = 0, e_x = 0, e_y = 0;
};
// A 0.8 s flight with one or (one time in three) two bends around the content centre, slow at
// the start and fast at the arrival.
trajectory getTrajectory(const TrajectoryParams& params);

// 1 × 2 × … × n of n rounded half up; 1 for 0 or less.
double factorial(double n);

// A point a walking object heads for. A copy is the same record; a newly made one is another
// record even at the same place, so walking to it works the step out afresh.
struct MoveTarget {
    double x = 0, y = 0;
    std::uint64_t id = next();
    MoveTarget() = default;
    MoveTarget(double px, double py) : x(px), y(py) {}

private:
    static std::uint64_t next() {
        static std::atomic<std::uint64_t> n{1};
        return n++;
    }
};

// The step worked out for one target, kept until the target changes or is reached.
struct NormalMoveCache {
    std::uint64_t target = 0;
    double move_per_frame = 0;
    double magic_coef_x = 0, magic_coef_y = 0;
};

// What a walking object offers: its position and a way to move it, and room for its step.
class NormalMover {
public:
    virtual ~NormalMover() = default;
    virtual eng::Point position() const = 0;  // the position of its group
    virtual void setPosition(double x, double y) = 0;
    // Cleared on arrival; owners clear it whenever they move the object by other means.
    std::optional<NormalMoveCache> _normalMove;
};

// One straight step towards `target`; true when the object has arrived (it stops within a unit).
bool normalMove(NormalMover& object, const MoveTarget& target, double speed);
// The next position from (x, y) without moving anything; fills or reuses `cache`.
eng::Point calculateMove(eng::Point from, std::optional<NormalMoveCache>& cache,
                         const MoveTarget& target, double speed);

// `count` copies of frame `img` turned evenly about their bottom centre (i × 360 / count degrees),
// in a centre-anchored group inserted nowhere. Missing frames are left out.
std::shared_ptr<eng::Group> createRayEffect(const std::string& img, const sheetList& sheets,
                                            int count, double alpha,
                                            std::optional<eng::BlendMode> mode = std::nullopt);

}  // namespace ql
