#include "base/BFileSearch.h"

#include "FileTree.h"

#include <catch2/catch.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// Empties the process-wide search state before a case.
void reset_search() {
  BFileSearch::Shutdown();
  BFileSearch::ClearMissingFiles();
  while (BFileSearch::GetRootCount() > 0)
    BFileSearch::RemoveRootAt(0);
  BFileSearch::SetSearchDepth(kSearchDepthDeep);
  BFileSearch::SetLocateHandler(nullptr);
  BFileSearch::SetLocateEnabled(true);
  BFileSearch::Initialize();
}

BPath at(const std::string& p) {
  return BPath(p.c_str(), kPathNative);
}

std::vector<std::string> list_paths() {
  std::vector<std::string> v;
  for (int32_t i = 0; i < BFileSearch::GetSearchPathCount(); ++i)
    v.emplace_back(BFileSearch::GetSearchPathAt(i)->path.GetNativePath());
  return v;
}

std::vector<int32_t> list_kinds() {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < BFileSearch::GetSearchPathCount(); ++i)
    v.push_back(BFileSearch::GetSearchPathAt(i)->kind);
  return v;
}

struct CountingHandler : BLocateFileHandler {
  bool LocateFile(int32_t code, const BString& requested, BString* found, const BString& filter,
                  int32_t) override {
    calls.push_back(code);
    if (code == 2)
      lastRequest = requested.String();
    CHECK(filter == "*.*");
    if (code == 2 && !answer.empty()) {
      *found = answer.c_str();
      return true;
    }
    return false;
  }
  std::vector<int32_t> calls;
  std::string lastRequest;
  std::string answer;
};

std::string find(const std::string& name, int32_t kind, bool allowLocate = false) {
  BString s(name.c_str());
  return BFileSearch::FindFile(&s, kind, allowLocate) ? std::string(s.String()) : std::string("-");
}

}  // namespace

TEST_CASE("search paths stay in unsigned kind order", "[base][BFileSearch]") {
  reset_search();
  BFileSearch::AddSearchPath(at("/k/all"), kSearchAll, true, false);
  BFileSearch::AddSearchPath(at("/k/spe"), kSearchSpecific, true, false);
  BFileSearch::AddSearchPath(at("/k/img"), kSearchImage, true, false);
  BFileSearch::AddSearchPath(at("/k/five"), 5, true, false);
  CHECK(list_kinds() == std::vector<int32_t>{0, 5, -3, -2});

  CHECK_FALSE(BFileSearch::AddSearchPath(at("/K/IMG/"), kSearchImage, true, false));
  CHECK_FALSE(BFileSearch::AddSearchPath(at("/k/img"), kSearchImage, true, true));
  CHECK(BFileSearch::GetSearchPathAt(2)->recursive);
  CHECK(BFileSearch::GetSearchPathCount() == 4);
  CHECK_FALSE(BFileSearch::RemoveSearchPath(at("/k/img"), kSearchImage, false));
  CHECK(BFileSearch::RemoveSearchPath(at("/k/img"), kSearchImage, true));
  CHECK_FALSE(BFileSearch::AddSearchPath(at(""), kSearchAll, true, false));

  reset_search();
  for (const char* p : {"/a", "/b", "/c"})
    BFileSearch::AddSearchPath(at(p), kSearchAll, true, false);
  BFileSearch::AddSearchPathFirst(at("/s"), kSearchSpecific, false);
  BFileSearch::PromoteSearchPath(3);
  CHECK(list_paths() == std::vector<std::string>{"/s", "/c", "/a", "/b"});

  reset_search();
  for (const char* p : {"/A", "/Lib/x", "/B", "/Lib/y"})
    BFileSearch::AddSearchPath(at(p), kSearchAll, true, false);
  BFileSearch::BringSearchPathsToFront("/lib", kSearchAll);
  CHECK(list_paths() == std::vector<std::string>{"/Lib/x", "/Lib/y", "/A", "/B"});

  const int32_t id = BFileSearch::SaveSearchPaths();
  CHECK(id > 0);
  BFileSearch::AddRoot("/content");
  BFileSearch::ClearSearchPaths();
  CHECK(BFileSearch::RestoreSearchPaths(id));
  CHECK(list_paths() == std::vector<std::string>{"/Lib/x", "/Lib/y", "/A", "/B"});
  CHECK(BFileSearch::GetRootCount() == 0);
  CHECK_FALSE(BFileSearch::RestoreSearchPaths(id + 1));
  CHECK(BFileSearch::SaveSearchPaths() == id + 1);
}

