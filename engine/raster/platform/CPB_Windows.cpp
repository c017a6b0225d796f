#include "engine/raster/platform/CPB_Windows.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "engine/raster/platform/CPB_Input.h"

#include "engine/raster/platform/CPB_Utilities.h"
#include "engine/raster/platform/SoftDC.h"

namespace {

int g_monitor;  // the one monitor's handle

// The screen positions of a window's client origin and outer top-left corner; false when they
// cannot be read, which is always here: no handle names a live window.
bool window_origins(void* window, CPB_Point* client, CPB_Point* outer) {
  (void)window;
  (void)client;
  (void)outer;
  return false;
}

// The checked form: false for a null window, otherwise true whatever the system answers.
bool checked(void* window) { return window != nullptr; }

void normalise(CPB_Rect* r) {
  const CPB_Rect c = *r;
  r->left = std::min(c.left, c.right);
  r->right = std::max(c.left, c.right);
  r->top = std::min(c.top, c.bottom);
  r->bottom = std::max(c.top, c.bottom);
}

// Converts a point by adding (sign +1) or subtracting the client origin or outer corner.
bool shift(void* window, CPB_Point* p, bool useClient, int sign) {
  CPB_Point client{}, outer{};
  if (!window || !p || !window_origins(window, &client, &outer)) return false;
  const CPB_Point& o = useClient ? client : outer;
  p->x += sign * o.x;
  p->y += sign * o.y;
  return true;
}

// Applies a point conversion to both corners of a rectangle, normalising when asked.
template <typename Convert>
void convert_rect(void* window, CPB_Rect* r, bool normalised, Convert convert) {
  CPB_Point client{}, outer{};
  if (!window || !r || !window_origins(window, &client, &outer)) return;
  CPB_Point a{r->left, r->top}, b{r->right, r->bottom};
  convert(window, &a);
  convert(window, &b);
  *r = CPB_Rect{a.x, a.y, b.x, b.y};
  if (normalised) normalise(r);
}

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

bool CPB_CenterWindow(void* window, void* over) {
  if (!window) return false;
  const auto outer_of = [](void* w, CPB_Rect* r) {
    CPB_GetWindowBounds(w, true, r);
    CPB_ClientToScreen(w, r);
  };
  CPB_Rect r{}, o{};
  outer_of(window, &r);
  const int32_t w = r.Width(), h = r.Height();
  int32_t left, top;
  if (over) {
    outer_of(over, &o);
    left = o.left + o.Width() / 2 - w / 2;
    top = o.top + o.Height() / 2 - h / 2;
  } else {
    CPB_GetScreenRect(&o);
    left = o.Width() / 2 - w / 2;
    top = o.Height() / 2 - h / 2;
  }
  const CPB_Rect to{left, top, left + w, top + h};
  return CPB_MoveWindow(window, &to);
}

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

bool CPB_HideWindow(void* window) { return checked(window); }
bool CPB_ShowWindow(void* window) { return checked(window); }
bool CPB_MaximizeWindow(void* window) { return checked(window); }
bool CPB_MinimizeWindow(void* window) { return checked(window); }
bool CPB_RestoreWindow(void* window) { return checked(window); }
bool CPB_EnableWindow(void* window) { return checked(window); }
bool CPB_DisableWindow(void* window) { return checked(window); }
bool CPB_SetTopmost(void* window) { return checked(window); }
bool CPB_ClearTopmost(void* window) { return checked(window); }
bool CPB_SetFocus(void* window) { return checked(window); }
bool CPB_SetForegroundWindow(void* window) { return checked(window); }
void* CPB_GetFocus() { return nullptr; }
void* CPB_GetForegroundWindow() { return nullptr; }

bool CPB_GetParent(void*, void** parent) {
  if (parent) *parent = nullptr;
  return true;
}

bool CPB_IsWindow(void*) { return false; }
bool CPB_IsWindowEnabled(void*) { return false; }
bool CPB_IsWindowVisible(void*) { return false; }
void* CPB_WindowFromPoint(const CPB_Point*) { return nullptr; }
void* CPB_GetWindowInstance(void*) { return nullptr; }
bool CPB_UpdateWindow(void*) { return false; }
bool CPB_InvalidateRect(void*, const CPB_Rect*) { return false; }
bool CPB_ValidateRect(void*, const CPB_Rect*) { return false; }
bool CPB_ValidateRect(void*) { return false; }
bool CPB_SetWindowText(void*, const char*) { return false; }

bool CPB_GetWindowText(void*, char* buffer, int32_t n) {
  if (buffer && n >= 0) buffer[0] = '\0';  // no window has a text to read
  return false;
}

bool CPB_CopyWindowText(void* source, void* target) {
  if (!source || !target) return false;
  char text[256] = {};
  return CPB_GetWindowText(source, text, 255) && CPB_SetWindowText(target, text);
}

bool CPB_SetWindowFont(void*, void*) { return false; }
bool CPB_SetWindowIcon(void*, void*) { return false; }
bool CPB_MoveWindow(void*, const CPB_Rect*) { return false; }
bool CPB_MoveWindowTo(void*, const CPB_Point*) { return false; }

bool CPB_SetClientSize(void* window, int32_t, int32_t) {
  // The frame's extent beyond the client area cannot be asked of a window that is not there.
  (void)window;
  return false;
}

bool CPB_GetFrameMargins(void* window, int32_t* left, int32_t* top, int32_t* right,
                         int32_t* bottom) {
  if (!window || !left || !top || !right || !bottom) return false;
  CPB_Rect client{}, outer{};
  if (!CPB_GetWindowBounds(window, false, &client) || !CPB_GetWindowBounds(window, true, &outer))
    return false;
  CPB_ClientToScreen(window, &client);
  CPB_ClientToScreen(window, &outer);
  *left = client.left - outer.left;
  *top = client.top - outer.top;
  *right = outer.right - client.right;
  *bottom = outer.bottom - client.bottom;
  return true;
}

bool CPB_GetClientBounds(void* window, CPB_Rect* out) {
  if (!window || !out) return false;
  return CPB_GetWindowBounds(window, false, out);
}

namespace {

bool begin_tracking(void* window, const CPB_Point* point) {
  if (!window) return false;
  CPB_Point at{};
  if (point)
    at = *point;
  else
    CPB_GetCursorPos(nullptr, &at);
  // The system's interactive loop would start here while the primary button is down; this
  // platform has neither the loop nor a button that is ever down.
  (void)CPB_IsMouseButtonDown(0);
  return true;
}

}  // namespace

bool CPB_BeginWindowDrag(void* window, const CPB_Point* point, CPB_Rect* out) {
  if (!begin_tracking(window, point)) return false;
  if (out) {
    CPB_GetWindowBounds(window, false, out);
    CPB_ClientToScreen(window, out);
  }
  return true;
}

bool CPB_BeginWindowResize(void* window, const CPB_Point* point) {
  return begin_tracking(window, point);
}

bool CPB_SetTimer(void*, uintptr_t, uint32_t, CPB_TimerCallback) { return false; }
bool CPB_KillTimer(void*, uintptr_t) { return false; }
bool CPB_Beep() { return false; }

std::u16string CPB_GetCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string line;
  // Arguments are NUL-separated UTF-8; this joins them and widens each byte sequence.
  for (size_t i = 0; i < raw.size();) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    uint32_t code = c;
    size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra && i + extra < raw.size()) {
      code = c & (0x3F >> extra);
      for (size_t k = 1; k <= extra; ++k) code = (code << 6) | (raw[i + k] & 0x3F);
    } else {
      extra = 0;
    }
    i += extra + 1;
    if (code == 0) {
      if (i < raw.size()) line += u' ';
    } else if (code >= 0x10000) {
      code -= 0x10000;
      line += static_cast<char16_t>(0xD800 + (code >> 10));
      line += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      line += static_cast<char16_t>(code);
    }
  }
  return line;
}

