// BFileSearch - the process-wide search state: search paths, roots, kinds, found and missing
// files, saved states, depth, the locate hook and the search log.

#include "base/BFileSearch.h"

#include "base/BFileSearch_p.h"
#include "base/BHashMaps.h"
#include "base/BPathUtils.h"
#include "base/BSysStr.h"

#include <strings.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct BSearchPathSet {
  BArray<BFileSearch::BSearchPath*> paths{8, 4};
  BArray<BString> roots{8, 4};
  ~BSearchPathSet() {
    for (int64_t i = 0; i < paths.GetCount(); ++i)
      delete paths[i];
  }
};

struct SearchState {
  BArray<BFileSearch::BSearchPath*> paths{8, 4};
  BArray<BString> roots{8, 4};
  BArray<uint32_t> kinds{8, 4};
  BArray<BHalvoPath> kindRoots{8, 4};
  BStringToStringMap found{10, 17};
  BArray<BString> missing{8, 4};
  std::map<int32_t, std::unique_ptr<BSearchPathSet>> saved;
  int32_t lastSavedId = 0;
  int32_t depth = kSearchDepthDeep;
  BLocateFileHandler* locateHandler = nullptr;
  bool locateEnabled = true;
  bool debug = false;
  std::unique_ptr<BPath> logPath;
  FILE* log = nullptr;
};

SearchState& state() {
  static SearchState* s = new SearchState;  // lives for the process, like the engine's statics
  return *s;
}

struct SearchLockState {
  std::mutex mutex;
  std::condition_variable released;
  std::thread::id owner;
  int32_t levels = 0;
};

SearchLockState& search_lock() {
  static SearchLockState* s = new SearchLockState;  // outlives every static that may search
  return *s;
}

void take_search_lock(int32_t levels) {
  SearchLockState& l = search_lock();
  std::unique_lock<std::mutex> hold(l.mutex);
  const std::thread::id me = std::this_thread::get_id();
  if (l.levels > 0 && l.owner == me) {
    l.levels += levels;
    return;
  }
  l.released.wait(hold, [&l] { return l.levels == 0; });
  l.owner = me;
  l.levels = levels;
}

bool unsigned_less(int32_t a, int32_t b) {
  return static_cast<uint32_t>(a) < static_cast<uint32_t>(b);
}

// The text after the last separator, else after the last colon, else the whole text.
BString bare_name(const char* name) {
  const BString s(name);
  const size_t sep = s.FindLastOf("/\\");
  if (sep != kNpos)
    return s.Mid(sep + 1);
  const int32_t colon = s.FindChar(':', true);
  return colon >= 0 ? s.Mid(static_cast<size_t>(colon) + 1) : s;
}

BString utf8(const char16_t* text) {
  return BStringFromWide(text);
}

void copy_paths(const BArray<BFileSearch::BSearchPath*>& from,
                BArray<BFileSearch::BSearchPath*>* to) {
  for (int64_t i = 0; i < from.GetCount(); ++i)
    if (from[i])
      to->Append(new BFileSearch::BSearchPath(*from[i]));
}

}  // namespace

// ============================================================================================
// Start and end
// ============================================================================================

void BFileSearchLock::Lock() {
  take_search_lock(1);
}

void BFileSearchLock::Unlock() {
  SearchLockState& l = search_lock();
  std::lock_guard<std::mutex> hold(l.mutex);
  if (l.levels <= 0 || l.owner != std::this_thread::get_id())
    return;
  if (--l.levels == 0) {
    l.owner = std::thread::id();
    l.released.notify_one();
  }
}

int32_t BFileSearchLock::Suspend() {
  SearchLockState& l = search_lock();
  std::lock_guard<std::mutex> hold(l.mutex);
  if (l.levels <= 0 || l.owner != std::this_thread::get_id())
    return 0;
  const int32_t levels = l.levels;
  l.levels = 0;
  l.owner = std::thread::id();
  l.released.notify_one();
  return levels;
}

void BFileSearchLock::Resume(int32_t levels) {
  if (levels > 0)
    take_search_lock(levels);
}

void BFileSearch::Initialize() {
  const BFileSearchGuard hold;
  state().paths.SetGrowStep(100);
  for (int32_t kind : {kSearchAll, kSearchImage, kSearchGeometry, kSearchSpecific})
    RegisterKind(kind);
}

