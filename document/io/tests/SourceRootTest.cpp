#include "document/io/SourceRoot.h"

#include <catch2/catch.hpp>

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
