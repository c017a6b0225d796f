// The JSON channel object: exact text, round trips in file and memory mode, type checks and the
// faults of stored data that the reader must survive.

#include "model/AnimBool.h"
#include "model/AnimColor.h"
#include "model/AnimString.h"
#include "model/AnimVal.h"
#include "model/AnimVec2.h"
#include "model/tests/ChannelTestSupport.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"
#include "foundation/QK_MemStream.h"

#include <catch2/catch.hpp>

#include <cstring>
#include <string>

namespace {
const char* const kDoc = "/tmp/doc.kivoproj";

std::string Write(AnimChannel& ch, bool fileMode, bool pretty = false) {
  KivoDocWriter w(fileMode ? kDoc : nullptr, SourceRootSet(), pretty);
  ch.WriteJSON(w, true, false);
  return std::string(w.Text(), w.Length());
}

void Read(AnimChannel& ch, const std::string& json, bool fileMode) {
  KivoDocReader r(SourceRootSet(), fileMode ? kDoc : nullptr);
  REQUIRE(r.Parse(json.c_str(), json.size(), nullptr));
  ch.ReadJSON(r, true, false);
}

AnimVal Example() {
  AnimVal ch;
  ch.SetValue(24, 2.5f);
  ch.ActivateAction("wave");
  ch.SetValue(12, 1);
  ch.ActivateAction(nullptr);
  return ch;
}

const char* const kExample =
    R"({"type":"Val","ref":false,"mute":false,"when":[0,24],"val":[0.0,2.5],"interp":[{"im":1,"v1":0.1,"v2":0.5,"in":1,"h":0,"s":false,"t":0},{"im":1,"v1":0.1,"v2":0.5,"in":1,"h":0,"s":false,"t":0}],"actions":[{"name":"wave","pose":{"type":"Val","ref":false,"mute":false,"when":[0,12],"val":[0.0,1.0],"interp":[{"im":1,"v1":0.1,"v2":0.5,"in":1,"h":0,"s":false,"t":0},{"im":1,"v1":0.1,"v2":0.5,"in":1,"h":0,"s":false,"t":0}]}}]})";
}  // namespace

TEST_CASE("a number channel writes the documented object and reads it back", "[model][json]") {
  AnimVal ch = Example();
  CHECK(Write(ch, true) == kExample);
  AnimVal back;
  Read(back, kExample, true);
  CHECK(Write(back, true) == kExample);
  CHECK(back.GetValue(12) == ch.GetValue(12));
  // Outside file mode every key carries its flags.
  ch.SetKeySelectedByID(1, true);
  const std::string memory = Write(ch, false);
  CHECK(memory.find(R"("t":0,"f":1})") != std::string::npos);
  AnimVal copy;
  Read(copy, memory, false);
  CHECK(copy.IsKeySelectedByID(1));
  // In file mode flags are neither written nor read.
  AnimVal fromFile;
  Read(fromFile, memory, true);
  CHECK_FALSE(fromFile.IsKeySelectedByID(1));
}

TEST_CASE("every kind round-trips in both layouts and both modes", "[model][json]") {
  AnimVec2 vec;
  vec.SetValue(5, QK_Vector2{1.5f, -2});
  vec.SetKeyInterp(5, INTERP_BEZIER, 0, 0);
  AnimColor color;
  color.SetValue(7, QK_ColorVector(0.25f, 0.5f, 1, 0));
  AnimBool flag;
  flag.SetValue(3, true);
  flag.Mute(true);
  AnimString text;
  text.SetValue(9, "say \"hi\"\n\\");
  text.fRef = true;
  AnimChannel* channels[] = {&vec, &color, &flag, &text};
  for (AnimChannel* ch : channels) {
    for (const bool fileMode : {false, true})
      for (const bool pretty : {false, true}) {
        const std::string json = Write(*ch, fileMode, pretty);
        std::unique_ptr<AnimChannel> back(AnimChannel::NewChannel(ch->ChannelType()));
        Read(*back, json, fileMode);
        INFO(json);
        CHECK(Write(*back, fileMode, pretty) == json);
        CHECK(back->IsMuted() == ch->IsMuted());
        CHECK(back->IsRef() == ch->IsRef());
      }
  }
  AnimVec2 b;
  Read(b, Write(vec, false), false);
  InterpSetting s;
  b.GetKeyInterp(5, s);
  CHECK(s.interpMode == INTERP_BEZIER);
  CHECK(s.bezierOutPercentage[1] == Approx(0.333333f));  // six decimals in the text
}

