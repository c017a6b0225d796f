#include "foundation/QK_FileStream.h"
#include "foundation/QK_MemStream.h"
#include "foundation/QK_Path.h"
#include "foundation/QK_Rect.h"
#include "foundation/tests/TempFolder_p.h"

#include <catch2/catch.hpp>

#include <clocale>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string written(void (*write)(QK_IoStream&)) {
  QK_MemStream m;
  m.OpenForWriting(0);
  write(m);
  return std::string(m.Data(), static_cast<size_t>(m.Length()));
}

}  // namespace

TEST_CASE("the number rule of the token format", "[foundation][stream]") {
  struct Row { double v; const char* text; };
  const Row rows[] = {
      {2.0, "2"}, {-0.25, "-0.25"}, {1.0000004f, "1"}, {0.1f, "0.1"}, {0.5, "0.5"},
      {1.25, "1.25"}, {-3.0, "-3"}, {0.0, "0"}, {std::nan(""), "0"},
      {-std::numeric_limits<double>::infinity(), "1000000"},
      {1e10, "10000000000."}, {-3e9, "-3000000000."}, {2147483647.0, "2147483647."},
      {-1e-7, "0"}, {123.456001, "123.456001"},
  };
  for (const Row& row : rows) {
    char text[kTokenFloatRoom];
    QK_FormatTokenFloat(row.v, text);
    INFO(row.v);
    CHECK(std::string(text) == row.text);
  }
  // Any double has room: the digits of %f before the point, then the point.
  const struct {
    double v;
    size_t digits;
  } large[] = {{1e57, 58}, {-1e57, 59}, {1e300, 301}, {std::numeric_limits<double>::max(), 309},
               {-std::numeric_limits<double>::max(), 310}};
  for (const auto& row : large) {
    INFO(row.v);
    char text[kTokenFloatRoom];
    std::memset(text, 'x', sizeof text);
    CHECK(QK_FormatTokenFloat(row.v, text) == static_cast<int32_t>(row.digits + 1));
    char expected[400];
    std::snprintf(expected, sizeof expected, "%.0f.", row.v);
    CHECK(std::string(text) == expected);
  }
}

TEST_CASE("numbers are written and read with '.' in any locale", "[foundation][stream]") {
  // A German locale (decimal comma), built here: a fresh system may have none installed.
  TempFolder dir;
  const std::string built = dir / "de_DE.UTF-8";
  std::system(("localedef -i de_DE -f UTF-8 '" + built + "' 2>/dev/null").c_str());
  const char* saved = std::getenv("LOCPATH");
  const std::string savedValue = saved ? saved : "";
  setenv("LOCPATH", dir.path.c_str(), 1);
  REQUIRE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"));
  REQUIRE(std::string(std::localeconv()->decimal_point) == ",");

  char text[kTokenFloatRoom];
  QK_FormatTokenFloat(0.5, text);
  CHECK(std::string(text) == "0.5");
  CHECK(std::string(QK_String::FromFloat(-1.25).Buffer()) == "-1.250000");
  const char* scanned = "3.75 x";
  double v = 0;
  CHECK(QK_ScanFloat(scanned, &v));
  CHECK(v == 3.75);
  QK_MemStream m;
  m.OpenForReading("2.5", 3);
  float f = 0;
  CHECK(m.ReadFloat(&f));
  CHECK(f == 2.5f);
  const std::string path = dir / "numbers.txt";
  spit(path, "1.5e1 0.125");
  QK_FileStream file;
  REQUIRE(file.Open(path.c_str(), "rb") == 0);
  CHECK(file.ReadFloat(&f));
  CHECK(f == 15.0f);
  CHECK(file.ReadFloat(&f));
  CHECK(f == 0.125f);

  std::setlocale(LC_NUMERIC, "C");
  if (saved)
    setenv("LOCPATH", savedValue.c_str(), 1);
  else
    unsetenv("LOCPATH");
}

