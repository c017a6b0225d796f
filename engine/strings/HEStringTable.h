// HEStringTable - the engine's loaded language: localized texts by (table, index).
#pragma once

#include "base/BString.h"

#include <cstdint>

class HEStringTable {
public:
  // The entry of the loaded language into *text, with the escapes "\n" and "\t" turned into a
  // line feed and a tab when asked; false (text untouched) when no table is loaded or the entry
  // is missing.
  bool GetString(int32_t table, int32_t index, BString* text, bool replaceNewline,
                 bool replaceTab) const;
};

// The localized text of (table, index) with both escapes replaced, or defaultText when the
// string tables are not loaded or lack the entry.
BString GetStringResOrDefault(int32_t table, int32_t index, const char* defaultText);
