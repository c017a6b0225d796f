// Scene-file line hooks.

#include "engine/files/FileLineHooks.h"

#include "base/BFile.h"
#include "base/BSysStr.h"
#include "engine/strings/GetStringRes.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMaxHookLine = 4096;

std::atomic<int32_t> gFileVersion{7};

// The line rewritten, or false when it stays as it is.
bool rewrite(const char* line, BString* out) {
  // The first token ends at a blank, tab, line end or opening parenthesis.
  const size_t tokenEnd = std::strcspn(line, " \t\r\n(");
  if (tokenEnd == 12 && std::strncmp(line, "GetStringRes", 12) == 0) {
    const char* p = line + tokenEnd;
    p += std::strspn(p, " \t(");
    char* end = nullptr;
    const long table = std::strtol(p, &end, 10);
    if (end != p) {
      p = end + std::strspn(end, " \t,");
      const long index = std::strtol(p, &end, 10);
      if (end != p) {
        const BString text =
            GetStringRes(static_cast<int32_t>(table), static_cast<int32_t>(index));
        if (BLastStringResStatus() == 0) {
          *out = text;
          return true;
        }
      }
    }
  }
  if (gFileVersion.load() < 7) {
    *out = BStringFromAnsiToUtf8(line);
    return true;
  }
  return false;
}

}  // namespace

void HEInstallFileLineHooks() {
  BSetFileLineHooks(&HEFileLineHook, &HEFileStringLineHook);
}

void HESetLineHookFileVersion(int32_t version) {
  gFileVersion.store(version);
}

void HEFileLineHook(char* line, int32_t bufferSize) {
  if (!line || bufferSize < 1 ||
      strnlen(line, static_cast<size_t>(bufferSize)) >= static_cast<size_t>(bufferSize) ||
      strnlen(line, kMaxHookLine + 1) > kMaxHookLine)
    return;
  BString out;
  if (rewrite(line, &out))
    BTruncateUtf8(line, out.String(), static_cast<size_t>(bufferSize));
}

void HEFileStringLineHook(BString* line) {
  if (!line)
    return;
  BString out;
  if (rewrite(line->String(), &out))
    *line = out;
}
