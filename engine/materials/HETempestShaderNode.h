#pragma once
// The material node graph: inputs, nodes, trees and the node creation table, as far as the
// texture nodes use them.

#include "base/BShaderNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPB_Offscreen;
class HETempestShaderNode;
class HETempestShaderTree;

enum HEInputKind : int32_t {
  kHEInputNumber = 0,
  kHEInputColor = 1,
  kHEInputImage = 3,
  kHEInputSwitch = 4,
  kHEInputFrame = 5,
  kHEInputChoice = 6,
};

// Input flag byte 0: the input is meant to be fed by a node.
constexpr uint8_t kHEInputFedByNode = 1;

// An input of a material node; its text value (an image file name) is the file name of the
// base interface.
class HETempestInput : public BShaderInput {
public:
  HETempestInput(const char* internalName, int32_t kind, float v0, float v1, float v2);
  ~HETempestInput() override = default;
  void SetText(const char* text) { SetFileName(text); }
  const char* GetText() const { return GetFileName(); }

  std::string InternalName() const { return GetInternalName(); }
  int32_t Kind() const { return fKind; }
  std::vector<std::string> choices;
  uint8_t flags[4] = {0, 0, 0, 0};

  // The node feeding this input, or null.
  HETempestShaderNode* ConnectedNode(bool followCompound = true) const;
  void Connect(HETempestShaderNode* node) { fConnected = node; }
  // The stored value triple; false when it cannot be read.
  bool GetValue(float out[3]) const;
  void SetValue(float v0, float v1, float v2) override;
  bool GetValue(float* a, float* b, float* c) override;
  bool GetFloat(float* value, float* unused1 = nullptr, float* unused2 = nullptr) override;
  int32_t GetType() override { return fKind; }
  BShaderNode* GetConnectedNode() override;
  BShaderNode* GetNode() override;
  void SetOwner(HETempestShaderNode* owner) { fOwner = owner; }

private:
  int32_t fKind;
  float fValue[3];
  HETempestShaderNode* fConnected = nullptr;
  HETempestShaderNode* fOwner = nullptr;
};

// The flat description of a node handed to the renderers: one entry per input.
struct HERenderNodeDesc {
  struct Entry {
    std::string name;
    std::string text;
    float value[3] = {0, 0, 0};
  };
  std::string typeName;
  std::vector<Entry> inputs;
};

class HETempestShaderNode : public BShaderNode {
public:
  explicit HETempestShaderNode(const void* stringTable, bool singleOutput = true);
  virtual ~HETempestShaderNode();

  virtual HETempestInput* ImageInput() { return nullptr; }
  virtual std::string ImagePath() { return std::string(); }
  // A new node of the same kind with the input values copied (caller owns).
  virtual HETempestShaderNode* Clone();
  // One entry per input; image texts become texture cache paths (not for "movie" nodes,
  // empty texts and texts that name no map).
  virtual void MakeRenderNodeDesc(HERenderNodeDesc* description, float power);
  virtual void UpdateFrame() {}
  virtual bool HasActiveInput() { return false; }
  // The node's first float result at a frame (drawn into offscreen where the kind draws).
  virtual float Evaluate(int32_t frame, CPB_Offscreen* offscreen);

  void SetName(const char* name) { fName = name ? name : ""; }
  const char* Name() const { return fName.String(); }
  void SetTypeName(const char* type);
  const char* TypeName() const { return fTypeName; }
  const void* StringTable() const { return fStringTable; }
  std::string label;

  // Appends an input, owns it and becomes its node.
  void AddInput(HETempestInput* input);
  HETempestInput* FindInput(const char* name) override;
  HETempestInput* GetInput(int32_t index) override;
  int32_t GetInputType(int32_t index) override;
  int32_t GetInputCount() override { return CountInputs(); }
  HETempestInput* FindInput(const char* name) const;
  HETempestInput* GetInput(int32_t index) const;
  int32_t CountInputs() const { return int32_t(fInputs.size()); }
  // Copies the input values (triples and texts) into the inputs of the same name of other.
  void CopyTo(HETempestShaderNode* other) const;

  // Change marking: bits set on the node and its tree (which marks its material's actor).
  void MarkChanged(uint32_t bits);
  void ClearChanged(uint32_t bits) { fChangeFlags &= ~bits; }
  uint32_t ChangeFlags() const { return fChangeFlags; }

  HETempestShaderTree* Tree() const { return fTree; }
  void SetTree(HETempestShaderTree* tree) { fTree = tree; }

protected:
  const void* fStringTable;

private:
  char fTypeName[32] = {};
  std::vector<std::unique_ptr<HETempestInput>> fInputs;
  uint32_t fChangeFlags = 0;
  HETempestShaderTree* fTree = nullptr;
  bool fSingleOutput;
};

// The classic material a tree belongs to: six channel texture numbers (diffuse, ambient,
// reflection, translucence, bump, gradient bump); above 1 names a texture, 0 none.
struct HEMaterial {
  int64_t classicTextures[6] = {0, 0, 0, 0, 0, 0};
  bool actorNeedsUpdate = false;
};

class HETempestShaderTree {
public:
  HETempestShaderTree() = default;
  ~HETempestShaderTree();
  // Adds a node the tree owns.
  HETempestShaderNode* AddNode(HETempestShaderNode* node);
  // The outermost tree containing this one.
  HETempestShaderTree* Outermost();
  void SetParent(HETempestShaderTree* parent) { fParent = parent; }
  // The root node for the active renderer: the surface root.
  HETempestShaderNode* RootNode() const { return fRoot; }
  void SetRootNode(HETempestShaderNode* root) { fRoot = root; }
  HEMaterial* Material() const { return fMaterial; }
  void SetMaterial(HEMaterial* material) { fMaterial = material; }
  // Whether `from` reaches `to` through the inputs, within the search depth.
  bool Reaches(HETempestShaderNode* from, HETempestShaderNode* to, int32_t depth = 16) const;
  void MarkChanged(uint32_t bits);
  uint32_t ChangeFlags() const { return fChangeFlags; }

private:
  HETempestShaderTree* fParent = nullptr;
  HETempestShaderNode* fRoot = nullptr;
  HEMaterial* fMaterial = nullptr;
  std::vector<std::unique_ptr<HETempestShaderNode>> fNodes;
  uint32_t fChangeFlags = 0;
};

// The node creation table.
using HENodeCreateFn = HETempestShaderNode* (*)(const void* stringTable);
void HERegisterNodeKind(const char* typeName, const char* displayName, const char* description,
                        HENodeCreateFn create);
// A new node of a registered kind (caller owns), or null.
HETempestShaderNode* HECreateNode(const char* typeName, const void* stringTable);
const char* HENodeDisplayName(const char* typeName);
