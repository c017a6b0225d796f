#include "document/io/KivoDocWriter.h"

#include "foundation/QK_Color.h"
#include "foundation/QK_Rect.h"
#include "foundation/QK_Message.h"
#include "foundation/QK_Vector.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
std::string text(const KivoDocWriter& w) { return std::string(w.Text(), w.Length()); }

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void sample(KivoDocWriter& w) {
  w.WriteObject(nullptr, [](KivoDocWriter& o) {
    o.WriteIntMember("a", 1);
    o.WriteArray("b", [](KivoDocWriter& a) { a.WriteBool(true); });
  });
}
}  // namespace

TEST_CASE("FormatNumber follows the number rule of every float in the program's JSON", "[document_io]") {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double in;
    const char* out;
  } cases[] = {
      {3, "3.0"},           {2.5, "2.5"},           {0.1, "0.1"},
      {1.0 / 3, "0.333333"}, {0.0000015, "0.000002"}, {0.000001, "0.000001"},
      {0.0000001, "0.0"},   {-0.0, "0.0"},          {std::nan(""), "0.0"},
      {inf, "1000000.0"},   {-inf, "1000000.0"},    {2.9999995, "3.0"},
      {-3.0000002, "-3.0"}, {1234567.8, "1234567.75"}, {16777217, "16777216.0"},
      {3000000000.0, "3000000000.0"}, {0.5, "0.5"}, {-0.5, "-0.5"},
  };
  for (const auto& c : cases) {
    INFO(c.in);
    CHECK(KivoDocWriter::FormatNumber(c.in) == c.out);
  }
}

TEST_CASE("compact and pretty layouts give the library's bytes", "[document_io]") {
  KivoDocWriter compact;
  sample(compact);
  CHECK(text(compact) == R"({"a":1,"b":[true]})");

  KivoDocWriter pretty(nullptr, SourceRootSet(), true);
  sample(pretty);
  CHECK(text(pretty) == "{\n  \"a\": 1,\n  \"b\": [\n    true\n  ]\n}");

  KivoDocWriter empty(nullptr, SourceRootSet(), true);
  empty.WriteObject(nullptr, [](KivoDocWriter& o) { o.WriteArray("a", nullptr); });
  CHECK(text(empty) == "{\n  \"a\": []\n}");

  KivoDocWriter nothing;
  CHECK(nothing.Length() == 0);
  CHECK(std::string(nothing.Text()).empty());
}

TEST_CASE("strings are escaped as JSON and numbers and composites written as specified", "[document_io]") {
  KivoDocWriter w;
  w.WriteObject(nullptr, [](KivoDocWriter& o) {
    o.WriteStringMember("s", "\t\"\\\x01/\xC3\xA9");
    o.WriteFloatMember("f", 2.0f);
    o.WriteIntMember("i", INT32_MIN);
    o.Key("r");
    o.WriteRect(QK_Rect(1, 2, 3, 4));
    o.Key("c");
    o.WriteColor(rgb_color{255, 0, 51, 255});
    o.Key("cf");
    o.WriteColorF(QK_ColorVector(1, 0, 0.2f, 1));
    o.Key("v");
    o.WriteVector2(QK_Vector2{1, 2.5f});
  });
  CHECK(text(w) ==
        "{\"s\":\"\\t\\\"\\\\\\u0001/\xC3\xA9\",\"f\":2.0,\"i\":-2147483648,"
        "\"r\":{\"top\":2,\"left\":1,\"right\":3,\"bottom\":4},"
        "\"c\":{\"r\":255,\"g\":0,\"b\":51,\"a\":255},"
        "\"cf\":{\"r\":1.0,\"g\":0.0,\"b\":0.2,\"a\":1.0},\"v\":{\"x\":1.0,\"y\":2.5}}");
}

TEST_CASE("SaveToFile writes CR LF line ends and reports bad destinations", "[document_io]") {
  KivoDocWriter w(nullptr, SourceRootSet(), true);
  sample(w);
  const std::string path = std::string(KIVO_TEST_BINARY_DIR) + "/saved.json";
  REQUIRE(w.SaveToFile(path.c_str()) == 0);
  CHECK(slurp(path) == "{\r\n  \"a\": 1,\r\n  \"b\": [\r\n    true\r\n  ]\r\n}");
  CHECK(w.SaveToFile(nullptr) == -3);
  CHECK(w.SaveToFile("") == -3);
  CHECK(w.SaveToFile("/nonexistent-folder/x.json") == -6);
  // A failed save leaves the earlier file whole.
  CHECK(slurp(path) == "{\r\n  \"a\": 1,\r\n  \"b\": [\r\n    true\r\n  ]\r\n}");
  unlink(path.c_str());

  KivoDocWriter copy;
  copy.CopyTextFrom(w);
  CHECK(text(copy) == text(w));
}

TEST_CASE("file references are written against the document folder and the roots", "[document_io]") {
  SourceRootSet roots;
  roots.AddRoot("/lib", kRootLibrary, nullptr);
  KivoDocWriter w("/work/scene.kivoproj", roots, false);
  w.WriteArray(nullptr, [](KivoDocWriter& a) {
    a.WriteFileReference("/work/images/a.png");
    a.WriteFileReference("/lib/x.png");
    a.WriteFileReference("/elsewhere/b.png");
    a.WriteRelativePath("/work/images/a.png");
    a.WriteRelativePath("/other/b.png");
    a.WriteRelativePath("rel\\c.png");
  });
  CHECK(text(w) ==
        R"([{"relativeTo":"Project","path":"images/a.png"},{"relativeTo":"Library","path":"x.png"},)"
        R"({"relativeTo":"Absolute","path":"/elsewhere/b.png"},"images/a.png","/other/b.png","rel/c.png"])");
  // The Project root lives only while one reference is written.
  CHECK(w.Roots().ProjectRootPath().empty());

  KivoDocWriter memory;
  memory.WriteFileReference("/work/images/a.png");
  CHECK(text(memory) == R"({"relativeTo":"Absolute","path":"/work/images/a.png"})");
}

TEST_CASE("messages are written by the kind their texts read as", "[document_io]") {
  QK_Message m(7);
  m.Set("n", "12");
  m.Set("neg", "-12");
  m.Set("b", "True");
  m.Set("f", "1.50");
  m.Set("s", "a\"bc");
  m.Set("e", "");
  auto* nested = new QK_Message();
  nested->Set("k", "x");
  m.SetMessage("sub", nested);
  KivoDocWriter memory;
  memory.WriteMessage(m);
  CHECK(text(memory) ==
        R"({"what":7,"n":12,"neg":-12.0,"b":true,"f":1.5,"s":"abc","e":"","sub":{"what":0,"k":"x"}})");
  KivoDocWriter file("/tmp/doc.kivoproj", SourceRootSet(), false);
  file.WriteMessage(m);
  CHECK(text(file).rfind(R"({"n":12,)", 0) == 0);
}
