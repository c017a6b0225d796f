// CXPString - the engine's lower-level 8-bit string: it owns its buffer, borrows a caller's
// text without copying, or is locked read-only. Every operation reports success as a bool and
// never throws; a failed operation leaves the string as it was. Texts are UTF-8.
#pragma once

#include <cstdarg>
#include <cstdint>

class CXPString {
public:
  static constexpr uint32_t kCapacityMask = 0x1FFFFFFFu;
  static constexpr uint32_t kFixedSize = 0x20000000u;
  static constexpr uint32_t kBorrowed = 0x40000000u;
  static constexpr uint32_t kReadOnly = 0x80000000u;
  // Returned by the index searches when nothing is found.
  static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

  CXPString() = default;
  // An owned copy of text (empty for null).
  explicit CXPString(const char* text);
  // An owned copy of the other's text, whatever the other's flags.
  CXPString(const CXPString& other);
  CXPString& operator=(const CXPString& other);
  ~CXPString() { Clear(); }

  // NUL-terminated text or null; null counts as the empty text everywhere.
  char* text = nullptr;
  // Bits 0-28 capacity (buffer bytes with the terminator), 29 fixed size, 30 borrowed,
  // 31 read-only.
  uint32_t sizeWord = 0;

  // The text, never null.
  const char* CStr() const { return text ? text : ""; }

  // -- storage and state
  bool Reserve(uint32_t n, bool keep);
  bool EnsureCapacity(uint32_t n, bool keep);
  uint32_t Capacity() const { return sizeWord & kCapacityMask; }
  void SetCapacityBits(uint32_t n) { sizeWord = (sizeWord & ~kCapacityMask) | (n & kCapacityMask); }
  bool IsFixed() const { return (sizeWord & ~kCapacityMask) != 0; }
  bool IsReadOnly() const { return (sizeWord & kReadOnly) != 0; }
  void SetReadOnly(bool flag) { sizeWord = flag ? sizeWord | kReadOnly : sizeWord & ~kReadOnly; }
  bool IsBorrowed() const { return (sizeWord & kBorrowed) != 0; }
  void SetBorrowed(bool flag) { sizeWord = flag ? sizeWord | kBorrowed : sizeWord & ~kBorrowed; }
  bool HasFixedStorage() const { return (sizeWord & kFixedSize) != 0; }
  void Clear();
  int Free() {
    Clear();
    return 0;
  }
  uint32_t Length() const;
  // Borrows text without copying (released never by this string).
  void Attach(const char* text, bool readOnly);
  void AttachConst(const char* t) { Attach(t, true); }
  // Hands the text to the caller (who then owns an owned buffer) and empties the string.
  char* Detach();
  bool Swap(CXPString& other);

  // -- writing at a position (not past the present length; count -1 = the whole source)
  bool CopyAt(const CXPString& source, int32_t count, uint32_t position);
  bool CopyTextAt(const char* source, int32_t count, uint32_t position);
  bool FillAt(char byte, uint32_t count, uint32_t position);
  bool AppendString(const CXPString& other, int32_t count = -1) { return CopyAt(other, count, Length()); }
  bool AppendText(const char* t, int32_t count = -1) { return CopyTextAt(t, count, Length()); }
  bool AppendChar(char c) { return FillAt(c, 1, Length()); }
  bool AssignText(const char* t, int32_t count = -1) { return CopyTextAt(t, count, 0); }

  // -- parts of another string
  bool AssignMid(const CXPString& source, uint32_t start, int32_t count);
  bool AssignSpanEndingAt(const CXPString& source, uint32_t lastIndex, int32_t count);
  bool AssignRange(const CXPString& source, uint32_t first, uint32_t last);

  // -- inserting and removing (position <= 0 prepends; past the end pads with spaces)
  bool InsertString(int32_t position, const CXPString& other);
  bool InsertText(int32_t position, const char* t, int32_t count);
  bool InsertChars(int32_t position, char byte, int32_t count);
  bool PrependString(const CXPString& other) { return InsertString(0, other); }
  bool PrependText(const char* t, int32_t count) { return InsertText(0, t, count); }
  bool PrependChars(char byte, int32_t count) { return InsertChars(0, byte, count); }
  bool Delete(uint32_t position, uint32_t count);
  bool RemoveCharsInSet(const char* set);
  bool RemoveAll(const char* pattern);
  bool ReplaceAll(const CXPString& source, const char* find, const char* replacement);
  bool TrimLeft(const char* set);
  bool TrimRight(const char* set);
  bool ToLower();
  bool ToUpper();
  bool SwapCase();