void BFileSearch::Shutdown() {
  const BFileSearchGuard hold;
  ClearSearchPaths();
  ClearFoundFiles();
  DeleteAllSavedSearchPaths();
}

// ============================================================================================
// Search paths
// ============================================================================================

bool BFileSearch::AddSearchPath(const BPath& path, int32_t kind, bool refuseDuplicate,
                                bool recursive) {
  const BFileSearchGuard hold;
  if (path.GetPathLength() == 0)
    return false;
  auto& paths = state().paths;
  if (refuseDuplicate) {
    for (int64_t i = 0; i < paths.GetCount(); ++i) {
      BSearchPath* e = paths[i];
      if (e && e->kind == kind && e->path.IsSamePath(path)) {
        if (recursive && !e->recursive)
          e->recursive = true;
        return false;
      }
    }
  }
  auto* entry = new BSearchPath(path, kind, recursive);
  int64_t at = paths.GetCount();
  for (int64_t i = 0; i < paths.GetCount(); ++i)
    if (paths[i] && unsigned_less(kind, paths[i]->kind)) {
      at = i;
      break;
    }
  if (!paths.InsertAt(at, entry)) {
    delete entry;
    return false;
  }
  return true;
}

bool BFileSearch::AddSearchPathFirst(const BPath& path, int32_t kind, bool recursive) {
  const BFileSearchGuard hold;
  if (path.GetPathLength() == 0)
    return false;
  auto& paths = state().paths;
  // Before the first entry of the kind; without one, where the kind belongs in the order (not
  // at the end, which would break the order every scan relies on).
  int64_t at = paths.GetCount();
  for (int64_t i = 0; i < paths.GetCount(); ++i)
    if (paths[i] && (paths[i]->kind == kind || unsigned_less(kind, paths[i]->kind))) {
      at = i;
      break;
    }
  auto* entry = new BSearchPath(path, kind, recursive);
  if (!paths.InsertAt(at, entry)) {
    delete entry;
    return false;
  }
  return true;
}

bool BFileSearch::RemoveSearchPath(const BPath& path, int32_t kind, bool recursive) {
  const BFileSearchGuard hold;
  auto& paths = state().paths;
  for (int64_t i = 0; i < paths.GetCount(); ++i) {
    BSearchPath* e = paths[i];
    if (!e || unsigned_less(e->kind, kind))
      continue;
    if (e->kind != kind)
      return false;
    if (e->recursive == recursive && e->path.IsSamePath(path)) {
      delete e;
      paths.RemoveAt(i);
      return true;
    }
  }
  return false;
}

int32_t BFileSearch::IndexOfSearchPath(const BPath& path, int32_t kind) {
  const BFileSearchGuard hold;
  auto& paths = state().paths;
  for (int64_t i = 0; i < paths.GetCount(); ++i)
    if (paths[i] && paths[i]->kind == kind && paths[i]->path.IsSamePath(path))
      return static_cast<int32_t>(i);
  return -1;
}

void BFileSearch::ClearSearchPaths() {
  const BFileSearchGuard hold;
  auto& paths = state().paths;
  for (int64_t i = 0; i < paths.GetCount(); ++i)
    delete paths[i];
  paths.SetSize(0);
}

void BFileSearch::PromoteSearchPath(int32_t index) {
  const BFileSearchGuard hold;
  auto& paths = state().paths;
  if (index <= 0 || index >= paths.GetCount() || !paths[index])
    return;
  BSearchPath* e = paths[index];
  int64_t to = index;
  while (to > 0 && paths[to - 1] && paths[to - 1]->kind == e->kind)
    --to;
  for (int64_t i = index; i > to; --i)
    paths[i] = paths[i - 1];
  paths[to] = e;
}

void BFileSearch::BringSearchPathsToFront(const char* folder, int32_t kind) {
  const BFileSearchGuard hold;
  const BPath inside(folder, kPathNative);
  auto& paths = state().paths;
  BArray<BSearchPath> moving(8, 4);
  for (int64_t i = 0; i < paths.GetCount(); ++i)
    if (paths[i] && paths[i]->kind == kind && paths[i]->path.IsInside(inside))
      moving.Append(*paths[i]);
  for (int64_t i = moving.GetCount(); i-- > 0;) {
    RemoveSearchPath(moving[i].path, moving[i].kind, moving[i].recursive);
    AddSearchPathFirst(moving[i].path, moving[i].kind, moving[i].recursive);
  }
}

