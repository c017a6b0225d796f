#include "engine/geometry/GEOM.h"

#include <catch2/catch.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "base/BMemBlock.h"
#include "engine/geometry/BMaterialClassic.h"
#include "engine/geometry/GEOMEdit.h"
#include "engine/geometry/tests/GeomFixtures.h"


using Catch::Detail::Approx;

TEST_CASE("a new mesh rounds its group bits and holds the default normal", "[engine]") {
  struct Case {
    int32_t bits, groups, elementSize;
  };
  for (const Case& c : {Case{0, 32, 23}, Case{1, 32, 23}, Case{32, 32, 23}, Case{33, 64, 27}}) {
    GeomPtr g = new_geom(c.bits);
    CHECK(g->maxNumGroups == c.groups);
    CHECK(g->ElementSize() == c.elementSize);
    CHECK(g->NumGroupNames() == c.groups);
    CHECK(g->numbVNormals == 1);
    CHECK(g->normals[0] == VERTEX(0, 0, 1));
    CHECK(g->texGeom == nullptr);
    CHECK(g->NumMaterials() == 0);
  }
}

TEST_CASE("group names are found exactly and the 33rd widens every element", "[engine]") {
  GeomPtr g = new_geom();
  for (int i = 0; i < 3; ++i) add_vertex(*g, static_cast<float>(i), 0, 0);
  int32_t word = -1;
  BString stored;
  const uint32_t arm = g->AddGroupName(" left\tarm ", &word, &stored);
  CHECK(arm == 1u);
  CHECK(word == 0);
  CHECK(stored.IsEmpty());  // added, not found
  CHECK(BString(g->GroupName(0)) == "leftarm");
  CHECK(g->AddGroupName("leftarm", &word, &stored) == arm);
  CHECK(stored == "leftarm");
  CHECK(g->FindGroupName("LeftArm") == -1);
  CHECK(g->FindGroupName("") == -1);
  CHECK(GEOM_FindGroupBit(g.get(), "LEFTARM", &word) == 0);
  CHECK(word == 0);

  // Elements made before the growth keep their head and group word; the new word is zero.
  const int32_t e = add_element(*g, kGEOM_Face, {0, 1, 2}, {"leftarm"}, 0, 7);
  g->Element(e)->smoothGroup = 5;
  for (int i = 1; i < 32; ++i)
    g->AddGroupName(("g" + std::to_string(i)).c_str(), &word, nullptr);
  CHECK(g->maxNumGroups == 32);
  const uint32_t mask = g->AddGroupName("thirtythird", &word, nullptr);
  CHECK(g->maxNumGroups == 64);
  CHECK(g->ElementSize() == 27);
  CHECK(mask == 1u);
  CHECK(word == 1);
  const HvoElement* el = g->Element(e);
  CHECK(+el->count == 3);
  CHECK(+el->material == 7);
  CHECK(+el->smoothGroup == 5);
  CHECK(GEOM_ElementGroups(el, 0) == 1u);
  CHECK(GEOM_ElementGroups(el, 1) == 0u);
  CHECK(GEOM_FindGroupBit(g.get(), "thirtythird", &word) == 1u);
  CHECK(word == 1);
}

TEST_CASE("materials are found, added, purged and copied by name", "[engine]") {
  GeomPtr g = new_geom();
  CHECK(g->FindOrAddMaterial("Preview") == 0);
  CHECK(g->FindOrAddMaterial("Preview") == 0);
  CHECK(g->NumMaterials() == 1);
  g->FindOrAddMaterial("skin");
  g->FindOrAddMaterial("hair");
  for (int i = 0; i < 3; ++i) add_vertex(*g, static_cast<float>(i), 1, 0);
  add_element(*g, kGEOM_Face, {0, 1, 2}, {}, 0, 2);
  add_element(*g, kGEOM_Face, {2, 1, 0}, {}, 0, 2);
  BMaterialClassic bound;
  g->SetMaterialObject(2, &bound);
  g->PurgeMaterials();
  REQUIRE(g->NumMaterials() == 1);
  CHECK(g->Material(0)->name == "hair");
  CHECK(g->Material(0)->material == &bound);
  CHECK(+g->Element(0)->material == 0);
  CHECK(+g->Element(1)->material == 0);
  CHECK(g->Material(1) == nullptr);

  // A clone keeps the names, never the bindings.
  GeomPtr clone(g->Clone());
  REQUIRE(clone);
  CHECK(clone->Material(0)->name == "hair");
  CHECK(clone->Material(0)->material == nullptr);
  CHECK(corners_of(*clone, 1) == std::vector<int32_t>{2, 1, 0});

  // CopyFrom: bindings only with flag 2, state flags (without bit 1) only with flag 1.
  g->flags = kGEOM_NotCopied | kGEOM_Shared;
  GeomPtr copy = new_geom();
  REQUIRE(copy->CopyFrom(g.get(), 0) == copy.get());
  CHECK(copy->Material(0)->material == nullptr);
  CHECK(+copy->flags == 0);
  REQUIRE(copy->CopyFrom(g.get(), 3) == copy.get());
  CHECK(copy->Material(0)->material == &bound);
  CHECK(+copy->flags == kGEOM_Shared);
  CHECK(copy->numbElems == 2);
  CHECK(corners_of(*copy, 0) == std::vector<int32_t>{0, 1, 2});
}

