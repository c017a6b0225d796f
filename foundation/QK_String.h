#pragma once

#include "foundation/QK_Object.h"

#include <cstdint>

class QK_StringList;

// The main program's string: mutable, heap-buffered, always terminated 8-bit text holding UTF-8.
// Every length and position counts bytes; case and white-space rules cover ASCII only.
//
// Growth: a new string has a 32-byte buffer; a text that no longer fits replaces the buffer by one
// of exactly length + 1 bytes (no doubling, never shrinking). Copies never share the buffer.
class QK_String : public QK_Object {
 public:
  QK_String();
  QK_String(const QK_String& other);
  QK_String(const char* text);  // null gives the empty string

  ~QK_String() override;

  // printf-style: the complete formatted text, whatever its length.
  static QK_String Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // The local date and time in the ctime layout ("Thu Dec 17 20:09:36 2026").
  static QK_String CurrentDateTime();
  // A new random UUID in its 36-character lower-case text form.
  static QK_String NewUUID();
  // Standard Base64 (RFC 4648, '=' padded, no line breaks); empty for null or count <= 0.
  static QK_String Base64Encode(const void* bytes, int32_t count);

  // --- assignment (each returns the string itself)
  QK_String& operator=(const QK_String& other);
  QK_String& operator=(const char* text) { return Set(text); }
  QK_String& Set(const char* text);  // null empties, keeping the buffer
  QK_String& SetBytes(const void* bytes, int32_t count);  // null empties
  QK_String& SetChar(char c);
  QK_String& SetWide(const char16_t* text);  // the low byte of every unit (ASCII text only)
  QK_String& SetInt(int32_t value);          // "%i"
  QK_String& SetUInt(uint32_t value);        // "%u"
  QK_String& SetInt64(int64_t value);        // "%lld"
  QK_String& SetUInt64(uint64_t value);      // "%llu"
  QK_String& SetFloat(double value);         // "%f", at most 63 characters

  // --- access
  const char* Buffer() const { return fBuffer; }
  // Writable buffer of Capacity() bytes; call SyncLength() after writing into it.
  char* MutableBuffer() { return fBuffer; }
  void SyncLength();
  int32_t Length() const { return fLength; }
  int32_t Capacity() const { return fCapacity; }
  bool IsEmpty() const { return fLength == 0; }
  char operator[](int32_t i) const { return fBuffer[i]; }

  // --- appending
  QK_String& Append(const QK_String& text);
  QK_String& Append(const char* text);  // null is ignored
  QK_String& Append(const char* bytes, int32_t count);
  QK_String& AppendChar(char c);
  QK_String& AppendInt(int32_t value);  // "%i"
  QK_String& operator+=(const QK_String& text) { return Append(text); }
  QK_String& operator+=(const char* text) { return Append(text); }

  // --- insertion and removal; positions are clamped to 0..length
  void InsertChar(int32_t position, char c);
  void InsertEllipsis(int32_t position);  // U+2026 as its three UTF-8 bytes
  void Insert(int32_t position, const char* text);
  void Remove(int32_t position, int32_t count);

  // --- searching and testing
  int32_t FindChar(char c) const;             // first index, or -1
  int32_t Find(const char* text) const;       // first index, or -1; "" is found at 0
  int32_t FindLast(const char* text) const;   // last index, or -1; "" is found at the length
  bool EndsWith(const char* text) const;      // null gives false, "" true
  bool StartsWith(const char* text) const;
  bool IsBoolean() const;                     // "true" or "false", any case
  bool IsDigits() const;                      // not empty and all decimal digits
  bool ToBool() const;                        // "true", any case
  int32_t ToInt() const;                      // leading integer, 0 when none
  bool Equals(const char* text) const;        // byte-exact; null equals nothing
  // Case- and accent-folded containment (normalization form D).
  bool ContainsFolded(const char* text) const;

  // --- substrings (new strings; the string is unchanged)
  QK_String Left(int32_t n) const;
  QK_String Right(int32_t n) const;
  // From `start` up to `end` excluded; an end of -1 or past the length means the end of the text.
  QK_String Mid(int32_t start, int32_t end) const;
  QK_String BeforeFirst(char c) const;  // empty when absent
  QK_String BeforeLast(char c) const;   // the whole text when absent
  QK_String AfterFirst(char c) const;   // empty when absent
  QK_String AfterLast(char c) const;    // empty when absent
  QK_String Field(int32_t n, char delimiter) const;

