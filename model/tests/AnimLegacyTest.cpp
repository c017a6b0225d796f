// The legacy text block of channels through file and memory streams, at the versions where its
// fields appeared, and the runtime JSON export.

#include "model/AnimBool.h"
#include "model/AnimColor.h"
#include "model/AnimString.h"
#include "model/AnimVal.h"
#include "model/AnimVec2.h"
#include "model/AnimVec3.h"
#include "model/tests/ChannelTestSupport.h"

#include "foundation/QK_FileStream.h"
#include "foundation/QK_MemStream.h"

#include <catch2/catch.hpp>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {
const std::string kPath = std::string(KIVO_TEST_BINARY_DIR) + "/channel.txt";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes the channel into a file stream of that version at indent depth 1; the file's text with
// line feeds.
std::string WriteFile(AnimChannel& ch, int32_t version, bool withActions = true) {
  QK_FileStream out;
  REQUIRE(out.Open(kPath.c_str(), "w") == 0);
  out.fVersion = version;
  out.fIndent = 1;
  ch.WriteLegacy(out, withActions, false);
  CHECK(out.fIndent == 1);
  out.Close();
  std::string text = slurp(kPath);
  std::string lf;
  for (char c : text)
    if (c != '\r') lf += c;
  return lf;
}

// Reads a block from a file holding text, at the version; the stream's error text.
std::string ReadFile(AnimChannel& ch, const std::string& text, int32_t version, bool* ok = nullptr) {
  {
    std::ofstream(kPath, std::ios::binary) << text;
  }
  QK_FileStream in;
  REQUIRE(in.Open(kPath.c_str(), "rb") == 0);
  in.fVersion = version;
  const bool read = ch.ReadLegacy(in, true, false);
  if (ok) *ok = read;
  return in.fErrorText.Buffer();
}

std::string WriteMemory(AnimChannel& ch) {
  QK_MemStream out;
  REQUIRE(out.OpenForWriting(0) == 0);
  out.fVersion = 54;
  ch.WriteLegacy(out, true, false);
  return std::string(out.Data(), out.Length());
}

bool ReadMemory(AnimChannel& ch, const std::string& text) {
  QK_MemStream in;
  in.OpenForReading(text.data(), static_cast<int32_t>(text.size()));
  in.fVersion = 54;
  return ch.ReadLegacy(in, true, false);
}

const char* const kExample =
    "\t[\n"
    "\t\tref false\n"
    "\t\tkeys 2\n"
    "\t\t\t0 1 0.1 0.5 1 0 0 0 0\n"
    "\t\t\t24 1 0.1 0.5 1 0 0 0 2.5\n"
    "\t\tactions 1\n"
    "\t\t\t\"wave\"\n"
    "\t\t\t[\n"
    "\t\t\t\tref false\n"
    "\t\t\t\tkeys 2\n"
    "\t\t\t\t\t0 1 0.1 0.5 1 0 0 0 0\n"
    "\t\t\t\t\t12 1 0.1 0.5 1 0 0 0 1\n"
    "\t\t\t]\n"
    "\t]\n";
}  // namespace

TEST_CASE("the documented block round-trips byte for byte through a file", "[model][legacy]") {
  AnimVal ch;
  ch.SetValue(24, 2.5f);
  ch.ActivateAction("wave");
  ch.SetValue(12, 1);
  ch.ActivateAction(nullptr);
  CHECK(WriteFile(ch, 54) == kExample);
  AnimVal back;
  bool ok = false;
  CHECK(ReadFile(back, kExample, 54, &ok).empty());
  REQUIRE(ok);
  CHECK(WriteFile(back, 54) == kExample);
  CHECK(static_cast<AnimVal*>(back.Action(0))->GetValueByID(0) == 0);
}