TEST_CASE("writers build the documented text", "[foundation][stream]") {
  CHECK(written([](QK_IoStream& s) {
          s.WritePoint(QK_Point(1, -2));
          s.WriteText(" ");
          s.WriteRect(QK_Rect(1, 2, 3, 4));
          s.WriteText(" ");
          s.WriteVector3(QK_Vector3(0.5f, 1, -2));
          s.WriteText(" ");
          s.WriteColor(rgb_color{1, 2, 3, 255});
          s.WriteNewline();
          s.fIndent = 2;
          s.WriteIndent();
          s.WriteQuotedString("a\"b\\c");
        }) == "1 -2 1 2 3 4 0.5 1 -2 1 2 3 255\n\t\t\"a\\\"b\\\\c\"");
  CHECK(written([](QK_IoStream& s) {
          s.fEscapeQuotes = false;
          s.WriteQuotedString("a\"b\\c");
        }) == "\"a\"b\\c\"");
  CHECK(written([](QK_IoStream& s) {
          s.WriteJSONInt("n", 3, true);
          s.WriteJSONBool("b", false);
          s.WriteJSONVector2("v", QK_Vector2(0.5f, 2));
          s.WriteJSONBackColor(rgb_color{1, 2, 3, 4});
          s.WriteJSONInt("last", 1, false);
        }) == "\"n\":3,\\\n\"b\":false,\\\n\"v\":{\"x\":0.5,\"y\":2},\\\n"
              "\"backCol\":{\"r\":1,\"g\":2,\"b\":3},\\\n\"last\":1");

  // A read-only stream takes no writes.
  QK_MemStream ro;
  const char bytes[] = "abc";
  ro.OpenForReading(bytes, 3);
  ro.WriteInt(5);
  ro.WriteText("zz");
  ro.WriteQuotedString("q");
  CHECK(std::string(bytes) == "abc");
  CHECK(ro.Length() == 3);
}

TEST_CASE("JSON strings survive the script literal and cannot end the script", "[foundation][stream]") {
  // The text as the page carries it inside '...': one level of backslashes is undone by the
  // script literal, which this helper does the way a JavaScript engine would.
  const auto literal_value = [](const std::string& page) {
    std::string out;
    for (size_t i = 0; i < page.size(); ++i) {
      if (page[i] == '\\' && i + 1 < page.size()) {
        out += page[++i];
      } else {
        out += page[i];
      }
    }
    return out;
  };
  const std::string page = written([](QK_IoStream& s) { s.WriteJSONString("a\\b'c\"d\te\n</script>"); });
  CHECK(page.find("</") == std::string::npos);
  CHECK(page.find('\t') == std::string::npos);
  CHECK(page.find('\n') == std::string::npos);
  CHECK(literal_value(page) == "\"a\\\\b'c\\\"d\\u0009e\\u000a<\\/script>\"");
}

TEST_CASE("quoted strings, tokens and lines from memory", "[foundation][stream]") {
  QK_MemStream m;
  const std::string text = "  \"a\\\"b\\\\c\\n\" \"\" -42, 2.5e3 0.5 +1 tok\r\nline2";
  m.OpenForReading(text.data(), static_cast<int32_t>(text.size()));
  char buf[64];
  REQUIRE(m.ReadQuotedString(sizeof buf, buf));
  CHECK(std::string(buf) == "a\"b\\c\\n");  // a backslash before n stays two bytes
  REQUIRE(m.ReadQuotedString(sizeof buf, buf));
  CHECK(std::string(buf).empty());
  int32_t i = 0;
  CHECK(m.ReadInt(&i));
  CHECK(i == -42);
  char c = 0;
  CHECK(m.ReadChar(&c));
  CHECK(c == ',');  // the comma was left unread
  float f = 0;
  CHECK(m.ReadFloat(&f));
  CHECK(f == 2.5f);  // no exponent in memory streams
  CHECK(m.ReadToken(sizeof buf, buf));
  CHECK(std::string(buf) == "e3");
  bool b = true;
  CHECK(m.ReadBool(&b));  // "0.5" begins with "0"
  CHECK_FALSE(b);
  i = 7;
  CHECK_FALSE(m.ReadInt(&i));  // a plus sign fails
  CHECK(i == 7);
  CHECK(m.ReadToken(sizeof buf, buf));
  CHECK(std::string(buf) == "+1");
  CHECK(m.ReadToken(3, buf));
  CHECK(std::string(buf) == "to");  // cut to size - 1
  CHECK(m.ReadLine(sizeof buf, buf));
  CHECK(std::string(buf).empty());  // the rest of the line before CR
  CHECK(m.ReadLine(sizeof buf, buf));
  CHECK(std::string(buf).empty());  // the LF of the CR LF pair
  CHECK(m.ReadLine(sizeof buf, buf));
  CHECK(std::string(buf) == "line2");
  CHECK_FALSE(m.ReadLine(sizeof buf, buf));

  // Escapes off: the string ends at the escaped quote.
  QK_MemStream raw;
  const std::string q = "\"a\\\"b\"";
  raw.OpenForReading(q.data(), static_cast<int32_t>(q.size()));
  raw.fEscapeQuotes = false;
  REQUIRE(raw.ReadQuotedString(sizeof buf, buf));
  CHECK(std::string(buf) == "a\\");
}

