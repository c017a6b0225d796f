// K_Mesh - the repair pass, point links and curve creation and deletion.

#include "model/Delaunay.h"
#include "model/K_Curve.h"
#include "model/K_Mesh.h"
#include "model/K_Point.h"
#include "model/K_PointGroup.h"
#include "model/K_Shape.h"

#include "foundation/QK_ConsoleError.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {
// Removes point p's link (curve, position), the first one that matches.
void remove_link(K_Point* p, int32_t curve, int32_t position) {
  for (int32_t l = 0; l < p->CountCurves(); ++l)
    if (p->fCurveIDs[l] == curve && p->fCurvePositions[l] == position) return p->DeleteCurve(l);
}
}  // namespace

void K_Mesh::RebuildPointCurveLinks() {
  for (const auto& p : fPoints) {
    p->fCurveIDs.clear();
    p->fCurvePositions.clear();
  }
  for (int32_t c = 0; c < CountCurves(); ++c) {
    K_Curve* k = fCurves[c].get();
    for (int32_t j = 0; j < k->CountPoints(); ++j)
      if (K_Point* p = PointAt(k->PointIndexAt(j))) {
        p->fCurveIDs.push_back(c);
        p->fCurvePositions.push_back(j);
      }
  }
}

void K_Mesh::ClearShapePointCaches() {
  for (const auto& s : fShapes) s->ClearPointCache();
}

void K_Mesh::RebuildAndRepair() {
  RebuildPointCurveLinks();
  for (const auto& s : fShapes)
    if (s->IsOrderPending()) s->OrderEdges();
  Repair();
}

K_Curve* K_Mesh::AddCurve() {
  return CurveAt(AppendCurve(std::make_unique<K_Curve>()));
}

int32_t K_Mesh::SegmentCurve(int32_t a, int32_t b) {
  for (int32_t c = 0; c < CountCurves(); ++c) {
    const K_Curve* k = fCurves[c].get();
    if (k->CountPoints() != 2) continue;
    const int32_t p = k->PointIndexAt(0), q = k->PointIndexAt(1);
    if ((p == a && q == b) || (p == b && q == a)) return c;
  }
  return NewSegmentCurve(a, b);
}

int32_t K_Mesh::NewSegmentCurve(int32_t a, int32_t b) {
  K_Curve* k = AddCurve();
  k->Reserve(2);  // exactly its two entries: a triangulation makes many such curves
  // Without links: the caller rebuilds them from the curves.
  k->AddPoint(nullptr, 0, 0);
  k->AddPoint(nullptr, 1, 0);
  k->SetPointIndexAt(0, a);
  k->SetPointIndexAt(1, b);
  for (int32_t j = 0; j < 2; ++j) {
    k->SetCurvature(j, 0.0f, 0);
    for (bool in : {true, false}) {
      k->SetWeight(j, 1.0f, 0, in);
      k->SetOffset(j, 0.0f, 0, in);
    }
  }
  k->SetCurFrame(0);
  return CountCurves() - 1;
}

void K_Mesh::DeleteCurve(int32_t n) {
  if (n < 0 || n >= CountCurves()) return QK_ConsoleError("K_Mesh:DeleteCurve - out of range");
  for (int32_t i = 0; i < CountShapes();) {
    fShapes[i]->DeleteEdgesOfCurve(n);
    if (fShapes[i]->CountEdges() == 0)
      DeleteShape(i);
    else
      ++i;
  }
  for (const auto& p : fPoints)
    for (int32_t l = p->CountCurves() - 1; l >= 0; --l)
      if (p->fCurveIDs[l] == n) p->DeleteCurve(l);
  fCurves.erase(fCurves.begin() + n);
  for (const auto& s : fShapes) s->CurveDeleted(n);
  for (const auto& p : fPoints)
    for (int32_t& id : p->fCurveIDs)
      if (id > n) --id;
  for (const auto& c : fCurves) {
    if (c->fProfileLayerUUID.Length() != 0 || c->fProfileLayerID != -1) continue;
    if (c->fProfileCurveID == n)
      c->fProfileCurveID = -1;
    else if (c->fProfileCurveID > n)
      --c->fProfileCurveID;
  }
}

