#include "base/BSimpleTreeNode.h"

#include <algorithm>
#include <cstring>

#include "base/BLibraryModule.h"

BSimpleTreeNode::BSimpleTreeNode(BSimpleTreeNode* parent) {
  std::memset(fName, 0, sizeof fName);
  fChildren.reserve(8);
  if (parent) {
    parent->fChildren.push_back(this);
    fParent = parent;
  }
}

BSimpleTreeNode::~BSimpleTreeNode() {
  for (BSimpleTreeNode*& child : fChildren) {
    child->fParent = nullptr;
    delete child;
    child = nullptr;
  }
  fChildren.clear();
  delete fInfo;
}

void BSimpleTreeNode::SetName(const char* text) {
  BCopyTextField(fName, sizeof fName, text);
}

void BSimpleTreeNode::SetInfo(BSimpleTreeNodeInfo* info, bool deleteOld) {
  if (deleteOld && fInfo != info)
    delete fInfo;
  fInfo = info;
}

BSimpleTreeNode* BSimpleTreeNode::ChildAt(int index) const {
  if (index < 0 || index >= CountChildren())
    return nullptr;
  return fChildren[static_cast<size_t>(index)];
}

bool BSimpleTreeNode::IsDescendantOf(const BSimpleTreeNode* node) const {
  if (!node)
    return false;
  for (const BSimpleTreeNode* n = this; n; n = n->fParent)
    if (n == node)
      return true;
  return false;
}

void BSimpleTreeNode::DetachFromParent() {
  if (!fParent)
    return;
  auto& siblings = fParent->fChildren;
  auto it = std::find(siblings.begin(), siblings.end(), this);
  if (it != siblings.end())
    siblings.erase(it);
  fParent = nullptr;
}

bool BSimpleTreeNode::SetParent(BSimpleTreeNode* parent) {
  // A node may not become its own ancestor: that would cut the subtree loose in a cycle.
  if (parent && parent->IsDescendantOf(this))
    return false;
  DetachFromParent();
  if (parent)
    parent->fChildren.push_back(this);
  fParent = parent;
  return true;
}

void BSimpleTreeNode::MoveNextTo(BSimpleTreeNode* sibling, bool before) {
  if (!sibling || sibling == this || !sibling->fParent || sibling->IsDescendantOf(this))
    return;
  DetachFromParent();
  BSimpleTreeNode* parent = sibling->fParent;
  auto& siblings = parent->fChildren;
  auto it = std::find(siblings.begin(), siblings.end(), sibling);
  if (!before && it != siblings.end())
    ++it;
  siblings.insert(it, this);
  fParent = parent;
}
