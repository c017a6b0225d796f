#include "foundation/QK_Message.h"

#include "foundation/QK_Handler.h"

#include "foundation/QK_Path.h"

#include <catch2/catch.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

TEST_CASE("messages keep insertion order and own their sub-messages", "[ui][message]") {
  QK_Message m;
  CHECK(m.fWhat == 0);
  CHECK(m.CountKeys() == 0);
  m.Set("b", "1");
  auto* sub = new QK_Message(7);
  sub->Set("inner", "x");
  m.SetMessage("a", sub);
  m.Set("c", 3);  // third pair grows the arrays and keeps the sub-message
  REQUIRE(m.CountKeys() == 3);
  CHECK(std::string(m.GetKeyName(0)) == "b");
  CHECK(std::string(m.GetKeyName(1)) == "a");
  CHECK(std::string(m.GetKeyName(-1)).empty());
  CHECK(std::string(m.GetKeyName(3)).empty());
  CHECK(std::string(m.GetString("a")) == "msg");
  QK_Message* got = nullptr;
  REQUIRE(m.GetMessage("a", &got));
  CHECK(got == sub);
  CHECK(std::string(got->GetString("inner")) == "x");
  m.SetMessage("a", sub);  // the same message again is kept, not deleted
  CHECK(m.GetMessage("a") == sub);

  QK_Message copy(m);  // deep copy
  CHECK(copy.GetMessage("a") != sub);
  CHECK(std::string(copy.GetMessage("a")->GetString("inner")) == "x");

  m.Remove("a");
  CHECK(m.CountKeys() == 2);
  CHECK(std::string(m.GetKeyName(1)) == "c");
  m.Remove("missing");
  CHECK(m.CountKeys() == 2);
  m.ClearKeys();
  m.Set("z", "1");
  CHECK(m.GetMessage("z") == nullptr);
  CHECK(m.IndexOfKey("Z") == -1);  // keys are case-sensitive
}

TEST_CASE("typed values are stored as text", "[ui][message]") {
  QK_Message m;
  m.Set("bool", true);
  m.Set("int", -12);
  m.Set("float", 0.5f);
  m.Set("color", rgb_color{1, 2, 3, 4});
  m.Set("point", QK_Point(5, -6));
  m.Set("rect", QK_Rect(1, 2, 3, 4));
  m.Set("v2", QK_Vector2(1.5f, 2));
  m.Set("v3", QK_Vector3(1, 2, 3));
  int anchor = 0;
  m.SetPtr("ptr", &anchor);
  struct Row { const char* key; const char* text; };
  const Row rows[] = {{"bool", "TRUE"}, {"int", "-12"}, {"float", "0.500000"},
                      {"color", "1 2 3 4"}, {"point", "5 -6"}, {"rect", "1 2 3 4"},
                      {"v2", "1.500000 2.000000"}, {"v3", "1.000000 2.000000 3.000000"}};
  for (const Row& row : rows) {
    INFO(row.key);
    CHECK(std::string(m.GetString(row.key)) == row.text);
  }
  CHECK(m.GetPtr("ptr") == &anchor);
  CHECK(m.GetPtr("nothing") == nullptr);
  CHECK(m.GetPoint("point") == QK_Point(5, -6));
  CHECK(m.GetRect("rect") == QK_Rect(1, 2, 3, 4));
  CHECK(m.GetVector3("v3") == QK_Vector3(1, 2, 3));

  for (const char* t : {"true", "True", "TRUE", "1"}) {
    m.Set("b", t);
    bool b = false;
    CHECK(m.GetBool("b", &b));
    CHECK(b);
  }
  for (const char* t : {"yes", "0"}) {
    m.Set("b", t);
    bool b = true;
    CHECK(m.GetBool("b", &b));
    CHECK_FALSE(b);
  }
  int32_t i = 99;
  m.Set("n", "abc");
  CHECK(m.GetInt("n", &i));  // present but not a number: unchanged, still true
  CHECK(i == 99);
  CHECK_FALSE(m.GetInt("missing", &i));

  m.Set("c", "300 -4 12 255");
  rgb_color c{};
  CHECK(m.GetColor("c", &c));
  CHECK(c == rgb_color{255, 0, 12, 255});

  struct Kind { const char* text; bool isInt, isFloat, isBool; };
  const Kind kinds[] = {{"-5", false, true, false}, {"", false, false, false},
                        {"1e3", false, true, false}, {"0.25", false, true, false},
                        {"1.5x", false, false, false}, {"42", true, true, false},
                        {"False", false, false, true}};
  for (const Kind& k : kinds) {
    INFO(k.text);
    m.Set("k", k.text);
    CHECK(m.IsIntValue("k") == k.isInt);
    CHECK(m.IsFloatValue("k") == k.isFloat);
    CHECK(m.IsBoolValue("k") == k.isBool);
  }
  CHECK_FALSE(m.IsFloatValue("missing"));
}