TEST_CASE("reading checks JSON types and ignores what does not fit", "[model][json]") {
  AnimVal ch;
  CHECK_THROWS_AS(Read(ch, R"({"when":[0],"val":[1]})", false), QK_DocumentReader::TypeMismatch);
  AnimVal ok;
  Read(ok, R"({"when":[0],"val":[1.0]})", false);
  CHECK(ok.GetValue(0) == 1);
  AnimVal badRef;
  CHECK_THROWS_AS(Read(badRef, R"({"ref":1})", false), QK_DocumentReader::TypeMismatch);
  AnimVal badWhen;
  CHECK_THROWS_AS(Read(badWhen, R"({"when":{}})", false), QK_DocumentReader::TypeMismatch);

  // The empty object: no keys, no actions, ref clear, mute as before.
  AnimVal empty = Example();
  empty.fRef = true;
  empty.Mute(true);
  Read(empty, "{}", false);
  CHECK(empty.CountKeys() == 0);
  CHECK(empty.CountActions() == 0);
  CHECK_FALSE(empty.IsRef());
  CHECK(empty.IsMuted());

  // More "val", "interp" and "b" elements than the keys hold are ignored.
  AnimVal extra;
  Read(extra,
       R"({"when":[0],"val":[1.0,2.0,3.0],"interp":[{"im":9,"b":[{"ao":0.5},{},{},{},{}]},{"im":3},{}]})",
       false);
  CHECK(extra.CountKeys() == 1);
  InterpSetting s;
  extra.GetKeyInterpByID(0, s);
  CHECK((s.interpMode == INTERP_BEZIER && s.bezierOutAngle[0] == 0.5f && s.bezierOutPercentage[0] == 0.25f));
  // "b" is read only for Bezier keys.
  AnimVal notBezier;
  Read(notBezier, R"({"when":[0],"interp":[{"im":1,"b":[{"ao":0.5}]}]})", false);
  notBezier.GetKeyInterpByID(0, s);
  CHECK(s.bezierOutAngle[0] == 0);

  // A colour element without "a" leaves the new storage's value; a vector needs both members.
  AnimColor color;
  Read(color, R"({"when":[0,1,2],"val":[{"r":0.5,"g":0.5,"b":0.5}]})", false);
  CHECK(color.GetValueByID(0).r == 1);
  AnimVec2 vec;
  Read(vec, R"({"when":[0,1,2],"val":[{"x":4.0}]})", false);
  CHECK(vec.GetValueByID(0).x == 0);

  // Key settings and values in any member order: the first member of a name counts, and a
  // member of the wrong type stops the read.
  AnimVec2 shuffled;
  Read(shuffled,
       R"({"val":[{"y":2.0,"x":1.0,"x":7.0}],"interp":[{"t":4,"h":3,"im":9,"b":[{"pi":0.5,"ao":0.25}],)"
       R"("v2":0.75,"v1":0.5,"im":2,"f":1,"s":true,"in":5,"h":8}],"when":[6]})",
       false);
  REQUIRE(shuffled.CountKeys() == 1);
  CHECK((shuffled.GetValueByID(0).x == 1.0f && shuffled.GetValueByID(0).y == 2.0f));
  InterpSetting k;
  shuffled.GetKeyInterpByID(0, k);
  CHECK((k.interpMode == INTERP_BEZIER && k.val1 == 0.5f && k.val2 == 0.75f && k.interval == 5));
  CHECK((k.hold == 3 && k.stagger && k.tags == 4 && k.flags == 1));
  CHECK((k.bezierOutAngle[0] == 0.25f && k.bezierInPercentage[0] == 0.5f));
  for (const char* bad : {R"({"when":[0],"interp":[{"h":1.0}]})", R"({"when":[0],"interp":[{"s":1}]})",
                          R"({"when":[0],"interp":[{"im":9,"b":[1]}]})",
                          R"({"when":[0],"val":[{"x":1.0,"y":2}]})"}) {
    INFO(bad);
    AnimVec2 target;
    CHECK_THROWS_AS(Read(target, bad, false), QK_DocumentReader::TypeMismatch);
  }
}