TEST_CASE("memory streams grow, seek within the data and copy", "[foundation][stream]") {
  QK_MemStream m;
  REQUIRE(m.OpenForWriting(0) == 0);
  const std::string big(2047, 'x');
  CHECK(m.Write(big.data(), 2047) == 2047);
  m.Rewind();
  m.Write("ab", 2);  // overwrites in place, the length stays
  CHECK(m.Length() == 2047);
  m.Seek(m.Length());
  CHECK(m.AtEnd());  // at the end, not on the last byte
  char c;
  CHECK_FALSE(m.ReadChar(&c));
  m.Seek(m.Length() - 10);
  char buf[32];
  CHECK(m.ReadBytes(buf, 20) == 10);
  CHECK(m.CountLines() == 1);

  std::unique_ptr<QK_MemStream> copy(m.Duplicate());
  CHECK(copy->Length() == 2047);
  CHECK(copy->Position() == 2047);
  CHECK(std::string(copy->Data(), 2) == "ab");
  QK_MemStream empty;
  std::unique_ptr<QK_MemStream> none(empty.Duplicate());
  CHECK_FALSE(none->IsOpen());

  QK_MemStream lines;
  lines.OpenForReading("a\nb\nc", 5);
  CHECK(lines.CountLines() == 1);
  lines.Seek(4);
  CHECK(lines.CountLines() == 3);
  CHECK(lines.Position() == 4);
}

TEST_CASE("typed readers write their output only when complete", "[foundation][stream]") {
  QK_MemStream m;
  const std::string text = "300 -5 10 255  1 2 3";
  m.OpenForReading(text.data(), static_cast<int32_t>(text.size()));
  rgb_color c{};
  REQUIRE(m.ReadColor(c));
  CHECK(c == rgb_color{255, 0, 10, 255});
  QK_Rect r(9, 9, 9, 9);
  CHECK_FALSE(m.ReadRect(r));
  CHECK(r == QK_Rect(9, 9, 9, 9));
}

TEST_CASE("ReadString grows only for long strings", "[foundation][stream]") {
  const std::string longText = "\"" + std::string(100000, 'q') + "\"";
  QK_MemStream m;
  m.OpenForReading(longText.data(), static_cast<int32_t>(longText.size()));
  QK_String s;
  REQUIRE(m.ReadString(s));
  CHECK(s.Length() == 100000);
  CHECK(m.fTokenSize == 131072);
  CHECK(std::string(m.fTokenFormat) == "%131070s");

  QK_MemStream bare;
  bare.OpenForReading("word", 4);
  CHECK_FALSE(bare.ReadString(s));
  CHECK(bare.fTokenSize == 65536);  // no pointless growth for a missing quote
  CHECK(bare.Position() == 1);
}

