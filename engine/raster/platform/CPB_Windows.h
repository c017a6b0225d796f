// The window and screen layer, answering as a system without a display: one monitor, the
// primary screen, 1920 × 1080 at depth 32, and no windows (every window question fails).
#pragma once

#include <cstdint>

#include "engine/raster/common/CPB_PixelBuffer.h"

struct SoftDC;

constexpr int32_t kCPB_ScreenWidth = 1920, kCPB_ScreenHeight = 1080;

// Bits per pixel of the screen.
int32_t CPB_GetScreenDepth();
// 8, 8, 8 and the depth; a 16-bit screen would be probed for its channel widths.
int32_t CPB_GetScreenChannelBits(int32_t* red, int32_t* green, int32_t* blue);
// 1: the NT family.
int32_t CPB_GetOSFamily();
bool CPB_GetScreenRect(CPB_Rect* out);
bool CPB_GetVirtualScreenRect(CPB_Rect* out);
// The one monitor; null when asked for a window (there are none).
void* CPB_MonitorForWindow(void* window);
// Centres (flags bit 1) or clamps the rectangle into the monitor's area (bit 2: the work area,
// here the whole screen), keeping its size; a null monitor leaves it unchanged.
void CPB_FitRectToMonitor(void* monitor, CPB_Rect* rect, uint32_t flags);
void CPB_FitRectToNearestMonitor(CPB_Rect* rect, uint32_t flags);
bool CPB_KeepRectOnScreen(CPB_Rect* rect, const CPB_Point* point);
// A null window gives the screen; a window's rectangle cannot be read: (0, 0, 0, 0), false.
bool CPB_GetWindowBounds(void* window, bool whole, CPB_Rect* out);
bool CPB_CenterWindow(void* window, void* over);
// Stretches the source rectangle of the buffer into the target rectangle of the context, both
// clipped in proportion to the buffer's bounds. False only for a null context or buffer, or a
// depth the context cannot take.
bool CPB_BlitPixelBuffer(SoftDC* context, const CPB_PixelBuffer* buffer, const CPB_Rect* target,
                         const CPB_Rect* source);
