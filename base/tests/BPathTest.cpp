#include "base/BPath.h"
#include "base/BPathUtils.h"

#include <catch2/catch.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {
std::string str(const BString& s) {
  return s.String();
}
}  // namespace

TEST_CASE("path functions: split, colon forms, extensions, twins", "[base][BPath]") {
  BString folder, name, ext;
  BSplitPath("/data/a/b.txt", &folder, &name, &ext);
  CHECK(str(folder) == "/data/a");
  CHECK(str(name) == "b");
  CHECK(str(ext) == "txt");
  BSplitPath("/x", &folder, &name, &ext);
  CHECK(str(folder) == "/");
  CHECK(str(ext).empty());
  BSplitPath("D:\\a\\b.txt", &folder, nullptr, nullptr);
  CHECK(str(folder) == "D:\\a");

  struct Conv {
    const char* in;
    const char* out;
  };
  BString out;
  for (const Conv& c : {Conv{":Runtime:geometries:props:constraint.obj",
                             "Runtime/geometries/props/constraint.obj"},
                        Conv{":a:b:", "a/b"}, Conv{"a::b", "a//b"}, Conv{"D:\\x", "D:/x"}}) {
    REQUIRE(BColonPathToWindows(c.in, &out) == 0);
    CHECK(str(out) == c.out);
  }
  for (const Conv& c :
       {Conv{"Runtime/x.obj", ":Runtime:x.obj"}, Conv{"/Runtime/x.obj", "Runtime:x.obj"},
        Conv{":a", ":a"}, Conv{"a\\b", ":a:b"}, Conv{"D:\\x", "D:\\x"}}) {
    REQUIRE(BWindowsPathToColon(c.in, &out) == 0);
    CHECK(str(out) == c.out);
  }
  CHECK(BWindowsPathToColon("", &out) == -1);
  CHECK(BColonPathToWindows(nullptr, &out) == -1);

  char rel[] = "./a/../b";
  BRelativePathToColon(rel);
  CHECK(std::string(rel) == ":a::b");

  CHECK(BIsShortFileName((":a:" + std::string(31, 'n')).c_str()));
  CHECK_FALSE(BIsShortFileName((":a:" + std::string(32, 'n')).c_str()));
  CHECK(BIsShortFileName("a:"));

  BString p("x.cr2.lnk");
  BReplaceFileExtension(&p, "crz");
  CHECK(str(p) == "x.crz.lnk");
  p = "x.cr2.lnk";
  BReplaceFileExtension(&p, nullptr);
  CHECK(str(p) == "x");
  CHECK(str(BString("dir.v2/file").ReplaceExtension("obj")) == "dir.v2/file.obj");

  BGetExtension("a.b/c", &out);
  CHECK(out.IsEmpty());
  BGetExtension("a.b\\c", &out);
  CHECK(out.IsEmpty());
  CHECK(BTypeCodeMatchesExtension(".h2z", 0x6876325Au));  // 'hv2Z'
  CHECK_FALSE(BTypeCodeMatchesExtension(".H2Z", 0x6876325Au));
  CHECK_FALSE(BTypeCodeMatchesExtension(".h2z", 0x12345678u));

  for (const Conv& c :
       {Conv{":Runtime:libraries:character:x.cr2", "Runtime/libraries/character/x.crz"},
        Conv{"x.CRZ", "x.cr2"}, Conv{"x.txt", "x.txt"}, Conv{"x.hv2.lnk", "x.h2z.lnk"},
        Conv{"C:\\Old\\tree.obj", "C:/Old/tree.obz"}}) {
    BCompressedTwinName(c.in, &out);
    CHECK(str(out) == c.out);
  }
}

