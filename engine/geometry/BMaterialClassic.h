// The classic attributes of an engine material: what the geometry layer binds, copies and tests
// of the preview engine's MEMaterial (engine/preview/), which derives from this record. The
// attribute names are those the SDK's HvoMaterial exposes.
#pragma once

#include <cstdint>

#include "base/BString.h"

// A texture map's placement on the surface.
struct TMapUVInfo {
  float uOffset = 0, vOffset = 0;
  float uScale = 1, vScale = 1;
  float rotation = 0;  // degrees
};

class BMaterialClassic {
 public:
  BMaterialClassic() = default;
  BMaterialClassic(const BMaterialClassic&) = delete;
  BMaterialClassic& operator=(const BMaterialClassic&) = delete;
  virtual ~BMaterialClassic();

  virtual void SetName(const char* text) { fName = text; }
  virtual void SetExternalName(const char* text) { fExternalName = text; }
  const BString& Name() const { return fName; }
  const BString& ExternalName() const { return fExternalName; }
  uint32_t Flags() const { return flags; }
  void SetFlags(uint32_t f) { flags = f; }
  // Replaces a map file name by a copy of text (null clears it).
  static void SetMapName(char** slot, const char* text);
  // Replaces a placement record by a copy of source (null removes it).
  static void SetPlacement(TMapUVInfo** slot, const TMapUVInfo* source);

  float KdColor[4] = {1, 1, 1, 1};
  float KsColor[4] = {0, 0, 0, 1};
  float KaColor[4] = {0, 0, 0, 1};
  float SilhouetteColor[4] = {0, 0, 0, 1};
  float TextureColor[4] = {1, 1, 1, 1};
  float ReflectionColor[4] = {1, 1, 1, 1};
  float ReflectionTintColor[4] = {1, 1, 1, 1};  // the colour stored after ReflectionColor
  float Ns = 0, BumpStrength = 0, ReflectionStrength = 0, TMin = 0, TMax = 0, TExpo = 0;
  uint32_t flags = 0;
  // Owned zero-terminated texts, or null.
  char* TextureMapFileName = nullptr;
  char* AmbientMapFileName = nullptr;
  char* ReflectionMapFileName = nullptr;
  char* TransparencyMapFileName = nullptr;
  char* BumpMapFileName = nullptr;
  char* SpecularMapFileName = nullptr;
  int32_t TextureIndex = -1, AmbientTextureIndex = -1, ReflectionIndex = -1,
          TransparencyIndex = -1, BumpIndex = -1, NormaMapIndex = -1, SpecularIndex = -1,
          NormaMapType = 0;
  bool changed = false;
  // Owned, optional: diffuse, bump, reflection and transparency map placements.
  TMapUVInfo* DiffusePlacement = nullptr;
  TMapUVInfo* BumpPlacement = nullptr;
  TMapUVInfo* ReflectionPlacement = nullptr;
  TMapUVInfo* TransparencyPlacement = nullptr;

 private:
  BString fName;
  BString fExternalName;
};

// Flag bit the geometry merge tests on a binding (its meaning belongs to the preview engine).
constexpr uint32_t kBMaterialMergeFirst = 0x800;

// Copies the classic attributes from source to target (names through the target's setters; map
// names only where the source has one), runs callback, marks target changed and, while the
// process-wide switch is on, replaces target's placement records by copies of source's. Nothing
// when either is null.
void GEOM_CopyMaterialAttributes(BMaterialClassic* target, const BMaterialClassic* source,
                                 void (*callback)(BMaterialClassic* target,
                                                  const BMaterialClassic* source));
// The switch for copying placement records (off at start).
void GEOM_SetCopyTexturePlacement(bool on);
bool GEOM_GetCopyTexturePlacement();
