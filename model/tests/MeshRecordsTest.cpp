// Mesh records: both formats round-trip, reads merge, and damaged blocks fail cleanly.

#include "model/K_PointGroup.h"
#include "model/tests/MeshTestSupport.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"
#include "foundation/QK_FileStream.h"
#include "foundation/QK_MemStream.h"

#include <catch2/catch.hpp>

#include <random>
#include <string>

namespace {
// A small drawing with every kind of part: two curves, a filled and an outline shape, a group,
// and an animated shape order.
void Drawing(K_Mesh& mesh) {
  BuildMesh(mesh, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 2}, {3, 2}}, {{{0, 1, 2, 3}, true}, {{4, 5}}});
  K_Shape* fill = AddShape(mesh, {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
  fill->fName = "Body";
  K_Shape* line = AddShape(mesh, {{1, 0}});
  line->fHasFill = false;
  line->fHasOutline = true;
  mesh.Point(4)->fSelected = mesh.Point(5)->fSelected = true;
  mesh.AddGroup("Tail");
  mesh.SetAnimatedShapeOrder(true);
  mesh.fShapeOrder.SetValue(12, "1|0");
}

std::string WriteLegacy(K_Mesh& mesh, int32_t version) {
  QK_MemStream out;
  REQUIRE(out.OpenForWriting(0) == 0);
  out.fVersion = version;
  mesh.WriteLegacy(out);
  return std::string(out.Data(), out.Length());
}

bool ReadLegacy(K_Mesh& mesh, const std::string& text, int32_t version, std::string* error = nullptr) {
  QK_MemStream in;
  in.OpenForReading(text.data(), static_cast<int32_t>(text.size()));
  in.fVersion = version;
  const bool ok = mesh.ReadLegacy(in);
  if (error) *error = in.fErrorText.Buffer();
  return ok;
}

std::string WriteJSON(K_Mesh& mesh, bool pretty, const char* path = nullptr) {
  KivoDocWriter w(path, SourceRootSet(), pretty);
  mesh.WriteJSON(w);
  return std::string(w.Text(), w.Length());
}

bool ReadJSON(K_Mesh& mesh, const std::string& text, const char* path = nullptr) {
  KivoDocReader r(SourceRootSet(), path);
  REQUIRE(r.Parse(text.c_str(), text.size(), nullptr));
  return mesh.ReadJSON(r);
}

void CheckCounts(const K_Mesh& m, int32_t points, int32_t curves, int32_t shapes, int32_t groups) {
  CHECK(m.CountPoints() == points);
  CHECK(m.CountCurves() == curves);
  CHECK(m.CountShapes() == shapes);
  CHECK(m.CountGroups() == groups);
}
}  // namespace

TEST_CASE("mesh legacy blocks round-trip byte for byte", "[model][records]") {
  for (int32_t version : {37, 46, 54}) {
    CAPTURE(version);
    K_Mesh mesh;
    Drawing(mesh);
    const std::string text = WriteLegacy(mesh, version);
    CHECK((text.find("next_shape_id") != std::string::npos) == (version > 46));
    K_Mesh back;
    REQUIRE(ReadLegacy(back, text, version));
    CheckCounts(back, 6, 2, 2, 1);
    CHECK(WriteLegacy(back, version) == text);
    if (version > 46) {
      CHECK(back.fAnimatedShapeOrder);
      CHECK(back.fShapeOrder.CountKeys() == 2);
      CHECK(back.fNextShapeID == 2);
    }
  }
}

TEST_CASE("mesh JSON round-trips compact and pretty", "[model][records]") {
  for (bool pretty : {false, true}) {
    K_Mesh mesh;
    Drawing(mesh);
    const std::string text = WriteJSON(mesh, pretty);
    K_Mesh back;
    REQUIRE(ReadJSON(back, text));
    CheckCounts(back, 6, 2, 2, 1);
    CHECK(WriteJSON(back, pretty) == text);
  }
  K_Mesh empty;
  REQUIRE(ReadJSON(empty, "{}"));
  CheckCounts(empty, 0, 0, 0, 0);
  CHECK(empty.fNextShapeID == 0);
}

TEST_CASE("reading into a mesh with points merges behind them", "[model][records]") {
  K_Mesh source;
  Drawing(source);
  const std::string legacy = WriteLegacy(source, 54);
  const std::string json = WriteJSON(source, false);
  for (bool useJSON : {false, true}) {
    CAPTURE(useJSON);
    K_Mesh mesh;
    BuildMesh(mesh, {{9, 9}, {8, 8}}, {{{0, 1}}});
    AddShape(mesh, {{0, 0}})->fHasFill = false;
    mesh.fCurveInterpretation = CURVE_INTERP_LEGACY;
    REQUIRE((useJSON ? ReadJSON(mesh, json) : ReadLegacy(mesh, legacy, 54)));
    CheckCounts(mesh, 8, 3, 3, 1);
    CHECK(mesh.fCurveInterpretation == CURVE_INTERP_LEGACY);
    CHECK(mesh.Curve(1)->PointIndexAt(0) == 2);
    int32_t c = -1, s = -1;
    mesh.Shape(2)->GetEdge(0, &c, &s);
    CHECK(c == 2);
    CHECK(mesh.Group(0)->PointIDAt(0) == 6);
    // The incoming shapes took fresh ids; every id is distinct.
    CHECK(mesh.Shape(1)->fShapeID != mesh.Shape(0)->fShapeID);
    CHECK(mesh.Shape(2)->fShapeID == mesh.fNextShapeID - 1);
  }
}

