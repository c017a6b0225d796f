#include "engine/raster/platform/CPB_Windows.h"

int32_t CPB_GetScreenDepth() { return 32; }

bool CPB_GetWindowBounds(void*, bool, CPB_Rect* out) {
  if (out) *out = CPB_Rect{0, 0, 0, 0};
  return false;
}
