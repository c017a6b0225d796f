#include "engine/scene/HESceneObject.h"

#include <catch2/catch.hpp>

#include <string>
#include <vector>

namespace {

// Records every call it receives and answers a fixed value for scene messages.
class RecordingHandler : public HESceneObjectHandler {
public:
  explicit RecordingHandler(HESceneObjectHandler* next = nullptr, intptr_t sceneAnswer = 0)
      : HESceneObjectHandler(next), fSceneAnswer(sceneAnswer) {}
  intptr_t ObjectDeleted(HESceneObject* object) override {
    // The names are still there when the handler hears of the deletion.
    fCalls.push_back(std::string("deleted ") + object->InternalName().String());
    return 1;
  }
  intptr_t InternalNameChanged(HESceneObject*, const BString& old) override {
    fCalls.push_back(std::string("internal ") + old.String());
    return 1;
  }
  intptr_t DisplayNameChanged(HESceneObject*, const BString& old) override {
    fCalls.push_back(std::string("display ") + old.String());
    return 1;
  }
  intptr_t SceneMessage(HESceneObject* o, int32_t code, intptr_t arg) override {
    if (fSceneAnswer)
      return fSceneAnswer;
    return HESceneObjectHandler::SceneMessage(o, code, arg);
  }
  intptr_t BodyPartMessage(HESceneObject*, int32_t, intptr_t) override { return 7; }
  intptr_t CameraMessage(HESceneObject*, int32_t, intptr_t) override { return 8; }
  intptr_t LightMessage(HESceneObject*, int32_t, intptr_t) override { return 9; }
  intptr_t FigureMessage(HESceneObject*, int32_t, intptr_t) override { return 5; }
  intptr_t ObjectMessage(HESceneObject*, int32_t, intptr_t) override { return 1; }
  std::vector<std::string> fCalls;
  intptr_t fSceneAnswer;
};

}  // namespace

TEST_CASE("Kinds follow the fixed parent tree") {
  struct Case {
    HESceneObject::ID kind, wanted;
    bool answer;
  };
  const Case cases[] = {
      {7, 6, true},     {6, 7, false},     {12, 11, true},  {12, 6, true},  {14, 13, true},
      {32, 30, true},   {32, 11, true},    {32, 6, true},   {39, 38, true}, {75, 38, true},
      {76, 38, true},   {91, 38, true},    {114, 38, true}, {136, 38, true}, {167, 38, true},
      {115, 114, true}, {135, 114, true},  {135, 38, true}, {78, 77, true}, {78, 76, true},
      {78, 38, true},   {77, 78, false},   {136, 114, false}, {169, 168, true}, {181, 176, true},
      {3, 2, true},     {5, 4, true},      {5, 6, false},   {184, 6, false}, {38, 6, false},
      {9, 8, false},    {200, 6, false},   {-3, 6, false},  {200, 200, true}, {-3, 0, true},
  };
  for (const Case& c : cases) {
    HESceneObject object(c.kind, nullptr, nullptr);
    INFO("kind " << c.kind << " wanted " << c.wanted);
    CHECK(object.IsKindOf(c.wanted) == c.answer);
  }
  // Every valid kind reaches a root and answers its own kind and 0.
  for (HESceneObject::ID k = 0; k < HESceneObject::kKindCount; ++k) {
    HESceneObject object(k, nullptr, nullptr);
    CHECK(object.IsKindOf(0));
    CHECK(HESceneObject::ParentKind(k) < (k == 0 ? 1 : k));
  }
  CHECK(HESceneObject::ParentKind(185) == -1);
  CHECK(HESceneObject::ParentKind(-1) == -1);
}

TEST_CASE("Renaming tells the handler only of real changes") {
  RecordingHandler handler;
  {
    HESceneObject object(6, nullptr, &handler);
    object.SetInternalName("hip:1");
    object.SetInternalName("hip:1");
    object.SetDisplayName("Hip");
    object.SetDisplayName(nullptr);
    object.SetDisplayName(nullptr);
    CHECK(object.DisplayName() == "");
    object.SetInternalName("Hip:1");
  }
  CHECK(handler.fCalls == std::vector<std::string>{"internal ", "display ", "display Hip",
                                                   "internal hip:1", "deleted Hip:1"});
}