TEST_CASE("damaged legacy blocks fail with their message and leave the mesh as it was", "[model][records]") {
  K_Mesh source;
  Drawing(source);
  const std::string text = WriteLegacy(source, 54);
  struct Case {
    const char* name;
    std::string data;
    const char* message;
  } cases[] = {
      {"unknown keyword", "[\ncurves 0\nbogus 1\n]\n", "Unknown keyword: bogus at line 3"},
      {"bracket with more", "[ ]x ]", "Unknown keyword: ]x at line 1"},
      {"not a count", "[\npoints x\n]", "Read error at line 2"},
      {"negative count", "[ curves -3 ]", "Read error at line 1"},
      {"huge count, no records", "[ points 2000000000 ]", "Read error"},
      {"no closing bracket", "[ curves 0", "Read error"},
      {"curve naming a missing point", "[ curves 1 ]", ""},
  };
  // A curve record with a point id no point carries.
  const size_t curves = text.find("curves");
  const size_t next = text.find("next_shape_id");
  std::string badCurve = "[\npoints 0\n" + text.substr(curves, next - curves) + "]\n";
  cases[6].data = badCurve;
  for (const Case& c : cases) {
    CAPTURE(c.name);
    K_Mesh mesh;
    BuildMesh(mesh, {{9, 9}, {8, 8}}, {{{0, 1}}});
    std::string error;
    CHECK_FALSE(ReadLegacy(mesh, c.data, 54, &error));
    CHECK(error.rfind(c.message, 0) == 0);
    CHECK_FALSE(error.empty());
    CheckCounts(mesh, 2, 1, 0, 0);
  }
  // Every cut of a real block fails and keeps the mesh whole.
  for (size_t cut = 1; cut + 3 < text.size(); cut += 97) {
    K_Mesh mesh;
    BuildMesh(mesh, {{9, 9}, {8, 8}}, {{{0, 1}}});
    CHECK_FALSE(ReadLegacy(mesh, text.substr(0, cut), 54));
    CheckCounts(mesh, 2, 1, 0, 0);
  }
  // Random byte damage: every read either succeeds or leaves the mesh whole.
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    std::string damaged = text;
    for (int hits = 0; hits < 3; ++hits)
      damaged[random() % damaged.size()] = "0123456789 -[]#x\n\""[random() % 17];
    K_Mesh mesh;
    BuildMesh(mesh, {{9, 9}, {8, 8}}, {{{0, 1}}});
    if (!ReadLegacy(mesh, damaged, 54)) CheckCounts(mesh, 2, 1, 0, 0);
  }
  K_Mesh commented;
  REQUIRE(ReadLegacy(commented, "[ # points 5 and so on\ncurves 0 ]", 54));
}

TEST_CASE("damaged JSON meshes throw or fail and leave the mesh as it was", "[model][records]") {
  const char* bad[] = {R"({"points": [{"position": 3}]})", R"({"curves": 5})",
                       R"({"shapes": [{"style": {}, "edges": {"curve": ["x"], "segment": [0], "flag": [0]}}]})"};
  for (const char* text : bad) {
    CAPTURE(text);
    K_Mesh mesh;
    BuildMesh(mesh, {{9, 9}, {8, 8}}, {{{0, 1}}});
    CHECK_THROWS(ReadJSON(mesh, text));
    CheckCounts(mesh, 2, 1, 0, 0);
  }
  K_Mesh source;
  Drawing(source);
  std::string json = WriteJSON(source, false);
  // Hide the points: the curves name points that are not there.
  json.replace(json.find("\"points\""), 8, "\"hidden_points\"");
  K_Mesh mesh;
  CHECK_FALSE(ReadJSON(mesh, json));
  CheckCounts(mesh, 0, 0, 0, 0);
}

TEST_CASE("writing to a file drops shapes that paint nothing; memory keeps them", "[model][records]") {
  K_Mesh mesh;
  Drawing(mesh);
  mesh.Shape(1)->fHasOutline = false;
  WriteLegacy(mesh, 54);
  WriteJSON(mesh, false);
  CHECK(mesh.CountShapes() == 2);
  const std::string path = std::string(KIVO_TEST_BINARY_DIR) + "/mesh.txt";
  {
    QK_FileStream file;
    REQUIRE(file.Open(path.c_str(), "w") == 0);
    file.fVersion = 54;
    mesh.WriteLegacy(file);
  }
  CHECK(mesh.CountShapes() == 1);
  QK_FileStream file;
  REQUIRE(file.Open(path.c_str(), "rb") == 0);
  file.fVersion = 54;
  K_Mesh back;
  back.fCurveInterpretation = CURVE_INTERP_V7;
  REQUIRE(back.ReadLegacy(file));
  CheckCounts(back, 6, 2, 1, 1);
  CHECK(back.fCurveInterpretation == mesh.fCurveInterpretation);
}
