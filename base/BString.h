// BString - the engine's 8-bit text type.
//
// A reference-counted, copy-before-write string. Every buffer carries a header (reference
// count, length, capacity, owner thread) directly in front of its text. Copies share a buffer
// only on the thread that allocated it; a copy made on another thread gets its own buffer. The
// count is atomic, so a shared copy that ends on another thread is still released safely.
// All empty strings point at one static buffer whose count is -1; a count of 0 marks a buffer
// lent out for direct writing (GetBuffer .. ReleaseBuffer).
//
// Texts are UTF-8 where they hold file names. Positions and lengths count bytes.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// "Up to the end" for counts and "not found" for the position-based searches. It is not the
// all-ones value: any other large count is taken literally.
constexpr size_t kNpos = 0xFFFFFF9Bu;

struct BStringHeader {
  std::atomic<int32_t> refs;  // -1 static empty, 0 lent, n >= 1 holders
  uint64_t length;            // bytes of text, terminator not counted
  uint64_t capacity;          // largest length the block holds; the text area is capacity + 1
  uint32_t owner;             // id of the thread that allocated the buffer
};

class BSortedArrayString;

class BString {
 public:
  static constexpr size_t npos = kNpos;

  BString();
  BString(const BString& other);
  BString(BString&& other) noexcept;
  BString(const char* text);  // NOLINT: implicit like the engine's uses; null gives ""
  // The count bytes at text + start; kNpos means up to the terminator.
  BString(const char* text, size_t start, size_t count);
  BString(const char* text, size_t count);
  BString(const char* begin, const char* end);
  BString(char c, size_t count);
  BString(const char* format, va_list args);
  ~BString();

  // Formatted text, as Format (printf-style, "C" numeric locale).
  static BString FromFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

  // --- access ---
  size_t Length() const { return Header()->length; }
  bool IsEmpty() const { return Header()->length == 0; }
  const char* String() const { return fText; }
  char operator[](size_t index) const { return fText[index]; }
  char* CharPtrAt(size_t index);  // after MakeUnique; no check
  char* LastCharPtr();            // after MakeUnique; the string must not be empty
  void Empty();

  // --- buffer management ---
  void MakeUnique();
  // Replaces a shared or static buffer by a new one for n bytes without copying the text.
  // False when no buffer can be allocated (the string is then unchanged).
  bool PrepareWrite(size_t n);
  // Room for n bytes, keeping the text. False when the buffer cannot grow.
  bool Reserve(size_t n);
  // Lends the buffer for direct writing of up to n bytes and a terminator; the text is kept.
  // Null when no buffer can be allocated.
  char* GetBuffer(size_t n);
  void ReleaseBuffer();          // length = strlen of the text
  void ReleaseBuffer(size_t n);  // length = n; the caller wrote the terminator
  // Moves the text into a fresh buffer sized for its length.
  void Compact();

  // --- assignment ---
  BString& operator=(const BString& other);
  BString& operator=(BString&& other) noexcept;
  BString& operator=(const char* text);
  BString& operator=(char c);
  BString& Assign(const char* text, size_t count);

  // --- appending ---
  BString& Append(const char* text, size_t count);  // count kNpos: up to the terminator
  BString& operator+=(const BString& other);
  BString& operator+=(const char* text);
  BString& operator+=(char c);
  BString& AppendChars(char c, size_t count);
  BString& AppendInt(int32_t value);
  BString& AppendULong(uint32_t value);

  // --- comparison ---
  int Compare(const char* text) const;        // -1, 0 or 1, bytes as unsigned
  int CompareNoCase(const char* text) const;  // strcasecmp result (ASCII folding)
  bool Equals(const char* text, bool caseSensitive = true) const;
  bool operator==(const char* text) const { return Compare(text) == 0; }
  bool operator!=(const char* text) const { return Compare(text) != 0; }
  bool operator==(const BString& o) const { return Compare(o.fText) == 0; }
  bool operator!=(const BString& o) const { return Compare(o.fText) != 0; }
  bool operator<(const BString& o) const { return Compare(o.fText) < 0; }

  // --- formatting and numbers (locale-independent) ---
  // Returns the new length, or -1 when a buffer cannot be allocated.
  int32_t Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int32_t FormatV(const char* format, va_list args);
  // Base-10 parses; true only when a digit was consumed, nothing but the number remains and the
  // value fits. Leading white space is accepted. On false the out value holds the prefix read
  // (clamped to the range on overflow).
  bool ToLong(int32_t* out) const;
  bool ToULong(uint32_t* out) const;
  bool ToDouble(double* out) const;

  // --- searching (index-based: -1 when absent) ---
  int32_t Find(const char* text) const;
  int32_t FindNoCase(const char* text) const;
  int32_t FindChar(char c, bool fromEnd = false) const;
  size_t CountChar(char c) const;

