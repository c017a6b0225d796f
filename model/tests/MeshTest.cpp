// The mesh container: access, copies, nearest points, selection and point moves.

#include "model/tests/MeshTestSupport.h"

#include "foundation/QK_ConsoleError.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <string>

namespace {

bool Near(const QK_Vector2& a, const QK_Vector2& b) {
  return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f;
}
}  // namespace

TEST_CASE("mesh access reports bad indexes of points, curves and shapes", "[model][mesh]") {
  K_Mesh mesh;
  BuildMesh(mesh, {{0, 0}, {1, 0}, {2, 0}}, {{{0, 1, 2}}});
  AddShape(mesh, {{0, 0}})->fName = "A";
  mesh.Point(1)->fHidden = true;
  Console console;
  CHECK(mesh.Point(-1) == nullptr);
  CHECK(mesh.Point(3) == nullptr);
  CHECK(mesh.Curve(1) == nullptr);
  CHECK(mesh.Shape(1) == nullptr);
  CHECK(console.lines == std::vector<std::string>{"K_Mesh:Point - out of range", "K_Mesh:Point - out of range",
                                                  "K_Mesh:Curve - out of range", "K_Mesh:Shape - out of range"});
  console.lines.clear();
  CHECK(mesh.CountVisiblePoints() == 2);
  CHECK(mesh.VisiblePoint(1) == mesh.Point(2));
  CHECK(mesh.VisiblePoint(2) == nullptr);
  CHECK(mesh.ShapeByName("A") == mesh.Shape(0));
  CHECK(mesh.ShapeByName("a") == nullptr);
  CHECK(mesh.ShapeByID(0) == mesh.Shape(0));
  CHECK(mesh.ShapeByID(7) == nullptr);
  CHECK(console.lines.empty());
}

TEST_CASE("edges between points are found in either direction, closing segments included", "[model][mesh]") {
  K_Mesh mesh;
  BuildMesh(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{{0, 1, 2}}, {{2, 3, 0}, true}});
  struct Case {
    int32_t a, b, curve, segment;
  } cases[] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {2, 1, 0, 1}, {3, 0, 1, 1}, {0, 2, 1, 2}, {1, 3, -1, -1}};
  for (const Case& c : cases) {
    int32_t curve = 9, segment = 9;
    mesh.EdgeBetweenPoints(c.a, c.b, &curve, &segment);
    CAPTURE(c.a, c.b);
    CHECK((curve == c.curve && segment == c.segment));
  }
}

TEST_CASE("copied meshes own copies of every part", "[model][mesh]") {
  K_Mesh mesh;
  BuildMesh(mesh, {{0, 0}, {1, 0}, {1, 1}}, {{{0, 1, 2}, true}});
  AddShape(mesh, {{0, 0}, {0, 1}, {0, 2}});
  mesh.fAnimatedShapeOrder = true;
  K_Mesh copy;
  copy.CopyFrom(mesh);
  REQUIRE((copy.CountPoints() == 3 && copy.CountCurves() == 1 && copy.CountShapes() == 1));
  CHECK(copy.Curve(0)->Point(1) == copy.Point(1));
  CHECK(copy.Shape(0)->fMesh == &copy);
  CHECK(copy.Shape(0)->CountPoints() == 3);
  CHECK(copy.fAnimatedShapeOrder);
  mesh.Clear();
  CHECK(copy.Shape(0)->IsSingleRun());
  CHECK(mesh.CountShapes() == 0);
}

TEST_CASE("closest point skips hidden and ignored points and stays within range", "[model][mesh]") {
  K_Mesh mesh;
  BuildMesh(mesh, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {0.5f, 0}}, {{{0, 1, 2}}});
  mesh.Point(1)->fHidden = true;
  struct Case {
    QK_Vector2 pos;
    int32_t ignore, maxID;
    bool endpoints;
    int32_t want;
  } cases[] = {
      {{1, 0}, -1, -1, false, 5},   // the hidden point 1 is skipped
      {{1, 0}, 5, -1, false, 0},    // ties go to the lowest index
      {{4, 0}, -1, 3, false, 3},    // only points 0..3
      {{1.6f, 0}, -1, -1, true, 2}, // endpoints of the curve only
      {{1004, 0}, -1, -1, false, -1},  // 1000 away is too far
  };
  for (const Case& c : cases) CHECK(mesh.ClosestPoint(c.pos, c.ignore, c.maxID, c.endpoints) == c.want);
}

TEST_CASE("selection of points and shapes clears the timeline's selection", "[model][mesh]") {
  K_Mesh mesh;
  BuildMesh(mesh, {{0, 0}, {2, 4}, {1, 1}}, {});
  K_Shape* shape = AddShape(mesh, {});
  QK_Vector2 min, max;
  mesh.SelectedBounds(min, max);
  CHECK((min.x == 1e6f && max.y == -1e6f));
  CHECK(Near(mesh.SelectedCenter(), QK_Vector2(0, 0)));
  shape->fSelected = true;
  mesh.Point(0)->fSelected = true;
  SetTimelineSelectionActive(true);
  mesh.SelectInverse();
  CHECK_FALSE(TimelineSelectionActive());
  CHECK((!mesh.Point(0)->fSelected && mesh.Point(1)->fSelected && shape->fSelected));
  CHECK(Near(mesh.SelectedCenter(), QK_Vector2(1.5f, 2.5f)));
  mesh.SelectAll();
  mesh.DeselectPoints();
  CHECK(shape->fSelected);
  mesh.SelectNone();
  CHECK_FALSE(shape->fSelected);
}

TEST_CASE("moves start from the remembered positions each time", "[model][mesh]") {
  K_Mesh mesh;
  BuildMesh(mesh, {{1, 0}, {2, 0}}, {});
  mesh.Point(0)->fSelected = true;
  mesh.PrepMovePoints();
  mesh.TranslatePoints(QK_Vector2(1, 1));
  mesh.TranslatePoints(QK_Vector2(0, 2));
  CHECK(Near(mesh.Point(0)->fPos, QK_Vector2(1, 2)));
  CHECK(Near(mesh.Point(1)->fPos, QK_Vector2(2, 0)));
  mesh.RotatePoints(static_cast<float>(M_PI / 2), QK_Vector2(0, 0));
  CHECK(Near(mesh.Point(0)->fPos, QK_Vector2(0, 1)));
  mesh.ScalePoints(2, 3, QK_Vector2(0, 0));
  CHECK(Near(mesh.Point(0)->fPos, QK_Vector2(2, 0)));
  mesh.TransformPoints(QK_Vector2(1, 0), 2, 1, static_cast<float>(M_PI / 2), QK_Vector2(0, 0));
  CHECK(Near(mesh.Point(0)->fPos, QK_Vector2(1, 2)));
}

TEST_CASE("handles of unselected neighbours stay where they were", "[model][mesh]") {
  K_Mesh mesh;
  BuildMesh(mesh, {{0, 0}, {1, 1}, {2, 0}}, {{{0, 1, 2}}});
  K_Curve* c = mesh.Curve(0);
  const QK_Vector2 before = c->GetControlHandle(1, false);
  mesh.Point(2)->fSelected = true;
  mesh.PrepMovePoints();
  mesh.PrepFixedHandles();
  mesh.TranslatePoints(QK_Vector2(3, 3));
  CHECK_FALSE(Near(c->GetControlHandle(1, false), before));
  mesh.PreserveHandlePositions();
  CHECK(Near(c->GetControlHandle(1, false), before));
}
