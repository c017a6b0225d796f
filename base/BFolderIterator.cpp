// Folder listing and folder walks.

#include "base/BFolderIterator.h"

#include "base/BPath.h"
#include "base/BPathUtils.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <new>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Entry {
  BString name;
  bool folder = false;
  bool hidden = false;
  bool dot = false;
};

using FolderId = std::pair<dev_t, ino_t>;

bool is_dot_name(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

bool ends_in_lnk(const BString& name) {
  return name.Length() > 4 && std::strcmp(name.String() + name.Length() - 4, ".lnk") == 0;
}

BString join(const BString& folder, const char* name) {
  if (folder.IsEmpty())
    return BString(name);
  if (folder[folder.Length() - 1] == '/')
    return folder + name;
  return folder + "/" + name;
}

// The folder as it exists (another letter case included); "" when it cannot be found.
BString existing_folder(const BString& folder) {
  BString text = BToSlashes(folder.String());
  if (text.IsEmpty())
    text = ".";
  BString actual;
  if (!BResolveCase(text.String(), &actual))
    return BString();
  return actual;
}

// The entries of a folder in ascending order ignoring case; false when it cannot be listed.
bool list_folder(const BString& folder, std::vector<Entry>* entries) {
  entries->clear();
  const BString path = existing_folder(folder);
  if (path.IsEmpty())
    return false;
  DIR* dir = opendir(path.String());
  if (!dir)
    return false;
  while (dirent* d = readdir(dir)) {
    Entry e;
    e.name = d->d_name;
    e.dot = is_dot_name(d->d_name);
    e.hidden = d->d_name[0] == '.' && !e.dot;
    if (d->d_type == DT_DIR) {
      e.folder = true;
    } else if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
      struct stat st;
      e.folder = stat(join(path, d->d_name).String(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    entries->push_back(std::move(e));
  }
  closedir(dir);
  std::sort(entries->begin(), entries->end(), [](const Entry& a, const Entry& b) {
    if (a.dot != b.dot)
      return a.dot;
    const int c = strcasecmp(a.name.String(), b.name.String());
    return c != 0 ? c < 0 : std::strcmp(a.name.String(), b.name.String()) < 0;
  });
  return true;
}

bool folder_id(const BString& path, FolderId* id) {
  struct stat st;
  if (stat(path.String(), &st) != 0)
    return false;
  *id = FolderId(st.st_dev, st.st_ino);
  return true;
}

bool match_pattern(const char* s, const char* p) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*s) {
    if (*p == '?' || (*p && *p != '*' &&
                      std::tolower(static_cast<unsigned char>(*p)) ==
                          std::tolower(static_cast<unsigned char>(*s)))) {
      ++p;
      ++s;
    } else if (*p == '*') {
      star = p++;
      resume = s;
    } else if (star) {
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*')
    ++p;
  return *p == 0;
}

// A shortcut followed to its target: the target path, or "" when it cannot be resolved.
BString follow_shortcut(const BString& path) {
  BString target;
  BResolveShortcut(path.String(), &target);
  return target == path ? BString() : target;
}

struct Walk {
  BDirRefTraverser* visitor;
  int32_t flags;
  bool follow;
  std::set<FolderId> visited;
};

int64_t walk_folder(Walk& w, const BString& folderPath, bool foldersOnly, int32_t depth) {
  std::vector<Entry> entries;
  if (!list_folder(folderPath, &entries))
    return 0;
  int64_t count = 0;
  const bool hiddenToo = (w.flags & kFolderHidden) != 0;

  if (w.flags & kFolderFolders) {
    for (const Entry& e : entries) {
      if (e.dot || (e.hidden && !hiddenToo))
        continue;
      BString full = join(folderPath, e.name.String());
      BString name = e.name;
      if (!e.folder) {
        if (!w.follow || !ends_in_lnk(e.name))
          continue;
        const BString target = follow_shortcut(full);
        if (target.IsEmpty() || !BIsFolder(target.String()))
          continue;
        full = target;
        BPath(target.String(), kPathNative).GetFileName(&name, true);
      }
      BFSRef ref(&full);
      const int32_t r =
          w.visitor->Visit(&ref, &name, kFolderFolders | (e.hidden ? kFolderHidden : 0));
      if (r == 1 || r == 2) {
        FolderId id;
        // A folder already walked (a link back up the tree) or too deep is not entered again.
        if (depth + 1 > kMaxWalkDepth || !folder_id(full, &id) || !w.visited.insert(id).second)
          continue;
        w.visitor->EnterFolder();
        count += walk_folder(w, full, r == 2, depth + 1);
        w.visitor->LeaveFolder();
      } else if (r != -1) {
        break;
      }
    }
  }

  if (!foldersOnly && (w.flags & kFolderFiles)) {
    list_folder(folderPath, &entries);  // the folder pass may have changed the folder
    for (const Entry& e : entries) {
      if (e.dot || e.folder || (e.hidden && !hiddenToo))
        continue;
      BString full = join(folderPath, e.name.String());
      BString name = e.name;
      if (w.follow && ends_in_lnk(e.name)) {
        const BString target = follow_shortcut(full);
        if (!target.IsEmpty()) {
          if (BIsFolder(target.String()))
            continue;
          full = target;
          BPath(target.String(), kPathNative).GetFileName(&name, true);
        }
      }
      BFSRef ref(&full);
      if (w.visitor->Visit(&ref, &name, kFolderFiles | (e.hidden ? kFolderHidden : 0)) == 0)
        break;
      ++count;
    }
  }
  return count;
}

// TraverseByPath state of the calling thread: the folders entered by the running walk.
thread_local int32_t gByPathDepth = 0;
thread_local std::set<FolderId>* gByPathVisited = nullptr;

}  // namespace

struct BFolderIterator::State {
  BString folder;
  BString pattern;
  int32_t flags = kFolderFiles | kFolderFolders;
  bool open = false;
  std::vector<Entry> entries;
  size_t next = 0;
};

bool BMatchesFilePattern(const char* name, const char* pattern) {
  if (!name)
    return false;
  if (!pattern || !*pattern || std::strcmp(pattern, "*.*") == 0)
    return true;
  return match_pattern(name, pattern);
}

bool BIsFolder(const char* path) {
  if (!path || !*path)
    return false;
  BString actual;
  struct stat st;
  return BResolveCase(path, &actual) && stat(actual.String(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool BIsFolderByStat(const char* path) {
  if (!path)
    return false;
  BString p = BToSlashes(path);
  if (p.Length() >= 2 && (p[p.Length() - 1] == ':' || p[p.Length() - 1] == '/'))
    p.Truncate(p.Length() - 1);
  return BIsFolder(p.String());
}

bool BFSRef::GetPath(BPath* path) const {
  if (!path || !fPath)
    return false;
  path->SetPath(fPath->String(), kPathNative);
  return true;
}

// ============================================================================================
// BFolderIterator
// ============================================================================================

BFolderIterator::BFolderIterator() = default;

BFolderIterator::BFolderIterator(const BString& folder) {
  SetFolder(folder);
}

BFolderIterator::~BFolderIterator() = default;

bool BFolderIterator::SetFolder(const BString& folder) {
  fState.reset(new (std::nothrow) State);
  if (fState)
    fState->folder = folder;
  return true;
}

bool BFolderIterator::Restart(BString* name, const BString& pattern, int32_t flags) {
  if (!fState)
    return false;
  fState->open = false;
  fState->entries.clear();
  fState->pattern = pattern;
  fState->flags = flags;
  if (!name)
    return false;
  return Advance(name);
}

bool BFolderIterator::Next(BString* name) {
  if (!fState || !name)
    return false;
  return Advance(name);
}

bool BFolderIterator::Advance(BString* name) {
  State& s = *fState;
  if (!s.open) {
    if (!list_folder(s.folder, &s.entries))
      return false;
    s.open = true;
    s.next = 0;
  }
  while (s.next < s.entries.size()) {
    const Entry& e = s.entries[s.next++];
    if (e.dot && !(s.flags & kFolderDots))
      continue;
    if (!e.dot && !BMatchesFilePattern(e.name.String(), s.pattern.String()))
      continue;
    if (!e.folder && !(s.flags & kFolderFiles))
      continue;
    if (e.folder && !(s.flags & kFolderFolders))
      continue;
    if (e.hidden && !(s.flags & kFolderHidden))
      continue;
    *name = e.name;
    return true;
  }
  return false;
}

void BFolderIterator::GetFolder(BString* out) const {
  if (!out)
    return;
  if (!fState) {
    out->Empty();
    return;
  }
  BString f = BToSlashes(fState->folder.String());
  if (f.Length() > 1 && f[f.Length() - 1] == '/')
    f.Truncate(f.Length() - 1);
  *out = f;
}

int64_t BFolderIterator::Traverse(BDirRefTraverser* visitor, const BFSRef* start,
                                  int32_t walkFlags, bool followShortcuts, bool foldersOnly) {
  if (!visitor)
    return 0;
  BString folder;
  if (start && start->GetPathString())
    folder = *start->GetPathString();
  else
    GetFolder(&folder);
  folder = existing_folder(folder);
  if (folder.IsEmpty())
    return 0;
  Walk w{visitor, walkFlags, followShortcuts, {}};
  FolderId id;
  if (folder_id(folder, &id))
    w.visited.insert(id);
  return walk_folder(w, folder, foldersOnly, 0);
}

int64_t BFolderIterator::TraverseByPath(BPathVisitor* visitor, const BString& pattern,
                                        int32_t walkFlags) {
  if (!visitor || !fState)
    return 0;
  std::set<FolderId> visited;
  const bool top = gByPathVisited == nullptr;
  if (top)
    gByPathVisited = &visited;
  BString folder;
  GetFolder(&folder);
  FolderId id;
  if (folder_id(existing_folder(folder), &id))
    gByPathVisited->insert(id);

  int64_t count = 0;
  BString name;
  if (walkFlags & kFolderFolders) {
    for (bool more = Restart(&name, BString(), kFolderFolders | (walkFlags & kFolderHidden)); more;
         more = Next(&name)) {
      const BString full = join(folder, name.String());
      const int32_t r = visitor->VisitFolder(full);
      if (r == 1) {
        FolderId sub;
        if (gByPathDepth >= kMaxWalkDepth || !folder_id(existing_folder(full), &sub) ||
            !gByPathVisited->insert(sub).second)
          continue;
        ++gByPathDepth;
        BFolderIterator child(full);
        count += child.TraverseByPath(visitor, pattern, walkFlags);
        --gByPathDepth;
      } else if (r != -1) {
        break;
      }
    }
  }
  if (walkFlags & kFolderFiles) {
    for (bool more = Restart(&name, pattern, walkFlags & ~kFolderFolders); more;
         more = Next(&name)) {
      if (visitor->VisitFile(join(folder, name.String())) == 0)
        break;
      ++count;
    }
  }
  if (top)
    gByPathVisited = nullptr;
  return count;
}
