#include "document/io/KivoDocReader.h"

#include "document/io/KivoDocWriter.h"
#include "foundation/QK_Error.h"
#include "foundation/QK_Color.h"
#include "foundation/QK_Point.h"
#include "foundation/QK_Rect.h"
#include "foundation/QK_Message.h"
#include "foundation/QK_Vector.h"

#include <catch2/catch.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {
void parse(KivoDocReader& r, const char* json) {
  QK_Error* error = nullptr;
  REQUIRE(r.Parse(json, std::strlen(json), &error));
  REQUIRE(error == nullptr);
}

// The (expected, found) names of the mismatch a read throws, or empty when it does not throw.
template <class F>
std::pair<std::string, std::string> mismatch(F&& read) {
  try {
    read();
  } catch (const QK_DocumentReader::TypeMismatch& m) {
    return {m.expected, m.found};
  }
  return {};
}
using P = std::pair<std::string, std::string>;
}  // namespace

TEST_CASE("typed reads check the JSON type of each member", "[document_io]") {
  KivoDocReader r;
  parse(r, R"({"f1":1,"f2":1.0,"big":3000000000,"neg":-1,"five":5,"n":null,"b":true,
              "e":2e3,"s":"x","u8":300,"i8":200,"dup":1,"dup":2,"huge":10000000000})");
  float f = 0;
  CHECK(mismatch([&] { r.ReadFloat("f1", &f, false); }) == P{"DOUBLE", "INT"});
  CHECK(r.ReadFloat("f2", &f, false));
  CHECK(f == 1.0f);
  CHECK(r.ReadFloat("e", &f, false));
  CHECK(f == 2000.0f);
  int32_t i = 0;
  uint32_t u = 0;
  CHECK(mismatch([&] { r.ReadInt("big", &i, false); }) == P{"INT", "UINT"});
  CHECK(mismatch([&] { r.ReadUInt("neg", &u, false); }) == P{"UINT", "INT"});
  CHECK(mismatch([&] { r.ReadInt("huge", &i, false); }) == P{"INT", "UNKNOWN"});
  CHECK((r.ReadInt("five", &i, false) && i == 5));
  CHECK((r.ReadUInt("five", &u, false) && u == 5));
  CHECK((r.ReadInt("dup", &i, false) && i == 1));  // the first member of a name wins
  bool b = false;
  CHECK(mismatch([&] { r.ReadBool("n", &b, false); }) == P{"BOOL", "UNKNOWN"});
  CHECK(mismatch([&] { r.ReadBool("five", &b, false); }) == P{"BOOL", "INT"});
  CHECK((r.ReadBool("b", &b, false) && b));
  uint8_t u8 = 0;
  CHECK((r.ReadUInt8("u8", &u8, false) && u8 == 44));
  const char* s = nullptr;
  CHECK((r.ReadString("s", &s, false) && std::string(s) == "x"));
  // Absent and optional: false, the output unchanged.
  i = 77;
  CHECK_FALSE(r.ReadInt("missing", &i, false));
  CHECK(i == 77);
  r.ReadObject("missing", false, [] { FAIL("no body for an absent member"); });
  CHECK(r.ArraySize("missing") == 0);
  CHECK(mismatch([&] { r.ArraySize("b"); }) == P{"ARRAY", "BOOL"});
}

TEST_CASE("structure reads walk objects and arrays, and current-value reads check types", "[document_io]") {
  KivoDocReader r;
  parse(r, R"({"o":{"x":1.5},"a":[1,2.5,"t",true,{"k":200}]})");
  float x = 0;
  CHECK(r.ReadObject("o", false, [&] { r.ReadFloat("x", &x, true); }));
  CHECK(x == 1.5f);
  std::vector<std::string> seen;
  CHECK(r.ArraySize("a") == 5);
  r.ReadArray("a", false, [&](uint32_t i) {
    seen.push_back(JSONTypeName(r.TopValue()));
    if (i == 0) {
      int32_t v;
      CHECK((r.ValueAsInt(&v) && v == 1));
      float f;
      CHECK(mismatch([&] { r.ValueAsFloat(&f); }) == P{"DOUBLE", "INT"});
    }
    if (i == 4) {
      int8_t s8 = 0;
      r.ReadCurrentObject(false, [&] {
        r.ReadObject("missing", false, nullptr);
        int32_t k;
        r.ReadInt("k", &k, true);
        CHECK(k == 200);
      });
      CHECK(mismatch([&] { r.ValueAsInt8(&s8); }) == P{"INT", "OBJECT"});
    }
  });
  CHECK(seen == std::vector<std::string>{"INT", "DOUBLE", "STRING", "BOOL", "OBJECT"});
  CHECK(mismatch([&] { r.ReadArray("o", false, nullptr); }) == P{"ARRAY", "OBJECT"});
  CHECK(mismatch([&] { r.ReadCurrentObject(false, nullptr); }).first.empty());

  KivoDocReader s;
  parse(s, "[200]");
  CHECK(mismatch([&] { s.ReadCurrentObject(false, nullptr); }) == P{"OBJECT", "ARRAY"});
}

