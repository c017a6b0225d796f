#include "engine/scene/HESceneObject.h"

#include <cstring>
#include <string>

namespace {

// The parent of every kind; filled once.
struct KindTable {
  HESceneObject::ID parent[HESceneObject::kKindCount];
};

KindTable& Table() {
  static KindTable table;
  return table;
}

bool& TableBuilt() {
  static bool built = false;
  return built;
}

void SetRange(HESceneObject::ID first, HESceneObject::ID last, HESceneObject::ID parent) {
  for (HESceneObject::ID k = first; k <= last; ++k)
    Table().parent[k] = parent;
}

}  // namespace

void HESceneObject::BuildKindTable() {
  SetRange(0, kKindCount - 1, 0);
  SetRange(3, 3, 2);
  SetRange(5, 5, 4);
  SetRange(7, 11, 6);
  for (ID k : {12, 13, 16, 17, 20, 23, 24, 25, 26, 29, 30, 33})
    Table().parent[k] = 11;
  SetRange(14, 15, 13);
  SetRange(18, 19, 17);
  SetRange(21, 22, 20);
  SetRange(27, 28, 26);
  SetRange(31, 32, 30);
  SetRange(34, 37, 33);
  SetRange(39, 76, 38);
  SetRange(91, 114, 38);
  SetRange(136, 167, 38);
  for (ID k : {77, 80, 83, 86, 88})
    Table().parent[k] = 76;
  SetRange(78, 79, 77);
  SetRange(81, 82, 80);
  SetRange(84, 85, 83);
  SetRange(87, 87, 86);
  SetRange(89, 90, 88);
  SetRange(115, 135, 114);
  SetRange(169, 175, 168);
  SetRange(177, 183, 176);
  TableBuilt() = true;
}

HESceneObject::ID HESceneObject::ParentKind(ID kind) {
  if (!TableBuilt())
    BuildKindTable();
  return kind >= 0 && kind < kKindCount ? Table().parent[kind] : -1;
}

bool HESceneObject::IsKindOf(const ID& kind) const {
  if (kind == 0 || kind == fKind)
    return true;
  if (fKind < 0 || fKind >= kKindCount)
    return false;
  for (ID k = ParentKind(fKind); k >= 0 && k < kKindCount; k = ParentKind(k)) {
    if (k == fKind)
      return false;
    if (k == kind)
      return true;
    if (k == 0)
      return false;
  }
  return false;
}

HESceneObject::HESceneObject(ID kind, HEScene* scene, HESceneObjectHandler* handler)
    : fKind(kind), fScene(scene), fHandler(handler) {}

HESceneObject::HESceneObject(const HESceneObject& other)
    : BDependentProvider(),
      fAlive(other.fAlive),
      fInternalName(other.fInternalName),
      fKind(other.fKind),
      fScene(other.fScene),
      fHandler(other.fHandler),
      fDisplayName(other.fDisplayName) {}

HESceneObject::~HESceneObject() {
  if (fHandler && !IsKindOf(kReference))
    fHandler->ObjectDeleted(this);
}

void HESceneObject::SetInternalName(const char* name) {
  BString old = fInternalName;
  fInternalName = name ? name : "";
  if (fHandler && old != fInternalName)
    fHandler->InternalNameChanged(this, old);
}

void HESceneObject::SetDisplayName(const char* name) {
  BString old = fDisplayName;
  fDisplayName = name ? name : "";
  if (fHandler && old != fDisplayName)
    fHandler->DisplayNameChanged(this, old);
}

intptr_t HESceneObject::SendToHandler(int32_t code, intptr_t arg) {
  if (!fHandler)
    return 0;
  // The kind names the class: the derived classes of each family report the same way.
  if (IsKindOf(kBodyPart))
    return fHandler->BodyPartMessage(this, code, arg);
  if (IsKindOf(kCamera))
    return fHandler->CameraMessage(this, code, arg);
  if (IsKindOf(kLight))
    return fHandler->LightMessage(this, code, arg);
  if (IsKindOf(kFigureFamily))
    return fHandler->FigureMessage(this, code, arg);
  if (IsKindOf(kSceneFamily))
    return fHandler->SceneMessage(this, code, arg);
  return fHandler->ObjectMessage(this, code, arg);
}

