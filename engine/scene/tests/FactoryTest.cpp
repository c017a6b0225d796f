#include "engine/scene/HEScene.h"
#include "engine/scene/HESceneObjectFactory.h"

#include <catch2/catch.hpp>

#include <vector>

namespace {

HESceneObject* MakeProp(HESceneObject::ID kind, HEScene* scene, HESceneObjectHandler* handler) {
  // The family kind makes its concrete kind.
  return new HESceneActor(kind == 11 ? 12 : kind, scene, handler);
}

struct Seen : HESceneObjectHandler {
  intptr_t ObjectCreated(HESceneObject* object) override {
    created.push_back(object);
    return 1;
  }
  std::vector<HESceneObject*> created;
};

void Record(HESceneObject* object, void* data) {
  static_cast<std::vector<HESceneObject*>*>(data)->push_back(object);
}

}  // namespace

TEST_CASE("The factory makes registered kinds for the current scene and reports them") {
  HEScene scene(nullptr, nullptr);
  REQUIRE(HERegisterSceneObjectCreator(11, MakeProp));
  REQUIRE(HERegisterSceneObjectCreator(12, MakeProp));
  CHECK_FALSE(HERegisterSceneObjectCreator(185, MakeProp));
  CHECK_FALSE(HERegisterSceneObjectCreator(-1, MakeProp));

  std::vector<HESceneObject*> hooked;
  HEObjectMadeHook oldHook = nullptr;
  void* oldData = nullptr;
  HESetObjectMadeHook(Record, &hooked, &oldHook, &oldData);
  Seen handler;
  HESceneObject* prop = HECreateSceneObject(11, nullptr, &handler);
  REQUIRE(prop);
  CHECK(prop->Kind() == 12);
  CHECK(prop->Scene() == &scene);
  CHECK(prop->Handler() == &handler);
  // Kinds without a class, and kinds out of range, make nothing and tell no one.
  for (HESceneObject::ID kind : {0, 3, 6, 38, 176, 184, 185, -4})
    CHECK(HECreateSceneObject(kind, &scene, &handler) == nullptr);
  CHECK(hooked == std::vector<HESceneObject*>{prop});
  CHECK(handler.created == std::vector<HESceneObject*>{prop});

  // The override is asked first; declining leaves the registered creator.
  HESetSceneObjectOverride([](HESceneObject::ID kind, HEScene* s, HESceneObjectHandler* h)
                               -> HESceneObject* {
    return kind == 12 ? new HESceneActor(HESceneObject::kGroupingObject, s, h) : nullptr;
  });
  HESceneObject* grouped = HECreateSceneObject(12, &scene, nullptr);
  HESceneObject* plain = HECreateSceneObject(11, &scene, nullptr);
  CHECK(grouped->Kind() == 29);
  CHECK(plain->Kind() == 12);
  CHECK(hooked.size() == 3);
  HESetSceneObjectOverride(nullptr);
  HESetObjectMadeHook(oldHook, oldData, nullptr, nullptr);
  HERegisterSceneObjectCreator(11, nullptr);
  HERegisterSceneObjectCreator(12, nullptr);
  delete prop;
  delete grouped;
  delete plain;
}
