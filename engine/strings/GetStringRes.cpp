// GetStringRes.

#include "engine/strings/GetStringRes.h"

#include "base/BSysStr.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<StringResLookup> gLookup{nullptr};
std::atomic<bool> gVerbose{false};

bool look_up(int32_t table, int32_t index, BString* text) {
  const StringResLookup lookup = gLookup.load();
  const bool found = lookup && lookup(table, index, text);
  BSetLastStringResStatus(found ? 0 : -1);
  if (!found) {
    text->Empty();
    if (gVerbose.load())
      std::fprintf(stderr, "failed to get string (%d, %d)\n", table, index);
  }
  return found;
}

}  // namespace

void SetStringResLookup(StringResLookup lookup) {
  gLookup.store(lookup);
}

void SetStringResVerbose(bool verbose) {
  gVerbose.store(verbose);
}

int32_t GetStringRes(char* dest, size_t destSize, int32_t table, int32_t index) {
  BString text;
  const bool found = look_up(table, index, &text);
  if (dest && destSize > 0)
    BTruncateUtf8(dest, text.String(), destSize);
  return found ? 0 : -1;
}

BString GetStringRes(int32_t table, int32_t index) {
  BString text;
  look_up(table, index, &text);
  return text;
}

BString GetStringRes(int32_t table, int32_t index, const char* defaultText) {
  BString text;
  if (!look_up(table, index, &text))
    text = defaultText;
  return text;
}