TEST_CASE("versions decide which key fields are written and read", "[model][legacy]") {
  AnimVal ch;
  ch.SetValue(0, 5);
  ch.fRef = true;
  CHECK(WriteFile(ch, 54) == "\t[\n\t\tref true\n\t\tkeys 1\n\t\t\t0 1 0.1 0.5 1 0 0 0 5\n\t]\n");
  CHECK(WriteFile(ch, 46) == "\t[\n\t\tkeys 1\n\t\t\t0 1 0.1 0.5 1 0 0 0 5\n\t]\n");
  // No stagger before version 40, so what we write for 37 reads back at 37.
  CHECK(WriteFile(ch, 37) == "\t[\n\t\tkeys 1\n\t\t\t0 1 0.1 0.5 1 0 0 5\n\t]\n");
  AnimVal back;
  CHECK(ReadFile(back, WriteFile(ch, 38), 38).empty());
  CHECK(back.GetValueByID(0) == 5);
  CHECK_FALSE(back.IsRef());
  // Through memory the flags travel as well.
  const std::string mem = WriteMemory(ch);
  CHECK(mem.find("0 1 0.1 0.5 1 0 0 0 0 5\n") != std::string::npos);

  // Version 36: a Bezier key carries no handles; version 34 has hold but no interval.
  AnimVal old;
  CHECK(ReadFile(old, "[ keys 1 0 9 0.1 0.5 3 2 7 4.5 ]", 36).empty());
  InterpSetting s;
  old.GetKeyInterpByID(0, s);
  CHECK((s.interpMode == 9 && s.interval == 3 && s.hold == 2 && s.tags == 7 && old.GetValueByID(0) == 4.5f));
  AnimVal v34;
  CHECK(ReadFile(v34, "[ keys 1 0 1 0.1 0.5 6 8 ]", 34).empty());
  v34.GetKeyInterpByID(0, s);
  CHECK((s.hold == 6 && s.interval == 1 && v34.GetValueByID(0) == 8));
  // One Bezier key line at each version where a field appears: handles from 37, interval from
  // 35, hold from 34, stagger from 40, tags from 36.
  const struct {
    int32_t version;
    const char* line;
    float outAngle;
    int32_t interval, hold;
    bool stagger;
    int32_t tags;
  } versions[] = {
      {33, "0 9 0.1 0.5 4", 0, 1, 0, false, 0},
      {34, "0 9 0.1 0.5 2 4", 0, 1, 2, false, 0},
      {35, "0 9 0.1 0.5 3 2 4", 0, 3, 2, false, 0},
      {36, "0 9 0.1 0.5 3 2 7 4", 0, 3, 2, false, 7},
      {37, "0 9 0.1 0.5 0.7 0.2 0.3 0.4 3 2 7 4", 0.7f, 3, 2, false, 7},
      {39, "0 9 0.1 0.5 0.7 0.2 0.3 0.4 3 2 7 4", 0.7f, 3, 2, false, 7},
      {40, "0 9 0.1 0.5 0.7 0.2 0.3 0.4 3 2 1 7 4", 0.7f, 3, 2, true, 7},
  };
  for (const auto& v : versions) {
    INFO("version " << v.version);
    AnimVal key;
    CHECK(ReadFile(key, std::string("[ keys 1 ") + v.line + " ]", v.version).empty());
    key.GetKeyInterpByID(0, s);
    CHECK(s.interpMode == INTERP_BEZIER);
    CHECK(s.bezierOutAngle[0] == v.outAngle);
    CHECK((s.interval == v.interval && s.hold == v.hold && s.stagger == v.stagger && s.tags == v.tags));
    CHECK(key.GetValueByID(0) == 4);
    // What we write for that version reads back the same at that version.
    AnimVal again;
    CHECK(ReadFile(again, WriteFile(key, v.version), v.version).empty());
    InterpSetting t;
    again.GetKeyInterpByID(0, t);
    CHECK((t.bezierOutAngle[0] == s.bezierOutAngle[0] && t.hold == s.hold && again.GetValueByID(0) == 4));
  }
  // Version 15 cycle keys move their target by one.
  AnimVal v15;
  CHECK(ReadFile(v15, "[ keys 2 0 5 0 0 1 5 5 0 -1000000 2 ]", 15).empty());
  v15.GetKeyInterpByID(0, s);
  CHECK((s.val1 == 0 && s.val2 == 1));
  v15.GetKeyInterpByID(1, s);
  CHECK((s.val1 == -1 && s.val2 == -1000000));
}