void CPB_ClientToScreen(void* window, CPB_Point* point) { shift(window, point, true, 1); }
void CPB_ScreenToClient(void* window, CPB_Point* point) { shift(window, point, true, -1); }
void CPB_ScreenToWindow(void* window, CPB_Point* point) { shift(window, point, false, -1); }
void CPB_WindowToScreen(void* window, CPB_Point* point) { shift(window, point, false, 1); }
void CPB_ClientToWindow(void* window, CPB_Point* point) {
  CPB_Point p = point ? *point : CPB_Point{};
  if (shift(window, &p, true, 1) && shift(window, &p, false, -1)) *point = p;
}
void CPB_WindowToClient(void* window, CPB_Point* point) {
  CPB_Point p = point ? *point : CPB_Point{};
  if (shift(window, &p, false, 1) && shift(window, &p, true, -1)) *point = p;
}

#define CPB_RECT_FORM(name, normalised)                                        \
  void name(void* window, CPB_Rect* rect) {                                    \
    convert_rect(window, rect, normalised,                                     \
                 [](void* w, CPB_Point* p) { name(w, p); });                   \
  }
CPB_RECT_FORM(CPB_ClientToScreen, true)
CPB_RECT_FORM(CPB_ScreenToClient, true)
CPB_RECT_FORM(CPB_ClientToWindow, false)
CPB_RECT_FORM(CPB_ScreenToWindow, false)
CPB_RECT_FORM(CPB_WindowToScreen, false)
CPB_RECT_FORM(CPB_WindowToClient, false)
#undef CPB_RECT_FORM

bool CPB_GetWorkArea(CPB_Rect* out) { return CPB_GetScreenRect(out); }

int32_t CPB_GetProcessorCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n ? static_cast<int32_t>(n) : 1;
}

float CPB_GetDisplayScale() { return 1.0f; }

bool CPB_StretchBlt(SoftDC* target, const SoftDC* source, const CPB_Rect* targetRect,
                    const CPB_Rect* sourceRect) {
  if (!targetRect || !sourceRect) return false;
  return CPB_StretchBlt(target, targetRect->left, targetRect->top, targetRect->Width(),
                        targetRect->Height(), source, sourceRect->left, sourceRect->top,
                        sourceRect->Width(), sourceRect->Height());
}

bool CPB_StretchBltSelf(SoftDC* context, const CPB_Rect* targetRect, const CPB_Rect* sourceRect) {
  if (!context || !context->pixels.pixels || !targetRect || !sourceRect) return false;
  // A snapshot of the pixels keeps overlapping rectangles from reading what they just wrote.
  const CPB_PixelBuffer& px = context->pixels;
  std::vector<uint8_t> copy(px.pixels, px.pixels + static_cast<size_t>(px.rowBytes) * px.height);
  SoftDC snapshot = *context;
  snapshot.pixels.pixels = copy.data();
  snapshot.pixels.topRow = copy.data() + (px.topRow - px.pixels);
  return CPB_StretchBlt(context, &snapshot, targetRect, sourceRect);
}
