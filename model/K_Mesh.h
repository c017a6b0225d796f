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
class K_Shape;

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

  int32_t CountShapes() const { return static_cast<int32_t>(fShapes.size()); }
  // Null outside the range.
  K_Shape* Shape(int32_t i) const;
  int32_t ShapeID(const K_Shape* s) const;
  // Takes ownership, sets the owning mesh, orders the edges and gives a shape without an id the
  // next free one; returns the new index.
  int32_t AppendShape(std::unique_ptr<K_Shape> s);
  // The first curve and segment that join point ids a and b (a to b first, then b to a); -1 and
  // -1 when none does.
  void EdgeBetweenPoints(int32_t a, int32_t b, int32_t* curve, int32_t* segment) const;

  // While false, the repair pass does nothing and shapes only mark their ordering pending.
  bool fAutoRepair = true;

  // CURVE_INTERP_V7 or CURVE_INTERP_LEGACY; new meshes take the application's preference.
  int32_t fCurveInterpretation;

 private:
  std::vector<std::unique_ptr<K_Point>> fPoints;
  std::vector<std::unique_ptr<K_Curve>> fCurves;
  std::vector<std::unique_ptr<K_Shape>> fShapes;
};
