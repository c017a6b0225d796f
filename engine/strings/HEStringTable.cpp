#include "engine/strings/HEStringTable.h"

#include "engine/strings/GetStringRes.h"

#include "base/BSysStr.h"

#include <string>

namespace {

std::string replace_escapes(const char* text, bool newline, bool tab) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '\\' && ((newline && p[1] == 'n') || (tab && p[1] == 't'))) {
      out.push_back(p[1] == 'n' ? '\n' : '\t');
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

}  // namespace

bool HEStringTable::GetString(int32_t table, int32_t index, BString* text, bool replaceNewline,
                              bool replaceTab) const {
  BString found = GetStringRes(table, index);
  if (BLastStringResStatus() != 0)
    return false;
  if (text)
    *text = replace_escapes(found.String(), replaceNewline, replaceTab).c_str();
  return true;
}

BString GetStringResOrDefault(int32_t table, int32_t index, const char* defaultText) {
  BString text;
  if (HEStringTable().GetString(table, index, &text, true, true))
    return text;
  return BString(defaultText ? defaultText : "");
}
