#pragma once
// Small helpers shared by the drawing context and the rasterisers of this folder.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace qk_graphics {

// Switches a flag for the lifetime of the guard.
class FlagScope {
 public:
  FlagScope(bool& flag, bool value) : fFlag(flag), fSaved(flag) { flag = value; }
  ~FlagScope() { fFlag = fSaved; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& fFlag;
  bool fSaved;
};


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

// Samples a homogeneous cubic (four points of (x, y, z, w)) in `steps` pieces and keeps what lies
// in front of the plane w = z: piece(k, x0, y0, x1, y1, crossing) receives piece k (1..steps)
// divided by w, from its visible end; a piece that crosses the plane ends at the crossing
// (crossing true). Pieces count as visible when both ends have w - z of at least `minimum`.
template <class F>
void visible_pieces(const float P[4][4], int32_t steps, float minimum, F piece) {
  float prev[4] = {P[0][0], P[0][1], P[0][2], P[0][3]};
  for (int32_t k = 1; k <= steps; ++k) {
    float cur[4];
    homogeneous_bezier(P, static_cast<float>(k) / steps, cur);
    const float c0 = prev[3] - prev[2], c1 = cur[3] - cur[2];
    if (c0 >= minimum && c1 >= minimum && prev[3] != 0.0f && cur[3] != 0.0f) {
      piece(k, prev[0] / prev[3], prev[1] / prev[3], cur[0] / cur[3], cur[1] / cur[3], false);
    } else if (c0 * c1 < 0.0f) {
      const float f = c0 / (c0 - c1);
      float x[4];
      for (int i = 0; i < 4; ++i)
        x[i] = prev[i] + (cur[i] - prev[i]) * f;
      const float* vis = c0 >= 0.0f ? prev : cur;
      if (vis[3] != 0.0f && x[3] != 0.0f)
        piece(k, vis[0] / vis[3], vis[1] / vis[3], x[0] / x[3], x[1] / x[3], true);
    }
    std::copy(cur, cur + 4, prev);
  }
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
