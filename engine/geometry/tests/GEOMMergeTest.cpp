#include <catch2/catch.hpp>
#include <string>
#include <vector>

#include "base/BMemBlock.h"
#include "engine/geometry/BMaterialClassic.h"
#include "engine/geometry/GEOMMerge.h"
#include "engine/geometry/tests/GeomFixtures.h"

namespace {

// A triangle mesh with one material (bound to object) and its element in the named group.
GeomPtr piece(float x, const char* material, BMaterialClassic* object, const char* group) {
  GeomPtr g = new_geom();
  add_vertex(*g, x, 0, 0);
  add_vertex(*g, x + 1, 0, 0);
  add_vertex(*g, x, 1, 0);
  const int m = g->FindOrAddMaterial(material);
  g->SetMaterialObject(m, object);
  add_element(*g, kGEOM_Face2, {0, 1, 2}, {group}, 0, static_cast<uint16_t>(m));
  return g;
}

std::vector<std::string> material_names(GEOM& g) {
  std::vector<std::string> out;
  for (int64_t m = 0; m < g.NumMaterials(); ++m) out.push_back(g.Material(m)->name.String());
  return out;
}

struct Merged {
  GEOM* geom = nullptr;
  VERTEX* vertexExtras = nullptr;
  VERTEX* elementExtras = nullptr;
  ~Merged() {
    GEOM_Delete(geom);
    BMemBlockDispose(vertexExtras);
    BMemBlockDispose(elementExtras);
  }
};

}  // namespace

TEST_CASE("merging binds materials by engine material and renames clashes", "[geometry]") {
  BMaterialClassic skin, cloth1, cloth2, cloth3;
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, BMaterialClassic*>> materials;
    int keepNames;
    std::vector<std::string> expected;
    std::vector<uint16_t> elementMaterials;
  };
  const Case cases[] = {
      {"one binding", {{"skin", &skin}, {"Skin", &skin}}, 0, {"skin"}, {0, 0}},
      {"unbound ones are one", {{"a", nullptr}, {"b", nullptr}}, 0, {"a"}, {0, 0}},
      {"equal names numbered",
       {{"cloth", &cloth1}, {"cloth", &cloth2}, {"cloth", &cloth3}},
       0,
       {"cloth", "cloth:0", "cloth:1"},
       {0, 1, 2}},
      {"names kept", {{"cloth", &cloth1}, {"cloth", &cloth2}}, 1, {"cloth", "cloth"}, {0, 1}},
  };
  for (const Case& c : cases) {
    INFO(c.what);
    std::vector<GeomPtr> parts;
    std::vector<GEOM*> inputs;
    for (size_t i = 0; i < c.materials.size(); ++i) {
      parts.push_back(piece(2.0f * i, c.materials[i].first, c.materials[i].second, "hip"));
      inputs.push_back(parts.back().get());
    }
    Merged m;
    REQUIRE(GEOM_Merge(static_cast<int32_t>(inputs.size()), inputs.data(), &m.geom, nullptr,
                       nullptr, nullptr, nullptr, 1, c.keepNames) == 0);
    // Each input also carries the "Preview" material of a built mesh? Only the named one here.
    CHECK(material_names(*m.geom) == c.expected);
    for (size_t e = 0; e < c.elementMaterials.size(); ++e)
      CHECK(+m.geom->Element(e)->material == c.elementMaterials[e]);
  }

  SECTION("a material asking for it takes the number itself") {
    cloth1.SetFlags(0x800);
    GeomPtr a = piece(0, "cloth", &cloth1, "g"), b = piece(2, "cloth", &cloth2, "g"),
            d = piece(4, "cloth", &cloth3, "g");
    GEOM* inputs[3] = {a.get(), b.get(), d.get()};
    Merged m;
    REQUIRE(GEOM_Merge(3, inputs, &m.geom, nullptr, nullptr, nullptr, nullptr, 1, 0) == 0);
    const auto names = material_names(*m.geom);
    CHECK(names[0] == "cloth:0");
    CHECK(names[1] == "cloth");
    CHECK(names[2] == "cloth:1");  // still unique after the first took its number
  }
}

