// HEScene - the engine's scene document: figures, free actors and lights, the timeline, the
// render settings, the camera ports, and the look-ups that find actors and figures by name.
#pragma once

#include "base/BMutex.h"
#include "base/BPtrArray.h"
#include "engine/scene/HESceneActor.h"
#include "engine/scene/HESceneObject.h"

#include <cstdint>
#include <memory>

class HEActorNameTag;
class HEFigureNameTag;
class HEMovie;
class HESceneObjectNameTag;
class HERenderSettings;

// A view port of the document window and the camera it shows.
struct HECameraPort {
  const char* name = "";
  HESceneActor* camera = nullptr;
  bool active = false;
};

class HEScene : public HESceneObject {
public:
  // Change bits with a fixed meaning.
  enum : uint32_t {
    kGroupEditEnded = 0x4,
    kCurrentActorChanged = 0x8,
    kSceneChanged = 0x10,
    kActorListChanged = 0x40,
    kFigureSetup = 0x2000
  };
  // The main port and the twenty layout ports.
  static constexpr int32_t kPortCount = 21;
  // The named cameras, in the document block's order.
  enum Camera {
    kFrontCamera, kTopCamera, kMainCamera, kAuxCamera, kRightCamera, kLeftCamera,
    kDollyCamera, kPosingCamera, kFaceCamera, kRHandCamera, kLHandCamera, kCameraSlots
  };

  // Becomes the current scene, with its timeline the current timeline.
  HEScene(void* hostWindow, HESceneObjectHandler* handler);
  // Deletes its figures and actors; clears the current scene and timeline when they are its own.
  ~HEScene() override;
  HEScene(const HEScene&) = delete;
  HEScene& operator=(const HEScene&) = delete;

  static HEScene* Current();

  // Adding actors. AddActor puts a free actor after the last one that is neither a light nor a
  // camera; with toFigure and a current figure, the figure takes it first in its list.
  virtual void AddActor(HESceneActor* actor, int32_t ignored, bool toFigure);
  // Appends to the free actors, or with toFigure to the current figure (props then leave the
  // free actors).
  virtual void AppendActor(HESceneActor* actor, int32_t ignored, bool toFigure);
  // Inserts after the last free actor that is not a camera; the actor must not be listed yet.
  virtual void InsertActor(HESceneActor* actor);
  bool ContainsActor(const HESceneActor* actor) const;
  void AddToLightList(HESceneActor* light);
  // Appends a figure (the scene owns it); figure numbers count from 1.
  void AddFigure(HESceneFigure* figure);

  // Actor lists (new arrays the caller owns; the actors are not owned by them).
  BDynamicArray<HESceneActor>* CollectAllActors() const;
  BDynamicArray<HESceneActor>* CollectFreeAndCurrentFigureActors() const;

  // Look-ups: the first match or none.
  HESceneActor* FindActorByInternalName(const char* name) const;
  HESceneActor* FindActorByExactInternalName(const char* name) const;
  HESceneActor* FindFreeActorByInternalName(const char* name) const;
  HESceneActor* FindActorByExternalName(const char* name) const;
  HESceneFigure* FindFigureByInternalName(const char* name) const;
  HESceneFigure* FindFigureByExternalName(const char* name) const;

  // Name tags. Filling clears the tag first and leaves it clear for a missing object.
  void FillFigureNameTag(const HESceneFigure* figure, HEFigureNameTag* tag) const;
  void FillActorNameTag(const HESceneActor* actor, HEActorNameTag* tag) const;
  // A new tag for a figure or an actor (the caller owns it); none for other objects.
  HESceneObjectNameTag* MakeNameTag(const HESceneObject* object) const;
  // A figure by name in the figure list (the number is not used); none for an empty name.
  HESceneFigure* ResolveFigureNameTag(const HEFigureNameTag& tag) const;
  // An actor by internal name in its resolved figure, or in the scene without a figure tag.
  HESceneActor* ResolveActorNameTag(const HEActorNameTag& tag) const;

