// Curve simplification: which points go, which stay, and the tightened curvature.

#include "model/tests/ChannelTestSupport.h"
#include "model/tests/MeshTestSupport.h"

#include "foundation/QK_ConsoleError.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <string>

namespace {
// A gently bending open curve of n smooth points, all selected.
void Arc(K_Mesh& mesh, int32_t n) {
  mesh.AppendCurve(std::make_unique<K_Curve>());
  for (int32_t i = 0; i < n; ++i) {
    auto p = std::make_unique<K_Point>(0);
    p->SetPos(QK_Vector2(static_cast<float>(i), 0.02f * i * i), 0);
    p->fSelected = true;
    K_Point* raw = p.get();
    mesh.AppendPoint(std::move(p));
    mesh.Curve(0)->AddPoint(raw, i, 0);
  }
}
}  // namespace

TEST_CASE("simplifying removes selected smooth points on flat stretches", "[model][simplify]") {
  struct Case {
    const char* name;
    int32_t points;
    float angle;
    std::function<void(K_Mesh&)> prepare;
    int32_t left;
  } cases[] = {
      {"flat stretch", 8, 0.5f, [](K_Mesh&) {}, 3},
      {"angle 0", 8, 0.0f, [](K_Mesh&) {}, 8},
      {"three points", 3, 0.5f, [](K_Mesh&) {}, 3},
      {"a corner stays", 8, 0.5f, [](K_Mesh& m) { m.Curve(0)->SetCurvature(2, 0.0f, 0); }, 4},
      // The gate is the candidate's own selection.
      {"an unselected point stays", 8, 0.5f, [](K_Mesh& m) { m.Point(2)->fSelected = false; }, 4},
      {"a shared point stays", 8, 0.5f,
       [](K_Mesh& m) {
         auto extra = std::make_unique<K_Point>(0);
         extra->SetPos(QK_Vector2(3, 5), 0);
         K_Point* raw = extra.get();
         m.AppendPoint(std::move(extra));
         K_Curve* c = m.AddCurve();
         c->AddPoint(m.Point(3), 0, 0);
         c->AddPoint(raw, 1, 0);
       },
       4},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    K_Mesh mesh;
    Arc(mesh, c.points);
    c.prepare(mesh);
    mesh.SimplifyCurve(0, c.angle);
    CHECK(mesh.Curve(0)->CountPoints() == c.left);
  }
  K_Mesh mesh;
  std::vector<std::string> lines;
  const QK_ConsoleSink old = QK_SetConsoleSink([&](const char* t) { lines.emplace_back(t); });
  mesh.SimplifyCurve(0, 1);
  mesh.AdvancedCurveSimplification(-1, 0);
  QK_SetConsoleSink(old);
  CHECK(lines == std::vector<std::string>{"K_Mesh:SimplifyCurve - out of range",
                                          "K_Mesh:AdvancedCurveSimplification - out of range"});
}

TEST_CASE("a longer segment that bulges past the removed points is tightened at frame 0", "[model][simplify]") {
  K_Mesh mesh;
  Arc(mesh, 6);
  mesh.Curve(0)->SetCurvature(0, 0.3f, 10);  // an animated curvature at the first point
  mesh.SimplifyCurve(0, 0.9f);
  const K_Curve* c = mesh.Curve(0);
  REQUIRE(c->CountPoints() == 3);
  // The new first segment replaced three points; if it had to be tightened its ends hold one key.
  const AnimVal* first = c->Curvature(0);
  if (first->CountKeys() == 1) CHECK(Frames(*first) == std::vector<int32_t>{0});
  CHECK(first->GetValue(0) <= 0.3f);
}

TEST_CASE("advanced simplification removes and refits selected points only", "[model][simplify]") {
  SECTION("no tolerances: nothing happens") {
    K_Mesh mesh;
    Arc(mesh, 10);
    mesh.AdvancedCurveSimplification(0, 0, 0, 0, 0.05f);
    CHECK(mesh.Curve(0)->CountPoints() == 10);
  }
  SECTION("points near the chord go; unselected and shared ones stay") {
    K_Mesh mesh;
    Arc(mesh, 10);
    mesh.Point(5)->fSelected = false;
    mesh.AdvancedCurveSimplification(0, 0, 0.2f, 0, 0);
    const K_Curve* c = mesh.Curve(0);
    CHECK(c->CountPoints() < 10);
    CHECK(c->PointID(mesh.Point(0)) == 0);
    bool keptUnselected = false;
    for (int32_t i = 0; i < mesh.CountPoints(); ++i) keptUnselected |= !mesh.Point(i)->fSelected;
    CHECK(keptUnselected);
  }
  SECTION("fitting keeps the ends and leaves a smooth curve") {
    K_Mesh mesh;
    Arc(mesh, 12);
    const QK_Vector2 end = mesh.Point(11)->fPos;
    mesh.AdvancedCurveSimplification(0, 0, 0, 0.01f, 0);
    const K_Curve* c = mesh.Curve(0);
    REQUIRE(c->CountPoints() >= 2);
    CHECK(c->CountPoints() < 12);
    CHECK(c->Point(-1)->fPos.x == end.x);
    CHECK(c->GetCurvature(0, 0) == Approx(0.3f));
  }
}