#include "foundation/QK_MemStream.h"
#include "foundation/tests/TempFolder_p.h"

#include <fstream>
#include <sstream>

TEST_CASE("the stream form sorts keys, nests sub-messages and drops quotes", "[ui][message]") {
  QK_Message m(5);
  m.Set("b", "x y");
  m.Set("a", "1");
  m.Set("q\"uo", "say \"hi\"");
  auto* sub = new QK_Message(9);
  sub->Set("deep", "z");
  sub->SetMessage("deeper", new QK_Message(3));
  m.SetMessage("sub", sub);

  QK_MemStream stream;
  stream.OpenForWriting(0);
  QK_Message plain(5);
  plain.Set("b", "x y");
  plain.Set("a", "1");
  plain.WriteToStream(&stream, true);
  CHECK(std::string(stream.Data(), static_cast<size_t>(stream.Length())) ==
        "\"what\"\"5\"\n\"a\"\t\"1\"\n\"b\"\t\"x y\"\n\"QK_Message_end\"\t\"TRUE\"\n");

  QK_Message copy;
  copy.CopyFrom(m);
  // The copy loses the quotes; the source keeps them.
  CHECK(std::string(m.GetKeyName(2)) == "q\"uo");
  CHECK(std::string(m.GetString("q\"uo")) == "say \"hi\"");
  CHECK(std::string(copy.GetString("quo")) == "say hi");
  CHECK(copy.fWhat == 5);
  REQUIRE(copy.CountKeys() == 4);
  CHECK(std::string(copy.GetKeyName(0)) == "a");
  CHECK(std::string(copy.GetKeyName(1)) == "b");
  CHECK(std::string(copy.GetKeyName(2)) == "quo");
  QK_Message* s = copy.GetMessage("sub");
  REQUIRE(s);
  CHECK(s->fWhat == 9);
  CHECK(std::string(s->GetString("deep")) == "z");
  REQUIRE(s->GetMessage("deeper"));
  CHECK(s->GetMessage("deeper")->fWhat == 3);

  // A plain pair named "what" sets the code of the message read back.
  QK_Message odd;
  odd.Set("what", "12");
  QK_Message back;
  back.CopyFrom(odd);
  CHECK(back.fWhat == 12);
  CHECK(back.CountKeys() == 0);
}

