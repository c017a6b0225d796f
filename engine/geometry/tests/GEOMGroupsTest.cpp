#include "engine/geometry/GEOMEdit.h"

#include <catch2/catch.hpp>

#include <vector>

#include "base/BHashMaps.h"
#include "engine/geometry/tests/GeomFixtures.h"

namespace {

// Eight vertices, three triangles: 0 in "a", 1 in "a" and "b", 2 in no group; materials m0, m1.
GeomPtr three_triangles() {
  GeomPtr g = new_geom();
  for (int i = 0; i < 8; ++i) add_vertex(*g, static_cast<float>(i), 0, 0);
  g->FindOrAddMaterial("m0");
  g->FindOrAddMaterial("m1");
  add_element(*g, kGEOM_Face, {0, 1, 2}, {"a"}, 0, 0);
  add_element(*g, kGEOM_Face, {2, 3, 4}, {"a", "b"}, 0, 1);
  add_element(*g, kGEOM_Face, {5, 6, 7}, {}, 0, 1);
  return g;
}

}  // namespace

TEST_CASE("group membership follows materials, other groups and single elements",
          "[engine]") {
  GeomPtr g = three_triangles();
  g->AddMaterialElementsToGroup("m1", "a");
  CHECK(GEOM_ElementInGroup(g.get(), "a", 2));
  GEOM_RemoveMaterialElementsFromGroup(g.get(), "m0", "a");
  CHECK_FALSE(GEOM_ElementInGroup(g.get(), "a", 0));
  GEOM_AddGroupToGroup(g.get(), "b", "missing");  // absent target: nothing
  GEOM_AddElementToGroup(g.get(), "c", 0, nullptr);
  GEOM_AddGroupToGroup(g.get(), "c", "b");
  CHECK(GEOM_ElementInGroup(g.get(), "b", 0));
  GEOM_RemoveGroupFromGroup(g.get(), "c", "b");
  CHECK_FALSE(GEOM_ElementInGroup(g.get(), "b", 0));
  BString stored;
  GEOM_AddAllElementsToGroup(g.get(), "all", &stored);
  for (int32_t e = 0; e < 3; ++e)
    CHECK(GEOM_ElementInGroup(g.get(), "all", e));
  g->ClearGroupMembership("all");
  CHECK_FALSE(GEOM_ElementInGroup(g.get(), "all", 1));
  CHECK(g->FindGroupName("all") >= 0);  // the name stays
  int32_t word = 0;
  const uint32_t mask = GEOM_FindGroupBit(g.get(), "b", &word);
  CHECK(GEOM_GroupUsesVertex(g.get(), 3, mask, word));
  CHECK_FALSE(GEOM_GroupUsesVertex(g.get(), 6, mask, word));
  g->AssignMaterialToGroup("m0", "b");
  CHECK(+g->Element(1)->material == 0);
  GEOM_SetGroupSmoothing(g.get(), 4, "b");
  CHECK(+g->Element(1)->smoothGroup == 4);
  CHECK(+g->Element(0)->smoothGroup == 0);
  g->PurgeGroupNames();
  CHECK(g->FindGroupName("all") == -1);
  CHECK(g->FindGroupName("b") >= 0);
}

TEST_CASE("group membership marks, validation and purging of deleted elements", "[engine]") {
  GeomPtr g = three_triangles();
  GEOM_MarkElementDeleted(g.get(), 2);
  GEOM_MarkGroupMembership(g.get());
  CHECK(+g->Element(0)->flags == 0);
  CHECK(+g->Element(1)->flags == kGEOM_ElemManyGroups);
  CHECK(+g->Element(2)->flags == kGEOM_ElemDeleted);
  g->Element(2)->flags = 0;
  GEOM_MarkGroupMembership(g.get());
  CHECK(+g->Element(2)->flags == kGEOM_ElemNoGroup);

  // Repeated vertex, a vertex beyond the mesh, a closing corner equal to the first, a material
  // beyond the list.
  add_element(*g, kGEOM_Face, {4, 4, 5});
  add_element(*g, kGEOM_Face, {1, 2, 3});
  g->sets[g->Element(4)->start + 1] = 9;
  add_element(*g, kGEOM_Face, {3, 4, 3}, {}, 0, 3);
  GEOM_ValidateElements(g.get());
  CHECK(+g->Element(3)->flags & kGEOM_ElemDeleted);
  CHECK(+g->Element(4)->flags & kGEOM_ElemDeleted);
  CHECK_FALSE(+g->Element(5)->flags & kGEOM_ElemDeleted);
  CHECK(+g->Element(5)->material == 0);
  int32_t most = 0;
  CHECK(GEOM_MaxElementCorners(g.get(), &most) == 0);
  CHECK(most == 3);
  CHECK(GEOM_MaxElementCorners(g.get(), nullptr) == -1);

  // Purging keeps the others with their element normals and texture ranges; orphaned corners
  // point at vertex 0.
  GeomPtr p = three_triangles();
  REQUIRE(p->AllocateTexture());
  p->texGeom->numTElems = 0;
  for (int32_t e = 0; e < 3; ++e) {
    const HvoTextureElement te{e * 10, e + 1};
    geom::append(p->texGeom->tElems, &te, 1);
    ++p->texGeom->numTElems;
    p->elemNormals[e] = VERTEX(static_cast<float>(e), 0, 0);
  }
  GEOM_MarkElementDeleted(p.get(), 1);
  GEOM_PurgeDeletedElements(p.get());
  REQUIRE(p->numbElems == 2);
  CHECK(corners_of(*p, 1) == std::vector<int32_t>{5, 6, 7});
  CHECK(p->elemNormals[1].x == 2);
  CHECK(p->texGeom->numTElems == 2);
  CHECK(p->texGeom->tElems[1].start == 20);
  CHECK(std::vector<int32_t>(p->sets + 3, p->sets + 6) == std::vector<int32_t>{0, 0, 0});

  // Texture ranges that do not match the elements are dropped.
  p->texGeom->numTElems = 1;
  GEOM_ValidateElements(p.get());
  CHECK(p->texGeom == nullptr);

  GEOM_DeleteGroupElements(g.get(), "missing");
  CHECK(g->numbElems == 4);  // the purge still ran: the two marked elements went
  GEOM_DeleteGroupElements(g.get(), "a");
  CHECK(g->numbElems == 2);
  BBitArray used;
  g->MarkUsedVertices(&used);
  CHECK(used.GetBitCount() == 8);
  CHECK(used.GetBit(6));
  CHECK_FALSE(used.GetBit(1));  // its corners now name vertex 0
}

TEST_CASE("state bits of a mesh", "[engine]") {
  GeomPtr g = new_geom();
  CHECK_FALSE(GEOM_IsShared(g.get()));
  GEOM_SetShared(g.get(), 1);
  CHECK(GEOM_IsShared(g.get()));
  GEOM_SetShared(g.get(), 0);
  CHECK_FALSE(GEOM_IsShared(g.get()));
  GEOM_MarkNormalsDirty(g.get());
  CHECK(g->NormalsDirty() == 1);
  GEOM_ClearNormalsDirty(g.get());
  CHECK(g->NormalsDirty() == 0);
  CHECK_FALSE(GEOM_IsShared(nullptr));
  GEOM_SetShared(nullptr, 1);
}
