// Euler angles: composition, and the decomposition that continues smoothly from the previous
// frame's angles (of the two equivalent solutions and their whole-turn copies, the one an
// animator expects).
#include <cmath>

#include "engine/geometry/BMatrix4.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kSearchTurn = 6.2831855f;
constexpr double kTurn = 6.283185307;
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;
constexpr double kZero = static_cast<double>(0.005f);
const char kAxisName[3] = {'x', 'y', 'z'};

// atan2(n, d), 0 when both (or with nOnly, n alone) are within the zero limit.
float measure(float n, float d, bool nOnly = false) {
  if (std::fabs(static_cast<double>(n)) <= kZero && (nOnly || std::fabs(static_cast<double>(d)) <= kZero))
    return 0;
  return static_cast<float>(std::atan2(n, d));
}

// The images of the unit axes, three points of three floats.
struct Frame {
  float q[9];
  const float* axis(int i) const { return q + 3 * i; }
  void Undo(int axisIndex, float angle) {
    float r[16];
    BMatrix4RotateAxis(kAxisName[axisIndex], -angle, r);
    BMatrix4TransformPoints(q, q, 3, r);
  }
};

// The angle about axis 'which' of the order's position (0 first, 1 second, 2 third).
float measure_for(int first, int second, int which, const Frame& f) {
  const float* Q0 = f.axis(0);
  const float* Q1 = f.axis(1);
  const float* Q2 = f.axis(2);
  // Rows of the table: (first, second) pairs; columns: third, second, first axis.
  if (first == 0 && second == 1) {
    if (which == 2) return measure(Q0[1], Q0[0]);
    if (which == 1) return measure(-Q0[2], Q0[0]);
    return measure(Q1[2], Q1[1]);
  }
  if (first == 0 && second == 2) {
    if (which == 2) return measure(-Q0[2], Q0[0]);
    if (which == 1) return measure(Q0[1], Q0[0]);
    return measure(Q1[2], Q1[1]);
  }
  if (first == 1 && second == 0) {
    if (which == 2) return measure(-Q1[0], Q1[1], true);
    if (which == 1) return measure(Q1[2], Q1[1]);
    return measure(-Q0[2], Q0[0]);
  }
  if (first == 1 && second == 2) {
    if (which == 2) return measure(Q1[2], Q1[1]);
    if (which == 1) return measure(-Q1[0], Q1[1]);
    return measure(-Q0[2], Q0[0]);
  }
  if (first == 2 && second == 0) {
    if (which == 2) return measure(Q2[0], Q2[2]);
    if (which == 1) return measure(-Q2[1], Q2[2], true);
    return measure(Q0[1], Q0[0]);
  }
  // z, y, x
  if (which == 2) return measure(-Q2[1], Q2[2]);
  if (which == 1) return measure(Q2[0], Q2[2]);
  return measure(Q0[1], Q0[0]);
}

bool is_order(const int32_t order[3]) {
  if (!order)
    return false;
  for (int i = 0; i < 3; ++i)
    if (order[i] < 0 || order[i] > 2)
      return false;
  return order[0] != order[1] && order[1] != order[2] && order[0] != order[2];
}

void normalise(float v[3]) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len > 0)
    for (int i = 0; i < 3; ++i)
      v[i] /= len;
}

}  // namespace

float BNearestAngle(float a, float r, float p) {
  const float d = static_cast<float>(std::fmod(static_cast<double>(r), kTurn));
  const float up = a + p, down = a - p;
  const float dUp = std::fabs(up - d), dA = std::fabs(a - d), dDown = std::fabs(down - d);
  float chosen = a;
  if (dUp < dA && dUp < dDown)
    chosen = up;
  else if (dA > dDown)
    chosen = down;
  return (r - d) + chosen;
}

void BMatrix4FromEulerAngles(float ax, float ay, float az, const int32_t order[3],
                             float target[16]) {
  BMatrix4Identity(target);
  if (!is_order(order))
    return;
  const float angles[3] = {ax, ay, az};
  for (int i = 0; i < 3; ++i) {
    float r[16];
    BMatrix4RotateAxis(kAxisName[order[i]], angles[order[i]], r);
    BMatrix4Multiply(target, r, target);
  }
}

