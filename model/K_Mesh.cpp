#include "model/K_Mesh.h"

#include "model/K_Curve.h"
#include "model/K_Point.h"
#include "model/K_Shape.h"

#include <algorithm>

K_Mesh::K_Mesh() : fCurveInterpretation(CurveInterpretation()) {}
K_Mesh::~K_Mesh() = default;

K_Point* K_Mesh::Point(int32_t i) const {
  return i >= 0 && i < CountPoints() ? fPoints[i].get() : nullptr;
}

K_Curve* K_Mesh::Curve(int32_t i) const {
  return i >= 0 && i < CountCurves() ? fCurves[i].get() : nullptr;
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

K_Shape* K_Mesh::Shape(int32_t i) const {
  return i >= 0 && i < CountShapes() ? fShapes[i].get() : nullptr;
}

int32_t K_Mesh::ShapeID(const K_Shape* s) const {
  for (int32_t i = 0; s && i < CountShapes(); ++i)
    if (fShapes[i].get() == s) return i;
  return -1;
}

int32_t K_Mesh::AppendShape(std::unique_ptr<K_Shape> s) {
  s->fMesh = this;
  if (s->fShapeID < 0) {
    int32_t next = 0;
    for (const auto& other : fShapes) next = std::max(next, other->fShapeID + 1);
    s->fShapeID = next;
  }
  s->OrderEdges();
  fShapes.push_back(std::move(s));
  return CountShapes() - 1;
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
