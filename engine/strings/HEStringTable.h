// HEStringTable - the engine's localized texts by (table, index), read from an XML language file
// ("Runtime/ui/languages.xml" under the content folder) in UTF-8 or UTF-16.
//
// The file holds rows: <row><major>T</major><minor>I</minor><item><language>English</language>
// <content>text</content></item>...</row>. Only end tags act; a content is stored under the
// row's table and index in the item's language (English, Japanese, German or French).
#pragma once

#include "base/BString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

class HEStringTable {
public:
  enum Language { kEnglish = 0, kJapanese = 1, kGerman = 2, kFrench = 3, kUnknown = 4 };
  // Larger language files are refused.
  static constexpr size_t kMaxFileSize = 64u << 20;

  // An empty table: every look-up fails until a file is loaded.
  HEStringTable();
  // Loads the file; a missing or malformed file leaves the entries that were read.
  explicit HEStringTable(const char* path);

  // Reads a language file into the table. False (with "... at line N" on standard error for a
  // malformed file) when it cannot be read whole; the entries before an error stay.
  bool Load(const char* path);
  // The same from text in memory.
  bool LoadText(const char* data, size_t size);

  // The entry of the current language into *text, with the escapes "\n" and "\t" turned into
  // a line feed and a tab when asked; false (text emptied, untouched for a table without a file)
  // when the entry is missing.
  bool GetString(int32_t table, int32_t index, BString* text, bool replaceNewline,
                 bool replaceTab) const;
  // Unknown names select language 4, under which every look-up fails; always true.
  bool SetLanguage(const char* name);
  // 1 Japanese, 2 German, 3 French, every other code English.
  bool SetLanguage(int32_t code);
  int32_t LanguageId() const { return fLanguage; }
  const char* LanguageName() const;
  size_t CountEntries() const { return fEntries.size(); }

  // The table's decimal separator ("." as made) and the conversions to and from the point: the
  // BString forms replace every occurrence, the buffer forms the first one only.
  char DecimalSeparator() const { return fSeparator; }
  void SetDecimalSeparator(char separator) { fSeparator = separator; }
  void LocalToDotDecimal(BString* text) const;
  void LocalToDotDecimal(char* text) const;
  void DotToLocalDecimal(BString* text) const;
  void DotToLocalDecimal(char* text) const;
  // "1024:5" gives 1024 and 5: the number before the first ':' and after the last one (the
  // whole text without one), read as strtol does (0 without digits). Nothing unless both are
  // given.
  static void ParseTableIndex(const BString& text, int32_t* first, int32_t* second);

private:
  struct Key {
    int32_t table, index, language;
    bool operator==(const Key& o) const {
      return table == o.table && index == o.index && language == o.language;
    }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(k.table)) << 32) ^
                   (static_cast<uint64_t>(static_cast<uint32_t>(k.index)) << 3) ^
                   static_cast<uint64_t>(static_cast<uint32_t>(k.language));
      h *= 0x9E3779B97F4A7C15ull;
      return static_cast<size_t>(h ^ (h >> 29));
    }
  };
  friend struct LanguageReader;

  int32_t fLanguage = kEnglish;
  char fSeparator = '.';
  std::unordered_map<Key, std::string, KeyHash> fEntries;
};

// The localized text of (table, index) with both escapes replaced, or defaultText when the
// string tables are not loaded or lack the entry.
BString GetStringResOrDefault(int32_t table, int32_t index, const char* defaultText);

// The process-wide table: loaded once from the content folder's language file; null before.
HEStringTable* HEGlobalStringTable();
// Loads the process-wide table from "<contentFolder>/Runtime/ui/languages.xml" unless it exists,
// selects English and answers it; GetStringRes answers from it from then on (the look-up is
// installed again on every call).
HEStringTable* HEEnsureGlobalStringTable(const char* contentFolder);

// The entry with the chosen escape expansions, cut at whole characters to destSize - 1 bytes;
// the buffer is unchanged when the entry is missing. 0 found, -1 missing (also the status).
int32_t GetStringResEx(char* dest, size_t destSize, int32_t table, int32_t index,
                       bool expandNewlines, bool expandTabs);
// Writes the length-prefixed form of source (at most 255 characters) into dest; they may be the
// same buffer, which needs room for the length byte and the text.
unsigned char* CToPString(unsigned char* dest, const char* source);
// GetStringRes into the buffer, then its length-prefixed form; a missing entry converts the
// buffer's previous text.
unsigned char* GetStringResAsPString(unsigned char* dest, size_t destSize, int32_t table,
                                     int32_t index);
// The entry read as atoi reads (at most 255 characters); 0 when missing.
int32_t GetStringResAsInt(int32_t table, int32_t index);
// A number typed with the user's decimal separator (the locale's, fetched once; at most 63
// characters are read).
float ParseLocaleFloat(const char* text);
// Sets the separator ParseLocaleFloat uses, as the locale would (0 fetches it again).
void HESetLocaleDecimalSeparator(char separator);

// Formats a message for the developer's console (standard error): cut to 4095 bytes, trailing
// white space removed, a line end added.
void HEConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
