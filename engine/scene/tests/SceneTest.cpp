#include "engine/scene/HEEngineState.h"
#include "engine/scene/HEMovie.h"
#include "engine/scene/HERenderSettings.h"
#include "engine/scene/HEScene.h"

#include <catch2/catch.hpp>

#include <string>
#include <vector>

namespace {

HESceneActor* MakeActor(HEScene* scene, HESceneObject::ID kind, const char* internal,
                        const char* display = nullptr) {
  auto* actor = new HESceneActor(kind, scene, nullptr);
  actor->SetInternalName(internal);
  actor->SetDisplayName(display ? display : internal);
  return actor;
}

HESceneFigure* MakeFigure(HEScene* scene, const char* name, std::vector<const char*> parts) {
  auto* figure = new HESceneFigure(scene, nullptr);
  figure->SetInternalName(name);
  scene->AddFigure(figure);
  for (const char* part : parts)
    figure->AppendActor(MakeActor(scene, HESceneObject::kBodyPart, part));
  return figure;
}

std::string Names(const BDynamicArray<HESceneActor>& list) {
  std::string text;
  for (int32_t i = 0; i < list.Count(); ++i)
    text += std::string(i ? " " : "") + list.ItemAt(i)->InternalName().String();
  return text;
}

}  // namespace

TEST_CASE("A new scene is current with its timeline, lists, ports and settings") {
  HEScene scene(nullptr, nullptr);
  CHECK(HEScene::Current() == &scene);
  CHECK(HECurrentMovie() == scene.Movie());
  CHECK(scene.Kind() == 3);
  CHECK(scene.Scene() == &scene);
  CHECK(scene.Figures().Count() + scene.FreeActors().Count() + scene.Lights().Count() == 0);
  CHECK(scene.Aspect() == 1.0f);
  int32_t rect[4];
  scene.GetWindowRect(rect);
  CHECK(std::vector<int32_t>(rect, rect + 4) == std::vector<int32_t>{0, 0, 350, 350});
  int32_t h, v;
  scene.GetScreenPlace(&h, &v);
  CHECK((h == 6 && v == 44));
  CHECK(scene.DisplayMode() == 1);
  CHECK(scene.RenderSettings()->outputWidth == 640);
  CHECK(scene.RenderSettings()->outputHeight == 480);
  CHECK(std::string(scene.Port(20).name) == "TwoPortsTopBottom_p2");
  CHECK(scene.Port(0).active);
  CHECK(HEState().fileOperationFlags == 33);
  CHECK(scene.RecentIndex() == -1);
}

TEST_CASE("Scenes torn down in either order leave no dangling current scene") {
  for (bool newestFirst : {true, false}) {
    auto* first = new HEScene(nullptr, nullptr);
    first->AddActor(MakeActor(first, HESceneObject::kProp, "box"), 0, false);
    MakeFigure(first, "Figure 1", {"hip:1", "chest:1"});
    auto* second = new HEScene(nullptr, nullptr);
    HESceneActor* light = MakeActor(second, HESceneObject::kLight, "light");
    second->AddActor(light, 0, false);
    second->SetCurrentActor(light, 0, true);
    CHECK(HEScene::Current() == second);
    if (newestFirst) {
      delete second;
      CHECK(HEScene::Current() == nullptr);
      CHECK(HEState().currentActor == nullptr);
      CHECK(HECurrentMovie() != nullptr);  // the process default
      delete first;
    } else {
      delete first;
      CHECK(HEScene::Current() == second);  // not the deleted one's to clear
      CHECK(HECurrentMovie() == second->Movie());
      delete second;
    }
    CHECK(HEScene::Current() == nullptr);
  }
}

TEST_CASE("Free actors keep the loose order, cameras last") {
  struct Case {
    const char* name;
    std::vector<std::pair<HESceneObject::ID, const char*>> before;
    HESceneObject::ID kind;
    int how;  // 0 AddActor, 1 AppendActor, 2 InsertActor
    const char* after;
  };
  using K = HESceneObject;
  const Case cases[] = {
      {"camera into empty", {}, K::kCamera, 0, "new"},
      {"prop among cameras and lights", {{K::kCamera, "cam"}, {K::kLight, "light"}}, K::kProp, 0,
       "new cam light"},
      {"prop after the last prop", {{K::kCamera, "cam"}, {K::kLight, "light"}, {K::kProp, "a"}},
       K::kProp, 0, "cam light a new"},
      {"insert a light before trailing cameras",
       {{K::kCamera, "cam"}, {K::kProp, "a"}, {K::kCamera, "b"}}, K::kLight, 2, "cam a new b"},
      {"append at the end", {{K::kCamera, "cam"}}, K::kProp, 1, "cam new"},
  };
  for (const Case& c : cases) {
    INFO(c.name);
    HEScene scene(nullptr, nullptr);
    for (const auto& entry : c.before)
      scene.AppendActor(MakeActor(&scene, entry.first, entry.second), 0, false);
    HESceneActor* added = MakeActor(&scene, c.kind, "new");
    scene.SetChangeFlags(0);
    if (c.how == 0)
      scene.AddActor(added, 0, false);
    else if (c.how == 1)
      scene.AppendActor(added, 0, false);
    else
      scene.InsertActor(added);
    CHECK(Names(scene.FreeActors()) == c.after);
    CHECK(((scene.ChangeFlags() & HEScene::kActorListChanged) != 0) == (c.how != 2));
    CHECK(scene.ContainsActor(added));
  }
}