  // -- formatting: each formatted piece must be shorter than 1,024 bytes
  bool Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Every "%f" of format gets the precision; then trailing zeros go from the whole string.
  bool AppendFormatFloat(int precision, const char* format, ...);
  bool VAppendFormat(const char* format, va_list args);
  bool TrimTrailingZeros();

  // -- reading and searching (0-based; kNotFound or null when nothing is found)
  const char* CharAddressAt(uint32_t index) const;
  char CharAt(uint32_t index) const;
  char* AddressAtOffset(uint32_t offset) const { return text + offset; }
  uint32_t IndexOfAddress(const char* address) const;
  const char* FindChar(char byte, uint32_t from) const;
  uint32_t FindCharIndex(char byte, uint32_t from) const;
  uint32_t FindLastChar(char byte, uint32_t from) const;
  const char* FindAnyOf(const char* set, uint32_t from, bool* found = nullptr) const;
  uint32_t FindAnyOfIndex(const char* set, uint32_t from, bool* found = nullptr) const;
  const char* FindText(const char* pattern, uint32_t from) const;
  uint32_t FindTextIndex(const char* pattern, uint32_t from) const;
  uint32_t SkipSpaceIndex(uint32_t from) const;
  const char* SkipSpace(uint32_t from, uint32_t* index) const;
  uint32_t Hash() const;
  bool CopyTo(char* buffer, uint32_t size) const;
  // A malloc'ed copy in *out (caller frees), null for an empty string.
  bool Duplicate(char** out) const;
  // The next token at or after from; *next receives the index after its delimiter.
  bool Tokenize(CXPString* target, uint32_t from, uint32_t* next, const char* delimiters) const;
  bool ParseIntAt(int32_t* out, uint32_t from, uint32_t* end) const;
  bool ParseFloatAt(float* out, uint32_t from, uint32_t* end) const;
  bool ParseUnsignedAt(uint32_t* out, uint32_t from, uint32_t* end) const;

  bool operator==(const char* other) const;

private:
  bool MakeRoom(uint32_t needed, bool keep);
  bool SwapIn(CXPString& built);
};

// Number parsers: skip blanks, stop at the next blank or the end, write the stop address to
// *end when given. Success needs a digit; a stray byte fails unless end was given.
bool CXPParseInt(const char* text, int32_t* out, const char** end);
bool CXPParseUnsigned(const char* text, uint32_t* out, const char** end);
bool CXPParseFloat(const char* text, float* out, const char** end);
const char* CXPSkipSpace(const char* text);
const char* CXPSkipWord(const char* text);
bool CXPIsSpace(char c);
bool CXPIsSpaceOrNul(char c);
double CXPNegPow10(uint32_t n);
double CXPPow10(uint32_t n);
uint32_t CXPPow10Int(uint32_t n);

// UTF-8 bytes made from a wide (UTF-16) text.
class CXPIntRepStr {
public:
  explicit CXPIntRepStr(const char16_t* wide = nullptr);
  virtual ~CXPIntRepStr();
  CXPIntRepStr(const CXPIntRepStr&) = delete;
  CXPIntRepStr& operator=(const CXPIntRepStr&) = delete;
  void Set(const char16_t* wide);
  // Null when nothing was converted.
  const char* Get() const { return fBytes; }

private:
  friend void CXPSetIntRep(CXPIntRepStr* rep, const char* text);
  char* fBytes = nullptr;
};

// UTF-16 made from UTF-8, for the system border.
class CXPSysRepStr {
public:
  explicit CXPSysRepStr(const char* utf8 = nullptr);
  virtual ~CXPSysRepStr();
  CXPSysRepStr(const CXPSysRepStr&) = delete;
  CXPSysRepStr& operator=(const CXPSysRepStr&) = delete;
  void Set(const char* utf8);
  // Null for a null text or an empty conversion.
  const char16_t* Get() const { return fWide; }

private:
  char16_t* fWide = nullptr;
};

void CXPSetIntRep(CXPIntRepStr* rep, const char* text);
// Shows caption and text through the host's alert object; false for a null text or when no
// alert object is installed.
bool CXPAlert(void* window, const char* caption, const char* text);
