#pragma once
// Small helpers shared by the drawing context and the rasterisers of this folder.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace qk_graphics {

// Rounds half away from zero into the range any buffer coordinate can use: values beyond
// +-1e9 are clamped first and NaN becomes 0, so a wild coordinate never overflows an int.
inline int32_t round_px(float v) {
  if (!(v == v))
    return 0;
  v = std::clamp(v, -1e9f, 1e9f);
  return static_cast<int32_t>(v > 0.0f ? v + 0.5f : v - 0.5f);
}

// A run a0..a1 along a row or column at position `at`: false when `at` lies outside lo..hi of
// the crossing axis or the run lies wholly on one side of first..last; otherwise the ends are
// ordered and clamped to first..last.
inline bool clip_run(int32_t& a0, int32_t& a1, int32_t at, int32_t lo, int32_t hi, int32_t first, int32_t last) {
  if (at < lo || at > hi)
    return false;
  if ((a0 < first && a1 < first) || (a0 > last && a1 > last))
    return false;
  if (a1 < a0)
    std::swap(a0, a1);
  a0 = std::max(a0, first);
  a1 = std::min(a1, last);
  return true;
}

// The cubic Bezier of four homogeneous points (x, y, z, w) at u.
inline void homogeneous_bezier(const float P[4][4], float u, float out[4]) {
  const float v = 1.0f - u;
  const float w[4] = {v * v * v, 3.0f * u * v * v, 3.0f * u * u * v, u * u * u};
  for (int c = 0; c < 4; ++c)
    out[c] = w[0] * P[0][c] + w[1] * P[1][c] + w[2] * P[2][c] + w[3] * P[3][c];
}

// Bresenham's walk from (x0, y0) to (x1, y1), both ends included: f(x, y) at every point. The
// major axis is x when |dx| > |dy|, and also when they are equal if xOnTie is set.
template <class F>
void bresenham_walk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool xOnTie, F f) {
  const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int32_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  const bool xMajor = dx > dy || (dx == dy && xOnTie);
  const int32_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  int32_t d = 2 * minor - major, x = x0, y = y0;
  for (int32_t i = 0; i <= major; ++i) {
    f(x, y);
    if (d >= 0) {
      if (xMajor)
        y += sy;
      else
        x += sx;
      d -= 2 * major;
    }
    if (xMajor)
      x += sx;
    else
      y += sy;
    d += 2 * minor;
  }
}

}  // namespace qk_graphics
