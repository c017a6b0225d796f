#include "model/AnimBool.h"
#include "model/AnimColor.h"
#include "model/AnimString.h"
#include "model/AnimVal.h"
#include "model/AnimVec2.h"
#include "model/AnimVec3.h"
#include "model/tests/ChannelTestSupport.h"

#include <catch2/catch.hpp>

#include <memory>

namespace {
AnimVal Keys(std::initializer_list<std::pair<int32_t, float>> keys) {
  AnimVal ch;
  for (auto [f, v] : keys) ch.SetValue(f, v);
  return ch;
}
}  // namespace

TEST_CASE("every kind starts with one key at frame 0 holding its default", "[model][channel]") {
  for (int32_t type = 0; type <= 7; ++type) {
    std::unique_ptr<AnimChannel> ch(AnimChannel::NewChannel(type));
    if (type < 1 || type > 6) {
      CHECK(ch == nullptr);
      continue;
    }
    REQUIRE(ch);
    CHECK(ch->ChannelType() == type);
    CHECK(Frames(*ch) == std::vector<int32_t>{0});
    CHECK(ch->KeyCapacity() == 2);
    CHECK(ch->GetKeyInterpModeByID(0) == INTERP_SMOOTH);
  }
  AnimColor color;
  const QK_ColorVector c = color.GetValueByID(0);
  CHECK((c.r == 0 && c.g == 0 && c.b == 0 && c.a == 1));
  CHECK((color.value.r == 0 && color.value.a == 255));
  AnimString text;
  CHECK(std::string(text.GetValueByID(0)).empty());
  CHECK(std::string(text.value.Buffer()).empty());

  DefaultsGuard guard;
  SetDefaultInterp(INTERP_LINEAR);
  CHECK(AnimVal().GetKeyInterpModeByID(0) == INTERP_LINEAR);
  SetDefaultInterp(-1);
  CHECK(AnimVal().GetKeyInterpModeByID(0) == INTERP_SMOOTH);
}

TEST_CASE("keys are found by frame: closest, next and previous", "[model][channel]") {
  const AnimVal ch = Keys({{0, 0}, {10, 1}, {20, 2}});
  const struct {
    int32_t frame, closest, next, prev;
  } cases[] = {{-5, 0, 1, -1}, {0, 0, 1, -1}, {5, 0, 1, 0},   {10, 1, 2, 0},
               {11, 1, 2, 1},  {15, 1, 2, 1}, {20, 2, -1, 1}, {25, 2, -1, 2}};
  for (const auto& c : cases) {
    INFO(c.frame);
    CHECK(ch.GetClosestKeyID(c.frame) == c.closest);
    CHECK(ch.NextKeyID(c.frame) == c.next);
    CHECK(ch.PrevKeyID(c.frame) == c.prev);
  }
  // Bisection and the linear fallback agree with a scan on a longer channel.
  AnimVal many;
  for (int32_t f = 3; f < 300; f += 7) many.SetValue(f, 1);
  for (int32_t f = -2; f < 310; ++f) {
    int32_t expect = 0;
    for (int32_t i = 0; i < many.CountKeys(); ++i)
      if (many.GetKeyWhen(i) <= f) expect = i;
    REQUIRE(many.GetClosestKeyID(f) == expect);
  }
}

TEST_CASE("a channel without keys answers neutrally and takes a key again", "[model][channel]") {
  ConsoleLines console;
  AnimVal ch;
  ch.DeleteKey(0);  // a lone key is never deleted by frame
  CHECK(ch.CountKeys() == 1);
  ch.DeleteKeyByID(0);
  CHECK(console.lines.empty());
  CHECK(ch.CountKeys() == 0);
  CHECK_FALSE(ch.HasKey(0));
  CHECK(ch.GetClosestKeyID(3) == -1);
  CHECK(ch.GetValue(7) == 0);
  ch.SetValue(4, 2.5f);
  CHECK(Frames(ch) == std::vector<int32_t>{4});
  CHECK(ch.GetValue(0) == 2.5f);
}

