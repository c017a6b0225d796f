#include "engine/strings/GetStringRes.h"
#include "engine/strings/HEStringTable.h"

#include <catch2/catch.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const char kRows[] =
    "<rows>\n"
    "<row><major>1024</major><minor>5</minor>\n"
    "<item><language>English</language><content>Hip &amp; Thigh</content></item>\n"
    "<item><language>German</language><content>Hüfte</content></item>\n"
    "<item><language>english</language><content>lower</content></item>\n"
    "<item><content>before language</content><language>French</language></item>\n"
    "</row>\n"
    "<row><major>1024</major><minor>6 </minor>\n"
    "<item><language>English</language><content>not stored</content></item></row>\n"
    "<row><major>1024</major><minor>7</minor>\n"
    "<item><language>English</language><content>first</content></item>\n"
    "<item><language>English</language><content>Line\\nTab\\tEnd</content></item></row>\n"
    "<row><major>-3</major><minor>+8</minor>\n"
    "<item><language>Japanese</language><content>&#x65E5;&#26412;</content></item></row>\n"
    "</rows>\n";

std::string Scratch() {
  char pattern[] = "/tmp/strings-test-XXXXXX";
  REQUIRE(mkdtemp(pattern) != nullptr);
  return pattern;
}

void Write(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

std::string Text(const HEStringTable& table, int32_t t, int32_t i, bool newline = true) {
  BString text("untouched");
  if (!table.GetString(t, i, &text, newline, true))
    return "<missing:" + std::string(text.String()) + ">";
  return text.String();
}

}  // namespace

TEST_CASE("Language rows are stored by table, index and language") {
  HEStringTable table;
  REQUIRE(table.LoadText(kRows, sizeof kRows - 1));
  CHECK(Text(table, 1024, 5) == "Hip & Thigh");
  CHECK(Text(table, 1024, 6) == "<missing:>");     // "6 " is not a number
  CHECK(Text(table, 1024, 7) == "Line\nTab\tEnd");  // the later content wins
  CHECK(Text(table, 1024, 7, false) == "Line\\nTab\tEnd");
  table.SetLanguage("German");
  CHECK(Text(table, 1024, 5) == "Hüfte");
  table.SetLanguage(HEStringTable::kFrench);
  CHECK(Text(table, 1024, 5) == "<missing:>");  // content before its language
  table.SetLanguage(1);
  CHECK(Text(table, -3, 8) == "日本");
  CHECK(table.SetLanguage("english"));
  CHECK(std::string(table.LanguageName()) == "Unknown");
  CHECK(Text(table, 1024, 5) == "<missing:>");
  table.SetLanguage(7);
  CHECK(std::string(table.LanguageName()) == "English");
  CHECK(table.CountEntries() == 4);
}

