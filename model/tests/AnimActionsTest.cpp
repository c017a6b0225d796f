// Actions: activation, deletion and the three ways of taking an action into the timeline.

#include "model/AnimBool.h"
#include "model/AnimVal.h"
#include "model/tests/ChannelTestSupport.h"

#include <catch2/catch.hpp>

namespace {
// An action named name with keys (frame, value) after its rest key.
void AddAction(AnimVal& ch, const char* name, std::initializer_list<std::pair<int32_t, float>> keys) {
  ch.ActivateAction(name);
  for (auto [f, v] : keys) ch.SetValue(f, v);
  ch.ActivateAction(nullptr);
}
}  // namespace

TEST_CASE("activating an action shows it and shares the rest key at frame 0", "[model][actions]") {
  AnimVal ch;
  ch.SetValue(0, 3);
  ch.SetValue(10, 8);
  ch.ActivateAction("new");
  REQUIRE(ch.CountActions() == 1);
  CHECK(Frames(*ch.Action(0)) == std::vector<int32_t>{0});
  for (int32_t f : {0, 5, 10, 50}) CHECK(ch.GetValue(f) == 3);
  CHECK(std::string(ch.CurrentAction()) == "new");
  ch.SetValue(5, 1);
  CHECK(ch.Action(0)->CountKeys() == 2);
  ch.ActivateAction("");
  CHECK(ch.CountKeys() == 2);
  CHECK(ch.GetValue(10) == 8);

  AddAction(ch, "other", {});
  ch.ActivateAction("new");
  ch.SetValue(0, 2);  // keys the action and the main timeline; every action's rest key follows
  ch.ActivateAction("");
  CHECK(ch.GetValueByID(0) == 2);
  CHECK(static_cast<AnimVal*>(ch.ActionByName("other"))->GetValueByID(0) == 2);
  ch.SetValue(0, 4);
  CHECK(static_cast<AnimVal*>(ch.ActionByName("new"))->GetValueByID(0) == 4);
}

TEST_CASE("deleting an action renumbers pose keys", "[model][actions]") {
  DefaultsGuard guard;
  SetDefaultInterp(INTERP_EASE);
  AnimVal ch;
  AddAction(ch, "a", {{2, 1}});
  AddAction(ch, "b", {{2, 1}});
  AddAction(ch, "c", {{2, 1}});
  for (int32_t i = 0; i < 3; ++i) {
    ch.SetValue(10 * (i + 1), 0);
    ch.SetKeyInterp(10 * (i + 1), INTERP_POSE, static_cast<float>(i), -1);
  }
  ch.ActivateAction("b");
  ch.DeleteAction("b");
  CHECK(ch.ActiveAction() == nullptr);
  CHECK(ch.CountActions() == 2);
  int32_t mode;
  float v1, v2;
  ch.GetKeyInterpByID(2, &mode, &v1, &v2);
  CHECK((mode == INTERP_EASE && v1 == 0.1f && v2 == 0.5f));
  ch.GetKeyInterpByID(3, &mode, &v1, &v2);
  CHECK((mode == INTERP_POSE && v1 == 1));
  ch.DeleteAllActions();
  CHECK(ch.CountActions() == 0);
}

TEST_CASE("InsertAction copies the action's keys into the timeline", "[model][actions]") {
  DefaultsGuard guard;
  SetDefaultInterp(INTERP_LINEAR);
  AnimVal ch;
  for (int32_t f = 20; f <= 30; ++f) ch.SetValue(f, 100);
  ch.SetValue(40, 100);
  AddAction(ch, "act", {{1, 5}, {10, 9}});
  ch.SetKeyInterp(0, INTERP_LINEAR, 0, 0);
  static_cast<AnimVal*>(ch.ActionByName("act"))->SetKeyInterp(10, INTERP_EASE, 0.1f, 0.5f);
  ch.InsertAction("act", 20);
  CHECK(Frames(ch) == std::vector<int32_t>{0, 19, 20, 29, 30, 40});
  CHECK(ch.GetValue(19) == 95);  // the target's own value there, linear from 0 to 100
  CHECK(ch.GetValue(20) == 5);
  CHECK(ch.GetValue(29) == 9);
  CHECK(ch.GetKeyInterpMode(29) == INTERP_EASE);
  CHECK(ch.BlendAction("missing", 20, 1) == 0);

  // An action held for two billion frames clears what follows without walking every frame.
  AnimVal held;
  held.SetValue(10, 1);
  held.SetValue(5000, 2);
  AddAction(held, "hold", {{1, 7}});
  static_cast<AnimVal*>(held.ActionByName("hold"))->fInterp[1].hold = 2000000000;
  held.InsertAction("hold", 3);
  CHECK(Frames(held) == std::vector<int32_t>{0, 2, 3});
  CHECK(held.GetValue(3) == 7);
}

TEST_CASE("BlendAction adds weighted values; stepping kinds replace them", "[model][actions]") {
  DefaultsGuard guard;
  SetDefaultInterp(INTERP_LINEAR);
  AnimVal ch;
  ch.SetValue(40, 40);  // linear 0..40: value = frame
  AddAction(ch, "act", {{1, 4}, {10, 8}});
  CHECK(ch.BlendAction("act", 20, 0.5f) == 0.5f);
  CHECK(ch.GetValue(20) == 20 + 2);
  // 29 lies between the new key (20: 22) and 40: 22 + 18 * 9 / 20, plus half of 8.
  CHECK(ch.GetValue(29) == Approx(30.1f + 4));
  CHECK(ch.BlendAction(nullptr, 5, 1) == 1);  // the main timeline's value at 0 (0) added at 5
  CHECK(ch.GetValue(5) == Approx(5.5f));

  AnimBool flag;
  flag.ActivateAction("on");
  flag.SetValue(3, true);
  flag.ActivateAction(nullptr);
  CHECK(flag.BlendAction("on", 10, 0.0000005f) == 0);
  CHECK_FALSE(flag.HasKey(12));
  CHECK(flag.BlendAction("on", 10, 1) == 1);
  CHECK(flag.GetValue(12));
}

TEST_CASE("InsertActionByReference makes a pose key and closes the action's run", "[model][actions]") {
  DefaultsGuard guard;
  SetDefaultInterp(INTERP_LINEAR);
  for (const int32_t next : {40, 25}) {
    AnimVal ch;
    ch.SetValue(next, 1);
    AddAction(ch, "skip", {});
    AddAction(ch, "act", {{1, 4}, {10, 8}});
    ch.InsertActionByReference("act", 20);
    if (next == 40)
      CHECK(Frames(ch) == std::vector<int32_t>{0, 19, 20, 29, 40});
    else
      CHECK(Frames(ch) == std::vector<int32_t>{0, 19, 20, 25});
    int32_t mode;
    float v1, v2;
    ch.GetKeyInterpByID(2, &mode, &v1, &v2);
    CHECK((mode == INTERP_POSE && v1 == 1 && v2 == -1));
  }
  // With an action active the pose key goes into it, and it stays active.
  AnimVal ch;
  AddAction(ch, "skip", {});
  AddAction(ch, "act", {{1, 4}, {10, 8}});
  ch.ActivateAction("skip");
  ch.InsertActionByReference("act", 20);
  CHECK(std::string(ch.CurrentAction()) == "skip");
  CHECK(Frames(*ch.ActionByName("skip")) == std::vector<int32_t>{0, 19, 20});
  ch.ActivateAction(nullptr);
  CHECK(Frames(ch) == std::vector<int32_t>{0});
}