TEST_CASE("bad key ids print the kind's out-of-range line and give the neutral value", "[model][channel]") {
  ConsoleLines console;
  AnimVal val;
  AnimVec2 vec2;
  AnimVec3 vec3;
  AnimColor color;
  AnimBool flag;
  AnimString text;
  CHECK(val.GetValueByID(5) == 0);
  CHECK(vec2.GetValueByID(5).x == 0);
  CHECK(vec3.GetValueByID(-1).z == 0);
  CHECK(color.GetValueByID(5).a == 1);
  CHECK_FALSE(flag.GetValueByID(5));
  CHECK(text.GetValueByID(5) == nullptr);
  val.SetValueByID(2, 1);
  color.DeleteKeyByID(3);
  val.GetKeyWhen(9);
  CHECK(console.lines == std::vector<std::string>{
                             "AnimVal:GetValueByID - out of range",
                             "AnimVec2:GetValueByID - out of range",
                             "AnimVec3:GetValueByID - out of range",
                             "AnimColor:GetValueByID - out of range",
                             "AnimBool:GetValueByID - out of range",
                             "AnimString:GetValueByID - out of range",
                             "AnimVal:SetValueByID - out of range",
                             "AnimColor:DeleteKeyByID - out of range",
                             "AnimChannel:GetKeyWhen - out of range",
                         });
  color.SetValueByID(0, rgb_color{255, 0, 51, 255});
  const QK_ColorVector c = color.GetValueByID(0);
  CHECK((c.r == 1 && c.g == 0 && c.b == Approx(0.2f) && c.a == 1));
  color.SetValueByID(0, QK_ColorVector(2, -1, 0, 1));  // stored unclamped
  CHECK((color.GetValueByID(0).r == 2 && color.GetValueByID(0).g == -1));
}

TEST_CASE("keys move only strictly between their neighbours and re-sort on demand", "[model][channel]") {
  ConsoleLines console;
  AnimVal ch = Keys({{0, 0}, {10, 1}, {20, 2}});
  ch.SetKeyWhen(1, 20);
  ch.SetKeyWhen(1, 0);
  CHECK(Frames(ch) == std::vector<int32_t>{0, 10, 20});
  CHECK(console.lines.empty());
  ch.SetKeyWhen(1, 19);
  CHECK(Frames(ch) == std::vector<int32_t>{0, 19, 20});
  ch.SetKeyWhen(3, 5);
  CHECK(console.lines == std::vector<std::string>{"AnimChannel:SetKeyWhen - out of range"});

  AnimVal sorted = Keys({{0, 0}, {10, 1}, {20, 2}});
  sorted.SetKeyInterpByID(1, INTERP_EASE, 0.1f, 0.5f);
  sorted.SetKeyWhenNoRestriction(1, 30);
  sorted.MakeKeyframesConsistent(false);
  CHECK(Frames(sorted) == std::vector<int32_t>{0, 20, 30});
  CHECK(sorted.GetValueByID(2) == 1);
  CHECK(sorted.GetKeyInterpModeByID(2) == INTERP_EASE);

  // Duplicates: the earlier key stays only when it alone is selected.
  for (const auto& sel : {std::make_pair(true, false), std::make_pair(true, true),
                         std::make_pair(false, false)}) {
    AnimVal dup = Keys({{0, 0}, {10, 1}, {20, 2}});
    dup.SetKeySelectedByID(1, sel.first);
    dup.SetKeySelectedByID(2, sel.second);
    dup.SetKeyWhenNoRestriction(2, 10);
    dup.MakeKeyframesConsistent(true);
    CHECK(Frames(dup) == std::vector<int32_t>{0, 10});
    CHECK(dup.GetValueByID(1) == (sel.first && !sel.second ? 1 : 2));
  }
}

