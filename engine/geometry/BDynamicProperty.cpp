#include "engine/geometry/BDynamicProperty.h"

#include "base/BFile.h"
#include "engine/geometry/GEOM.h"

// ==== BDynamicProperty ====

bool BDynamicProperty::Attach(void*) { return true; }

bool BDynamicProperty::Detach(void*) { return true; }

void BDynamicProperty::Write(BFile*, void*) {}

// ==== BVertGroupProperty ====

BVertGroupProperty::BVertGroupProperty() { fTag = kTag; }

BVertGroupProperty::~BVertGroupProperty() { fMembers.SetSize(0); }

int BVertGroupProperty::SetFromGroup(const GEOM* geometry, const char* group) {
  if (!geometry) {
    fMembers.SetSize(0);
    return 0;
  }
  fMembers.SetSize(geometry->numbVerts);
  fMembers.ClearAll();
  return AddGroup(geometry, group);
}

int BVertGroupProperty::AddGroup(const GEOM* geometry, const char* group) {
  return Walk(geometry, group, true);
}

int BVertGroupProperty::RemoveGroup(const GEOM* geometry, const char* group) {
  if (!geometry) {
    fMembers.SetSize(0);
    return 0;
  }
  return Walk(geometry, group, false);
}

int BVertGroupProperty::Walk(const GEOM* geometry, const char* group, bool set) {
  if (!geometry) return 0;
  fMembers.SetSize(geometry->numbVerts);
  int32_t word = 0;
  const uint32_t mask = GEOM_FindGroupBit(geometry, group, &word);
  if (!mask) return 0;
  const int32_t bits = fMembers.GetBitCount();
  for (int32_t p = 0; p < geometry->numbElems; ++p) {
    const HvoElement* element = geometry->Element(p);
    if ((element->flags & kGEOM_ElemDeleted) || word >= geometry->GroupWords() ||
        !(GEOM_ElementGroups(element, word) & mask))
      continue;
    const int32_t* idx = geometry->sets + element->start;
    for (int32_t i = 0; i < element->count; ++i) {
      if (idx[i] < 0 || idx[i] >= bits) continue;
      if (set)
        fMembers.SetBit(idx[i]);
      else
        fMembers.ClearBit(idx[i]);
    }
  }
  return 1;
}

void BVertGroupProperty::GetVertices(BArray<int32_t>* out) const {
  if (!out) return;
  out->SetCount(0);
  for (int32_t i = 0; i < fMembers.GetBitCount(); ++i)
    if (fMembers.GetBit(i)) out->Append(i);
}

void BVertGroupProperty::Write(BFile* file, void*) {
  if (!file) return;
  file->Printf("\tvertsGroup %s\n\t\t{\n", fName.String());
  for (int32_t i = 0; i < fMembers.GetBitCount(); ++i)
    if (fMembers.GetBit(i)) file->Printf("\t\t\tv\t%d\n", i);
  if (const BClothParameters* c = fCloth) {
    file->Printf("\t\t\tstitchVertsGroupProperties \n\t\t\t{\n");
    const struct {
      const char* key;
      float value;
    } values[] = {{"U_Bend_Resistance    ", c->uBendResistance},
                  {"V_Bend_Resistance    ", c->vBendResistance},
                  {"U_Stretch_Resistance    ", c->uStretchResistance},
                  {"V_Stretch_Resistance    ", c->vStretchResistance},
                  {"Shear_Resistance    ", c->shearResistance},
                  {"U_Scale    ", c->uScale},
                  {"V_Scale    ", c->vScale},
                  {"Density    ", c->density},
                  {"Thickness    ", c->thickness},
                  {"Spring_Resistance    ", c->springResistance},
                  {"Air_Damping    ", c->airDamping},
                  {"Dynamic_Friction    ", c->dynamicFriction},
                  {"Static_Friction    ", c->staticFriction},
                  {"Friction_Velocity_Cutoff    ", c->frictionVelocityCutoff},
                  {"Cloth_Cloth_Force    ", c->clothClothForce},
                  {"U_Bend_Rate   ", c->uBendRate},
                  {"V_Bend_Rate   ", c->vBendRate},
                  {"Cloth_Cloth_Friction   ", c->clothClothFriction},
                  {"Damping_Stretch   ", c->stretchDamping}};
    for (const auto& v : values) file->Printf("\t\t\t%s%f\n", v.key, static_cast<double>(v.value));
    file->Printf("\t\t\tget_friction_from_solid   %d\n", c->frictionFromSolid);
    file->Printf("\t\t\tUse_Edge_Springs   %d\n", c->useEdgeSprings);
    file->Printf("\t\t\tanisotropic   %d\n", c->anisotropic);
    file->Printf("\t\t\t}\n");
  }
  file->Printf("\n\t\t}\n");
}

// ==== BPropertyRegistery ====

BPropertyRegistery::BPropertyRegistery(void* owner) : BPtrArray(8), fOwner(owner) {
  SetGrowStep(8);
}

BPropertyRegistery::~BPropertyRegistery() { RemoveAll(); }

int32_t BPropertyRegistery::IndexOfProperty(int32_t tag) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (static_cast<BDynamicProperty*>(ItemAt(i))->Tag() == tag) return i;
  return -1;
}

bool BPropertyRegistery::HasProperty(int32_t tag) const { return IndexOfProperty(tag) >= 0; }

BDynamicProperty* BPropertyRegistery::FindProperty(int32_t tag) const {
  const int32_t i = IndexOfProperty(tag);
  return i >= 0 ? static_cast<BDynamicProperty*>(ItemAt(i)) : nullptr;
}

BDynamicProperty* BPropertyRegistery::PropertyAt(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return static_cast<BDynamicProperty*>(ItemAt(index));
}

bool BPropertyRegistery::AddProperty(BDynamicProperty* property, bool reattach) {
  if (!property) return false;
  const int32_t index = IndexOfProperty(property->Tag());
  if (index < 0) {
    Add(property);
    return property->Attach(fOwner);
  }
  if (!reattach) return false;
  // The given property replaces the listed one, so that the list owns what is attached.
  auto* listed = static_cast<BDynamicProperty*>(ItemAt(index));
  if (listed == property) return property->Attach(fOwner);
  listed->Detach(fOwner);
  listed->Release();
  SetAt(index, property);
  return property->Attach(fOwner);
}

bool BPropertyRegistery::RemoveProperty(int32_t tag) {
  const int32_t index = IndexOfProperty(tag);
  if (index < 0) return false;
  auto* property = static_cast<BDynamicProperty*>(ItemAt(index));
  const bool detached = property->Detach(fOwner);
  property->Release();
  RemoveAt(index);
  return detached;
}

void BPropertyRegistery::WriteAll(BFile* file, void* actor) {
  for (int32_t i = 0; i < Count(); ++i)
    static_cast<BDynamicProperty*>(ItemAt(i))->Write(file, actor);
}

void BPropertyRegistery::RemoveAll() {
  for (int32_t i = 0; i < Count(); ++i) static_cast<BDynamicProperty*>(ItemAt(i))->Detach(fOwner);
  for (int32_t i = 0; i < Count(); ++i) static_cast<BDynamicProperty*>(ItemAt(i))->Release();
  SetCapacity(0);
}
