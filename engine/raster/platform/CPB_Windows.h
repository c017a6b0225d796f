// The window and screen layer, answering as a system without a display: one screen of depth
// 32, and no windows (every window operation fails).
#pragma once

#include <cstdint>

#include "engine/raster/common/CPB_PixelBuffer.h"

// Bits per pixel of the screen.
int32_t CPB_GetScreenDepth();
// The window's client (or, with whole, frame) rectangle; false: there are no windows.
bool CPB_GetWindowBounds(void* window, bool whole, CPB_Rect* out);