TEST_CASE("a required member that is absent throws MissingParameter with its name", "[document_io]") {
  KivoDocReader r;
  parse(r, R"({"layers":[{},{"x":1}]})");
  std::string missing;
  try {
    r.ReadArray("layers", true, [&](uint32_t i) {
      if (i == 1) {
        int32_t v;
        r.ReadInt("name", &v, true);
      }
    });
  } catch (const QK_DocumentReader::MissingParameter& m) {
    missing = m.name;
  }
  CHECK(missing == "name");
}

TEST_CASE("composite reads store only complete values", "[document_io]") {
  KivoDocReader r;
  parse(r, R"({"v":{"x":1.0},"w":{"x":1.0,"y":2.0},"c":{"r":1,"g":2},"p":{"x":3,"y":4}})");
  QK_Vector2 v{9, 9};
  CHECK_FALSE(r.ReadVector2("v", &v));
  CHECK((v.x == 9 && v.y == 9));
  CHECK(r.ReadVector2("w", &v));
  CHECK((v.x == 1 && v.y == 2));
  rgb_color c{0, 0, 0, 0};
  CHECK_FALSE(r.ReadColor("c", &c));
  CHECK((c.r == 1 && c.g == 2));  // written as it goes
  QK_Point p;
  CHECK((r.ReadPoint("p", &p) && p.x == 3 && p.y == 4));
}

TEST_CASE("parse failures carry the parser's code in KivoDocReaderError", "[document_io]") {
  const struct {
    const char* text;
    int32_t code;
  } cases[] = {{"", 1}, {"{} {}", 2}, {"{\"a\":1,}", 4}, {"[1,]", 3}, {"{\"a\" 1}", 5},
               {"[1 2]", 7}, {"\"abc", 11}, {"1.", 14}};
  for (const auto& c : cases) {
    INFO(c.text);
    KivoDocReader r;
    QK_Error* error = nullptr;
    CHECK_FALSE(r.Parse(c.text, std::strlen(c.text), &error));
    REQUIRE(error != nullptr);
    CHECK(error->code == c.code);
    CHECK(std::string(error->Domain()) == "KivoDocReaderError");
    CHECK(std::string(error->Message()) == "Failed to parse JSON document");
    QK_DeleteError(&error);
    CHECK(error == nullptr);
    CHECK_FALSE(r.Parse(c.text, std::strlen(c.text), nullptr));
  }
  // A NUL after the root value ends the text.
  KivoDocReader r;
  CHECK(r.Parse("{}\0garbage", 10, nullptr));
  // Nesting a million levels deep is an error of the text, not of the call stack.
  const std::string deep = std::string(1000000, '[') + std::string(999999, ']');
  KivoDocReader d;
  QK_Error* error = nullptr;
  CHECK_FALSE(d.Parse(deep.c_str(), deep.size(), &error));
  REQUIRE(error != nullptr);
  CHECK(error->code == 7);
  QK_DeleteError(&error);
  const std::string balanced = std::string(100000, '[') + std::string(100000, ']');
  CHECK(d.Parse(balanced.c_str(), balanced.size(), nullptr));
}

TEST_CASE("ParseMemoryStream reads what a writer wrote in memory", "[document_io]") {
  KivoDocWriter w;
  w.WriteObject(nullptr, [](KivoDocWriter& o) { o.WriteFloatMember("x", 0.5f); });
  KivoDocReader r;
  REQUIRE(r.ParseMemoryStream(w, nullptr));
  float x = 0;
  CHECK((r.ReadFloat("x", &x, true) && x == 0.5f));

  QK_Error* error = nullptr;
  KivoDocWriter empty;
  CHECK_FALSE(r.ParseMemoryStream(empty, &error));
  CHECK(std::string(error->Message()) == "memory stream empty");
  QK_DeleteError(&error);
  KivoDocWriter file("/tmp/a.kivoproj", SourceRootSet(), false);
  CHECK_FALSE(r.ParseMemoryStream(file, &error));
  CHECK(std::string(error->Message()) == "Expected memory stream");
  CHECK(error->code == -1);
  QK_DeleteError(&error);
}

