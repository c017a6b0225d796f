#include "base/BHalvoPath.h"
#include "base/BSysStr.h"

#include <catch2/catch.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A temporary file holding bytes, removed at the end of the scope.
struct TempFile {
  explicit TempFile(const std::string& bytes, const char* name = "sysstr_fixture.txt")
      : path(std::string(KIVO_TEST_BINARY_DIR) + "/" + name) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ~TempFile() { std::remove(path.c_str()); }
  std::string path;
};

std::vector<std::string> read_lines(const std::string& bytes, int size = 64) {
  TempFile file(bytes);
  FILE* f = std::fopen(file.path.c_str(), "rb");
  std::vector<std::string> lines;
  std::vector<char> buffer(static_cast<size_t>(size));
  while (BReadLine(buffer.data(), size, f))
    lines.emplace_back(buffer.data());
  std::fclose(f);
  return lines;
}

}  // namespace

TEST_CASE("system strings, UTF-16 and the Windows code page", "[base][BSysStr]") {
  BSysStr none(nullptr);
  CHECK(none.Get() == nullptr);
  BSysStr empty("");
  REQUIRE(empty.Get() != nullptr);
  CHECK(std::string(empty.Get()).empty());
  CHECK(std::string(BSysStr("Runtime\\ui\\a.xml").Get()) == "Runtime/ui/a.xml");

  BString s("Gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");  // "Gruess" with an emoji (a surrogate pair)
  const char16_t* w = s.WideString();
  CHECK(w[2] == u'\u00FC');
  CHECK(w[5] == 0xD83D);
  CHECK(w[6] == 0xDE00);
  CHECK(BStringFromWide(w) == s);
  BIntStr back(w);
  CHECK(std::string(back.Get()) == s.String());

  // WINDOWS-1252 is not Latin-1: 0x80 is the euro sign, 0x9F is Y with diaeresis.
  CHECK(BStringFromAnsiToUtf8("\x80 caf\xE9 \x9F") == "\xE2\x82\xAC caf\xC3\xA9 \xC5\xB8");
  CHECK(BStringFromUtf8ToAnsi("\xE2\x82\xAC caf\xC3\xA9") == "\x80 caf\xE9");
  CHECK(BStringFromUtf8ToAnsi("a\xE4\xB8\xADz") == "a?z");  // no CJK in the code page
  CHECK(BStringFromAnsiToUtf8("\x81") == "\xC2\x81");       // undefined byte: C1 control
  // The five undefined bytes go through both ways unchanged; other C1 controls do not exist.
  CHECK(BStringFromUtf8ToAnsi(BStringFromAnsiToUtf8("a\x81\x8D\x8F\x90\x9Dz").String()) ==
        "a\x81\x8D\x8F\x90\x9Dz");
  CHECK(BStringFromUtf8ToAnsi("\xC2\x80\xC2\x9F") == "??");
  CHECK(BStringFromUtf8ToAnsi(nullptr).IsEmpty());
}

TEST_CASE("8-bit text helpers", "[base][BSysStr]") {
  char text[] = "a b c";
  CHECK(std::string(BSpacesToUnderscores(text)) == "a_b_c");
  CHECK(std::string(BUnderscoresToSpaces(text)) == "a b c");
  CHECK(std::string(BReplaceChar(' ', 0, text)) == "a");
  CHECK(BReplaceChar('a', 'b', nullptr) == nullptr);

  unsigned char pascal[260];
  const std::string longText(300, 'x');
  CHECK(BCToPascal(pascal, longText.c_str()) == 0);
  CHECK(pascal[0] == 255);
  char c[260];
  CHECK(BPascalToC(c, pascal) == 0);
  CHECK(std::string(c) == std::string(255, 'x'));
  CHECK(BCToPascal(nullptr, "x") == -1);
  // In place and back.
  char inPlace[16] = "in place";
  REQUIRE(BCToPascal(reinterpret_cast<unsigned char*>(inPlace), inPlace) == 0);
  CHECK(inPlace[0] == 8);
  CHECK(std::string(inPlace + 1, 8) == "in place");
  REQUIRE(BPascalToC(inPlace, reinterpret_cast<unsigned char*>(inPlace)) == 0);
  CHECK(std::string(inPlace) == "in place");
  CHECK(BEqualNoCase("ABC", "abc"));
  char* lower = BStrDupLower("MiXeD");
  CHECK(std::string(lower) == "mixed");
  std::free(lower);
  CHECK(BStrLen(nullptr) == 0);
}

TEST_CASE("BReadLine pairs line ends, joins continued lines and keeps the last line",
          "[base][BSysStr]") {
  CHECK(read_lines("one\r\ntwo\r\n") == std::vector<std::string>{"one\n", "two\n"});
  CHECK(read_lines("a\rb\nc") == std::vector<std::string>{"a\n", "b\n", "c\n"});
  CHECK(read_lines("first \\\r\nsecond\nthird\n") ==
        std::vector<std::string>{"first   second\n", "third\n"});
  // The lone LF after a CR LF pair counts as its second half.
  CHECK(read_lines("x\r\n\ny\n") == std::vector<std::string>{"x\n", "y\n"});
  // 0xFF is a character, not the end of the file.
  CHECK(read_lines("caf\xFF\nend") == std::vector<std::string>{"caf\xFF\n", "end\n"});
  // A line longer than the buffer is cut, not overrun.
  CHECK(read_lines("abcdefgh\n", 4).front() == "abc");
  CHECK(BReadLine(nullptr, 0, nullptr) == nullptr);
}

TEST_CASE("files open by UTF-8 name with a letter-case fallback", "[base][BSysStr]") {
  TempFile file("data", "Mixed\xC3\x89.TXT");
  FILE* f = BFOpen((std::string(KIVO_TEST_BINARY_DIR) + "/mixed\xC3\xA9.txt").c_str(), "rt");
  // Only ASCII letters fold; the accented letter must match as written.
  CHECK(f == nullptr);
  f = BFOpen((std::string(KIVO_TEST_BINARY_DIR) + "/MIXED\xC3\x89.txt").c_str(), "rt");
  REQUIRE(f != nullptr);
  std::fclose(f);
  CHECK(BFOpen(nullptr, "r") == nullptr);
}

TEST_CASE("the application root folder and paths below it", "[base][BHalvoPath]") {
  const BString first = BGetAppRootFolder();
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  REQUIRE(n > 0);
  exe[n] = 0;
  CHECK(std::string(first.String()) + "/kivo_base_tests" == exe);
  REQUIRE(chdir("/") == 0);
  CHECK(BGetAppRootFolder() == first);  // worked out once
  REQUIRE(chdir(KIVO_TEST_BINARY_DIR) == 0);

  REQUIRE(BSetAppRootFolder("/opt/App"));
  BHalvoPath ui(":Runtime:ui:a.xml", kPathColon);
  CHECK(std::string(ui.GetNativePath()) == "/opt/App/Runtime/ui/a.xml");
  CHECK(std::string(ui.GetColonPath()) == ":Runtime:ui:a.xml");
  BHalvoPath other("/srv/b.obj", kPathNative);
  CHECK(std::string(other.GetNativePath()) == "/srv/b.obj");
  CHECK(std::string(BHalvoPath().GetNativePath()) == "/opt/App");
  BHalvoPath copied(BPath("x", kPathNative, "/Lib"));
  CHECK(std::string(copied.GetRootPath()) == "/Lib");
  CHECK_FALSE(BSetAppRootFolder(std::string(5000, 'r').c_str()));
  CHECK(BGetAppRootFolder() == "/opt/App");
  REQUIRE(BSetAppRootFolder(first.String()));
}
