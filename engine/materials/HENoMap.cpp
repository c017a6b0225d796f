#include "engine/materials/HENoMap.h"

#include <cstring>

bool HEIsNoMapName(const char* text) {
  if (!text || !*text)
    return true;
  if (strcmp(text, ":") == 0 || strcmp(text, ":NO_MAP") == 0 || strcmp(text, "NO_MAP") == 0)
    return true;
  return text[0] == ':' && (text[1] == '"' || (text[1] == ' ' && text[2] == '"'));
}