void BEulerChooseSolution(const float s1[3], const float s2[3], const float previous[3],
                          float* x, float* y, float* z, const int32_t order[3]) {
  if (!is_order(order))
    return;
  const int k = order[0];
  float e[3] = {0, 0, 0};
  e[k] = 1;
  float m[16], g[3], h[3];
  BMatrix4FromEulerAngles(previous[0], previous[1], previous[2], order, m);
  BMatrix4TransformPoints(e, g, 1, m);
  BMatrix4FromEulerAngles(s1[0], s1[1], s1[2], order, m);
  BMatrix4TransformPoints(e, h, 1, m);
  normalise(g);
  normalise(h);
  const float c[3] = {g[1] * h[2] - g[2] * h[1], g[2] * h[0] - g[0] * h[2],
                      g[0] * h[1] - g[1] * h[0]};
  int chosen = 0;  // 1 or 2 once decided
  if (std::fabs(previous[k] - s1[k]) <= 3.0f && std::fabs(previous[k] - s2[k]) <= 3.0f) {
    int Y;
    if (k == 0)
      Y = std::fabs(c[1]) >= std::fabs(c[2]) ? 1 : 2;
    else if (k == 1)
      Y = std::fabs(c[2]) >= std::fabs(c[0]) ? 2 : 0;
    else
      Y = std::fabs(c[1]) > std::fabs(c[0]) ? 1 : 0;
    const bool s = c[Y] > 0;
    const float d1 = s1[Y] - previous[Y], d2 = s2[Y] - previous[Y];
    if (s) {
      if (d1 > 0 && d2 < 0) chosen = 1;
      else if (d1 < 0 && d2 > 0) chosen = 2;
    } else {
      if (d1 < 0 && d2 > 0) chosen = 1;
      else if (d1 > 0 && d2 < 0) chosen = 2;
    }
  }
  if (!chosen) {
    float D1 = 0, D2 = 0;
    for (int i = 0; i < 3; ++i) {
      D1 += (previous[i] - s1[i]) * (previous[i] - s1[i]);
      D2 += (previous[i] - s2[i]) * (previous[i] - s2[i]);
    }
    chosen = D2 > D1 ? 1 : 2;
  }
  const float* s = chosen == 1 ? s1 : s2;
  float out[3];
  for (int i = 0; i < 3; ++i) {
    double v = s[i];
    if (v - previous[i] > kPi)
      v -= kTurn;
    else if (previous[i] - v > kPi)
      v += kTurn;
    out[i] = static_cast<float>(v);
  }
  if (x) *x = out[0];
  if (y) *y = out[1];
  if (z) *z = out[2];
}

int BMatrix4ToEulerAngles(const float m[16], float angles[3], const int32_t order[3],
                          float previousX, float previousY, float previousZ) {
  if (!m || !angles || !is_order(order))
    return 0;
  float r[16];
  BMatrix4Copy(m, r);
  r[12] = r[13] = r[14] = 0;
  Frame Q{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  BMatrix4TransformPoints(Q.q, Q.q, 3, r);
  Frame P = Q;
  const float previous[3] = {previousX * kDegToRad, previousY * kDegToRad,
                             previousZ * kDegToRad};
  const int first = order[0], second = order[1], third = order[2];
  float s1[3], s2[3];
  const float t = measure_for(first, second, 2, Q);
  s1[third] = BNearestAngle(t, previous[third], kSearchTurn);
  s2[third] = BNearestAngle(t - kPi, previous[third], kSearchTurn);
  Q.Undo(third, s1[third]);
  P.Undo(third, s2[third]);
  s1[second] = BNearestAngle(measure_for(first, second, 1, Q), previous[second], kSearchTurn);
  s2[second] = BNearestAngle(measure_for(first, second, 1, P), previous[second], kSearchTurn);
  Q.Undo(second, s1[second]);
  P.Undo(second, s2[second]);
  s1[first] = BNearestAngle(measure_for(first, second, 0, Q), previous[first], kSearchTurn);
  s2[first] = BNearestAngle(measure_for(first, second, 0, P), previous[first], kSearchTurn);
  float chosen[3];
  BEulerChooseSolution(s1, s2, previous, &chosen[0], &chosen[1], &chosen[2], order);
  for (int i = 0; i < 3; ++i)
    angles[i] = chosen[order[i]] * kRadToDeg;
  return 0;
}
