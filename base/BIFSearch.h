// BIFSearch - file search through the system's search indexer. This platform has no indexer
// service that the engine can query, so the search is always "unavailable": BIFSIsAvailable
// answers false, a query finds nothing and the crawl-scope calls fail. The class keeps its
// interface so that callers build and behave the same everywhere.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "base/BPath.h"
#include "base/BString.h"

// The result code of every indexer call here (the indexer is not available).
constexpr int32_t kBIFSUnavailable = static_cast<int32_t>(0x80004001u);

class BIFSearch;

// The indexer query of one search. With no indexer it never opens: OpenQuery answers
// kBIFSUnavailable, there are no rows and no columns.
class WDSSessionInfo {
 public:
  WDSSessionInfo() = default;
  virtual ~WDSSessionInfo() { Close(); }
  int32_t OpenQuery(const char* connection, const char* sql);
  void Close() { fOpen = false; }
  // Always 0.
  int64_t GetRowCount() { return 0; }
  // Null: there are no rows.
  const void* GetColumn(int64_t row, int32_t column, int32_t* type);
  bool IsOpen() const { return fOpen; }

 private:
  bool fOpen = false;
};

// One result by index; default (null, -1).
class BIFSResult {
 public:
  BIFSResult() = default;
  BIFSResult(BIFSearch* owner, int64_t index) : fOwner(owner), fIndex(index) {}
  virtual ~BIFSResult() = default;
  // Null: there are no results.
  const void* GetColumnValue(int32_t column, int32_t* type) const;
  // Empty: there are no results.
  void GetText(BString* out, int32_t column) const;

  BIFSearch* fOwner = nullptr;
  int64_t fIndex = -1;
};

class BIFSearch {
 public:
  BIFSearch() = default;
  virtual ~BIFSearch();
  BIFSearch(const BIFSearch&) = delete;
  BIFSearch& operator=(const BIFSearch&) = delete;

  // Runs no search: answers kBIFSUnavailable, with no results; an asynchronous query reports
  // its completion through OnProgress (true) at once.
  virtual int32_t Query(bool synchronous, const std::vector<BPath>& folders, const BString& text,
                        int64_t maximumResults);
  virtual void Cancel();
  virtual bool IsCancelled() const { return fCancelled; }
  // Called with true when a search is complete; for derived classes.
  virtual void OnProgress(bool allDone);
  virtual void Lock() { fLock.lock(); }
  virtual void Unlock() { fLock.unlock(); }
  // Always 0.
  virtual int64_t GetResultCount();
  virtual void GetResultText(BString* out, int64_t index, int32_t column);
  // Always false.
  virtual bool GetResultPath(int64_t index, BPath* path);
  virtual void MakeResult(BIFSResult* out, int64_t index);

  // Keeps the part after the last '.', once.
  void AddExtension(const char* text);
  void ClearExtensions() { fExtensions.clear(); }
  const std::vector<BString>& Extensions() const { return fExtensions; }
  void SetLog(bool enabled, FILE* file) {
    fLogEnabled = enabled;
    fLogFile = file;
  }
  void Log(const char* text);
  void Reset() {}
  void StopHelpers() {}
  // Called on a helper's thread when its query ended; no helpers run here.
  void OnHelperComplete() {}
  void PrintResults();

 private:
  std::vector<BString> fExtensions;
  bool fIncludeFolders = false;
  bool fCancelled = false;
  bool fLogEnabled = false;
  FILE* fLogFile = nullptr;
  std::recursive_mutex fLock;
};

// The indexer's query; kBIFSUnavailable here.
int32_t BIFSRunQuery(void* session, const std::vector<BPath>& folders,
                     const std::vector<BString>& extensions, bool includeFolders,
                     const BString& text, int64_t maximumResults, FILE* logFile);
// "file:///" + the folder path (with a closing separator) when asUrl, else the plain path.
BString BIFSMakeFolderUrl(const BPath& folder, bool asUrl);
bool BIFSIsUnderIndexedRoot(const BPath& folder);
bool BIFSIsFolderIndexed(const BPath& folder);
bool BIFSAddFolderToIndex(const BPath& folder);
bool BIFSNotifyFolderChanged(const BPath& folder, bool directory, int32_t priority);
bool BIFSIsAvailable();
// The indexer's manager, catalog "SystemIndex", query helper and crawl-scope manager: each sets
// *out to null and answers kBIFSUnavailable.
int32_t BIFSCreateSearchManager(void** out);
int32_t BIFSGetSystemCatalog(void** out);
int32_t BIFSGetQueryHelper(void** out);
int32_t BIFSGetCrawlScopeManager(void** out);
void BIFSLogText(FILE* file, const char* text);
void BIFSLogWide(FILE* file, const char16_t* text);
// Walks both texts while both have characters; '/' and '\' count as equal.
bool BIFSUrlPrefixMatch(const char16_t* a, const char16_t* b);