TEST_CASE("reading tolerates brackets and reports the first error", "[model][legacy]") {
  AnimVal a;
  CHECK(ReadFile(a, "[ ]", 54).empty());
  CHECK(a.CountKeys() == 1);
  AnimVal b;
  CHECK(ReadFile(b, "[ [ keys 0 [ ]", 54).empty());
  CHECK(b.CountKeys() == 0);
  AnimVal sorted;
  CHECK(ReadFile(sorted, "[ keys 3 24 1 .1 .5 1 0 0 0 3 0 1 .1 .5 1 0 0 0 1 12 1 .1 .5 1 0 0 0 2 ] garbage", 54).empty());
  CHECK(Frames(sorted) == std::vector<int32_t>{0, 12, 24});
  AnimVal memory;
  REQUIRE(ReadMemory(memory, "[ keys 3 24 1 .1 .5 1 0 0 0 0 3 0 1 .1 .5 1 0 0 0 0 1 12 1 .1 .5 1 0 0 0 0 2 ]"));
  CHECK(Frames(memory) == std::vector<int32_t>{24, 0, 12});

  bool ok = true;
  AnimVal bad;
  bad.ActivateAction("x");
  bad.ActivateAction(nullptr);
  CHECK(ReadFile(bad, "[\nkeys 1\n0 1 0.1 0.5 1 0 0 0 1\n\n\n\nkeyz 2 ]", 54, &ok) == "Unknown keyword: keyz at line 7");
  CHECK_FALSE(ok);
  CHECK((bad.CountKeys() == 1 && bad.CountActions() == 0 && !bad.IsRef()));
  AnimVec3 skips;
  CHECK(ReadFile(skips, "[ mute keys 1 0 1 0.1 0.5 1 0 0 0 1 2 3 ]", 54, &ok).empty());
  CHECK((ok && skips.GetValueByID(0).z == 3));
  // A cut-off block and a negative key count are read errors.
  AnimVal cut;
  const std::string cutError = ReadFile(cut, "[ keys 2 0 1 0.1 0.5 1 0 0 0 1", 54, &ok);
  CHECK_FALSE(ok);
  CHECK(cutError.rfind("Read error at line 1. In code file model/", 0) == 0);
  AnimVal negative;
  CHECK(ReadFile(negative, "[ keys -3 ]", 54, &ok).rfind("Read error at line 1.", 0) == 0);
  CHECK(negative.CountKeys() == 1);
  // A count far beyond the keys that follow fails at the first missing key without making
  // storage for the count first; a long block that holds its keys reads them all.
  AnimVal huge;
  CHECK(ReadFile(huge, "[ keys 2000000000 0 1 0.1 0.5 1 0 0 0 1 ]", 54, &ok).rfind("Read error at line 1.", 0) == 0);
  CHECK_FALSE(ok);
  CHECK((huge.CountKeys() == 1 && huge.KeyCapacity() < 1000000));
  std::string many = "[ keys 70001\n";
  for (int32_t f = 0; f <= 70000; ++f) many += std::to_string(f) + " 0 0 0 1 0 0 0 0 " + std::to_string(f % 7) + "\n";
  many += "]";
  AnimVal longBlock;
  REQUIRE(ReadMemory(longBlock, many));
  CHECK(longBlock.CountKeys() == 70001);
  CHECK(longBlock.GetKeyWhen(70000) == 70000);
  CHECK(longBlock.GetValueByID(69999) == 69999 % 7);
  // A failure inside an action reports the innermost read.
  AnimVal nested;
  CHECK(ReadFile(nested, "[ actions 1 \"a\" [ bogus ] ]", 54, &ok) == "Unknown keyword: bogus at line 1");
  CHECK(nested.CountActions() == 0);
}

