#include "engine/strings/HENameDictionaries.h"
#include "engine/strings/HEStringTable.h"

#include <catch2/catch.hpp>

#include <string>

namespace {

std::string Row(int table, int index, const char* english, const char* german) {
  std::string row = "<row><major>" + std::to_string(table) + "</major><minor>" +
                    std::to_string(index) + "</minor>";
  if (english)
    row += std::string("<item><language>English</language><content>") + english +
           "</content></item>";
  if (german)
    row += std::string("<item><language>German</language><content>") + german +
           "</content></item>";
  return row + "</row>";
}

std::string Display(const char* name) {
  BString out("unchanged");
  return TranslateToDisplayName(name, &out) ? out.String() : "<none>";
}

std::string Internal(const char* name) {
  BString out("unchanged");
  return TranslateToInternalName(name, &out) ? out.String() : "<none>";
}

}  // namespace

TEST_CASE("Names translate both ways by whole name or numbered stem") {
  HEStringTable* table = HEEnsureGlobalStringTable("/nonexistent-content");
  REQUIRE(table);
  const std::string rows =
      "<rows>" + Row(3017, 3, "Mag", "Magnet") + Row(3017, 4, "Wave", "Welle") +
      Row(66, 6, "Hair", "Haar") + Row(82, 325, "Hair", "Haare") +
      Row(3019, 10, "Turbulence", "Wirbel") + Row(89, 210, "Turbulence", "Turbulenz") +
      Row(85, 74, "Spot Angle", "Kegelwinkel") + Row(9999, 1, "500, x, 501", "500, x, 501") +
      Row(500, 0, "1", "1") + Row(500, 1, "Glow", "Leuchten") + Row(501, 0, "1", "1") +
      Row(501, 1, "Fog", nullptr) + "</rows>";
  REQUIRE(table->LoadText(rows.data(), rows.size()));

  // Off, or in English: nothing is built.
  HEResetNameDictionaries();
  table->SetLanguage("German");
  BuildNodeNameDictionaries();
  CHECK(Display("Mag") == "<none>");
  HESetTranslateNames(true);
  table->SetLanguage("English");
  BuildNodeNameDictionaries();
  CHECK(Display("Mag") == "<none>");

  table->SetLanguage("German");
  BuildNodeNameDictionaries();
  BuildParmNameDictionaries();
  CHECK(table->LanguageId() == HEStringTable::kGerman);  // restored after every row
  struct Case {
    const char* name;
    std::string display;
  };
  for (const Case& c : {Case{"Mag", "Magnet"}, Case{"MAG", "Magnet"}, Case{"Mag_2", "Magnet_2"},
                        Case{"Wave 3", "Welle 3"}, Case{"Wave3", "Welle3"},
                        Case{"Hair", "Haare"}, Case{"Turbulence", "Wirbel"},
                        Case{"Glow", "Leuchten"}, Case{"Fog", "<none>"}, Case{"A1", "<none>"},
                        Case{"X12", "<none>"}, Case{"_12", "<none>"}, Case{"Spot Angle", "<none>"},
                        Case{"spot angle", "<none>"}}) {
    INFO(c.name);
    CHECK(Display(c.name) == c.display);
  }
  CHECK(Internal("haar") == "Hair");
  CHECK(Internal("Haare") == "Hair");
  CHECK(Internal("Magnet_12") == "Mag_12");
  CHECK(Internal("Kegelwinkel") == "<none>");  // keys kept as read: the lowered look-up misses
  char buffer[256] = "old";
  CHECK(TranslateToDisplayNameBuffer("Wave_7", buffer));
  CHECK(std::string(buffer) == "Welle_7");
  const std::string longName = "Mag_" + std::string(260, '1');
  CHECK_FALSE(TranslateToDisplayNameBuffer(longName.c_str(), buffer));
  CHECK(std::string(buffer) == "Welle_7");

  HESetTranslateNames(false);
  HEResetNameDictionaries();
  table->SetLanguage("English");
}
