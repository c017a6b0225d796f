#include "engine/scene/HEUniverse.h"

#include "engine/strings/GetStringRes.h"
#include "engine/strings/HELocalizedNames.h"
#include "engine/strings/HENameTables.h"
#include "engine/strings/HEStringTable.h"

#include <catch2/catch.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string MakeScratch() {
  char pattern[] = "/tmp/universe-test-XXXXXX";
  REQUIRE(mkdtemp(pattern) != nullptr);
  return pattern;
}

}  // namespace

// Runs first in this program: the process's string table is read by its first universe.
TEST_CASE("A universe started on the content folder answers the engine's texts") {
  REQUIRE(HEGlobalStringTable() == nullptr);
  HEUniverse::SetContentRoot(KIVO_ENGINE_CONTENT);
  {
    HEUniverse universe("/opt/app");
    CHECK(std::string(HEUniverse::ContentRoot().String()) == KIVO_ENGINE_CONTENT);
    CHECK(std::string(GetStringRes(1024, 6).String()) == "Hip");
    CHECK(std::string(GetStringResOrDefault(1026, 10, "x").String()) == "Universe");
    LoadLocalizedNames();
    BString name;
    CHECK(InternalToDisplayName("UNIVERSE", &name));
    CHECK(name == "Universe");
    CHECK(DisplayToInternalName("Right Collar", &name));
    CHECK(name == "rCollar");
    HEStringTable* table = HEGlobalStringTable();
    table->SetLanguage(HEStringTable::kGerman);
    CHECK(std::string(GetStringRes(1024, 6).String()) == "Hüfte");
    table->SetLanguage(HEStringTable::kEnglish);
  }
  HEClearLocalizedNames();
}

TEST_CASE("The universe constructed last is current until it goes") {
  REQUIRE(HEUniverse::Current() == nullptr);
  auto* first = new HEUniverse("/opt/app");
  CHECK(HEUniverse::Current() == first);
  auto* second = new HEUniverse("/opt/app");
  CHECK(HEUniverse::Current() == second);
  CHECK(HEUniverse::Count() == 2);
  delete second;
  CHECK(HEUniverse::Current() == nullptr);  // the first is not made current again
  // Logging without a current universe, or without an open log, does nothing.
  HEUniverse::LogCurrent("Warnings", "dropped");
  HEUniverse::SetCurrent(first);
  HEUniverse::LogCurrent("Warnings", "dropped");
  delete first;
  CHECK(HEUniverse::Count() == 0);
  CHECK(HEUniverse::Current() == nullptr);
}

TEST_CASE("The temporary folder can be replaced until the universe goes; the log lives in it") {
  std::string scratch = MakeScratch();
  std::string folder = scratch + "/deeper/temp";
  {
    HEUniverse universe("/opt/app");
    HESetTempFolderPath((folder + "/").c_str());
    CHECK(std::string(HECurrentTempFolderPath().String()) == folder);
    CHECK(std::string(universe.LogFilePath().String()) == folder + "/Halvo.log");
    REQUIRE(universe.OpenLog());
    HEUniverse::LogCurrent("Warnings", "first");
    REQUIRE(universe.OpenLog());  // reopening appends
    universe.Log("Zenwick", "second");
  }
  std::ifstream in(folder + "/Halvo.log");
  std::stringstream text;
  text << in.rdbuf();
  CHECK(text.str() == "Warnings: first\nZenwick: second\n");
  // After the universe the default private folder is back.
  CHECK(std::string(HECurrentTempFolderPath().String()) != folder);
  CHECK(HECurrentTempFolderPath().Length() > 0);
  std::string cmd = "rm -rf '" + scratch + "'";
  CHECK(system(cmd.c_str()) == 0);
}

TEST_CASE("The preference folder is made under the configuration folder") {
  std::string scratch = MakeScratch();
  const char* old = getenv("XDG_CONFIG_HOME");
  std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
  HEUniverse::SetProductName("Kivo Test", "2");
  BString folder = HEUniverse::PreferenceFolder();
  CHECK(std::string(folder.String()) == scratch + "/Kivo Test/2");
  struct stat st;
  CHECK(stat(folder.String(), &st) == 0);
  CHECK(S_ISDIR(st.st_mode));
  HEUniverse::SetProductName(nullptr, nullptr);
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  std::string cmd = "rm -rf '" + scratch + "'";
  CHECK(system(cmd.c_str()) == 0);
}

TEST_CASE("Resource paths stay below the application root") {
  SetStringResLookup([](int32_t table, int32_t index, BString* text) {
    if (table != 2032)
      return false;
    const char* items[] = {"Runtime\\scenes\\default.pz3", "../../etc/passwd", "/etc/passwd"};
    if (index < 0 || index > 2)
      return false;
    *text = items[index];
    return true;
  });
  CHECK(std::string(HEUniverse::ResourcePath(0).String()).find("Runtime/scenes/default.pz3") !=
        std::string::npos);
  CHECK(HEUniverse::ResourcePath(1).IsEmpty());
  CHECK(HEUniverse::ResourcePath(2).IsEmpty());
  CHECK(HEUniverse::ResourcePath(7).IsEmpty());
  SetStringResLookup(nullptr);
}
