#include "game/imghelper_time.h"

#include <algorithm>
#include <cmath>

namespace ql {

namespace {

// Seconds rounded half up. Below zero (or not a number) reads as zero; beyond a thousand years
// is held there, so the whole-number arithmetic below cannot overflow.
long long wholeSeconds(double seconds) {
  constexpr double kMax = 1000.0 * 366 * 24 * 3600;
  if (!(seconds >= 0)) return 0;
  return static_cast<long long>(std::floor(std::min(seconds, kMax) + 0.5));
}

void appendField(std::string& out, long long v) {
  if (v < 10) out += '0';
  out += std::to_string(v);
}

}  // namespace

std::string generateTextTime(double seconds, int count) {
  long long s = wholeSeconds(seconds);
  long long h = s / 3600;
  s -= 3600 * h;
  long long m = s / 60;
  s -= 60 * m;
  std::string out;
  if (count > 2) {
    appendField(out, h);
    out += ':';
  }
  if (count > 1) {
    appendField(out, m);
    out += ':';
  }
  appendField(out, s);
  return out;
}

long long generateTimeHour(double seconds) { return wholeSeconds(seconds) / 3600; }

}  // namespace ql