TEST_CASE("Clear, ClearAfter and ClearBefore keep the values shown", "[model][channel]") {
  DefaultsGuard guard;
  SetDefaultInterp(INTERP_LINEAR);
  AnimVal a = Keys({{0, 0}, {10, 10}, {20, 0}});
  a.SetCurFrame(15);
  a.Clear(15);
  CHECK(Frames(a) == std::vector<int32_t>{15});
  CHECK(a.GetValueByID(0) == 5);

  AnimVal b = Keys({{0, 1}, {10, 10}, {20, 0}});
  b.Clear(0);
  CHECK(Frames(b) == std::vector<int32_t>{0});
  AnimVal c = Keys({{0, 1}, {10, 10}, {20, 0}});
  c.SetCurFrame(3);
  c.Clear(7);
  CHECK(Frames(c) == std::vector<int32_t>{7});
  CHECK(c.GetValueByID(0) == 1);

  AnimVal d = Keys({{0, 0}, {10, 1}, {20, 2}, {30, 3}});
  d.ClearAfter(10);
  CHECK(Frames(d) == std::vector<int32_t>{0, 10});
  AnimVal e = Keys({{0, 0}, {10, 1}, {20, 2}});
  e.ClearBefore(15);
  CHECK(Frames(e) == std::vector<int32_t>{0, 20});
  AnimVal f;
  f.DeleteKeyByID(0);
  f.SetValue(5, 4);
  f.SetValue(10, 8);
  f.SetValue(20, 9);
  f.ClearBefore(15);
  CHECK(Frames(f) == std::vector<int32_t>{0, 20});
  CHECK(f.GetValueByID(0) == 4);
}

TEST_CASE("new keys take DefaultInterp or copy the preceding key", "[model][channel]") {
  DefaultsGuard guard;
  SetDefaultInterp(-1);
  AnimVal ch;
  ch.SetKeyInterpByID(0, INTERP_EASE, 0.3f, 0.7f);
  ch.SetKeySelectedByID(0, true);
  ch.SetValue(10, 1);
  InterpSetting s;
  ch.GetKeyInterpByID(1, s);
  CHECK((s.interpMode == INTERP_EASE && s.val1 == 0.3f && s.val2 == 0.7f && s.flags == 0));
  ch.SetKeyInterp(10, INTERP_CYCLE, 0, 1);
  ch.SetValue(20, 2);
  ch.GetKeyInterpByID(2, s);
  CHECK((s.interpMode == INTERP_SMOOTH && s.val1 == 0.1f));
  CHECK(ch.GetKeyInterpMode(5) == INTERP_SMOOTH);  // no key at 5: DefaultInterp, 1 when negative
  // A key before the first one copies the first key's setting (the closest key by frame).
  ch.SetValue(-5, 3);
  ch.GetKeyInterpByID(0, s);
  CHECK((s.interpMode == INTERP_EASE && s.val1 == 0.3f && s.flags == 0));

  SetDefaultInterval(4);
  AnimVal grow;
  grow.SetValue(10, 1);
  CHECK(grow.KeyCapacity() == 2);
  grow.SetValue(20, 2);
  CHECK(grow.KeyCapacity() == 4);
  CHECK(grow.GetValueByID(0) == 0);
  grow.GetKeyInterpByID(2, s);
  CHECK(s.interval == 4);
}

