// Vector, colour, boolean and string channels: component-wise evaluation, split dimensions,
// stepping kinds and string transitions.

#include "model/AnimBool.h"
#include "model/AnimColor.h"
#include "model/AnimString.h"
#include "model/AnimVec2.h"
#include "model/AnimVec3.h"
#include "model/tests/ChannelTestSupport.h"

#include <catch2/catch.hpp>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

TEST_CASE("vector channels interpolate each component with the same progress", "[model][kinds]") {
  DefaultsGuard guard;
  SetDefaultInterp(INTERP_LINEAR);
  AnimVec3 ch;
  ch.SetValue(10, QK_Vector3{10, -20, 5});
  const QK_Vector3 v = ch.GetValue(5);
  CHECK((v.x == 5 && v.y == -10 && v.z == 2.5f));
  // Bezier handles per dimension: x and y of a 2D vector each use their own.
  AnimVec2 bez;
  bez.SetValue(10, QK_Vector2{10, 0});
  bez.SetKeyInterp(0, INTERP_BEZIER, 0, 0);
  InterpSetting s;
  bez.GetKeyInterp(0, s);
  CHECK(s.bezierOutAngle[0] == Approx(0.7853982f));
  CHECK(s.bezierOutAngle[1] == 0);
  CHECK(bez.GetValue(5).x == Approx(5).margin(0.05));
  CHECK(bez.GetValue(5).y == Approx(0).margin(1e-4));
}

TEST_CASE("colour channels cache bytes and never noise alpha", "[model][kinds]") {
  DefaultsGuard guard;
  SetDefaultInterp(INTERP_LINEAR);
  AnimColor ch;
  ch.SetValue(0, QK_ColorVector(0.5f, 0.25f, 1, 1));
  ch.SetCurFrame(0);
  CHECK((ch.value.r == 128 && ch.value.g == 64 && ch.value.b == 255 && ch.value.a == 255));
  ch.SetValueRgb(10, rgb_color{255, 128, 0, 255});
  const QK_ColorVector k = ch.GetValueByID(1);
  CHECK((k.r == 1 && k.g == 128 / 255.0f && k.b == 0 && k.a == 1));
  ch.SetCurFrame(10);
  CHECK((ch.value.r == 255 && ch.value.g == 128 && ch.value.b == 0));

  AnimColor fade;
  fade.SetValue(10, QK_ColorVector(1, 1, 1, 0));
  fade.SetKeyInterp(0, INTERP_NOISY, 0.3f, 0.5f);
  AnimColor smooth;
  smooth.SetValue(10, QK_ColorVector(1, 1, 1, 0));
  smooth.SetKeyInterp(0, INTERP_SMOOTH, 0.3f, 0.5f);
  bool jitter = false;
  for (int32_t f = 1; f < 10; ++f) {
    CHECK(fade.GetValue(f).a == smooth.GetValue(f).a);
    jitter = jitter || fade.GetValue(f).r != smooth.GetValue(f).r;
  }
  CHECK(jitter);
  // A colour cycle never accumulates.
  AnimColor cyc;
  cyc.SetValue(10, QK_ColorVector(1, 0, 0, 1));
  cyc.SetKeyInterp(10, INTERP_CYCLE, -1000000, 1);
  CHECK(cyc.GetValue(11).r == Approx(0.1f));
}

TEST_CASE("split dimensions key each component on its own", "[model][kinds]") {
  DefaultsGuard guard;
  SetDefaultInterp(INTERP_LINEAR);
  AnimVec2 ch;
  ch.SetValue(12, QK_Vector2{1, 2});
  ch.SetValue(30, QK_Vector2{3, 4});
  ch.SetKeyInterp(12, INTERP_EASE, 0.1f, 0.5f);
  ch.SplitDimensions(true);
  REQUIRE(ch.AreDimensionsSplit());
  AnimVal* x = ch.DimensionChannel(0);
  AnimVal* y = ch.DimensionChannel(1);
  REQUIRE((x && y && !ch.DimensionChannel(2)));
  CHECK(Frames(*x) == std::vector<int32_t>{0, 12, 30});
  CHECK(y->GetKeyInterpMode(12) == INTERP_EASE);
  // Reads come from the dimension channels only.
  x->SetValue(30, 100);
  CHECK(ch.GetValue(30).x == 100);
  // A component that changes by less than 0.001 takes no key.
  x->SetCurFrame(10);
  y->SetCurFrame(10);
  x->value = 5.0005f;
  ch.SetValue(10, QK_Vector2{5, 7});
  CHECK_FALSE(x->HasKey(10));
  CHECK(y->HasKey(10));
  // Moving an x key and syncing back gives the vector keys of both dimensions.
  x->SetKeyWhen(x->GetClosestKeyID(30), 20);
  ch.SyncSplitDimensionsBack();
  const float y20 = y->GetValue(20);
  ch.SplitDimensions(false);
  CHECK(Frames(ch) == std::vector<int32_t>{0, 10, 12, 20, 30});
  CHECK(ch.GetValueByID(3).x == 100);
  CHECK(ch.GetValueByID(3).y == y20);
  CHECK(ch.DimensionChannel(0) == nullptr);
  // Deleting by frame on a split channel deletes from the dimensions only.
  ch.SplitDimensions(true);
  ch.DeleteKey(12);
  CHECK_FALSE(ch.DimensionChannel(0)->HasKey(12));
  CHECK(ch.HasKey(12));
  // Muting a split channel mutes its dimensions.
  ch.Mute(true);
  CHECK(ch.DimensionChannel(1)->IsMuted());
  // Copies own their dimension channels.
  AnimVec3 v3;
  v3.SplitDimensions(true);
  {
    AnimVec3 copy(v3);
    CHECK(copy.DimensionChannel(2) != v3.DimensionChannel(2));
  }
  CHECK(v3.DimensionChannel(2)->CountKeys() == 1);
}

