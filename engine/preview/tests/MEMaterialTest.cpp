#include "engine/preview/MEMaterial.h"

#include <catch2/catch.hpp>

#include <cstring>
#include <string>

#include "engine/geometry/GEOM.h"

namespace {

int gCallbacks = 0;

}  // namespace

TEST_CASE("a mesh's material entry binds an MEMaterial by name without owning it", "[engine]") {
  MEMaterial skin;
  skin.SetFlags(kBMaterialMergeFirst);
  GEOM* g = GEOM_Create();
  REQUIRE(g);
  const int i = g->FindOrAddMaterial("skin");
  g->SetMaterialObject(i, &skin);
  REQUIRE(g->Material(i)->material == &skin);
  CHECK((g->Material(i)->material->Flags() & kBMaterialMergeFirst) != 0);
  GEOM* copy = GEOM_Duplicate(g, 2);
  REQUIRE(copy);
  CHECK(copy->Material(i)->material == &skin);
  GEOM_Delete(copy);
  GEOM_Delete(g);
  CHECK(skin.Flags() == kBMaterialMergeFirst);  // still alive: the meshes did not own it
}

TEST_CASE("classic material attributes are copied, map names only where present",
          "[engine]") {
  MEMaterial source, target;
  source.SetName("Skin");
  source.SetExternalName("skin:1");
  source.KdColor[1] = 0.25f;
  source.ReflectionTintColor[2] = 0.5f;
  source.Ns = 40;
  source.TExpo = 2;
  source.flags = 0x801;
  BMaterialClassic::SetMapName(&source.TextureMapFileName, "skin.png");
  source.BumpIndex = 3;
  source.NormaMapType = 2;
  const TMapUVInfo placement{0.5f, 0, 2, 2, 90};
  BMaterialClassic::SetPlacement(&source.DiffusePlacement, &placement);
  BMaterialClassic::SetMapName(&target.BumpMapFileName, "keep.png");
  const TMapUVInfo own{0, 0, 1, 1, 0};
  BMaterialClassic::SetPlacement(&target.DiffusePlacement, &own);

  gCallbacks = 0;
  GEOM_SetCopyTexturePlacement(false);
  GEOM_CopyMaterialAttributes(&target, &source,
                              [](BMaterialClassic*, const BMaterialClassic*) { ++gCallbacks; });
  CHECK(gCallbacks == 1);
  CHECK(target.Name() == "Skin");
  CHECK(target.ExternalName() == "skin:1");
  CHECK(target.KdColor[1] == 0.25f);
  CHECK(target.ReflectionTintColor[2] == 0.5f);
  CHECK(target.Ns == 40);
  CHECK(target.TExpo == 2);
  CHECK(target.flags == 0x801u);
  REQUIRE(target.TextureMapFileName);
  CHECK(std::string(target.TextureMapFileName) == "skin.png");
  CHECK(target.TextureMapFileName != source.TextureMapFileName);  // a copy
  REQUIRE(target.BumpMapFileName);
  CHECK(std::string(target.BumpMapFileName) == "keep.png");
  CHECK(target.BumpIndex == 3);
  CHECK(target.NormaMapType == 2);
  CHECK(target.changed);
  CHECK(target.DiffusePlacement->uScale == 1);  // the switch is off

  GEOM_SetCopyTexturePlacement(true);
  GEOM_CopyMaterialAttributes(&target, &source, nullptr);
  GEOM_SetCopyTexturePlacement(false);
  REQUIRE(target.DiffusePlacement);
  CHECK(target.DiffusePlacement != source.DiffusePlacement);
  CHECK(target.DiffusePlacement->rotation == 90);
  CHECK(target.BumpPlacement == nullptr);
  GEOM_CopyMaterialAttributes(nullptr, &source, nullptr);
  GEOM_CopyMaterialAttributes(&target, nullptr, nullptr);
}