TEST_CASE("Adding twice lists an actor once; props go to the current figure") {
  HEScene scene(nullptr, nullptr);
  HESceneActor* light = MakeActor(&scene, HESceneObject::kLight, "light");
  scene.AddActor(light, 0, false);
  scene.AddActor(light, 0, false);
  scene.AppendActor(light, 0, false);
  CHECK(scene.FreeActors().Count() == 1);
  CHECK(scene.Lights().Count() == 1);
  HESceneActor* prop = MakeActor(&scene, HESceneObject::kProp, "ball");
  scene.AppendActor(prop, 0, true);  // no current figure: a free actor
  CHECK(scene.FreeActors().Contains(prop));
  HESceneFigure* figure = MakeFigure(&scene, "Figure 1", {"hip:1"});
  scene.SetCurrentFigure(figure);
  scene.AppendActor(prop, 0, true);
  CHECK_FALSE(scene.FreeActors().Contains(prop));
  CHECK(Names(figure->Actors()) == "hip:1 ball");
  HESceneActor* hat = MakeActor(&scene, HESceneObject::kProp, "hat");
  scene.AddActor(hat, 0, true);
  CHECK(Names(figure->Actors()) == "hat hip:1 ball");
  CHECK(scene.ContainsActor(hat));
}

TEST_CASE("Actors are found by name in the fixed search order") {
  HEScene scene(nullptr, nullptr);
  HESceneFigure* one = MakeFigure(&scene, "Figure 1", {"hip:1", "rHand:1"});
  HESceneFigure* two = MakeFigure(&scene, "Figure 2", {"rHand:2", "lHand:2"});
  HESceneFigure* three = MakeFigure(&scene, "Figure 3", {"rHand:3", "lHand:3", "head:3"});
  one->Actors().ItemAt(1)->SetDisplayName("Right Hand");
  two->Actors().ItemAt(0)->SetDisplayName("Right Hand");

  // No current figure: the first figure in list order.
  CHECK(scene.FindActorByInternalName("rHand:7") == one->Actors().ItemAt(1));
  scene.SetCurrentFigure(two);
  CHECK(scene.FindActorByInternalName("rHand:7") == two->Actors().ItemAt(0));
  // A conform target comes before every other figure.
  two->SetConformTarget(three);
  CHECK(scene.FindActorByInternalName("head") == three->Actors().ItemAt(2));
  CHECK(scene.FindActorByInternalName("hip:9") == one->Actors().ItemAt(0));
  CHECK(scene.FindActorByInternalName("lHand:1") == two->Actors().ItemAt(1));
  // A free actor with the same base name wins over every body part.
  HESceneActor* hip = MakeActor(&scene, HESceneObject::kProp, "hip");
  scene.AddActor(hip, 0, false);
  CHECK(scene.FindActorByInternalName("hip:1") == hip);
  CHECK(scene.FindActorByInternalName(nullptr) == nullptr);
  CHECK(scene.FindActorByInternalName("foot") == nullptr);

  // Exact names: every figure; display names: free actors and the current figure only.
  CHECK(scene.FindActorByExactInternalName("rHand:3") == three->Actors().ItemAt(0));
  CHECK(scene.FindActorByExactInternalName("rHand") == nullptr);
  CHECK(scene.FindFreeActorByInternalName("hip") == hip);
  CHECK(scene.FindFreeActorByInternalName("hip:1") == nullptr);
  CHECK(scene.FindActorByExternalName("Right Hand") == two->Actors().ItemAt(0));
  scene.SetCurrentFigure(three);
  CHECK(scene.FindActorByExternalName("Right Hand") == nullptr);
  CHECK(scene.FindFigureByInternalName("Figure 2") == two);
  CHECK(scene.FindFigureByExternalName("") == one);
  CHECK(scene.FindFigureByInternalName("Figure") == nullptr);

  std::unique_ptr<BDynamicArray<HESceneActor>> all(scene.CollectAllActors());
  CHECK(Names(*all) == "hip hip:1 rHand:1 rHand:2 lHand:2 rHand:3 lHand:3 head:3");
  std::unique_ptr<BDynamicArray<HESceneActor>> some(scene.CollectFreeAndCurrentFigureActors());
  CHECK(Names(*some) == "hip rHand:3 lHand:3 head:3");
}

