// Point editing and the repair pass, as tables of small meshes with their expected counts.

#include "model/K_PointGroup.h"
#include "model/tests/ChannelTestSupport.h"
#include "model/tests/MeshTestSupport.h"

#include "foundation/QK_ConsoleError.h"

#include <catch2/catch.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

std::vector<int32_t> Ids(const K_Curve* c) {
  std::vector<int32_t> out;
  for (int32_t j = 0; j < c->CountPoints(); ++j) out.push_back(c->PointIndexAt(j));
  return out;
}

// Every point's links name exactly the places where curves list it.
bool LinksConsistent(const K_Mesh& mesh) {
  int32_t links = 0, entries = 0;
  for (int32_t i = 0; i < mesh.CountPoints(); ++i) {
    const K_Point* p = mesh.Point(i);
    for (int32_t l = 0; l < p->CountCurves(); ++l) {
      const K_Curve* c = mesh.CurveAt(p->fCurveIDs[l]);
      if (!c || p->fCurvePositions[l] >= c->CountPoints() || c->PointIndexAt(p->fCurvePositions[l]) != i)
        return false;
      ++links;
    }
  }
  for (int32_t c = 0; c < mesh.CountCurves(); ++c) entries += mesh.Curve(c)->CountPoints();
  return links == entries;
}

const QK_Vector2 kSq[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}, {2, 1}};
}  // namespace

