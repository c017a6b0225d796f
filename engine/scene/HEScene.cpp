#include "engine/scene/HEScene.h"

#include "engine/scene/HEEngineState.h"
#include "engine/scene/HEMovie.h"
#include "engine/scene/HENameTags.h"
#include "engine/scene/HERenderSettings.h"

namespace {

const char* const kPortNames[HEScene::kPortCount] = {
    "mainPort",
    "FourPorts_p1", "FourPorts_p2", "FourPorts_p3", "FourPorts_p4",
    "ThreePortsBigLeft_p1", "ThreePortsBigLeft_p2", "ThreePortsBigLeft_p3",
    "ThreePortsBigRight_p1", "ThreePortsBigRight_p2", "ThreePortsBigRight_p3",
    "ThreePortsBigTop_p1", "ThreePortsBigTop_p2", "ThreePortsBigTop_p3",
    "ThreePortsBigBottom_p1", "ThreePortsBigBottom_p2", "ThreePortsBigBottom_p3",
    "TwoPortsLeftRight_p1", "TwoPortsLeftRight_p2",
    "TwoPortsTopBottom_p1", "TwoPortsTopBottom_p2"};

HESceneActor* FindIn(const BDynamicArray<HESceneActor>& list, const char* name, bool base,
                     bool display) {
  for (int32_t i = 0; i < list.Count(); ++i) {
    HESceneActor* actor = list.ItemAt(i);
    const BString& own = display ? actor->DisplayName() : actor->InternalName();
    if (base ? HEBaseNamesEqual(own.String(), name) : own == name)
      return actor;
  }
  return nullptr;
}

}  // namespace

HEScene::HEScene(void* hostWindow, HESceneObjectHandler* handler)
    : HESceneObject(kScene, this, handler),
      fFigures(new BDynamicArray<HESceneFigure>),
      fActors(new BDynamicArray<HESceneActor>),
      fLights(new BDynamicArray<HESceneActor>),
      fHostWindow(hostWindow) {
  fChannelList = fFigures.get();
  fSecondList = fActors.get();
  for (int32_t i = 0; i < kPortCount; ++i)
    fPorts[i].name = kPortNames[i];
  fPorts[0].active = true;
  fCurrentPort = &fPorts[0];
  HEState().currentScene = this;
  HEState().fileOperationFlags = 33;
  SetWindowRect(0, 0, 350, 350);
  fMovie = std::make_unique<HEMovie>();
  HESetCurrentMovie(fMovie.get());
  fChangeFlags |= kSceneChanged;
  fRenderSettings = std::make_unique<HERenderSettings>();
  fProductionFrame = 2;
  fRecentIndex = -1;
}

HEScene::~HEScene() {
  HEEngineState& state = HEState();
  if (state.currentMovie == fMovie.get())
    HESetCurrentMovie(nullptr);
  fMovie.reset();
  fCurrentFigure = nullptr;
  fCurrentActor = nullptr;
  // The current actor reference must not outlive the actors deleted below.
  auto forget = [&](HESceneActor* actor) {
    if (state.currentActor == actor)
      state.currentActor = nullptr;
  };
  while (fFigures->Count() > 0) {
    HESceneFigure* figure = fFigures->ItemAt(fFigures->Count() - 1);
    fFigures->RemoveAt(fFigures->Count() - 1);
    for (int32_t i = 0; i < figure->Actors().Count(); ++i)
      forget(figure->Actors().ItemAt(i));
    delete figure;
  }
  for (HESceneActor*& camera : fCameras)
    camera = nullptr;
  fLights->RemoveAt(0, fLights->Count());
  while (fActors->Count() > 0) {
    HESceneActor* actor = fActors->ItemAt(fActors->Count() - 1);
    fActors->RemoveAt(fActors->Count() - 1);
    forget(actor);
    delete actor;
  }
  fChannelList = nullptr;
  fSecondList = nullptr;
  if (state.currentScene == this)
    state.currentScene = nullptr;
}

HEScene* HEScene::Current() {
  return HEState().currentScene;
}

// Adding actors.

void HEScene::AddToLightList(HESceneActor* light) {
  if (light && !fLights->Contains(light))
    fLights->Add(light);
}

void HEScene::AddActor(HESceneActor* actor, int32_t, bool toFigure) {
  if (!actor)
    return;
  if (toFigure && fCurrentFigure) {
    fCurrentFigure->PrependActor(actor);
  } else if (!fActors->Contains(actor)) {
    int32_t i = fActors->Count();
    while (i > 0 && (fActors->ItemAt(i - 1)->IsKindOf(kLight) ||
                     fActors->ItemAt(i - 1)->IsKindOf(kCamera)))
      --i;
    fActors->InsertAt(i, actor);
  }
  if (actor->IsKindOf(kLight))
    AddToLightList(actor);
  fChangeFlags |= kActorListChanged;
}

