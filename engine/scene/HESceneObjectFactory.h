// The scene-object factory: makes a scene object from its kind. Each subsystem registers the
// creators of its classes when they are linked in; a kind without a creator makes nothing.
#pragma once

#include "engine/scene/HESceneObject.h"

// Makes an object of a kind for a scene and handler (the object's kind may be the concrete kind
// of a family, as a prop for the prop family); null when it cannot.
using HESceneObjectCreator = HESceneObject* (*)(HESceneObject::ID kind, HEScene* scene,
                                                HESceneObjectHandler* handler);
// Sees every object the factory makes.
using HEObjectMadeHook = void (*)(HESceneObject* object, void* data);

// Installs the creator of a kind (null removes it); kinds outside 0-184 are refused.
bool HERegisterSceneObjectCreator(HESceneObject::ID kind, HESceneObjectCreator creator);
// Asked before the creators; an answer other than null is taken.
HESceneObjectCreator HESetSceneObjectOverride(HESceneObjectCreator override);
// Installs the object-made hook; answers the previous one through the out arguments.
void HESetObjectMadeHook(HEObjectMadeHook hook, void* data, HEObjectMadeHook* oldHook,
                         void** oldData);

// A new object of the kind for the scene (none: the current scene), or null for a kind without
// a class. The hook and then the handler's ObjectCreated hear of every object made.
HESceneObject* HECreateSceneObject(HESceneObject::ID kind, HEScene* scene,
                                   HESceneObjectHandler* handler);