TEST_CASE("sizing for direct filling creates the texture record when asked", "[engine]") {
  GeomPtr g = new_geom();
  REQUIRE(g->ReallocateMemory(4, 8, 16, 1, 16, 0) == 0);
  REQUIRE(g->texGeom);
  CHECK(g->texGeom->numTVerts == 8);
  CHECK(g->texGeom->numTSets == 16);
  CHECK(g->texGeom->numTElems == 4);
  CHECK(BMemBlockCount(g->texGeom->tElems) == 4);
  CHECK(BMemBlockCount(g->elems) == 4);
  CHECK(BMemBlockCount(g->sets) == 16);
  // Clear keeps the record but empties it.
  g->Clear();
  CHECK(g->numbElems == 0);
  REQUIRE(g->texGeom);
  CHECK(g->texGeom->numTVerts == 0);
  CHECK(g->numbVNormals == 1);
}

TEST_CASE("elements are appended, bridged and dropped with what they use", "[engine]") {
  GeomPtr g = new_geom();
  for (int i = 0; i < 3; ++i) add_vertex(*g, static_cast<float>(i), 0, 0);
  const int32_t tri[3] = {0, 1, 2};
  REQUIRE(GEOM_AddPolygon(g.get(), tri, 3, nullptr, 0, kGEOM_Face, nullptr, 0, nullptr, 0) == 1);
  CHECK(+g->Element(0)->start == 0);
  CHECK(+g->Element(0)->count == 3);
  CHECK(g->numbSets == 3);
  CHECK((g->normalSets[0] | g->normalSets[1] | g->normalSets[2]) == 0);
  CHECK(g->elemNormals[0] == VERTEX(0, 0, 1));
  CHECK(g->NormalsDirty() == 1);

  // With a texture record, an element without texture corners gets an empty range.
  REQUIRE(g->AllocateTexture());
  const int32_t tex[3] = {0, 0, 0};
  GEOM_AddPolygon(g.get(), tri, 3, tex, 3, kGEOM_Face, nullptr, 0, nullptr, 0);
  GEOM_AddPolygon(g.get(), tri, 3, nullptr, 0, kGEOM_Face, nullptr, 0, nullptr, 0);
  REQUIRE(g->texGeom->numTElems == 3);  // the first element got an empty range too
  CHECK(g->texGeom->tElems[0].count == 0);
  CHECK(g->texGeom->tElems[1].start == 0);
  CHECK(g->texGeom->tElems[1].count == 3);
  CHECK(g->texGeom->tElems[2].start == 3);
  CHECK(g->texGeom->tElems[2].count == 0);
}

TEST_CASE("bridging rings makes a tube of quads", "[engine]") {
  GeomPtr g = new_geom();
  std::vector<int32_t> a, b, c;
  for (int i = 0; i < 8; ++i) {
    a.push_back(add_vertex(*g, static_cast<float>(i), 0, 0));
    b.push_back(add_vertex(*g, static_cast<float>(i), 0, 1));
  }
  for (int i = 0; i < 6; ++i) c.push_back(add_vertex(*g, static_cast<float>(i), 0, 2));
  add_element(*g, kGEOM_Face, a);
  add_element(*g, kGEOM_Face, b);
  add_element(*g, kGEOM_Face, c);
  GEOM_BridgePolygons(g.get(), 0, 2);
  REQUIRE(g->numbElems == 3 + 8);  // 8 and 6 corners: no quads
  CHECK(corners_of(*g, 3) == std::vector<int32_t>{a[0], b[0], b[1], a[1]});
  CHECK(corners_of(*g, 10) == std::vector<int32_t>{a[7], b[7], b[0], a[0]});
}

