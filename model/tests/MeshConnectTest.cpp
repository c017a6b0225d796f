// Deleting curve segments, dangling strands and connected selection.

#include "model/tests/MeshTestSupport.h"

#include "foundation/QK_ConsoleError.h"

#include <catch2/catch.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {
std::vector<int32_t> Ids(const K_Curve* c) {
  std::vector<int32_t> out;
  for (int32_t j = 0; j < c->CountPoints(); ++j) out.push_back(c->PointIndexAt(j));
  return out;
}

std::vector<bool> Marks(const K_Mesh& m) {
  std::vector<bool> out;
  for (int32_t i = 0; i < m.CountPoints(); ++i) out.push_back(m.Point(i)->fDangling);
  return out;
}

const QK_Vector2 kPent[] = {{0, 0}, {2, 0}, {3, 1}, {1, 2}, {-1, 1}, {5, 5}, {6, 6}};
}  // namespace

TEST_CASE("deleting a segment opens, shortens or splits its curve", "[model][connect]") {
  struct Case {
    const char* name;
    CurveSpec curve;
    int32_t segment;
    std::vector<std::vector<int32_t>> curves;  // point ids of each curve afterwards
    int32_t points;
  } cases[] = {
      {"closing segment", {{0, 1, 2, 3, 4}, true}, 4, {{0, 1, 2, 3, 4}}, 5},
      {"inner segment of a closed curve", {{0, 1, 2, 3, 4}, true}, 1, {{2, 3, 4, 0, 1}}, 5},
      {"first segment", {{0, 1, 2, 3}}, 0, {{0, 1, 2}}, 3},  // point 0 is lone and goes
      {"last segment", {{0, 1, 2, 3}}, 2, {{0, 1, 2}}, 3},
      {"inner segment", {{0, 1, 2, 3}}, 1, {{0, 1}, {2, 3}}, 4},
      {"only segment", {{0, 1}}, 0, {}, 0},
      {"past the last segment", {{0, 1, 2}}, 2, {{0, 1, 2}}, 3},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    K_Mesh mesh;
    BuildMesh(mesh, {kPent[0], kPent[1], kPent[2], kPent[3], kPent[4]}, {c.curve});
    mesh.Repair();  // the points on no curve go
    mesh.DeleteEdge(0, c.segment, 0);
    REQUIRE(mesh.CountCurves() == static_cast<int32_t>(c.curves.size()));
    for (size_t k = 0; k < c.curves.size(); ++k) CHECK(Ids(mesh.Curve(static_cast<int32_t>(k))) == c.curves[k]);
    for (int32_t k = 0; k < mesh.CountCurves(); ++k) CHECK_FALSE(mesh.Curve(k)->fClosed);
    CHECK(mesh.CountPoints() == c.points);
  }
  K_Mesh mesh;
  BuildMesh(mesh, {kPent[0], kPent[1]}, {{{0, 1}}});
  std::vector<std::string> lines;
  const QK_ConsoleSink old = QK_SetConsoleSink([&](const char* t) { lines.emplace_back(t); });
  mesh.DeleteEdge(1, 0, 0);
  mesh.DeleteEdge(0, 2, 0);
  QK_SetConsoleSink(old);
  CHECK(lines == std::vector<std::string>(2, "K_Mesh:DeleteEdge - out of range"));
  CHECK(mesh.CountCurves() == 1);
}

TEST_CASE("shapes on a deleted segment become outlines or go", "[model][connect]") {
  struct Case {
    const char* name;
    bool fill, outline, dangling;
    int32_t shapes;
  } cases[] = {{"fill and outline", true, true, false, 1},
               {"fill only", true, false, false, 0},
               {"fill only on a dangling end", true, false, true, 1}};
  for (const Case& c : cases) {
    CAPTURE(c.name);
    K_Mesh mesh;
    BuildMesh(mesh, {kPent[0], kPent[1], kPent[2], kPent[3]}, {{{0, 1, 2, 3}, true}});
    K_Shape* shape = AddShape(mesh, {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
    shape->fHasFill = c.fill;
    shape->fHasOutline = c.outline;
    mesh.Point(2)->fDangling = c.dangling;
    mesh.DeleteEdge(0, 1, 0);
    REQUIRE(mesh.CountShapes() == c.shapes);
    if (c.shapes == 0) continue;
    // The curve now starts at old entry 2: the three edges left are its three segments.
    CHECK((mesh.Shape(0)->CountEdges() == 3 && !mesh.Shape(0)->fHasFill && !mesh.Shape(0)->fFillAllowed));
    std::vector<int32_t> segments;
    for (int32_t e = 0; e < 3; ++e) {
      int32_t curve = -1, seg = -1;
      mesh.Shape(0)->GetEdge(e, &curve, &seg);
      CHECK(curve == 0);
      segments.push_back(seg);
    }
    std::sort(segments.begin(), segments.end());
    CHECK(segments == std::vector<int32_t>{0, 1, 2});
  }
  // A shape whose only edge goes is deleted.
  K_Mesh mesh;
  BuildMesh(mesh, {kPent[0], kPent[1], kPent[2]}, {{{0, 1, 2}}});
  AddShape(mesh, {{0, 1}})->fHasFill = false;
  mesh.DeleteEdge(0, 1, 0);
  CHECK(mesh.CountShapes() == 0);
}

TEST_CASE("dangling strands are marked up to the junction that leads on", "[model][connect]") {
  K_Mesh loop;
  BuildMesh(loop, {kPent[0], kPent[1], kPent[2], kPent[3], kPent[4], kPent[5], kPent[6]},
            {{{0, 1, 2, 3}, true}, {{2, 4, 5}}});
  loop.MarkConnectedFromEndpoints(false);
  CHECK(Marks(loop) == std::vector<bool>{false, false, false, false, true, true, false});
  K_Mesh line;
  BuildMesh(line, {kPent[0], kPent[1], kPent[2]}, {{{0, 1, 2}}});
  line.MarkConnectedFromEndpoints(false);
  CHECK(Marks(line) == std::vector<bool>{true, true, true});
  K_Mesh closed;
  BuildMesh(closed, {kPent[0], kPent[1], kPent[2]}, {{{0, 1, 2}, true}});
  closed.MarkConnectedFromEndpoints(false);
  CHECK(Marks(closed) == std::vector<bool>{false, false, false});
  // Unselected seeds spread along the loop to every point that is no junction.
  closed.Point(0)->fSelected = true;
  closed.MarkConnectedFromEndpoints(true);
  CHECK(Marks(closed) == std::vector<bool>{true, true, true});
}

TEST_CASE("connected selection spreads across junctions", "[model][connect]") {
  K_Mesh mesh;
  BuildMesh(mesh, {kPent[0], kPent[1], kPent[2], kPent[3], kPent[4], kPent[5]}, {{{0, 1}}, {{1, 2, 3}}, {{4, 5}}});
  mesh.Point(0)->fSelected = true;
  SetTimelineSelectionActive(true);
  mesh.SelectConnected();
  CHECK_FALSE(TimelineSelectionActive());
  for (int32_t i = 0; i < 6; ++i) CHECK(mesh.Point(i)->fSelected == (i < 4));
}
