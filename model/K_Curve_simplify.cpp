// K_Curve - removal marks by the Ramer-Douglas-Peucker rule and Schneider's handle fitting.

#include "model/K_Curve.h"
#include "model/K_Point.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {
QK_Vector2 sub(const QK_Vector2& a, const QK_Vector2& b) { return QK_Vector2(a.x - b.x, a.y - b.y); }
QK_Vector2 add(const QK_Vector2& a, const QK_Vector2& b) { return QK_Vector2(a.x + b.x, a.y + b.y); }
QK_Vector2 scale(const QK_Vector2& a, float f) { return QK_Vector2(a.x * f, a.y * f); }
float dot(const QK_Vector2& a, const QK_Vector2& b) { return a.x * b.x + a.y * b.y; }
float length(const QK_Vector2& v) { return std::sqrt(dot(v, v)); }
QK_Vector2 unit(const QK_Vector2& v) {
  const float l = length(v);
  return l < 1e-6f ? QK_Vector2(0, 1) : QK_Vector2(v.x / l, v.y / l);
}

QK_Vector2 bezier(const QK_Vector2* c, int degree, float t) {
  QK_Vector2 v[4];
  for (int i = 0; i <= degree; ++i) v[i] = c[i];
  for (int i = 1; i <= degree; ++i)
    for (int j = 0; j <= degree - i; ++j) v[j] = add(scale(v[j], 1 - t), scale(v[j + 1], t));
  return v[0];
}

// Schneider's fitting over a run of points; writes handles into the pairs and marks the points
// that an accepted piece covers.
class Fitter {
 public:
  Fitter(const std::vector<QK_Vector2>& points, std::vector<K_Point*>& owners, float tolerance,
         HandlePair* pairs)
      : fP(points), fOwners(owners), fTolerance(tolerance), fPairs(pairs) {}

  void Fit(int32_t first, int32_t last, QK_Vector2 t1, QK_Vector2 t2) {
    // An explicit stack: a long curve splits deeply.
    std::vector<std::pair<std::pair<int32_t, int32_t>, std::pair<QK_Vector2, QK_Vector2>>> work;
    work.push_back({{first, last}, {t1, t2}});
    while (!work.empty()) {
      const auto item = work.back();
      work.pop_back();
      const int32_t a = item.first.first, b = item.first.second;
      const QK_Vector2 ta = item.second.first, tb = item.second.second;
      int32_t split = -1;
      if (FitOne(a, b, ta, tb, &split)) continue;
      const QK_Vector2 centre =
          unit(scale(add(sub(fP[split - 1], fP[split]), sub(fP[split], fP[split + 1])), 0.5f));
      // Right part last on the stack: the left one is fitted first.
      work.push_back({{split, b}, {scale(centre, -1), tb}});
      work.push_back({{a, split}, {ta, centre}});
    }
  }

 private:
  bool FitOne(int32_t first, int32_t last, const QK_Vector2& t1, const QK_Vector2& t2,
              int32_t* split) {
    const float chord = length(sub(fP[last], fP[first]));
    if (last - first == 1) {
      Accept(first, last, {fP[first], add(fP[first], scale(t1, chord / 3)),
                           add(fP[last], scale(t2, chord / 3)), fP[last]});
      return true;
    }
    std::vector<float> u(static_cast<size_t>(last - first + 1), 0.0f);
    for (int32_t i = first + 1; i <= last; ++i)
      u[i - first] = u[i - first - 1] + length(sub(fP[i], fP[i - 1]));
    const float total = u.back();
    for (float& v : u) v = total > 0 ? v / total : 0.0f;
    std::vector<QK_Vector2> curve = Generate(first, last, u, t1, t2);
    float error = MaxError(first, last, curve, u, split);
    if (error < fTolerance) return Accept(first, last, curve);
    if (error < fTolerance * fTolerance) {
      for (int iteration = 0; iteration < 4; ++iteration) {
        Reparameterize(first, last, curve, u);
        curve = Generate(first, last, u, t1, t2);
        error = MaxError(first, last, curve, u, split);
        if (error < fTolerance) return Accept(first, last, curve);
      }
    }
    return false;
  }

  bool Accept(int32_t first, int32_t last, const std::vector<QK_Vector2>& curve) {
    for (int32_t i = first + 1; i < last; ++i)
      if (fOwners[i]) fOwners[i]->fPrevSelected = true;
    fPairs[first].after = curve[1];
    fPairs[last].before = curve[2];
    return true;
  }

  std::vector<QK_Vector2> Generate(int32_t first, int32_t last, const std::vector<float>& u,
                                   const QK_Vector2& t1, const QK_Vector2& t2) const {
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    const QK_Vector2 p0 = fP[first], p3 = fP[last];
    for (int32_t i = first; i <= last; ++i) {
      const float t = u[i - first], w = 1 - t;
      const float b0 = w * w * w, b1 = 3 * t * w * w, b2 = 3 * t * t * w, b3 = t * t * t;
      const QK_Vector2 a0 = scale(t1, b1), a1 = scale(t2, b2);
      c00 += dot(a0, a0);
      c01 += dot(a0, a1);
      c11 += dot(a1, a1);
      const QK_Vector2 tmp = sub(fP[i], add(scale(p0, b0 + b1), scale(p3, b2 + b3)));
      x0 += dot(a0, tmp);
      x1 += dot(a1, tmp);
    }
    const double det = c00 * c11 - c01 * c01;
    double left = 0, right = 0;
    if (det != 0) {
      left = (x0 * c11 - x1 * c01) / det;
      right = (c00 * x1 - c01 * x0) / det;
    }
    const float chord = length(sub(p3, p0));
    if (left < 1e-6 * chord || right < 1e-6 * chord) left = right = chord / 3.0;
    return {p0, add(p0, scale(t1, static_cast<float>(left))),
            add(p3, scale(t2, static_cast<float>(right))), p3};
  }

