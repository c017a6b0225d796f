// Delaunay triangulation and the mesh triangulation built on it, checked by area sums.

#include "model/Delaunay.h"
#include "model/tests/MeshTestSupport.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {
double TriangleArea(const QK_Vector2& a, const QK_Vector2& b, const QK_Vector2& c) {
  return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
}

// The sum of the areas of the filled shapes (each a triangle of three edges).
double FilledArea(K_Mesh& mesh) {
  double sum = 0;
  for (int32_t s = 0; s < mesh.CountShapes(); ++s) {
    K_Shape* shape = mesh.Shape(s);
    if (!shape->fHasFill) continue;
    REQUIRE(shape->CountPoints() == 3);
    sum += TriangleArea(mesh.Point(shape->GetPoint(0))->fPos, mesh.Point(shape->GetPoint(1))->fPos,
                        mesh.Point(shape->GetPoint(2))->fPos);
  }
  return sum;
}

int32_t Triangulate(std::vector<QK_Vector2> points) {
  std::vector<DelaunayVertex> v;
  for (size_t i = 0; i < points.size(); ++i) v.push_back({points[i].x, points[i].y, 0, static_cast<int32_t>(i)});
  const int32_t nv = static_cast<int32_t>(v.size());
  if (!v.empty()) std::qsort(v.data(), v.size(), sizeof(DelaunayVertex), CompareVertexX);
  v.resize(v.size() + 3);
  std::vector<DelaunayTriangle> t(std::max<size_t>(4 * points.size(), 1));
  int32_t count = -1;
  REQUIRE(DelaunayTriangulate(nv, v.data(), t.data(), &count) == 0);
  return count;
}
}  // namespace

TEST_CASE("Delaunay triangle counts", "[model][triangulate]") {
  CHECK(Triangulate({}) == 0);
  CHECK(Triangulate({{1, 1}}) == 0);
  CHECK(Triangulate({{0, 0}, {1, 0}, {0, 1}}) == 1);
  CHECK(Triangulate({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) == 2);
  // Equal x, cocircular points: a regular grid of 3 x 3 makes 8 triangles.
  std::vector<QK_Vector2> grid;
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) grid.push_back(QK_Vector2(x, y));
  CHECK(Triangulate(grid) == 8);
}

TEST_CASE("triangulating a mesh covers its hull and keeps its outline on top", "[model][triangulate]") {
  K_Mesh mesh;
  // A 4 x 3 rectangle outlined by a closed curve, with inner points and one point repeated.
  BuildMesh(mesh, {{0, 0}, {4, 0}, {4, 3}, {0, 3}, {1, 1}, {3, 2}, {2, 1.5f}, {1, 1}},
            {{{0, 1, 2, 3}, true}, {{4, 5, 6, 7}}});
  K_Shape* outline = AddShape(mesh, {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
  outline->fHasOutline = true;
  REQUIRE(mesh.Triangulate());
  CHECK(mesh.CountPoints() == 7);  // the repeated point went with its twin's place
  CHECK(FilledArea(mesh) == Approx(12.0));
  K_Shape* top = mesh.Shape(mesh.CountShapes() - 1);
  CHECK((top->fHasOutline && !top->fHasFill && !top->fFillAllowed));
  CHECK(top->CountEdges() == 4);
  for (int32_t c = 0; c < mesh.CountCurves(); ++c) CHECK(mesh.Curve(c)->CountPoints() == 2);
  // Each triangle shape has three edges on shared two-point curves: 3 * t = 2 * inner + hull.
  const int32_t triangles = mesh.CountShapes() - 1;
  CHECK(3 * triangles == 2 * mesh.CountCurves() - 4);
}

TEST_CASE("a mesh without triangles is left as it was", "[model][triangulate]") {
  K_Mesh empty;
  CHECK_FALSE(empty.Triangulate());
  K_Mesh line;
  BuildMesh(line, {{0, 0}, {1, 0}}, {{{0, 1}}});
  AddShape(line, {{0, 0}})->fHasFill = false;
  CHECK_FALSE(line.Triangulate());
  CHECK((line.CountCurves() == 1 && line.CountShapes() == 1));
}
