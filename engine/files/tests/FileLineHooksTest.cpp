#include "engine/files/FileLineHooks.h"
#include "engine/strings/GetStringRes.h"

#include "base/BFile.h"
#include "base/BSysStr.h"

#include <catch2/catch.hpp>

#include <cstring>
#include <fstream>
#include <string>

namespace {
bool sample_table(int32_t table, int32_t index, BString* text) {
  if (table == 1024 && index == 3) {
    *text = "Hals";
    return true;
  }
  return false;
}
}  // namespace

TEST_CASE("string look-ups record their status", "[engine][GetStringRes]") {
  SetStringResLookup(nullptr);
  char buf[16] = "x";
  CHECK(GetStringRes(buf, sizeof buf, 1024, 3) == -1);
  CHECK(BLastStringResStatus() == -1);
  CHECK(std::string(buf).empty());
  CHECK(GetStringRes(1, 2, "fallback") == "fallback");

  SetStringResLookup(&sample_table);
  CHECK(GetStringRes(buf, sizeof buf, 1024, 3) == 0);
  CHECK(BLastStringResStatus() == 0);
  CHECK(std::string(buf) == "Hals");
  CHECK(GetStringRes(buf, 3, 1024, 3) == 0);
  CHECK(std::string(buf) == "Ha");  // bounded by the buffer
  CHECK(GetStringRes(1024, 4).IsEmpty());
  CHECK(BLastStringResStatus() == -1);
  SetStringResLookup(nullptr);
}

TEST_CASE("scene-file lines are localized or converted from the Windows code page",
          "[engine][FileLineHooks]") {
  SetStringResLookup(&sample_table);
  HESetLineHookFileVersion(7);
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c :
       {Case{"GetStringRes(1024,3)", "Hals"}, Case{"GetStringRes ( 1024 , 3 )", "Hals"},
        Case{"GetStringRes(1024,9)", "GetStringRes(1024,9)"},
        Case{"name GetStringRes(1024,3)", "name GetStringRes(1024,3)"},
        Case{"caf\xE9", "caf\xE9"}}) {
    BString s(c.in);
    HEFileStringLineHook(&s);
    CHECK(s == c.out);
  }
  HESetLineHookFileVersion(6);
  BString old("caf\xE9");
  HEFileStringLineHook(&old);
  CHECK(old == "caf\xC3\xA9");
  char small[5] = "\xE9\xE9\xE9";
  HEFileLineHook(small, 5);
  CHECK(std::string(small) == "\xC3\xA9\xC3\xA9");

  // Installed, the hooks rewrite what BFile reads.
  const std::string path = std::string(KIVO_TEST_BINARY_DIR) + "/hooked.txt";
  std::ofstream(path, std::ios::binary) << "  GetStringRes(1024,3)\r\ncaf\xE9\n";
  HEInstallFileLineHooks();
  BFile f(path.c_str(), "rb");
  BString line;
  f.ReadTrimmedLine(&line, false);
  CHECK(line == "Hals");
  char buf[32];
  f.ReadTrimmedLine(buf, 32, false);
  CHECK(std::string(buf) == "caf\xC3\xA9");
  BSetFileLineHooks(nullptr, nullptr);
  HESetLineHookFileVersion(7);
  SetStringResLookup(nullptr);
}
