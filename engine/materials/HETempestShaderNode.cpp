#include "engine/materials/HETempestShaderNode.h"

#include "engine/materials/HENoMap.h"
#include "engine/scene/HETempFolder.h"

#include <cstring>
#include <mutex>

// ==== Inputs ====

HETempestInput::HETempestInput(const char* internalName, int32_t kind, float v0, float v1, float v2)
    : fKind(kind), fValue{v0, v1, v2} {
  SetInternalName(internalName);
}

bool HETempestInput::GetValue(float* a, float* b, float* c) {
  if (!a || !b || !c)
    return false;
  *a = fValue[0];
  *b = fValue[1];
  *c = fValue[2];
  return true;
}

bool HETempestInput::GetFloat(float* value, float*, float*) {
  if (!value)
    return false;
  *value = fValue[0];
  return true;
}

BShaderNode* HETempestInput::GetConnectedNode() {
  return fConnected;
}

BShaderNode* HETempestInput::GetNode() {
  return fOwner;
}

HETempestShaderNode* HETempestInput::ConnectedNode(bool) const {
  return fConnected;
}

bool HETempestInput::GetValue(float out[3]) const {
  for (int i = 0; i < 3; ++i)
    out[i] = fValue[i];
  return true;
}

void HETempestInput::SetValue(float v0, float v1, float v2) {
  fValue[0] = v0;
  fValue[1] = v1;
  fValue[2] = v2;
}

// ==== Nodes ====

HETempestShaderNode::HETempestShaderNode(const void* stringTable, bool singleOutput)
    : fStringTable(stringTable), fSingleOutput(singleOutput) {}

HETempestShaderNode::~HETempestShaderNode() = default;

void HETempestShaderNode::SetTypeName(const char* type) {
  size_t n = type ? strnlen(type, sizeof fTypeName - 1) : 0;
  memcpy(fTypeName, type ? type : "", n);
  fTypeName[n] = 0;
}

HETempestShaderNode* HETempestShaderNode::Clone() {
  auto* clone = new HETempestShaderNode(fStringTable, fSingleOutput);
  clone->SetTypeName(fTypeName);
  clone->SetName(fName.String());
  for (const auto& input : fInputs) {
    float v[3];
    input->GetValue(v);
    clone->AddInput(new HETempestInput(input->InternalName().c_str(), input->Kind(), v[0], v[1], v[2]));
  }
  CopyTo(clone);
  return clone;
}

void HETempestShaderNode::AddInput(HETempestInput* input) {
  if (!input)
    return;
  input->SetOwner(this);
  fInputs.emplace_back(input);
}

HETempestInput* HETempestShaderNode::FindInput(const char* name) {
  return static_cast<const HETempestShaderNode*>(this)->FindInput(name);
}

HETempestInput* HETempestShaderNode::GetInput(int32_t index) {
  return static_cast<const HETempestShaderNode*>(this)->GetInput(index);
}

int32_t HETempestShaderNode::GetInputType(int32_t index) {
  HETempestInput* input = GetInput(index);
  return input ? input->Kind() : -1;
}

HETempestInput* HETempestShaderNode::FindInput(const char* name) const {
  for (const auto& input : fInputs)
    if (name && input->InternalName() == name)
      return input.get();
  return nullptr;
}

HETempestInput* HETempestShaderNode::GetInput(int32_t index) const {
  return index >= 0 && size_t(index) < fInputs.size() ? fInputs[size_t(index)].get() : nullptr;
}

void HETempestShaderNode::CopyTo(HETempestShaderNode* other) const {
  for (const auto& input : fInputs)
    if (HETempestInput* target = other->FindInput(input->InternalName().c_str())) {
      float v[3];
      input->GetValue(v);
      target->SetValue(v[0], v[1], v[2]);
      target->SetText(input->GetText());
    }
}

void HETempestShaderNode::MakeRenderNodeDesc(HERenderNodeDesc* description, float) {
  description->typeName = fTypeName;
  description->inputs.clear();
  const bool movie = strcmp(fTypeName, "movie") == 0;
  for (const auto& input : fInputs) {
    HERenderNodeDesc::Entry entry;
    entry.name = input->InternalName();
    input->GetValue(entry.value);
    const char* text = input->GetText();
    if (movie || !text[0] || HEIsNoMapName(text))
      entry.text = text;
    else
      entry.text = HETextureCachePath(text).String();
    description->inputs.push_back(entry);
  }
}

float HETempestShaderNode::Evaluate(int32_t, CPB_Offscreen*) {
  float v[3] = {0, 0, 0};
  if (!fInputs.empty())
    fInputs.front()->GetValue(v);
  return v[0];
}

void HETempestShaderNode::MarkChanged(uint32_t bits) {
  fChangeFlags |= bits;
  if (fTree)
    fTree->MarkChanged(bits);
}

// ==== Trees ====

HETempestShaderTree::~HETempestShaderTree() = default;

HETempestShaderNode* HETempestShaderTree::AddNode(HETempestShaderNode* node) {
  node->SetTree(this);
  fNodes.emplace_back(node);
  return node;
}

HETempestShaderTree* HETempestShaderTree::Outermost() {
  HETempestShaderTree* tree = this;
  while (tree->fParent)
    tree = tree->fParent;
  return tree;
}

bool HETempestShaderTree::Reaches(HETempestShaderNode* from, HETempestShaderNode* to,
                                  int32_t depth) const {
  if (!from || !to || depth < 0)
    return false;
  if (from == to)
    return true;
  for (int32_t i = 0; i < from->CountInputs(); ++i)
    if (Reaches(from->GetInput(i)->ConnectedNode(true), to, depth - 1))
      return true;
  return false;
}

void HETempestShaderTree::MarkChanged(uint32_t bits) {
  fChangeFlags |= bits;
  if (fMaterial)
    fMaterial->actorNeedsUpdate = true;
}

// ==== Node creation table ====

namespace {

struct NodeKind {
  std::string typeName, displayName, description;
  HENodeCreateFn create;
};

std::mutex gKindsLock;
std::vector<NodeKind>& kinds() {
  static std::vector<NodeKind> table;
  return table;
}

}  // namespace

void HERegisterNodeKind(const char* typeName, const char* displayName, const char* description,
                        HENodeCreateFn create) {
  std::lock_guard<std::mutex> hold(gKindsLock);
  for (NodeKind& kind : kinds())
    if (kind.typeName == typeName) {
      kind = NodeKind{typeName, displayName, description ? description : "", create};
      return;
    }
  kinds().push_back(NodeKind{typeName, displayName, description ? description : "", create});
}

HETempestShaderNode* HECreateNode(const char* typeName, const void* stringTable) {
  std::lock_guard<std::mutex> hold(gKindsLock);
  for (const NodeKind& kind : kinds())
    if (typeName && kind.typeName == typeName)
      return kind.create(stringTable);
  return nullptr;
}

const char* HENodeDisplayName(const char* typeName) {
  std::lock_guard<std::mutex> hold(gKindsLock);
  for (const NodeKind& kind : kinds())
    if (typeName && kind.typeName == typeName)
      return kind.displayName.c_str();
  return nullptr;
}