TEST_CASE("file references resolve against roots, the document folder and moved files", "[document_io]") {
  const std::string dir = std::string(KIVO_TEST_BINARY_DIR) + "/refs";
  mkdir(dir.c_str(), 0755);
  std::ofstream(dir + "/moved.png") << "x";
  SourceRootSet roots;
  roots.AddRoot("/lib", kRootLibrary, nullptr);
  KivoDocReader r(roots, (dir + "/scene.kivoproj").c_str());
  parse(r, R"({"a":{"path":"images/a.png","relativeTo":"Project"},
              "b":{"path":"Images\\b.png","relativeTo":"Library"},
              "c":{"path":"/old/place/moved.png","relativeTo":"Absolute"},
              "d":{"path":"x.png"},
              "rel":"sub\\c.png"})");
  std::string out;
  CHECK(r.ReadFileReference("a", &out));
  CHECK(out == dir + "/images/a.png");
  CHECK(r.ReadFileReference("b", &out));
  CHECK(out == "/lib/Images/b.png");
  CHECK(r.ReadFileReference("c", &out));
  CHECK(out == dir + "/moved.png");
  CHECK(r.ReadRelativePath("rel", &out));
  CHECK(out == dir + "/sub/c.png");
  CHECK_FALSE(r.ReadFileReference("none", &out));
  CHECK_THROWS_AS(r.ReadFileReference("d", &out), QK_DocumentReader::MissingParameter);

  KivoDocReader memory;
  parse(memory, R"({"a":{"path":"images\\a.png","relativeTo":"Project"}})");
  CHECK(memory.ReadFileReference("a", &out));
  CHECK(out == "images/a.png");
}

TEST_CASE("messages, layer bounds and bookmarks are read from their objects", "[document_io]") {
  KivoDocReader r;
  parse(r, R"({"m":{"a":5,"b":2.5,"c":true,"d":{"e":"x"},"a":6},
              "psd_layer_bounds":{"left":1,"top":2,"right":3,"bottom":4},"image_bookmark":"zz"})");
  QK_Message m;
  CHECK(r.ReadMessage("m", &m));
  CHECK(std::string(m.GetString("a")) == "6");  // a later member replaces the earlier value
  float b = 0;
  CHECK((m.GetFloat("b", &b) && b == 2.5f));
  bool c = false;
  CHECK((m.GetBool("c", &c) && c));
  QK_Message* d = m.GetMessage("d");
  REQUIRE(d != nullptr);
  CHECK(std::string(d->GetString("e")) == "x");
  QK_Rect bounds;
  CHECK(r.ReadLayerBounds(&bounds));
  CHECK((bounds.left == 1 && bounds.top == 2 && bounds.right == 3 && bounds.bottom == 4));
  void* bookmark = &b;
  CHECK(r.ReadBookmark("image_bookmark", &bookmark));
  CHECK(bookmark == nullptr);
}

TEST_CASE("messages nested past the reader's depth are refused whole", "[document_io]") {
  const auto nested = [](size_t levels) {
    std::string text = "{\"m\":";
    for (size_t i = 0; i < levels; ++i) text += "{\"a\":";
    text += "1";
    text += std::string(levels + 1, '}');
    return text;
  };
  for (const size_t levels : {size_t{200000}, size_t{KivoDocReader::kMaxDepth + 1}}) {
    INFO(levels << " levels");
    const std::string text = nested(levels);
    KivoDocReader r;
    REQUIRE(r.Parse(text.data(), text.size(), nullptr));
    QK_Message m;
    CHECK(mismatch([&] { r.ReadMessage("m", &m); }) == P{"OBJECT", "DEPTH"});
    CHECK(m.GetMessage("a") == nullptr);
  }
  // The deepest message taken: the chain of nested messages is whole.
  const std::string text = nested(KivoDocReader::kMaxDepth);
  KivoDocReader r;
  REQUIRE(r.Parse(text.data(), text.size(), nullptr));
  QK_Message m;
  CHECK(r.ReadMessage("m", &m));
  QK_Message* level = &m;
  unsigned depth = 1;
  while (QK_Message* inner = level->GetMessage("a")) {
    level = inner;
    ++depth;
  }
  CHECK(depth == KivoDocReader::kMaxDepth);
  CHECK(std::string(level->GetString("a")) == "1");
}
