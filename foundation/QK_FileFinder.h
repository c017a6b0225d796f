#pragma once
// QK_FileFinder: collects the paths of the files in a folder tree whose names pass the filters.
// The caller fills the lists, then runs Search on the root.

#include "foundation/QK_Path.h"
#include "foundation/QK_StringList.h"

#include <cstdint>

class QK_FileFinder : public QK_Path {
public:
  // root may be null (empty path).
  QK_FileFinder(const char* root, bool recursive);
  ~QK_FileFinder() override;

  // Lists the folder (normally this path) and its subfolders when recursive: 0 when every listing
  // completed, -3 when a folder cannot be listed, -5 when a listing broke off. An entry is taken
  // when no exclude list matches it and an include list does; with both include lists empty
  // nothing is taken. Entries are visited in byte order of their names; folders reached through
  // a symbolic link are tested but not descended into, so a link loop cannot recurse forever.
  [[nodiscard]] int32_t Search(const char* folder);

  const char* ClassName() const override;
  bool IsKindOf(const char* name) const override;

  bool fRecursive;
  bool fSkipHidden = true;   // leave out names beginning with "."
  bool fSkipFolders = true;  // do not test folders against the filters (still descended into)
  QK_StringList fResults;            // full paths found, in the order found
  QK_StringList fIncludeNames;       // taken when the name contains one of these
  QK_StringList fExcludeNames;       // left out when the name contains one of these
  QK_StringList fIncludeSuffixes;    // taken when the full path ends with one of these
  QK_StringList fExcludeSuffixes;    // left out when the full path ends with one of these
};
