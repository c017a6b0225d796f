#include "engine/scene/HESceneRef.h"

#include "engine/scene/HEScene.h"
#include "engine/scene/HESceneActor.h"
#include "engine/strings/GetStringRes.h"

namespace {

// Deeper actor hierarchies are refused by the walk (it recurses once per level).
constexpr int32_t kMaxDepth = 4096;

template <typename T>
void DeleteAll(BDynamicArray<T>& list) {
  while (list.Count() > 0) {
    T* item = list.ItemAt(list.Count() - 1);
    list.RemoveAt(list.Count() - 1);
    delete item;
  }
}

}  // namespace

HESceneObjectRef::HESceneObjectRef(ID kind, HESceneObject* object)
    : HESceneObject(kind, object ? object->Scene() : nullptr,
                    object ? object->Handler() : nullptr),
      fObject(object) {
  if (object) {
    // Copied, not renamed: the handler hears of no name change.
    fInternalName = object->InternalName();
    fDisplayName = object->DisplayName();
    object->AddDependent(this);
  }
}

HESceneObjectRef::HESceneObjectRef(ID kind, const char* displayText)
    : HESceneObject(kind, nullptr, nullptr), fRefFlags(0) {
  fDisplayName = displayText ? displayText : "";
}

HESceneObjectRef::~HESceneObjectRef() {
  if (fObject)
    fObject->RemoveDependent(this);
  delete fParams;
  delete fChildren;
}

void HESceneObjectRef::ProviderDeleted(BDependentProvider* provider) {
  if (provider == fObject)
    fObject = nullptr;
  HESceneObject::ProviderDeleted(provider);
}

void HESceneObjectRef::AddParam(HESceneObjectRef* ref) {
  if (!fParams)
    fChannelList = fParams = new BDynamicArray<HESceneObjectRef>;
  fParams->Add(ref);
}

void HESceneObjectRef::AddChild(HESceneObjectRef* ref) {
  if (!fChildren)
    fSecondList = fChildren = new BDynamicArray<HESceneObjectRef>;
  fChildren->Add(ref);
}

HEDummyRef::HEDummyRef(const char* displayText) : HESceneObjectRef(kPlainRef, displayText) {
  fRefFlags = kDummy;
}

HESceneRef::HESceneRef(HEScene* scene) : HESceneObjectRef(kSceneRef, scene) {
  HESceneActor* universe = scene ? scene->FindActorByInternalName("UNIVERSE") : nullptr;
  if (universe) {
    fInternalName = universe->InternalName();
    fDisplayName = universe->DisplayName();
    fRootActorRef = new HEActorRef(universe, nullptr, nullptr);
  }
}

HESceneRef::~HESceneRef() {
  // The figure and actor references of the tree; the root's lists own nothing.
  if (fParams)
    DeleteAll(*fParams);
  if (fChildren)
    DeleteAll(*fChildren);
  delete fRootActorRef;
}

void HESceneRef::Adopt(HESceneObjectRef* ref) {
  if (!ref)
    return;
  if (ref->IsKindOf(kFigureRef))
    AddParam(ref);
  else
    AddChild(ref);
}

HEFigureRef::HEFigureRef(HESceneFigure* figure) : HESceneObjectRef(kFigureRef, figure) {}

HEFigureRef::~HEFigureRef() {
  delete fIkRoot;
}

HESceneFigure* HEFigureRef::Figure() const {
  return static_cast<HESceneFigure*>(fObject);
}

HEActorRef::HEActorRef(HESceneActor* actor, HEActorRef* parent, HEFigureRef* figureRef)
    : HESceneObjectRef(kActorRef, actor), fParent(parent), fFigureRef(figureRef) {
  if (parent)
    parent->AddChild(this);
}

HESceneActor* HEActorRef::Actor() const {
  return static_cast<HESceneActor*>(fObject);
}

HEParmRef::HEParmRef(HESceneObject* channel, HEActorRef* owner)
    : HESceneObjectRef(kParmRef, channel), fOwner(owner) {
  if (owner)
    owner->AddParam(this);
}

HEIkChainsRootRef::HEIkChainsRootRef(HEFigureRef* figureRef)
    : HESceneObjectRef(kIkChainsRootRef, GetStringRes(3018, 13).String()),
      fFigureRef(figureRef) {
  fRefFlags = kIkElement;
  if (figureRef) {
    delete figureRef->fIkRoot;
    figureRef->fIkRoot = this;
  }
}

HEIkChainsRootRef::~HEIkChainsRootRef() {
  if (fFigureRef && fFigureRef->fIkRoot == this)
    fFigureRef->fIkRoot = nullptr;
  DeleteAll(fChains);
}

HEIkChainRef* HEIkChainsRootRef::AddChain(const char* displayText) {
  auto* chain = new HEIkChainRef(this, displayText);
  fChains.Add(chain);
  return chain;
}

