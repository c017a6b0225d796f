#include "engine/scene/HEScene.h"
#include "engine/scene/HESceneRef.h"

#include <catch2/catch.hpp>

#include <string>

namespace {

// Writes every visit as one word.
struct Recorder : HESceneRefEnumerator {
  std::string log;
  int32_t stopAtProp = 0;
  void Add(const char* what, const HESceneObject* ref) {
    log += std::string(log.empty() ? "" : " ") + what + ":" + ref->DisplayName().String();
  }
  int32_t BeginScene(HESceneRef* r) override { return Add("scene", r), 0; }
  int32_t EndScene(HESceneRef* r) override { return Add("/scene", r), 0; }
  int32_t BeginFigure(HEFigureRef* r) override { return Add("figure", r), 0; }
  int32_t EndFigure(HEFigureRef* r) override { return Add("/figure", r), 0; }
  int32_t BeginRootBodyPart(HEActorRef* r) override { return Add("root", r), 0; }
  int32_t EndRootBodyPart(HEActorRef* r) override { return Add("/root", r), 0; }
  int32_t BeginBodyPart(HEActorRef* r) override { return Add("part", r), 0; }
  int32_t EndBodyPart(HEActorRef* r) override { return Add("/part", r), 0; }
  int32_t BeginProp(HEActorRef* r) override { return Add("prop", r), stopAtProp; }
  int32_t EndProp(HEActorRef* r) override { return Add("/prop", r), 0; }
  int32_t BeginCamera(HEActorRef* r) override { return Add("camera", r), 0; }
  int32_t EndCamera(HEActorRef* r) override { return Add("/camera", r), 0; }
  int32_t BeginParms(HEActorRef*) override { return log += " [", 0; }
  int32_t Parm(HEParmRef* r) override { return Add("parm", r), 0; }
  int32_t EndParms(HEActorRef*) override { return log += " ]", 0; }
  int32_t BeginIkChainsRoot(HEIkChainsRootRef*) override { return log += " ik", 0; }
  int32_t BeginIkChain(HEIkChainRef* r) override { return Add("chain", r), 0; }
  int32_t IkNode(HEIkNodeRef* r) override { return Add(r->IsGoal() ? "goal" : "node", r), 0; }
  int32_t EndIkChainsRoot(HEIkChainsRootRef*) override { return log += " /ik", 0; }
};

HESceneActor* Named(HESceneActor* actor, const char* name) {
  actor->SetInternalName(name);
  actor->SetDisplayName(name);
  return actor;
}

// A scene with a universe, a figure (hip with a thigh, the thigh with a channel), a plain
// actor holding a prop, and a camera; the tree of references over it.
struct Fixture {
  HEScene scene{nullptr, nullptr};
  HESceneActor* universe = Named(new HESceneActor(6, &scene, nullptr), "UNIVERSE");
  HESceneFigure* figure = new HESceneFigure(&scene, nullptr);
  HESceneActor* hip = Named(new HESceneActor(7, &scene, nullptr), "hip");
  HESceneActor* thigh = Named(new HESceneActor(7, &scene, nullptr), "thigh");
  // A plain actor: the grouping object is of the prop family in the kind tree.
  HESceneActor* group = Named(new HESceneActor(6, &scene, nullptr), "group");
  HESceneActor* ball = Named(new HESceneActor(12, &scene, nullptr), "ball");
  HESceneActor* camera = Named(new HESceneActor(8, &scene, nullptr), "cam");
  HESceneObject channel{73, &scene, nullptr};
  HESceneRef* tree = nullptr;

