// BFileSearch - the file finder: the fixed search order from the cheapest test to the host.

#include "base/BFileSearch.h"

#include "base/BFileSearch_p.h"
#include "base/BFolderIterator.h"
#include "base/BPathUtils.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <set>
#include <utility>

namespace {

// A locate request is running: nested searches do not ask the host again.
bool gLocating = false;

// True when path names an existing file; found receives it as it exists on disk.
bool exists(const BPath& path, BString* found) {
  if (!path.FileExists())
    return false;
  if (found && !BResolveCase(path.GetNativePath(), found))
    *found = path.GetNativePath();
  return true;
}

BString twin_of(const char* name) {
  BString twin;
  BCompressedTwinName(name, &twin);
  return twin;
}

using FolderIds = std::set<std::pair<dev_t, ino_t>>;

// The subfolders of a search path's folder, hidden ones included.
BArray<BString> subfolders(const BPath& folder) {
  BArray<BString> names(8, 4);
  BFolderIterator it{BString(folder.GetNativePath())};
  BString name;
  for (bool more = it.Restart(&name, BString(), kFolderFolders | kFolderHidden); more;
       more = it.Next(&name))
    names.Append(name);
  return names;
}

BFileSearch::BSearchPath child_of(const BFileSearch::BSearchPath& entry, const BString& sub) {
  BHalvoPath child(entry.path.GetNativePath(), kPathDetect);
  child.AppendPath(sub.String(), kPathNative, true);
  return BFileSearch::BSearchPath(child, entry.kind, true);
}

bool enter_once(const BPath& folder, FolderIds* visited) {
  struct stat st;
  if (stat(folder.GetNativePath(), &st) != 0)
    return false;
  return visited->insert({st.st_dev, st.st_ino}).second;
}

// Depth first below entry; every folder is searched once (links back up the tree end here).
bool find_recursive(const BFileSearch::BSearchPath& entry, BString* name, int32_t kind,
                    FolderIds* visited, int32_t depth) {
  if (!BFileSearchEntryServes(entry.kind, kind))
    return false;
  BString attempt = *name;
  if (BFileSearch::FindInSearchPath(entry, &attempt, kind)) {
    *name = attempt;
    return true;
  }
  if (!entry.recursive || depth >= kMaxWalkDepth)
    return false;
  const BArray<BString> subs = subfolders(entry.path);
  for (int64_t i = 0; i < subs.GetCount(); ++i) {
    const BFileSearch::BSearchPath child = child_of(entry, subs[i]);
    if (!enter_once(child.path, visited))
      continue;
    if (find_recursive(child, name, kind, visited, depth + 1))
      return true;
  }
  return false;
}

// Tries one candidate path with its trace lines.
bool try_candidate(const BPath& candidate, const char* stage, BString* out) {
  BFileSearchLogf("Trying (%s): %s\n", stage, candidate.GetNativePath());
  BString found;
  if (!exists(candidate, &found))
    return false;
  BFileSearchLogf("Found (%s): %s\n", stage, found.String());
  *out = found;
  return true;
}

}  // namespace

// ============================================================================================
// FindFile and LocateFile
// ============================================================================================