TEST_CASE("mesh edits leave the expected points, curves and shapes", "[model][edit]") {
  struct Case {
    const char* name;
    std::function<void(K_Mesh&)> build;
    std::function<void(K_Mesh&)> op;
    int32_t points, curves, shapes;
  } cases[] = {
      {"new curve", [](K_Mesh&) {}, [](K_Mesh& m) { m.AddPoint({1, 1}, -1, 0); }, 2, 1, 0},
      {"extend an open end", [](K_Mesh& m) { BuildMesh(m, {kSq[0], kSq[1]}, {{{0, 1}}}); },
       [](K_Mesh& m) { m.AddPoint({2, 0}, 1, 0); }, 3, 1, 0},
      {"from a lone point",
       [](K_Mesh& m) {
         BuildMesh(m, {kSq[0]}, {});
         m.fAutoRepair = true;
       },
       [](K_Mesh& m) { m.AddPoint({5, 5}, 0, 0); }, 2, 1, 0},
      {"into a segment", [](K_Mesh& m) { BuildMesh(m, {kSq[0], kSq[1]}, {{{0, 1}}}); },
       [](K_Mesh& m) { m.AddPoint({0.5f, 0}, 0, 0, 0); }, 3, 1, 0},
      {"delete from a two-point curve", [](K_Mesh& m) { BuildMesh(m, {kSq[0], kSq[1]}, {{{0, 1}}}); },
       [](K_Mesh& m) { m.DeletePoint(0); }, 0, 0, 0},
      {"delete a junction with its filled shape",
       [](K_Mesh& m) {
         BuildMesh(m, {kSq[0], kSq[1], kSq[2], kSq[3], kSq[4]}, {{{0, 1, 2, 3}, true}, {{1, 4}}});
         AddShape(m, {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
       },
       [](K_Mesh& m) { m.DeletePoint(1); }, 3, 1, 0},
      {"delete the selection",
       [](K_Mesh& m) {
         BuildMesh(m, {kSq[0], kSq[1], kSq[2], kSq[3]}, {{{0, 1, 2, 3}, true}});
         AddShape(m, {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
         m.Point(3)->fSelected = true;
       },
       [](K_Mesh& m) { m.DeleteSelectedPoints(); }, 3, 1, 1},
      {"weld the ends of a three-point curve",
       [](K_Mesh& m) { BuildMesh(m, {kSq[0], kSq[1], kSq[2]}, {{{0, 1, 2}}}); },
       [](K_Mesh& m) { CHECK(m.WeldPoints(2, 0, 0)); }, 2, 1, 0},
      {"weld two open curves end to end",
       [](K_Mesh& m) { BuildMesh(m, {kSq[0], kSq[1], kSq[2], kSq[3]}, {{{0, 1}}, {{2, 3}}}); },
       [](K_Mesh& m) {
         m.Point(0)->fSelected = true;
         CHECK(m.WeldPoints(2, 1, 0));
         CHECK(Ids(m.Curve(0)) == std::vector<int32_t>{0, 1, 2});
         CHECK(m.Point(0)->fSelected);
       },
       3, 1, 0},
      {"weld a curve's start onto another's start",
       [](K_Mesh& m) { BuildMesh(m, {kSq[0], kSq[1], kSq[2], kSq[3], kSq[4]}, {{{0, 1}}, {{2, 3, 4}}}); },
       [](K_Mesh& m) {
         CHECK(m.WeldPoints(0, 2, 0));
         // The target's curve runs towards the target first, then the rest of the other curve.
         CHECK(Ids(m.Curve(0)) == std::vector<int32_t>{3, 2, 1, 0});
       },
       4, 1, 0},
      {"weld a curve's start onto its end, with its outline",
       [](K_Mesh& m) {
         BuildMesh(m, {kSq[0], kSq[1], kSq[2], kSq[3]}, {{{0, 1, 2, 3}}});
         AddShape(m, {{0, 0}, {0, 1}, {0, 2}})->fHasFill = false;
       },
       [](K_Mesh& m) {
         CHECK(m.WeldPoints(0, 3, 0));
         CHECK(m.Curve(0)->fClosed);
         CHECK(Ids(m.Curve(0)) == std::vector<int32_t>{0, 1, 2});
         REQUIRE(m.CountShapes() == 1);
         // The outline now runs round the closed curve: its three segments, each once.
         std::vector<int32_t> segments;
         for (int32_t e = 0; e < m.Shape(0)->CountEdges(); ++e) {
           int32_t c = -1, seg = -1;
           m.Shape(0)->GetEdge(e, &c, &seg);
           segments.push_back(seg);
         }
         std::sort(segments.begin(), segments.end());
         CHECK(segments == std::vector<int32_t>{0, 1, 2});
       },
       3, 1, 1},
      {"weld the ends of a two-point curve",
       [](K_Mesh& m) { BuildMesh(m, {kSq[0], kSq[1]}, {{{0, 1}}}); },
       [](K_Mesh& m) { CHECK_FALSE(m.WeldPoints(1, 0, 0)); }, 2, 1, 0},
      {"weld inner points of two curves",
       [](K_Mesh& m) {
         BuildMesh(m, {kSq[0], kSq[1], kSq[2], kSq[3], kSq[4], kSq[5]}, {{{0, 1, 2}}, {{3, 4, 5}}});
       },
       [](K_Mesh& m) { CHECK(m.WeldPoints(4, 1, 0)); }, 5, 2, 0},
      {"repair closes a curve whose ends meet",
       [](K_Mesh& m) {
         m.fAutoRepair = false;
         BuildMesh(m, {kSq[0], kSq[1], kSq[2], kSq[3]}, {{{0, 1, 2, 3, 0}}});
         m.fAutoRepair = true;
       },
       [](K_Mesh& m) {
         m.RebuildAndRepair();
         CHECK(m.Curve(0)->fClosed);
         CHECK(Ids(m.Curve(0)) == std::vector<int32_t>{0, 1, 2, 3});
       },
       4, 1, 0},
      {"repair merges a repeated point",
       [](K_Mesh& m) { BuildMesh(m, {kSq[0], kSq[1], kSq[2], kSq[3]}, {{{0, 1, 1, 2, 3}}}); },
       [](K_Mesh& m) {
         m.RebuildAndRepair();
         CHECK(Ids(m.Curve(0)) == std::vector<int32_t>{0, 1, 2, 3});
       },
       4, 1, 0},
      {"repair drops lone points, short curves and thin filled shapes",
       [](K_Mesh& m) {
         BuildMesh(m, {kSq[0], kSq[1], kSq[2]}, {{{0, 1}}, {{}}});
         AddShape(m, {{0, 0}});
         AddShape(m, {{0, 0}})->fHasFill = false;
       },
       [](K_Mesh& m) { m.Repair(); }, 2, 1, 1},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    K_Mesh mesh;
    c.build(mesh);
    c.op(mesh);
    CHECK(mesh.CountPoints() == c.points);
    CHECK(mesh.CountCurves() == c.curves);
    CHECK(mesh.CountShapes() == c.shapes);
    CHECK(LinksConsistent(mesh));
  }
}

TEST_CASE("a new curve at a frame is keyed only there", "[model][edit]") {
  K_Mesh mesh;
  mesh.AddPoint({1, 2}, -1, 5);
  REQUIRE((mesh.CountPoints() == 2 && mesh.CountCurves() == 1));
  CHECK_FALSE(mesh.Point(0)->fSelected);
  CHECK(mesh.Point(1)->fSelected);
  const K_Curve* c = mesh.Curve(0);
  for (const AnimChannel* ch : std::initializer_list<const AnimChannel*>{
           &mesh.Point(0)->fAnimPos, &mesh.Point(1)->fWidth, c->Curvature(0), c->Weight(1, true), c->Offset(0, false)})
    CHECK(Frames(*ch) == std::vector<int32_t>{5});
  CHECK(c->GetCurvature(1, 5) == Approx(0.3f));
}

TEST_CASE("a point joins its neighbour's curve on the side it points to", "[model][edit]") {
  struct Case {
    int32_t from;
    QK_Vector2 pos;
    std::vector<int32_t> want;
  } cases[] = {{2, {1.5f, -1}, {0, 1, 2, 3}},  // the last point: appended, even inwards
               {0, {0.5f, 1}, {3, 0, 1, 2}},   // the first point: inserted before it
               {1, {0.1f, 0.1f}, {0, 3, 1, 2}}, // towards the previous neighbour
               {1, {2, 0.1f}, {0, 1, 3, 2}}};   // towards the following one
  for (const Case& c : cases) {
    K_Mesh mesh;
    BuildMesh(mesh, {{0, 0}, {1, 0}, {2, 0}}, {{{0, 1, 2}}});
    mesh.AddPoint(c.pos, c.from, 0);
    CHECK(Ids(mesh.Curve(0)) == c.want);
    CHECK(LinksConsistent(mesh));
  }
}

TEST_CASE("a point added into a segment takes weighted width and colour", "[model][edit]") {
  K_Mesh mesh;
  BuildMesh(mesh, {{0, 0}, {4, 0}}, {{{0, 1}}});
  mesh.Point(0)->fWidth.SetValue(0, 2.0f);
  mesh.Point(1)->fWidth.SetValue(0, 6.0f);
  for (int i = 0; i < 2; ++i) {
    mesh.Point(i)->fColored = true;
    mesh.Point(i)->fColor.SetValueRgb(0, i == 0 ? rgb_color{255, 0, 0, 255} : rgb_color{0, 0, 255, 255});
  }
  mesh.Curve(0)->SetSegmentOn(0, false);
  mesh.AddPoint({1, 0}, 0, 0, 0);
  const K_Point* p = mesh.Point(2);
  CHECK(p->fWidth.GetValue(0) == Approx(0.75f * 2 + 0.25f * 6));
  CHECK(p->fColored);
  CHECK(p->fColor.GetValue(0).r == Approx(0.75f));
  CHECK((!mesh.Curve(0)->IsSegmentOn(0) && !mesh.Curve(0)->IsSegmentOn(1)));
}

TEST_CASE("bad point indexes are reported and change nothing", "[model][edit]") {
  K_Mesh mesh;
  BuildMesh(mesh, {{0, 0}, {1, 0}}, {{{0, 1}}});
  Console console;
  mesh.AddPoint({0, 0}, 2, 0);
  mesh.AddPoint({0, 0}, -5, 0);
  mesh.AddPoint({0, 0}, 0, 3, 0);
  mesh.AddPoint({0, 0}, 4, 0, 0);
  mesh.DeletePoint(2);
  CHECK_FALSE(mesh.WeldPoints(0, 9, 0));
  CHECK_FALSE(mesh.WeldPoints(1, 1, 0));
  CHECK_FALSE(mesh.ArePointsAdjacent(0, -1));
  mesh.MakePointConsistentWithNeighbors(7, 0);
  CHECK(console.lines == std::vector<std::string>{
                             "K_Mesh:AddPoint - out of range", "K_Mesh:AddPoint - out of range",
                             "K_Mesh:AddPoint - out of range", "K_Mesh:Curve - out of range",
                             "K_Mesh:DeletePoint - out of range", "K_Mesh:WeldPoints - out of range",
                             "K_Mesh:WeldPoints - can't weld a point to itself",
                             "K_Mesh:ArePointsAdjacent - out of range",
                             "K_Mesh:MakePointConsistentWithNeighbors - out of range"});
  CHECK((mesh.CountPoints() == 2 && mesh.CountCurves() == 1 && mesh.Curve(0)->CountPoints() == 2));
}

TEST_CASE("adjacency wraps only on closed curves", "[model][edit]") {
  K_Mesh mesh;
  BuildMesh(mesh, {kSq[0], kSq[1], kSq[2], kSq[3], kSq[4], kSq[5]}, {{{0, 1, 2}, true}, {{3, 4, 5}}});
  CHECK(mesh.ArePointsAdjacent(0, 2));
  CHECK(mesh.ArePointsAdjacent(1, 0));
  CHECK_FALSE(mesh.ArePointsAdjacent(3, 5));
  CHECK_FALSE(mesh.ArePointsAdjacent(0, 4));
}

TEST_CASE("deleting points and curves renumbers what refers to them", "[model][edit]") {
  K_Mesh mesh;
  BuildMesh(mesh, {kSq[0], kSq[1], kSq[2], kSq[3], kSq[4], kSq[5]}, {{{0, 1}}, {{2, 3}}, {{4, 5}, false}});
  K_Shape* outline = AddShape(mesh, {{1, 0}, {2, 0}});
  outline->fHasFill = false;
  for (int i : {2, 3, 5}) mesh.Point(i)->fSelected = true;
  mesh.AddGroup("G");
  mesh.Point(5)->fSelected = false;
  mesh.AddGroup("H");
  mesh.DeleteCurve(0);
  int32_t c = -1, s = -1;
  outline->GetEdge(0, &c, &s);
  CHECK(c == 0);
  CHECK(LinksConsistent(mesh));
  mesh.Repair();  // points 0 and 1 are lone now
  REQUIRE(mesh.CountPoints() == 4);
  CHECK(Ids(mesh.Curve(0)) == std::vector<int32_t>{0, 1});
  REQUIRE(mesh.CountGroups() == 2);
  CHECK((mesh.Group(0)->PointIDAt(0) == 0 && mesh.Group(0)->PointIDAt(2) == 3));
  mesh.DeletePoint(3);
  // Group G lost point 3; H still names points 0 and 1.
  CHECK(mesh.Group(0)->CountPoints() == 2);
}

TEST_CASE("a point follows its neighbours' motion", "[model][edit]") {
  K_Mesh mesh;
  BuildMesh(mesh, {{0, 0}, {1, 0}, {4, 0}}, {{{0, 1, 2}}});
  mesh.Point(0)->fAnimPos.SetValue(10, QK_Vector2(0, 4));
  mesh.Point(2)->fAnimPos.SetValue(20, QK_Vector2(4, 8));
  mesh.MakePointConsistentWithNeighbors(1, 0);
  const AnimVec2& pos = mesh.Point(1)->fAnimPos;
  CHECK(Frames(pos) == std::vector<int32_t>{0, 10, 20});
  // Three times nearer the first neighbour: 3/4 of its motion, 1/4 of the other's.
  CHECK(pos.GetValue(10).y == Approx(0.75f * 4 + 0.25f * 4));
  CHECK(pos.GetValue(20).y == Approx(0.75f * 4 + 0.25f * 8));
}