int32_t BFileSearch::GetSearchPathCount() {
  const BFileSearchGuard hold;
  return static_cast<int32_t>(state().paths.GetCount());
}

const BFileSearch::BSearchPath* BFileSearch::GetSearchPathAt(int32_t index) {
  const BFileSearchGuard hold;
  auto& paths = state().paths;
  return (index >= 0 && index < paths.GetCount()) ? paths[index] : nullptr;
}

// ============================================================================================
// Roots
// ============================================================================================

int32_t BFileSearch::GetRootCount() {
  const BFileSearchGuard hold;
  return static_cast<int32_t>(state().roots.GetCount());
}

BString BFileSearch::GetRoot(int32_t index) {
  const BFileSearchGuard hold;
  auto& roots = state().roots;
  return (index >= 0 && index < roots.GetCount()) ? roots[index] : BString();
}

bool BFileSearch::AddRoot(const char* text) {
  const BFileSearchGuard hold;
  if (!text)
    return false;
  auto& roots = state().roots;
  if (roots.IndexOf(BString(text)) >= 0)
    return false;
  return roots.Append(BString(text));
}

bool BFileSearch::InsertRootFirst(const char* text) {
  const BFileSearchGuard hold;
  return text && state().roots.InsertAt(0, BString(text));
}

bool BFileSearch::RemoveRootAt(int32_t index) {
  const BFileSearchGuard hold;
  return state().roots.RemoveAt(index);
}

int32_t BFileSearch::IndexOfRoot(const char* text) {
  const BFileSearchGuard hold;
  auto& roots = state().roots;
  for (int64_t i = 0; i < roots.GetCount(); ++i)
    if (roots[i].CompareNoCase(text) == 0)
      return static_cast<int32_t>(i);
  return -1;
}

bool BFileSearch::MoveRootToFront(const char* text, bool addWhenAbsent) {
  const BFileSearchGuard hold;
  const int32_t i = IndexOfRoot(text);
  if (i >= 0) {
    const BString root = state().roots[i];
    state().roots.RemoveAt(i);
    return state().roots.InsertAt(0, root);
  }
  if (!addWhenAbsent)
    return false;
  return InsertRootFirst(text);
}

// ============================================================================================
// Kinds
// ============================================================================================

bool BFileSearch::RegisterKind(int32_t kind) {
  const BFileSearchGuard hold;
  if (IndexOfKind(kind) >= 0)
    return true;
  state().kinds.Append(static_cast<uint32_t>(kind));
  state().kindRoots.Append(BHalvoPath());
  return false;
}

int32_t BFileSearch::KindAt(int32_t index) {
  const BFileSearchGuard hold;
  auto& kinds = state().kinds;
  return (index >= 0 && index < kinds.GetCount()) ? static_cast<int32_t>(kinds[index]) : -1;
}

int32_t BFileSearch::IndexOfKind(int32_t kind) {
  const BFileSearchGuard hold;
  return static_cast<int32_t>(state().kinds.IndexOf(static_cast<uint32_t>(kind)));
}

void BFileSearch::GetKindRoot(BPath* out, int32_t kind) {
  const BFileSearchGuard hold;
  GetKindRootAt(out, IndexOfKind(kind));
}

void BFileSearch::GetKindRootAt(BPath* out, int32_t index) {
  const BFileSearchGuard hold;
  if (!out)
    return;
  auto& roots = state().kindRoots;
  if (index >= 0 && index < roots.GetCount())
    *out = roots[index];
  else
    *out = BHalvoPath();
}

void BFileSearch::SetKindRoot(int32_t kind, const BPath& path) {
  const BFileSearchGuard hold;
  const int32_t i = IndexOfKind(kind);
  if (i >= 0 && state().kinds.GetCount() == state().kindRoots.GetCount())
    state().kindRoots[i] = BHalvoPath(path);
}

// ============================================================================================
// Found and missing files
// ============================================================================================

