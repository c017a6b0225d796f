#pragma once
// QK_WindowSystem: the toolkit's one door to the windowing system, one object per process. A
// backend (the desktop one, or the headless one of the tests) implements it and installs itself;
// the toolkit asks it for native windows, presents composed pictures through it, waits for events
// and reads the clock.

#include "foundation/QK_Point.h"
#include "foundation/QK_String.h"

#include <cstdint>

class QK_Wnd;
struct QK_PixelBuffer;

class QK_WindowSystem {
 public:
  virtual ~QK_WindowSystem() = default;

  // --- native windows, one per QK_Wnd shown; false when none could be made
  virtual bool OpenWindow(QK_Wnd* window) = 0;
  virtual void CloseWindow(QK_Wnd* window) = 0;
  virtual void ShowWindow(QK_Wnd* window, bool show) = 0;
  virtual void MoveWindow(QK_Wnd* window, QK_Point topLeft) = 0;
  virtual void SetWindowTitle(QK_Wnd* window, const char* title) = 0;
  // Puts the window's composed picture (at its backing scale) on the screen.
  virtual void Present(QK_Wnd* window, const QK_PixelBuffer& picture) = 0;
  // The integer backing scale of the monitor showing the window.
  virtual int32_t BackingScale(QK_Wnd* window) = 0;

  // --- events and time
  // Waits until an event is delivered, Wake is called or the time-out (ms; < 0 for none) passes;
  // true when something was delivered or woke it.
  virtual bool WaitEvents(int32_t timeoutMs) = 0;
  // Ends a wait; callable from any thread.
  virtual void Wake() = 0;
  // A monotonic clock in milliseconds.
  virtual int64_t NowMs() = 0;

  // --- the rest of the desktop
  virtual QK_String ClipboardText() = 0;
  virtual void SetClipboardText(const char* text) = 0;
  virtual void Beep() = 0;
};

// The installed window system, or null (windows then compose in memory only). Not owned.
QK_WindowSystem* QK_GetWindowSystem();
// Installs a window system (null removes it); answers the one installed before.
QK_WindowSystem* QK_SetWindowSystem(QK_WindowSystem* system);
