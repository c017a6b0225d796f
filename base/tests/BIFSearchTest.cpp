#include "base/BIFSearch.h"

#include <catch2/catch.hpp>

#include <string>

namespace {
struct Progress : BIFSearch {
  void OnProgress(bool allDone) override { done = done || allDone; }
  bool done = false;
};
}  // namespace

TEST_CASE("the indexer search answers unavailable", "[base]") {
  CHECK_FALSE(BIFSIsAvailable());
  const BPath folder("/tmp/models", kPathNative);
  CHECK_FALSE(BIFSIsFolderIndexed(folder));
  CHECK_FALSE(BIFSIsUnderIndexedRoot(folder));
  CHECK_FALSE(BIFSAddFolderToIndex(folder));
  CHECK_FALSE(BIFSNotifyFolderChanged(folder, true, 1));
  void* object = &object;
  CHECK((BIFSGetCrawlScopeManager(&object) == kBIFSUnavailable && object == nullptr));
  WDSSessionInfo session;
  CHECK(session.OpenQuery("provider", "SELECT") == kBIFSUnavailable);
  CHECK((session.GetRowCount() == 0 && session.GetColumn(1, 0, nullptr) == nullptr));

  Progress search;
  search.AddExtension("*.obj");
  search.AddExtension("obj");
  search.AddExtension("hv3");
  CHECK(search.Extensions().size() == 2);
  CHECK(search.Query(false, {folder}, BString("\"quoted\" text"), -1) == kBIFSUnavailable);
  CHECK(search.done);
  CHECK(search.GetResultCount() == 0);
  BString text("x");
  search.GetResultText(&text, 0, 1);
  CHECK(text.IsEmpty());
  BPath path;
  CHECK_FALSE(search.GetResultPath(0, &path));
  search.Cancel();
  CHECK(search.IsCancelled());

  CHECK(std::string(BIFSMakeFolderUrl(folder, true).String()) == "file:///tmp/models/");
  CHECK(BIFSUrlPrefixMatch(u"file:///a\\b", u"file:///a/b/c"));
  CHECK_FALSE(BIFSUrlPrefixMatch(u"file:///a/x", u"file:///a/b"));
}