void BFileSearch::SetFoundFile(const char16_t* name, const char16_t* path) {
  const BFileSearchGuard hold;
  SetFoundFile(utf8(name).String(), utf8(path).String());
}

void BFileSearch::SetFoundFile(const char* name, const char* path) {
  const BFileSearchGuard hold;
  if (name && path)
    state().found.SetAt(name, path);
}

bool BFileSearch::LookupFoundFile(const char16_t* name, BString* out) {
  const BFileSearchGuard hold;
  return LookupFoundFile(utf8(name).String(), out);
}

bool BFileSearch::LookupFoundFile(const char* name, BString* out) {
  const BFileSearchGuard hold;
  BString value;
  if (!name || !state().found.Lookup(name, value))
    return false;
  if (out)
    *out = value;
  return true;
}

bool BFileSearch::ForgetFoundFile(const char16_t* name) {
  const BFileSearchGuard hold;
  return ForgetFoundFile(utf8(name).String());
}

bool BFileSearch::ForgetFoundFile(const char* name) {
  const BFileSearchGuard hold;
  return name && state().found.RemoveKey(name);
}

void BFileSearch::ClearFoundFiles() {
  const BFileSearchGuard hold;
  state().found.RemoveAll();
}

bool BFileSearch::RememberFoundFile(const BString& requested, const BString& found, int32_t kind,
                                    bool notify) {
  const BFileSearchGuard hold;
  if (found == requested)
    return false;
  if (notify) {
    BString copy(found);
    CallLocateHandler(1, requested, &copy, kind);
  }
  SetFoundFile(requested.String(), found.String());
  BString bare;
  BHalvoPath(requested.String(), kPathDetect).GetFileName(&bare, true);
  if (bare.CompareNoCase(requested.String()) != 0)
    SetFoundFile(bare.String(), found.String());
  return true;
}

void BFileSearch::AddMissingFile(const char* name) {
  const BFileSearchGuard hold;
  if (!name || IsMissingFile(name))
    return;
  state().missing.Append(bare_name(name));
}

bool BFileSearch::IsMissingFile(const char* name, int32_t* index) {
  const BFileSearchGuard hold;
  const int64_t i = name ? state().missing.IndexOf(bare_name(name)) : -1;
  if (index)
    *index = static_cast<int32_t>(i);
  return i >= 0;
}

bool BFileSearch::RemoveMissingFileAt(int32_t index) {
  const BFileSearchGuard hold;
  return state().missing.RemoveAt(index);
}

bool BFileSearch::RemoveMissingFile(const char* name) {
  const BFileSearchGuard hold;
  int32_t i = -1;
  return IsMissingFile(name, &i) && RemoveMissingFileAt(i);
}

void BFileSearch::ClearMissingFiles() {
  const BFileSearchGuard hold;
  state().missing.Empty();
}

// ============================================================================================
// Saved states
// ============================================================================================

int32_t BFileSearch::SaveSearchPaths() {
  const BFileSearchGuard hold;
  SearchState& s = state();
  const int32_t start = s.lastSavedId;
  int32_t id = start;
  do {
    id = id == INT32_MAX ? 1 : id + 1;
    if (s.saved.find(id) == s.saved.end()) {
      auto set = std::make_unique<BSearchPathSet>();
      copy_paths(s.paths, &set->paths);
      set->roots = s.roots;
      s.saved[id] = std::move(set);
      s.lastSavedId = id;
      return id;
    }
  } while (id != start);
  return 0;
}

bool BFileSearch::RestoreSearchPaths(int32_t id) {
  const BFileSearchGuard hold;
  SearchState& s = state();
  auto it = s.saved.find(id);
  if (it == s.saved.end())
    return false;
  ClearSearchPaths();
  copy_paths(it->second->paths, &s.paths);
  s.roots = it->second->roots;
  return true;
}

bool BFileSearch::DeleteSavedSearchPaths(int32_t id) {
  const BFileSearchGuard hold;
  return state().saved.erase(id) > 0;
}

void BFileSearch::DeleteAllSavedSearchPaths() {
  const BFileSearchGuard hold;
  state().saved.clear();
}

// ============================================================================================
// Depth, locate hook and log
// ============================================================================================

