// K_Mesh - thinning out the points of a curve.

#include "model/K_Curve.h"
#include "model/K_Mesh.h"
#include "model/K_Point.h"
#include "model/K_Shape.h"

#include "foundation/QK_ConsoleError.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
QK_Vector2 sub(const QK_Vector2& a, const QK_Vector2& b) { return QK_Vector2(a.x - b.x, a.y - b.y); }
float dot(const QK_Vector2& a, const QK_Vector2& b) { return a.x * b.x + a.y * b.y; }
float length(const QK_Vector2& v) { return std::sqrt(dot(v, v)); }
QK_Vector2 unit(const QK_Vector2& v) {
  const float l = length(v);
  return l < 1e-6f ? QK_Vector2(0, 1) : QK_Vector2(v.x / l, v.y / l);
}

// Distance of q from the line through origin with unit direction u.
float off_line(const QK_Vector2& q, const QK_Vector2& origin, const QK_Vector2& u) {
  const QK_Vector2 v = sub(q, origin);
  const float along = dot(v, u);
  return length(QK_Vector2(v.x - u.x * along, v.y - u.y * along));
}

float widest(const std::vector<QK_Vector2>& removed, const QK_Vector2& from, const QK_Vector2& to) {
  const QK_Vector2 u = unit(sub(to, from));
  float most = 0.0f;
  for (const QK_Vector2& q : removed) most = std::max(most, off_line(q, from, u));
  return most;
}

// Lowers the curvature at position i by a tenth into a single key at frame 0; the new value.
float tighten(K_Curve* k, int32_t i) {
  float v = k->GetCurvature(i, 0);
  if (v <= 0.0f) return v;
  v *= 0.9f;
  if (v < 1e-6f) v = 0.0f;
  AnimVal* ch = k->Curvature(i);
  ch->Clear(0);
  ch->SetValue(0, v);
  ch->SetCurFrame(ch->CurFrame());
  return v;
}

QK_Vector2 mirror_limited(const QK_Vector2& point, const QK_Vector2& handle, const QK_Vector2& far) {
  QK_Vector2 v = sub(point, handle);
  const float limit = length(sub(far, point)) / 3.0f, l = length(v);
  if (l > limit && l > 0) v = QK_Vector2(v.x * limit / l, v.y * limit / l);
  return QK_Vector2(point.x + v.x, point.y + v.y);
}
}  // namespace

void K_Mesh::SimplifyCurve(int32_t curve, float angle) {
  K_Curve* k = CurveAt(curve);
  if (!k) return QK_ConsoleError("K_Mesh:SimplifyCurve - out of range");
  const auto pos = [&](int32_t i) { return k->Point(i)->fPos; };
  int32_t n = k->CountPoints();
  std::vector<float> allowance(static_cast<size_t>(std::max(n, 1)), 1000000.0f);
  for (int32_t i = 0; i < n; ++i) k->Point(i)->fPrevSelected = false;
  if (n <= 3) return;
  const float c = std::cos(angle);
  QK_Vector2 d1 = unit(sub(pos(1), pos(0))), d2 = unit(sub(pos(2), pos(1)));
  std::vector<QK_Vector2> removed;
  for (int32_t at = 3; at < n;) {
    const QK_Vector2 d3 = unit(sub(pos(at), pos(at - 1)));
    K_Point* candidate = k->Point(at - 2);
    const bool smooth = k->Curvature(at - 2)->value != 0.0f && dot(d1, d2) > c && dot(d2, d3) > c;
    // The candidate's own selection gates its removal.
    if (candidate->CountCurves() <= 1 && smooth && candidate->fSelected) {
      d1 = unit(sub(pos(at - 1), pos(at - 3)));
      k->Point(at - 3)->fPrevSelected = true;
      k->Point(at - 1)->fPrevSelected = true;
      removed.push_back(candidate->fPos);
      DeletePoint(PointID(candidate));
      if (CurveID(k) < 0) return;  // the repair took the curve
      d2 = d3;
      n = k->CountPoints();
    } else {
      if (!removed.empty()) {
        allowance[at - 3] = widest(removed, pos(at - 3), pos(at - 2));
        removed.clear();
      }
      d1 = d2;
      d2 = d3;
      ++at;
    }
  }
  if (!removed.empty() && n >= 3) allowance[n - 3] = widest(removed, pos(n - 3), pos(n - 2));
  for (int32_t s = 0; s <= n - 2; ++s) {
    if (k->Point(s)->fPrevSelected && k->Point(s + 1)->fPrevSelected) {
      for (;;) {
        QK_Vector2 p[4];
        k->ComputeControlPoints(s, p[0], p[1], p[2], p[3], true, true);
        const QK_Vector2 u = unit(sub(p[3], p[0]));
        bool within = true;
        for (float t = 0.1f; t < 0.99f && within; t += 0.1f) {
          const float w = 1 - t;
          const QK_Vector2 b(w * w * w * p[0].x + 3 * t * w * w * p[1].x + 3 * t * t * w * p[2].x + t * t * t * p[3].x,
                             w * w * w * p[0].y + 3 * t * w * w * p[1].y + 3 * t * t * w * p[2].y + t * t * t * p[3].y);
          within = off_line(b, p[0], u) <= allowance[s];
        }
        if (within) break;
        const float a = tighten(k, s), b = tighten(k, s + 1);
        if (a < 1e-6f && b < 1e-6f) break;
      }
    }
    k->Point(s)->fPrevSelected = false;
  }
}

