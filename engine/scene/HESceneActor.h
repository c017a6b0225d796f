// HESceneActor and HESceneFigure - what the scene model knows of actors and figures. The actor
// and figure classes derive from them; the scene keeps, finds and deletes them through these.
#pragma once

#include "base/BPtrArray.h"
#include "engine/scene/HESceneObject.h"

class HESceneFigure;

// An actor: a free actor of the scene or a body part of a figure. Its second list holds its
// child actors (not owned: every actor is owned by the scene's actor list or its figure).
class HESceneActor : public HESceneObject {
public:
  HESceneActor(ID kind, HEScene* scene, HESceneObjectHandler* handler);
  ~HESceneActor() override;

  HESceneActor* Parent() const { return fParent; }
  // Moves the actor under a new parent (none: a root); appends it to the parent's children.
  void SetParent(HESceneActor* parent);
  const BDynamicArray<HESceneActor>& Children() const { return fChildren; }
  HESceneFigure* Figure() const { return fFigure; }
  void SetFigure(HESceneFigure* figure) { fFigure = figure; }

private:
  HESceneActor* fParent = nullptr;
  HESceneFigure* fFigure = nullptr;
  BDynamicArray<HESceneActor> fChildren;
};

// A figure: owns its body parts (and the other objects attached to it) in its actor list.
class HESceneFigure : public HESceneObject {
public:
  // Figure flag: the temporary copy of figure set-up mode; searches skip it.
  static constexpr uint32_t kTemporaryFigure = 0x80000;

  HESceneFigure(HEScene* scene, HESceneObjectHandler* handler);
  // Deletes its actors.
  ~HESceneFigure() override;

  const BDynamicArray<HESceneActor>& Actors() const { return fActors; }
  // Appends an actor when absent and takes it over.
  virtual void AppendActor(HESceneActor* actor);
  // Puts an actor first when absent and takes it over.
  virtual void PrependActor(HESceneActor* actor);
  // Gives an actor back without deleting it.
  void RemoveActor(HESceneActor* actor);

  // The first actor whose internal name has the base name of the name.
  HESceneActor* FindActorByInternalName(const char* name) const;
  // The first actor whose display name has the base name of the name.
  HESceneActor* FindActorByExternalName(const char* name) const;

  // The figure's root body part (one of its actors), or none.
  HESceneActor* RootActor() const { return fRootActor; }
  void SetRootActor(HESceneActor* actor) { fRootActor = actor; }
  HESceneFigure* ConformTarget() const { return fConformTarget; }
  void SetConformTarget(HESceneFigure* target) { fConformTarget = target; }
  int32_t Number() const { return fNumber; }
  void SetNumber(int32_t number) { fNumber = number; }
  uint32_t FigureFlags() const { return fFigureFlags; }
  void SetFigureFlags(uint32_t flags) { fFigureFlags = flags; }

private:
  HESceneActor* FindActorByBaseName(const char* name, bool display) const;

  BDynamicArray<HESceneActor> fActors;
  HESceneActor* fRootActor = nullptr;
  HESceneFigure* fConformTarget = nullptr;
  int32_t fNumber = 0;
  uint32_t fFigureFlags = 0;
};

// Appends every descendant of the actor to the list, depth first: each child followed by its
// own descendants. The actor itself is not added; none adds nothing.
void CollectDescendants(const HESceneActor* actor, BDynamicArray<HESceneActor>* list);
