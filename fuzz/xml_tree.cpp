// The XML tree loader: parses the text (byte 0 picks whether blank text is kept), searches the
// tree, and tears it down.
#include "fuzz/FuzzSupport.h"

#include "base/CXML_Tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kivo_fuzz::kMaxInput) return 0;
  CXML_Tree tree;
  tree.ParseBuffer(reinterpret_cast<const char*>(data + 1), static_cast<uint32_t>(size - 1), "fuzz",
                   data[0] & 1);
  CXML_FindNode(tree.GetRoot(), "a");
  CXML_NodeFinder finder;
  finder.root = tree.GetRoot();
  finder.SetName("b");
  finder.FindFirst(1);
  return 0;
}