TEST_CASE("merging groups, texture coordinates, normals and extras", "[geometry]") {
  GeomPtr a = piece(0, "m", nullptr, "hip"), b = piece(2, "m", nullptr, "hip");
  add_element(*a, kGEOM_Face2, {0, 1, 2}, {"hip"}, kGEOM_ElemDeleted);
  GEOM* inputs[2] = {a.get(), b.get()};

  SECTION("group names per input, or shared") {
    for (int keep : {0, 1}) {
      INFO(keep);
      Merged m;
      REQUIRE(GEOM_Merge(2, inputs, &m.geom, nullptr, nullptr, nullptr, nullptr, keep, 0) == 0);
      CHECK(a->numbElems == 1);  // the input lost its deleted element
      REQUIRE(m.geom->numbElems == 2);
      const char* first = keep ? "hip" : "hip:l0";
      const char* second = keep ? "hip" : "hip:l1";
      CHECK(GEOM_ElementInGroup(m.geom, first, 0));
      CHECK(GEOM_ElementInGroup(m.geom, second, 1));
      CHECK(GEOM_ElementInGroup(m.geom, first, 1) == (keep != 0));
    }
  }
  SECTION("texture coordinates made for inputs without them, default normals") {
    Merged m;
    REQUIRE(GEOM_Merge(2, inputs, &m.geom, nullptr, nullptr, nullptr, nullptr, 1, 1) == 0);
    GEOM& g = *m.geom;
    REQUIRE(g.texGeom);
    CHECK(g.texGeom->numTVerts == 2);
    CHECK(g.texGeom->tVerts[1].u == 0);
    // The final check drops ranges that repeat a texture vertex; what is left names its input's.
    for (int32_t e = 0; e < 2; ++e) {
      const HvoTextureElement& t = g.texGeom->tElems[e];
      for (int32_t c = 0; c < t.count; ++c) CHECK(g.texGeom->tSets[t.start + c] == e);
    }
    CHECK(g.numbVNormals == 1);
    for (int c = 0; c < 6; ++c) CHECK(g.normalSets[c] == 0);
    CHECK(corners_of(g, 1) == std::vector<int32_t>{3, 4, 5});
    CHECK(g.verts[3].x == 2);
  }
  SECTION("extras travel with vertices and elements, dropped elements drop theirs") {
    GeomPtr bad = piece(4, "m", nullptr, "hip");
    add_element(*bad, kGEOM_Face2, {0, 0, 1});  // repeats a vertex: removed by the checks
    add_element(*bad, kGEOM_Face2, {2, 1, 0});
    GEOM* three[3] = {a.get(), b.get(), bad.get()};
    std::vector<VERTEX> va(3, VERTEX(1)), vb(3, VERTEX(2)), vc(3, VERTEX(3));
    std::vector<VERTEX> ea = {VERTEX(10)}, eb = {VERTEX(20)},
                        ec = {VERTEX(30), VERTEX(31), VERTEX(32)};
    VERTEX* vx[3] = {va.data(), vb.data(), vc.data()};
    VERTEX* ex[3] = {ea.data(), eb.data(), ec.data()};
    Merged m;
    REQUIRE(GEOM_Merge(3, three, &m.geom, vx, &m.vertexExtras, ex, &m.elementExtras, 1, 1) == 0);
    REQUIRE(m.geom->numbElems == 4);
    REQUIRE(BMemBlockCount(m.elementExtras) == 4);
    CHECK(m.elementExtras[2].x == 30);
    CHECK(m.elementExtras[3].x == 32);
    REQUIRE(BMemBlockCount(m.vertexExtras) == 9);
    CHECK(m.vertexExtras[4].x == 2);
    CHECK(m.vertexExtras[8].x == 3);
  }
  SECTION("argument errors") {
    GEOM* out = reinterpret_cast<GEOM*>(1);
    CHECK(GEOM_Merge(2, inputs, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1) == -1);
    CHECK(GEOM_Merge(0, inputs, &out, nullptr, nullptr, nullptr, nullptr, 1, 1) == -2);
    CHECK(out == nullptr);
    GEOM* withNull[2] = {a.get(), nullptr};
    CHECK(GEOM_Merge(2, withNull, &out, nullptr, nullptr, nullptr, nullptr, 1, 1) == -2);
  }
}