// Handler defaults: pass on to the next handler.
intptr_t HESceneObjectHandler::ObjectDeleted(HESceneObject* object) {
  return fNext ? fNext->ObjectDeleted(object) : 0;
}
intptr_t HESceneObjectHandler::InternalNameChanged(HESceneObject* object, const BString& old) {
  return fNext ? fNext->InternalNameChanged(object, old) : 0;
}
intptr_t HESceneObjectHandler::DisplayNameChanged(HESceneObject* object, const BString& old) {
  return fNext ? fNext->DisplayNameChanged(object, old) : 0;
}
intptr_t HESceneObjectHandler::PreviewEvent(HEScene* scene, void* record, void* previewObject) {
  return fNext ? fNext->PreviewEvent(scene, record, previewObject) : 0;
}
intptr_t HESceneObjectHandler::BodyPartMessage(HESceneObject* o, int32_t code, intptr_t arg) {
  return fNext ? fNext->BodyPartMessage(o, code, arg) : 0;
}
intptr_t HESceneObjectHandler::CameraMessage(HESceneObject* o, int32_t code, intptr_t arg) {
  return fNext ? fNext->CameraMessage(o, code, arg) : 0;
}
intptr_t HESceneObjectHandler::LightMessage(HESceneObject* o, int32_t code, intptr_t arg) {
  return fNext ? fNext->LightMessage(o, code, arg) : 0;
}
intptr_t HESceneObjectHandler::FigureMessage(HESceneObject* o, int32_t code, intptr_t arg) {
  return fNext ? fNext->FigureMessage(o, code, arg) : 0;
}
intptr_t HESceneObjectHandler::SceneMessage(HESceneObject* o, int32_t code, intptr_t arg) {
  return fNext ? fNext->SceneMessage(o, code, arg) : 0;
}
intptr_t HESceneObjectHandler::ObjectMessage(HESceneObject* o, int32_t code, intptr_t arg) {
  return fNext ? fNext->ObjectMessage(o, code, arg) : 0;
}
intptr_t HESceneObjectHandler::ObjectCreated(HESceneObject* object) {
  return fNext ? fNext->ObjectCreated(object) : 0;
}

// Names.

namespace {

// The base name: the first 255 bytes without a figure-instance suffix (a last ':' followed
// only by digits), so "a:b:3" and "a:b" share the base name "a:b".
size_t BaseNameLength(const char* name) {
  size_t n = strnlen(name, 255);
  size_t i = n;
  while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9')
    --i;
  return i < n && i > 0 && name[i - 1] == ':' ? i - 1 : n;
}

}  // namespace

bool HEBaseNamesEqual(const char* a, const char* b) {
  if (!a || !b)
    return false;
  size_t na = BaseNameLength(a);
  return na == BaseNameLength(b) && memcmp(a, b, na) == 0;
}

bool HESceneObject::MatchesBaseName(const HESceneObject* object, const char* name) {
  return object && name && HEBaseNamesEqual(object->InternalName().String(), name);
}

BString NextNumberedName(const char* name) {
  std::string text = name ? name : "";
  std::string suffix;
  size_t colon = text.rfind(':');
  if (colon != std::string::npos && colon + 1 < text.size() &&
      text.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
    suffix = text.substr(colon);
    text.erase(colon);
  }
  size_t digits = text.size();
  while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9')
    --digits;
  if (digits < text.size() && digits > 0 && (text[digits - 1] == '_' || text[digits - 1] == ' ')) {
    // Count up the decimal text itself, so long numbers never overflow.
    std::string number = text.substr(digits);
    int i = static_cast<int>(number.size()) - 1;
    for (; i >= 0 && number[i] == '9'; --i)
      number[i] = '0';
    if (i < 0)
      number.insert(number.begin(), '1');
    else
      ++number[i];
    text = text.substr(0, digits) + number;
  } else {
    text += " 1";
  }
  return BString((text + suffix).c_str());
}
