// BFileSearch - finds on this machine the files that documents name with paths from another
// machine or installation, and holds the process-wide search state it learns from: search
// paths (folders with a kind), root folders (content folders holding a Runtime folder), kinds,
// found and missing files, saved states, the search depth, the host's locate hook and the
// "debugBFileSearch.log" trace.
//
// The state is process-wide and locked: any thread may search and change it. The lock is let go
// while the host's locate handler runs. Pointers from GetSearchPathAt stay valid only until the
// list changes.
#pragma once

#include "base/BArray.h"
#include "base/BHalvoPath.h"
#include "base/BPath.h"
#include "base/BSortedArrayString.h"
#include "base/BString.h"

#include <cstdint>

enum BFileSearchKind : int32_t {
  kSearchSpecific = 0,   // the folder of the document being read; serves every request
  kSearchInvalid = -1,   // ends every scan of the list
  kSearchAll = -2,       // any file; serves every request
  kSearchImage = -3,     // images; enables the image-extension alternatives
  kSearchGeometry = -4,  // geometry
};

enum BSearchDepth : int32_t {
  kSearchDepthNone = 0,     // the name, the document's folder, the first root, the tables
  kSearchDepthShallow = 1,  // every root and the search paths
  kSearchDepthDeep = 2,     // also the subfolders of recursive search paths
};

// The host's answer to a missing file. code 1: found elsewhere (information); code 2: please
// locate (true when found was filled in).
class BLocateFileHandler {
 public:
  virtual ~BLocateFileHandler() = default;
  virtual bool LocateFile(int32_t code, const BString& requested, BString* found,
                          const BString& filter, int32_t kind) = 0;
};

class BFileSearch {
 public:
  struct BSearchPath {
    BSearchPath() : kind(kSearchInvalid) {}
    BSearchPath(const BPath& p, int32_t k, bool r) : path(p), kind(k), recursive(r) {}
    BPath path;  // its native form is the folder searched
    int32_t kind;
    bool recursive = false;
    bool operator==(const BSearchPath& o) const {
      return kind == o.kind && recursive == o.recursive && path.IsSamePath(o.path);
    }
  };

  // --- start and end ---
  static void Initialize();
  static void Shutdown();

  // --- finding ---
  // On success name becomes the path of the file found (as it exists on disk).
  static bool FindFile(BString* name, int32_t kind, bool allowLocate);
  // FindFile that learns: the folder found becomes a search path, the success is remembered
  // and (recordMissing) a failure is recorded so that later requests give up early.
  static bool LocateFile(BString* name, int32_t kind, bool allowLocate, bool recordMissing,
                         bool convert);

  // --- the stages of FindFile ---
  static bool CheckExistsUnderRoot(int32_t rootIndex, BString* name, int32_t kind);
  static bool CheckFileFound(const BString& requested, BString* out, bool log);
  static bool CheckFileNameComplete(const BString& requested, BString* out, int32_t kind,
                                    bool recursive);
  static bool FindFileInFolder(const BSearchPath& entry, BString* name);
  static bool FindInSearchPath(const BSearchPath& entry, BString* name, int32_t kind);
  static bool FindInSearchPathRecursive(const BSearchPath& entry, BString* name, int32_t kind);
  static bool SearchPathList(const BString& requested, BString* out, int32_t kind, bool recursive);
  static bool SearchSubfolders(const BString& requested, BString* out, int32_t kind);
  // Splits text at its nearest ancestor folder named folder: above receives the folder holding
  // it, remainder the matched folder and what follows, joined with separator.
  static bool SplitAtFolder(const char* text, const char* folder, bool caseSensitive,
                            BString* above, BString* remainder, char separator = '/');
  static BSortedArrayString GetImageAlternatives(const char* name);

  // --- search paths ---
  static bool AddSearchPath(const BPath& path, int32_t kind, bool refuseDuplicate, bool recursive);
  static bool AddSearchPathFirst(const BPath& path, int32_t kind, bool recursive);
  static bool RemoveSearchPath(const BPath& path, int32_t kind, bool recursive);
  static int32_t IndexOfSearchPath(const BPath& path, int32_t kind);
  static void ClearSearchPaths();
  static void PromoteSearchPath(int32_t index);
  static void BringSearchPathsToFront(const char* folder, int32_t kind);
  static int32_t GetSearchPathCount();
  static const BSearchPath* GetSearchPathAt(int32_t index);  // null outside the list

  // --- roots ---
  static int32_t GetRootCount();
  static BString GetRoot(int32_t index);  // "" outside the list
  static bool AddRoot(const char* text);
  static bool InsertRootFirst(const char* text);
  static bool RemoveRootAt(int32_t index);
  static int32_t IndexOfRoot(const char* text);
  static bool MoveRootToFront(const char* text, bool addWhenAbsent);

  // --- kinds ---
  static bool RegisterKind(int32_t kind);  // true when it was registered already
  static int32_t KindAt(int32_t index);
  static int32_t IndexOfKind(int32_t kind);
  static void GetKindRoot(BPath* out, int32_t kind);
  static void GetKindRootAt(BPath* out, int32_t index);
  static void SetKindRoot(int32_t kind, const BPath& path);

  // --- found files ---
  static void SetFoundFile(const char16_t* name, const char16_t* path);
  static void SetFoundFile(const char* name, const char* path);
  static bool LookupFoundFile(const char16_t* name, BString* out);
  static bool LookupFoundFile(const char* name, BString* out);
  static bool ForgetFoundFile(const char16_t* name);
  static bool ForgetFoundFile(const char* name);
  static void ClearFoundFiles();
  static bool RememberFoundFile(const BString& requested, const BString& found, int32_t kind,
                                bool notify);

  // --- missing files (bare file names) ---
  static void AddMissingFile(const char* name);
  static bool IsMissingFile(const char* name, int32_t* index = nullptr);
  static bool RemoveMissingFileAt(int32_t index);
  static bool RemoveMissingFile(const char* name);
  static void ClearMissingFiles();

  // --- saved states ---
  static int32_t SaveSearchPaths();  // the id, 0 when none is free
  static bool RestoreSearchPaths(int32_t id);
  static bool DeleteSavedSearchPaths(int32_t id);
  static void DeleteAllSavedSearchPaths();

  // --- depth and the locate hook ---
  static int32_t GetSearchDepth();
  static void SetSearchDepth(int32_t depth);
  static BLocateFileHandler* GetLocateHandler();
  static void SetLocateHandler(BLocateFileHandler* handler);  // not owned
  static bool GetLocateEnabled();
  static void SetLocateEnabled(bool enabled);
  static bool CallLocateHandler(int32_t code, const BString& requested, BString* found,
                                int32_t kind);

  // --- the search log ---
  static void SetDebugMode(bool on, const BPath& logPath);
  static bool GetDebugMode();
  static void GetSearchLogPath(BPath* out);
  static void OpenSearchLog();
  static void LogSearch(const char* text);
  static void CloseSearchLog();
  static BString TimeText();
  static const char* KindName(int32_t kind);

  // "/a/b" stays; a colon or Windows text becomes a '/' path.
  static BString ToNativeRelative(const char* text);
};