TEST_CASE("roots, kinds, found and missing files", "[base][BFileSearch]") {
  reset_search();
  CHECK(BFileSearch::AddRoot("/Content"));
  CHECK_FALSE(BFileSearch::AddRoot("/Content"));
  CHECK(BFileSearch::AddRoot("/App"));
  CHECK(BFileSearch::IndexOfRoot("/app") == 1);
  CHECK(BFileSearch::MoveRootToFront("/APP", false));
  CHECK(BFileSearch::GetRoot(0) == "/App");
  CHECK_FALSE(BFileSearch::MoveRootToFront("/none", false));
  CHECK(BFileSearch::MoveRootToFront("/new", true));
  CHECK(BFileSearch::GetRootCount() == 3);

  CHECK(BFileSearch::RegisterKind(kSearchAll));
  CHECK_FALSE(BFileSearch::RegisterKind(7));
  CHECK(BFileSearch::KindAt(BFileSearch::IndexOfKind(7)) == 7);
  CHECK(BFileSearch::KindAt(99) == -1);
  BFileSearch::SetKindRoot(7, at("/kinds/seven"));
  BPath root;
  BFileSearch::GetKindRoot(&root, 7);
  CHECK(std::string(root.GetNativePath()) == "/kinds/seven");

  const BString requested("D:\\Old\\Runtime\\t.jpg");
  CHECK(BFileSearch::RememberFoundFile(requested, BString("/lib/t.jpg"), kSearchImage, false));
  BString out;
  CHECK(BFileSearch::LookupFoundFile(requested.String(), &out));
  CHECK(BFileSearch::LookupFoundFile(u"t.jpg", &out));
  CHECK(out == "/lib/t.jpg");
  CHECK_FALSE(BFileSearch::RememberFoundFile(BString("/x"), BString("/x"), kSearchAll, false));
  CHECK(BFileSearch::ForgetFoundFile(u"t.jpg"));

  BFileSearch::AddMissingFile("C:\\trees\\Tree.obj");
  BFileSearch::AddMissingFile(":Runtime:Tree.obj");
  int32_t index = 5;
  CHECK_FALSE(BFileSearch::IsMissingFile("/x/Tree.OBJ", &index));
  CHECK(index == -1);
  CHECK(BFileSearch::IsMissingFile("/y/Tree.obj", &index));
  CHECK(index == 0);
  CHECK(BFileSearch::RemoveMissingFile("Tree.obj"));
  CHECK_FALSE(BFileSearch::IsMissingFile("Tree.obj"));

  CHECK(BFileSearch::SplitAtFolder("D:\\Old\\Content\\Runtime\\libraries\\character\\x.cr2",
                                   "runtime", false, &out, nullptr));
  CHECK(out == "D:/Old/Content");
  BString rest;
  CHECK(BFileSearch::SplitAtFolder("/Old/RUNTIME/a/b.obj", "runtime", false, nullptr, &rest));
  CHECK(rest == "RUNTIME/a/b.obj");
  CHECK_FALSE(BFileSearch::SplitAtFolder("/Old/RUNTIME/a", "runtime", true, nullptr, &rest));
  CHECK(BFileSearch::ToNativeRelative(":Runtime:a.obj") == "Runtime/a.obj");

  const BSortedArrayString tif = BFileSearch::GetImageAlternatives("a.TIF");
  REQUIRE(tif.GetCount() == 2);
  CHECK((tif[0] == "a.pict" && tif[1] == "a.pct"));
  const BSortedArrayString pict = BFileSearch::GetImageAlternatives("b.pict");
  REQUIRE(pict.GetCount() == 2);
  CHECK((pict[0] == "b.tif" && pict[1] == "b.tiff"));
  CHECK(BFileSearch::GetImageAlternatives("c.png").GetCount() == 0);
}

