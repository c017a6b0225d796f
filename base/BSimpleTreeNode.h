// BSimpleTreeNode - a small owning tree of named nodes with optional data objects; deleting a
// node deletes its subtree and every data object in it.
#pragma once

#include <vector>

class BSimpleTreeNodeInfo {
public:
  virtual ~BSimpleTreeNodeInfo() = default;
};

class BSimpleTreeNode {
public:
  // With a parent, the node is appended to the parent's children (and owned by it).
  explicit BSimpleTreeNode(BSimpleTreeNode* parent = nullptr);
  ~BSimpleTreeNode();
  BSimpleTreeNode(const BSimpleTreeNode&) = delete;
  BSimpleTreeNode& operator=(const BSimpleTreeNode&) = delete;

  const char* GetName() const { return fName; }
  // Keeps at most 255 bytes (cut at a whole UTF-8 character).
  void SetName(const char* text);
  BSimpleTreeNodeInfo* GetInfo() const { return fInfo; }
  // Takes ownership of info; with deleteOld the current info object is deleted first.
  void SetInfo(BSimpleTreeNodeInfo* info, bool deleteOld);

  BSimpleTreeNode* GetParent() const { return fParent; }
  int CountChildren() const { return static_cast<int>(fChildren.size()); }
  BSimpleTreeNode* ChildAt(int index) const;

  // True when node is this node or one of its ancestors.
  bool IsDescendantOf(const BSimpleTreeNode* node) const;
  // Moves the node to the end of the new parent's children (null makes it a root, which its
  // caller then owns). Refused (false) when the new parent lies inside this node's subtree.
  bool SetParent(BSimpleTreeNode* parent);
  // Moves the node in front of (before) or behind a sibling-to-be. Nothing for a null sibling,
  // this node, a root sibling, or a sibling inside this node's subtree.
  void MoveNextTo(BSimpleTreeNode* sibling, bool before);

private:
  void DetachFromParent();

  char fName[256];
  BSimpleTreeNodeInfo* fInfo = nullptr;
  BSimpleTreeNode* fParent = nullptr;
  std::vector<BSimpleTreeNode*> fChildren;
};