TEST_CASE("file mode sorts keys and leaves out empty actions", "[model][json]") {
  const std::string json =
      R"({"when":[24,0,12],"val":[3.0,1.0,2.0],"interp":[{"im":0},{"im":3},{"im":2}]})";
  AnimVal sorted;
  Read(sorted, json, true);
  CHECK(Frames(sorted) == std::vector<int32_t>{0, 12, 24});
  CHECK(sorted.GetKeyInterpModeByID(2) == INTERP_LINEAR);
  CHECK(sorted.GetValueByID(0) == 1);
  AnimVal unsorted;
  Read(unsorted, json, false);
  CHECK(Frames(unsorted) == std::vector<int32_t>{24, 0, 12});

  // Actions: "empty" has only its rest key. Pose keys on it become smooth in file mode; pose
  // keys on later actions are renumbered.
  AnimVal ch;
  ch.ActivateAction("empty");
  ch.ActivateAction("full");
  ch.SetValue(4, 1);
  ch.ActivateAction(nullptr);
  ch.SetValue(10, 0);
  ch.SetValue(20, 0);
  ch.SetKeyInterp(10, INTERP_POSE, 0, -1);
  ch.SetKeyInterp(20, INTERP_POSE, 1.6f, -1);
  const std::string memory = Write(ch, false);
  CHECK(memory.find(R"("im":6,"v1":2.0)") != std::string::npos);  // the rounded index
  CHECK(memory.find(R"("name":"empty")") != std::string::npos);
  const std::string file = Write(ch, true);
  CHECK(file.find(R"("name":"empty")") == std::string::npos);
  CHECK(file.find(R"("im":1,"v1":0.0)") != std::string::npos);
  CHECK(file.find(R"("im":6,"v1":1.0)") != std::string::npos);
  CHECK(ch.GetKeyInterpMode(10) == INTERP_SMOOTH);  // changed in the channel itself

  AnimVal none;
  none.ActivateAction("empty");
  none.ActivateAction(nullptr);
  CHECK(Write(none, true).find("actions") == std::string::npos);

  // After reading, every action's rest key equals the channel's.
  AnimVal back;
  Read(back, R"({"when":[0],"val":[5.0],"actions":[{"name":"a","pose":{"when":[0,3],"val":[1.0,2.0]}},{"name":"nopose"}]})", false);
  REQUIRE(back.CountActions() == 1);
  CHECK(static_cast<AnimVal*>(back.Action(0))->GetValueByID(0) == 5);
}

TEST_CASE("split vector channels write their dimensions and read them back", "[model][json]") {
  AnimVec2 ch;
  ch.SetValue(10, QK_Vector2{1, 2});
  ch.SplitDimensions(true);
  ch.DimensionChannel(0)->SetValue(5, 7);
  const std::string json = Write(ch, false);
  const size_t interp = json.find("\"interp\""), split = json.find("\"split\"");
  REQUIRE(split != std::string::npos);
  CHECK(interp < split);
  AnimVec2 back;
  Read(back, json, false);
  REQUIRE(back.AreDimensionsSplit());
  CHECK(Frames(*back.DimensionChannel(0)) == std::vector<int32_t>{0, 5, 10});
  CHECK(back.GetValue(5).x == 7);
  // More "split" elements than dimensions are ignored.
  AnimVec2 extra;
  Read(extra, R"({"when":[0],"val":[{"x":1.0,"y":1.0}],"split":[{},{},{"when":[3]}]})", false);
  CHECK(extra.AreDimensionsSplit());
}

TEST_CASE("actions nested in actions are read only to a bounded depth", "[model][json][legacy]") {
  // Ten levels read as written; a hundred thousand neither overflow the stack nor fail the read.
  const auto nested = [](int levels) {
    std::string json;
    for (int i = 0; i < levels; ++i) json += R"({"when":[0],"val":[1.0],"actions":[{"name":"a","pose":)";
    json += R"({"when":[0],"val":[1.0]})";
    for (int i = 0; i < levels; ++i) json += "}]}";
    return json;
  };
  AnimVal shallow;
  Read(shallow, nested(10), false);
  const AnimChannel* ch = &shallow;
  int depth = 0;
  while (ch->CountActions() == 1) {
    ch = ch->Action(0);
    ++depth;
  }
  CHECK(depth == 10);
  AnimVal deep;
  Read(deep, nested(100000), false);
  CHECK(deep.CountActions() == 1);

  // The legacy block fails with a read error instead.
  std::string block;
  for (int i = 0; i < 100000; ++i) block += "[ actions 1 \"a\" ";
  QK_MemStream in;
  in.OpenForReading(block.data(), static_cast<int32_t>(block.size()));
  in.fVersion = 54;
  AnimVal legacy;
  CHECK_FALSE(legacy.ReadLegacy(in, true, false));
  CHECK(std::string(in.fErrorText.Buffer()).rfind("Read error at line 1.", 0) == 0);
  CHECK(legacy.CountActions() == 0);
}