  // --- in-place edits
  void ToLower();
  void TrimLeft();
  void TrimRight();
  void Trim() { TrimRight(); TrimLeft(); }
  void RemoveWhitespace();
  void RemoveChar(char c);
  // Replaces every non-overlapping occurrence, scanning from the left; the replacement is not
  // scanned again. Nothing when either is null or `find` is empty.
  void Replace(const char* find, const char* replacement);
  void ReplaceChar(char from, char to);

  // --- number texts
  static QK_String FromFloat(double value);  // "%f", at most 63 characters
  static QK_String FromInt(int32_t value);
  static QK_String FromUInt(uint32_t value);
  static QK_String FromInt64(int64_t value);
  static QK_String FromUInt64(uint64_t value);
  // Sixteen zero-padded lower-case hexadecimal digits with `hex`, else "%lld".
  static QK_String FromInt64Hex(int64_t value, bool hex);

  // --- capacity
  // Room for n characters keeping the text: nothing when n < Capacity(), else exactly n + 1.
  void Reserve(int32_t n);
  // Room for n characters discarding the text (only when the buffer must grow).
  void AllocBuffer(int32_t n);

  // --- character-aware operations (UTF-8)
  int32_t Utf8Length() const;
  // Shortens to `maximum` characters. Mode 0 nothing, 1 keeps the head character and cuts after
  // it, 2 cuts in the middle, any other mode cuts at the end.
  void Abbreviate(int32_t maximum, bool ellipsis, int32_t mode);
  void MakeValidFileName();  // < > : " / \ | ? * ^ become '_'
  void MakeIdentifier();     // ASCII letters, digits and '_'; "_" before a leading digit
  void ConvertLineEndings(bool toLF);
  QK_String URLEncodedPath() const;
  QK_String URLDecodedPath() const;
  QK_String XmlEscape() const;
  QK_String JsonEscape() const;
  // Decodes the Base64 text into a new block the caller frees with free(); with null `bytes`,
  // only the count of the decoded bytes is given. False (outputs null and 0) for a bad character
  // or a dangling single character.
  bool Base64Decode(uint8_t** bytes, int32_t* count) const;
  // Replaces the string by the whole content of a file. False for a missing, unreadable or empty
  // file (the string is left unchanged only when the file cannot be opened).
  bool ReadFile(const char* path);

  // --- lists (Part of the string lists)
  // A new list, owned by the caller, of the parts between occurrences of `separator`.
  QK_StringList* Split(const char* separator) const;

  // A new UUID as text; the string itself is not touched.
  QK_String MakeUUID() const { return NewUUID(); }

  // --- QK_Object
  const char* ClassName() const override;
  bool IsKindOf(const char* name) const override;
  const char* Description() const override;

 private:
  void Assign(const char* text, int32_t n);

  int32_t fLength = 0;
  int32_t fCapacity = 0;
  char* fBuffer = nullptr;
};

QK_String operator+(const QK_String& a, const QK_String& b);
QK_String operator+(const QK_String& a, const char* b);
QK_String operator+(const char* a, const QK_String& b);
bool operator==(const QK_String& a, const QK_String& b);
bool operator==(const QK_String& a, const char* b);
inline bool operator!=(const QK_String& a, const QK_String& b) { return !(a == b); }
inline bool operator!=(const QK_String& a, const char* b) { return !(a == b); }

// Comparators for qsort and bsearch, in unsigned byte order (strcmp), answering -1, 0 or 1.
// QK_CompareStrings takes two QK_String objects; QK_CompareStringPtrs two slots of an array of
// QK_String pointers.
int QK_CompareStrings(const void* a, const void* b);
int QK_CompareStringPtrs(const void* a, const void* b);

// Numbers as text with '.' as the decimal point whatever the process locale.
// QK_FormatFixed writes `value` as printf's "%f" (six decimals, "inf"/"nan" for those) into `out`
// (at least 350 bytes for any double) and returns the length.
int32_t QK_FormatFixed(double value, char* out, int32_t size);
// QK_ScanFloat reads one number as scanf's "%f" does: white space, an optional sign, then decimal
// digits with an optional fraction and exponent, or "inf"/"infinity"/"nan" in any case. On success
// the value goes to `out`, `text` moves past the number and the result is true; on failure both
// stay as they were.
bool QK_ScanFloat(const char*& text, double* out);

// UTF-8 helpers: the index after the character that starts at `index`, and the start of the last
// character within the first `count` bytes (0 when there is none).
int32_t QK_Utf8NextIndex(const char* text, int32_t index);
int32_t QK_Utf8LastCharStart(const char* text, int32_t count);