void K_Mesh::AdvancedCurveSimplification(int32_t curve, int32_t frame, float removal,
                                         float fitting, float subdivision) {
  K_Curve* k = CurveAt(curve);
  if (!k) return QK_ConsoleError("K_Mesh:AdvancedCurveSimplification - out of range");
  if (k->CountPoints() < 3) return;
  const float total = k->CurveLength();
  if (total < 1e-6f || (removal < 1e-10f && fitting < 1e-10f)) return;
  fAutoRepair = false;
  const auto single = [](const K_Point* p) { return p && p->CountCurves() == 1; };
  if (subdivision > 1e-10f) {
    const float most = total * subdivision;
    const int32_t n = k->CountPoints();
    for (int32_t s = k->fClosed ? n - 1 : n - 2; s >= 0; --s) {
      const float len = k->SegmentLength(s);
      if (len <= most || !k->IsSegmentSelected(s)) continue;
      const int32_t g = std::min(static_cast<int32_t>(len / most) + 1, 64);
      std::vector<QK_Vector2> at;
      for (int32_t i = 1; i <= g; ++i) at.push_back(k->PointOnSegment(s, static_cast<float>(i) / (g + 1)));
      for (int32_t i = g - 1; i >= 0; --i) AddPoint(at[i], CurveID(k), s, frame, true, false);
    }
  }
  const auto delete_marked = [&](std::vector<HandlePair>* pairs) {
    for (int32_t i = k->CountPoints() - 1; i >= 0; --i) {
      K_Point* p = k->Point(i);
      if (!p || !p->fSelected || !p->fPrevSelected || !single(p)) continue;
      DeletePoint(PointID(p));
      if (pairs) pairs->erase(pairs->begin() + i);
    }
  };
  if (removal > 1e-10f) {
    k->MarkRemovablePoints(total * removal, -1, -1);
    delete_marked(nullptr);
  }
  if (fitting > 1e-10f && k->CountPoints() > 0) {
    std::vector<HandlePair> pairs(static_cast<size_t>(k->CountPoints()));
    k->FitHandles(total * fitting, pairs.data());
    delete_marked(&pairs);
    const int32_t n = k->CountPoints();
    for (int32_t i = 0; i < n; ++i) {
      K_Point* p = k->Point(i);
      if (!p->fSelected || !single(p)) continue;
      k->SetCurvature(i, 0.3f, frame);
      if (i == 0)
        k->SetControlHandle(i, mirror_limited(p->fPos, pairs[i].after, k->Point(n - 1)->fPos), frame, true);
      else if (k->Point(i - 1)->fSelected)
        k->SetControlHandle(i, pairs[i].before, frame, true);
      if (i == n - 1)
        k->SetControlHandle(i, mirror_limited(p->fPos, pairs[i].before, k->Point(0)->fPos), frame, false);
      else if (k->Point(i + 1)->fSelected)
        k->SetControlHandle(i, pairs[i].after, frame, false);
    }
  }
  fAutoRepair = true;
  RebuildPointCurveLinks();
  for (const auto& s : fShapes)
    if (s->IsOrderPending()) s->OrderEdges();
  Repair();
}