TEST_CASE("Language files load in every encoding; damage is reported with its line") {
  const std::string dir = Scratch();
  const std::string body = kRows;
  const std::string bare = "<rows><row><major>1</major><minor>2</minor><item><language>English"
                           "</language><content>Salt & Pepper &amp; &#38; &#xZZ;</content>"
                           "</item></row></rows>";
  struct Fixture {
    const char* name;
    std::string data;
    const char* iconv;  // converted from UTF-8 at test time
  };
  const Fixture fixtures[] = {
      {"plain.xml", body, nullptr},
      {"declared.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + body, nullptr},
      {"capitals.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body, nullptr},
      {"bom.xml", "\xEF\xBB\xBF" + body, nullptr},
      {"le.xml", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + body, "UTF-16LE"},
      {"be.xml", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + body, "UTF-16BE"},
      {"bomle.xml", "\xEF\xBB\xBF" + body, "UTF-16LE"},
  };
  for (const Fixture& f : fixtures) {
    INFO(f.name);
    std::string path = dir + "/" + f.name;
    Write(path + ".utf8", f.data);
    if (f.iconv) {
      std::string cmd = "iconv -f UTF-8 -t " + std::string(f.iconv) + " '" + path + ".utf8' > '" +
                        path + "'";
      REQUIRE(system(cmd.c_str()) == 0);
    } else {
      Write(path, f.data);
    }
    HEStringTable table(path.c_str());
    CHECK(Text(table, 1024, 5) == "Hip & Thigh");
    table.SetLanguage("German");
    CHECK(Text(table, 1024, 5) == "Hüfte");
  }
  // A bare '&' is read as text; references stay references.
  for (const char* to : {"UTF-8", "UTF-16LE", "UTF-16BE"}) {
    INFO(to);
    std::string path = dir + "/bare-" + to + ".xml";
    Write(path + ".utf8", bare);
    std::string cmd = "iconv -f UTF-8 -t " + std::string(to) + " '" + path + ".utf8' > '" + path +
                      "'";
    REQUIRE(system(cmd.c_str()) == 0);
    HEStringTable table(path.c_str());
    CHECK(Text(table, 1, 2) == "Salt & Pepper & & &#xZZ;");
  }
  // An odd size ends with an error, not a hang; damage keeps the rows before it.
  std::string odd = dir + "/odd.xml";
  REQUIRE(system(("iconv -f UTF-8 -t UTF-16LE '" + dir + "/plain.xml' > '" + odd + "'").c_str()) ==
          0);
  {
    std::ifstream in(odd, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Write(odd, data + "<");
  }
  HEStringTable oddTable;
  CHECK_FALSE(oddTable.Load(odd.c_str()));
  const std::string broken = "<rows>\n<row><major>1</major><minor>1</minor><item><language>"
                             "English</language><content>kept</content></item></row>\n"
                             "<row><major>1</major></oops>\n</rows>";
  HEStringTable brokenTable;
  CHECK_FALSE(brokenTable.LoadText(broken.data(), broken.size()));
  CHECK(Text(brokenTable, 1, 1) == "kept");
  HEStringTable missing;
  CHECK_FALSE(missing.Load((dir + "/none.xml").c_str()));
  CHECK(missing.CountEntries() == 0);
  CHECK(system(("rm -rf '" + dir + "'").c_str()) == 0);
}

TEST_CASE("The process table answers GetStringRes once loaded from the content folder") {
  const std::string dir = Scratch();
  REQUIRE(system(("mkdir -p '" + dir + "/Runtime/ui'").c_str()) == 0);
  Write(dir + "/Runtime/ui/languages.xml", kRows);
  // The table is made once per process: when another test made it, the file is added to it.
  const bool first = HEGlobalStringTable() == nullptr;
  HEStringTable* table = HEEnsureGlobalStringTable(dir.c_str());
  REQUIRE(table);
  if (!first)
    REQUIRE(table->Load((dir + "/Runtime/ui/languages.xml").c_str()));
  CHECK(HEEnsureGlobalStringTable("/elsewhere") == table);  // loaded once
  CHECK(std::string(GetStringRes(1024, 7).String()) == "Line\nTab\tEnd");
  char slot[8] = "x";
  CHECK(GetStringRes(slot, sizeof slot, 1024, 5) == 0);
  CHECK(std::string(slot) == "Hip & T");
  CHECK(GetStringRes(slot, sizeof slot, 1024, 99) == -1);
  CHECK(std::string(GetStringResOrDefault(1024, 5, "d").String()) == "Hip & Thigh");
  CHECK(std::string(GetStringResOrDefault(1024, 99, "d").String()) == "d");
  char raw[32] = "";
  CHECK(GetStringResEx(raw, sizeof raw, 1024, 7, false, false) == 0);
  CHECK(std::string(raw) == "Line\\nTab\\tEnd");
  CHECK(GetStringResEx(raw, sizeof raw, 1024, 99, true, true) == -1);
  CHECK(std::string(raw) == "Line\\nTab\\tEnd");
  CHECK(system(("rm -rf '" + dir + "'").c_str()) == 0);
}