TEST_CASE("key interpolation and selection by frame and by id", "[model][channel]") {
  ConsoleLines console;
  AnimVal ch = Keys({{0, 0}, {10, 10}, {20, 20}});
  for (int32_t i = 0; i < 3; ++i) ch.SetKeyInterpByID(i, INTERP_LINEAR, 0, 0);
  ch.SetKeyInterp(5, INTERP_STEP, 0, 0);  // no key: nothing, no line
  CHECK(ch.GetKeyInterpMode(5) == DefaultInterp());
  ch.fRef = true;
  ch.SetKeySelected(10, true);
  CHECK(ch.fRef);
  CHECK(ch.IsKeySelected(10));
  CHECK_FALSE(ch.IsKeySelected(5));
  ch.SetKeyInterp(10, INTERP_BEZIER, 1, 2);
  CHECK_FALSE(ch.fRef);
  InterpSetting s;
  ch.GetKeyInterp(10, s);
  CHECK(s.bezierOutAngle[0] == Approx(0.7853982f));
  CHECK(s.bezierInAngle[2] == Approx(0.7853982f));
  CHECK(s.bezierOutPercentage[1] == 0.33333334f);
  CHECK(s.flags == KEY_SELECTED);
  // Back to linear keeps the handles; ByID does not recompute them.
  ch.SetKeyInterp(10, INTERP_LINEAR, 0, 0);
  ch.SetKeyInterpByID(1, INTERP_BEZIER, 0, 0);
  ch.GetKeyInterpByID(1, s);
  CHECK(s.bezierOutAngle[0] == Approx(0.7853982f));
  CHECK(console.lines.empty());
  ch.SetKeySelectedByID(99, true);
  CHECK(ch.IsKeySelectedByID(99) == false);
  int32_t mode = 0;
  float v1 = 0, v2 = 0;
  ch.GetKeyInterpByID(99, &mode, &v1, &v2);
  CHECK((mode == 1 && v1 == 0.1f && v2 == 0.5f));
  CHECK(ch.GetKeyInterpModeByID(99) == 1);
  CHECK(console.lines == std::vector<std::string>{
                             "AnimChannel:GetKeyInterpByID - out of range",
                             "AnimChannel:SetKeyInterpByID - out of range",
                             "AnimChannel:GetKeyInterpByID - out of range",
                             "AnimChannel:GetKeyInterpByID - out of range",
                             "AnimChannel:GetKeyInterpModeByID - out of range",
                         });
}

TEST_CASE("InterpSetting handles, additive cycles and their bounds", "[model][channel]") {
  InterpSetting s;
  s.SetBezierOutAngle(-1, 2.0f);
  CHECK(s.bezierOutAngle[0] == 0);  // only Bezier keys take angles
  s.interpMode = INTERP_BEZIER;
  s.SetBezierOutAngle(-1, 2.0f);
  CHECK((s.bezierOutAngle[0] == 1.5707964f && s.bezierOutAngle[2] == 1.5707964f));
  s.SetBezierOutPercentage(0, -0.4f);
  CHECK(s.bezierOutPercentage[0] == 0.4f);
  s.SetBezierOutPercentage(0, 3);
  CHECK(s.bezierOutPercentage[0] == 1);
  InterpSetting other;
  other.SetBezierInPercentage(1, 0.9f);  // stored by dimension whatever the mode...
  CHECK(other.BezierInPercentage(1) == 0.25f);  // ...but answered only for Bezier keys

  InterpSetting cycle;
  cycle.interpMode = INTERP_CYCLE;
  cycle.val2 = 0.5f;
  cycle.SetAdditiveCycle();
  CHECK((cycle.val1 == -1000000 && cycle.IsAdditiveCycle()));
  cycle.val1 = 0;
  cycle.val2 = -2;
  CHECK_FALSE(cycle.IsAdditiveCycle());
  cycle.SetAdditiveCycle();
  CHECK((cycle.val2 == -1000000 && cycle.IsAdditiveCycle()));
}

TEST_CASE("copies start on the main timeline with duplicated actions", "[model][channel]") {
  AnimVal src = Keys({{0, 1}, {10, 2}});
  for (const char* name : {"a", "b", "c"}) {
    src.ActivateAction(name);
    src.SetValue(5, 7);
  }
  AnimVal copy(src);
  CHECK(copy.ActiveAction() == nullptr);
  REQUIRE(copy.CountActions() == 3);
  CHECK(std::string(copy.ActionName(2)) == "c");
  CHECK(copy.Action(0) != src.Action(0));
  CHECK(copy.GetValue(10) == 2);

  AnimVal target;
  target.ActivateAction("x");
  target = src;
  CHECK(target.CountActions() == 3);
  CHECK(target.ActionByName("x") == nullptr);
  CHECK(src.CountActions() == 3);
  CHECK(std::string(src.CurrentAction()) == "c");
}