TEST_CASE("unused vertices go and the map tells where the rest went", "[engine]") {
  GeomPtr g = new_geom();
  for (int i = 0; i < 8; ++i) add_vertex(*g, static_cast<float>(i), 0, 0);
  add_element(*g, kGEOM_Face, {2, 5, 7});
  BArray<int32_t> map;
  CHECK(g->RemoveUnused(true, true, &map));
  CHECK(g->numbVerts == 3);
  CHECK(corners_of(*g, 0) == std::vector<int32_t>{0, 1, 2});
  CHECK(g->verts[2].x == 7);
  std::vector<int32_t> got;
  for (int64_t i = 0; i < map.GetCount(); ++i) got.push_back(map[i]);
  CHECK(got == std::vector<int32_t>{-1, -1, 0, -1, -1, 1, -1, 2});
  CHECK_FALSE(g->RemoveUnused(true, true, nullptr));

  // Normals nothing uses go, but the default normal stays first.
  const VERTEX extra[2] = {{1, 0, 0}, {0, 1, 0}};
  geom::append(g->normals, extra, 2);
  g->numbVNormals = 3;
  for (int c = 0; c < 3; ++c)
    g->normalSets[c] = 2;
  CHECK(g->RemoveUnused(false, false, nullptr));
  REQUIRE(g->numbVNormals == 2);
  CHECK(g->normals[0] == VERTEX(0, 0, 1));
  CHECK(g->normals[1] == VERTEX(0, 1, 0));
  CHECK(g->normalSets[2] == 1);
}

TEST_CASE("moving, scaling and normalising the size", "[engine]") {
  GeomPtr g = new_geom();
  add_vertex(*g, 0, 0, 0);
  add_vertex(*g, 4, 2, 2);
  add_vertex(*g, 0.1f, 0.3f, 0.7f);
  const VERTEX odd = g->verts[2];
  GEOM_Scale(g.get(), 1.0f);
  CHECK(std::memcmp(&g->verts[2], &odd, sizeof odd) == 0);
  GEOM_NormalizeSize(g.get());
  CHECK(g->verts[0].x == Approx(-0.375f));
  CHECK(g->verts[0].y == Approx(-0.1875f));
  CHECK(g->verts[1].x == Approx(0.375f));
  CHECK(g->verts[1].z == Approx(0.1875f));
  GeomPtr single = new_geom();
  add_vertex(*single, 3, 4, 5);
  GEOM_NormalizeSize(single.get());
  CHECK(single->verts[0] == VERTEX(3, 4, 5));
  GEOM_Center(g.get());
  GEOM_Translate(g.get(), 1, 0, 0);
  CHECK(g->verts[0].x == Approx(0.625f));
}

TEST_CASE("extracting a group keeps only the vertices it uses", "[engine]") {
  GeomPtr g = new_geom();
  for (int i = 0; i < 100; ++i) add_vertex(*g, static_cast<float>(i), 0, 0);
  add_element(*g, kGEOM_Face, {10, 20, 30}, {"part"});
  add_element(*g, kGEOM_Face, {20, 30, 40}, {"part", "other"});
  add_element(*g, kGEOM_Face, {50, 60, 70}, {"other"});
  CHECK(g->ExtractGroup("missing", true) == nullptr);
  GeomPtr part(g->ExtractGroup("part", true));
  REQUIRE(part);
  CHECK(part->numbElems == 2);
  REQUIRE(part->numbVerts == 4);
  CHECK(std::vector<int32_t>(part->vertMap, part->vertMap + 4) ==
        std::vector<int32_t>{10, 20, 30, 40});
  CHECK(corners_of(*part, 1) == std::vector<int32_t>{1, 2, 3});
  CHECK(part->verts[3].x == 40);
  CHECK(GEOM_ElementInGroup(part.get(), "other", 1));
  CHECK_FALSE(GEOM_ElementInGroup(part.get(), "other", 0));
  GeomPtr plain(g->ExtractGroup("part", false));
  REQUIRE(plain);
  CHECK(plain->FindGroupName("part") == -1);
}