TEST_CASE("Messages go to the operation of the object's kind, along the chain") {
  RecordingHandler second(nullptr, 42);
  HESceneObjectHandler first(&second);  // passes everything on
  struct Case {
    HESceneObject::ID kind;
    intptr_t answer;
  };
  for (Case c : {Case{7, 7}, Case{8, 8}, Case{9, 9}, Case{5, 5}, Case{3, 42}, Case{12, 1},
                 Case{38, 1}, Case{177, 1}}) {
    HESceneObject object(c.kind, nullptr, &first);
    CHECK(object.SendToHandler(1072) == c.answer);
  }
  HESceneObject lonely(3, nullptr, nullptr);
  CHECK(lonely.SendToHandler(1072) == 0);
  // A chain end without an override answers 0.
  HESceneObjectHandler last;
  HESceneObject object(3, nullptr, &last);
  CHECK(object.SendToHandler(1117) == 0);
  second.fCalls.clear();
}

TEST_CASE("Scene references are destroyed silently; copies keep names but not lists") {
  RecordingHandler handler;
  { HESceneObject ref(179, nullptr, &handler); }
  CHECK(handler.fCalls.empty());
  HESceneObject original(12, reinterpret_cast<HEScene*>(0x10), &handler);
  original.SetInternalName("box");
  original.SetDisplayName("Box");
  HESceneObject dependent(12, nullptr, nullptr);
  original.AddDependent(&dependent);
  HESceneObject copy(original);
  CHECK(copy.InternalName() == "box");
  CHECK(copy.DisplayName() == "Box");
  CHECK(copy.Kind() == 12);
  CHECK(copy.Scene() == original.Scene());
  CHECK(copy.Handler() == &handler);
  CHECK(copy.IsAlive());
  CHECK(copy.CountDependents() == 0);
  CHECK(copy.ChannelList() == nullptr);
}

TEST_CASE("Base names compare before the last colon, within 255 bytes") {
  struct Case {
    const char *a, *b;
    bool equal;
  };
  const std::string long1 = std::string(255, 'x') + ":1";
  const std::string long2 = std::string(255, 'x') + "y";
  const Case cases[] = {
      {"a:b:3", "a:b", true}, {"a:b:3", "a", false},    {"rHand", "rHand:1", true},
      {"rHand", "rhand", false}, {"rHand:2", "rHand:7", true}, {"", ":1", true},
      {long1.c_str(), long2.c_str(), true},  // both cut to the same 255 bytes
      {"Hüfte:1", "Hüfte", true},             {"Hüfte", "Hufte", false}, {"a:b", "a:c", false},
  };
  for (const Case& c : cases) {
    INFO(c.a << " / " << c.b);
    CHECK(HEBaseNamesEqual(c.a, c.b) == c.equal);
  }
  CHECK_FALSE(HEBaseNamesEqual(nullptr, "a"));
  HESceneObject part(7, nullptr, nullptr);
  part.SetInternalName("rHand:1");
  CHECK(HESceneObject::MatchesBaseName(&part, "rHand:2"));
  CHECK_FALSE(HESceneObject::MatchesBaseName(&part, nullptr));
  CHECK_FALSE(HESceneObject::MatchesBaseName(nullptr, "rHand"));
}

TEST_CASE("Numbered names count up and keep the figure suffix") {
  const std::pair<const char*, const char*> cases[] = {
      {"Box", "Box 1"},          {"Box 1", "Box 2"},   {"Box_9", "Box_10"},
      {"Box9", "Box9 1"},        {"rHand:2", "rHand 1:2"}, {"Ball 3:1", "Ball 4:1"},
      {"", " 1"},                {"7", "7 1"},
      {"Big 99999999999999999999", "Big 100000000000000000000"},
  };
  for (const auto& c : cases)
    CHECK(std::string(NextNumberedName(c.first).String()) == c.second);
}
