// Translation dictionaries for the names of shader nodes, deformers and parameters: English to
// the current language and back, ignoring letter case, and by stem for numbered names such as
// "Mag_2" or "Wave 3". Built from the string tables only while name translation is on and the
// language is not English; until then every translation answers false.
#pragma once

#include "base/BString.h"

#include <cstdint>
#include <string>
#include <unordered_map>

using HENameDictionary = std::unordered_map<std::string, std::string>;

// The engine switch for translated names (off at process start).
bool HETranslateNamesOn();
void HESetTranslateNames(bool on);

// Build the node and the parameter dictionary pairs once, when the switch is on and the process
// string table is in a language other than English.
void BuildNodeNameDictionaries();
void BuildParmNameDictionaries();
// Drops all four dictionaries (tests; a host that changes language).
void HEResetNameDictionaries();

// Lookup modes: the whole name, the stem of a numbered name, ignoring case.
enum : int32_t { kLookupWhole = 2, kLookupStem = 4, kLookupNoCase = 8 };
// False (result unchanged) when the dictionary is absent or has no translation.
bool LookupTranslation(const HENameDictionary* dictionary, const char* name, BString* result,
                       int32_t mode);

// The parameter dictionaries first, whole names before stems.
bool TranslateToInternalName(const char* name, BString* result);
bool TranslateToDisplayName(const char* name, BString* result);
// The same into a 256-byte buffer, written only on success; a result that does not fit fails.
bool TranslateToInternalNameBuffer(const char* name, char buffer[256]);
bool TranslateToDisplayNameBuffer(const char* name, char buffer[256]);

// Adds the rows of every table named in the comma-separated list at (table, index), or of one
// table (index 0 the row count, 1..n the names): the English name keys the localized one.
void AddTranslationsFromList(HENameDictionary* forward, HENameDictionary* backward,
                             int32_t listTable, int32_t listIndex, bool lowerForward,
                             bool lowerBackward);
void AddTranslationsFromTable(HENameDictionary* forward, HENameDictionary* backward,
                              int32_t table, bool lowerForward, bool lowerBackward);