  float MaxError(int32_t first, int32_t last, const std::vector<QK_Vector2>& curve,
                 const std::vector<float>& u, int32_t* split) const {
    float worst = 0.0f;
    *split = (first + last) / 2;
    for (int32_t i = first + 1; i < last; ++i) {
      const QK_Vector2 d = sub(bezier(curve.data(), 3, u[i - first]), fP[i]);
      const float e = dot(d, d);
      if (e >= worst) {
        worst = e;
        *split = i;
      }
    }
    return worst;
  }

  void Reparameterize(int32_t first, int32_t last, const std::vector<QK_Vector2>& q,
                      std::vector<float>& u) const {
    QK_Vector2 q1[3], q2[2];
    for (int i = 0; i < 3; ++i) q1[i] = scale(sub(q[i + 1], q[i]), 3);
    for (int i = 0; i < 2; ++i) q2[i] = scale(sub(q1[i + 1], q1[i]), 2);
    for (int32_t i = first; i <= last; ++i) {
      float& t = u[i - first];
      const QK_Vector2 qt = bezier(q.data(), 3, t), d1 = bezier(q1, 2, t), d2 = bezier(q2, 1, t);
      const QK_Vector2 diff = sub(qt, fP[i]);
      const float numerator = dot(diff, d1);
      const float denominator = dot(d1, d1) + dot(diff, d2);
      if (std::fabs(denominator) >= 1e-6f) t -= numerator / denominator;
    }
  }

  const std::vector<QK_Vector2>& fP;
  std::vector<K_Point*>& fOwners;
  float fTolerance;
  HandlePair* fPairs;
};
}  // namespace

void K_Curve::MarkRemovablePoints(float tolerance, int32_t first, int32_t last) {
  const int32_t n = CountPoints();
  if (first < 0 || last < 0) {
    for (int32_t i = 0; i < n; ++i)
      if (K_Point* p = Point(i)) p->fPrevSelected = false;
    first = 0;
    last = n - 1;
  }
  if (n == 0) return;
  std::vector<std::pair<int32_t, int32_t>> work{{first, last}};
  while (!work.empty()) {
    const auto [a, b] = work.back();
    work.pop_back();
    const K_Point* pa = Point(a);
    const K_Point* pb = Point(b);
    if (!pa || !pb) continue;
    const QK_Vector2 p0 = pa->fPos, p1 = pb->fPos;
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    const float chord = std::sqrt(dx * dx + dy * dy);
    if (chord < 1e-6f) continue;
    float worst = -1.0f;
    int32_t at = -1;
    for (int32_t i = a + 1; i < b; ++i) {
      const K_Point* p = Point(i);
      if (!p) continue;
      const float d = std::fabs(p->fPos.x * dy - p->fPos.y * dx + (p0.y * p1.x - p0.x * p1.y)) / chord;
      if (d > worst) {
        worst = d;
        at = i;
      }
    }
    if (at < 0) continue;
    if (worst > tolerance) {
      work.push_back({at, b});
      work.push_back({a, at});
    } else {
      for (int32_t i = a + 1; i < b; ++i)
        if (K_Point* p = Point(i); p && !AreHandlesSharp(i)) p->fPrevSelected = true;
    }
  }
}

void K_Curve::FitHandles(float tolerance, HandlePair* pairs) {
  const int32_t n = CountPoints();
  std::vector<QK_Vector2> points(static_cast<size_t>(n));
  std::vector<K_Point*> owners(static_cast<size_t>(n));
  std::vector<bool> sharp(static_cast<size_t>(n), false);
  bool anySharp = false;
  for (int32_t i = 0; i < n; ++i) {
    owners[i] = Point(i);
    if (owners[i]) owners[i]->fPrevSelected = false;
    points[i] = owners[i] ? owners[i]->fPos : QK_Vector2(0, 0);
    QK_Vector2 p0, c1, c2, p3;
    if (i > 0 || fClosed) {
      ComputeControlPoints(i > 0 ? i - 1 : n - 1, p0, c1, c2, p3, true, true);
      pairs[i].before = c2;
    } else {
      pairs[i].before = points[i];
    }
    if (i < n - 1 || fClosed) {
      ComputeControlPoints(i, p0, c1, c2, p3, true, true);
      pairs[i].after = c1;
    } else {
      pairs[i].after = points[i];
    }
    sharp[i] = AreHandlesSharp(i);
    anySharp = anySharp || sharp[i];
  }
  if (n <= 2) return;
  Fitter fitter(points, owners, tolerance, pairs);
  if (!anySharp) {
    fitter.Fit(0, n - 1, unit(sub(points[1], points[0])), unit(sub(points[n - 2], points[n - 1])));
    return;
  }
  for (int32_t c = 0; c < n - 1;) {
    int32_t k = c + 1;
    while (k < n - 1 && !sharp[k]) ++k;
    if (k - c >= 2)
      fitter.Fit(c, k, unit(sub(points[c + 1], points[c])), unit(sub(points[k - 1], points[k])));
    c = k;
  }
}
