// K_Mesh - adding, deleting and welding points.

#include "model/K_Curve.h"
#include "model/K_Mesh.h"
#include "model/K_Point.h"
#include "model/K_PointGroup.h"
#include "model/K_Shape.h"

#include "foundation/QK_ConsoleError.h"

#include <algorithm>
#include <cmath>

namespace {
QK_Vector2 sub(const QK_Vector2& a, const QK_Vector2& b) { return QK_Vector2(a.x - b.x, a.y - b.y); }
float length(const QK_Vector2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The direction of v (or (0, 1) when it is shorter than 1e-6).
QK_Vector2 unit(const QK_Vector2& v) {
  const float l = length(v);
  return l < 1e-6f ? QK_Vector2(0, 1) : QK_Vector2(v.x / l, v.y / l);
}

float cosine(const QK_Vector2& v, const QK_Vector2& u) {
  const QK_Vector2 d = unit(v);
  return d.x * u.x + d.y * u.y;
}

QK_Vector2 lerp(const QK_Vector2& a, const QK_Vector2& b, float t) {
  return QK_Vector2(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
}

bool unit_weights(const K_Curve* k, int32_t i) {
  for (bool in : {true, false})
    if (std::fabs(k->Weight(i, in)->value - 1.0f) > 1e-6f) return false;
  return true;
}

// The curve values of entry from of src at the frame, put into entry to of dst (in and out
// exchanged when asked).
void copy_entry(const K_Curve* src, int32_t from, K_Curve* dst, int32_t to, int32_t frame,
                bool swapSides) {
  dst->SetCurvature(to, src->GetCurvature(from, frame), frame);
  for (bool in : {true, false}) {
    const bool side = swapSides ? !in : in;
    dst->SetWeight(to, src->GetWeight(from, frame, side), frame, in);
    dst->SetOffset(to, src->GetOffset(from, frame, side), frame, in);
  }
}
}  // namespace

int32_t K_Mesh::NewPoint(const QK_Vector2& pos, int32_t frame) {
  auto p = std::make_unique<K_Point>(frame);
  p->fSelected = true;
  p->fPos = pos;
  p->fAnimPos.SetValue(frame, pos);
  return AppendPoint(std::move(p));
}

void K_Mesh::HandLinksOver(int32_t from, int32_t to) {
  K_Point* m = fPoints[from].get();
  K_Point* t = fPoints[to].get();
  for (int32_t l = 0; l < m->CountCurves(); ++l) {
    if (K_Curve* c = CurveAt(m->fCurveIDs[l])) c->SetPointIndexAt(m->fCurvePositions[l], to);
    t->fCurveIDs.push_back(m->fCurveIDs[l]);
    t->fCurvePositions.push_back(m->fCurvePositions[l]);
  }
  m->fCurveIDs.clear();
  m->fCurvePositions.clear();
}

// ================================================================================================
// K_Mesh - adding points
// ================================================================================================

void K_Mesh::AddPoint(const QK_Vector2& pos, int32_t connectTo, int32_t frame) {
  if (connectTo != -1 && (connectTo < 0 || connectTo >= CountPoints()))
    return QK_ConsoleError("K_Mesh:AddPoint - out of range");
  K_Point* q = connectTo >= 0 ? fPoints[connectTo].get() : nullptr;
  if (!q || q->CountCurves() == 0) {
    // A new curve, from a new point or from the lone point q.
    const int32_t first = q ? connectTo : NewPoint(pos, frame);
    K_Point* f = fPoints[first].get();
    f->fSelected = false;
    f->fCurveIDs.clear();
    f->fCurvePositions.clear();
    const int32_t second = NewPoint(q ? q->fPos : pos, frame);
    K_Curve* k = AddCurve();
    k->AddPoint(fPoints[first].get(), 0, frame);
    k->AddPoint(fPoints[second].get(), 1, frame);
    k->SetCurFrame(frame);
    Repair();
    return;
  }
  const int32_t id = NewPoint(pos, frame);
  K_Point* p = fPoints[id].get();
  p->fParent = q->fParent;
  const QK_Vector2 u = unit(sub(pos, q->fPos));
  float best = -10.0f;
  int32_t chosen = -1, h = 0;
  bool end = false;
  for (int32_t l = 0; l < q->CountCurves(); ++l) {
    const int32_t c = q->fCurveIDs[l], i = q->fCurvePositions[l];
    const K_Curve* k = CurveAt(c);
    if (!k || k->CountPoints() == 0) continue;
    const int32_t n = k->CountPoints();
    QK_Vector2 v;
    if (i < n - 1 || k->fClosed) {
      v = sub(k->Point(i + 1)->fPos, q->fPos);
    } else {
      v = sub(q->fPos, k->Point(i - 1)->fPos);
      end = true;
    }
    if (best < cosine(v, u)) {
      chosen = c;
      h = i + 1;
      best = end ? 100.0f : cosine(v, u);
    }
    if (i > 0 || k->fClosed) {
      v = sub(k->Point(i - 1)->fPos, q->fPos);
    } else {
      v = sub(q->fPos, k->Point(i + 1)->fPos);
      end = true;
      best = -10.0f;
    }
    if (best < cosine(v, u)) {
      chosen = c;
      h = i;
      best = end ? 100.0f : cosine(v, u);
    }
  }
  if (chosen >= 0) {
    for (const auto& s : fShapes) s->PointInserted(chosen, h);
    fCurves[chosen]->AddPoint(p, h, frame);
  }
  Repair();
}

void K_Mesh::AddPoint(const QK_Vector2& pos, int32_t curve, int32_t s, int32_t frame,
                      bool keepShape, bool matchSharpCorners) {
  K_Curve* k = Curve(curve);
  if (!k) return;
  if (s < 0 || s >= k->CountSegments()) return QK_ConsoleError("K_Mesh:AddPoint - out of range");
  const int32_t n = k->CountPoints();
  const int32_t e = s + 1;
  for (const auto& shape : fShapes) shape->PointInserted(curve, e);
  const int32_t id = NewPoint(pos, frame);
  K_Point* p = fPoints[id].get();
  const bool on = k->IsSegmentOn(s);
  K_Point* a = k->Point(s);
  if (a) p->fParent = a->fParent;
  QK_Vector2 aIn, bOut, q0, q2, r0, r1;
  if (keepShape) {
    aIn = k->GetControlHandle(s, true);
    bOut = k->GetControlHandle(e % n, false);
    QK_Vector2 c[4];
    k->ComputeControlPointsAtFrame(s, c[0], c[1], c[2], c[3], frame, false);
    float bestDist = 1000000.0f, bestT = 0.5f;
    for (float t = 0.0f; t < 1.001f; t += 0.01f) {
      const float w = 1.0f - t;
      const float b0 = w * w * w, b1 = 3 * t * w * w, b2 = 3 * t * t * w, b3 = t * t * t;
      const QK_Vector2 b(b0 * c[0].x + b1 * c[1].x + b2 * c[2].x + b3 * c[3].x,
                         b0 * c[0].y + b1 * c[1].y + b2 * c[2].y + b3 * c[3].y);
      const QK_Vector2 d = sub(b, pos);
      const float dist = d.x * d.x + d.y * d.y;
      if (dist < bestDist) {
        bestDist = dist;
        bestT = t;
      }
    }
    q0 = lerp(c[0], c[1], bestT);
    const QK_Vector2 q1 = lerp(c[1], c[2], bestT);
    q2 = lerp(c[2], c[3], bestT);
    r0 = lerp(q0, q1, bestT);
    r1 = lerp(q1, q2, bestT);
  }
  K_Point* b = k->Point(e);
  k->AddPoint(p, e, frame);
  if (!on) k->SetSegmentOn(e, false);
  if (a && b) {
    const float da = length(sub(pos, a->fPos)), db = length(sub(pos, b->fPos));
    // Both ends on the point: an even blend.
    const float wa = da + db > 0 ? 1.0f - da / (da + db) : 0.5f;
    const float wb = da + db > 0 ? 1.0f - db / (da + db) : 0.5f;
    p->fWidth.SetValue(frame, wb * b->fWidth.value + wa * a->fWidth.value);
    if (frame != 0) p->fWidth.DeleteKey(0);
    if (a->fColored && b->fColored) {
      p->fColored = true;
      const rgb_color ca = a->fColor.value, cb = b->fColor.value;
      p->fColor.SetValue(frame, QK_ColorVector((wb * cb.r + wa * ca.r) / 255.0f,
                                               (wb * cb.g + wa * ca.g) / 255.0f,
                                               (wb * cb.b + wa * ca.b) / 255.0f,
                                               (wb * cb.a + wa * ca.a) / 255.0f));
      if (frame != 0) p->fColor.DeleteKey(0);
    }
    if (matchSharpCorners) {
      const float cA = k->GetCurvature(s, frame), cB = k->GetCurvature((s + 2) % (n + 1), frame);
      if (std::fabs(cA) < 1e-6f && std::fabs(cB) < 1e-6f) {
        k->SetCurvature(e, 0.0f, frame);
        keepShape = false;
      }
    }
  }
  for (AnimChannel* ch : std::initializer_list<AnimChannel*>{&p->fAnimPos, &p->fWidth, &p->fColor,
                                                             &p->fColorStrength})
    ch->SetCurFrame(frame);
  k->Curvature(e)->SetCurFrame(frame);
  for (bool in : {true, false}) {
    k->Weight(e, in)->SetCurFrame(frame);
    k->Offset(e, in)->SetCurFrame(frame);
  }
  if (keepShape) {
    if (std::fabs(k->Curvature(s)->value) > 1e-6f) {
      k->SetControlHandle(s, aIn, frame, true);
      k->SetControlHandle(s, q0, frame, false);
    }
    k->SetControlHandle(e, r0, frame, true);
    k->SetControlHandle(e, r1, frame, false);
    const int32_t bAt = (s + 2) % (n + 1);
    if (std::fabs(k->Curvature(bAt)->value) > 1e-6f) {
      k->SetControlHandle(bAt, q2, frame, true);
      k->SetControlHandle(bAt, bOut, frame, false);
    }
  }
  const int32_t aID = a ? PointID(a) : -1, bID = b ? PointID(b) : -1;
  for (const auto& g : fGroups)
    if (g->ContainsPointID(aID) && g->ContainsPointID(bID)) g->AddPointID(id);
  Repair();
}

void K_Mesh::AddLonePoint(const QK_Vector2& pos, int32_t) {
  fLonePointPos = pos;
  fPendingLonePoint = true;
}

void K_Mesh::AppendPoint(const QK_Vector2& pos, int32_t frame) {
  if (fPendingLonePoint) {
    fPendingLonePoint = false;
    AddPoint(fLonePointPos, -1, frame);
    fPoints.back()->SetPos(pos, frame);
    return;
  }
  if (fCurves.empty()) return;
  const int32_t id = NewPoint(pos, frame);
  K_Curve* k = fCurves.back().get();
  k->AddPoint(fPoints[id].get(), k->CountPoints(), frame);
  Repair();
}

// ================================================================================================
// K_Mesh - deleting points
// ================================================================================================

void K_Mesh::DeletePoint(int32_t id) {
  if (id < 0 || id >= CountPoints()) return QK_ConsoleError("K_Mesh:DeletePoint - out of range");
  K_Point* point = fPoints[id].get();
  if (point->CountCurves() >= 2) {
    for (int32_t l = 0; l < point->CountCurves(); ++l)
      for (int32_t s = CountShapes() - 1; s >= 0; --s)
        if (fShapes[s]->fFillAllowed &&
            fShapes[s]->HasEdgeEndingAt(point->fCurveIDs[l], point->fCurvePositions[l]))
          DeleteShape(s);
  }
  while (point->CountCurves() > 0) {
    const int32_t c = point->fCurveIDs[0], at = point->fCurvePositions[0];
    for (const auto& q : fPoints)
      for (int32_t l = 0; l < q->CountCurves(); ++l)
        if (q->fCurveIDs[l] == c && q->fCurvePositions[l] > at) --q->fCurvePositions[l];
    for (const auto& s : fShapes) s->PointDeleted(c, at);
    K_Curve* k = CurveAt(c);
    if (k && at >= 0 && at < k->CountPoints()) k->DeletePoint(at);
    point->DeleteCurve(0);
    if (k && k->CountPoints() <= 1) DeleteCurve(c);
  }
  for (const auto& g : fGroups) g->RemovePointID(id);
  fPoints.erase(fPoints.begin() + id);
  for (const auto& c : fCurves)
    for (int32_t j = 0; j < c->CountPoints(); ++j)
      if (c->PointIndexAt(j) > id) c->SetPointIndexAt(j, c->PointIndexAt(j) - 1);
  Repair();
}

void K_Mesh::DeleteSelectedPoints() {
  fAutoRepair = false;
  for (int32_t i = CountPoints() - 1; i >= 0;) {
    if (fPoints[i]->fSelected) {
      DeletePoint(i);
      i = std::min(i, CountPoints()) - 1;
    } else {
      --i;
    }
  }
  fAutoRepair = true;
  RebuildPointCurveLinks();
  for (const auto& s : fShapes)
    if (s->IsOrderPending()) s->OrderEdges();
  Repair();
}

// ================================================================================================
// K_Mesh - welding and neighbours
// ================================================================================================

bool K_Mesh::WeldPoints(int32_t moveID, int32_t ontoID, int32_t frame) {
  if (moveID < 0 || moveID >= CountPoints() || ontoID < 0 || ontoID >= CountPoints()) {
    QK_ConsoleError("K_Mesh:WeldPoints - out of range");
    return false;
  }
  if (moveID == ontoID) {
    QK_ConsoleError("K_Mesh:WeldPoints - can't weld a point to itself");
    return false;
  }
  K_Point* m = fPoints[moveID].get();
  K_Point* t = fPoints[ontoID].get();
  // The first link of each point that is an end of an open curve.
  const auto open_end = [&](const K_Point* p, int32_t* curve, int32_t* position) {
    for (int32_t l = 0; l < p->CountCurves(); ++l) {
      const K_Curve* k = CurveAt(p->fCurveIDs[l]);
      const int32_t at = p->fCurvePositions[l];
      if (k && !k->fClosed && (at == 0 || at == k->CountPoints() - 1)) {
        *curve = p->fCurveIDs[l];
        *position = at;
        return true;
      }
    }
    return false;
  };
  int32_t xc = -1, mp = -1, yc = -1, tp = -1;
  const bool hasX = open_end(m, &xc, &mp), hasY = open_end(t, &yc, &tp);
  if (hasX && hasY && xc == yc) {
    // Closing a curve.
    K_Curve* k = fCurves[xc].get();
    const int32_t n = k->CountPoints();
    if (n == 2) return false;
    const bool keepHandles = !(unit_weights(k, mp) && unit_weights(k, tp));
    const QK_Vector2 vOut = k->GetControlHandle(0, false), wIn = k->GetControlHandle(n - 1, true);
    if (mp == 0)
      for (const auto& s : fShapes) s->ReplaceEdge(xc, 0, xc, n - 1);
    for (int32_t l = m->CountCurves() - 1; l >= 0; --l) {
      if (m->fCurveIDs[l] == xc && m->fCurvePositions[l] == mp) continue;
      if (K_Curve* other = CurveAt(m->fCurveIDs[l])) other->SetPointIndexAt(m->fCurvePositions[l], ontoID);
      t->fCurveIDs.push_back(m->fCurveIDs[l]);
      t->fCurvePositions.push_back(m->fCurvePositions[l]);
      m->DeleteCurve(l);
    }
    k->fClosed = true;
    DeletePoint(moveID);
    if (keepHandles && k->CountPoints() > 0) {
      const int32_t at = mp == n - 1 ? 0 : k->CountPoints() - 1;
      k->SetControlHandle(at, wIn, frame, true);
      k->SetControlHandle(at, vOut, frame, false);
    }
  } else if (hasX && hasY) {
    // Joining two open curves: the target's curve first, the moved point's curve after it.
    K_Curve* x = fCurves[xc].get();
    K_Curve* y = fCurves[yc].get();
    const bool keepHandles = !(unit_weights(x, mp) && unit_weights(y, tp));
    const QK_Vector2 u = y->GetControlHandle(tp, tp > 0);
    const QK_Vector2 sHandle = x->GetControlHandle(mp, mp > 0);
    const int32_t j = y->CountPoints() - 1;
    HandLinksOver(moveID, ontoID);
    K_Curve* joined = AddCurve();
    const int32_t nc = CountCurves() - 1;
    int32_t i = 0;
    const int32_t ny = y->CountPoints(), nx = x->CountPoints();
    for (int32_t step = 0; step < ny; ++step, ++i) {
      const bool up = tp != 0;
      const int32_t from = up ? step : ny - 1 - step;
      const int32_t segment = up ? from : from - 1;
      for (const auto& s : fShapes) s->ReplaceEdge(yc, segment, nc, i);
      joined->AddPoint(nullptr, i, frame);
      joined->SetPointIndexAt(i, y->PointIndexAt(from));
      copy_entry(y, from, joined, i, frame, !up);
    }
    const bool down = mp == nx - 1;
    for (int32_t step = 0; step < nx - 1; ++step, ++i) {
      const int32_t from = down ? nx - 2 - step : 1 + step;
      const int32_t segment = down ? from : from - 1;
      for (const auto& s : fShapes) s->ReplaceEdge(xc, segment, nc, i - 1);
      joined->AddPoint(nullptr, i, frame);
      joined->SetPointIndexAt(i, x->PointIndexAt(from));
      copy_entry(x, from, joined, i, frame, down);
    }
    // The links follow the curves (the new one included); then the moved point, on no curve
    // now, and the two old curves go.
    RebuildPointCurveLinks();
    const int32_t hi = std::max(xc, yc), lo = std::min(xc, yc);
    const bool autoRepair = fAutoRepair;
    fAutoRepair = false;
    DeletePoint(moveID);
    DeleteCurve(hi);
    DeleteCurve(lo);
    fAutoRepair = autoRepair;
    K_Curve* result = CurveAt(CountCurves() - 1);
    if (keepHandles && result && j < result->CountPoints()) {
      result->SetControlHandle(j, u, frame, true);
      result->SetControlHandle(j, sHandle, frame, false);
    }
  } else {
    HandLinksOver(moveID, ontoID);
    DeletePoint(moveID);
  }
  ClearShapePointCaches();
  Repair();
  return true;
}

bool K_Mesh::ArePointsAdjacent(int32_t id1, int32_t id2) const {
  if (id1 < 0 || id1 >= CountPoints() || id2 < 0 || id2 >= CountPoints()) {
    QK_ConsoleError("K_Mesh:ArePointsAdjacent - out of range");
    return false;
  }
  const K_Point* a = fPoints[id1].get();
  const K_Point* b = fPoints[id2].get();
  for (int32_t i = 0; i < a->CountCurves(); ++i)
    for (int32_t j = 0; j < b->CountCurves(); ++j) {
      if (a->fCurveIDs[i] != b->fCurveIDs[j]) continue;
      const K_Curve* k = CurveAt(a->fCurveIDs[i]);
      if (!k || k->CountPoints() == 0) continue;
      int32_t p = a->fCurvePositions[i], q = b->fCurvePositions[j];
      int32_t p1 = p + 1, q1 = q + 1;
      if (k->fClosed) {
        p1 %= k->CountPoints();
        q1 %= k->CountPoints();
      }
      if (q == p1 || p == q1) return true;
    }
  return false;
}

void K_Mesh::MakePointConsistentWithNeighbors(int32_t id, int32_t frame) {
  if (id < 0 || id >= CountPoints())
    return QK_ConsoleError("K_Mesh:MakePointConsistentWithNeighbors - out of range");
  K_Point* p = fPoints[id].get();
  if (p->CountCurves() == 0) return;
  const QK_Vector2 base = p->fAnimPos.GetValue(frame);
  const K_Curve* k = CurveAt(p->fCurveIDs[0]);
  const int32_t at = p->fCurvePositions[0];
  if (!k) return;
  const int32_t n = k->CountPoints();
  if (!k->fClosed && (at <= 0 || at >= n - 1)) return;
  const K_Point* a = k->Point(at - 1);
  const K_Point* b = k->Point(at + 1);
  if (!a || !b) return;
  const QK_Vector2 a0 = a->fAnimPos.GetValue(frame), b0 = b->fAnimPos.GetValue(frame);
  const float da = length(sub(base, a0)), db = length(sub(base, b0));
  const float wa = da + db >= 1e-6f ? 1.0f - da / (da + db) : 0.5f;
  const float wb = da + db >= 1e-6f ? 1.0f - db / (da + db) : 0.5f;
  const auto value_at = [&](int32_t f) {
    const QK_Vector2 av = sub(a->fAnimPos.GetValue(f), a0), bv = sub(b->fAnimPos.GetValue(f), b0);
    return QK_Vector2(base.x + wa * av.x + wb * bv.x, base.y + wa * av.y + wb * bv.y);
  };
  for (const K_Point* source : {a, b}) {
    for (int32_t key = 0; key < source->fAnimPos.CountKeys(); ++key) {
      const int32_t f = source->fAnimPos.GetKeyWhen(key);
      if (source == b && p->fAnimPos.HasKey(f)) continue;
      InterpSetting setting;
      source->fAnimPos.GetKeyInterp(f, setting);
      p->fAnimPos.SetValue(f, value_at(f));
      p->fAnimPos.SetKeyInterp(f, setting);
    }
  }
}
