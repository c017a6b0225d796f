#pragma once
// Drag and drop between the program's windows, and drops from other programs.
//
// A drag started in the program carries a QK_DataObject (its formats and the program-side source
// object); the window under the pointer feeds it to its QK_DropTarget, which records what is
// offered in the process-wide QK_DropData and asks the window (a QK_DropReceiver) for the drop
// effect, and finally hands the drop over. Files and text dropped from other programs arrive
// through the window layer as DropFiles and DropText. Drags out to other programs have no effect.

#include "foundation/QK_Point.h"
#include "foundation/QK_Rect.h"
#include "foundation/QK_String.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Drop effect codes between the target and the windows.
enum QK_DropEffect : int32_t {
  QK_DROP_NONE = 0,
  QK_DROP_LINK = 1,
  QK_DROP_COPY = 2,
  QK_DROP_MOVE = 4,
  QK_DROP_MOVE_ALT = 8,
};

// Modifier bits of pointer, key and drag events.
enum QK_DropModifiers : int32_t { QK_MOD_SHIFT = 1, QK_MOD_CONTROL = 2, QK_MOD_ALT = 4 };

// The drop effects of the drag protocol (bit values as documents and peers know them).
enum : uint32_t {
  QK_DROPEFFECT_NONE = 0,
  QK_DROPEFFECT_COPY = 1,
  QK_DROPEFFECT_MOVE = 2,
  QK_DROPEFFECT_LINK = 4,
};

// Key and button state of a drag.
enum : uint32_t {
  QK_MK_LBUTTON = 0x01,
  QK_MK_RBUTTON = 0x02,
  QK_MK_SHIFT = 0x04,
  QK_MK_CONTROL = 0x08,
  QK_MK_MBUTTON = 0x10,
  QK_MK_ALT = 0x20,
};

// Standard clipboard formats; registered formats are numbered from 0xC000.
enum : uint32_t {
  QK_CF_TEXT = 1,
  QK_CF_TIFF = 6,
  QK_CF_DIB = 8,
  QK_CF_UNICODETEXT = 13,
  QK_CF_HDROP = 15,
};

// The number of a named clipboard format: the same name always gives the same number.
uint32_t QK_RegisterDragFormat(const char* name);
// The name a format was registered under; empty for standard and unknown formats.
QK_String QK_DragFormatName(uint32_t format);

// One type of data a drag offers or a drop target accepts.
struct QK_DragType {
  int32_t kind = 0;     // 1 text, 2 a list of files, 3 an image, 4 a registered format
  uint32_t format = 0;  // the registered format number for kind 4, else 0
  QK_String typeName;   // the format's name; empty for types read from a drop
};

// The payload of a drag started by a handler: what the source fills and drop targets read. The
// window's current record is process-wide while a drag runs; handlers never free it.
struct QK_DragData {
  QK_DragType type;
  QK_String typeName;
  const void* data = nullptr;  // not owned
  int32_t length = 0;
  int32_t allowedOperations = 0;  // bit set of 1 link, 2 copy, 4 move
  struct QK_PixelBuffer* picture = nullptr;  // not owned; null for none
  QK_Rect pictureRect;
  class QK_Handler* source = nullptr;
  int32_t flags = 0;
  bool countBadge = true;
  int32_t scale = 1;
};

// The data of one drag: bytes per clipboard format, in the order set, and the program-side
// object that started it.
class QK_DataObject {
public:
  explicit QK_DataObject(void* source = nullptr) : fSource(source) {}

  // Stores a copy of the bytes under the format, replacing what it held.
  void SetData(uint32_t format, const void* bytes, size_t count);
  // The bytes of the format (valid while the object lives and the format is not set again);
  // false when the format is not offered.
  bool GetData(uint32_t format, const uint8_t** bytes, size_t* count) const;
  bool HasFormat(uint32_t format) const;
  std::vector<uint32_t> Formats() const;

  // Files as CF_HDROP: UTF-8 paths, each ended by a zero byte, and one more zero at the end.
  void SetFiles(const std::vector<std::string>& paths);
  std::vector<std::string> Files() const;
  // Text as CF_TEXT (UTF-8, zero-terminated).
  void SetText(const char* text);

  void* fSource;  // the program-side object of the drag, not owned; null for other programs

private:
  struct Format {
    uint32_t format;
    std::vector<uint8_t> bytes;
  };
  std::vector<Format> fFormats;
};

// The process-wide record of the drag over one of the program's windows.
struct QK_DropData {
  static QK_DropData* Current();

  // Forgets the types, flags, source and data object.
  void Clear();

  void* fSource = nullptr;                  // the drag's source when it is the program's own
  int32_t fFlags = 0;                       // 1 shift, 2 left button, 4 right button
  const QK_DataObject* fDataObject = nullptr; // valid only during the call that set it
  std::vector<QK_DragType> fTypes;          // one per offered format
};

// What a window does with a drag: its layers and views answer with a drop effect code.
class QK_DropReceiver {
public:
  virtual ~QK_DropReceiver() = default;
  virtual int32_t DragOver(QK_DropData* data, const QK_Point& point, int32_t modifiers) = 0;
  virtual int32_t Drop(QK_DropData* data, const QK_Point& point, int32_t modifiers) = 0;
  // Called when an answer is not "none": the window takes the keyboard focus.
  virtual void TakeFocus() {}
};

// The drop target of one window. Points are in the window's view units. Each call takes the
// effects the source allows in *effect and returns the answer there, never one the source does
// not allow.
class QK_DropTarget {
public:
  explicit QK_DropTarget(QK_DropReceiver* receiver) : fReceiver(receiver) {}

  // False (nothing asked) for a null data object or effect.
  bool DragEnter(const QK_DataObject* data, uint32_t keyState, const QK_Point& point,
                 uint32_t* effect);
  bool DragOver(uint32_t keyState, const QK_Point& point, uint32_t* effect);
  // The pointer left: the window is asked once more (answer ignored), then the record cleared.
  void DragLeave(const QK_Point& point, int32_t modifiers);
  // Hands the drop to the window. Afterwards the record keeps the types but no data object.
  bool Drop(const QK_DataObject* data, uint32_t keyState, const QK_Point& point, uint32_t* effect);

  // Drops from other programs, as the window layer receives them: a copy of files or of text.
  // Returns the effect.
  uint32_t DropFiles(const std::vector<std::string>& paths, const QK_Point& point);
  uint32_t DropText(const char* text, const QK_Point& point);

  // The system effect for a window's answer, within the allowed effects.
  static uint32_t MapAnswer(int32_t answer, uint32_t allowed);
  // Modifier bits of a key state.
  static int32_t Modifiers(uint32_t keyState);

private:
  void ReadDropData(const QK_DataObject* data, uint32_t keyState);
  uint32_t Answer(int32_t answer, uint32_t allowed);

  QK_DropReceiver* fReceiver;  // not owned
};

// The drag source's decision while a drag runs.
enum QK_DragDecision { QK_DRAG_CONTINUE, QK_DRAG_DROP, QK_DRAG_CANCEL };
// Escape cancels; the drag goes on while the left button is down and drops when it is released.
QK_DragDecision QK_QueryContinueDrag(bool escapePressed, uint32_t keyState);
