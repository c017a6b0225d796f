#include "engine/geometry/BSampledCurve.h"

#include <cmath>

#include "base/BMath.h"

// ============================================================================================
// Point helpers
// ============================================================================================

Point3Struct Point3Lerp(const Point3Struct& a, const Point3Struct& b, double t) {
  return {(1 - t) * a.x + t * b.x, (1 - t) * a.y + t * b.y, (1 - t) * a.z + t * b.z};
}

Point3Struct Point3Difference(const Point3Struct& a, const Point3Struct& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double Point3Length(const Point3Struct& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

namespace {
Point3Struct cross(const Point3Struct& a, const Point3Struct& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length2(const Point3Struct& a) { return a.x * a.x + a.y * a.y + a.z * a.z; }
Point3Struct xyz(const Point4Struct& p) { return {p.x, p.y, p.z}; }
constexpr int kMaxRefineDepth = 24;
}  // namespace

double PointLineDistanceSquared(const Point3Struct& p, const Point3Struct& a,
                                const Point3Struct& b) {
  const Point3Struct ab = Point3Difference(a, b);
  const double chord = length2(ab);
  // A chord of length 0 has no line: the distance to its point.
  if (!(chord > 0)) return length2(Point3Difference(p, a));
  return length2(cross(Point3Difference(p, a), ab)) / chord;
}

// ============================================================================================
// Control points
// ============================================================================================

BSampledCurve::BSampledCurve(const BArray<Point3Struct>& points, int32_t mode)
    : BArray<Point3Struct>(8, 4) {
  SetControlPoints(points, mode);
}

void BSampledCurve::SetControlPoints(const BArray<Point3Struct>& q, int32_t mode) {
  const int64_t n = q.GetCount();
  if (n < 2) return;
  endMode = mode;
  SetCount(0);
  auto reflect = [](const Point3Struct& a, const Point3Struct& b) {
    return Point3Struct{2 * a.x - b.x, 2 * a.y - b.y, 2 * a.z - b.z};
  };
  if (mode == 0) Append(reflect(q[0], q[1]));
  if (mode == 1) Append(q[n - 1]);
  for (int64_t i = 0; i < n; ++i) Append(q[i]);
  if (mode == 0) Append(reflect(q[n - 1], q[n - 2]));
  if (mode == 1) {
    Append(q[0]);
    Append(q[1]);
  }
}

int32_t BSampledCurve::InsertControlPoint(int32_t i, float x, float y, float z) {
  const int64_t last = GetCount() - 1;
  if (i < 0 || i > last) return 0;
  if (!InsertAt(i + 1, Point3Struct{x, y, z})) return 0;
  return i + 1;
}

void BSampledCurve::SavePoints() { savedPoints = *this; }

void BSampledCurve::RestoreSavedPoints() {
  swapPoints = *this;
  BArray<Point3Struct>::operator=(savedPoints);
}

void BSampledCurve::RestoreSwappedPoints() { BArray<Point3Struct>::operator=(swapPoints); }

// ============================================================================================
// The curve
// ============================================================================================

Point4Struct BSampledCurve::PositionOnSegment(int32_t k, double t) const {
  const Point3Struct& p0 = (*this)[k];
  const Point3Struct& p1 = (*this)[k + 1];
  const Point3Struct& p2 = (*this)[k + 2];
  const Point3Struct& p3 = (*this)[k + 3];
  auto blend = [](double a, const Point3Struct& p, double b, const Point3Struct& q) {
    return Point3Struct{a * p.x + b * q.x, a * p.y + b * q.y, a * p.z + b * q.z};
  };
  const Point3Struct l01 = blend(-t, p0, 1 + t, p1);
  const Point3Struct l12 = blend(1 - t, p1, t, p2);
  const Point3Struct l23 = blend(2 - t, p2, t - 1, p3);
  const Point3Struct l012 = blend((1 - t) / 2, l01, (1 + t) / 2, l12);
  const Point3Struct l123 = blend(1 - t / 2, l12, t / 2, l23);
  const Point3Struct p = blend(1 - t, l012, t, l123);
  return {p.x, p.y, p.z, t};
}

Point4Struct BSampledCurve::TangentOnSegment(int32_t k, double t) const {
  const double c0 = -3 * t * t + 4 * t - 1, c1 = 9 * t * t - 10 * t, c2 = -9 * t * t + 8 * t + 1,
               c3 = 3 * t * t - 2 * t;
  const Point3Struct& p0 = (*this)[k];
  const Point3Struct& p1 = (*this)[k + 1];
  const Point3Struct& p2 = (*this)[k + 2];
  const Point3Struct& p3 = (*this)[k + 3];
  return {0.5 * (c0 * p0.x + c1 * p1.x + c2 * p2.x + c3 * p3.x),
          0.5 * (c0 * p0.y + c1 * p1.y + c2 * p2.y + c3 * p3.y),
          0.5 * (c0 * p0.z + c1 * p1.z + c2 * p2.z + c3 * p3.z), t};
}

double BSampledCurve::CurvatureOnSegment(int32_t k, const Point4Struct& d) const {
  const double t = d.w;
  const double c0 = 2 - 3 * t, c1 = 9 * t - 5, c2 = 4 - 9 * t, c3 = 3 * t - 1;
  const Point3Struct& p0 = (*this)[k];
  const Point3Struct& p1 = (*this)[k + 1];
  const Point3Struct& p2 = (*this)[k + 2];
  const Point3Struct& p3 = (*this)[k + 3];
  const Point3Struct d2{c0 * p0.x + c1 * p1.x + c2 * p2.x + c3 * p3.x,
                        c0 * p0.y + c1 * p1.y + c2 * p2.y + c3 * p3.y,
                        c0 * p0.z + c1 * p1.z + c2 * p2.z + c3 * p3.z};
  const double len = Point3Length(xyz(d));
  if (!(len > 0)) return 0;
  return Point3Length(cross(xyz(d), d2)) / (len * len * len);
}

// ============================================================================================
// Sampling
// ============================================================================================

void BSampledCurve::ClearSamples() {
  samples.SetCount(0);
  tangents.SetCount(0);
  curvatures.SetCount(0);
  segments.SetCount(0);
}

void BSampledCurve::AppendSample(int32_t k, double, const Point4Struct& position, double tt) {
  Point4Struct d = TangentOnSegment(k, tt);
  const double curvature = CurvatureOnSegment(k, d);
  const double len = Point3Length(xyz(d));
  if (len > 0) {
    d.x /= len;
    d.y /= len;
    d.z /= len;
  } else {
    d.x = d.y = d.z = 0;
  }
  samples.Append(position);
  tangents.Append(d);
  curvatures.Append(curvature);
  segments.Append(k);
}

void BSampledCurve::Refine(int32_t k, const Point4Struct& a, const Point4Struct& b, int depth) {
  const double r = BRandomNext();
  const double tm = a.w + (b.w - a.w) * (r / 32767 * 0.1 + 0.45);
  const Point4Struct m = PositionOnSegment(k, tm);
  if (depth < kMaxRefineDepth && !(PointLineDistanceSquared(xyz(m), xyz(a), xyz(b)) < tolerance)) {
    Refine(k, a, m, depth + 1);
    Refine(k, m, b, depth + 1);
    return;
  }
  AppendSample(k, b.w, b, tm);
}

void BSampledCurve::SampleAdaptive(double tol) {
  ClearSamples();
  tolerance = tol;
  const int64_t n = GetCount();
  if (n < 3) return;
  for (int32_t k = 0; k + 3 < n; ++k) {
    const Point4Struct a = PositionOnSegment(k, 0), b = PositionOnSegment(k, 1);
    AppendSample(k, 0, a, 0);
    Refine(k, a, b, 0);
  }
}

void BSampledCurve::SampleUniform(int32_t count) {
  ClearSamples();
  const int64_t n = GetCount();
  if (n < 3 || count < 2) return;
  BArray<double> chord(static_cast<int16_t>(8), 4);
  chord.SetCount(n);
  chord[0] = chord[1] = 0;
  for (int64_t i = 2; i <= n - 2; ++i)
    chord[i] = chord[i - 1] + Point3Length(Point3Difference((*this)[i], (*this)[i - 1]));
  const double total = chord[n - 2];
  int64_t i = 1;
  for (int32_t j = 0; j < count; ++j) {
    const double c = j * total / (count - 1);
    while (i + 1 <= n - 2 && i <= n - 4 && c > chord[i + 1]) ++i;
    const double span = i + 1 <= n - 2 ? chord[i + 1] - chord[i] : 0;
    const double t = span < 1e-6 ? 0 : (c - chord[i]) / span;
    const int32_t k = static_cast<int32_t>(i - 1);
    if (k + 3 >= n) break;
    AppendSample(k, t, PositionOnSegment(k, t), t);
  }
}

void BSampledCurve::ComputeLengths() {
  const int64_t n = samples.GetCount();
  if (n < 2) return;
  samples[0].w = 0;
  for (int64_t i = 1; i < n; ++i)
    samples[i].w =
        samples[i - 1].w + Point3Length(Point3Difference(xyz(samples[i]), xyz(samples[i - 1])));
  length = samples[n - 1].w;
}

// ============================================================================================
// Look-ups
// ============================================================================================

double BSampledCurve::LookupAtDistance(double d, Point3Struct* position,
                                       Point3Struct* tangent) const {
  const int64_t n = samples.GetCount();
  if (n < 2) return 0;
  int64_t k = 0;
  while (k < n - 2 && !(d <= samples[k + 1].w)) ++k;
  const double span = samples[k + 1].w - samples[k].w;
  double f = span < 1e-6 ? 0 : (d - samples[k].w) / span;
  // Beyond the ends the look-up stays on the samples.
  if (f < 0) f = 0;
  if (f > 1) f = 1;
  if (position) *position = Point3Lerp(xyz(samples[k]), xyz(samples[k + 1]), f);
  if (tangent) {
    Point3Struct t = Point3Lerp(xyz(tangents[k]), xyz(tangents[k + 1]), f);
    const double len = Point3Length(t);
    *tangent = len > 1e-6 ? Point3Struct{t.x / len, t.y / len, t.z / len} : Point3Struct{0, 0, 0};
  }
  return (1 - f) * curvatures[k] + f * curvatures[k + 1];
}

void BSampledCurve::PointAtFraction(double fraction, Point3Struct* position) const {
  if (!position) return;
  const int64_t n = samples.GetCount();
  if (n == 0) {
    *position = {0, 0, 0};
    return;
  }
  const double target = fraction * length;
  for (int64_t i = 1; i < n; ++i)
    if (target <= samples[i].w) {
      const double span = samples[i].w - samples[i - 1].w;
      const double g = span == 0 ? 0 : (target - samples[i - 1].w) / span;
      *position = Point3Lerp(xyz(samples[i - 1]), xyz(samples[i]), g < 0 ? 0 : g);
      return;
    }
  *position = xyz(samples[n - 1]);
}

int32_t BSampledCurve::NearestSegment(float x, float y, float z, float maxDistance) const {
  const int64_t n = samples.GetCount();
  if (n == 0) return -1;
  int64_t best = 0;
  double bestD2 = 0;
  for (int64_t i = 0; i < n; ++i) {
    const double d2 = length2(Point3Difference(xyz(samples[i]), Point3Struct{x, y, z}));
    if (i == 0 || d2 < bestD2) {
      best = i;
      bestD2 = d2;
    }
  }
  return static_cast<double>(maxDistance) * maxDistance > bestD2 ? segments[best] : -1;
}