bool BFileSearch::FindFile(BString* name, int32_t kind, bool allowLocate) {
  const BFileSearchGuard hold;
  if (!name)
    return false;
  const int32_t depth = GetSearchDepth();
  if (GetDebugMode()) {
    OpenSearchLog();
    const char* depthName =
        depth == kSearchDepthNone ? "None" : (depth == kSearchDepthShallow ? "Shallow" : "Deep");
    BFileSearchLogf("\n\nBFileSearch::FindFile() (%s): %s - %s", depthName, name->String(),
                    TimeText().String());
  }
  if (name->IsEmpty())
    return false;
  const BString requested = *name;
  const BPath exact(name->String(), kPathNative);
  BFileSearchLogf("Trying (exact): %s\n", name->String());

  // A relative name is never tested against the current folder.
  if (!exact.IsRelative()) {
    BString found;
    if (exists(exact, &found)) {
      BFileSearchLogf("Found (exact): %s\n", found.String());
      *name = found;
      return true;
    }
    const BString twin = twin_of(name->String());
    const BPath twinPath(twin.String(), kPathNative);
    BFileSearchLogf("Trying (exact - compression swap): %s\n", twin.String());
    if (exists(twinPath, &found)) {
      BFileSearchLogf("Found (exact - compression swap): %s\n", found.String());
      *name = found;
      return true;
    }
  }

  BString bare;
  exact.GetFileName(&bare, true);
  for (int32_t i = 0; i < GetSearchPathCount(); ++i) {
    const BSearchPath* entry = GetSearchPathAt(i);
    if (BFileSearchListEnded(entry))
      break;
    if (entry->kind != kSearchSpecific)
      continue;
    BString attempt = bare;
    if (FindFileInFolder(*entry, &attempt)) {
      *name = attempt;
      return true;
    }
  }

  const int32_t roots = GetRootCount();
  const int32_t lastRoot = depth == kSearchDepthNone ? (roots > 0 ? 1 : 0) : roots;
  for (int32_t r = 0; r < lastRoot; ++r)
    if (CheckExistsUnderRoot(r, name, kind))
      return true;

  BString out;
  if (CheckFileFound(requested, &out, true)) {
    *name = out;
    return true;
  }
  if (IsMissingFile(name->String()))
    return false;

  if (depth == kSearchDepthShallow || depth == kSearchDepthDeep) {
    BFileSearchLogf("**MainPaths - %s", TimeText().String());
    if (CheckFileNameComplete(requested, &out, kind, false)) {
      *name = out;
      return true;
    }
    if (depth == kSearchDepthDeep) {
      BFileSearchLogf("**SubPaths(Recursive) - %s", TimeText().String());
      if (CheckFileNameComplete(requested, &out, kind, true)) {
        *name = out;
        return true;
      }
    }
  }

  if (allowLocate && GetLocateEnabled() && !gLocating) {
    gLocating = true;
    const BString converted = ToNativeRelative(name->String());
    BString answer = *name;
    const bool located = CallLocateHandler(2, converted, &answer, kind);
    gLocating = false;
    if (located) {
      *name = answer;
      return true;
    }
  }
  return false;
}

bool BFileSearch::LocateFile(BString* name, int32_t kind, bool allowLocate, bool recordMissing,
                             bool convert) {
  const BFileSearchGuard hold;
  if (!name)
    return false;
  const BString original = *name;
  BString working = convert ? ToNativeRelative(name->String()) : original;
  const bool found = FindFile(&working, kind, allowLocate);
  if (found) {
    BHalvoPath folder(working.String(), kPathDetect);
    folder.MoveUpOneFolder();
    if (AddSearchPath(folder, kind, true, false)) {
      // The folder that just served leads its kind's run.
      const int32_t index = IndexOfSearchPath(folder, kind);
      if (index >= 0)
        PromoteSearchPath(index);
    }
    RememberFoundFile(original, working, kind, allowLocate);
    *name = working;
  } else if (recordMissing) {
    AddMissingFile(original.String());
  }
  return found;
}

// ============================================================================================
// Stages
// ============================================================================================

bool BFileSearch::CheckExistsUnderRoot(int32_t rootIndex, BString* name, int32_t kind) {
  const BFileSearchGuard hold;
  if (!name || rootIndex < 0 || rootIndex >= GetRootCount())
    return false;
  const BString root = GetRoot(rootIndex);
  BString out;

  const BPath v1(name->String(), kPathNative, root.String());
  const BPath v2(twin_of(name->String()).String(), kPathNative, root.String());
  if (try_candidate(v1, "CheckExistsUnderRoot 1", &out) ||
      try_candidate(v2, "CheckExistsUnderRoot 2 -compressionSwap", &out)) {
    *name = out;
    return true;
  }
  if (kind == kSearchImage) {
    const BSortedArrayString alternatives = GetImageAlternatives(v1.GetNativePath());
    for (size_t i = 0; i < alternatives.GetCount(); ++i)
      if (try_candidate(BPath(alternatives[i].String(), kPathNative),
                        "CheckExistsUnderRoot 3 -imageSwap", &out)) {
        *name = out;
        return true;
      }
  }
  BString remainder;
  if (!SplitAtFolder(name->String(), "runtime", false, nullptr, &remainder, '/') ||
      remainder == *name)
    return false;
  const BPath v4(remainder.String(), kPathNative, root.String());
  const BPath v5(twin_of(remainder.String()).String(), kPathNative, root.String());
  if (try_candidate(v4, "CheckExistsUnderRoot 4", &out) ||
      try_candidate(v5, "CheckExistsUnderRoot 5 -compressionSwap", &out)) {
    *name = out;
    return true;
  }
  if (kind == kSearchImage) {
    const BSortedArrayString alternatives = GetImageAlternatives(v4.GetNativePath());
    for (size_t i = 0; i < alternatives.GetCount(); ++i)
      if (try_candidate(BPath(alternatives[i].String(), kPathNative),
                        "CheckExistsUnderRoot 6 -imageSwap", &out)) {
        *name = out;
        return true;
      }
  }
  return false;
}