void K_Mesh::Repair() {
  if (!fAutoRepair) return;
  const int32_t frame = MoveFrame();
  const auto curved = [](const K_Curve* k, int32_t a, int32_t b) {
    return std::fabs(k->Curvature(a)->value) > 1e-6f || std::fabs(k->Curvature(b)->value) > 1e-6f;
  };
  // Repeated points on curves of more than three points.
  for (int32_t c = 0; c < CountCurves(); ++c) {
    K_Curve* k = fCurves[c].get();
    for (bool found = true; found && k->CountPoints() > 3;) {
      found = false;
      const int32_t n = k->CountPoints();
      for (int32_t j = 0; j <= n - 2 && !found; ++j) {
        if (j == 0) {
          if (k->PointIndexAt(n - 1) != k->PointIndexAt(0)) continue;
          found = true;
          const bool round = curved(k, 0, n - 1);
          const QK_Vector2 before = k->GetControlHandle(n - 1, true);
          const QK_Vector2 after = k->GetControlHandle(0, false);
          K_Point* p = PointAt(k->PointIndexAt(0));
          // The closing segment takes the place of the last one: the edges stay as they are.
          if (p) remove_link(p, c, n - 1);
          k->DeletePoint(n - 1);
          k->SetCurvature(0, round ? 0.3f : 0.0f, 0);
          for (const auto& q : fPoints)
            for (int32_t l = 0; l < q->CountCurves(); ++l)
              if (q->fCurveIDs[l] == c && q->fCurvePositions[l] == n - 1) q->fCurvePositions[l] = 0;
          k->fClosed = true;
          if (round) {
            k->SetControlHandle(0, before, frame, true);
            k->SetControlHandle(0, after, frame, false);
          }
        } else if (k->PointIndexAt(j) == k->PointIndexAt(j + 1)) {
          found = true;
          const bool round = curved(k, j, j + 1);
          const QK_Vector2 before = k->GetControlHandle(j, true);
          const QK_Vector2 after = k->GetControlHandle(j + 1, false);
          if (K_Point* p = PointAt(k->PointIndexAt(j))) remove_link(p, c, j + 1);
          for (const auto& s : fShapes) s->PointDeleted(c, j + 1);
          k->DeletePoint(j + 1);
          k->SetCurvature(j, round ? 0.3f : 0.0f, 0);
          for (const auto& q : fPoints)
            for (int32_t l = 0; l < q->CountCurves(); ++l)
              if (q->fCurveIDs[l] == c && q->fCurvePositions[l] >= j + 1) --q->fCurvePositions[l];
          if (round) {
            k->SetControlHandle(j, before, frame, true);
            k->SetControlHandle(j, after, frame, false);
          }
        }
      }
    }
  }
  // Lone points, then short curves.
  for (bool again = true; again;) {
    again = false;
    for (int32_t i = 0; i < CountPoints() && !again; ++i)
      if (fPoints[i]->CountCurves() == 0) {
        DeletePoint(i);
        again = true;
      }
  }
  for (bool again = true; again;) {
    again = false;
    for (int32_t c = 0; c < CountCurves() && !again; ++c)
      if (fCurves[c]->CountPoints() < 2) {
        DeleteCurve(c);
        again = true;
      }
  }
  for (int32_t i = 0; i < CountShapes();) {
    K_Shape* s = fShapes[i].get();
    s->DropInvalidEdges();
    if (s->CountEdges() == 0 || (s->fHasFill && s->CountEdges() < 2)) {
      DeleteShape(i);
      i = 0;
    } else {
      ++i;
    }
  }
  for (const auto& s : fShapes)
    if (s->fShapeID < 0) s->fShapeID = fNextShapeID++;
  for (bool again = true; again;) {
    again = false;
    for (int32_t g = 0; g < CountGroups() && !again; ++g)
      if (fGroups[g]->CountPoints() == 0 || fGroups[g]->HasInvalidID(CountPoints())) {
        DeleteGroup(g);
        again = true;
      }
  }
  ClearShapePointCaches();
}

void K_Mesh::ResolveProfileCurves(KivoDoc* document) {
  for (const auto& c : fCurves) c->fResolvedProfile = c->ProfileCurve(document);
}

