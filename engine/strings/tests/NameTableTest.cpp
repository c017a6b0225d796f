#include "engine/strings/GetStringRes.h"
#include "engine/strings/HELocalizedNames.h"
#include "engine/strings/HENameTables.h"

#include <catch2/catch.hpp>

#include <string>

TEST_CASE("Known names translate between internal and display forms") {
  HEClearLocalizedNames();
  SetStringResLookup([](int32_t table, int32_t index, BString* text) {
    struct Entry {
      int32_t table, index;
      const char* text;
    };
    for (Entry e : {Entry{1024, 19, "Linkes Schlüsselbein"}, Entry{1036, 1, "Rechtes Bein"},
                    Entry{1024, 6, "Hüfte"}, Entry{1028, 12, "x-Versch."},
                    Entry{3021, 47, "Haut"}})
      if (e.table == table && e.index == index) {
        *text = e.text;
        return true;
      }
    return false;
  });
  LoadLocalizedNames();
  struct Case {
    const char* name;
    bool toDisplay;
    const char* expected;  // null: not translated
  };
  for (Case c : {Case{"lCollar", true, "Linkes Schlüsselbein"}, Case{"rightLeg", true, "Rechtes Bein"},
                 Case{"Right Leg", true, "Rechtes Bein"}, Case{"hip", true, "Hüfte"},
                 Case{"xtran", true, "x-Versch."}, Case{"Hip", true, nullptr},
                 Case{"rCollar", true, nullptr},  // an empty slot takes no part
                 Case{"Rechtes Bein", false, "Right Leg"}, Case{"Hüfte", false, "hip"},
                 Case{"", false, nullptr}, Case{"hip", false, nullptr}}) {
    INFO(c.name);
    BString out("unchanged");
    const bool found = c.toDisplay ? InternalToDisplayName(c.name, &out)
                                   : DisplayToInternalName(c.name, &out);
    CHECK(found == (c.expected != nullptr));
    CHECK(std::string(out.String()) == (c.expected ? c.expected : "unchanged"));
  }
  BString out;
  CHECK(InternalToDisplayMaterialName("skin", &out));
  CHECK(out == "Haut");
  CHECK(DisplayToInternalMaterialName("Haut", &out));
  CHECK(out == "skin");
  CHECK_FALSE(InternalToDisplayMaterialName("teeth", &out));
  CHECK_FALSE(DisplayToInternalExtraContentName(nullptr, &out));
  SetStringResLookup(nullptr);
  HEClearLocalizedNames();
}
