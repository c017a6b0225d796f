// BShaderNode, BShaderInput, BShaderTree - the virtual interface through which scene files,
// node evaluators, the preview and the renderers walk a material graph without knowing the
// node kinds. The engine's material classes derive them.
#pragma once

#include <cstdint>
#include <vector>

#include "base/BDependentProvider.h"
#include "base/BString.h"

class BShaderInput;

class BShaderNode {
 public:
  BShaderNode() = default;
  virtual ~BShaderNode() = default;
  BShaderNode(const BShaderNode&) = delete;
  BShaderNode& operator=(const BShaderNode&) = delete;

  // 0-based; null outside the node's inputs.
  virtual BShaderInput* GetInput(int32_t index) = 0;
  virtual BShaderInput* FindInput(const char* name) = 0;
  virtual int32_t GetInputType(int32_t index) = 0;
  virtual int32_t GetInputCount() = 0;
  // Present in every node's interface; nothing overrides them.
  virtual void* ObjectQuery() { return nullptr; }
  virtual BString& TextQuery(BString& out) {
    out.Empty();
    return out;
  }

  BString fName;
  BString fSecondName;
};

// Copies at most 31 bytes of text into a 32-byte node-type field, always terminated.
void BSetShaderNodeTypeName(char (&field)[32], const char* text);

class BShaderInput : public BDependentProvider {
 public:
  BShaderInput() = default;
  ~BShaderInput() override = default;

  // A null text stores the empty text; getters never answer null.
  virtual void SetName(const char* text) { fName = text ? text : ""; }
  virtual const char* GetName() const { return fName.String(); }
  virtual void SetInternalName(const char* text) { fInternalName = text ? text : ""; }
  virtual const char* GetInternalName() const { return fInternalName.String(); }
  virtual void SetFileName(const char* text) { fFileName = text ? text : ""; }
  virtual const char* GetFileName() const { return fFileName.String(); }
  virtual bool UsesParameters() const { return fUsesParameters; }
  virtual void SetValue(float a, float b, float c) = 0;
  // False when any pointer is null.
  virtual bool GetValue(float* a, float* b, float* c) = 0;
  virtual bool GetFloat(float* value, float* unused1 = nullptr, float* unused2 = nullptr) = 0;
  virtual int32_t GetType() = 0;
  virtual BShaderNode* GetConnectedNode() = 0;
  virtual BShaderNode* GetNode() = 0;

 protected:
  BString fName;
  BString fInternalName;
  BString fFileName;
  bool fUsesParameters = false;
};

// Lists nodes it does not own: the engine's tree class deletes them.
class BShaderTree {
 public:
  BShaderTree() { fNodes.reserve(8); }
  virtual ~BShaderTree() = default;
  BShaderTree(const BShaderTree&) = delete;
  BShaderTree& operator=(const BShaderTree&) = delete;

  virtual BShaderNode* GetNode(int32_t index) = 0;
  // Kinds 1 and 4 in the engine's tree; null for others.
  virtual BShaderNode* GetRootNode(int32_t kind, bool create) = 0;

 protected:
  std::vector<BShaderNode*> fNodes;
};