TEST_CASE("booleans and strings step, cycle and play actions", "[model][kinds]") {
  AnimBool flag;
  flag.SetValue(10, true);
  flag.SetKeyInterp(0, INTERP_LINEAR, 0, 0);
  CHECK_FALSE(flag.GetValue(9));
  CHECK(flag.GetValue(10));
  flag.SetValue(20, false);
  flag.SetKeyInterp(20, INTERP_CYCLE, 0, 5);  // replays frames 5..20
  CHECK_FALSE(flag.GetValue(21));
  CHECK(flag.GetValue(26));

  AnimString text;
  text.SetValue(0, "a");
  text.SetValue(10, "b");
  CHECK(std::string(text.GetValue(5)) == "a");
  CHECK(std::string(text.GetValue(15)) == "b");
  text.ActivateAction("mouth");
  text.SetValue(3, "O");
  text.ActivateAction("");
  text.SetKeyInterp(10, INTERP_POSE, 0, -1);
  CHECK(std::string(text.GetValue(10)) == "b");  // action frame 1: its rest key holds "b"
  CHECK(std::string(text.GetValue(12)) == "O");  // action frame 3
  // A text set from the channel's own storage is copied first.
  text.SetValue(30, text.GetValueByID(0));
  CHECK(std::string(text.GetValueByID(2)) == "a");
}

TEST_CASE("texts read through a pose action stay valid and are safe to read from threads",
          "[model][kinds]") {
  AnimString text;
  text.SetValue(0, "rest");
  text.ActivateAction("talk");
  text.SetValue(2, "A");
  text.SetValue(4, "E");
  text.ActivateAction("");
  text.SetValue(10, "open");
  text.SetKeyInterp(10, INTERP_POSE, 0, -1);
  text.SetValue(30, "shut");

  // Action frame 1 shows the pose key's own text, frames 2 and 4 the action's keys. A second
  // pose read does not overwrite the text the first one returned.
  const char* first = text.GetValue(10);
  const char* second = text.GetValue(11);
  const char* third = text.GetValue(13);
  CHECK(std::string(first) == "open");
  CHECK(std::string(second) == "A");
  CHECK(std::string(third) == "E");
  CHECK(std::string(first) == "open");
  // Reading leaves the action's rest key as it was.
  CHECK(std::string(text.Action(0) ? static_cast<AnimString*>(text.Action(0))->GetValueByID(0) : "") ==
        "rest");

  // Evaluation writes nothing, so readers on several threads agree.
  const std::string expected[] = {"open", "A", "A", "E"};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      for (int i = 0; i < 2000; ++i)
        for (int f = 0; f < 4; ++f)
          if (expected[f] != text.GetValue(10 + f)) ++wrong;
    });
  for (auto& r : readers) r.join();
  CHECK(wrong == 0);
}

TEST_CASE("string transitions give both texts and the progress", "[model][kinds]") {
  AnimString ch;
  ch.SetValue(0, "from");
  ch.SetValue(10, "to");
  QK_String from, to;
  float progress = -1;
  ch.GetTransition(5, from, to, progress);
  CHECK((std::string(from.Buffer()) == "from" && std::string(to.Buffer()) == "to"));
  CHECK(progress == 0.5f);
  ch.SetKeyInterp(0, INTERP_STEP, 0, 0);
  ch.GetTransition(5, from, to, progress);
  CHECK(progress == 0);
  ch.GetTransition(10, from, to, progress);
  CHECK((std::string(from.Buffer()) == "to" && progress == 0));
  // Before the first key the progress is clamped instead of coming out negative.
  AnimString late;
  late.DeleteKeyByID(0);
  late.SetValue(10, "x");
  late.SetValue(20, "y");
  late.GetTransition(5, from, to, progress);
  CHECK(progress == 0);
  ch.GetTransition(15, from, to, progress);
  CHECK((std::string(from.Buffer()) == "to" && std::string(to.Buffer()) == "to" && progress == 0));
  // A hold of the segment's whole length: progress (5 - 10 - 0)/(10 - 10 - 0) has no span; 0.
  InterpSetting held;
  held.hold = 10;
  ch.SetKeyInterp(0, held);
  ch.GetTransition(5, from, to, progress);
  CHECK(progress == 0);
  held.hold = 4;  // (7 - 4)/(10 - 4)
  ch.SetKeyInterp(0, held);
  ch.GetTransition(7, from, to, progress);
  CHECK(progress == 0.5f);
}
