// K_Mesh - deleting curve segments, dangling strands and connected selection.

#include "model/K_Curve.h"
#include "model/K_Mesh.h"
#include "model/K_Point.h"
#include "model/K_Shape.h"

#include "foundation/QK_ConsoleError.h"

#include <algorithm>
#include <vector>

namespace {
// One curve entry around a deleted segment, as it was before.
struct Recorded {
  K_Point* point = nullptr;
  QK_Vector2 in{0, 0}, out{0, 0};
};

void restore_handles(K_Curve* k, const Recorded& r, int32_t position, int32_t frame) {
  // A curve of one entry has no handles (it is deleted right after).
  if (!r.point || k->CountPoints() < 2 || position < 0 || position >= k->CountPoints()) return;
  k->SetControlHandle(position, r.in, frame, true);
  k->SetControlHandle(position, r.out, frame, false);
}
}  // namespace

void K_Mesh::DeleteEdge(int32_t c, int32_t s, int32_t frame, bool keepHandles) {
  K_Curve* k = CurveAt(c);
  if (!k || s < 0 || s >= k->CountPoints())
    return QK_ConsoleError("K_Mesh:DeleteEdge - out of range");
  const int32_t n = k->CountPoints();
  const bool marked = k->IsSegmentMarked(s);
  std::vector<K_Shape*> rebuild;
  const auto reduce_shapes = [&] {
    for (int32_t i = 0; i < CountShapes();) {
      K_Shape* shape = fShapes[i].get();
      int32_t at = -1;
      for (int32_t e = 0; e < shape->CountEdges() && at < 0; ++e) {
        int32_t ec = -1, es = -1;
        shape->GetEdge(e, &ec, &es);
        if (ec == c && es == s) at = e;
      }
      if (at < 0) {
        ++i;
        continue;
      }
      if (shape->CountEdges() > 1 && (shape->fHasOutline || marked)) {
        shape->DeleteEdge(at);
        shape->fHasFill = shape->fFillAllowed = false;
        shape->SaveEdgePoints();
        if (std::find(rebuild.begin(), rebuild.end(), shape) == rebuild.end()) rebuild.push_back(shape);
        ++i;
      } else {
        rebuild.erase(std::remove(rebuild.begin(), rebuild.end(), shape), rebuild.end());
        DeleteShape(i);
      }
    }
  };
  reduce_shapes();
  // Entries s - 1 .. s + 2 with their handles, wrapping on a closed curve.
  Recorded around[4];
  if (keepHandles)
    for (int32_t d = 0; d < 4; ++d) {
      int32_t j = s - 1 + d;
      if (k->fClosed) j = ((j % n) + n) % n;
      if (j < 0 || j >= n) continue;
      around[d] = {k->Point(j), k->GetControlHandle(j, true), k->GetControlHandle(j, false)};
    }
  if (s == n - 1) {
    // The closing segment, or no segment at all on an open curve.
    k->fClosed = false;
    if (keepHandles)
      for (const Recorded& r : around)
        if (r.point) restore_handles(k, r, k->PointID(r.point), frame);
    return;
  }
  reduce_shapes();
  if (k->fClosed) {
    k->fClosed = false;
    const int32_t first = s + 1;
    k->RotateStart(first);
    for (const auto& p : fPoints)
      for (int32_t l = 0; l < p->CountCurves(); ++l)
        if (p->fCurveIDs[l] == c) p->fCurvePositions[l] = ((p->fCurvePositions[l] - first) % n + n) % n;
    if (keepHandles)
      for (const Recorded& r : around)
        if (r.point) restore_handles(k, r, k->PointID(r.point), frame);
  } else {
    if (s == n - 2) {
      if (K_Point* last = k->Point(n - 1)) {
        for (int32_t l = 0; l < last->CountCurves(); ++l)
          if (last->fCurveIDs[l] == c && last->fCurvePositions[l] == n - 1) {
            last->DeleteCurve(l);
            break;
          }
      }
      k->DeletePoint(n - 1);
      if (keepHandles)
        for (int32_t d = 0; d < 4; ++d) restore_handles(k, around[d], s - 1 + d, frame);
    }
    if (s == 0 && k->CountPoints() > 0) {
      if (K_Point* first = k->Point(0))
        for (int32_t l = 0; l < first->CountCurves(); ++l)
          if (first->fCurveIDs[l] == c && first->fCurvePositions[l] == 0) {
            first->DeleteCurve(l);
            break;
          }
      k->DeletePoint(0);
      for (const auto& p : fPoints)
        for (int32_t l = 0; l < p->CountCurves(); ++l)
          if (p->fCurveIDs[l] == c && p->fCurvePositions[l] > 0) --p->fCurvePositions[l];
      if (k->CountPoints() < 2) {
        DeleteCurve(c);
        k = nullptr;
      } else if (keepHandles) {
        for (int32_t d = 0; d < 4; ++d) restore_handles(k, around[d], s - 2 + d, frame);
      }
    }
    if (k && s > 0 && s < n - 2) {
      K_Curve* split = AddCurve();
      const int32_t nc = CountCurves() - 1;
      split->Reserve(n - s - 1);
      for (int32_t j = s + 1, i = 0; j < n; ++j, ++i) {
        split->AddPoint(nullptr, i, frame);
        split->SetPointIndexAt(i, k->PointIndexAt(j));
        split->SetSegmentOn(i, k->IsSegmentOn(j));
        const auto carry = [&](AnimVal* to, float v) {
          to->Clear(0);
          to->SetCurFrame(frame);
          to->SetValue(frame, v);
          to->SetValue(0, v);
        };
        carry(split->Curvature(i), k->GetCurvature(j, frame));
        for (bool in : {true, false}) {
          carry(split->Weight(i, in), k->GetWeight(j, frame, in));
          carry(split->Offset(i, in), k->GetOffset(j, frame, in));
        }
        if (K_Point* p = k->Point(j))
          for (int32_t l = 0; l < p->CountCurves(); ++l)
            if (p->fCurveIDs[l] == c && p->fCurvePositions[l] > s) {
              p->fCurveIDs[l] = nc;
              p->fCurvePositions[l] = i;
              break;
            }
      }
      if (keepHandles)
        for (int32_t d = 2; d < 4; ++d)
          if (around[d].point) restore_handles(split, around[d], split->PointID(around[d].point), frame);
      for (int32_t j = n - 1; j >= s + 1; --j) k->DeletePoint(j);
      if (keepHandles)
        for (int32_t d = 0; d < 2; ++d) restore_handles(k, around[d], s - 1 + d, frame);
    }
  }
  for (K_Shape* shape : rebuild) shape->RestoreEdgesFromPoints();
  Repair();
}