TEST_CASE("names from another machine are found in the fixed order", "[base][BFileSearch]") {
  reset_search();
  FileTree tree("search");
  tree.File("Content/Runtime/Textures/A.jpg")
      .File("App/Runtime/textures/b.jpg")
      .File("Content/geo/figure.crz")
      .File("Content/img/c.pict")
      .File("cwd/rel.obj")
      .File("Lib/Tex/one.jpg")
      .File("Lib/Tex/two.jpg");
  const std::string content = tree.Path("Content"), app = tree.Path("App");

  // An absolute name that exists, and one whose compressed twin exists.
  CHECK(find(tree.Path("Lib/Tex/one.jpg"), kSearchAll) == tree.Path("Lib/Tex/one.jpg"));
  CHECK(find(tree.Path("Content/geo/figure.cr2"), kSearchAll) ==
        tree.Path("Content/geo/figure.crz"));
  // A relative name is never tested against the current folder.
  REQUIRE(chdir(tree.Path("cwd").c_str()) == 0);
  CHECK(find("rel.obj", kSearchAll) == "-");
  REQUIRE(chdir(KIVO_TEST_BINARY_DIR) == 0);

  BFileSearch::AddRoot(content.c_str());
  BFileSearch::AddRoot(app.c_str());
  BFileSearch::SetDebugMode(true, at(tree.Path("debugBFileSearch.log")));
  CHECK(find("E:\\Old\\Runtime\\textures\\a.jpg", kSearchImage) ==
        tree.Path("Content/Runtime/Textures/A.jpg"));
  const std::string log = tree.Read("debugBFileSearch.log");
  CHECK(log.find("Found (CheckExistsUnderRoot 4): " +
                 tree.Path("Content/Runtime/Textures/A.jpg")) != std::string::npos);
  CHECK(log.find("Trying (CheckExistsUnderRoot 1): " + app) == std::string::npos);
  CHECK(find(":Runtime:textures:b.jpg", kSearchAll) == tree.Path("App/Runtime/textures/b.jpg"));
  BFileSearch::SetDebugMode(false, at(tree.Path("debugBFileSearch.log")));
  BFileSearch::CloseSearchLog();

  BFileSearch::SetSearchDepth(kSearchDepthNone);
  CHECK(find(":Runtime:textures:b.jpg", kSearchAll) == "-");  // the second root is not tried
  BFileSearch::SetSearchDepth(kSearchDepthDeep);

  // Image alternatives only for image requests.
  CHECK(find(tree.Path("Content/img/c.tif"), kSearchAll) == "-");
  BFileSearch::RemoveRootAt(0);
  BFileSearch::InsertRootFirst(tree.Path("Content/img").c_str());
  CHECK(find("c.tif", kSearchImage) == tree.Path("Content/img/c.pict"));
  CHECK(find("c.tif", kSearchAll) == "-");
}

TEST_CASE("search paths serve by kind, and the finder learns", "[base][BFileSearch]") {
  reset_search();
  FileTree tree("learn");
  tree.File("Geo/g.jpg")
      .File("Any/h.jpg")
      .File("Lib/Tex/one.jpg")
      .File("Lib/Tex/two.jpg")
      .File("Deep/a/b/c/deep.obj")
      .Link("Deep/a/loop", "..");
  BFileSearch::AddSearchPath(at(tree.Path("Geo")), kSearchGeometry, true, false);
  CHECK(find("g.jpg", kSearchImage) == "-");
  CHECK(find("g.jpg", kSearchGeometry) == tree.Path("Geo/g.jpg"));
  BFileSearch::AddSearchPath(at(tree.Path("Any")), kSearchAll, true, false);
  CHECK(find("C:\\Old\\h.jpg", kSearchImage) == tree.Path("Any/h.jpg"));

  CountingHandler host;
  host.answer = tree.Path("Lib/Tex/one.jpg");
  BFileSearch::SetLocateHandler(&host);
  BString name("X:\\Tex\\one.jpg");
  REQUIRE(BFileSearch::LocateFile(&name, kSearchImage, true, true, true));
  CHECK(std::string(name.String()) == tree.Path("Lib/Tex/one.jpg"));
  CHECK(host.calls == std::vector<int32_t>{2, 1});
  CHECK(host.lastRequest == "X:/Tex/one.jpg");
  CHECK(BFileSearch::IndexOfSearchPath(at(tree.Path("Lib/Tex")), kSearchImage) >= 0);
  host.calls.clear();
  CHECK(find("Y:\\other\\two.jpg", kSearchImage, true) == tree.Path("Lib/Tex/two.jpg"));
  CHECK(host.calls.empty());

  // A failure recorded as missing ends later searches before the search paths and the host.
  host.answer.clear();
  BString tree1("D:\\x\\tree.obj");
  CHECK_FALSE(BFileSearch::LocateFile(&tree1, kSearchGeometry, true, true, false));
  CHECK(host.calls == std::vector<int32_t>{2});
  host.calls.clear();
  CHECK(find("E:\\y\\tree.obj", kSearchGeometry, true) == "-");
  CHECK(host.calls.empty());
  BFileSearch::SetLocateHandler(nullptr);

  // The subfolder pass reaches deep folders and ends at a link back up the tree.
  BFileSearch::AddSearchPath(at(tree.Path("Deep")), kSearchAll, true, true);
  CHECK(find("deep.obj", kSearchAll) == tree.Path("Deep/a/b/c/deep.obj"));
  CHECK(find("nowhere.obj", kSearchAll) == "-");
}

