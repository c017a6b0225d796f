#include "base/BFolderIterator.h"
#include "base/BPath.h"

#include "FileTree.h"

#include <catch2/catch.hpp>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> list(const std::string& folder, const char* pattern, int32_t flags) {
  BFolderIterator it{BString(folder.c_str())};
  std::vector<std::string> names;
  BString name;
  for (bool more = it.Restart(&name, BString(pattern), flags); more; more = it.Next(&name))
    names.emplace_back(name.String());
  return names;
}

// Records every visit as "kind:relative path" and answers from a table by name.
struct Recorder : BDirRefTraverser {
  explicit Recorder(std::string root) : root(std::move(root)) {}
  int32_t Visit(BFSRef* ref, const BString* name, int32_t kind) override {
    std::string path = ref->GetPathString()->String();
    log.push_back(std::to_string(kind) + ":" + path.substr(root.size() + 1));
    if (kind & kFolderFolders) {
      for (auto& a : folderAnswers)
        if (a.first == name->String())
          return a.second;
      return 1;
    }
    return fileAnswer;
  }
  void EnterFolder() override {
    BDirRefTraverser::EnterFolder();
    log.push_back("enter");
  }
  void LeaveFolder() override {
    BDirRefTraverser::LeaveFolder();
    log.push_back("leave");
  }
  std::string root;
  std::vector<std::string> log;
  std::vector<std::pair<std::string, int32_t>> folderAnswers;
  int32_t fileAnswer = 1;
};

}  // namespace

TEST_CASE("listing by pattern and kind", "[base][BFolderIterator]") {
  FileTree tree("listing");
  tree.File("a.qmp")
      .File("B.QMP")
      .Folder("Plugins")
      .Folder("b.qmp")
      .File(".c.qmp")
      .File("notes.txt")
      .File("x.qmp.bak");
  CHECK(list(tree.Root(), "*.qmp", kFolderFiles) == std::vector<std::string>{"a.qmp", "B.QMP"});
  CHECK(list(tree.Root(), "*.qmp", 7) ==
        std::vector<std::string>{".c.qmp", "a.qmp", "B.QMP", "b.qmp"});
  CHECK(list(tree.Root(), "*.*", kFolderFolders) == std::vector<std::string>{"b.qmp", "Plugins"});
  CHECK(list(tree.Root(), "", 10) == std::vector<std::string>{".", "..", "b.qmp", "Plugins"});
  CHECK(list(tree.Root(), "?.qmp*", kFolderFiles) ==
        std::vector<std::string>{"a.qmp", "B.QMP", "x.qmp.bak"});
  CHECK(list(tree.Root() + "/", "notes.*", kFolderFiles) == std::vector<std::string>{"notes.txt"});
  CHECK(list(tree.Root() + "/none", "", 7).empty());
  // Everything but the dot entries, as ls -A lists it.
  std::vector<std::string> all = list(tree.Root(), "", 7);
  std::sort(all.begin(), all.end());
  const std::string ls =
      "cd '" + tree.Root() + "' && test \"$(LC_ALL=C ls -A | tr '\\n' ' ')\" = '";
  std::string expected;
  for (const auto& n : all)
    expected += n + " ";
  CHECK(std::system((ls + expected + "'").c_str()) == 0);

  BFolderIterator it{BString("/data/x/")};
  BString folder;
  it.GetFolder(&folder);
  CHECK(folder == "/data/x");
  BFolderIterator win{BString("C:\\data\\x\\")};
  win.GetFolder(&folder);
  CHECK(folder == "C:/data/x");
  BString name;
  CHECK_FALSE(BFolderIterator().Restart(&name, BString(), 1));

  CHECK(BIsFolder(tree.Path("PLUGINS").c_str()));  // another letter case
  CHECK_FALSE(BIsFolder(tree.Path("a.qmp").c_str()));
  CHECK(BIsFolderByStat((tree.Path("b.qmp") + "/").c_str()));
}

TEST_CASE("walks visit subfolders before the folder's own files", "[base][BFolderIterator]") {
  FileTree tree("walk");
  tree.File("x.txt").File("sub/y.txt").File("sub/deep/z.txt").File(".hidden/h.txt");
  BFolderIterator it{BString(tree.Root().c_str())};

  Recorder all(tree.Root());
  CHECK(it.Traverse(&all, nullptr, 3, false, false) == 3);
  CHECK(all.log == std::vector<std::string>{"2:sub", "enter", "2:sub/deep", "enter",
                                            "1:sub/deep/z.txt", "leave", "1:sub/y.txt", "leave",
                                            "1:x.txt"});
  CHECK(all.Depth() == 0);

  Recorder foldersOnly(tree.Root());
  foldersOnly.folderAnswers = {{"sub", 2}};
  CHECK(it.Traverse(&foldersOnly, nullptr, 3, false, false) == 2);  // y.txt is not reported
  CHECK(foldersOnly.log == std::vector<std::string>{"2:sub", "enter", "2:sub/deep", "enter",
                                                    "1:sub/deep/z.txt", "leave", "leave",
                                                    "1:x.txt"});

  Recorder skip(tree.Root());
  skip.folderAnswers = {{"sub", -1}};
  CHECK(it.Traverse(&skip, nullptr, 3, false, false) == 1);

  Recorder stop(tree.Root());
  stop.folderAnswers = {{"sub", 0}};
  CHECK(it.Traverse(&stop, nullptr, 7, false, false) == 2);
  CHECK(stop.log == std::vector<std::string>{"6:.hidden", "enter", "1:.hidden/h.txt", "leave",
                                             "2:sub", "1:x.txt"});

  Recorder firstFile(tree.Root());
  firstFile.fileAnswer = 0;
  CHECK(it.Traverse(&firstFile, nullptr, 3, false, false) == 0);
  CHECK(firstFile.log.back() == "1:x.txt");  // the parent's files are still reported
}

TEST_CASE("walks end at symbolic-link cycles", "[base][BFolderIterator]") {
  FileTree tree("cycle");
  tree.File("a/f.txt").Link("a/back", "..").Link("a/self", ".");
  Recorder r(tree.Root());
  BFolderIterator it{BString(tree.Root().c_str())};
  CHECK(it.Traverse(&r, nullptr, 3, true, false) == 1);

  struct Counter : BPathVisitor {
    int32_t VisitFile(const BString&) override { return 1; }
    int32_t VisitFolder(const BString&) override {
      ++folders;
      return 1;
    }
    int folders = 0;
  } counter;
  CHECK(it.TraverseByPath(&counter, BString("*.txt"), 3) == 1);
  CHECK(counter.folders == 3);  // a, a/back, a/self: each seen, none walked twice
}
