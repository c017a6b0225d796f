#include "foundation/QK_FileFinder.h"

#include <catch2/catch.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder tree under the test's binary folder, made from a list of paths (a trailing '/' makes a
// folder) and removed afterwards.
struct Tree {
  std::string root;
  explicit Tree(const std::vector<std::string>& paths) {
    root = std::string(KIVO_TEST_BINARY_DIR) + "/finder-" + std::to_string(getpid());
    std::system(("rm -rf '" + root + "'").c_str());
    mkdir(root.c_str(), 0755);
    for (const std::string& p : paths) {
      const std::string full = root + "/" + p;
      if (p.back() == '/') {
        mkdir(full.c_str(), 0755);
      } else {
        FILE* f = std::fopen(full.c_str(), "w");
        REQUIRE(f);
        std::fclose(f);
      }
    }
  }
  ~Tree() { std::system(("rm -rf '" + root + "'").c_str()); }
};

std::vector<std::string> found(const QK_FileFinder& finder, const std::string& root) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < finder.fResults.Count(); ++i)
    names.push_back(std::string(finder.fResults.ItemAt(i)).substr(root.size() + 1));
  return names;
}

} // namespace

TEST_CASE("the file finder applies its filters", "[foundation]") {
  Tree tree({"a.doc", "a.old.doc", "b.txt", "draft-c.doc", ".hidden.doc", ".doc", "x.doc/",
             "x.doc/inner.doc", "sub/", "sub/d.doc", "sub/deeper/", "sub/deeper/e.doc", "z.doc"});
  QK_FileFinder finder(tree.root.c_str(), false);
  finder.fIncludeSuffixes.Add(".doc");
  finder.fExcludeSuffixes.Add(".old.doc");
  finder.fExcludeNames.Add("draft");
  REQUIRE(finder.Search(finder.Buffer()) == 0);
  CHECK(found(finder, tree.root) == std::vector<std::string>{"a.doc", "z.doc"});

  SECTION("recursive: each subfolder's files at its place in the parent's listing") {
    QK_FileFinder deep(tree.root.c_str(), true);
    deep.fIncludeSuffixes.Add(".doc");
    deep.fExcludeSuffixes.Add(".old.doc");
    REQUIRE(deep.Search(deep.Buffer()) == 0);
    CHECK(found(deep, tree.root) ==
          std::vector<std::string>{"a.doc", "draft-c.doc", "sub/d.doc", "sub/deeper/e.doc",
                                   "x.doc/inner.doc", "z.doc"});
    // Folders are tested too once skip folders is cleared; hidden entries once skip hidden is.
    QK_FileFinder all(tree.root.c_str(), false);
    all.fIncludeSuffixes.Add(".doc");
    all.fSkipFolders = false;
    all.fSkipHidden = false;
    REQUIRE(all.Search(all.Buffer()) == 0);
    CHECK(found(all, tree.root) == std::vector<std::string>{".doc", ".hidden.doc", "a.doc",
                                                           "a.old.doc", "draft-c.doc", "x.doc",
                                                           "z.doc"});
  }
  SECTION("include names; nothing without an include list") {
    QK_FileFinder byName(tree.root.c_str(), true);
    byName.fIncludeNames.Add("e.");
    REQUIRE(byName.Search(byName.Buffer()) == 0);
    CHECK(found(byName, tree.root) == std::vector<std::string>{"sub/deeper/e.doc"});
    QK_FileFinder none(tree.root.c_str(), true);
    REQUIRE(none.Search(none.Buffer()) == 0);
    CHECK(none.fResults.Count() == 0);
  }
  SECTION("a missing folder and a link loop") {
    QK_FileFinder missing("/no/such/folder", true);
    missing.fIncludeSuffixes.Add("");
    CHECK(missing.Search(missing.Buffer()) == -3);
    CHECK(missing.fResults.Count() == 0);

    REQUIRE(symlink(".", (tree.root + "/sub/loop").c_str()) == 0);
    QK_FileFinder loop(tree.root.c_str(), true);
    loop.fIncludeSuffixes.Add("e.doc");
    CHECK(loop.Search(loop.Buffer()) == 0);
    CHECK(found(loop, tree.root) == std::vector<std::string>{"sub/deeper/e.doc"});
  }
}