void HEScene::AppendActor(HESceneActor* actor, int32_t, bool toFigure) {
  if (!actor)
    return;
  if (toFigure && fCurrentFigure) {
    fCurrentFigure->AppendActor(actor);
    if (actor->IsKindOf(kPropFamily))
      fActors->Remove(actor);
  } else if (!fActors->Contains(actor)) {
    fActors->Add(actor);
  }
  if (actor->IsKindOf(kLight))
    AddToLightList(actor);
  fChangeFlags |= kActorListChanged;
}

void HEScene::InsertActor(HESceneActor* actor) {
  if (!actor)
    return;
  int32_t i = fActors->Count();
  while (i > 0 && fActors->ItemAt(i - 1)->IsKindOf(kCamera))
    --i;
  fActors->InsertAt(i, actor);
  if (actor->IsKindOf(kLight))
    AddToLightList(actor);
}

bool HEScene::ContainsActor(const HESceneActor* actor) const {
  if (fActors->Contains(actor))
    return true;
  for (int32_t i = 0; i < fFigures->Count(); ++i)
    if (fFigures->ItemAt(i)->Actors().Contains(actor))
      return true;
  return false;
}

void HEScene::AddFigure(HESceneFigure* figure) {
  if (!figure || fFigures->Contains(figure))
    return;
  fFigures->Add(figure);
  if (figure->Number() == 0)
    figure->SetNumber(++fFigureCounter);
  fChangeFlags |= kActorListChanged;
}

// Collecting and finding.

BDynamicArray<HESceneActor>* HEScene::CollectAllActors() const {
  auto* list = new BDynamicArray<HESceneActor>;
  list->Append(*fActors);
  for (int32_t i = 0; i < fFigures->Count(); ++i)
    list->Append(fFigures->ItemAt(i)->Actors());
  return list;
}

BDynamicArray<HESceneActor>* HEScene::CollectFreeAndCurrentFigureActors() const {
  auto* list = new BDynamicArray<HESceneActor>;
  list->Append(*fActors);
  if (fCurrentFigure)
    list->Append(fCurrentFigure->Actors());
  return list;
}

HESceneActor* HEScene::FindActorByInternalName(const char* name) const {
  if (!name)
    return nullptr;
  if (HESceneActor* actor = FindIn(*fActors, name, true, false))
    return actor;
  // The current figure first, then its conform target, then the others in list order.
  BDynamicArray<HESceneFigure> rest(*fFigures);
  if (fCurrentFigure) {
    if (HESceneActor* actor = fCurrentFigure->FindActorByInternalName(name))
      return actor;
    if (HESceneFigure* target = fCurrentFigure->ConformTarget()) {
      if (HESceneActor* actor = target->FindActorByInternalName(name))
        return actor;
      rest.Remove(target);
    }
    rest.Remove(fCurrentFigure);
  }
  for (int32_t i = 0; i < rest.Count(); ++i)
    if (HESceneActor* actor = rest.ItemAt(i)->FindActorByInternalName(name))
      return actor;
  return nullptr;
}

HESceneActor* HEScene::FindActorByExactInternalName(const char* name) const {
  if (!name)
    return nullptr;
  if (HESceneActor* actor = FindIn(*fActors, name, false, false))
    return actor;
  if (fCurrentFigure)
    if (HESceneActor* actor = FindIn(fCurrentFigure->Actors(), name, false, false))
      return actor;
  for (int32_t i = 0; i < fFigures->Count(); ++i)
    if (HESceneActor* actor = FindIn(fFigures->ItemAt(i)->Actors(), name, false, false))
      return actor;
  return nullptr;
}

HESceneActor* HEScene::FindFreeActorByInternalName(const char* name) const {
  return name ? FindIn(*fActors, name, false, false) : nullptr;
}

HESceneActor* HEScene::FindActorByExternalName(const char* name) const {
  if (!name)
    return nullptr;
  if (HESceneActor* actor = FindIn(*fActors, name, false, true))
    return actor;
  return fCurrentFigure ? FindIn(fCurrentFigure->Actors(), name, false, true) : nullptr;
}

HESceneFigure* HEScene::FindFigureByInternalName(const char* name) const {
  for (int32_t i = 0; name && i < fFigures->Count(); ++i)
    if (fFigures->ItemAt(i)->InternalName() == name)
      return fFigures->ItemAt(i);
  return nullptr;
}