TEST_CASE("path styles, relative flag and derived forms", "[base][BPath]") {
  BPath colon(":Runtime:geometries:props:constraint.obj", kPathColon, "/opt/Content/");
  CHECK(str(colon.GetRootPath()) == "/opt/Content");
  CHECK(colon.IsRelative());
  CHECK(str(colon.GetPath()) == "Runtime/geometries/props/constraint.obj");
  CHECK(str(colon.GetNativePath()) == "/opt/Content/Runtime/geometries/props/constraint.obj");
  CHECK(str(colon.GetColonPath()) == ":Runtime:geometries:props:constraint.obj");

  BPath empty("", kPathNative, "/lib");
  CHECK(empty.IsRelative());
  CHECK(str(empty.GetColonPath()) == ":");
  CHECK(str(empty.GetNativePath()) == "/lib");

  BPath abs("/Runtime/a.obj", kPathNative, "/lib");
  CHECK_FALSE(abs.IsRelative());
  CHECK(str(abs.GetNativePath()) == "/Runtime/a.obj");

  BPath win("Runtime\\textures\\a.jpg", kPathNative, "/lib");
  CHECK(str(win.GetNativePath()) == "/lib/Runtime/textures/a.jpg");

  struct Detect {
    const char* text;
    const char* stored;
    bool relative;
  };
  for (const Detect& d :
       {Detect{"/data/a.obj", "/data/a.obj", false}, Detect{"a:b:c.obj", "/a/b/c.obj", false},
        Detect{":a:b", "a/b", true}, Detect{"a/b:c", "a/b:c", true},
        Detect{"D:\\Old\\a.obj", "D:/Old/a.obj", true},
        Detect{"Runtime\\t\\a.jpg", "Runtime/t/a.jpg", true}}) {
    BPath p(d.text, kPathDetect);
    INFO(d.text);
    CHECK(str(p.GetPath()) == d.stored);
    CHECK(p.IsRelative() == d.relative);
  }

  // Copies take the text again in native style.
  BPath copy(colon);
  CHECK(str(copy.GetNativePath()) == str(colon.GetNativePath()));
  CHECK(str(copy.GetRootPath()) == "/opt/Content");
  uint8_t pascal[] = {5, ':', 'a', ':', 'b', 'c'};
  CHECK(str(BPath(pascal, "/r").GetNativePath()) == "/r/a/bc");
}

TEST_CASE("appending, moving up and extensions", "[base][BPath]") {
  struct Append {
    const char* base;
    const char* text;
    int32_t style;
    const char* result;
  };
  for (const Append& a :
       {Append{"/d/a/", "/b", kPathNative, "/d/a/b"}, Append{"/d/a", "b", kPathNative, "/d/a/b"},
        Append{"/d/a", "x/y", kPathSlash, "/d/a/x/y"},
        Append{"/d/a", ":x:y", kPathColon, "/d/a/x/y"}, Append{"", "b", kPathNative, "b"}}) {
    BPath p(a.base, kPathNative);
    p.AppendPath(a.text, a.style);
    CHECK(str(p.GetPath()) == a.result);
  }

  BPath up("/d/a/b/", kPathNative);
  BString removed;
  up.MoveUpOneFolder(&removed);
  CHECK(str(up.GetPath()) == "/d/a");
  CHECK(str(removed) == "b");
  up.MoveUpOneFolder(&removed);
  up.MoveUpOneFolder(&removed);
  CHECK(str(up.GetPath()) == "/");
  CHECK(str(removed) == "d");
  up.MoveUpOneFolder(&removed);
  CHECK(str(up.GetPath()) == "/");
  CHECK(removed.IsEmpty());

  BPath models("models", kPathNative, "/Lib");
  models.MoveUpOneFolder(&removed);
  CHECK(str(models.GetPath()) == "/Lib");
  CHECK_FALSE(models.IsRelative());
  CHECK(str(removed) == "models");

  BPath bare("models", kPathNative);
  bare.MoveUpOneFolder(&removed);
  CHECK(str(bare.GetPath()).empty());
  CHECK(str(removed) == "models");

  BPath e("/d/a.b/file", kPathNative);
  e.SetExtension("obj");
  CHECK(str(e.GetPath()) == "/d/a.b/file.obj");
  BPath f("/d/a/file.cr2", kPathNative);
  f.SetExtension("CR2");
  CHECK(str(f.GetPath()) == "/d/a/file.cr2");
  f.SetExtension("obj");
  CHECK(str(f.GetPath()) == "/d/a/file.obj");
  f.SetExtension("gz", false);
  CHECK(str(f.GetPath()) == "/d/a/file.obj.gz");

  BString s;
  f.GetFileName(&s, true);
  CHECK(str(s) == "file.obj.gz");
  f.GetFileName(&s, false);
  CHECK(str(s) == "file.obj");
  f.GetFolder(&s);
  CHECK(str(s) == "/d/a");

  BPath unique("/tmp/T/scene.obj", kPathNative);
  unique.MakeUniqueName();
  const std::string u = unique.GetPath();
  CHECK(u.rfind("/tmp/T/scene_", 0) == 0);
  CHECK(u.size() > 4);
  CHECK(u.substr(u.size() - 4) == ".obj");
}

