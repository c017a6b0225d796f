#pragma once
// K_Mesh - the drawing of a vector layer: its points and the curves through them. This holds the
// container half the points and curves rely on (ownership, indexes, the curve rules); selection,
// shapes, editing, repair and the mesh records build on it.

#include "model/ModelSettings.h"

#include <cstdint>
#include <memory>
#include <vector>

class K_Point;
class K_Curve;

class K_Mesh {
 public:
  K_Mesh();
  ~K_Mesh();
  K_Mesh(const K_Mesh&) = delete;
  K_Mesh& operator=(const K_Mesh&) = delete;

  int32_t CountPoints() const { return static_cast<int32_t>(fPoints.size()); }
  int32_t CountCurves() const { return static_cast<int32_t>(fCurves.size()); }
  // Null outside the range.
  K_Point* Point(int32_t i) const;
  K_Curve* Curve(int32_t i) const;
  // The index of the point or curve, or -1.
  int32_t PointID(const K_Point* p) const;
  int32_t CurveID(const K_Curve* c) const;
  // Takes ownership and sets the owning mesh; returns the new index.
  int32_t AppendPoint(std::unique_ptr<K_Point> p);
  int32_t AppendCurve(std::unique_ptr<K_Curve> c);

  // CURVE_INTERP_V7 or CURVE_INTERP_LEGACY; new meshes take the application's preference.
  int32_t fCurveInterpretation;

 private:
  std::vector<std::unique_ptr<K_Point>> fPoints;
  std::vector<std::unique_ptr<K_Curve>> fCurves;
};
