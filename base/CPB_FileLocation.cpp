// File specifications. Kept in a file of their own: they need neither the file object nor the
// memory layer beyond CPB_MemFree.
#include "base/CPB_FileLocation.h"

#include "base/CPB_Memory.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

char gBaseFolder[4096];

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

bool set_path(CPB_FileLocation* spec, const std::string& text) {
  if (text.size() >= kCPB_PathBytes)
    return false;
  std::memcpy(spec->path, text.c_str(), text.size() + 1);
  return true;
}

// Copies at most capacity - 1 characters; false when the text was longer.
bool copy_part(char* out, size_t capacity, const char* begin, size_t length) {
  if (length >= capacity)
    return false;
  std::memcpy(out, begin, length);
  out[length] = 0;
  return true;
}

bool split_text(const char* path, CPB_FileSpecParts* parts) {
  std::memset(parts, 0, sizeof *parts);
  const size_t length = std::strlen(path);
  size_t folder_end = 0;  // one past the last separator
  for (size_t i = 0; i < length; ++i)
    if (is_separator(path[i]))
      folder_end = i + 1;
  size_t dot = length;
  for (size_t i = length; i > folder_end; --i)
    if (path[i - 1] == '.') {
      dot = i - 1;
      break;
    }
  return copy_part(parts->folder, sizeof parts->folder, path, folder_end) &&
         copy_part(parts->name, sizeof parts->name, path + folder_end, dot - folder_end) &&
         copy_part(parts->extension, sizeof parts->extension, path + dot, length - dot);
}

bool compose_parts(CPB_FileLocation* spec, const CPB_FileSpecParts& parts) {
  return CPB_ComposeFileSpec(spec, parts.drive, parts.folder, parts.name, parts.extension);
}

std::string executable_path() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  return n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
}

}  // namespace

void CPB_ClearFileSpec(CPB_FileLocation* spec) {
  if (!spec)
    return;
  spec->valid = 0;
  spec->path[0] = 0;
}

CPB_FileLocation* CPB_InitFileSpec(CPB_FileLocation* spec) {
  if (spec) {
    CPB_ClearFileSpec(spec);
    spec->valid = 1;
  }
  return spec;
}

CPB_FileLocation* CPB_MakeEmptyFileSpec(CPB_FileLocation* spec) {
  return CPB_InitFileSpec(spec);
}

void CPB_DestroyFileSpec(CPB_FileLocation* spec) {
  CPB_ClearFileSpec(spec);
}

void CPB_DeleteFileSpec(CPB_FileLocation* spec, uint32_t flags) {
  CPB_ClearFileSpec(spec);
  if (spec && (flags & 1))
    CPB_MemFree(spec);
}

bool CPB_SplitFileSpec(const CPB_FileLocation* spec, CPB_FileSpecParts* parts) {
  if (!spec || !parts)
    return false;
  return split_text(spec->path, parts);
}

bool CPB_ComposeFileSpec(CPB_FileLocation* spec, const char* drive, const char* folder,
                         const char* name, const char* extension) {
  if (!spec)
    return false;
  CPB_ClearFileSpec(spec);
  const char* d = drive ? drive : "";
  const char* f = folder ? folder : "";
  const char* n = name ? name : "";
  const char* e = extension ? extension : "";
  if (std::strlen(d) + std::strlen(f) + std::strlen(n) + std::strlen(e) >= kCPB_PathBytes)
    return false;
  std::string text = d;
  if (text.size() == 1)
    text += ':';
  text += f;
  if (*f && !is_separator(text.back()))
    text += '/';
  text += n;
  if (*e && *e != '.')
    text += '.';
  text += e;
  if (!set_path(spec, text))
    return false;
  spec->valid = 1;
  return true;
}

bool CPB_AssignFileSpec(CPB_FileLocation* target, const CPB_FileLocation* source) {
  if (!target || !source)
    return false;
  CPB_FileSpecParts parts;
  if (!split_text(source->path, &parts)) {
    CPB_ClearFileSpec(target);
    return false;
  }
  return compose_parts(target, parts);
}

CPB_FileLocation* CPB_CopyFileSpec(CPB_FileLocation* target, const CPB_FileLocation* source) {
  if (!target)
    return target;
  CPB_ClearFileSpec(target);
  if (source && !CPB_AssignFileSpec(target, source))
    CPB_ClearFileSpec(target);
  return target;
}

bool CPB_FileSpecNameOk(const char* text) {
  return text && std::strlen(text) < kCPB_PathBytes;
}

const char* CPB_FindChar(const char* text, char c) {
  return text ? std::strchr(text, c) : nullptr;
}

bool CPB_ModuleFileSpec(CPB_FileLocation* spec, const char* name) {
  if (!spec)
    return false;
  const CPB_FileLocation saved = *spec;
  const std::string exe = executable_path();
  if (exe.empty() || !set_path(spec, exe) || (name && !CPB_FileSpecNameOk(name))) {
    *spec = saved;
    return false;
  }
  if (!name)
    return true;
  CPB_FileSpecParts parts;
  if (!split_text(spec->path, &parts) ||
      !CPB_ComposeFileSpec(spec, parts.drive, parts.folder, name, nullptr)) {
    *spec = saved;
    return false;
  }
  return true;
}

