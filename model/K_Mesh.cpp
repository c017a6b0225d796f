#include "model/K_Mesh.h"

#include "model/K_Curve.h"
#include "model/K_Point.h"
#include "model/K_PointGroup.h"
#include "model/K_Shape.h"

#include "foundation/QK_ConsoleError.h"

#include <algorithm>
#include <cstring>

K_Mesh::K_Mesh() : fCurveInterpretation(::CurveInterpretation()) {}

K_Mesh::~K_Mesh() { Clear(); }

void K_Mesh::CopyFrom(const K_Mesh& other) {
  if (&other == this) return;
  Clear();
  fShapeOrder = other.fShapeOrder;
  fAutoRepair = other.fAutoRepair;
  fPendingLonePoint = other.fPendingLonePoint;
  fLonePointPos = other.fLonePointPos;
  fCurveInterpretation = other.fCurveInterpretation;
  fAnimatedShapeOrder = other.fAnimatedShapeOrder;
  fNextShapeID = other.fNextShapeID;
  for (const auto& p : other.fPoints) AppendPoint(std::make_unique<K_Point>(*p));
  for (const auto& c : other.fCurves) AppendCurve(std::make_unique<K_Curve>(*c));
  for (const auto& s : other.fShapes) {
    auto copy = std::make_unique<K_Shape>(*s);
    copy->fMesh = this;
    copy->OrderEdges();
    fShapes.push_back(std::move(copy));
  }
  for (const auto& g : other.fGroups) AppendGroup(std::make_unique<K_PointGroup>(*g));
}

void K_Mesh::Clear() {
  for (int32_t n = CountShapes() - 1; n >= 0; --n) ReleaseNewShapeProperties(fShapes[n].get());
  fShapes.clear();
  fGroups.clear();
  fCurves.clear();
  fPoints.clear();
}

int32_t K_Mesh::CountVisiblePoints() const {
  return static_cast<int32_t>(
      std::count_if(fPoints.begin(), fPoints.end(), [](const auto& p) { return !p->fHidden; }));
}

K_Point* K_Mesh::PointAt(int32_t i) const {
  return i >= 0 && i < CountPoints() ? fPoints[i].get() : nullptr;
}

K_Curve* K_Mesh::CurveAt(int32_t i) const {
  return i >= 0 && i < CountCurves() ? fCurves[i].get() : nullptr;
}

K_Point* K_Mesh::Point(int32_t i) const {
  if (i >= 0 && i < CountPoints()) return fPoints[i].get();
  QK_ConsoleError("K_Mesh:Point - out of range");
  return nullptr;
}

K_Curve* K_Mesh::Curve(int32_t i) const {
  if (i >= 0 && i < CountCurves()) return fCurves[i].get();
  QK_ConsoleError("K_Mesh:Curve - out of range");
  return nullptr;
}

K_Shape* K_Mesh::Shape(int32_t i) const {
  if (i >= 0 && i < CountShapes()) return fShapes[i].get();
  QK_ConsoleError("K_Mesh:Shape - out of range");
  return nullptr;
}

K_Point* K_Mesh::VisiblePoint(int32_t n) const {
  for (const auto& p : fPoints)
    if (!p->fHidden && n-- == 0) return p.get();
  return nullptr;
}

K_Shape* K_Mesh::ShapeByName(const char* name) const {
  for (const auto& s : fShapes)
    if (name && std::strcmp(s->fName.Buffer(), name) == 0) return s.get();
  return nullptr;
}

K_Shape* K_Mesh::ShapeByID(int32_t id) const {
  for (const auto& s : fShapes)
    if (s->fShapeID == id) return s.get();
  return nullptr;
}

int32_t K_Mesh::PointID(const K_Point* p) const {
  for (int32_t i = 0; p && i < CountPoints(); ++i)
    if (fPoints[i].get() == p) return i;
  return -1;
}

int32_t K_Mesh::CurveID(const K_Curve* c) const {
  for (int32_t i = 0; c && i < CountCurves(); ++i)
    if (fCurves[i].get() == c) return i;
  return -1;
}

int32_t K_Mesh::ShapeID(const K_Shape* s) const {
  for (int32_t i = 0; s && i < CountShapes(); ++i)
    if (fShapes[i].get() == s) return i;
  return -1;
}

int32_t K_Mesh::AppendPoint(std::unique_ptr<K_Point> p) {
  p->fMesh = this;
  fPoints.push_back(std::move(p));
  return CountPoints() - 1;
}

int32_t K_Mesh::AppendCurve(std::unique_ptr<K_Curve> c) {
  c->fMesh = this;
  fCurves.push_back(std::move(c));
  return CountCurves() - 1;
}

void K_Mesh::EdgeBetweenPoints(int32_t a, int32_t b, int32_t* curve, int32_t* segment) const {
  *curve = *segment = -1;
  for (int pass = 0; pass < 2; ++pass) {
    const int32_t from = pass == 0 ? a : b, to = pass == 0 ? b : a;
    for (int32_t c = 0; c < CountCurves(); ++c) {
      const K_Curve* k = fCurves[c].get();
      const int32_t n = k->CountPoints();
      for (int32_t i = 0; i < n; ++i) {
        if (i == n - 1 && !k->fClosed) break;
        if (k->PointIndexAt(i) == from && k->PointIndexAt((i + 1) % n) == to) {
          *curve = c;
          *segment = i;
          return;
        }
      }
    }
  }
}