TEST_CASE("a shortcut component leads to its folder", "[base][BFileSearch]") {
  reset_search();
  FileTree tree("search_lnk");
  tree.File("Real/doc.hv2").Link("Real.lnk", tree.Path("Real"));
  CHECK(find(tree.Path("Real.lnk/doc.hv2"), kSearchAll) == tree.Path("Real/doc.hv2"));
}

// A host whose locate answer comes from another thread that searches too, as a host that asks
// its interface thread does.
struct ForwardingHandler : BLocateFileHandler {
  bool LocateFile(int32_t code, const BString&, BString*, const BString&, int32_t) override {
    if (code != 2)
      return false;
    pending = std::async(std::launch::async, [] { return BFileSearch::GetRootCount(); });
    answered = pending.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    return false;
  }
  std::future<int32_t> pending;
  bool answered = false;
};

TEST_CASE("threads search and learn at once", "[base][BFileSearch]") {
  reset_search();
  FileTree tree("threads");
  for (int i = 0; i < 8; ++i)
    tree.File("Lib/f" + std::to_string(i) + ".jpg");
  BFileSearch::AddSearchPath(at(tree.Path("Lib")), kSearchAll, true, false);

  // Loaders find, learn and record missing names while another thread rewrites the lists.
  std::atomic<int> found{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&found, &tree, t] {
      for (int i = 0; i < 40; ++i) {
        BString name(("C:\\Old\\f" + std::to_string((i + t) % 8) + ".jpg").c_str());
        if (BFileSearch::LocateFile(&name, kSearchImage, false, false, true))
          ++found;
        BString missing(("C:\\Old\\none" + std::to_string(i) + ".jpg").c_str());
        CHECK_FALSE(BFileSearch::LocateFile(&missing, kSearchImage, false, true, true));
        BFileSearch::AddSearchPath(at(tree.Path("Lib")), kSearchAll - (i % 3), true, false);
      }
    });
  workers.emplace_back([&tree] {
    for (int i = 0; i < 40; ++i) {
      const int32_t id = BFileSearch::SaveSearchPaths();
      BFileSearch::AddSearchPath(at(tree.Path("Lib/x" + std::to_string(i))), kSearchAll, true,
                                 false);
      BFileSearch::ClearFoundFiles();
      BFileSearch::RestoreSearchPaths(id);
      BFileSearch::DeleteSavedSearchPaths(id);
    }
  });
  for (std::thread& w : workers)
    w.join();
  CHECK(found.load() == 4 * 40);

  // The host's handler runs without the search lock.
  ForwardingHandler host;
  BFileSearch::SetLocateHandler(&host);
  BString name("Z:\\gone\\nothing.obj");
  CHECK_FALSE(BFileSearch::FindFile(&name, kSearchGeometry, true));
  CHECK(host.answered);
  BFileSearch::SetLocateHandler(nullptr);
}
