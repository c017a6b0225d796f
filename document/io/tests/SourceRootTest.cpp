#include "document/io/SourceRoot.h"

#include "document/io/SourceRootsFile.h"

#include <catch2/catch.hpp>

#include <fstream>
#include <iterator>
#include <string>

TEST_CASE("roots are ordered by kind, deeper folders first, and found by prefix", "[document_io]") {
  SourceRootSet set;
  set.AddRoot("/media", kRootCustom, "Props");
  set.AddRoot("/media/sounds", kRootCustom, "Sfx");
  set.AddRoot("/lib", kRootLibrary, nullptr);
  set.AddRoot("/lib", kRootLibrary, "Other");  // same kind and path: the first name stays
  set.AddRoot("", kRootContent, "Empty");        // ignored
  REQUIRE(set.Roots().size() == 3);
  CHECK(set.Roots()[0].name == "Sfx");
  CHECK(set.Roots()[2].name == "Library");

  using P = std::pair<std::string, std::string>;
  CHECK(set.FindRootFor("/media/sounds/a.wav") == P{"Sfx", "a.wav"});
  CHECK(set.FindRootFor("/media/b.png") == P{"Props", "b.png"});
  CHECK(set.FindRootFor("/Media/b.png") == P{"Absolute", "/Media/b.png"});  // case-sensitive
  CHECK(set.FindRootFor("") == P{"Absolute", ""});

  {
    ProjectRootScope scope(set, "/lib/doc/scene.kivoproj");
    // Project (kind 2) comes before Library (kind 3).
    CHECK(set.FindRootFor("/lib/doc/a.png") == P{"Project", "a.png"});
  }
  CHECK(set.ProjectRootPath().empty());

  CHECK(set.ResolveAgainstRoot("Images/a.png", "Library") == "/lib/Images/a.png");
  CHECK(set.ResolveAgainstRoot("x\\y.png", "Sfx") == "/media/sounds/x/y.png");
  CHECK(set.ResolveAgainstRoot("/abs.png", "Sfx") == "/abs.png");
  // An unknown root resolves against the Project root, and without one stays relative.
  CHECK(set.ResolveAgainstRoot("a.png", "Nowhere") == "a.png");
  set.AddRoot("/doc", kRootProject, nullptr);
  CHECK(set.ResolveAgainstRoot("a.png", "Nowhere") == "/doc/a.png");
  CHECK(set.KindOfRoot("Props") == kRootCustom);
  CHECK(set.HasCustomRoot("/media"));
  set.RemoveRoot("/media", kRootCustom);
  CHECK_FALSE(set.HasCustomRoot("/media"));
}

TEST_CASE("a root holds a path only up to a separator", "[document_io]") {
  SourceRootSet set;
  set.AddRoot("/m/lib", kRootCustom, "Lib");
  set.AddRoot("/m/art/", kRootCustom, "Art");
  set.AddRoot("C:\\docs", kRootCustom, "Docs");
  using P = std::pair<std::string, std::string>;
  const struct {
    const char* path;
    P stored;
  } cases[] = {
      {"/m/library/a.png", {"Absolute", "/m/library/a.png"}},
      {"/m/lib2/a.png", {"Absolute", "/m/lib2/a.png"}},
      {"/m/lib/a.png", {"Lib", "a.png"}},
      {"/m/lib", {"Lib", ""}},
      {"/m/art/b.png", {"Art", "b.png"}},
      {"/m/artwork/b.png", {"Absolute", "/m/artwork/b.png"}},
      {"C:\\docs\\c.png", {"Docs", "c.png"}},
      {"C:\\docs2\\c.png", {"Absolute", "C:\\docs2\\c.png"}},
  };
  for (const auto& c : cases) {
    INFO(c.path);
    CHECK(set.FindRootFor(c.path) == c.stored);
  }
  // The document folder: a sibling folder whose name starts with the folder's is not inside it.
  ProjectRootScope scope(set, "/w/kx/scene.kivoproj");
  CHECK(set.FindRootFor("/w/kx2/c.png") == P{"Absolute", "/w/kx2/c.png"});
  CHECK(set.FindRootFor("/w/kx/sub/c.png") == P{"Project", "sub/c.png"});
}

TEST_CASE("SourceRoots.json keeps the named Custom roots", "[document_io]") {
  const std::string file = std::string(KIVO_TEST_BINARY_DIR) + "/SourceRoots.json";
  SourceRootSet set;
  set.AddRoot("/media/props", kRootCustom, "Props");
  set.AddRoot("/media/unnamed", kRootCustom, "");
  set.AddRoot("/lib", kRootLibrary, nullptr);
  REQUIRE(SaveSourceRootsFile(set, file.c_str()) == 0);
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CHECK(text == R"({"source_roots":{"custom_roots":[{"path":"/media/props","relativeTo":"Custom","name":"Props"}]}})");
  SourceRootSet loaded;
  loaded.AddRoot("/media/props", kRootCustom, "Kept");  // an entry already present stays
  LoadSourceRootsFile(loaded, file.c_str());
  LoadSourceRootsFile(loaded, "/nonexistent/SourceRoots.json");
  REQUIRE(loaded.Roots().size() == 1);
  CHECK(loaded.Roots()[0].name == "Kept");
  std::ofstream(file) << R"({"source_roots":{"custom_roots":[{"path":"/a","name":"A"},{"path":5}]}})";
  SourceRootSet damaged;
  LoadSourceRootsFile(damaged, file.c_str());
  CHECK(damaged.IsEmpty());
  std::ofstream(file) << R"({"source_roots":{"custom_roots":[{"path":"\\srv\\x","name":"X"},{"path":"/y"}]}})";
  SourceRootSet two;
  LoadSourceRootsFile(two, file.c_str());
  REQUIRE(two.Roots().size() == 2);
  CHECK(two.Roots()[1].path == "/srv/x");
}