void K_Mesh::MarkConnectedFromEndpoints(bool seedUnselected) {
  for (const auto& p : fPoints) p->fDangling = false;
  for (const auto& p : fPoints)
    p->fDangling = (seedUnselected && !p->fSelected) || p->IsEndpoint();
  const auto junction = [](const K_Point* p) { return p->CountCurves() >= 2; };
  for (bool changed = true; changed;) {
    changed = false;
    const auto mark = [&](K_Point* p) {
      if (p && !p->fDangling) {
        p->fDangling = true;
        changed = true;
      }
    };
    for (const auto& p : fPoints) {
      if (!p->fDangling) continue;
      for (int32_t l = 0; l < p->CountCurves(); ++l) {
        const K_Curve* k = CurveAt(p->fCurveIDs[l]);
        if (!k || k->CountPoints() == 0) continue;
        const int32_t n = k->CountPoints(), at = p->fCurvePositions[l];
        for (int32_t dir : {1, -1}) {
          for (int32_t step = 1; step <= n - 1; ++step) {
            int32_t j = at + dir * step;
            if (!k->fClosed && (j < 0 || j >= n)) break;
            j = ((j % n) + n) % n;
            K_Point* q = PointAt(k->PointIndexAt(j));
            if (!q || junction(q)) break;
            mark(q);
          }
        }
      }
    }
    for (const auto& p : fPoints) {
      if (p->fDangling || !junction(p.get())) continue;
      bool all = true;
      for (int32_t l = 0; l < p->CountCurves() && all; ++l) {
        const K_Curve* k = CurveAt(p->fCurveIDs[l]);
        if (!k || k->CountPoints() == 0) continue;
        const int32_t n = k->CountPoints(), at = p->fCurvePositions[l];
        for (int32_t j : {at - 1, at + 1}) {
          if (!k->fClosed && (j < 0 || j >= n)) continue;
          const K_Point* q = PointAt(k->PointIndexAt(((j % n) + n) % n));
          if (q && !q->fDangling) all = false;
        }
      }
      if (all) mark(p.get());
    }
  }
}

void K_Mesh::SelectConnected() {
  if (fCurves.empty()) return;
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& k : fCurves) {
      bool any = false;
      for (int32_t j = 0; j < k->CountPoints() && !any; ++j) {
        const K_Point* p = PointAt(k->PointIndexAt(j));
        any = p && p->fSelected;
      }
      if (!any) continue;
      for (int32_t j = 0; j < k->CountPoints(); ++j)
        if (K_Point* p = PointAt(k->PointIndexAt(j)); p && !p->fSelected) {
          p->fSelected = true;
          grew = true;
        }
    }
  }
  SetTimelineSelectionActive(false);
}
