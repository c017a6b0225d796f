// The engine's fixed name slots: standard body-part, camera, light, channel and figure names and
// the display names of runtime content, copied once from the string table at engine start.
#pragma once

#include <cstddef>
#include <cstdint>

// Each slot holds a UTF-8 text of at most 95 bytes, cut at whole characters.
constexpr size_t kLocalizedNameSize = 96;

// Fills every slot from the process string table; a pair the table lacks keeps its slot's text.
void LoadLocalizedNames();
// The slot of (table, index), "" for a pair that has no slot.
const char* HELocalizedName(int32_t table, int32_t index);
// The second array of table 1024 (body-part names 1-105 for recognising localized hierarchies).
const char* HELocalizedBodyPartName(int32_t index);
// The copies of table 2029 entries 5, 6, 2 and 3 (256-byte buffers), by position 0-3.
const char* HEStandardTextureChoice(int32_t position);
// Empties every slot (tests and a fresh engine start in one process).
void HEClearLocalizedNames();
