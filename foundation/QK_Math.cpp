#include "foundation/QK_Math.h"

#include "foundation/QK_StdRandom.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

void Beep() {}

void Snooze(int32_t milliseconds) {
  if (milliseconds > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// ================================================================================================
// Cubic segments
// ================================================================================================

namespace {

float cubic(float t, float c0, float c1, float c2, float c3) {
  const float u = 1.0f - t;
  return u * u * u * c0 + 3.0f * t * u * u * c1 + 3.0f * t * t * u * c2 + t * t * t * c3;
}

QK_Vector2 curve_point(const float c[8], float t) {
  QK_Vector2 p;
  p.x = cubic(t, c[0], c[2], c[4], c[6]);
  p.y = cubic(t, c[1], c[3], c[5], c[7]);
  return p;
}

float distance(const QK_Vector2& a, const QK_Vector2& b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

} // namespace

float QK_BezierCurveValue(float x, const QK_Vector2& p0, const QK_Vector2& p1,
                          const QK_Vector2& p2, const QK_Vector2& p3) {
  const float width = p3.x - p0.x;
  // A segment without width has no inside; its start key holds.
  if (width == 0.0f)
    return p0.y;
  const float tol = std::min(std::max(0.025f / width, 1e-5f), 1e-3f);
  float t = (x - p0.x) / width;
  if (t < 1e-6f)
    return p0.y;
  if (t > 0.999999f)
    return p3.y;

  auto X = [&](float s) { return cubic(s, p0.x, p1.x, p2.x, p3.x); };
  float step = X(t) > x ? -0.1f : 0.1f;
  float prev = t;
  for (;;) {
    prev = t;
    if (step > 0.0f) {
      while (t < 1.000001f && X(t) <= x) {
        prev = t;
        t += step;
      }
      t = std::min(t, 1.0f);
    } else {
      while (t > -1e-6f && X(t) >= x) {
        prev = t;
        t += step;
      }
      t = std::max(t, 0.0f);
    }
    step *= -0.5f;
    if (std::fabs(step) < tol)
      break;
    t += step;
  }
  return cubic((prev + t) / 2.0f, p0.y, p1.y, p2.y, p3.y);
}

float QK_BezierCurveValue2(float x, const QK_Vector2& p0, const QK_Vector2& p1,
                           const QK_Vector2& p2, const QK_Vector2& p3) {
  const float third = 1.0f / 3.0f;
  const float d = p2.y - p1.y;
  float c1, c2;
  if (std::fabs(d) < 1e-6f) {
    c1 = p1.y + d * third;
    c2 = p2.y - d * third;
  } else {
    const float w = p2.x - p1.x;
    if (std::fabs(p1.y - p0.y) < 1e-6f) {
      c1 = p1.y + (p1.y - p0.y) * third;
    } else {
      const float s1 = (p2.y - p0.y) / (p2.x - p0.x);
      c1 = p1.y + s1 * w * 0.333333f;
    }
    if (std::fabs(p3.y - p2.y) < 1e-6f) {
      c2 = p2.y - (p3.y - p2.y) * third;
    } else {
      const float s2 = (p3.y - p1.y) / (p3.x - p1.x);
      c2 = p2.y - s2 * w * 0.333333f;
    }
  }
  // The curve never overshoots its two keys.
  const float lo = std::min(p1.y, p2.y);
  const float hi = std::max(p1.y, p2.y);
  c1 = std::min(std::max(c1, lo), hi);
  c2 = std::min(std::max(c2, lo), hi);

  const float t = (x - p1.x) / (p2.x - p1.x);
  const float u = 1.0f - t;
  return u * u * u * p1.y + 3.0f * t * u * u * c1 + 3.0f * t * t * u * c2 + t * t * t * p2.y;
}

// ================================================================================================
// Noise
// ================================================================================================

namespace {

constexpr int kNoiseSize = 32;
float gNoiseTable[kNoiseSize * kNoiseSize * kNoiseSize];
std::once_flag gNoiseOnce;

float noise_at(int x, int y, int z) {
  return gNoiseTable[x * 1024 + y * 32 + z];
}

// The lattice cell of one coordinate: the integer below c (the truncated value, one less for a
// negative c), the fraction within the cell, and both lattice indices wrapped into 0..31.
void lattice(float c, int* i0, int* i1, float* f) {
  if (c > -1e9f && c < 1e9f) {
    int i = static_cast<int>(c);
    if (c < 0.0f)
      i -= 1;
    *f = c - static_cast<float>(i);
    *i0 = i & 31;
    *i1 = (i + 1) & 31;
    return;
  }
  if (!std::isfinite(c))
    c = 0.0f;
  // Wrapping in double keeps coordinates beyond the int range defined.
  double i = std::trunc(static_cast<double>(c));
  if (c < 0.0f)
    i -= 1.0;
  *f = c - static_cast<float>(i);
  int w = static_cast<int>(std::fmod(i, 32.0));
  if (w < 0)
    w += 32;
  *i0 = w;
  *i1 = (w + 1) % 32;
}

} // namespace

void QK_InitNoiseTable() {
  std::call_once(gNoiseOnce, [] {
    QK_StdRandom random(666);
    for (float& v : gNoiseTable)
      v = static_cast<float>(random.Next()) / 32767.0f * 2.0f - 1.0f;
  });
}

float QK_Noise3(QK_Vector3& point, float amplitude, float scale) {
  QK_InitNoiseTable();
  point.x = scale * point.x + 0.001209f;
  point.y = scale * point.y + 0.001306f;
  point.z = scale * point.z + 0.001413f;

  int x0, x1, y0, y1, z0, z1;
  float fx, fy, fz;
  lattice(point.x, &x0, &x1, &fx);
  lattice(point.y, &y0, &y1, &fy);
  lattice(point.z, &z0, &z1, &fz);

  const float a00 = Lerp(fx, noise_at(x0, y0, z0), noise_at(x1, y0, z0));
  const float a10 = Lerp(fx, noise_at(x0, y1, z0), noise_at(x1, y1, z0));
  const float a01 = Lerp(fx, noise_at(x0, y0, z1), noise_at(x1, y0, z1));
  const float a11 = Lerp(fx, noise_at(x0, y1, z1), noise_at(x1, y1, z1));
  const float b0 = Lerp(fy, a00, a10);
  const float b1 = Lerp(fy, a01, a11);
  return Lerp(fz, b0, b1) * amplitude;
}

float QK_FractalNoise(const QK_Vector3& point, float amplitude, float scale) {
  // An infinite scale never halves below the limit (scripts pass math.huge): no noise at all.
  if (amplitude < 1e-6f || !std::isfinite(amplitude) || !std::isfinite(scale))
    return 0.0f;
  const float limit = std::min(0.001f, scale / 1000.0f);
  float sum = 0.0f;
  while (scale > limit) {
    if (amplitude >= 1e-6f) {
      QK_Vector3 p = point;
      sum += std::fabs(QK_Noise3(p, amplitude, scale));
    }
    scale *= 0.5f;
    amplitude *= 0.5f;
  }
  return sum;
}

QK_Vector3 QK_NoiseVector3(const QK_Vector3& point, float amplitude, float scale) {
  QK_Vector3 r;
  r.x = r.y = r.z = 0.0f;
  if (amplitude < 1e-6f || !std::isfinite(amplitude) || !std::isfinite(scale))
    return r;
  QK_Vector3 p = point;
  r.x = QK_Noise3(p, amplitude, scale);
  p = point;
  p.x += 16.0f;
  r.y = QK_Noise3(p, amplitude, scale);
  p = point;
  p.x += 16.0f;
  p.z += 16.0f;
  r.z = QK_Noise3(p, amplitude, scale);
  return r;
}

QK_Vector2 QK_NoiseVector2(const QK_Vector2& point, float amplitude, float scale, int32_t seed) {
  if (!std::isfinite(amplitude) || !std::isfinite(scale))
    return QK_Vector2(0.0f, 0.0f);
  QK_Vector3 q;
  q.x = point.x;
  q.y = point.y;
  q.z = static_cast<float>(seed) * 1.3f / scale;
  QK_Vector2 r;
  r.x = QK_FractalNoise(q, amplitude, scale) - amplitude / 2.0f;
  q.x += 16.0f;
  r.y = QK_FractalNoise(q, amplitude, scale) - amplitude / 2.0f;
  return r;
}

// ================================================================================================
// Angles, lines and triangles
// ================================================================================================

namespace {

constexpr float kTwoPi = 6.2831855f;

float into_full_turn(float a) {
  // Stepping by whole turns keeps the values documents were made with; far out, where a step
  // would no longer change the float, the remainder does the same work.
  if (std::fabs(a) > 1e4f) {
    a = std::fmod(a, kTwoPi);
  }
  while (a < 0.0f)
    a += kTwoPi;
  while (a > kTwoPi)
    a -= kTwoPi;
  return a;
}

float cross(float ax, float ay, float bx, float by) {
  return ax * by - ay * bx;
}

} // namespace

bool QK_AnglesEqual(float a, float b, float tolerance) {
  if (std::fabs(a - b) < tolerance)
    return true;
  if (!std::isfinite(a) || !std::isfinite(b))
    return false;
  return std::fabs(into_full_turn(a) - into_full_turn(b)) < tolerance;
}

bool QK_LineIntersection(const QK_Vector2& a1, const QK_Vector2& a2, const QK_Vector2& b1,
                         const QK_Vector2& b2, QK_Vector2* point) {
  const float det = (b2.y - b1.y) * (a2.x - a1.x) - (b2.x - b1.x) * (a2.y - a1.y);
  if (std::fabs(det) < 1e-10f)
    return false;
  const float u = ((b2.x - b1.x) * (a1.y - b1.y) - (b2.y - b1.y) * (a1.x - b1.x)) / det;
  if (point) {
    point->x = a1.x + u * (a2.x - a1.x);
    point->y = a1.y + u * (a2.y - a1.y);
  }
  return true;
}

bool QK_SameSideOfLine(const QK_Vector2& p, const QK_Vector2& q, const QK_Vector2& l1,
                       const QK_Vector2& l2) {
  const float lx = l2.x - l1.x;
  const float ly = l2.y - l1.y;
  const float e = cross(lx, ly, p.x - l1.x, p.y - l1.y);
  const float f = cross(lx, ly, q.x - l1.x, q.y - l1.y);
  return (e > -1e-6f && f > -1e-6f) || (e < 1e-6f && f < 1e-6f);
}

bool QK_PointInTriangle(const QK_Vector2& p, const QK_Vector2& a, const QK_Vector2& b,
                        const QK_Vector2& c, QK_Vector3* weights) {
  const float abx = b.x - a.x, aby = b.y - a.y;
  const float acx = c.x - a.x, acy = c.y - a.y;
  const float apx = p.x - a.x, apy = p.y - a.y;
  const float acac = acx * acx + acy * acy;
  const float abab = abx * abx + aby * aby;
  const float acab = acx * abx + acy * aby;
  const float apab = apx * abx + apy * aby;
  const float apac = apx * acx + apy * acy;
  const float det = acac * abab - acab * acab;
  if (std::fabs(det) <= 1e-6f)
    return false;
  const float wb = (apab * acac - apac * acab) / det;
  const float wc = (apac * abab - apab * acab) / det;
  if (weights) {
    weights->x = 1.0f - wb - wc;
    weights->y = wb;
    weights->z = wc;
  }
  return wb >= -0.001f && wc >= -0.001f && wb + wc < 1.001f;
}

// ================================================================================================
// Arc length
// ================================================================================================

QK_ArcLengthTable::QK_ArcLengthTable(int32_t n, const float curve[8])
    : fCount(std::max<int32_t>(n, 0)), fTotal(0.0f) {
  fParameters = new float[fCount + 1];
  fLengths = new float[fCount + 1];
  fParameters[0] = 0.0f;
  fLengths[0] = 0.0f;
  QK_Vector2 prev;
  prev.x = curve[0];
  prev.y = curve[1];
  for (int32_t i = 1; i <= fCount; ++i) {
    fParameters[i] = static_cast<float>(i) / static_cast<float>(fCount);
    const QK_Vector2 p = curve_point(curve, fParameters[i]);
    fTotal += distance(prev, p);
    fLengths[i] = fTotal;
    prev = p;
  }
  QK_Vector2 end;
  end.x = curve[6];
  end.y = curve[7];
  fTotal += distance(prev, end);
}

QK_ArcLengthTable::~QK_ArcLengthTable() {
  delete[] fParameters;
  delete[] fLengths;
}

float QK_ArcLengthTable::Lookup(float s) const {
  // The first step whose end reaches s; the lengths never decrease, so bisection and a scan from
  // the first step find the same one, and a negative s lands in the first step.
  const float* first = fLengths + 1;
  const float* last = fLengths + fCount + 1;
  const float* hit = std::lower_bound(first, last, s);
  if (fCount == 0 || hit == last)
    return s < 1e-6f ? 0.0f : 1.0f;
  const int32_t i = static_cast<int32_t>(hit - fLengths);
  const float span = fLengths[i] - fLengths[i - 1];
  if (span <= 0.0f)
    return fParameters[i - 1];
  return fParameters[i - 1] +
         (s - fLengths[i - 1]) / span * (fParameters[i] - fParameters[i - 1]);
}
