// System strings and text utilities.
//
// Inside the engine every text is UTF-8. On this platform the system border is UTF-8 as well,
// so BSysStr and BIntStr are path-form conversions: BSysStr gives the text handed to a file
// system call ('\' from Windows texts becomes '/'), BIntStr takes a system text (or UTF-16)
// back into the engine. UTF-16 (char16_t) is made only where a caller asks for it. The "ANSI
// code page" of old files is WINDOWS-1252.
#pragma once

#include "base/BString.h"

#include <cstdint>
#include <cstdio>

class BSysStr {
 public:
  BSysStr() = default;
  explicit BSysStr(const char* utf8) { Set(utf8); }
  BSysStr(const BSysStr&) = delete;
  BSysStr& operator=(const BSysStr&) = delete;
  virtual ~BSysStr();
  // Frees what it held; null leaves it empty (Get gives null).
  void Set(const char* utf8);
  const char* Get() const { return fText; }

 private:
  char* fText = nullptr;
};

class BIntStr {
 public:
  BIntStr() = default;
  explicit BIntStr(const char* systemText) { Set(systemText); }
  explicit BIntStr(const char16_t* utf16) { Set(utf16); }
  BIntStr(const BIntStr&) = delete;
  BIntStr& operator=(const BIntStr&) = delete;
  virtual ~BIntStr();
  void Set(const char* systemText);
  void Set(const char16_t* utf16);  // holds nothing when the text converts to nothing
  void SetCopy(const char* text);
  const char* Get() const { return fText; }

 private:
  char* fText = nullptr;
};

// UTF-8 of a UTF-16 text ("" when it converts to nothing; unpaired surrogates become U+FFFD).
BString BStringFromWide(const char16_t* text);
// UTF-8 -> WINDOWS-1252 (characters it lacks become '?'); "" for null or when nothing remains.
BString BStringFromUtf8ToAnsi(const char* text);
// WINDOWS-1252 -> UTF-8; "" for null or when nothing remains.
BString BStringFromAnsiToUtf8(const char* text);

// fopen of a UTF-8 path; a reading open falls back to another letter case of the path.
// The text-mode letter 't' is accepted (line ends are translated by BFile, not here).
// Null on failure.
FILE* BFOpen(const char* path, const char* mode);

// --- 8-bit texts ---
char* BReplaceChar(char from, char to, char* text);  // in place; returns text
char* BSpacesToUnderscores(char* text);
char* BUnderscoresToSpaces(char* text);
// Length byte (at most 255) and that many bytes; 0, or -1 for a null pointer.
int32_t BCToPascal(unsigned char* destination, const char* text);
int32_t BPascalToC(char* destination, const unsigned char* pascal);
void BCopyPascal(unsigned char* destination, const unsigned char* pascal);
bool BEqualNoCase(const char* a, const char* b);
// A lower-case heap copy (release with free); null for null.
char* BStrDupLower(const char* text);
size_t BStrLen(const char* text);  // 0 for null

// Reads one logical line (a trailing backslash joins the next line) ending in '\n' into buffer.
// CR, LF, CR LF and LF CR end lines. The last line is returned even without a line end; null
// only when nothing is left, or for a null stream. One reader per thread at a time.
char* BReadLine(char* buffer, int32_t size, FILE* stream);

// The status the last localized-string look-up left: 0 found, -1 missing.
int16_t BLastStringResStatus();
// Called by the string resources after each look-up.
void BSetLastStringResStatus(int16_t status);