TEST_CASE("file streams: modes, text-mode line ends and reads", "[foundation][stream]") {
  TempFolder dir;
  const std::string path = dir / "t.txt";
  QK_FileStream f;
  CHECK(f.Open(nullptr, "w+") == -3);
  CHECK(f.Write("x", 1) == 0);
  CHECK(f.Open(path.c_str(), nullptr) == -3);
  CHECK(f.Open((dir / "missing").c_str(), "rb") == -6);
  CHECK(f.Open(dir.path.c_str(), "rb") == -6);  // a folder
  CHECK_FALSE(f.IsOpen());
  CHECK(f.IsFileBased());
  CHECK(f.Write("x", 1) == 0);

  REQUIRE(f.Open(path.c_str(), "w+") == 0);
  f.WriteText("version 5\n");
  f.WriteFloat(0.5f);
  f.WriteNewline();
  CHECK(f.CloseChecked());
  CHECK(slurp(path) == "version 5\r\n0.5\r\n");

  REQUIRE(f.Open(path.c_str(), "w+b") == 0);
  f.WriteText("a\n");
  CHECK(f.CloseChecked());
  CHECK(slurp(path) == "a\n");

  REQUIRE(f.Open(path.c_str(), "r+") == 0);
  CHECK_FALSE(f.fReading);
  f.Close();

  spit(path, "a\r\nb");
  REQUIRE(f.Open(path.c_str(), "rb") == 0);
  char buf[16];
  CHECK(f.ReadLine(sizeof buf, buf));
  CHECK(std::string(buf) == "a");
  CHECK(f.ReadLine(sizeof buf, buf));
  CHECK(std::string(buf).empty());
  CHECK(f.ReadLine(sizeof buf, buf));
  CHECK(std::string(buf) == "b");
  CHECK_FALSE(f.ReadLine(sizeof buf, buf));

  spit(path, " yes TRUE 1 1e3 -7x 4294967295 +2.5E-1 1e");
  REQUIRE(f.Open(path.c_str(), "rb") == 0);
  CHECK(f.Length() == 41);
  CHECK(f.Position() == 0);  // Length does not move the position
  bool b = false;
  CHECK_FALSE(f.ReadBool(&b));
  CHECK_FALSE(f.ReadBool(&b));  // exact and case-sensitive
  CHECK(f.ReadBool(&b));
  CHECK(b);
  float v = 0;
  CHECK(f.ReadFloat(&v));
  CHECK(v == 1000.0f);
  int32_t i = 0;
  CHECK(f.ReadInt(&i));
  CHECK(i == -7);
  char c;
  CHECK(f.ReadChar(&c));
  CHECK(c == 'x');
  uint32_t u = 0;
  CHECK(f.ReadUInt(&u));
  CHECK(u == 4294967295u);
  CHECK(f.ReadFloat(&v));
  CHECK(v == 0.25f);
  CHECK(f.ReadFloat(&v));
  CHECK(v == 1.0f);  // an exponent without digits is not part of the number
  CHECK(f.ReadChar(&c));
  CHECK(c == 'e');
}

namespace {
int gAlerts = 0;
int32_t count_alert(QK_Wnd* parent, uint32_t type, const char* title, const char* message, const char*,
                    const char* ok, const char* second, const char*) {
  CHECK(parent == nullptr);
  CHECK(type == QK_ALERT_WARNING);
  CHECK(std::string(title) == "Error saving file!");
  CHECK(std::string(message) == "Make sure the disk is not full or try saving somewhere else.");
  CHECK(second == nullptr);
  CHECK(std::string(ok) == "OK");
  ++gAlerts;
  return 0;
}
}  // namespace

TEST_CASE("a full disk is reported once per opening and to the caller", "[foundation][stream]") {
  const QK_AlertPresenter previous = QK_SetAlertPresenter(count_alert);
  gAlerts = 0;
  QK_FileStream f;
  REQUIRE(f.Open("/dev/full", "wb") == 0);
  const std::string block(1 << 16, 'z');  // larger than the C library's buffer
  CHECK(f.Write(block.data(), static_cast<int32_t>(block.size())) < static_cast<int32_t>(block.size()));
  f.Write(block.data(), static_cast<int32_t>(block.size()));
  CHECK(gAlerts == 1);
  CHECK_FALSE(f.CloseChecked());
  CHECK(gAlerts == 1);

  // A small write only fails at the last flush: still a failure for the caller.
  REQUIRE(f.Open("/dev/full", "wb") == 0);
  CHECK(f.Write("abc", 3) == 3);
  CHECK_FALSE(f.CloseChecked());
  CHECK(gAlerts == 2);
  QK_SetAlertPresenter(previous);
}

