#include "engine/geometry/BMaterialClassic.h"

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

std::atomic<bool> gCopyPlacement{false};

}  // namespace

BMaterialClassic::~BMaterialClassic() {
  for (char** name : {&TextureMapFileName, &AmbientMapFileName, &ReflectionMapFileName,
                      &TransparencyMapFileName, &BumpMapFileName, &SpecularMapFileName})
    SetMapName(name, nullptr);
  for (TMapUVInfo** p :
       {&DiffusePlacement, &BumpPlacement, &ReflectionPlacement, &TransparencyPlacement})
    SetPlacement(p, nullptr);
}

void BMaterialClassic::SetMapName(char** slot, const char* text) {
  if (!slot)
    return;
  char* copy = nullptr;
  if (text) {
    const size_t n = std::strlen(text);
    copy = new (std::nothrow) char[n + 1];
    if (!copy)
      return;
    std::memcpy(copy, text, n + 1);
  }
  delete[] *slot;
  *slot = copy;
}

void BMaterialClassic::SetPlacement(TMapUVInfo** slot, const TMapUVInfo* source) {
  if (!slot)
    return;
  TMapUVInfo* copy = source ? new (std::nothrow) TMapUVInfo(*source) : nullptr;
  if (source && !copy)
    return;
  delete *slot;
  *slot = copy;
}

void GEOM_SetCopyTexturePlacement(bool on) {
  gCopyPlacement = on;
}

bool GEOM_GetCopyTexturePlacement() {
  return gCopyPlacement;
}

void GEOM_CopyMaterialAttributes(BMaterialClassic* target, const BMaterialClassic* source,
                                 void (*callback)(BMaterialClassic*, const BMaterialClassic*)) {
  if (!target || !source || target == source)
    return;
  target->SetName(source->Name().String());
  target->SetExternalName(source->ExternalName().String());
  std::memcpy(target->KdColor, source->KdColor, sizeof target->KdColor);
  std::memcpy(target->KsColor, source->KsColor, sizeof target->KsColor);
  std::memcpy(target->KaColor, source->KaColor, sizeof target->KaColor);
  std::memcpy(target->SilhouetteColor, source->SilhouetteColor, sizeof target->SilhouetteColor);
  std::memcpy(target->TextureColor, source->TextureColor, sizeof target->TextureColor);
  std::memcpy(target->ReflectionColor, source->ReflectionColor, sizeof target->ReflectionColor);
  std::memcpy(target->ReflectionTintColor, source->ReflectionTintColor,
              sizeof target->ReflectionTintColor);
  target->Ns = source->Ns;
  target->BumpStrength = source->BumpStrength;
  target->ReflectionStrength = source->ReflectionStrength;
  target->TMin = source->TMin;
  target->TMax = source->TMax;
  target->TExpo = source->TExpo;
  target->flags = source->flags;
  char* const* from[6] = {&source->TextureMapFileName, &source->AmbientMapFileName,
                          &source->ReflectionMapFileName, &source->TransparencyMapFileName,
                          &source->BumpMapFileName, &source->SpecularMapFileName};
  char** to[6] = {&target->TextureMapFileName, &target->AmbientMapFileName,
                  &target->ReflectionMapFileName, &target->TransparencyMapFileName,
                  &target->BumpMapFileName, &target->SpecularMapFileName};
  for (int i = 0; i < 6; ++i)
    if (*from[i])
      BMaterialClassic::SetMapName(to[i], *from[i]);
  target->TextureIndex = source->TextureIndex;
  target->AmbientTextureIndex = source->AmbientTextureIndex;
  target->ReflectionIndex = source->ReflectionIndex;
  target->TransparencyIndex = source->TransparencyIndex;
  target->BumpIndex = source->BumpIndex;
  target->SpecularIndex = source->SpecularIndex;
  target->NormaMapIndex = source->NormaMapIndex;
  target->NormaMapType = source->NormaMapType;
  if (callback)
    callback(target, source);
  target->changed = true;
  if (gCopyPlacement) {
    BMaterialClassic::SetPlacement(&target->DiffusePlacement, source->DiffusePlacement);
    BMaterialClassic::SetPlacement(&target->BumpPlacement, source->BumpPlacement);
    BMaterialClassic::SetPlacement(&target->ReflectionPlacement, source->ReflectionPlacement);
    BMaterialClassic::SetPlacement(&target->TransparencyPlacement,
                                   source->TransparencyPlacement);
  }
}
