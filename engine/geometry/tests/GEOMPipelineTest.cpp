// The export road: a mesh cut into parts, merged back, welded, split into triangles, written as
// OBJ and read again (and by assimp when it is installed).
#include <algorithm>
#include <catch2/catch.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/geometry/BMaterialClassic.h"
#include "engine/geometry/GEOMMerge.h"
#include "engine/geometry/GEOMWeld.h"
#include "engine/geometry/tests/GeomFixtures.h"

namespace {

// A unit box whose six faces each have their own four vertices, three faces per material.
std::string separate_faces_box() {
  const int faces[6][4][3] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}};
  std::string text = "g box\n";
  for (const auto& f : faces)
    for (const auto& v : f)
      text += "v " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " +
              std::to_string(v[2]) + "\n";
  for (int i = 0; i < 6; ++i) {
    text += std::string("usemtl ") + (i < 3 ? "skin" : "Skin") + "\nf";
    for (int k = 1; k <= 4; ++k) text += " " + std::to_string(4 * i + k);
    text += "\n";
  }
  return text;
}

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

}  // namespace

TEST_CASE("parts merge back, weld, split into triangles and write as OBJ", "[geometry]") {
  GeomPtr whole = parse_obj_text(separate_faces_box(), "parts.obj");
  REQUIRE(whole);
  BMaterialClassic engineMaterial;
  GeomPtr a(whole->ExtractMaterial("skin", true)), b(whole->ExtractMaterial("Skin", true));
  REQUIRE(a);
  REQUIRE(b);
  for (GEOM* part : {a.get(), b.get()})
    for (int64_t m = 0; m < part->NumMaterials(); ++m) part->SetMaterialObject(m, &engineMaterial);
  GEOM* inputs[2] = {a.get(), b.get()};
  GEOM* merged = nullptr;
  REQUIRE(GEOM_Merge(2, inputs, &merged, nullptr, nullptr, nullptr, nullptr, 1, 0) == 0);
  GeomPtr g(merged);
  CHECK(g->NumMaterials() == 1);  // one engine material, one merged material
  CHECK(g->numbVerts == 24);
  std::vector<int32_t> remap(24);
  REQUIRE(GEOM_WeldVertices(g.get(), nullptr, nullptr, remap.data()) == 0);
  std::vector<int32_t> targets(remap);
  std::sort(targets.begin(), targets.end());
  const size_t predicted =
      static_cast<size_t>(std::unique(targets.begin(), targets.end()) - targets.begin());
  CHECK(predicted == 8);
  REQUIRE(g->SplitPolygons(3, nullptr));
  GEOM_PurgeDeletedElements(g.get());
  g->RemoveUnused(true, true, nullptr);
  CHECK(g->numbElems == 12);
  CHECK(g->numbVerts == static_cast<int32_t>(predicted));

  const std::string path = std::string(KIVO_TEST_BINARY_DIR) + "/merged.obj";
  REQUIRE(GEOM_WriteOBJ(path.c_str(), g.get()));
  GeomPtr back(GEOM_ReadGeometryFile(path.c_str(), nullptr, nullptr));
  REQUIRE(back);
  CHECK(back->numbVerts == 8);
  CHECK(back->numbElems == 12);
  for (int32_t e = 0; e < back->numbElems; ++e) CHECK(+back->Element(e)->count == 3);

  if (run("command -v assimp").find("assimp") == std::string::npos) return;
  // assimp reads it as twelve triangles.
  const std::string info = run("assimp info '" + path + "'");
  INFO(info);
  const size_t at = info.find("Faces:");
  REQUIRE(at != std::string::npos);
  CHECK(std::stoi(info.substr(at + 6)) == 12);
}
