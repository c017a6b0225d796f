#include "foundation/QK_FileFinder.h"

#include "foundation/QK_Path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

bool ends_with(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool any_suffix(const QK_StringList& list, const std::string& text) {
  for (int32_t i = 0; i < list.Count(); ++i)
    if (ends_with(text, list.ItemAt(i)))
      return true;
  return false;
}

bool any_part(const QK_StringList& list, const std::string& name) {
  for (int32_t i = 0; i < list.Count(); ++i)
    if (name.find(list.ItemAt(i)) != std::string::npos)
      return true;
  return false;
}


struct Entry {
  std::string name;
  bool folder;
  bool link;
};

} // namespace

QK_FileFinder::QK_FileFinder(const char* root, bool recursive)
    : QK_Path(root ? root : ""), fRecursive(recursive) {}

QK_FileFinder::~QK_FileFinder() = default;

const char* QK_FileFinder::ClassName() const {
  return "QK_FileFinder";
}

bool QK_FileFinder::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_FileFinder") || QK_Path::IsKindOf(name);
}

int32_t QK_FileFinder::Search(const char* folderText) {
  const std::string folder = folderText ? folderText : "";
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir)
    return -3;
  std::vector<Entry> entries;
  bool broken = false;
  for (;;) {
    errno = 0;
    const dirent* e = readdir(dir);
    if (!e) {
      broken = (errno != 0);
      break;
    }
    Entry entry{e->d_name, false, false};
    if (entry.name == "." || entry.name == "..")
      continue;
    const std::string full = QK_Path::Joined(folder, entry.name);
    struct stat st {};
    if (lstat(full.c_str(), &st) == 0) {
      entry.link = S_ISLNK(st.st_mode);
      if (entry.link)
        entry.folder = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      else
        entry.folder = S_ISDIR(st.st_mode);
    }
    entries.push_back(std::move(entry));
  }
  if (closedir(dir) != 0 || broken)
    return -5;
  // The order of a Windows listing is by name; readdir's order is arbitrary.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });

  for (const Entry& entry : entries) {
    if (fSkipHidden && entry.name[0] == '.')
      continue;
    const std::string full = QK_Path::Joined(folder, entry.name);
    if (entry.folder) {
      if (fRecursive && !entry.link) {
        const int32_t result = Search(full.c_str());
        if (result != 0)
          return result;
      }
      if (fSkipFolders)
        continue;
    }
    if (any_suffix(fExcludeSuffixes, full) || any_part(fExcludeNames, entry.name))
      continue;
    if (any_suffix(fIncludeSuffixes, full) || any_part(fIncludeNames, entry.name))
      fResults.Add(full.c_str());
  }
  return 0;
}
