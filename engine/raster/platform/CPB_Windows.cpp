#include "engine/raster/platform/CPB_Windows.h"

#include <algorithm>

#include "engine/raster/platform/CPB_Utilities.h"
#include "engine/raster/platform/SoftDC.h"

namespace {

int g_monitor;  // the one monitor's handle

}  // namespace

int32_t CPB_GetScreenDepth() { return 32; }

int32_t CPB_GetScreenChannelBits(int32_t* red, int32_t* green, int32_t* blue) {
  const int32_t depth = CPB_GetScreenDepth();
  if (red) *red = 8;
  if (green) *green = 8;
  if (blue) *blue = 8;
  return depth;
}

int32_t CPB_GetOSFamily() { return 1; }

bool CPB_GetScreenRect(CPB_Rect* out) {
  if (!out) return false;
  *out = CPB_Rect{0, 0, kCPB_ScreenWidth, kCPB_ScreenHeight};
  return true;
}

bool CPB_GetVirtualScreenRect(CPB_Rect* out) { return CPB_GetScreenRect(out); }

void* CPB_MonitorForWindow(void*) { return nullptr; }

void CPB_FitRectToMonitor(void* monitor, CPB_Rect* rect, uint32_t flags) {
  CPB_Rect area;
  if (!rect || monitor != &g_monitor || !CPB_GetScreenRect(&area)) return;
  const int32_t w = rect->Width(), h = rect->Height();
  if (flags & 1) {
    rect->left = area.left + (area.Width() - w) / 2;
    rect->top = area.top + (area.Height() - h) / 2;
  } else {
    rect->left = std::max(area.left, std::min(area.right - w, rect->left));
    rect->top = std::max(area.top, std::min(area.bottom - h, rect->top));
  }
  rect->right = rect->left + w;
  rect->bottom = rect->top + h;
}

void CPB_FitRectToNearestMonitor(CPB_Rect* rect, uint32_t flags) {
  CPB_FitRectToMonitor(&g_monitor, rect, flags);
}

bool CPB_KeepRectOnScreen(CPB_Rect* rect, const CPB_Point*) {
  if (!rect) return false;
  CPB_FitRectToMonitor(&g_monitor, rect, 2);
  return true;
}

bool CPB_GetWindowBounds(void* window, bool, CPB_Rect* out) {
  if (!out) return false;
  if (!window) return CPB_GetScreenRect(out);
  *out = CPB_Rect{0, 0, 0, 0};
  return false;
}

bool CPB_CenterWindow(void*, void*) { return false; }

bool CPB_BlitPixelBuffer(SoftDC* context, const CPB_PixelBuffer* buffer, const CPB_Rect* target,
                         const CPB_Rect* source) {
  if (!context || !buffer || !target || !source || !buffer->pixels || buffer->depth < 8)
    return false;
  const CPB_Rect bounds{0, 0, buffer->width, buffer->height};
  CPB_Rect from = *source, to = *target;
  if (!CPB_ClipRectPair(&bounds, &bounds, &from, &to)) return true;
  CPB_BitmapInfoHeader header{};
  header.biSize = 40;
  header.biWidth = buffer->rowBytes / (buffer->depth / 8);
  header.biHeight = buffer->topDown ? -buffer->height : buffer->height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<uint16_t>(buffer->depth);
  // Bottom-up rows are handed over counted from the bottom; top-down ones from the top.
  const int32_t sy = buffer->topDown ? from.top : buffer->height - from.bottom;
  return CPB_StretchDIBits(context, to.left, to.top, to.Width(), to.Height(), from.left, sy,
                           from.Width(), from.Height(), buffer->pixels, &header) != kCPB_GdiError;
}
