// GetStringRes - the engine's localized strings by (table, index).
//
// Every look-up records its status for BLastStringResStatus: 0 found, -1 when no string table
// is loaded or the entry is missing. The string tables themselves are supplied through the
// look-up function that the string-table service installs.
#pragma once

#include "base/BString.h"

#include <cstddef>
#include <cstdint>

// Finds one entry; false when the tables are not loaded or the entry is missing.
using StringResLookup = bool (*)(int32_t table, int32_t index, BString* text);
void SetStringResLookup(StringResLookup lookup);
// With verbose reporting on, a failed look-up writes "failed to get string (%d, %d)".
void SetStringResVerbose(bool verbose);

// Copies the string, cut to whole UTF-8 characters that fit in destSize bytes with the
// terminator, into dest ("" when missing). Returns the status.
int32_t GetStringRes(char* dest, size_t destSize, int32_t table, int32_t index);
// The string, or "" when missing.
BString GetStringRes(int32_t table, int32_t index);
// The string, or defaultText when missing.
BString GetStringRes(int32_t table, int32_t index, const char* defaultText);
