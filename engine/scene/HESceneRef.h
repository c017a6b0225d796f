// Scene references: a light-weight tree that stands for a scene's actors, figures, channels and
// inverse-kinematics chains, and the visitor that walks it for a host.
#pragma once

#include "base/BPtrArray.h"
#include "engine/scene/HESceneObject.h"

class HESceneActor;
class HESceneFigure;
class HEActorRef;
class HEFigureRef;
class HEIkChainRef;
class HEIkChainsRootRef;
class HEIkNodeRef;
class HEParmRef;
class HESceneRef;

class HESceneObjectRef : public HESceneObject {
public:
  enum : int32_t { kHidden = 0x08, kForObject = 0x10, kIkElement = 0x20, kDummy = 0x40 };

  // A reference of a kind for an object: copies its names, scene and handler and depends on it.
  HESceneObjectRef(ID kind, HESceneObject* object);
  // A reference with a display text and no object.
  HESceneObjectRef(ID kind, const char* displayText);
  ~HESceneObjectRef() override;

  // The object going away is forgotten; its names stay.
  void ProviderDeleted(BDependentProvider* provider) override;

  HESceneObject* Object() const { return fObject; }
  int32_t RefFlags() const { return fRefFlags; }
  void AddRefFlags(int32_t flags) { fRefFlags |= flags; }
  // The parameter references and child references (each list made on first use).
  BDynamicArray<HESceneObjectRef>* Params() const { return fParams; }
  BDynamicArray<HESceneObjectRef>* Children() const { return fChildren; }
  void AddParam(HESceneObjectRef* ref);
  void AddChild(HESceneObjectRef* ref);

protected:
  HESceneObject* fObject = nullptr;
  int32_t fRefFlags = kForObject;
  BDynamicArray<HESceneObjectRef>* fParams = nullptr;
  BDynamicArray<HESceneObjectRef>* fChildren = nullptr;
};

// A reference with a display text only.
class HEDummyRef : public HESceneObjectRef {
public:
  explicit HEDummyRef(const char* displayText);
};

// The tree's top: owns its root actor reference and every figure, actor and channel reference
// given to it.
class HESceneRef : public HESceneObjectRef {
public:
  // Stands for the scene; the root actor reference for its "UNIVERSE" actor when it has one.
  explicit HESceneRef(HEScene* scene);
  ~HESceneRef() override;
  HEActorRef* RootActorRef() const { return fRootActorRef; }
  // Takes ownership of a reference of the tree.
  void Adopt(HESceneObjectRef* ref);

private:
  HEActorRef* fRootActorRef = nullptr;
};

class HEFigureRef : public HESceneObjectRef {
public:
  explicit HEFigureRef(HESceneFigure* figure);
  ~HEFigureRef() override;
  HESceneFigure* Figure() const;
  HEActorRef* ActorRef() const { return fActorRef; }
  void SetActorRef(HEActorRef* ref) { fActorRef = ref; }
  HEIkChainsRootRef* IkChainsRoot() const { return fIkRoot; }

private:
  friend class HEIkChainsRootRef;
  HEActorRef* fActorRef = nullptr;
  HEIkChainsRootRef* fIkRoot = nullptr;
};

class HEActorRef : public HESceneObjectRef {
public:
  // Enters the parent reference's child list.
  HEActorRef(HESceneActor* actor, HEActorRef* parent, HEFigureRef* figureRef);
  HESceneActor* Actor() const;
  HEActorRef* ParentRef() const { return fParent; }
  HEFigureRef* FigureRef() const { return fFigureRef; }

private:
  HEActorRef* fParent;
  HEFigureRef* fFigureRef;
};

class HEParmRef : public HESceneObjectRef {
public:
  // Enters the owner reference's parameter list.
  HEParmRef(HESceneObject* channel, HEActorRef* owner);
  HEActorRef* Owner() const { return fOwner; }

private:
  HEActorRef* fOwner;
};

