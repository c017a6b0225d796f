#include "base/BSimpleTreeNode.h"

#include <catch2/catch.hpp>

#include <string>

namespace {
struct CountingInfo : BSimpleTreeNodeInfo {
  explicit CountingInfo(int& deleted) : fDeleted(deleted) {}
  ~CountingInfo() override { ++fDeleted; }
  int& fDeleted;
};
}  // namespace

TEST_CASE("tree nodes own their subtree and their info", "[base]") {
  int deleted = 0;
  auto* root = new BSimpleTreeNode();
  root->SetInfo(new CountingInfo(deleted), true);
  auto* a = new BSimpleTreeNode(root);
  a->SetInfo(new CountingInfo(deleted), true);
  auto* b = new BSimpleTreeNode(a);
  b->SetInfo(new CountingInfo(deleted), true);
  b->SetInfo(new CountingInfo(deleted), true);  // replaces and deletes the first
  CHECK(deleted == 1);
  CHECK(b->IsDescendantOf(root));
  CHECK(b->IsDescendantOf(b));
  CHECK_FALSE(root->IsDescendantOf(a));
  CHECK_FALSE(b->IsDescendantOf(nullptr));
  delete root;
  CHECK(deleted == 4);
}

TEST_CASE("tree nodes move among siblings", "[base]") {
  BSimpleTreeNode root;
  auto* a = new BSimpleTreeNode(&root);
  auto* b = new BSimpleTreeNode(&root);
  auto* c = new BSimpleTreeNode(&root);
  CHECK(a->SetParent(&root));  // to the end
  CHECK(root.ChildAt(0) == b);
  CHECK(root.ChildAt(2) == a);
  a->MoveNextTo(b, true);
  CHECK(root.ChildAt(0) == a);
  CHECK(root.ChildAt(1) == b);
  a->MoveNextTo(c, false);
  CHECK(root.ChildAt(2) == a);

  BSimpleTreeNode otherRoot;
  a->MoveNextTo(&otherRoot, true);  // a root sibling: nothing
  CHECK(a->GetParent() == &root);
  auto* under = new BSimpleTreeNode(a);
  CHECK_FALSE(a->SetParent(under));  // would make a its own ancestor
  CHECK(a->GetParent() == &root);
  CHECK(root.CountChildren() == 3);
}

TEST_CASE("tree node names keep 255 bytes", "[base]") {
  BSimpleTreeNode node;
  const std::string name(300, 'n');
  node.SetName(name.c_str());
  CHECK(std::string(node.GetName()) == name.substr(0, 255));
}
