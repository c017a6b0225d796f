// Path and file-name functions.

#include "base/BPathUtils.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

bool is_sep(char c) {
  return c == '/' || c == '\\';
}

struct TwinPair {
  const char* plain;
  const char* compressed;
};

const TwinPair kTwins[] = {{"cr2", "crz"}, {"hv2", "h2z"}, {"cm2", "cmz"}, {"lt2", "ltz"},
                           {"fc2", "fcz"}, {"hd2", "hdz"}, {"pp2", "ppz"}, {"hr2", "hrz"},
                           {"mt5", "mz5"}, {"mc6", "mcz"}, {"obj", "obz"}};

constexpr uint32_t code(const char (&c)[5]) {
  return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
         (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

struct TypeCode {
  uint32_t code;
  const char* extension;
};

const TypeCode kTypeCodes[] = {
    {code("HV4S"), ".hvs"}, {code("cm2T"), ".cm2"}, {code("cm2Z"), ".cmz"}, {code("cr2T"), ".cr2"},
    {code("cr2Z"), ".crz"}, {code("fc2T"), ".fc2"}, {code("fc2Z"), ".fcz"}, {code("hd2T"), ".hd2"},
    {code("hd2Z"), ".hdz"}, {code("hr2T"), ".hr2"}, {code("hr2Z"), ".hrz"}, {code("lt2T"), ".lt2"},
    {code("lt2Z"), ".ltz"}, {code("pp2T"), ".pp2"}, {code("pp2Z"), ".ppz"}, {code("hv2T"), ".hv2"},
    {code("hv2Z"), ".h2z"}};

bool ends_with(const BString& s, const char* tail, bool noCase) {
  const size_t n = std::strlen(tail);
  if (s.Length() < n)
    return false;
  const char* p = s.String() + s.Length() - n;
  return noCase ? strcasecmp(p, tail) == 0 : std::strcmp(p, tail) == 0;
}

// --- case-insensitive lookup cache ----------------------------------------------------------

struct FolderListing {
  struct timespec mtime {};
  time_t readAt = 0;  // when the folder was listed
  dev_t dev = 0;
  ino_t ino = 0;
  std::unordered_map<std::string, std::string> byLower;  // lower-case name -> name
};

std::mutex gCaseMutex;
std::unordered_map<std::string, FolderListing> gCaseCache;

std::string lower(const char* s) {
  std::string r(s);
  for (char& c : r)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The entry of folder whose name equals name ignoring case; "" when none.
std::string find_no_case(const std::string& folder, const char* name) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return std::string();
  std::lock_guard<std::mutex> lock(gCaseMutex);
  FolderListing& listing = gCaseCache[folder];
  // A folder changed within the clock's granularity of its listing may have changed again
  // unseen: such listings are read afresh.
  if (listing.dev != st.st_dev || listing.ino != st.st_ino ||
      listing.mtime.tv_sec != st.st_mtim.tv_sec || listing.mtime.tv_nsec != st.st_mtim.tv_nsec ||
      st.st_mtim.tv_sec + 1 >= listing.readAt) {
    listing.readAt = time(nullptr);
    listing.byLower.clear();
    listing.dev = st.st_dev;
    listing.ino = st.st_ino;
    listing.mtime = st.st_mtim;
    if (DIR* dir = opendir(folder.c_str())) {
      while (dirent* e = readdir(dir)) {
        // Names that differ only in case: the same one wins on every run.
        auto [it, added] = listing.byLower.emplace(lower(e->d_name), e->d_name);
        if (!added && it->second.compare(e->d_name) > 0)
          it->second = e->d_name;
      }
      closedir(dir);
    }
  }
  auto it = listing.byLower.find(lower(name));
  std::string found = it == listing.byLower.end() ? std::string() : it->second;
  if (gCaseCache.size() > 4096)
    gCaseCache.clear();
  return found;
}

}  // namespace

char* BToSlashes(char* text) {
  if (text)
    for (char* p = text; *p; ++p)
      if (*p == '\\')
        *p = '/';
  return text;
}

BString BToSlashes(const char* text) {
  BString s(text);
  if (s.FindChar('\\') >= 0)
    BToSlashes(s.CharPtrAt(0));
  return s;
}

void BSplitPath(const char* path, BString* folder, BString* name, BString* extension) {
  if (!path)
    return;
  const char* file = path;
  for (const char* p = path; *p; ++p)
    if (is_sep(*p))
      file = p + 1;
  if (folder) {
    size_t n = static_cast<size_t>(file - path);
    if (n > 1 && is_sep(path[n - 1]))
      --n;
    *folder = BString(path, n);
  }
  const char* dot = std::strrchr(file, '.');
  if (name)
    *name = dot ? BString(file, dot) : BString(file);
  if (extension)
    *extension = dot ? BString(dot + 1) : BString();
}

void BRelativePathToColon(char* text) {
  if (!text || !*text)
    return;
  if (text[0] == '.' || text[0] == '/')
    std::memmove(text, text + 1, std::strlen(text));
  char* out = text;
  for (const char* p = text; *p;) {
    if (is_sep(*p) && p[1] == '.' && p[2] == '.' && is_sep(p[3])) {
      *out++ = ':';
      *out++ = ':';
      p += 4;
    } else if (is_sep(*p)) {
      *out++ = ':';
      ++p;
    } else {
      *out++ = *p++;
    }
  }
  *out = 0;
}

int32_t BColonPathToWindows(const char* source, BString* destination) {
  if (!source || !destination)
    return -1;
  const char* p = source;
  if (*p == ':')
    ++p;
  BString out;
  out.Reserve(std::strlen(p));
  for (; *p; ++p) {
    if (*p == ':') {
      if (p[1] == 0)
        break;
      out += is_sep(p[1]) ? ':' : '/';
    } else {
      out += *p == '\\' ? '/' : *p;
    }
  }
  *destination = out;
  return 0;
}

int32_t BWindowsPathToColon(const char* source, BString* destination) {
  if (!source || !destination || !*source)
    return -1;
  if (source[1] == ':' && std::isalpha(static_cast<unsigned char>(source[0])) &&
      is_sep(source[2])) {
    *destination = source;
    return 0;
  }
  BString out;
  if (is_sep(source[0]))
    out = source + 1;
  else
    out = BString(":") + source;
  for (size_t i = 1; i < out.Length(); ++i)
    if (is_sep(out[i]))
      *out.CharPtrAt(i) = ':';
  if (out.Length() >= 2 && out[0] == ':' && out[1] == ':')
    out = out.Mid(1);
  *destination = out;
  return 0;
}

int32_t BCopyPath(const char* source, BString* destination) {
  if (!source || !destination)
    return -1;
  *destination = source;
  return 0;
}

bool BIsShortFileName(const char* colonPath) {
  if (!colonPath)
    return false;
  const char* last = std::strrchr(colonPath, ':');
  return std::strlen(last ? last + 1 : colonPath) < 32;
}

int32_t BResolveShortcut(const char* source, BString* destination) {
  if (!source || !destination)
    return -1;
  const BString src(source);
  *destination = src;
  if (src.Length() >= PATH_MAX)
    return -1;
  BString link = src;
  struct stat st;
  if (lstat(link.String(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    if (ends_with(src, ".lnk", true))
      return 0;
    link += ".lnk";
    if (lstat(link.String(), &st) != 0 || !S_ISLNK(st.st_mode))
      return 0;
  }
  char target[PATH_MAX];
  const ssize_t n = readlink(link.String(), target, sizeof target - 1);
  if (n <= 0)
    return 0;
  target[n] = 0;
  if (target[0] == '/') {
    *destination = target;
  } else {
    // A relative link target counts from the folder that holds the link.
    BString folder;
    BSplitPath(link.String(), &folder, nullptr, nullptr);
    *destination = folder.IsEmpty() ? BString(target) : folder + "/" + target;
  }
  return 0;
}

void BReplaceFileExtension(BString* path, const char* newExtension) {
  if (!path)
    return;
  BString p = *path;
  const bool lnk = ends_with(p, ".lnk", false);
  if (lnk)
    p.Truncate(p.Length() - 4);
  size_t file = 0;
  for (size_t i = 0; i < p.Length(); ++i)
    if (is_sep(p[i]))
      file = i + 1;
  const size_t dot = p.FindLastChar('.');
  BString out = (dot != kNpos && dot >= file) ? p.Left(dot) : p;
  if (newExtension && *newExtension) {
    out += ".";
    out += newExtension;
    if (lnk)
      out += ".lnk";
  }
  *path = out;
}

BString BString::ReplaceExtension(const char* newExtension) const {
  BString s(*this);
  BReplaceFileExtension(&s, newExtension);
  return s;
}

void BGetExtension(const char* path, BString* out) {
  if (!path || !out)
    return;
  const char* dot = std::strrchr(path, '.');
  if (!dot || std::strchr(dot, '/') || std::strchr(dot, '\\'))
    *out = "";
  else
    *out = dot + 1;
}

bool BTypeCodeMatchesExtension(const char* extension, uint32_t typeCode) {
  if (!extension)
    return false;
  for (const TypeCode& t : kTypeCodes)
    if (t.code == typeCode)
      return std::strcmp(extension, t.extension) == 0;
  return false;
}

void BCompressedTwinName(const char* source, BString* destination) {
  if (!source || !destination)
    return;
  BString ext;
  BGetExtension(source, &ext);
  BString dest;
  BColonPathToWindows(source, &dest);
  const bool lnk = ext == "lnk";
  if (lnk) {
    dest.Truncate(dest.Length() - 4);
    BGetExtension(dest.String(), &ext);
  }
  for (const TwinPair& t : kTwins) {
    if (ext.CompareNoCase(t.plain) == 0) {
      BReplaceFileExtension(&dest, t.compressed);
      break;
    }
    if (ext.CompareNoCase(t.compressed) == 0) {
      BReplaceFileExtension(&dest, t.plain);
      break;
    }
  }
  if (lnk)
    dest += ".lnk";
  *destination = dest;
}

bool BResolveCase(const char* path, BString* actual) {
  if (!path || !*path)
    return false;
  struct stat st;
  if (stat(path, &st) == 0) {
    if (actual)
      *actual = path;
    return true;
  }
  const bool absolute = path[0] == '/';
  std::string current = absolute ? "/" : "";
  const char* p = path;
  while (*p) {
    while (*p == '/')
      ++p;
    if (!*p)
      break;
    const char* end = std::strchr(p, '/');
    const std::string part = end ? std::string(p, end) : std::string(p);
    p = end ? end : p + part.size();
    std::string candidate = current;
    if (!candidate.empty() && candidate.back() != '/')
      candidate += '/';
    candidate += part;
    if (part == "." || part == ".." || lstat(candidate.c_str(), &st) == 0) {
      current = candidate;
      continue;
    }
    const std::string folder = current.empty() ? std::string(".") : current;
    const std::string found = find_no_case(folder, part.c_str());
    if (found.empty())
      return false;
    if (!current.empty() && current.back() != '/')
      current += '/';
    current += found;
  }
  if (stat(current.c_str(), &st) != 0)
    return false;
  if (actual)
    *actual = current.c_str();
  return true;
}

BString BResolveCaseForWrite(const char* path) {
  BString actual;
  if (!path || !*path)
    return BString(path);
  if (BResolveCase(path, &actual))
    return actual;
  const char* slash = std::strrchr(path, '/');
  if (!slash || slash == path)
    return BString(path);
  const BString folder(path, slash);
  if (BResolveCase(folder.String(), &actual))
    return actual + slash;
  return BString(path);
}

void BDeleteTwinFile(const char* path) {
  if (!path || !*path)
    return;
  BString twin;
  BCompressedTwinName(path, &twin);
  if (twin == BToSlashes(path))
    return;
  struct stat st;
  if (stat(twin.String(), &st) != 0)
    return;
  if (S_ISDIR(st.st_mode))
    rmdir(twin.String());
  else
    unlink(twin.String());
}
