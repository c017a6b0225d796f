// The XML tree loader: byte 0 picks the parse of a text in memory (keeping or dropping blank
// text) or the loader of a file that looks like XML; then the tree is searched and torn down.
#include "fuzz/FuzzSupport.h"

#include "base/CXML_Tree.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kivo_fuzz::kMaxInput) return 0;
  std::unique_ptr<CXML_Tree> tree;
  if (data[0] & 2) {
    const std::string path = kivo_fuzz::WriteScratch("tree.xml", data + 1, size - 1);
    tree.reset(CXML_LoadTree(path.c_str()));
    if (!tree) return 0;
  } else {
    tree = std::make_unique<CXML_Tree>();
    tree->ParseBuffer(reinterpret_cast<const char*>(data + 1), static_cast<uint32_t>(size - 1),
                      "fuzz", data[0] & 1);
  }
  CXML_FindNode(tree->GetRoot(), "a");
  CXML_NodeFinder finder;
  finder.root = tree->GetRoot();
  finder.SetName("b");
  finder.FindFirst(1);
  return 0;
}