TEST_CASE("comparing paths ignores case and one trailing separator", "[base][BPath]") {
  CHECK(BPath("/D/A/", kPathNative).IsSamePath(BPath("/d/a", kPathNative)));
  CHECK_FALSE(BPath("/D/A", kPathNative).IsSamePath(BPath("/D/AB", kPathNative)));
  const BPath file("/Lib/Runtime/x.obj", kPathNative);
  CHECK(file.IsInside(BPath("/lib", kPathNative)));
  CHECK_FALSE(file.IsInside(BPath("/Li", kPathNative)));
  CHECK(BPath("/Lib", kPathNative).IsInside(BPath("/lib/", kPathNative)));

  BPath under("/Content/Runtime/a.obj", kPathNative, "/content");
  CHECK(under.MakeRelativeToRoot());
  CHECK(under.IsRelative());
  CHECK(str(under.GetPath()) == "Runtime/a.obj");
  BPath outside("/Contents/a.obj", kPathNative, "/Content");
  CHECK_FALSE(outside.MakeRelativeToRoot());
  CHECK(str(outside.GetPath()) == "/Contents/a.obj");
}

TEST_CASE("shortcut components are followed in the resolved form", "[base][BPath]") {
  const std::string dir = std::string(KIVO_TEST_BINARY_DIR) + "/lnk_fixture";
  std::remove((dir + "/Data.lnk").c_str());
  mkdir(dir.c_str(), 0755);
  mkdir((dir + "/Data").c_str(), 0755);
  REQUIRE(symlink((dir + "/Data").c_str(), (dir + "/Data.lnk").c_str()) == 0);

  BPath p((dir + "/Data.lnk/file.txt").c_str(), kPathNative);
  CHECK(str(p.GetNativePath()) == dir + "/Data/file.txt");
  BPath missing((dir + "/Gone.lnk/file.txt").c_str(), kPathNative);
  CHECK(str(missing.GetNativePath()) == dir + "/Gone.lnk/file.txt");

  BString target;
  CHECK(BResolveShortcut((dir + "/Data").c_str(), &target) == 0);  // Data + ".lnk" is a link
  CHECK(str(target) == dir + "/Data");
  CHECK(BResolveShortcut((dir + "/plain.txt").c_str(), &target) == 0);
  CHECK(str(target) == dir + "/plain.txt");
  CHECK(BResolveShortcut(std::string(5000, 'a').c_str(), &target) == -1);
}

TEST_CASE("case-insensitive fallback finds content written on Windows", "[base][BPath]") {
  const std::string dir = std::string(KIVO_TEST_BINARY_DIR) + "/case_fixture";
  mkdir(dir.c_str(), 0755);
  mkdir((dir + "/Textures").c_str(), 0755);
  FILE* f = std::fopen((dir + "/Textures/Skin.JPG").c_str(), "w");
  REQUIRE(f);
  std::fclose(f);

  BString actual;
  CHECK(BResolveCase((dir + "/textures/skin.jpg").c_str(), &actual));
  CHECK(str(actual) == dir + "/Textures/Skin.JPG");
  CHECK_FALSE(BResolveCase((dir + "/textures/other.jpg").c_str(), &actual));

  // A file created after the folder was cached is still found.
  f = std::fopen((dir + "/Textures/New.PNG").c_str(), "w");
  REQUIRE(f);
  std::fclose(f);
  CHECK(BResolveCase((dir + "/TEXTURES/new.png").c_str(), &actual));
  CHECK(str(actual) == dir + "/Textures/New.PNG");
}