TEST_CASE("Descendants are collected depth first; a parent never becomes its own child") {
  HESceneActor a(6, nullptr, nullptr), x(6, nullptr, nullptr), y(6, nullptr, nullptr),
      z(6, nullptr, nullptr);
  x.SetInternalName("X");
  y.SetInternalName("Y");
  z.SetInternalName("Z");
  x.SetParent(&a);
  y.SetParent(&x);
  z.SetParent(&a);
  a.SetParent(&y);  // a loop: refused
  CHECK(a.Parent() == nullptr);
  BDynamicArray<HESceneActor> list;
  CollectDescendants(&a, &list);
  CHECK(Names(list) == "X Y Z");
  CollectDescendants(nullptr, &list);
  CHECK(list.Count() == 3);
}

TEST_CASE("Window rectangle, recent actors and the pending queue") {
  HEScene scene(nullptr, nullptr);
  struct Case {
    int32_t top, left, bottom, right;
    float aspect;
  };
  for (Case c : {Case{0, 0, 0, 100, 1.0f}, Case{0, 0, 1000, 0, 1.0f},
                 Case{0, 0, 300, 400, 400.0f / 300.0f}, Case{10, 0, 10, 200, 1.0f},
                 Case{INT32_MIN, 0, INT32_MAX, 1, 1.0f}}) {
    scene.SetWindowRect(c.top, c.left, c.bottom, c.right);
    CHECK(scene.Aspect() == Approx(c.aspect));
  }
  HESceneActor* a = MakeActor(&scene, HESceneObject::kProp, "a");
  HESceneActor* b = MakeActor(&scene, HESceneObject::kProp, "b");
  scene.AddActor(a, 0, false);
  scene.AddActor(b, 0, false);
  scene.SetCurrentActor(a, 0, true);
  scene.SetCurrentActor(b, 0, true);
  CHECK(scene.RecentIndex() == 1);
  CHECK(scene.ForgetRecent(b) == 0);  // the index moves to the new last entry
  CHECK(scene.ForgetRecent(b) == -1);
  CHECK(scene.ForgetRecent(a) == -1);
  CHECK(scene.RecentIndex() == -1);
  scene.SelectRecent(3);  // out of range: nothing
  CHECK(scene.CurrentActor() == b);

  scene.QueuePendingActor(a);
  scene.QueuePendingActor(a);
  CHECK(scene.PendingCount() == 1);
  scene.RemovePendingActor(a);
  CHECK(scene.PendingCount() == 0);
}

TEST_CASE("Render settings scale the output size and keep the effective size") {
  HERenderSettings settings;
  struct Case {
    int32_t scale, width, effective;
  };
  for (Case c : {Case{0, 641, 641}, Case{1, 641, 321}, Case{2, 641, 161}, Case{3, 641, 641},
                 Case{1, INT32_MAX, 1073741824}}) {
    settings.SetResolutionScale(c.scale);
    CHECK(settings.SetOutputWidth(c.width) == c.effective);
    CHECK(gNewWindowWidth == c.effective);
  }
  settings.SetRendererChoice(HERenderSettings::kLumvex);
  CHECK(HELumvexSelected());
  settings.SetRendererChoice(HERenderSettings::kPathTracer);
  CHECK_FALSE(HELumvexSelected());
  settings.postFilterName = "blur";
  settings.outputHeight = 9;
  settings.Reset();
  CHECK(settings.postFilterName.IsEmpty());
  CHECK((settings.outputWidth == 640 && settings.outputHeight == 480));
  CHECK(settings.rendererChoice == 4);
}

TEST_CASE("A scoped switch restores on every exit") {
  HEState().suspendUpdates = false;
  try {
    HEScopedSwitch<bool> guard(HEState().suspendUpdates, true);
    CHECK(HEState().suspendUpdates);
    throw 1;
  } catch (int) {
  }
  CHECK_FALSE(HEState().suspendUpdates);
  HEEngineState other;
  CHECK(HESetEngineState(&other) == nullptr);
  CHECK(&HEState() == &other);
  CHECK(HESetEngineState(nullptr) == &other);
}
