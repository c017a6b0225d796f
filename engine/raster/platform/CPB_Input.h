// The platform layer's input helpers. The engine runs without windows or a message queue here:
// every key and button reads as up, the queue is empty, and the cursor is a position the layer
// keeps. Window messages of the platform's numbering still translate into CPB_Event records.
#pragma once

#include <cstdint>

#include "engine/raster/platform/CPB_Platform.h"

// Virtual keys.
enum : int32_t {
  kCPB_KeyShift = 0x10,
  kCPB_KeyControl = 0x11,
  kCPB_KeyAlt = 0x12,
  kCPB_KeyCapsLock = 0x14,
  kCPB_KeyEscape = 0x1B,
  kCPB_KeyNumLock = 0x90,
  kCPB_KeyScrollLock = 0x91,
};

struct CPB_Message {
  CPB_Window window;
  uint32_t message;
  uintptr_t wordParam;
  intptr_t longParam;
};

struct CPB_Event {
  CPB_Window window;
  int32_t kind;  // 0 when the message has none
  int32_t x, y;  // client position, mouse kinds only
  int32_t charCode;
  int32_t keyCode;
  uint8_t shift, control, alt, capsLock, command;  // command always equals control
  uint8_t repeat;
  uint8_t variant;
  uint8_t doubleClick;
  int32_t commandId, notifyCode;
};

// ---- Key and button state
bool CPB_IsKeyDown(int32_t key);
bool CPB_IsShiftDown();
bool CPB_IsControlDown();
bool CPB_IsAltDown();
bool CPB_IsEscapeDown();
bool CPB_IsKeyDownSynced(int32_t key);
bool CPB_WasKeyPressed(int32_t key);
bool CPB_IsCapsLockOn();
bool CPB_IsNumLockOn();
bool CPB_IsScrollLockOn();
// The virtual key of a character (−1 for none) and the unshifted character of a key (0).
int32_t CPB_KeyForChar(char c);
char CPB_CharForKey(int32_t key);
// Button 0 primary, 1 secondary; other values false.
bool CPB_IsMouseButtonDown(int32_t button);
bool CPB_IsMouseButtonHeld(int32_t button);

// ---- Message queue
bool CPB_PeekAnyMessage();
bool CPB_IsKeyDownPending();
bool CPB_IsKeyUpPending();
bool CPB_IsMouseDownPending(int32_t button);
bool CPB_IsMouseUpPending(int32_t button);
bool CPB_IsPaintPending();
void CPB_FlushKeyMessages();
void CPB_FlushMouseMessages();
void CPB_FlushInputMessages();
// The number of messages removed.
int32_t CPB_PumpMessages(CPB_Window window, bool dialog, bool onlyWhenNotFocused);

// ---- Cursor
void CPB_GetCursorPos(CPB_Window window, CPB_Point* point);
void CPB_SetCursorPos(CPB_Window window, const CPB_Point* point);
void CPB_RefreshCursorPos();
// Cursor shapes are opaque handles; returns the previous one.
void* CPB_SetCursor(void* shape);
// Hides once however often called while an OS data record exists; returns the display count.
int CPB_HideCursor();
int CPB_ShowCursor();
bool CPB_IsCursorVisible(const CPB_GlobalsOSData* data);
void CPB_SetCursorHiddenFlag(CPB_GlobalsOSData* data, uint8_t visible);

// ---- Translation. False for a null argument; true even when no kind applies.
bool CPB_TranslateMessage(const CPB_Message* message, CPB_Event* event);