int32_t BFileSearch::GetSearchDepth() {
  const BFileSearchGuard hold;
  return state().depth;
}

void BFileSearch::SetSearchDepth(int32_t depth) {
  const BFileSearchGuard hold;
  state().depth = depth;
}

BLocateFileHandler* BFileSearch::GetLocateHandler() {
  const BFileSearchGuard hold;
  return state().locateHandler;
}

void BFileSearch::SetLocateHandler(BLocateFileHandler* handler) {
  const BFileSearchGuard hold;
  state().locateHandler = handler;
}

bool BFileSearch::GetLocateEnabled() {
  const BFileSearchGuard hold;
  return state().locateEnabled;
}

void BFileSearch::SetLocateEnabled(bool enabled) {
  const BFileSearchGuard hold;
  state().locateEnabled = enabled;
}

bool BFileSearch::CallLocateHandler(int32_t code, const BString& requested, BString* found,
                                    int32_t kind) {
  BLocateFileHandler* handler = nullptr;
  {
    const BFileSearchGuard hold;
    handler = state().locateHandler;
  }
  if (!handler || !found)
    return false;
  const int32_t levels = BFileSearchLock::Suspend();
  const bool located = handler->LocateFile(code, requested, found, BString("*.*"), kind);
  BFileSearchLock::Resume(levels);
  return located;
}

void BFileSearch::SetDebugMode(bool on, const BPath& logPath) {
  const BFileSearchGuard hold;
  SearchState& s = state();
  s.debug = on;
  if (!s.logPath)
    s.logPath = std::make_unique<BPath>();
  *s.logPath = logPath;
}

bool BFileSearch::GetDebugMode() {
  const BFileSearchGuard hold;
  return state().debug;
}

void BFileSearch::GetSearchLogPath(BPath* out) {
  const BFileSearchGuard hold;
  SearchState& s = state();
  if (!s.logPath)
    s.logPath = std::make_unique<BPath>(BHalvoPath("debugBFileSearch.log", kPathNative));
  if (out)
    *out = *s.logPath;
}

void BFileSearch::OpenSearchLog() {
  const BFileSearchGuard hold;
  SearchState& s = state();
  if (s.log)
    return;
  BPath path;
  GetSearchLogPath(&path);
  s.log = BFOpen(path.GetNativePath(), "w");
}

void BFileSearch::LogSearch(const char* text) {
  const BFileSearchGuard hold;
  SearchState& s = state();
  if (!s.debug || !s.log || !text)
    return;
  std::fputs(text, s.log);
  std::fflush(s.log);
}

void BFileSearch::CloseSearchLog() {
  const BFileSearchGuard hold;
  SearchState& s = state();
  s.logPath.reset();
  if (s.log)
    std::fclose(s.log);
  s.log = nullptr;
}

BString BFileSearch::TimeText() {
  const time_t now = std::time(nullptr);
  struct tm local;
  char text[64];
  if (!localtime_r(&now, &local) || !asctime_r(&local, text))
    return BString("\n");
  return BString(text);
}

const char* BFileSearch::KindName(int32_t kind) {
  switch (kind) {
    case kSearchSpecific:
      return "Spe";
    case kSearchInvalid:
      return "Inv";
    case kSearchAll:
      return "All";
    case kSearchImage:
      return "Img";
    case kSearchGeometry:
      return "Geo";
    default:
      return "???";
  }
}

BString BFileSearch::ToNativeRelative(const char* text) {
  if (!text)
    return BString();
  if (text[0] == '/')
    return BToSlashes(text);
  BString out;
  BColonPathToWindows(text, &out);
  return out;
}

void BFileSearchLogf(const char* format, ...) {
  if (!BFileSearch::GetDebugMode())
    return;
  va_list args;
  va_start(args, format);
  const BString text(format, args);
  va_end(args);
  BFileSearch::LogSearch(text.String());
}

bool BFileSearchEntryServes(int32_t entryKind, int32_t requestKind) {
  return requestKind == kSearchAll || requestKind == entryKind || entryKind == kSearchAll ||
         entryKind == kSearchSpecific;
}

bool BFileSearchListEnded(const BFileSearch::BSearchPath* entry) {
  return !entry || entry->kind == kSearchInvalid;
}