HESceneFigure* HEScene::FindFigureByExternalName(const char* name) const {
  for (int32_t i = 0; name && i < fFigures->Count(); ++i)
    if (fFigures->ItemAt(i)->DisplayName() == name)
      return fFigures->ItemAt(i);
  return nullptr;
}

// Current objects.

void HEScene::SetCurrentActor(HESceneActor* actor, int32_t, bool remember) {
  if (fCurrentActor != actor)
    fChangeFlags |= kCurrentActorChanged;
  fCurrentActor = actor;
  HEState().currentActor = actor;
  if (remember && actor) {
    fRecentActors.Remove(actor);
    fRecentActors.Add(actor);
    fRecentIndex = fRecentActors.Count() - 1;
  }
}

HESceneActor* HEScene::RecentAt(int32_t index) const {
  return index >= 0 && index < fRecentActors.Count() ? fRecentActors.ItemAt(index) : nullptr;
}

void HEScene::SelectRecent(int32_t index) {
  if (index < 0 || index >= fRecentActors.Count())
    return;
  SetCurrentActor(fRecentActors.ItemAt(index), 0, false);
  fRecentIndex = index;
}

int32_t HEScene::ForgetRecent(HESceneActor* actor) {
  if (!fRecentActors.Contains(actor))
    return -1;
  fRecentActors.Remove(actor);
  if (fRecentIndex >= fRecentActors.Count())
    return fRecentIndex = fRecentActors.Count() - 1;
  return fRecentActors.Count();
}

// Deferred updates.

void HEScene::QueuePendingActor(HESceneActor* actor) {
  BMutexLocker lock(fPendingLock);
  if (actor && !fPendingActors.Contains(actor))
    fPendingActors.Add(actor);
}

void HEScene::RemovePendingActor(HESceneActor* actor) {
  BMutexLocker lock(fPendingLock);
  fPendingActors.Remove(actor);
}

int32_t HEScene::PendingCount() {
  BMutexLocker lock(fPendingLock);
  return fPendingActors.Count();
}

// The window.

void HEScene::SetWindowRect(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  fWindowRect[0] = left;
  fWindowRect[1] = top;
  fWindowRect[2] = right;
  fWindowRect[3] = bottom;
  const int64_t height = static_cast<int64_t>(bottom) - top;
  const float ratio =
      height == 0 ? 0.0f : static_cast<float>(static_cast<int64_t>(right) - left) / height;
  fAspect = ratio < 0.001f ? 1.0f : ratio;
}

void HEScene::GetWindowRect(int32_t rect[4]) const {
  for (int i = 0; i < 4; ++i)
    rect[i] = fWindowRect[i];
}

// Name tags.

void HEScene::FillFigureNameTag(const HESceneFigure* figure, HEFigureNameTag* tag) const {
  if (!tag)
    return;
  tag->Clear();
  if (!figure)
    return;
  tag->SetName(figure->InternalName().String());
  tag->figureNumber = figure->Number();
}

void HEScene::FillActorNameTag(const HESceneActor* actor, HEActorNameTag* tag) const {
  if (!tag)
    return;
  tag->Clear();
  if (!actor)
    return;
  tag->SetName(actor->InternalName().String());
  if (actor->Figure())
    FillFigureNameTag(actor->Figure(), &tag->figure);
}

HESceneObjectNameTag* HEScene::MakeNameTag(const HESceneObject* object) const {
  if (!object)
    return nullptr;
  if (object->IsKindOf(kFigureFamily)) {
    auto* tag = new HEFigureNameTag;
    FillFigureNameTag(static_cast<const HESceneFigure*>(object), tag);
    return tag;
  }
  if (object->IsKindOf(kActor)) {
    auto* tag = new HEActorNameTag;
    FillActorNameTag(static_cast<const HESceneActor*>(object), tag);
    return tag;
  }
  return nullptr;
}

HESceneFigure* HEScene::ResolveFigureNameTag(const HEFigureNameTag& tag) const {
  return tag.Name().IsEmpty() ? nullptr : FindFigureByInternalName(tag.Name().String());
}

HESceneActor* HEScene::ResolveActorNameTag(const HEActorNameTag& tag) const {
  if (tag.Name().IsEmpty())
    return nullptr;
  if (!tag.figure.Name().IsEmpty()) {
    HESceneFigure* figure = ResolveFigureNameTag(tag.figure);
    return figure ? FindIn(figure->Actors(), tag.Name().String(), false, false) : nullptr;
  }
  return FindActorByExactInternalName(tag.Name().String());
}
