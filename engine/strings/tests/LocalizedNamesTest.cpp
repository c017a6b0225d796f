#include "engine/strings/GetStringRes.h"
#include "engine/strings/HELocalizedNames.h"

#include <catch2/catch.hpp>

#include <map>
#include <string>
#include <utility>

namespace {

std::map<std::pair<int32_t, int32_t>, std::string>& Entries() {
  static std::map<std::pair<int32_t, int32_t>, std::string> entries;
  return entries;
}

bool Lookup(int32_t table, int32_t index, BString* text) {
  auto it = Entries().find({table, index});
  if (it == Entries().end())
    return false;
  *text = it->second.c_str();
  return true;
}

}  // namespace

TEST_CASE("Name slots are filled once from the string table, cut at 95 bytes") {
  HEClearLocalizedNames();
  SetStringResLookup(nullptr);
  LoadLocalizedNames();  // no table: every slot empty
  CHECK(std::string(HELocalizedName(1024, 1)) == "");

  Entries() = {
      {{1024, 1}, "Body"},
      {{1024, 105}, "Extra"},
      {{1030, 1}, "Figure"},
      {{2032, 43}, "Script\n\n"},
      {{2029, 5}, "Male bump"},
      {{2029, 3}, "Female tex"},
      {{3020, 916}, std::string(95, 'a')},
      {{3021, 1}, std::string(96, 'b')},
      {{3025, 1}, std::string(94, 'c') + "é"},  // 96 bytes: the whole 'é' goes
      {{3027, 53}, "Not in English"},
  };
  SetStringResLookup(Lookup);
  LoadLocalizedNames();
  CHECK(std::string(HELocalizedName(1024, 1)) == "Body");
  CHECK(std::string(HELocalizedBodyPartName(105)) == "Extra");
  CHECK(std::string(HELocalizedBodyPartName(106)) == "");
  CHECK(std::string(HELocalizedName(1030, 1)) == "Figure");
  CHECK(std::string(HELocalizedName(2032, 43)) == "Script\n");
  CHECK(std::string(HELocalizedName(3020, 916)) == std::string(95, 'a'));
  CHECK(std::string(HELocalizedName(3021, 1)) == std::string(95, 'b'));
  CHECK(std::string(HELocalizedName(3025, 1)) == std::string(94, 'c'));
  CHECK(std::string(HEStandardTextureChoice(0)) == "Male bump");
  CHECK(std::string(HEStandardTextureChoice(3)) == "Female tex");
  // Without a loaded language file the language counts as English: 3027:53-60 stay empty.
  CHECK(std::string(HELocalizedName(3027, 53)) == "");
  CHECK(std::string(HELocalizedName(999, 1)) == "");

  // A pair that goes missing keeps its slot's text.
  Entries().erase({1024, 1});
  LoadLocalizedNames();
  CHECK(std::string(HELocalizedName(1024, 1)) == "Body");
  SetStringResLookup(nullptr);
  HEClearLocalizedNames();
}