TEST_CASE("paths are written relative to the stream's folder and resolved back", "[foundation][stream]") {
  TempFolder dir;
  const std::string docs = dir / "docs";
  REQUIRE(QK_Path(docs.c_str()).CreateFolder(false, true));
  REQUIRE(QK_Path((docs + "/sub").c_str()).CreateFolder(false, false));
  const std::string scene = docs + "/scene.brle";
  spit(docs + "/a.png", "png");
  spit(docs + "/sub/a.png", "png");
  QK_FileStream f;
  REQUIRE(f.Open(scene.c_str(), "w+b") == 0);
  for (const std::string& p : {docs + "/a.png", docs + "/sub/a.png", docs + "X/a.png",
                               std::string("/elsewhere/a.png"), std::string("C:\\win\\a.png")}) {
    f.WritePath(p.c_str());
    f.WriteNewline();
  }
  REQUIRE(f.CloseChecked());
  CHECK(slurp(scene) == "\"a.png\"\n\"sub/a.png\"\n\"" + docs + "X/a.png\"\n\"/elsewhere/a.png\"\n"
                        "\"C:/win/a.png\"\n");

  REQUIRE(f.Open(scene.c_str(), "rb") == 0);
  QK_Path p;
  const std::string expected[] = {docs + "/a.png", docs + "/sub/a.png",
                                  docs + "/a.png",   // moved with the document: found beside it
                                  docs + "/a.png", docs + "/a.png"};
  for (const std::string& e : expected) {
    REQUIRE(f.ReadPath(p));
    CHECK(std::string(p.Buffer()) == e);
  }

  // A control character has no form in the quoted text (a line end would come back as CR LF):
  // the path is refused, and what follows still reads.
  REQUIRE(f.Open(scene.c_str(), "w") == 0);
  f.WritePath((docs + "/line\nbreak.png").c_str());
  f.WriteText(" ");
  f.WritePath((docs + "/tab\there.png").c_str());
  f.WriteText(" 7");
  REQUIRE(f.CloseChecked());
  REQUIRE(f.Open(scene.c_str(), "r") == 0);
  REQUIRE(f.ReadPath(p));
  CHECK(p.IsEmpty());
  REQUIRE(f.ReadPath(p));
  CHECK(p.IsEmpty());
  int32_t after = 0;
  CHECK(f.ReadInt(&after));
  CHECK(after == 7);
  f.Close();

  QK_MemStream m;
  m.OpenForReading("\"images\\\\a.png\" \"\"", 18);
  REQUIRE(m.ReadPath(p));
  CHECK(std::string(p.Buffer()) == "images/a.png");
  REQUIRE(m.ReadPath(p));
  CHECK(p.IsEmpty());
}

TEST_CASE("a legacy file written to disk reads back the same", "[foundation][stream]") {
  TempFolder dir;
  const std::string path = dir / "values.txt";
  QK_FileStream out;
  REQUIRE(out.Open(path.c_str(), "w+") == 0);
  for (int i = 0; i < 1000; ++i) {
    out.WriteFloat(static_cast<float>(i) * 0.25f - 100.0f);
    out.WriteText(i % 10 == 9 ? "\n" : " ");
  }
  REQUIRE(out.CloseChecked());
  for (const bool memory : {false, true}) {
    const std::string bytes = slurp(path);
    QK_FileStream file;
    QK_MemStream mem;
    QK_IoStream* in = &file;
    if (memory) {
      mem.OpenForReading(bytes.data(), static_cast<int32_t>(bytes.size()));
      in = &mem;
    } else {
      REQUIRE(file.Open(path.c_str(), "rb") == 0);
    }
    for (int i = 0; i < 1000; ++i) {
      float v = 0;
      REQUIRE(in->ReadFloat(&v));
      REQUIRE(v == static_cast<float>(i) * 0.25f - 100.0f);
    }
  }
}

