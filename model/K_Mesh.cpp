#include "model/K_Mesh.h"

#include "model/K_Curve.h"
#include "model/K_Point.h"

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