bool K_Mesh::Triangulate() {
  const int32_t n = CountPoints();
  if (n == 0) return false;
  // Points at one position make one vertex: coincident corners break the circle test.
  std::vector<DelaunayVertex> vertices;
  vertices.reserve(static_cast<size_t>(n) + 3);
  for (int32_t i = 0; i < n; ++i)
    vertices.push_back({fPoints[i]->fPos.x, fPoints[i]->fPos.y, 0.0, i});
  std::stable_sort(vertices.begin(), vertices.end(), [](const auto& a, const auto& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  // Each point stands for itself, or for the first point at its position.
  std::vector<int32_t> same(static_cast<size_t>(n));
  for (size_t i = 0; i < vertices.size(); ++i) {
    const bool repeat = i > 0 && vertices[i].x == vertices[i - 1].x && vertices[i].y == vertices[i - 1].y;
    same[vertices[i].tag] = repeat ? same[vertices[i - 1].tag] : vertices[i].tag;
  }
  vertices.erase(std::unique(vertices.begin(), vertices.end(),
                             [](const auto& a, const auto& b) { return a.x == b.x && a.y == b.y; }),
                 vertices.end());
  const int32_t nv = static_cast<int32_t>(vertices.size());
  vertices.resize(static_cast<size_t>(nv) + 3);
  std::vector<DelaunayTriangle> triangles(static_cast<size_t>(std::max(4 * nv, 1)));
  int32_t count = 0;
  if (DelaunayTriangulate(nv, vertices.data(), triangles.data(), &count) != 0 || count == 0)
    return false;

  fAutoRepair = false;
  std::vector<std::pair<int32_t, int32_t>> outline;
  for (const auto& s : fShapes) {
    if (!s->fHasOutline) continue;
    for (int32_t e = 0; e < s->CountEdges(); ++e) {
      int32_t c = -1, seg = -1;
      s->GetEdge(e, &c, &seg);
      const K_Curve* k = CurveAt(c);
      if (!k || k->CountPoints() == 0) continue;
      const int32_t m = k->CountPoints();
      const int32_t a = k->PointIndexAt(((seg % m) + m) % m), b = k->PointIndexAt((seg + 1) % m);
      if (a >= 0 && a < n && b >= 0 && b < n) outline.emplace_back(same[a], same[b]);
    }
  }
  for (int32_t s = CountShapes() - 1; s >= 0; --s) DeleteShape(s);
  // Every curve goes, so the points simply lose all their links (deleting the curves one by one
  // would walk every point for every curve).
  fCurves.clear();
  for (const auto& p : fPoints) {
    p->fCurveIDs.clear();
    p->fCurvePositions.clear();
  }
  // The curves below are all two-point curves made here, one per point pair: found by the pair.
  std::unordered_map<uint64_t, int32_t> sides;
  const auto key = [](int32_t a, int32_t b) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(std::min(a, b))) << 32) |
           static_cast<uint32_t>(std::max(a, b));
  };
  const auto side_curve = [&](int32_t a, int32_t b) {
    const auto found = sides.find(key(a, b));
    if (found != sides.end()) return found->second;
    const int32_t c = NewSegmentCurve(a, b);
    sides.emplace(key(a, b), c);
    return c;
  };

  for (int32_t t = 0; t < count; ++t) {
    const int32_t p = vertices[triangles[t].p1].tag, q = vertices[triangles[t].p2].tag,
                  r = vertices[triangles[t].p3].tag;
    auto shape = std::make_unique<K_Shape>(0);
    const int blue = std::rand() % 220, green = std::rand() % 220, red = std::rand() % 220;
    shape->fMyStyle.fFillCol.SetValue(0, QK_ColorVector(red / 255.0f, green / 255.0f, blue / 255.0f,
                                                         48 / 255.0f));
    shape->fMyStyle.fLineCol.SetValue(0, QK_ColorVector(0, 0, 0, 1));
    shape->fMyStyle.fLineWidth = 1.0f / 360.0f;
    shape->fHasFill = true;
    shape->fHasOutline = false;
    for (const auto& side : {std::make_pair(p, q), std::make_pair(q, r), std::make_pair(r, p)})
      shape->AddEdge(side_curve(side.first, side.second), 0);
    AppendShape(std::move(shape));
  }
  if (!outline.empty()) {
    auto shape = std::make_unique<K_Shape>(0);
    shape->fMyStyle.fFillCol.SetValue(0, QK_ColorVector(1, 1, 1, 1));
    shape->fMyStyle.fLineCol.SetValue(0, QK_ColorVector(0, 0, 0, 1));
    shape->fMyStyle.fLineWidth = 1.0f / 120.0f;
    shape->fHasOutline = true;
    shape->fHasFill = false;
    shape->fFillAllowed = false;
    // Every curve joins one pair, so the segment between two points is segment 0 of their
    // curve, in either direction.
    for (const auto& pair : outline) {
      const auto found = sides.find(key(pair.first, pair.second));
      if (found != sides.end()) shape->AddEdge(found->second, 0);
    }
    if (shape->CountEdges() > 0) AppendShape(std::move(shape));
  }
  fAutoRepair = true;
  RebuildPointCurveLinks();
  for (const auto& s : fShapes)
    if (s->IsOrderPending()) s->OrderEdges();
  Repair();
  return true;
}
