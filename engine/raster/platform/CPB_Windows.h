// The window and screen layer, answering as a system without a display: one monitor, the
// primary screen, 1920 × 1080 at depth 32, and no windows (every window question fails).
#pragma once

#include <cstdint>
#include <string>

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

// ---- Windows. The checked operations answer false for a null window and true otherwise,
// doing nothing (no window here can be shown, moved or focused). The rest answer as for a
// handle that names no live window: false, null or an empty text.
bool CPB_HideWindow(void* window);
bool CPB_ShowWindow(void* window);
bool CPB_MaximizeWindow(void* window);
bool CPB_MinimizeWindow(void* window);
bool CPB_RestoreWindow(void* window);
bool CPB_EnableWindow(void* window);
bool CPB_DisableWindow(void* window);
bool CPB_SetTopmost(void* window);
bool CPB_ClearTopmost(void* window);
bool CPB_SetFocus(void* window);
bool CPB_SetForegroundWindow(void* window);
void* CPB_GetFocus();
void* CPB_GetForegroundWindow();
// Stores the parent (null: top-level) and answers true.
bool CPB_GetParent(void* window, void** parent);
bool CPB_IsWindow(void* window);
bool CPB_IsWindowEnabled(void* window);
bool CPB_IsWindowVisible(void* window);
void* CPB_WindowFromPoint(const CPB_Point* point);
void* CPB_GetWindowInstance(void* window);
bool CPB_UpdateWindow(void* window);
bool CPB_InvalidateRect(void* window, const CPB_Rect* rect);
bool CPB_ValidateRect(void* window, const CPB_Rect* rect);
bool CPB_ValidateRect(void* window);
bool CPB_SetWindowText(void* window, const char* text);
// Reads at most min(length, n) characters and a terminator into buffer (n + 1 bytes); when
// nothing is read the buffer becomes empty and the answer is false.
bool CPB_GetWindowText(void* window, char* buffer, int32_t n);
bool CPB_CopyWindowText(void* source, void* target);
bool CPB_SetWindowFont(void* window, void* font);
bool CPB_SetWindowIcon(void* window, void* icon);
bool CPB_MoveWindow(void* window, const CPB_Rect* rect);
bool CPB_MoveWindowTo(void* window, const CPB_Point* point);
bool CPB_SetClientSize(void* window, int32_t width, int32_t height);
bool CPB_GetFrameMargins(void* window, int32_t* left, int32_t* top, int32_t* right,
                         int32_t* bottom);
bool CPB_GetClientBounds(void* window, CPB_Rect* out);
// Without a system move or resize loop (and with the primary button never down) these only
// report the window's client area in screen coordinates; false for a null window.
bool CPB_BeginWindowDrag(void* window, const CPB_Point* point, CPB_Rect* out);
bool CPB_BeginWindowResize(void* window, const CPB_Point* point);
using CPB_TimerCallback = void (*)(void* window, uint32_t message, uintptr_t id, uint32_t time);
bool CPB_SetTimer(void* window, uintptr_t id, uint32_t period, CPB_TimerCallback callback);
bool CPB_KillTimer(void* window, uintptr_t id);
// There is no sound device: false.
bool CPB_Beep();
// The process's arguments joined by spaces.
std::u16string CPB_GetCommandLine();

// ---- Coordinate conversions; nothing changes when the window, the point or the rectangle is
// null, or when the window's position cannot be read (always, here). The client-screen rectangle
// forms store normalised rectangles, the others the converted corners as they are.
void CPB_ClientToScreen(void* window, CPB_Point* point);
void CPB_ClientToScreen(void* window, CPB_Rect* rect);
void CPB_ScreenToClient(void* window, CPB_Point* point);
void CPB_ScreenToClient(void* window, CPB_Rect* rect);
void CPB_ClientToWindow(void* window, CPB_Point* point);
void CPB_ClientToWindow(void* window, CPB_Rect* rect);
void CPB_ScreenToWindow(void* window, CPB_Point* point);
void CPB_ScreenToWindow(void* window, CPB_Rect* rect);
void CPB_WindowToScreen(void* window, CPB_Point* point);
void CPB_WindowToScreen(void* window, CPB_Rect* rect);
void CPB_WindowToClient(void* window, CPB_Point* point);
void CPB_WindowToClient(void* window, CPB_Rect* rect);

// ---- Screen and system.
// The primary monitor's work area: the whole screen, there being no task bars.
bool CPB_GetWorkArea(CPB_Rect* out);
int32_t CPB_GetProcessorCount();
float CPB_GetDisplayScale();

// ---- Device-context copies: plain copies, stretching as needed.
bool CPB_StretchBlt(SoftDC* target, const SoftDC* source, const CPB_Rect* targetRect,
                    const CPB_Rect* sourceRect);
// Within one context; overlapping rectangles copy the source as it was before the call.
bool CPB_StretchBltSelf(SoftDC* context, const CPB_Rect* targetRect, const CPB_Rect* sourceRect);