bool BFileSearch::CheckFileFound(const BString& requested, BString* out, bool log) {
  const BFileSearchGuard hold;
  if (!out)
    return false;
  auto check = [&](const BString& key, const char* stage) {
    BString stored;
    if (!LookupFoundFile(key.String(), &stored))
      return false;
    const BPath path(stored.String(), kPathNative);
    if (log)
      BFileSearchLogf("Trying (%s): %s\n", stage, path.GetNativePath());
    BString found;
    if (!exists(path, &found))
      return false;  // a file gone since stays in the table
    if (log)
      BFileSearchLogf("Found (%s): %s\n", stage, found.String());
    *out = found;
    return true;
  };
  if (check(requested, "CheckFileFound 1"))
    return true;
  BString bare;
  BHalvoPath(requested.String(), kPathDetect).GetFileName(&bare, true);
  if (bare.CompareNoCase(requested.String()) == 0)
    return false;
  return check(bare, "CheckFileFound 2");
}

bool BFileSearch::CheckFileNameComplete(const BString& requested, BString* out, int32_t kind,
                                        bool recursive) {
  const BFileSearchGuard hold;
  BFileSearchLogf("CheckFileNameComplete\n");
  if (SearchPathList(requested, out, kind, recursive))
    return true;
  if (!recursive) {
    BString remainder;
    if (SplitAtFolder(requested.String(), "runtime", false, nullptr, &remainder, '/') &&
        SearchPathList(remainder, out, kind, false))
      return true;
  }
  BFileSearchLogf("Try .lnk\n");
  return SearchPathList(requested + ".lnk", out, kind, recursive);
}

bool BFileSearch::SearchPathList(const BString& requested, BString* out, int32_t kind,
                                 bool recursive) {
  const BFileSearchGuard hold;
  if (!out)
    return false;
  if (recursive)
    return SearchSubfolders(requested, out, kind);
  const BString converted = ToNativeRelative(requested.String());
  for (int32_t i = 0; i < GetSearchPathCount(); ++i) {
    const BSearchPath* entry = GetSearchPathAt(i);
    if (BFileSearchListEnded(entry))
      break;
    BString attempt = converted;
    if (FindInSearchPath(*entry, &attempt, kind)) {
      PromoteSearchPath(i);
      *out = attempt;
      return true;
    }
  }
  return false;
}

bool BFileSearch::FindInSearchPath(const BSearchPath& entry, BString* name, int32_t kind) {
  const BFileSearchGuard hold;
  if (!name || !BFileSearchEntryServes(entry.kind, kind))
    return false;
  BFileSearchLogf("pt:%s %s - %s", KindName(entry.kind), entry.path.GetNativePath(),
                  TimeText().String());
  const BHalvoPath path(name->String(), kPathDetect);
  if (path.IsRelative()) {
    BString attempt = path.GetPath();
    if (FindFileInFolder(entry, &attempt)) {
      *name = attempt;
      return true;
    }
  }
  BString bare;
  path.GetFileName(&bare, true);
  if (!bare.IsEmpty() && FindFileInFolder(entry, &bare)) {
    *name = bare;
    return true;
  }
  return false;
}

