#include "engine/scene/HESceneActor.h"

#include <vector>

HESceneActor::HESceneActor(ID kind, HEScene* scene, HESceneObjectHandler* handler)
    : HESceneObject(kind, scene, handler) {
  fSecondList = &fChildren;
}

HESceneActor::~HESceneActor() {
  // Dependents hear first that this actor goes away.
  Message gone(kMessageDestroyed, this);
  NotifyDependents(&gone);
  if (fParent)
    fParent->fChildren.Remove(this);
  for (int32_t i = 0; i < fChildren.Count(); ++i)
    fChildren.ItemAt(i)->fParent = nullptr;
  fSecondList = nullptr;
}

void HESceneActor::SetParent(HESceneActor* parent) {
  // A parent may not be the actor or one of its descendants: the tree stays a tree.
  for (HESceneActor* p = parent; p; p = p->fParent)
    if (p == this)
      return;
  if (fParent)
    fParent->fChildren.Remove(this);
  fParent = parent;
  if (parent)
    parent->fChildren.Add(this);
}

HESceneFigure::HESceneFigure(HEScene* scene, HESceneObjectHandler* handler)
    : HESceneObject(kFigure, scene, handler) {
  fSecondList = &fActors;
}

HESceneFigure::~HESceneFigure() {
  fSecondList = nullptr;
  // Children first, so no actor outlives the list it is being removed from.
  while (fActors.Count() > 0) {
    HESceneActor* actor = fActors.ItemAt(fActors.Count() - 1);
    fActors.RemoveAt(fActors.Count() - 1);
    delete actor;
  }
}

void HESceneFigure::AppendActor(HESceneActor* actor) {
  if (actor && !fActors.Contains(actor)) {
    fActors.Add(actor);
    actor->SetFigure(this);
  }
}

void HESceneFigure::PrependActor(HESceneActor* actor) {
  if (actor && !fActors.Contains(actor)) {
    fActors.AddFirst(actor);
    actor->SetFigure(this);
  }
}

void HESceneFigure::RemoveActor(HESceneActor* actor) {
  if (actor && actor == fRootActor)
    fRootActor = nullptr;
  if (actor && fActors.Contains(actor)) {
    fActors.Remove(actor);
    actor->SetFigure(nullptr);
  }
}

HESceneActor* HESceneFigure::FindActorByBaseName(const char* name, bool display) const {
  if (!name)
    return nullptr;
  for (int32_t i = 0; i < fActors.Count(); ++i) {
    HESceneActor* actor = fActors.ItemAt(i);
    if (HEBaseNamesEqual((display ? actor->DisplayName() : actor->InternalName()).String(), name))
      return actor;
  }
  return nullptr;
}

HESceneActor* HESceneFigure::FindActorByInternalName(const char* name) const {
  return FindActorByBaseName(name, false);
}

HESceneActor* HESceneFigure::FindActorByExternalName(const char* name) const {
  return FindActorByBaseName(name, true);
}

void CollectDescendants(const HESceneActor* actor, BDynamicArray<HESceneActor>* list) {
  if (!actor || !list)
    return;
  // An explicit stack: deep hierarchies from files cannot exhaust the call stack.
  std::vector<const HESceneActor*> stack{actor};
  while (!stack.empty()) {
    const HESceneActor* current = stack.back();
    stack.pop_back();
    const auto& children = current->Children();
    for (int32_t i = children.Count(); i > 0; --i)
      stack.push_back(children.GetItem(i));
    if (current != actor)
      list->Add(const_cast<HESceneActor*>(current));
  }
}
