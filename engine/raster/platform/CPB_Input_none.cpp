// The input helpers where the engine has no windows, keyboard or mouse of its own.
#include "engine/raster/platform/CPB_Input.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<int32_t> gCursorX{0}, gCursorY{0};
std::atomic<int> gDisplayCount{0};
std::atomic<void*> gCursorShape{nullptr};

// The synchronised state of a key: every key is up and no lock key is on.
uint16_t synced_state(int32_t) {
  return 0;
}

}  // namespace

bool CPB_IsKeyDown(int32_t) {
  return false;
}

bool CPB_IsShiftDown() {
  return CPB_IsKeyDown(kCPB_KeyShift);
}

bool CPB_IsControlDown() {
  return CPB_IsKeyDown(kCPB_KeyControl);
}

bool CPB_IsAltDown() {
  return CPB_IsKeyDown(kCPB_KeyAlt);
}

bool CPB_IsEscapeDown() {
  return CPB_IsKeyDown(kCPB_KeyEscape);
}

bool CPB_IsKeyDownSynced(int32_t key) {
  return (synced_state(key) & 0x8000) != 0;
}

bool CPB_WasKeyPressed(int32_t) {
  return false;
}

bool CPB_IsCapsLockOn() {
  return (synced_state(kCPB_KeyCapsLock) & 1) != 0;
}

bool CPB_IsNumLockOn() {
  return (synced_state(kCPB_KeyNumLock) & 1) != 0;
}

bool CPB_IsScrollLockOn() {
  return (synced_state(kCPB_KeyScrollLock) & 1) != 0;
}

int32_t CPB_KeyForChar(char c) {
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 'A';
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
    return c;
  return -1;
}

char CPB_CharForKey(int32_t key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == ' ')
    return static_cast<char>(key);
  return 0;
}

bool CPB_IsMouseButtonDown(int32_t) {
  return false;
}

bool CPB_IsMouseButtonHeld(int32_t button) {
  return CPB_IsMouseButtonDown(button) && !CPB_IsMouseUpPending(button);
}

bool CPB_PeekAnyMessage() {
  return false;
}

bool CPB_IsKeyDownPending() {
  return false;
}

bool CPB_IsKeyUpPending() {
  return false;
}

bool CPB_IsMouseDownPending(int32_t) {
  return false;
}

bool CPB_IsMouseUpPending(int32_t) {
  return false;
}

bool CPB_IsPaintPending() {
  return false;
}

void CPB_FlushKeyMessages() {}

void CPB_FlushMouseMessages() {}

void CPB_FlushInputMessages() {
  CPB_FlushMouseMessages();
  CPB_FlushKeyMessages();
}

int32_t CPB_PumpMessages(CPB_Window, bool, bool) {
  return 0;
}

void CPB_GetCursorPos(CPB_Window, CPB_Point* point) {
  if (!point)
    return;
  // Windows have no offset here: client and screen coordinates agree.
  point->x = gCursorX;
  point->y = gCursorY;
  CPB_PeekAnyMessage();
}

void CPB_SetCursorPos(CPB_Window, const CPB_Point* point) {
  if (!point)
    return;
  gCursorX = point->x;
  gCursorY = point->y;
}

void CPB_RefreshCursorPos() {
  CPB_Point point;
  CPB_GetCursorPos(nullptr, &point);
  CPB_SetCursorPos(nullptr, &point);
}

void* CPB_SetCursor(void* shape) {
  return gCursorShape.exchange(shape);
}

int CPB_HideCursor() {
  CPB_GlobalsOSData* data = CPB_GetOSData();
  if (data) {
    if (data->cursorHidden)
      return gDisplayCount;
    data->cursorHidden = -1;
  }
  return --gDisplayCount;
}

int CPB_ShowCursor() {
  CPB_GlobalsOSData* data = CPB_GetOSData();
  if (data) {
    if (!data->cursorHidden)
      return gDisplayCount;
    data->cursorHidden = 0;
  }
  return ++gDisplayCount;
}

