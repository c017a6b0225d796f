// HESceneObject - the base of every object of an engine scene: its kind in the fixed kind tree,
// its internal and display names, its scene and the handler it reports events to.
#pragma once

#include "base/BDependentProvider.h"
#include "base/BString.h"

#include <cstdint>

class BVoidPtrArray;
class HEScene;
class HESceneObject;

// The host's view of scene events. Every operation passes its arguments on to the next handler
// (or answers 0 without one); hosts override what they need. 0 means not handled.
class HESceneObjectHandler {
public:
  explicit HESceneObjectHandler(HESceneObjectHandler* next = nullptr) : fNext(next) {}
  // Leaves the next handler alone: handlers are owned by their host.
  virtual ~HESceneObjectHandler() = default;

  virtual intptr_t ObjectDeleted(HESceneObject* object);
  virtual intptr_t InternalNameChanged(HESceneObject* object, const BString& oldName);
  virtual intptr_t DisplayNameChanged(HESceneObject* object, const BString& oldName);
  virtual intptr_t PreviewEvent(HEScene* scene, void* record, void* previewObject);
  virtual intptr_t BodyPartMessage(HESceneObject* part, int32_t code, intptr_t arg);
  virtual intptr_t CameraMessage(HESceneObject* camera, int32_t code, intptr_t arg);
  virtual intptr_t LightMessage(HESceneObject* light, int32_t code, intptr_t arg);
  virtual intptr_t FigureMessage(HESceneObject* figure, int32_t code, intptr_t arg);
  virtual intptr_t SceneMessage(HESceneObject* scene, int32_t code, intptr_t arg);
  virtual intptr_t ObjectMessage(HESceneObject* object, int32_t code, intptr_t arg);
  // The factory made an object for this handler.
  virtual intptr_t ObjectCreated(HESceneObject* object);

  HESceneObjectHandler* Next() const { return fNext; }

private:
  HESceneObjectHandler* fNext;
};

class HESceneObject : public BDependentProvider {
public:
  using ID = int32_t;
  // The kinds the engine tests by number.
  enum : ID {
    kAny = 0,
    kPlainRef = 1,
    kSceneFamily = 2,
    kScene = 3,
    kFigureFamily = 4,
    kFigure = 5,
    kActor = 6,
    kBodyPart = 7,
    kCamera = 8,
    kLight = 9,
    kPropFamily = 11,
    kProp = 12,
    kGroupingObject = 29,
    kJointZoneFamily = 30,
    kCapsuleZoneActor = 32,
    kChannel = 38,
    kDeformerChannel = 76,
    kSmoothScaleGroup = 77,
    kSmoothScale = 78,
    kMaterialChannel = 114,
    kValueOperation = 168,
    kReference = 176,
    kSceneRef = 177,
    kFigureRef = 178,
    kActorRef = 179,
    kParmRef = 180,
    kIkChainsRootRef = 181,
    kBendable = 184,
    kKindCount = 185
  };

  // The message a scene object passes to its dependents.
  class Message : public BDependentProvider::Message {
  public:
    Message(int32_t code, HESceneObject* sender) : fCode(code), fSender(sender) {}
    int32_t fCode;
    HESceneObject* fSender;
  };
  // The sender of a message with this code is being destroyed.
  static constexpr int32_t kMessageDestroyed = 20001;

  HESceneObject(ID kind, HEScene* scene, HESceneObjectHandler* handler);
  // Copies the names, kind, scene, handler and alive flag; the lists start empty.
  HESceneObject(const HESceneObject& other);
  HESceneObject& operator=(const HESceneObject&) = delete;
  // Tells the handler (except for scene references), then releases the names.
  ~HESceneObject() override;

  bool IsKindOf(const ID& kind) const;
  // The kind tree: the parent of every kind 0-184, 0 for the roots. Filling again gives the
  // same values.
  static void BuildKindTable();
  // The parent of a kind, or -1 outside 0-184.
  static ID ParentKind(ID kind);

  // A null name gives the empty name; the handler hears of a change, not of the same text.
  void SetInternalName(const char* name);
  void SetDisplayName(const char* name);
  const BString& InternalName() const { return fInternalName; }
  const BString& DisplayName() const { return fDisplayName; }

  // The handler operation chosen by the object's kind, with (this, code, arg); 0 without one.
  virtual intptr_t SendToHandler(int32_t code, intptr_t arg = 0);

  // True when the object's internal name and the name share the base name (the name without a
  // last ":n" suffix); false for a null object or name.
  static bool MatchesBaseName(const HESceneObject* object, const char* name);

  bool IsAlive() const { return fAlive == 1; }
  ID Kind() const { return fKind; }
  HEScene* Scene() const { return fScene; }
  HESceneObjectHandler* Handler() const { return fHandler; }
  // Lists created and owned by the kinds that use them (actors: channels and child actors).
  BVoidPtrArray* ChannelList() const { return fChannelList; }
  BVoidPtrArray* SecondList() const { return fSecondList; }

protected:
  int32_t fAlive = 1;
  BString fInternalName;
  ID fKind;
  HEScene* fScene;
  HESceneObjectHandler* fHandler;
  BVoidPtrArray* fChannelList = nullptr;
  BVoidPtrArray* fSecondList = nullptr;
  BString fDisplayName;
};

// Base names of two names (each taken to its first 255 bytes, without a last ":n" suffix) are
// equal; both must be set.
bool HEBaseNamesEqual(const char* a, const char* b);
// The next name of a numbered series: "Box_3" gives "Box_4", "Box 9" gives "Box 10", "Box"
// gives "Box 1"; a ":n" suffix is kept.
BString NextNumberedName(const char* name);
