#include "base/BIFSearch.h"

#include <cstring>
#include <string>

// ==== WDSSessionInfo ====

int32_t WDSSessionInfo::OpenQuery(const char*, const char*) {
  Close();
  return kBIFSUnavailable;
}

const void* WDSSessionInfo::GetColumn(int64_t, int32_t, int32_t* type) {
  if (type) *type = 0;
  return nullptr;
}

// ==== The indexer's objects ====

namespace {
int32_t no_object(void** out) {
  if (out) *out = nullptr;
  return kBIFSUnavailable;
}
}  // namespace

int32_t BIFSCreateSearchManager(void** out) { return no_object(out); }
int32_t BIFSGetSystemCatalog(void** out) { return no_object(out); }
int32_t BIFSGetQueryHelper(void** out) { return no_object(out); }
int32_t BIFSGetCrawlScopeManager(void** out) { return no_object(out); }

// ==== BIFSResult ====

const void* BIFSResult::GetColumnValue(int32_t, int32_t* type) const {
  if (type) *type = 0;
  return nullptr;
}

void BIFSResult::GetText(BString* out, int32_t) const {
  if (out) out->Empty();
}

// ==== BIFSearch ====

BIFSearch::~BIFSearch() = default;

int32_t BIFSearch::Query(bool synchronous, const std::vector<BPath>& folders, const BString& text,
                         int64_t maximumResults) {
  if (fLogEnabled) {
    Log("BIFSearch::Query(), ");
    Log("Could not access ISearchManager!\n");
    Log("\n");
    Log("------------------\n");
  }
  const int32_t rc = BIFSRunQuery(nullptr, folders, fExtensions, fIncludeFolders, text,
                                  maximumResults, fLogEnabled ? fLogFile : nullptr);
  if (!synchronous && !fCancelled) {
    std::lock_guard<std::recursive_mutex> guard(fLock);
    OnProgress(true);
  }
  return rc;
}

void BIFSearch::Cancel() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  fCancelled = true;
}

void BIFSearch::OnProgress(bool) {}

int64_t BIFSearch::GetResultCount() { return 0; }

void BIFSearch::GetResultText(BString* out, int64_t index, int32_t column) {
  BIFSResult result(this, index);
  result.GetText(out, column);
}

bool BIFSearch::GetResultPath(int64_t, BPath*) { return false; }

void BIFSearch::MakeResult(BIFSResult* out, int64_t index) {
  if (out) *out = BIFSResult(this, index);
}

void BIFSearch::AddExtension(const char* text) {
  if (!text) return;
  const char* dot = std::strrchr(text, '.');
  const BString extension(dot ? dot + 1 : text);
  for (const BString& e : fExtensions)
    if (e.Compare(extension.String()) == 0) return;
  fExtensions.push_back(extension);
}

void BIFSearch::Log(const char* text) {
  if (fLogEnabled && fLogFile && text) {
    std::fprintf(fLogFile, "%s", text);
    std::fflush(fLogFile);
  }
}

void BIFSearch::PrintResults() {
  if (!fLogEnabled) return;
  std::lock_guard<std::recursive_mutex> guard(fLock);
  Log("Search Results:\n");
  Log("-----------------\n");
  Log("\n");
}

// ==== Free functions ====

int32_t BIFSRunQuery(void*, const std::vector<BPath>&, const std::vector<BString>&, bool,
                     const BString&, int64_t, FILE* logFile) {
  BIFSLogText(logFile, "Windows Search is not available on this system\n");
  return kBIFSUnavailable;
}

BString BIFSMakeFolderUrl(const BPath& folder, bool asUrl) {
  std::string path = folder.GetNativePath() ? folder.GetNativePath() : "";
  if (!asUrl) return BString(path.c_str());
  if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '/';
  // An absolute path already starts with its separator.
  const std::string url = (path[0] == '/' ? "file://" : "file:///") + path;
  return BString(url.c_str());
}

bool BIFSIsUnderIndexedRoot(const BPath&) { return false; }

bool BIFSIsFolderIndexed(const BPath&) { return false; }

bool BIFSAddFolderToIndex(const BPath&) { return false; }

bool BIFSNotifyFolderChanged(const BPath&, bool, int32_t) { return false; }

bool BIFSIsAvailable() { return false; }

void BIFSLogText(FILE* file, const char* text) {
  if (file && text) {
    std::fputs(text, file);
    std::fflush(file);
  }
}

void BIFSLogWide(FILE* file, const char16_t* text) {
  static std::mutex lock;
  if (!file || !text) return;
  std::lock_guard<std::mutex> guard(lock);
  // UTF-8 out, so the log reads the same as the narrow lines around it.
  std::string bytes;
  for (const char16_t* p = text; *p; ++p) {
    uint32_t c = *p;
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(p[1]) - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c < 0x800) {
      bytes += static_cast<char>(0xC0 | (c >> 6));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      bytes += static_cast<char>(0xE0 | (c >> 12));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | (c >> 18));
      bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  std::fputs(bytes.c_str(), file);
  std::fflush(file);
}

bool BIFSUrlPrefixMatch(const char16_t* a, const char16_t* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b) {
    const bool sa = *a == u'/' || *a == u'\\', sb = *b == u'/' || *b == u'\\';
    if (sa && sb) continue;
    if (*a != *b) return false;
  }
  return true;
}
