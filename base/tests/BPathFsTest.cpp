#include "base/BHalvoPath.h"
#include "base/BPath.h"

#include "FileTree.h"

#include <catch2/catch.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {
BPath at(const std::string& p) {
  return BPath(p.c_str(), kPathNative);
}
}  // namespace

TEST_CASE("existence tests and folder creation", "[base][BPath][fs]") {
  FileTree tree("fs_exists");
  tree.File("Data/File.TXT");
  CHECK(at(tree.Path("Data/")).DirExists());
  CHECK(at("/").DirExists());
  CHECK(at(tree.Path("data")).DirExists());  // another letter case
  CHECK_FALSE(at(tree.Path("Data")).FileExists());
  CHECK_FALSE(at(tree.Path("Data/File.TXT")).DirExists());
  CHECK(at(tree.Path("data/file.txt")).FileExists());

  CHECK(at(tree.Path("New/Sub/")).CreateDir());
  CHECK(tree.Exists("New/Sub"));
  CHECK(at(tree.Path("New/Sub")).CreateDir());
  CHECK(at(tree.Path("DATA/Inner")).CreateDir());  // inside the existing Data
  CHECK(tree.Exists("Data/Inner"));
  CHECK_FALSE(at(tree.Path("Data/File.TXT/x")).CreateDir());

  BPath relative("Rel/Dir", kPathNative, tree.Root().c_str());
  CHECK(relative.CreateDir());
  CHECK(tree.Exists("Rel/Dir"));
}

TEST_CASE("deleting, copying and moving", "[base][BPath][fs]") {
  FileTree tree("fs_files");
  tree.File("box/a.txt").File("box/.b.txt").File("box/c/inner.txt").File("doc.txt", "document");
  tree.Link("doc.lnk", tree.Path("doc.txt"));

  at(tree.Path("box")).DeleteFolderContents();
  CHECK_FALSE(tree.Exists("box/a.txt"));
  CHECK_FALSE(tree.Exists("box/.b.txt"));
  CHECK(tree.Exists("box/c/inner.txt"));

  at(tree.Path("doc.lnk")).DeleteThisFile();  // the shortcut, never its target
  CHECK_FALSE(tree.Exists("doc.lnk"));
  CHECK(tree.Exists("doc.txt"));
  BPath relative("box/c/inner.txt", kPathNative, tree.Root().c_str());
  relative.DeleteThisFile();
  CHECK_FALSE(tree.Exists("box/c/inner.txt"));
  at(tree.Path("box/c")).DeleteThisFile();
  CHECK_FALSE(tree.Exists("box/c"));

  tree.File("copy.txt", "old");
  CHECK(at(tree.Path("doc.txt")).CopyTo(at(tree.Path("copy.txt"))));
  CHECK(tree.Read("copy.txt") == "document");
  CHECK_FALSE(at(tree.Path("missing.txt")).CopyTo(at(tree.Path("copy.txt"))));
  CHECK(tree.Read("copy.txt") == "document");

  CHECK_FALSE(at(tree.Path("doc.txt")).MoveTo(at(tree.Path("copy.txt"))));  // never replaces
  CHECK(tree.Read("copy.txt") == "document");
  CHECK(at(tree.Path("doc.txt")).MoveTo(at(tree.Path("moved.txt"))));
  CHECK_FALSE(tree.Exists("doc.txt"));
  CHECK(tree.Read("moved.txt") == "document");

  tree.File("x.obz").File("y.cr2").Folder("z.obz");
  BDeleteCompressedTwin(tree.Path("x.obj").c_str());
  CHECK_FALSE(tree.Exists("x.obz"));
  BDeleteCompressedTwin(tree.Path("y.crz").c_str());
  CHECK_FALSE(tree.Exists("y.cr2"));
  BDeleteCompressedTwin(tree.Path("z.obj").c_str());
  CHECK_FALSE(tree.Exists("z.obz"));
}

