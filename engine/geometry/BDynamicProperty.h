// Dynamic properties: typed add-ons of an engine actor (cloth stitching, morph putty,
// repositioning, vertex groups), held by the actor's BPropertyRegistery and written into its
// block of a scene file.
#pragma once

#include <cstdint>

#include "base/BArray.h"
#include "base/BHashMaps.h"
#include "base/BPtrArray.h"
#include "base/BString.h"

class BFile;
class GEOM;

// A four-character type tag as the int32 the registry compares.
constexpr int32_t BPropertyTag(char a, char b, char c, char d) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24 |
                              static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8 |
                              static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

class BDynamicProperty {
 public:
  BDynamicProperty() = default;
  virtual ~BDynamicProperty() { fTag = 0; }
  BDynamicProperty(const BDynamicProperty&) = delete;
  BDynamicProperty& operator=(const BDynamicProperty&) = delete;

  // Called by the registry when it takes the property.
  virtual bool Attach(void* owner);
  // Called by the registry before it drops the property.
  virtual bool Detach(void* owner);
  // Deletes the property.
  virtual void Release() { delete this; }
  virtual void Write(BFile* file, void* actor);

  int32_t Tag() const { return fTag; }

 protected:
  int32_t fTag = 0;
};

// Cloth parameters of a vertex group, in their record's order.
struct BClothParameters {
  float uBendResistance, uStretchResistance, vStretchResistance, shearResistance;
  float uScale, vScale, density, thickness, airDamping, dynamicFriction, staticFriction;
  float frictionVelocityCutoff, clothClothForce, reserved1, reserved2, springResistance;
  float uBendRate, vBendRate, clothClothFriction, stretchDamping, vBendResistance;
  uint8_t frictionFromSolid;
  uint8_t anisotropic;
  int32_t useEdgeSprings;
};

// A named set of an actor's vertices, optionally with cloth parameters (not owned).
class BVertGroupProperty : public BDynamicProperty {
 public:
  static constexpr int32_t kTag = BPropertyTag('v', 'g', 'r', 'p');

  BVertGroupProperty();
  ~BVertGroupProperty() override;

  const char* GetName() const { return fName.String(); }
  void SetName(const char* name) { fName = name; }
  void SetClothParameters(const BClothParameters* parameters) { fCloth = parameters; }
  // Members: the vertices of the polygons in the geometry's group. 1, or 0 for a null
  // geometry or an unknown group.
  int SetFromGroup(const GEOM* geometry, const char* group);
  int AddGroup(const GEOM* geometry, const char* group);
  int RemoveGroup(const GEOM* geometry, const char* group);
  // The member vertices in ascending order.
  void GetVertices(BArray<int32_t>* out) const;
  bool IsMember(int32_t vertex) const { return fMembers.GetBit(vertex) != 0; }
  void Write(BFile* file, void* actor) override;

 private:
  int Walk(const GEOM* geometry, const char* group, bool set);

  const BClothParameters* fCloth = nullptr;
  BBitArray fMembers;
  BString fName;
};

// The dynamic properties of one owner, at most one per tag. The registry owns the properties
// it lists: it attaches them when added and detaches and releases them when it drops them.
class BPropertyRegistery : public BPtrArray {
 public:
  explicit BPropertyRegistery(void* owner);
  ~BPropertyRegistery() override;

  // False for null. A new tag is listed and attached (the result of Attach). A listed tag:
  // without reattach, false and nothing changes (the caller keeps the property); with
  // reattach, the listed property is detached and released and the given one takes its place.
  bool AddProperty(BDynamicProperty* property, bool reattach);
  // Detaches and releases the property; the result of Detach, false when none has the tag.
  bool RemoveProperty(int32_t tag);
  virtual bool HasProperty(int32_t tag) const;
  virtual BDynamicProperty* FindProperty(int32_t tag) const;
  int32_t IndexOfProperty(int32_t tag) const;
  // Null outside 0..count-1.
  BDynamicProperty* PropertyAt(int32_t index) const;
  void WriteAll(BFile* file, void* actor);
  // Detaches every property, then releases every property.
  void RemoveAll();

 private:
  void* fOwner;
};