bool CPB_TempFileSpec(CPB_FileLocation* spec) {
  if (!spec)
    return false;
  const char* folder = std::getenv("TMPDIR");
  if (!folder || !*folder)
    folder = "/tmp";
  std::string pattern = folder;
  if (!is_separator(pattern.back()))
    pattern += '/';
  pattern += "PBXXXXXX";
  if (pattern.size() >= kCPB_PathBytes)
    return false;
  const int fd = mkostemp(&pattern[0], O_CLOEXEC);
  if (fd < 0)
    return false;
  close(fd);
  const uint8_t valid = spec->valid;
  set_path(spec, pattern);  // fits: checked above
  spec->valid = valid;
  return true;
}

bool CPB_FileSpecFromText(CPB_FileLocation* spec, const char* text) {
  if (!spec)
    return false;
  if (!text || !*text)
    return CPB_TempFileSpec(spec);
  if (std::strchr(text, '/') || std::strchr(text, '\\'))
    return CPB_FileSpecNameOk(text) && set_path(spec, text);
  if (gBaseFolder[0]) {
    std::string joined = gBaseFolder;
    if (!is_separator(joined.back()))
      joined += '/';
    joined += text;
    return CPB_FileSpecNameOk(text) && set_path(spec, joined);
  }
  return CPB_ModuleFileSpec(spec, text);
}

CPB_FileLocation* CPB_MakeFileSpec(CPB_FileLocation* spec, const char* text, int32_t /*flag*/) {
  if (!spec)
    return spec;
  CPB_ClearFileSpec(spec);
  const bool ok = CPB_FileSpecFromText(spec, text);
  if (!ok)
    CPB_ClearFileSpec(spec);
  spec->valid = ok ? 1 : 0;
  return spec;
}

bool CPB_SetFileSpecName(CPB_FileLocation* spec, const char* name) {
  if (!spec || !CPB_FileSpecNameOk(name))
    return false;
  const CPB_FileLocation saved = *spec;
  CPB_FileSpecParts parts;
  if (!split_text(spec->path, &parts) ||
      !CPB_ComposeFileSpec(spec, parts.drive, parts.folder, name, nullptr)) {
    *spec = saved;
    return false;
  }
  return true;
}

bool CPB_AppendFileSpecFolder(CPB_FileLocation* spec, const char* text) {
  if (!spec || !CPB_FileSpecNameOk(text) ||
      std::strlen(spec->path) + std::strlen(text) >= kCPB_PathBytes)
    return false;
  const CPB_FileLocation saved = *spec;
  CPB_FileSpecParts parts;
  bool ok = split_text(spec->path, &parts);
  if (ok) {
    std::string folder = parts.folder;
    folder += text;
    ok = folder.size() < sizeof parts.folder &&
         CPB_ComposeFileSpec(spec, parts.drive, folder.c_str(), parts.name, parts.extension);
  }
  if (!ok)
    *spec = saved;
  return ok;
}

bool CPB_ParentFileSpecFolder(CPB_FileLocation* spec) {
  if (!spec)
    return false;
  CPB_FileSpecParts parts;
  if (!split_text(spec->path, &parts))
    return false;
  size_t length = std::strlen(parts.folder);
  if (length <= 1)
    return false;
  const CPB_FileLocation saved = *spec;
  // Back to, not including, the second separator from the end.
  --length;
  while (length > 0 && !is_separator(parts.folder[length - 1]))
    --length;
  parts.folder[length] = 0;
  if (!compose_parts(spec, parts)) {
    *spec = saved;
    return false;
  }
  return true;
}

bool CPB_SiblingFileSpecFolder(CPB_FileLocation* spec, const char* text) {
  if (!spec || !CPB_FileSpecNameOk(text))
    return false;
  const CPB_FileLocation saved = *spec;
  if (!CPB_ParentFileSpecFolder(spec) || !CPB_AppendFileSpecFolder(spec, text)) {
    *spec = saved;
    return false;
  }
  return true;
}

bool CPB_GetFileSpecName(const CPB_FileLocation* spec, char* buffer, size_t size) {
  CPB_FileSpecParts parts;
  if (!buffer || !CPB_SplitFileSpec(spec, &parts))
    return false;
  const size_t n = std::strlen(parts.name);
  const size_t e = std::strlen(parts.extension);
  if (n + e + 1 > size)
    return false;
  std::memcpy(buffer, parts.name, n);
  std::memcpy(buffer + n, parts.extension, e + 1);
  return true;
}

bool CPB_FileSpecEqual(const CPB_FileLocation* spec, const CPB_FileLocation* other) {
  return spec && other && other->valid && strcasecmp(spec->path, other->path) == 0;
}

bool CPB_FileSpecEqualChecked(const CPB_FileLocation* spec, const CPB_FileLocation* other) {
  return other && CPB_FileSpecEqual(spec, other);
}

bool CPB_SetBaseFolder(const char* folder) {
  if (!folder || !*folder) {
    gBaseFolder[0] = 0;
    return true;
  }
  const size_t length = std::strlen(folder);
  if (length >= sizeof gBaseFolder)
    return false;
  std::memcpy(gBaseFolder, folder, length + 1);
  return true;
}

const char* CPB_GetBaseFolder() {
  return gBaseFolder;
}
