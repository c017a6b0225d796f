#pragma once

#include "foundation/QK_Color.h"
#include "foundation/QK_Object.h"
#include "foundation/QK_Point.h"
#include "foundation/QK_Rect.h"
#include "foundation/QK_String.h"
#include "foundation/QK_Vector.h"

#include <cstdint>

class QK_Handler;
class QK_IoStream;
class QK_Path;

// The record the user interface passes around: a code (fWhat) and an ordered dictionary of text
// keys to text values. Typed values are stored as text ("TRUE"/"FALSE", "%d", "%f", ...); a value
// may instead own a nested message, with the value text "msg". Keys are unique and compared byte
// for byte; pairs keep insertion order.
class QK_Message : public QK_Object {
 public:
  QK_Message();
  explicit QK_Message(int32_t what);
  QK_Message(const QK_Message& other);  // deep copy, order kept
  QK_Message& operator=(const QK_Message& other);
  ~QK_Message() override;

  // Replaces the content with a copy made through the stream form: the keys come out sorted, and
  // the copy's keys and plain values lose their double quotes (the source keeps them).
  void CopyFrom(QK_Message& source);

  // --- inspection
  int32_t CountKeys() const { return fCount; }
  // The key at the index, or "" outside 0..count-1.
  const char* GetKeyName(int32_t index) const;
  // Renames the pair at a valid index in place (key-value observing relabels its value this way).
  void SetKeyName(int32_t index, const char* key);
  bool HasKey(const char* key) const { return IndexOfKey(key) >= 0; }
  int32_t IndexOfKey(const char* key) const;  // -1 when absent
  bool HasPathList() const;                   // "path" holds a sub-message
  bool IsBoolValue(const char* key) const;    // "true" or "false", any case
  bool IsIntValue(const char* key) const;     // not empty, decimal digits only
  bool IsFloatValue(const char* key) const;   // not empty, strtod takes all of it

  // --- setting: adds the key when absent, else replaces the value text in place
  void Set(const char* key, const char* text);
  void Set(const char* key, const QK_String& text) { Set(key, text.Buffer()); }
  void Set(const char* key, bool value);              // "TRUE" / "FALSE"
  void Set(const char* key, int32_t value);           // "%d"
  void Set(const char* key, float value);             // "%f"
  void Set(const char* key, double value) { Set(key, static_cast<float>(value)); }
  void Set(const char* key, const rgb_color& value);  // "%d %d %d %d"
  void Set(const char* key, const QK_Point& value);   // "%d %d"
  void Set(const char* key, const QK_Vector2& value); // "%f %f"
  void Set(const char* key, const QK_Vector3& value); // "%f %f %f"
  void Set(const char* key, const QK_Rect& value);    // "%d %d %d %d"
  // Takes ownership of `message` (value text "msg"); a sub-message held before is deleted unless
  // it is the very message given.
  void Set(const char* key, QK_Message* message) { SetMessage(key, message); }
  void SetMessage(const char* key, QK_Message* message);
  void SetBool(const char* key, bool value) { Set(key, value); }
  void SetInt(const char* key, int32_t value) { Set(key, value); }
  void SetFloat(const char* key, float value) { Set(key, value); }
  void SetPtr(const char* key, const void* pointer);  // "%lld"
  void SetPtr(const char* key, int64_t value);        // "%lld"

  // --- reading: false (output untouched) when the key is missing
  bool GetString(const char* key, const char** out) const;  // valid until the pair changes
  const char* GetString(const char* key) const;             // "" when missing
  bool GetStringCopy(const char* key, QK_String& out) const;
  bool GetBool(const char* key, bool* out) const;  // "true" any case or "1"
  // A text that does not start with a number, or whose number lies outside int32, leaves out
  // unchanged but still answers true. "12abc" reads 12.
  bool GetInt(const char* key, int32_t* out) const;
  bool GetFloat(const char* key, float* out) const;
  bool GetColor(const char* key, rgb_color* out) const;  // each component clamped to 0..255
  QK_Point GetPoint(const char* key) const;
  QK_Rect GetRect(const char* key) const;
  QK_Vector2 GetVector2(const char* key) const;
  QK_Vector3 GetVector3(const char* key) const;
  // The address written by SetPtr, as a raw value for the caller's own cookies; null when missing.
  // Never dereference it: objects are looked up with GetHandler.
  void* GetPtr(const char* key) const;
  // The live handler whose address the key holds when it is of the kind named; null for any
  // other text, for a destroyed handler and for another kind.
  QK_Handler* GetHandler(const char* key, const char* kind) const;
  // True and out set only when the key holds a sub-message; it stays owned by this message.
  bool GetMessage(const char* key, QK_Message** out) const;
  QK_Message* GetMessage(const char* key) const;  // null when absent
  bool GetPath(const char* key, QK_Path& out, int32_t reserved = 0,
               void** platformData = nullptr) const;

  // --- removing
  void Remove(const char* key);  // later pairs move down; nothing when absent
  void ClearKeys();              // count 0, capacity kept

  // --- stream and file form (lines of quoted strings, keys sorted, "QK_Message_end" last)
  // Writes quotes of keys and values out of the written text; the message is left as it is.
  void WriteToStream(QK_IoStream* stream, bool withWhat);
  // False, with a console line, when nested messages go deeper than 256: what was read so far
  // stays.
  bool ReadFromStream(QK_IoStream* stream);
  // "w+" text file without the what line; an empty message leaves an empty file. The file is
  // replaced only once the new one is complete: false, and the old file untouched, when it could
  // not be written completely or is not writable.
  bool WriteFile(const char* path);
  // Leaves the message unchanged when the file cannot be opened.
  bool ReadFile(const char* path);

  const char* ClassName() const override;
  bool IsKindOf(const char* name) const override;

  int32_t fWhat = 0;

 private:
  struct Value {
    QK_String text;
    QK_Message* message = nullptr;
  };
  // Index of the key, growing first when full (as every Set does), appending when absent.
  int32_t SlotForKey(const char* key);
  void Grow();
  void FreePairs();
  bool ReadPairs(QK_IoStream* stream, int depth);

  int32_t fCount = 0;
  int32_t fCapacity = 0;
  QK_String* fKeys = nullptr;
  Value* fValues = nullptr;
};

#include "foundation/QK_MessageCodes.h"