bool CPB_IsCursorVisible(const CPB_GlobalsOSData* data) {
  return data && data->cursorHidden == 0;
}

void CPB_SetCursorHiddenFlag(CPB_GlobalsOSData* data, uint8_t visible) {
  if (data)
    data->cursorHidden = visible ? 0 : -1;
}

bool CPB_TranslateMessage(const CPB_Message* message, CPB_Event* event) {
  if (!message || !event)
    return false;
  std::memset(event, 0, sizeof *event);
  event->window = message->window;
  const uint32_t wordLow = static_cast<uint32_t>(message->wordParam) & 0xFFFF;
  const uint32_t wordHigh = (static_cast<uint32_t>(message->wordParam) >> 16) & 0xFFFF;
  const uint32_t longBits = static_cast<uint32_t>(message->longParam);
  bool mouse = false, key = false;
  switch (message->message) {
    case 0x0002:
    case 0x0010:
      event->kind = 5;
      break;
    case 0x0006:
      event->kind = wordLow == 1 || wordLow == 2 ? 7 : wordLow == 0 ? 8 : 0;
      break;
    case 0x0214:
      event->kind = 9;
      break;
    case 0x0005:
      event->kind = message->wordParam == 2   ? 10
                    : message->wordParam == 1 ? 11
                    : message->wordParam == 0 ? 12
                                              : 0;
      break;
    case 0x0201:
    case 0x0203:
      event->kind = 13;
      event->doubleClick = message->message == 0x0203;
      mouse = true;
      break;
    case 0x0204:
    case 0x0206:
      event->kind = 14;
      event->doubleClick = message->message == 0x0206;
      mouse = true;
      break;
    case 0x0202:
      event->kind = 15, mouse = true;
      break;
    case 0x0205:
      event->kind = 16, mouse = true;
      break;
    case 0x0200:
      event->kind = 17, mouse = true;
      break;
    case 0x0100:
    case 0x0104:
      event->kind = 18;
      event->keyCode = static_cast<int32_t>(message->wordParam);
      event->variant = message->message == 0x0104;
      key = true;
      break;
    case 0x0102:
    case 0x0106:
      event->kind = 19;
      event->variant = message->message == 0x0106;
      key = true;
      break;
    case 0x0101:
    case 0x0105:
      event->kind = 20;
      event->keyCode = static_cast<int32_t>(message->wordParam);
      event->variant = message->message == 0x0101;
      event->charCode = static_cast<int8_t>(message->wordParam & 0xFF);
      break;
    case 0x000F:
      event->kind = 21;
      break;
    case 0x0113:
      event->kind = 22;
      break;
    case 0x0111:
      event->kind = 23;
      event->commandId = static_cast<int32_t>(wordLow);
      event->notifyCode = static_cast<int32_t>(wordHigh);
      // Controls are windows, which this platform does not have: no class gives a double
      // click.
      break;
    case 0x0233:
      event->kind = 24;
      break;
    case 0x0115:
      event->kind = 27;
      break;
    default:
      break;
  }
  if (mouse) {
    event->x = static_cast<int32_t>(longBits & 0xFFFF);
    event->y = static_cast<int32_t>((longBits >> 16) & 0xFFFF);
    event->shift = (message->wordParam & 0x04) != 0;
    event->control = (message->wordParam & 0x08) != 0;
  }
  if (key) {
    event->charCode = static_cast<int8_t>(message->wordParam & 0xFF);
    event->repeat = (longBits & 0x1E) != 0;  // bits 1-4 of the repeat count
  }
  if (event->kind != 0) {
    if (!mouse) {
      event->shift = CPB_IsKeyDownSynced(kCPB_KeyShift);
      event->control = CPB_IsKeyDownSynced(kCPB_KeyControl);
    }
    event->capsLock = CPB_IsCapsLockOn();
    event->alt = CPB_IsKeyDownSynced(kCPB_KeyAlt);
    event->command = event->control;
  }
  return true;
}