HEIkChainRef::HEIkChainRef(HEIkChainsRootRef* root, const char* displayText)
    : HESceneObjectRef(182, displayText), fRoot(root) {
  fRefFlags = kIkElement;
}

HEIkChainRef::~HEIkChainRef() {
  DeleteAll(fNodes);
}

HEIkNodeRef* HEIkChainRef::AddNode(HESceneObject* linkObject, bool goal) {
  auto* node = new HEIkNodeRef(this, linkObject, goal);
  fNodes.Add(node);
  return node;
}

HEIkNodeRef::HEIkNodeRef(HEIkChainRef* chain, HESceneObject* linkObject, bool goal)
    : HESceneObjectRef(183, linkObject), fChain(chain), fGoal(goal) {
  if (goal) {
    fDisplayName += GetStringRes(3018, 14);
  }
}

// The walk.

int32_t HESceneRefEnumerator::Enumerate(HESceneRef* scene) {
  if (!scene || !scene->RootActorRef())
    return -1;
  if (int32_t status = BeginScene(scene))
    return status;
  if (const auto* children = scene->RootActorRef()->Children())
    for (int32_t i = 0; i < children->Count(); ++i)
      if (int32_t status = VisitActor(static_cast<HEActorRef*>(children->ItemAt(i)), 0))
        return status;
  return EndScene(scene);
}

namespace {

bool IsFigureRoot(const HEActorRef* ref) {
  const HESceneActor* actor = ref->Actor();
  return actor && actor->Figure() && actor->Figure()->RootActor() == actor;
}

}  // namespace

int32_t HESceneRefEnumerator::VisitActor(HEActorRef* ref, int32_t depth) {
  if (!ref || !ref->Object() || depth > kMaxDepth)
    return -1;
  HEFigureRef* figure = IsFigureRoot(ref) ? ref->FigureRef() : nullptr;
  int32_t status = 0;
  if (figure && (status = BeginFigure(figure)))
    return status;
  if ((status = BeginActor(ref)))
    return status;
  if (const auto* params = ref->Params()) {
    if ((status = BeginParms(ref)))
      return status;
    for (int32_t i = 0; i < params->Count(); ++i)
      if ((status = Parm(static_cast<HEParmRef*>(params->ItemAt(i)))))
        return status;
    if ((status = EndParms(ref)))
      return status;
  }
  if (const auto* children = ref->Children())
    for (int32_t i = 0; i < children->Count(); ++i)
      if ((status = VisitActor(static_cast<HEActorRef*>(children->ItemAt(i)), depth + 1)))
        return status;
  status = EndActor(ref);
  if (figure) {
    if (status)
      return status;
    if ((status = VisitIk(figure)))
      return status;
    status = EndFigure(figure);
  }
  return status;
}

int32_t HESceneRefEnumerator::VisitIk(HEFigureRef* figure) {
  HEIkChainsRootRef* root = figure->IkChainsRoot();
  if (!root)
    return 0;
  int32_t status = BeginIkChainsRoot(root);
  for (int32_t i = 0; !status && i < root->Chains().Count(); ++i) {
    HEIkChainRef* chain = root->Chains().ItemAt(i);
    if ((status = BeginIkChain(chain)))
      break;
    for (int32_t n = 0; !status && n < chain->Nodes().Count(); ++n)
      status = IkNode(chain->Nodes().ItemAt(n));
    if (!status)
      status = EndIkChain(chain);
  }
  return status ? status : EndIkChainsRoot(root);
}

int32_t HESceneRefEnumerator::VisitByKind(HEActorRef* ref, bool begin) {
  const HESceneObject* object = ref->Object();
  if (!object)
    return 0;
  if (object->IsKindOf(HESceneObject::kBodyPart)) {
    if (IsFigureRoot(ref))
      return begin ? BeginRootBodyPart(ref) : EndRootBodyPart(ref);
    return begin ? BeginBodyPart(ref) : EndBodyPart(ref);
  }
  if (object->IsKindOf(HESceneObject::kPropFamily))
    return begin ? BeginProp(ref) : EndProp(ref);
  if (object->IsKindOf(HESceneObject::kCamera))
    return begin ? BeginCamera(ref) : EndCamera(ref);
  if (object->IsKindOf(HESceneObject::kLight))
    return begin ? BeginLight(ref) : EndLight(ref);
  return 0;
}

int32_t HESceneRefEnumerator::BeginActor(HEActorRef* ref) {
  return VisitByKind(ref, true);
}

int32_t HESceneRefEnumerator::EndActor(HEActorRef* ref) {
  return VisitByKind(ref, false);
}

int32_t HEFindIkChainsRootRefEnumerator::BeginIkChainsRoot(HEIkChainsRootRef* root) {
  if (!root || !root->FigureRef() || !root->FigureRef()->Figure() ||
      root->FigureRef()->Figure() != fFigure)
    return 0;
  fResult = root;
  return -1;
}