TEST_CASE("script-embedded JSON strings parse with a real script engine", "[foundation][stream]") {
  if (std::system("command -v node > /dev/null 2>&1") != 0) return;  // the oracle is optional
  TempFolder dir;
  const std::string name = "tab\there\nquote\" apostrophe' back\\slash </script> \x01 \xC3\xA9";
  QK_FileStream f;
  REQUIRE(f.Open((dir / "page.js").c_str(), "wb") == 0);
  f.WriteText("var s = '");
  f.WriteJSONString(name.c_str());
  f.WriteText("';\nprocess.stdout.write(JSON.parse(s));\n");
  REQUIRE(f.CloseChecked());
  CHECK(slurp(dir / "page.js").find("</script>") == std::string::npos);
  REQUIRE(std::system(("node '" + (dir / "page.js") + "' > '" + (dir / "out") + "'").c_str()) == 0);
  CHECK(slurp(dir / "out") == name);

  // The plain JSON escape gives a value that jq reads back byte for byte.
  if (std::system("command -v jq > /dev/null 2>&1") != 0) return;
  spit(dir / "value.json", "\"" + std::string(QK_String(name.c_str()).JsonEscape().Buffer()) + "\"");
  REQUIRE(std::system(("jq -j . '" + (dir / "value.json") + "' > '" + (dir / "jq") + "'").c_str()) == 0);
  CHECK(slurp(dir / "jq") == name);
}

TEST_CASE("both streams read numbers beyond their range by one rule", "[foundation][stream]") {
  TempFolder dir;
  const std::string path = dir / "numbers.txt";
  const std::string zeros(400, '0');
  const float inf = std::numeric_limits<float>::infinity();
  // Unsigned: held at the limit beyond it, a negative text wrapping as "%u" does.
  const struct {
    const char* text;
    uint32_t value;
  } uints[] = {{"99999999999999999999", 4294967295u},
               {"4294967296", 4294967295u},
               {"42", 42u},
               {"-1", 4294967295u},
               {"-99999999999999999999", 2147483648u}};
  for (const auto& row : uints) {
    CAPTURE(row.text);
    spit(path, row.text);
    QK_FileStream f;
    REQUIRE(f.Open(path.c_str(), "rb") == 0);
    QK_MemStream m;
    m.OpenForReading(row.text, static_cast<int32_t>(std::strlen(row.text)));
    uint32_t fromFile = 7, fromMemory = 7;
    CHECK(f.ReadUInt(&fromFile));
    CHECK(m.ReadUInt(&fromMemory));
    CHECK(fromFile == row.value);
    CHECK(fromMemory == row.value);
  }
  // Floats: an underflow is a zero of its sign, an overflow an infinity of its sign. Memory
  // streams take no exponent, so their underflow is a long fraction.
  const struct {
    std::string text;
    bool file, memory;
    float value;
    bool negative;
  } floats[] = {{"1e-400", true, false, 0.0f, false},
                {"-1e-400", true, false, 0.0f, true},
                {"1e400", true, false, inf, false},
                {"-1e39", true, false, -inf, true},
                {"0." + zeros + "1", true, true, 0.0f, false},
                {"-0." + zeros + "1", true, true, 0.0f, true},
                {"1" + zeros, true, true, inf, false},
                {"-1" + zeros, true, true, -inf, true}};
  for (const auto& row : floats) {
    CAPTURE(row.text.substr(0, 12));
    spit(path, row.text);
    QK_FileStream f;
    REQUIRE(f.Open(path.c_str(), "rb") == 0);
    QK_MemStream m;
    m.OpenForReading(row.text.data(), static_cast<int32_t>(row.text.size()));
    float fromFile = 7, fromMemory = 7;
    if (row.file) {
      CHECK(f.ReadFloat(&fromFile));
      CHECK(fromFile == row.value);
      CHECK(std::signbit(fromFile) == row.negative);
    }
    if (row.memory) {
      CHECK(m.ReadFloat(&fromMemory));
      CHECK(fromMemory == row.value);
      CHECK(std::signbit(fromMemory) == row.negative);
    }
  }
}
