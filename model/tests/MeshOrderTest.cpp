// Shape stacking, the animated shape order and point groups.

#include "model/K_PointGroup.h"
#include "model/tests/MeshTestSupport.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"
#include "foundation/QK_ConsoleError.h"
#include "foundation/QK_MemStream.h"

#include <catch2/catch.hpp>

#include <cstring>
#include <string>

namespace {
// A mesh with n unnamed shapes (ids 0..n-1, bottom to top).
void AddShapes(K_Mesh& mesh, int n) {
  for (int i = 0; i < n; ++i) AddShape(mesh, {});
}

std::string Order(const K_Mesh& mesh) { return mesh.ShapeOrderString().Buffer(); }
}  // namespace

TEST_CASE("shapes restack by one place, to an end, above or behind another", "[model][order]") {
  struct Case {
    const char* name;
    std::function<void(K_Mesh&)> op;
    const char* want;
  } cases[] = {
      {"lower", [](K_Mesh& m) { m.LowerShape(2, false); }, "0|2|1|3"},
      {"lower to bottom", [](K_Mesh& m) { m.LowerShape(2, true); }, "2|0|1|3"},
      {"lower the bottom", [](K_Mesh& m) { m.LowerShape(0, true); }, "0|1|2|3"},
      {"raise", [](K_Mesh& m) { m.RaiseShape(1, false); }, "0|2|1|3"},
      {"raise to top", [](K_Mesh& m) { m.RaiseShape(0, true); }, "1|2|3|0"},
      {"raise the top", [](K_Mesh& m) { m.RaiseShape(3, false); }, "0|1|2|3"},
      {"above a higher one", [](K_Mesh& m) { m.PlaceShapeAbove(0, 2); }, "1|2|0|3"},
      {"above a lower one", [](K_Mesh& m) { m.PlaceShapeAbove(3, 0); }, "0|3|1|2"},
      {"above itself", [](K_Mesh& m) { m.PlaceShapeAbove(1, 1); }, "0|2|1|3"},
      {"top above itself", [](K_Mesh& m) { m.PlaceShapeAbove(3, 3); }, "0|1|2|3"},
      {"behind a higher one", [](K_Mesh& m) { m.PlaceShapeBehind(0, 3); }, "1|2|0|3"},
      {"behind itself", [](K_Mesh& m) { m.PlaceShapeBehind(2, 2); }, "0|1|2|3"},
      {"delete", [](K_Mesh& m) { m.DeleteShape(1); }, "0|2|3"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    K_Mesh mesh;
    AddShapes(mesh, 4);
    mesh.SetAnimatedShapeOrder(true);
    const int32_t keys = mesh.fShapeOrder.CountKeys();
    c.op(mesh);
    CHECK(Order(mesh) == c.want);
    // The order is keyed only when it changed something.
    if (std::strcmp(c.want, "0|1|2|3") == 0) CHECK(mesh.fShapeOrder.CountKeys() == keys);
    CHECK(std::string(mesh.fShapeOrder.value.Buffer()) == c.want);
  }
  K_Mesh mesh;
  AddShapes(mesh, 2);
  std::vector<std::string> lines;
  const QK_ConsoleSink old = QK_SetConsoleSink([&](const char* t) { lines.emplace_back(t); });
  mesh.DeleteShape(2);
  mesh.PlaceShapeBehind(0, -1);
  QK_SetConsoleSink(old);
  CHECK(lines == std::vector<std::string>{"K_Mesh:DeleteShape - out of range",
                                          "K_Mesh:PlaceShapeBehind - out of range"});
  CHECK(Order(mesh) == "0|1");
}

TEST_CASE("shape ids are never reused; automatic names skip taken ones", "[model][order]") {
  K_Mesh mesh;
  AddShapes(mesh, 2);
  mesh.DeleteShape(1);
  AddShapes(mesh, 1);
  CHECK(Order(mesh) == "0|2");
  auto given = std::make_unique<K_Shape>(0);
  given->fShapeID = 9;
  mesh.AppendShape(std::move(given));
  AddShapes(mesh, 1);
  CHECK(Order(mesh) == "0|2|9|10");

  SetAutoNaming(true);
  K_Mesh named;
  AddShapes(named, 1);
  named.Shape(0)->fName = "S3";
  AddShapes(named, 1);
  named.Shape(1)->fName = "";
  AddShapes(named, 1);
  SetAutoNaming(false);
  CHECK(std::string(named.Shape(2)->fName.Buffer()) == "S4");
}

TEST_CASE("repeated shape names get numbers from the bottom up", "[model][order]") {
  K_Mesh mesh;
  AddShapes(mesh, 5);
  const char* names[] = {"A", "A 3", "A", "A", ""};
  for (int i = 0; i < 5; ++i) mesh.Shape(i)->fName = names[i];
  mesh.MakeShapeNamesUnique();
  const char* want[] = {"A", "A 3", "A 2", "A 4", ""};  // the top A's "A 3" is taken below it
  for (int i = 0; i < 5; ++i) CHECK(std::string(mesh.Shape(i)->fName.Buffer()) == want[i]);
}

TEST_CASE("the stored order applies with unknown, repeated and missing ids", "[model][order]") {
  struct Case {
    const char* stored;
    const char* want;
  } cases[] = {{"3|1", "3|1|0|2"}, {"5|x|2", "0|2|1|3"}, {"2||0", "2|0|1|3"},
               {"1|1|0", "1|0|2|3"}, {"", "0|1|2|3"}, {"3|2|1|0|4", "3|2|1|0"}};
  for (const Case& c : cases) {
    CAPTURE(c.stored);
    K_Mesh mesh;
    AddShapes(mesh, 4);
    mesh.SetAnimatedShapeOrder(true);
    mesh.fShapeOrder.SetValue(0, c.stored);
    mesh.fShapeOrder.SetCurFrame(0);
    mesh.ApplyShapeOrder();
    CHECK(Order(mesh) == c.want);
  }
}

TEST_CASE("a new shape enters every stored order; normalising completes them", "[model][order]") {
  K_Mesh mesh;
  AddShapes(mesh, 2);
  mesh.SetAnimatedShapeOrder(true);
  mesh.fShapeOrder.SetValue(10, "1|0");
  mesh.fShapeOrder.SetCurFrame(0);
  AddShapes(mesh, 1);
  // The current frame's key was stored before the insertion: the new id twice, the first counts.
  CHECK(std::string(mesh.fShapeOrder.GetValueByID(0)) == "0|1|2|2");
  CHECK(std::string(mesh.fShapeOrder.GetValueByID(1)) == "1|0|2");
  mesh.fShapeOrder.SetValue(20, "2|2|7");
  mesh.NormalizeStoredShapeOrders();
  CHECK(std::string(mesh.fShapeOrder.GetValueByID(2)) == "2|0|1");
  mesh.SetAnimatedShapeOrder(false);
  CHECK(mesh.fShapeOrder.CountKeys() == 1);
}

TEST_CASE("point groups are made from the selection and read with an id offset", "[model][groups]") {
  K_Mesh mesh;
  BuildMesh(mesh, {{0, 0}, {1, 0}, {2, 0}}, {});
  mesh.AddGroup("Arm");
  CHECK(mesh.CountGroups() == 0);  // nothing selected
  mesh.Point(0)->fSelected = mesh.Point(2)->fSelected = true;
  mesh.AddGroup("\"Arm\"");
  REQUIRE(mesh.CountGroups() == 1);
  CHECK(std::string(mesh.Group(0)->Name()) == "Arm");
  mesh.Point(0)->fSelected = false;
  mesh.AddGroup("Arm");  // replaces
  CHECK((mesh.CountGroups() == 1 && mesh.Group(0)->CountPoints() == 1));
  mesh.SelectNone();
  mesh.SelectGroup("\"Arm\"");
  CHECK_FALSE(mesh.Point(2)->fSelected);
  mesh.SelectGroup("Arm");
  CHECK(mesh.Point(2)->fSelected);

  K_PointGroup g;
  g.fName = "Leg";
  for (int32_t id : {0, 2}) g.AddPointID(id);
  QK_MemStream out;
  REQUIRE(out.OpenForWriting(0) == 0);
  out.fVersion = 54;
  g.WriteLegacy(out);
  const std::string text(out.Data(), out.Length());
  CHECK(text == "\"Leg\" 2\n\t0 2 \n");
  QK_MemStream in;
  in.OpenForReading(text.data(), static_cast<int32_t>(text.size()));
  K_PointGroup back;
  REQUIRE(back.ReadLegacy(in, 10));
  CHECK((back.PointIDAt(0) == 10 && back.PointIDAt(1) == 12));
  QK_MemStream cut;
  cut.OpenForReading(text.data(), static_cast<int32_t>(text.size() - 4));
  CHECK_FALSE(K_PointGroup().ReadLegacy(cut, 0));

  KivoDocWriter w;
  g.WriteJSON(w);
  KivoDocReader r;
  REQUIRE(r.Parse(w.Text(), w.Length(), nullptr));
  K_PointGroup j;
  REQUIRE(j.ReadJSON(r, 1));
  CHECK((std::string(j.Name()) == "Leg" && j.CountPoints() == 2 && j.PointIDAt(1) == 3));

  // An id past the owner's points is reported, not followed.
  back.fMesh = &mesh;
  std::vector<std::string> lines;
  const QK_ConsoleSink old = QK_SetConsoleSink([&](const char* t) { lines.emplace_back(t); });
  CHECK(back.Point(0) == nullptr);
  CHECK(back.Point(5) == nullptr);
  QK_SetConsoleSink(old);
  CHECK(lines == std::vector<std::string>{"K_Mesh:Point - out of range", "K_PointGroup:Point - out of range"});
  mesh.DeleteGroup("\"Arm\"");
  CHECK(mesh.CountGroups() == 0);
}
