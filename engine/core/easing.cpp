/*
 * Maps progress to eased progress with one stateless function per curve, and finds a curve by its
 * name. Many out and in-out curves are built from their in curve by two templates, so a change to
 * an in curve carries over to them; the others are written out by hand. Progress is generally not
 * clamped here.
 */
#include "engine/core/easing.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace eng::easing {
namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kBack = 1.70158;
// Turns the in curve half a turn about its centre: outQuad(0.25) is 1 - 0.75 * 0.75 = 0.4375.
template <double (*In)(double)>
double outOf(double t) {
    return 1.0 - In(1.0 - t);
}
// Runs the in curve at double speed up to 0.5, then its mirrored form. The halves meet because In
// gives 1 at 1. inOutQuad(0.75) is 1 - 0.25 / 2 = 0.875.
template <double (*In)(double)>
double inOutOf(double t) {
    return t < 0.5 ? In(2 * t) / 2 : 1.0 - In(2 - 2 * t) / 2;
}
}  // namespace

double linear(double t) { return t; }
double inQuad(double t) { return t * t; }
double outQuad(double t) { return outOf<inQuad>(t); }
double inOutQuad(double t) { return inOutOf<inQuad>(t); }
double outInQuad(double t) { return t < 0.5 ? outQuad(2 * t) / 2 : 0.5 + inQuad(2 * t - 1) / 2; }
double inCubic(double t) { return t * t * t; }
double outCubic(double t) { return outOf<inCubic>(t); }
double inOutCubic(double t) { return inOutOf<inCubic>(t); }
double inQuart(double t) { return t * t * t * t; }
double outQuart(double t) { return outOf<inQuart>(t); }
double inOutQuart(double t) { return inOutOf<inQuart>(t); }
double inQuint(double t) { return t * t * t * t * t; }
double outQuint(double t) { return outOf<inQuint>(t); }
double inOutQuint(double t) { return inOutOf<inQuint>(t); }
double inSine(double t) { return 1.0 - std::cos(t * kPi / 2); }
double outSine(double t) { return std::sin(t * kPi / 2); }
double inOutSine(double t) { return -(std::cos(kPi * t) - 1) / 2; }
// Without the test the curve would start at 2^-10, about 0.001, instead of 0.
double inExpo(double t) { return t <= 0 ? 0.0 : std::pow(2.0, 10 * t - 10); }
double outExpo(double t) { return t >= 1 ? 1.0 : 1.0 - std::pow(2.0, -10 * t); }
double inOutExpo(double t) { return inOutOf<inExpo>(t); }
// The max keeps progress slightly past 1 from taking the root of a negative number, which is NaN.
double inCirc(double t) { return 1.0 - std::sqrt(std::max(0.0, 1.0 - t * t)); }
double outCirc(double t) { return outOf<inCirc>(t); }
double inOutCirc(double t) { return inOutOf<inCirc>(t); }
// Negative until t passes about 0.63, so the value first backs away from its start: inBack(0.5) is
// about -0.088.
double inBack(double t) { return t * t * ((kBack + 1) * t - kBack); }
double outBack(double t) { return outOf<inBack>(t); }
// Not inOutOf<inBack>, as the overshoot constant is scaled up here. In the second half t is
// shifted to run from -1 to 0, which takes the result from 0.5 to 1.
double inOutBack(double t) {
    constexpr double s = kBack * 1.525;
    t *= 2;
    if (t < 1) return (t * t * ((s + 1) * t - s)) / 2;
    t -= 2;
    return (t * t * ((s + 1) * t + s) + 2) / 2;
}
double inElastic(double t) {
    // The ends are set exactly; at 0 the formula alone would give about -0.0005.
    if (t <= 0 || t >= 1) return t <= 0 ? 0.0 : 1.0;
    return -std::pow(2.0, 10 * t - 10) * std::sin((t * 10 - 10.75) * (2 * kPi / 3));
}
double outElastic(double t) { return outOf<inElastic>(t); }
double inOutElastic(double t) { return inOutOf<inElastic>(t); }
// Four parabolas of equal steepness that meet at 1. The first rises from 0, the others dip to
// 0.75, 0.9375 and 0.984375 at the point subtracted from t. At t = 0.5 the second gives about
// 0.766.
double outBounce(double t) {
    constexpr double n = 7.5625, d = 2.75;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}
double inBounce(double t) { return 1.0 - outBounce(1.0 - t); }
double inOutBounce(double t) { return inOutOf<inBounce>(t); }
double continuousLoop(double t) { return t < 0.5 ? 2 * t : 2 - 2 * t; }

Easing byName(std::string_view name) {
    static constexpr std::pair<std::string_view, Easing> kTable[] = {
        {"linear", linear},
        {"inQuad", inQuad},
        {"outQuad", outQuad},
        {"inOutQuad", inOutQuad},
        {"outInQuad", outInQuad},
        {"inCubic", inCubic},
        {"outCubic", outCubic},
        {"inOutCubic", inOutCubic},
        {"inQuart", inQuart},
        {"outQuart", outQuart},
        {"inOutQuart", inOutQuart},
        {"inQuint", inQuint},
        {"outQuint", outQuint},
        {"inOutQuint", inOutQuint},
        {"inSine", inSine},
        {"outSine", outSine},
        {"inOutSine", inOutSine},
        {"inExpo", inExpo},
        {"outExpo", outExpo},
        {"inOutExpo", inOutExpo},
        {"inCirc", inCirc},
        {"outCirc", outCirc},
        {"inOutCirc", inOutCirc},
        {"inBack", inBack},
        {"outBack", outBack},
        {"inOutBack", inOutBack},
        {"inElastic", inElastic},
        {"outElastic", outElastic},
        {"inOutElastic", inOutElastic},
        {"inBounce", inBounce},
        {"outBounce", outBounce},
        {"inOutBounce", inOutBounce},
        {"continuousLoop", continuousLoop},
    };
    // The match is exact and case-sensitive, and a misspelt name falls through to linear without a
    // log line.
    for (auto [n, f] : kTable)
        if (n == name) return f;
    return linear;
}

}  // namespace eng::easing