  // --- searching (position-based: kNpos when absent) ---
  size_t FindAt(const BString& text, size_t pos = 0) const;
  size_t FindAt(const char* text, size_t count, size_t pos) const;
  size_t FindCharAt(char c, size_t pos = 0) const;
  size_t FindLastBefore(const BString& text, size_t pos = kNpos) const;
  size_t FindLastBefore(const char* text, size_t count, size_t pos) const;
  size_t FindLastChar(char c, size_t pos = kNpos) const;
  size_t FindFirstOf(const char* set, size_t pos = 0) const;
  size_t FindFirstOf(const BString& set, size_t pos = 0) const {
    return FindFirstOf(set.fText, pos);
  }
  size_t FindLastOf(const char* set) const;
  size_t FindFirstNotOf(const char* set, size_t pos = 0) const;
  size_t FindFirstNotOf(const BString& set, size_t pos = 0) const {
    return FindFirstNotOf(set.fText, pos);
  }
  size_t FindFirstNotChar(char c, size_t pos = 0) const;
  size_t FindLastNotOf(const char* set, size_t pos = kNpos) const;
  size_t FindLastNotChar(char c, size_t pos = kNpos) const;
  int32_t DigitsAfterPoint() const;

  // --- substrings (new strings) ---
  BString Left(size_t n) const;
  BString Right(size_t n) const;
  BString Mid(size_t start, size_t count = kNpos) const;
  BString BeforeFirst(char c, bool emptyIfAbsent = false) const;
  BString AfterFirst(char c, bool wholeIfEmpty = false) const;
  BString BeforeLast(char c, bool wholeIfEmpty = false) const;
  BString AfterLast(char c, bool emptyIfWhole = false) const;
  bool SplitAt(BString* left, BString* right, char c) const;
  bool StartsWith(const char* prefix, BString* rest = nullptr) const;
  BString Trimmed(int flags = 3) const;  // bit 0 leading, bit 1 trailing white space
  BString UpperCopy() const;
  BString LowerCopy() const;
  // A copy whose extension (after the last '.' of the file name) is the new one; see
  // BReplaceFileExtension.
  BString ReplaceExtension(const char* newExtension) const;
  // The parts between occurrences of c (caller owns the result). A trailing separator gives no
  // trailing empty part.
  BSortedArrayString* SplitInto(char c) const;

  // --- editing in place ---
  int32_t Replace(const char* pattern, const char* replacement, bool all = false);
  BString& Insert(size_t pos, const BString& other);
  BString& ReplaceRange(size_t pos, size_t count, const char* text, size_t textCount = kNpos);
  BString& ReplaceRange(size_t pos, size_t count, size_t n, char c);
  BString& ReplaceRange(size_t pos, size_t count, const BString& other, size_t start,
                        size_t otherCount);
  BString& EraseTo(size_t pos);
  BString& Resize(size_t n, char fill = ' ');
  BString& Truncate(size_t n);
  BString& TrimWhiteSpace(bool fromEnd = false);
  BString& ToUpper();
  BString& ToLower();
  BString& PrependBackslash();
  void Swap(BString& other) noexcept;
  BString& TruncateUtf8(size_t limit);

  // --- tests ---
  bool IsAscii() const;
  bool IsAlpha() const;
  bool IsInteger() const;
  // Whole-string wildcard match ('*', '?'); no backtracking: the first occurrence of each literal
  // segment is taken.
  bool MatchesWildcard(const char* pattern) const;
  // The same ignoring ASCII case (folder patterns such as "*.qmp").
  bool MatchesWildcardNoCase(const char* pattern) const;

  // --- conversions at the system border (BSysStr.cpp) ---
  // UTF-16 copy of the text, cached in and owned by the string until it changes or dies.
  const char16_t* WideString();

  BStringHeader* Header() const { return reinterpret_cast<BStringHeader*>(fText) - 1; }

 private:
  void Release();
  void ShareFrom(const BString& other, bool copyWholeLength);
  void FreeWide();

  char* fText;                // never null
  char16_t* fWide = nullptr;  // cached UTF-16 copy, owned
};

BString operator+(const BString& a, const BString& b);
BString operator+(const BString& a, char c);
BString operator+(char c, const BString& b);
BString operator+(const BString& a, const char* b);
BString operator+(const char* a, const BString& b);

// A new UUID as upper-case text; "" when none can be made.
BString BMakeUuidString();
// "<seconds>_<counter>"; the counter is process-wide and atomic, so two calls never agree.
BString BMakeUniqueName();
// The text with trailing zeros removed while more than maxDecimals digits follow the point.
BString BTrimDecimals(const char* text, int32_t maxDecimals);
// Copies whole UTF-8 sequences of text into dest so that they and the terminator fit in limit.
void BTruncateUtf8(char* dest, const char* text, size_t limit);

// Internal: the id the sharing rule compares.
uint32_t BCurrentThreadId();