bool BFileSearch::FindFileInFolder(const BSearchPath& entry, BString* name) {
  const BFileSearchGuard hold;
  if (!name || name->IsEmpty())
    return false;
  BPath path(entry.path.GetPath(), kPathNative, entry.path.GetRootPath());
  path.AppendPath(name->String(), kPathNative, true);
  BString out;
  if (try_candidate(path, "FindFileInFolder 1", &out)) {
    *name = out;
    return true;
  }
  const BString twin = twin_of(path.GetNativePath());
  if (twin != path.GetNativePath() && try_candidate(BPath(twin.String(), kPathNative),
                                                    "FindFileInFolder 2 -compressionSwap", &out)) {
    *name = out;
    return true;
  }
  if (entry.kind == kSearchImage) {
    const BSortedArrayString alternatives = GetImageAlternatives(path.GetNativePath());
    for (size_t i = 0; i < alternatives.GetCount(); ++i)
      if (try_candidate(BPath(alternatives[i].String(), kPathNative),
                        "FindFileInFolder 3 -imageSwap", &out)) {
        *name = out;
        return true;
      }
  }
  return false;
}

bool BFileSearch::SearchSubfolders(const BString& requested, BString* out, int32_t kind) {
  const BFileSearchGuard hold;
  if (!out)
    return false;
  BFileSearchLogf("*Recursively searching in subpaths of pathList - %s", TimeText().String());
  const BString converted = ToNativeRelative(requested.String());
  FolderIds visited;
  for (int32_t i = 0; i < GetSearchPathCount(); ++i) {
    const BSearchPath* entry = GetSearchPathAt(i);
    if (BFileSearchListEnded(entry))
      break;
    if (!entry->recursive)
      continue;
    enter_once(entry->path, &visited);
    const BSearchPath parent = *entry;  // the list may change while the host is asked
    const BArray<BString> subs = subfolders(parent.path);
    for (int64_t k = 0; k < subs.GetCount(); ++k) {
      const BSearchPath child = child_of(parent, subs[k]);
      if (!enter_once(child.path, &visited))
        continue;
      BString attempt = converted;
      if (find_recursive(child, &attempt, kind, &visited, 1)) {
        *out = attempt;
        return true;
      }
    }
  }
  return false;
}

bool BFileSearch::FindInSearchPathRecursive(const BSearchPath& entry, BString* name,
                                            int32_t kind) {
  const BFileSearchGuard hold;
  if (!name)
    return false;
  FolderIds visited;
  enter_once(entry.path, &visited);
  return find_recursive(entry, name, kind, &visited, 0);
}

bool BFileSearch::SplitAtFolder(const char* text, const char* folder, bool caseSensitive,
                                BString* above, BString* remainder, char separator) {
  if (!text || !folder)
    return false;
  BPath path(text, kPathNative);
  BArray<BString> cut(8, 4);
  while (path.GetPathLength() > 0) {
    if (std::strchr(path.GetNativePath(), '/') == nullptr)
      return false;
    const BString before = path.GetNativePath();
    BString component;
    path.MoveUpOneFolder(&component);
    if (component.IsEmpty() && before == path.GetNativePath())
      return false;
    const bool match = caseSensitive ? component == folder : component.CompareNoCase(folder) == 0;
    if (match) {
      if (above)
        *above = path.GetNativePath();
      if (remainder) {
        BString rest = component;
        for (int64_t i = cut.GetCount(); i-- > 0;) {
          rest += separator;
          rest += cut[i];
        }
        *remainder = rest;
      }
      return true;
    }
    cut.Append(component);
  }
  return false;
}

BSortedArrayString BFileSearch::GetImageAlternatives(const char* name) {
  struct Row {
    const char* extension;
    const char* alternative;
  };
  static const Row kRows[] = {{".tif", ".pict"},  {".tiff", ".pct"}, {".tif", ".pct"},
                              {".tiff", ".pict"}, {".pct", ".tiff"}, {".pict", ".tif"},
                              {".pct", ".tif"},   {".pict", ".tiff"}};
  BSortedArrayString result(false);
  if (!name)
    return result;
  const BString text(name);
  const size_t dot = text.FindLastChar('.');
  if (dot == kNpos)
    return result;
  const BString extension = text.Mid(dot);
  const BString stem = text.Left(dot);
  for (const Row& row : kRows)
    if (extension.CompareNoCase(row.extension) == 0)
      result.Insert(stem + row.alternative);
  return result;
}
