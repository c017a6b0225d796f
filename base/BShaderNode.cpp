#include "base/BShaderNode.h"

#include "base/BLibraryModule.h"

void BSetShaderNodeTypeName(char (&field)[32], const char* text) {
  BCopyTextField(field, sizeof field, text);
}