TEST_CASE("every kind round-trips through memory, actions and selection included", "[model][legacy]") {
  AnimVec2 vec;
  vec.SetValue(5, QK_Vector2{1.5f, -2});
  vec.SetKeyInterp(5, INTERP_BEZIER, 0, 0);
  vec.SetKeySelected(5, true);
  AnimColor color;
  color.SetValue(7, QK_ColorVector(0.25f, 0.5f, 1, 0));
  color.ActivateAction("flash");
  color.ActivateAction(nullptr);
  AnimBool flag;
  flag.SetValue(3, true);
  AnimString text;
  text.SetValue(9, "say \"hi\" \\ now");
  AnimChannel* channels[] = {&vec, &color, &flag, &text};
  for (AnimChannel* ch : channels) {
    const std::string block = WriteMemory(*ch);
    std::unique_ptr<AnimChannel> back(AnimChannel::NewChannel(ch->ChannelType()));
    INFO(block);
    REQUIRE(ReadMemory(*back, block));
    CHECK(WriteMemory(*back) == block);
  }
  CHECK(std::string(static_cast<AnimString&>(text).GetValueByID(1)) == "say \"hi\" \\ now");
  // Files drop empty actions; a pose key on one becomes smooth, later ones are renumbered.
  AnimVal ch;
  ch.ActivateAction("empty");
  ch.ActivateAction("full");
  ch.SetValue(4, 1);
  ch.ActivateAction(nullptr);
  ch.SetValue(10, 0);
  ch.SetValue(20, 0);
  ch.SetKeyInterp(10, INTERP_POSE, 0, -1);
  ch.SetKeyInterp(20, INTERP_POSE, 1, -1);
  const std::string file = WriteFile(ch, 54);
  CHECK(file.find("\"empty\"") == std::string::npos);
  CHECK(file.find("10 1 0 -1 ") != std::string::npos);
  CHECK(file.find("20 6 0 -1 ") != std::string::npos);
}

TEST_CASE("the runtime export writes what the page's script reads", "[model][legacy]") {
  const auto exported = [](AnimChannel& ch) {
    QK_MemStream out;
    REQUIRE(out.OpenForWriting(0) == 0);
    ch.WriteRuntimeJSON(out, nullptr);
    return std::string(out.Data(), out.Length());
  };
  AnimVal val;
  val.SetValue(24, 2.5f);
  CHECK(exported(val) ==
        "{\"_qkType_\":\"AnimVal\",\\\n\"when\":[0,24],\\\n\"val\":[0,2.5],\\\n"
        "\"interp\":[{\"mode\":1,\"hold\":0,\"val1\":0.1,\"val2\":0.5},"
        "{\"mode\":1,\"hold\":0,\"val1\":0.1,\"val2\":0.5}]}");
  AnimVec2 vec;
  vec.SetValueByID(0, QK_Vector2{1, 2.5f});
  CHECK(exported(vec).find("\"val\":[{\"x\":1,\"y\":2.5}],\\\n") != std::string::npos);
  AnimString text;
  text.SetValueByID(0, "'\\\"");
  CHECK(exported(text).find("\"val\":[\"\\'\\\\\\\\\\\\\"\"]") != std::string::npos);
  AnimColor color;
  CHECK(exported(color).empty());
  AnimVal empty;
  empty.DeleteKeyByID(0);
  CHECK(exported(empty).find("\"when\":[],\\\n\"val\":[],\\\n\"interp\":[]}") != std::string::npos);
  AnimVal values;
  values.SetValueByID(0, 0.0000001f);
  values.SetValue(5, -0.5f);
  CHECK(exported(values).find("\"val\":[0,-0.5]") != std::string::npos);
}
