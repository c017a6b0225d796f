#include "engine/scene/HESceneObjectFactory.h"

#include "engine/scene/HEScene.h"

#include <new>

namespace {

struct Factory {
  HESceneObjectCreator creators[HESceneObject::kKindCount] = {};
  HESceneObjectCreator override = nullptr;
  HEObjectMadeHook hook = nullptr;
  void* hookData = nullptr;
};

Factory& TheFactory() {
  static Factory factory;
  return factory;
}

}  // namespace

bool HERegisterSceneObjectCreator(HESceneObject::ID kind, HESceneObjectCreator creator) {
  if (kind < 0 || kind >= HESceneObject::kKindCount)
    return false;
  TheFactory().creators[kind] = creator;
  return true;
}

HESceneObjectCreator HESetSceneObjectOverride(HESceneObjectCreator override) {
  HESceneObjectCreator old = TheFactory().override;
  TheFactory().override = override;
  return old;
}

void HESetObjectMadeHook(HEObjectMadeHook hook, void* data, HEObjectMadeHook* oldHook,
                         void** oldData) {
  Factory& factory = TheFactory();
  if (oldHook)
    *oldHook = factory.hook;
  if (oldData)
    *oldData = factory.hookData;
  factory.hook = hook;
  factory.hookData = data;
}

HESceneObject* HECreateSceneObject(HESceneObject::ID kind, HEScene* scene,
                                   HESceneObjectHandler* handler) {
  if (kind < 0 || kind >= HESceneObject::kKindCount)
    return nullptr;
  Factory& factory = TheFactory();
  if (!scene)
    scene = HEScene::Current();
  HESceneObject* object = nullptr;
  try {
    if (factory.override)
      object = factory.override(kind, scene, handler);
    if (!object && factory.creators[kind])
      object = factory.creators[kind](kind, scene, handler);
  } catch (const std::bad_alloc&) {
    object = nullptr;
  }
  if (!object)
    return nullptr;
  if (factory.hook)
    factory.hook(object, factory.hookData);
  if (handler)
    handler->ObjectCreated(object);
  return object;
}