  Fixture() {
    scene.AppendActor(universe, 0, false);
    scene.AppendActor(group, 0, false);
    scene.AppendActor(ball, 0, false);
    scene.AppendActor(camera, 0, false);
    figure->SetDisplayName("Fig");
    scene.AddFigure(figure);
    figure->AppendActor(hip);
    figure->AppendActor(thigh);
    figure->SetRootActor(hip);
    thigh->SetParent(hip);
    channel.SetDisplayName("xTran");
    tree = new HESceneRef(&scene);
    auto* figureRef = new HEFigureRef(figure);
    tree->Adopt(figureRef);
    auto* hipRef = new HEActorRef(hip, tree->RootActorRef(), figureRef);
    auto* thighRef = new HEActorRef(thigh, hipRef, nullptr);
    tree->Adopt(hipRef);
    tree->Adopt(thighRef);
    tree->Adopt(new HEParmRef(&channel, thighRef));
    auto* groupRef = new HEActorRef(group, tree->RootActorRef(), nullptr);
    tree->Adopt(groupRef);
    tree->Adopt(new HEActorRef(ball, groupRef, nullptr));
    tree->Adopt(new HEActorRef(camera, tree->RootActorRef(), nullptr));
    auto* ik = new HEIkChainsRootRef(figureRef);
    HEIkChainRef* leg = ik->AddChain("leg");
    leg->AddNode(hip, false);
    leg->AddNode(thigh, false);
    leg->AddNode(thigh, true);
  }
  ~Fixture() { delete tree; }
};

}  // namespace

TEST_CASE("The reference walk visits figures, channels, chains and kinds in order") {
  Fixture f;
  Recorder recorder;
  CHECK(recorder.Enumerate(f.tree) == 0);
  CHECK(recorder.log ==
        "scene:UNIVERSE figure:Fig root:hip part:thigh [ parm:xTran ] /part:thigh /root:hip ik "
        "chain:leg node:hip node:thigh goal:thigh /ik /figure:Fig prop:ball /prop:ball "
        "camera:cam /camera:cam /scene:UNIVERSE");
  // A status stops the walk and is answered.
  Recorder stopping;
  stopping.stopAtProp = 5;
  CHECK(stopping.Enumerate(f.tree) == 5);
  CHECK(stopping.log.find("camera") == std::string::npos);
  // A visitor that overrides nothing walks everything.
  HESceneRefEnumerator plain;
  CHECK(plain.Enumerate(f.tree) == 0);
  CHECK(plain.Enumerate(nullptr) == -1);
  // The IK chains root of a figure is found, and of another figure not.
  HEFindIkChainsRootRefEnumerator find(f.figure);
  CHECK(find.Enumerate(f.tree) == -1);
  REQUIRE(find.Result());
  CHECK(find.Result()->Chains().Count() == 1);
  HESceneFigure other(&f.scene, nullptr);
  HEFindIkChainsRootRefEnumerator none(&other);
  CHECK(none.Enumerate(f.tree) == 0);
  CHECK(none.Result() == nullptr);
}

TEST_CASE("A reference outlives its object by name; a scene without a universe has no root") {
  Fixture f;
  f.scene.SetCurrentFigure(nullptr);
  // Deleting the camera: its reference keeps the name and loses the object.
  HEActorRef* cameraRef =
      static_cast<HEActorRef*>(f.tree->RootActorRef()->Children()->Last());
  delete f.camera;
  // The scene still lists the pointer; take it out as actor deletion would.
  const_cast<BDynamicArray<HESceneActor>&>(f.scene.FreeActors()).Remove(f.camera);
  CHECK(cameraRef->Object() == nullptr);
  CHECK(cameraRef->DisplayName() == "cam");
  HESceneRefEnumerator plain;
  CHECK(plain.Enumerate(f.tree) == -1);

  HEScene empty(nullptr, nullptr);
  HESceneRef lonely(&empty);
  CHECK(lonely.RootActorRef() == nullptr);
  CHECK(plain.Enumerate(&lonely) == -1);
  HEDummyRef dummy("text");
  CHECK(dummy.RefFlags() == HESceneObjectRef::kDummy);
  CHECK(dummy.Kind() == 1);
}