TEST_CASE("copies and moves find an existing destination in any letter case",
          "[base][BPath][fs]") {
  FileTree tree("fs_case");
  tree.File("sub/b.txt", "old").File("a.txt", "new").File("c.txt", "third");
  CHECK(at(tree.Path("a.txt")).CopyTo(at(tree.Path("SUB/B.TXT"))));
  CHECK(tree.Read("sub/b.txt") == "new");
  CHECK_FALSE(tree.Exists("sub/B.TXT"));
  CHECK_FALSE(tree.Exists("SUB"));

  CHECK_FALSE(at(tree.Path("c.txt")).MoveTo(at(tree.Path("Sub/B.txt"))));  // never replaces
  CHECK(tree.Read("sub/b.txt") == "new");
  CHECK_FALSE(tree.Exists("sub/B.txt"));
  CHECK(tree.Exists("c.txt"));

  CHECK(at(tree.Path("c.txt")).MoveTo(at(tree.Path("SUB/moved.txt"))));  // into the folder
  CHECK(tree.Read("sub/moved.txt") == "third");
  CHECK(at(tree.Path("a.txt")).MoveTo(at(tree.Path("A.TXT"))));  // a new letter case only
  CHECK(tree.Read("A.TXT") == "new");
  CHECK_FALSE(tree.Exists("a.txt"));
}

TEST_CASE("file times in Windows units", "[base][BPath][fs]") {
  FileTree tree("fs_times");
  tree.File("t.txt");
  const BPath file = at(tree.Path("t.txt"));
  // 2001-01-01 00:00:00 UTC: 978307200 s after 1970, 12622780800 s after 1601.
  const int64_t y2001 = 12622780800LL * 10000000LL;
  CHECK(file.SetTimeStamp(1, y2001 + 5));  // 500 ns
  int64_t t = 0;
  CHECK(file.GetTimeStamp(1, &t));
  CHECK(t == y2001 + 5);
  struct stat st;
  REQUIRE(stat(tree.Path("t.txt").c_str(), &st) == 0);
  CHECK(st.st_mtim.tv_sec == 978307200);
  CHECK(st.st_mtim.tv_nsec == 500);

  // An outside tool sets the time: the same value comes back.
  REQUIRE(std::system(
              ("touch -m -d '2001-01-01 00:00:00 UTC' '" + tree.Path("t.txt") + "'").c_str()) ==
          0);
  CHECK(file.GetTimeStamp(1, &t));
  CHECK(t == y2001);

  int64_t unchanged = 42;
  CHECK(file.GetTimeStamp(7, &unchanged));
  CHECK(unchanged == 42);
  CHECK_FALSE(file.SetTimeStamp(0, y2001));  // creation times cannot be set here
  CHECK_FALSE(at(tree.Path("none")).GetTimeStamp(1, &t));
  CHECK_FALSE(at(tree.Path("none")).RevealInExplorer());  // starts nothing
}

TEST_CASE("shortcuts and special folders", "[base][BPath][fs]") {
  FileTree tree("fs_links");
  tree.File("target/doc.txt");
  BPath shortcut(tree.Path("Doc").c_str(), kPathNative);
  CHECK(at(tree.Path("target/doc.txt")).CreateShortcut(&shortcut));
  CHECK(std::string(shortcut.GetPath()) == tree.Root());  // moved up to its folder
  BPath through(tree.Path("Doc.lnk").c_str(), kPathNative);
  CHECK(std::string(through.GetNativePath()) == tree.Path("target/doc.txt"));
  CHECK(through.FileExists());

  BString folder;
  setenv("TMPDIR", tree.Root().c_str(), 1);
  BGetSpecialFolder(&folder, 0);
  CHECK(folder == (tree.Root() + "/").c_str());
  setenv("XDG_DATA_HOME", tree.Path("xdg").c_str(), 1);
  BGetSpecialFolder(&folder, 4);
  CHECK(folder == tree.Path("xdg/Halvo").c_str());
  BGetSpecialFolder(&folder, 10);
  CHECK(folder.IsEmpty());
  const BPath data = BPath::DataFolder("Logs");
  CHECK(std::string(data.GetNativePath()) == tree.Path("xdg/Halvo/Logs"));
  CHECK(tree.Exists("xdg/Halvo/Logs"));
  CHECK(BPath::TempFolder("scratch").DirExists());
  unsetenv("TMPDIR");
  unsetenv("XDG_DATA_HOME");
}
