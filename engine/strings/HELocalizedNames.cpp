#include "engine/strings/HELocalizedNames.h"

#include "engine/strings/GetStringRes.h"
#include "engine/strings/HEStringTable.h"

#include <cstring>
#include <map>
#include <utility>

namespace {

struct Slot {
  char text[kLocalizedNameSize] = {};
};

struct Slots {
  // One slot per (table, index) pair of the fixed groups.
  std::map<std::pair<int32_t, int32_t>, Slot> named;
  Slot bodyParts[105];
  char textureChoices[4][256] = {};
};

Slots& TheSlots() {
  static Slots slots;
  return slots;
}

// Copies the entry when the table has it; otherwise the buffer keeps its text.
void Fill(char* dest, size_t size, int32_t table, int32_t index) {
  char text[4096];
  if (GetStringRes(text, sizeof text, table, index) == 0)
    GetStringRes(dest, size, table, index);
}

void FillSlot(int32_t table, int32_t index) {
  Fill(TheSlots().named[{table, index}].text, kLocalizedNameSize, table, index);
}

void FillRange(int32_t table, int32_t first, int32_t last) {
  for (int32_t i = first; i <= last; ++i)
    FillSlot(table, i);
}

}  // namespace

void LoadLocalizedNames() {
  Slots& slots = TheSlots();
  FillRange(1024, 1, 18);
  FillRange(1025, 1, 4);
  for (int32_t i : {1, 2, 3, 4, 7, 6, 8, 5})
    FillSlot(1026, i);
  FillRange(1027, 1, 3);
  FillRange(1028, 1, 27);
  FillRange(2029, 1, 6);
  const int32_t copies[4] = {5, 6, 2, 3};
  for (int32_t k = 0; k < 4; ++k)
    Fill(slots.textureChoices[k], sizeof slots.textureChoices[k], 2029, copies[k]);
  FillRange(1030, 1, 6);
  FillRange(1024, 19, 21);
  FillRange(2032, 53, 55);
  FillSlot(1026, 10);
  FillSlot(1026, 9);
  FillRange(1036, 1, 4);
  FillRange(1028, 42, 47);
  FillSlot(2032, 43);
  // The figure-set script's name loses one trailing line end.
  char* script = slots.named[{2032, 43}].text;
  size_t length = strlen(script);
  if (length > 0 && (script[length - 1] == '\n' || script[length - 1] == '\r'))
    script[length - 1] = '\0';
  FillRange(3020, 1, 916);
  FillRange(1025, 12, 14);
  FillRange(3027, 1, 51);
  FillRange(3025, 1, 544);
  FillRange(3026, 1, 211);
  HEStringTable* table = HEGlobalStringTable();
  if (table && table->LanguageId() != HEStringTable::kEnglish)
    FillRange(3027, 53, 60);
  FillRange(3021, 1, 56);
  for (int32_t i = 1; i <= 105; ++i)
    Fill(slots.bodyParts[i - 1].text, kLocalizedNameSize, 1024, i);
}

const char* HELocalizedName(int32_t table, int32_t index) {
  const auto& named = TheSlots().named;
  auto it = named.find({table, index});
  return it == named.end() ? "" : it->second.text;
}

const char* HELocalizedBodyPartName(int32_t index) {
  return index >= 1 && index <= 105 ? TheSlots().bodyParts[index - 1].text : "";
}

const char* HEStandardTextureChoice(int32_t position) {
  return position >= 0 && position < 4 ? TheSlots().textureChoices[position] : "";
}

void HEClearLocalizedNames() {
  Slots& slots = TheSlots();
  // The slots stay where they are: readers may hold their texts.
  for (auto& entry : slots.named)
    entry.second = Slot();
  for (Slot& slot : slots.bodyParts)
    slot = Slot();
  memset(slots.textureChoices, 0, sizeof slots.textureChoices);
}