TEST_CASE("message files", "[ui][message]") {
  TempFolder dir;
  const std::string path = dir / "prefs.txt";
  QK_Message empty;
  CHECK(empty.WriteFile(path.c_str()));
  CHECK(std::ifstream(path).peek() == EOF);
  QK_Message read;
  read.Set("keep", "1");
  CHECK(read.ReadFile(path.c_str()));
  CHECK(read.CountKeys() == 0);

  QK_Message prefs;
  prefs.Set("Window", QK_Rect(1, 2, 3, 4));
  prefs.Set("Name", "a \\ b");
  CHECK(prefs.WriteFile(path.c_str()));
  std::stringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  CHECK(bytes.str() == "\"Name\"\t\"a \\\\ b\"\r\n\"Window\"\t\"1 2 3 4\"\r\n\"QK_Message_end\"\t\"TRUE\"\r\n");
  CHECK(read.ReadFile(path.c_str()));
  CHECK(std::string(read.GetString("Name")) == "a \\ b");
  CHECK(read.GetRect("Window") == QK_Rect(1, 2, 3, 4));
  CHECK_FALSE(read.ReadFile((dir / "missing").c_str()));
  CHECK(read.CountKeys() == 2);

  // Rewriting keeps the file's mode and leaves nothing beside it; a file that may not be written
  // stays as it was, and so does a folder in the way.
  chmod(path.c_str(), 0640);
  prefs.Set("Name", "b");
  CHECK(prefs.WriteFile(path.c_str()));
  struct stat st;
  REQUIRE(stat(path.c_str(), &st) == 0);
  CHECK((st.st_mode & 0777) == 0640);
  CHECK(read.ReadFile(path.c_str()));
  CHECK(std::string(read.GetString("Name")) == "b");
  int entries = 0;
  for (QK_FileListing listing(dir.path.c_str(), true); listing.NextFile();) ++entries;
  CHECK(entries == 1);
  if (geteuid() != 0) {  // the superuser may write anything
    chmod(path.c_str(), 0440);
    prefs.Set("Name", "c");
    CHECK_FALSE(prefs.WriteFile(path.c_str()));
    CHECK(read.ReadFile(path.c_str()));
    CHECK(std::string(read.GetString("Name")) == "b");
  }
  mkdir((dir / "folder").c_str(), 0755);
  CHECK_FALSE(prefs.WriteFile((dir / "folder").c_str()));
  CHECK_FALSE(prefs.WriteFile((dir / "missing/prefs.txt").c_str()));
}

TEST_CASE("number getters treat out-of-range text as no number", "[ui][message]") {
  struct Case {
    const char* text;
    int32_t expected;  // 7 is the value left untouched
  };
  const Case cases[] = {
      {"12abc", 12},      {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX},
      {"99999999999", 7}, {"2147483648", 7},          {"-2147483649", 7},
      {"abc", 7},         {"", 7},                    {"  -5", -5},
  };
  for (const Case& c : cases) {
    INFO(c.text);
    QK_Message m;
    m.Set("n", c.text);
    int32_t v = 7;
    CHECK(m.GetInt("n", &v));
    CHECK(v == c.expected);
  }
  QK_Message m;
  m.Set("p", "3 99999999999");
  const QK_Point p = m.GetPoint("p");
  CHECK(p.x == 3);
  CHECK(p.y == 0);
  m.Set("what", "99999999999");
  QK_Message back(4);
  back.CopyFrom(m);
  CHECK(back.fWhat == 0);  // the copy's own code line "0" is read, the bad pair is skipped
}

TEST_CASE("addresses in messages answer only live handlers of the kind asked", "[ui][message]") {
  auto* handler = new QK_Handler;
  QK_Message m;
  m.SetPtr("h", handler);
  CHECK(m.GetHandler("h", "QK_Handler") == handler);
  CHECK(m.GetHandler("h", nullptr) == handler);
  CHECK(m.GetHandler("h", "QK_View") == nullptr);
  int notAHandler = 0;
  m.SetPtr("x", &notAHandler);
  CHECK(m.GetHandler("x", "QK_Handler") == nullptr);
  m.Set("t", "123456789");
  CHECK(m.GetHandler("t", nullptr) == nullptr);
  delete handler;
  CHECK(m.GetHandler("h", "QK_Handler") == nullptr);
}

TEST_CASE("a stream nested a million deep stops with an error", "[ui][message]") {
  std::string text;
  const int depth = 1000000;
  text.reserve(static_cast<size_t>(depth) * 32);
  for (int i = 0; i < depth; ++i) text += "\"QK_Message_submessage\"\t\"k\"\n";
  QK_MemStream stream;
  REQUIRE(stream.OpenForWriting(0) == 0);
  stream.WriteText(text.c_str());
  stream.Rewind();
  QK_Message m;
  CHECK_FALSE(m.ReadFromStream(&stream));
  // What was read stays, to the depth allowed.
  int levels = 0;
  for (QK_Message* at = m.GetMessage("k"); at; at = at->GetMessage("k")) ++levels;
  CHECK(levels == 255);
}