// A figure's IK chains: owns its chain references, each of which owns its node references.
class HEIkChainsRootRef : public HESceneObjectRef {
public:
  // Becomes the figure reference's IK chains root.
  explicit HEIkChainsRootRef(HEFigureRef* figureRef);
  ~HEIkChainsRootRef() override;
  const BDynamicArray<HEIkChainRef>& Chains() const { return fChains; }
  HEFigureRef* FigureRef() const { return fFigureRef; }
  // Appends a chain reference with a display text; the root owns it.
  HEIkChainRef* AddChain(const char* displayText);

private:
  HEFigureRef* fFigureRef;
  BDynamicArray<HEIkChainRef> fChains;
};

class HEIkChainRef : public HESceneObjectRef {
public:
  HEIkChainRef(HEIkChainsRootRef* root, const char* displayText);
  ~HEIkChainRef() override;
  const BDynamicArray<HEIkNodeRef>& Nodes() const { return fNodes; }
  // Appends a node for a link's object (the goal's node gets the goal text appended).
  HEIkNodeRef* AddNode(HESceneObject* linkObject, bool goal);

private:
  HEIkChainsRootRef* fRoot;
  BDynamicArray<HEIkNodeRef> fNodes;
};

class HEIkNodeRef : public HESceneObjectRef {
public:
  HEIkNodeRef(HEIkChainRef* chain, HESceneObject* linkObject, bool goal);
  bool IsGoal() const { return fGoal; }

private:
  HEIkChainRef* fChain;
  bool fGoal;
};

// Walks a reference tree. Every visit answers 0 to go on; any other status stops the walk and is
// answered by Enumerate.
class HESceneRefEnumerator {
public:
  virtual ~HESceneRefEnumerator() = default;
  // -1 for a missing scene reference or one without a root actor reference.
  int32_t Enumerate(HESceneRef* scene);

  virtual int32_t BeginScene(HESceneRef*) { return 0; }
  virtual int32_t EndScene(HESceneRef*) { return 0; }
  virtual int32_t BeginFigure(HEFigureRef*) { return 0; }
  virtual int32_t EndFigure(HEFigureRef*) { return 0; }
  // By the kind of the actor: body part (root or not), prop, camera, light; others: 0.
  virtual int32_t BeginActor(HEActorRef* ref);
  virtual int32_t EndActor(HEActorRef* ref);
  virtual int32_t BeginRootBodyPart(HEActorRef*) { return 0; }
  virtual int32_t EndRootBodyPart(HEActorRef*) { return 0; }
  virtual int32_t BeginBodyPart(HEActorRef*) { return 0; }
  virtual int32_t EndBodyPart(HEActorRef*) { return 0; }
  virtual int32_t BeginProp(HEActorRef*) { return 0; }
  virtual int32_t EndProp(HEActorRef*) { return 0; }
  virtual int32_t BeginLight(HEActorRef*) { return 0; }
  virtual int32_t EndLight(HEActorRef*) { return 0; }
  virtual int32_t BeginCamera(HEActorRef*) { return 0; }
  virtual int32_t EndCamera(HEActorRef*) { return 0; }
  virtual int32_t BeginParms(HEActorRef*) { return 0; }
  virtual int32_t Parm(HEParmRef*) { return 0; }
  virtual int32_t EndParms(HEActorRef*) { return 0; }
  virtual int32_t BeginIkChainsRoot(HEIkChainsRootRef*) { return 0; }
  virtual int32_t BeginIkChain(HEIkChainRef*) { return 0; }
  virtual int32_t IkNode(HEIkNodeRef*) { return 0; }
  virtual int32_t EndIkChain(HEIkChainRef*) { return 0; }
  virtual int32_t EndIkChainsRoot(HEIkChainsRootRef*) { return 0; }

private:
  int32_t VisitActor(HEActorRef* ref, int32_t depth);
  int32_t VisitIk(HEFigureRef* figure);
  int32_t VisitByKind(HEActorRef* ref, bool begin);
};

// Finds the IK chains root reference of one figure: the walk stops (-1) at the first root whose
// figure reference names the figure.
class HEFindIkChainsRootRefEnumerator : public HESceneRefEnumerator {
public:
  explicit HEFindIkChainsRootRefEnumerator(const HESceneFigure* figure) : fFigure(figure) {}
  int32_t BeginIkChainsRoot(HEIkChainsRootRef* root) override;
  HEIkChainsRootRef* Result() const { return fResult; }

private:
  const HESceneFigure* fFigure;
  HEIkChainsRootRef* fResult = nullptr;
};
