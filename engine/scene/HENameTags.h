// Name tags: how to find a scene object again by names alone, the object's own name with the
// tag of its container nested inside (a channel in an actor, an actor in a figure, ...).
#pragma once

#include "base/BString.h"
#include "engine/scene/HESceneObject.h"

#include <cstdint>

class HESceneObjectNameTag {
public:
  enum Kind : int32_t {
    kFigureTag = 0, kActorTag = 1, kParmTag = 2, kIkChainsRootTag = 3, kValueOpTag = 4,
    kMaterialTag = 5, kMaterialLayerTag = 6, kShaderNodeTag = 6, kShaderInputTag = 7,
    kWeightMapTag = 8
  };

  virtual ~HESceneObjectNameTag() = default;
  // Equal names (byte for byte) and kinds; nested tags are not looked at.
  virtual bool SameNameAndKind(const HESceneObjectNameTag& other) const {
    return fName == other.fName && fKind == other.fKind;
  }
  // Empties the name and every nested tag; the kind stays.
  virtual void Clear() { fName.Empty(); }

  const BString& Name() const { return fName; }
  void SetName(const char* name) { fName = name ? name : ""; }
  int32_t TagKind() const { return fKind; }

protected:
  explicit HESceneObjectNameTag(int32_t kind) : fKind(kind) {}
  HESceneObjectNameTag(const HESceneObjectNameTag&) = default;
  HESceneObjectNameTag& operator=(const HESceneObjectNameTag&) = default;

  BString fName;
  int32_t fKind;
};

class HEFigureNameTag : public HESceneObjectNameTag {
public:
  HEFigureNameTag() : HESceneObjectNameTag(kFigureTag) {}
  void Clear() override {
    HESceneObjectNameTag::Clear();
    figureNumber = -1;
  }
  bool Equals(const HEFigureNameTag& o) const {
    return SameNameAndKind(o) && figureNumber == o.figureNumber;
  }
  int32_t figureNumber = -1;
};

class HEActorNameTag : public HESceneObjectNameTag {
public:
  HEActorNameTag() : HESceneObjectNameTag(kActorTag) {}
  void Clear() override {
    HESceneObjectNameTag::Clear();
    figure.Clear();
  }
  bool Equals(const HEActorNameTag& o) const {
    return SameNameAndKind(o) && figure.Equals(o.figure);
  }
  HEFigureNameTag figure;
};

class HEParmNameTag : public HESceneObjectNameTag {
public:
  HEParmNameTag() : HESceneObjectNameTag(kParmTag) {}
  void Clear() override {
    HESceneObjectNameTag::Clear();
    actor.Clear();
  }
  bool Equals(const HEParmNameTag& o) const { return SameNameAndKind(o) && actor.Equals(o.actor); }
  HEActorNameTag actor;
};

class HEIkChainsRootNameTag : public HESceneObjectNameTag {
public:
  HEIkChainsRootNameTag() : HESceneObjectNameTag(kIkChainsRootTag) {}
  void Clear() override {
    HESceneObjectNameTag::Clear();
    figure.Clear();
  }
  bool Equals(const HEIkChainsRootNameTag& o) const {
    return SameNameAndKind(o) && figure.Equals(o.figure);
  }
  HEFigureNameTag figure;
};

class HEValueOpNameTag : public HESceneObjectNameTag {
public:
  HEValueOpNameTag() : HESceneObjectNameTag(kValueOpTag) {}
  void Clear() override {
    HESceneObjectNameTag::Clear();
    owner.Clear();
    source.Clear();
  }
  // The owner channel only: the source and the operation kind are not compared.
  bool Equals(const HEValueOpNameTag& o) const {
    return SameNameAndKind(o) && owner.Equals(o.owner);
  }
  HEParmNameTag owner;
  HEParmNameTag source;
  HESceneObject::ID operationKind = 1;
};

class HEMaterialNameTag : public HESceneObjectNameTag {
public:
  HEMaterialNameTag() : HESceneObjectNameTag(kMaterialTag) {}
  void Clear() override {
    HESceneObjectNameTag::Clear();
    actor.Clear();
    figure.Clear();
  }
  bool Equals(const HEMaterialNameTag& o) const {
    return SameNameAndKind(o) && actor.Equals(o.actor) && figure.Equals(o.figure);
  }
  // One of the two is filled: the owning actor, else the owning figure.
  HEActorNameTag actor;
  HEFigureNameTag figure;
};

class HEMaterialLayerNameTag : public HESceneObjectNameTag {
public:
  HEMaterialLayerNameTag() : HESceneObjectNameTag(kMaterialLayerTag) {}
  void Clear() override {
    HESceneObjectNameTag::Clear();
    material.Clear();
  }
  bool Equals(const HEMaterialLayerNameTag& o) const {
    return SameNameAndKind(o) && material.Equals(o.material);
  }
  HEMaterialNameTag material;
};

class HETempestShaderNodeNameTag : public HESceneObjectNameTag {
public:
  HETempestShaderNodeNameTag() : HESceneObjectNameTag(kShaderNodeTag) {}
  void Clear() override {
    HESceneObjectNameTag::Clear();
    layer.Clear();
  }
  bool Equals(const HETempestShaderNodeNameTag& o) const {
    return SameNameAndKind(o) && layer.Equals(o.layer);
  }
  HEMaterialLayerNameTag layer;
};

class HETempestInputNameTag : public HESceneObjectNameTag {
public:
  HETempestInputNameTag() : HESceneObjectNameTag(kShaderInputTag) {}
  void Clear() override {
    HESceneObjectNameTag::Clear();
    node.Clear();
  }
  bool Equals(const HETempestInputNameTag& o) const {
    return SameNameAndKind(o) && node.Equals(o.node);
  }
  HETempestShaderNodeNameTag node;
};

class HEWeightMapNameTag : public HESceneObjectNameTag {
public:
  HEWeightMapNameTag() : HESceneObjectNameTag(kWeightMapTag) {}
  void Clear() override {
    HESceneObjectNameTag::Clear();
    actor.Clear();
  }
  bool Equals(const HEWeightMapNameTag& o) const {
    return SameNameAndKind(o) && actor.Equals(o.actor);
  }
  HEActorNameTag actor;
};