  // Current objects and the recently selected actors.
  virtual void SetCurrentActor(HESceneActor* actor, int32_t ignored, bool remember);
  HESceneActor* CurrentActor() const { return fCurrentActor; }
  void SetCurrentFigure(HESceneFigure* figure) { fCurrentFigure = figure; }
  HESceneFigure* CurrentFigure() const { return fCurrentFigure; }
  int32_t RecentCount() const { return fRecentActors.Count(); }
  int32_t RecentIndex() const { return fRecentIndex; }
  HESceneActor* RecentAt(int32_t index) const;
  void SelectRecent(int32_t index);
  int32_t ForgetRecent(HESceneActor* actor);

  // The deferred-update queue (guarded by its own lock).
  void QueuePendingActor(HESceneActor* actor);
  void RemovePendingActor(HESceneActor* actor);
  int32_t PendingCount();

  // Stores the rectangle and sets the aspect (width over height; 1 for a flat rectangle).
  virtual void SetWindowRect(int32_t top, int32_t left, int32_t bottom, int32_t right);
  float Aspect() const { return fAspect; }
  void GetWindowRect(int32_t rect[4]) const;
  void SetScreenPlace(int32_t h, int32_t v) { fScreenPlace[0] = h, fScreenPlace[1] = v; }
  void GetScreenPlace(int32_t* h, int32_t* v) const { *h = fScreenPlace[0], *v = fScreenPlace[1]; }
  uint32_t MarkChanged() { return fChangeFlags |= kSceneChanged; }
  void EndGroupEditing() { fChangeFlags |= kGroupEditEnded; }
  uint32_t ChangeFlags() const { return fChangeFlags; }
  void SetChangeFlags(uint32_t flags) { fChangeFlags = flags; }
  int32_t DisplayMode() const { return fDisplayMode; }

  const BDynamicArray<HESceneFigure>& Figures() const { return *fFigures; }
  const BDynamicArray<HESceneActor>& FreeActors() const { return *fActors; }
  const BDynamicArray<HESceneActor>& Lights() const { return *fLights; }
  HEMovie* Movie() const { return fMovie.get(); }
  HERenderSettings* RenderSettings() const { return fRenderSettings.get(); }
  const HECameraPort& Port(int32_t index) const { return fPorts[index]; }
  HESceneActor* NamedCamera(Camera slot) const { return fCameras[slot]; }
  void SetNamedCamera(Camera slot, HESceneActor* camera) { fCameras[slot] = camera; }
  void* HostWindow() const { return fHostWindow; }

private:
  std::unique_ptr<BDynamicArray<HESceneFigure>> fFigures;
  std::unique_ptr<BDynamicArray<HESceneActor>> fActors;
  std::unique_ptr<BDynamicArray<HESceneActor>> fLights;
  void* fHostWindow;
  HESceneFigure* fCurrentFigure = nullptr;
  int32_t fFigureCounter = 0;
  HESceneActor* fCurrentActor = nullptr;
  HESceneActor* fCameras[kCameraSlots] = {};
  std::unique_ptr<HEMovie> fMovie;
  std::unique_ptr<HERenderSettings> fRenderSettings;
  float fAspect = 1.0f;
  int32_t fWindowRect[4] = {0, 0, 350, 350};
  int32_t fScreenPlace[2] = {6, 44};
  uint16_t fBackgroundColor[3] = {0, 0, 0};
  int32_t fProductionFrame = 3;
  int32_t fDisplayMode = 1;
  uint32_t fChangeFlags = 0;
  HECameraPort fPorts[kPortCount];
  HECameraPort* fCurrentPort = nullptr;
  uint8_t fSavedPortStates[kPortCount] = {1};
  BMutex fPendingLock;
  BDynamicArray<HESceneActor> fPendingActors;
  BDynamicArray<HESceneActor> fRecentActors;
  int32_t fRecentIndex = 0;
};
