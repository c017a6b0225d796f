// BStringTokenizer.

#include "base/BStringTokenizer.h"

#include <cstring>

void BStringTokenizer::Set(const char* text, const char* delimiters, bool includeDelimiter,
                           bool skipLeading) {
  fText = text;
  fDelimiters = delimiters;
  fConsumed = 0;
  fIncludeDelimiter = includeDelimiter;
  fSkipLeading = skipLeading;
  fHasMore = !fText.IsEmpty();
}

BString BStringTokenizer::NextToken() {
  if (!fHasMore)
    return BString();
  const char* delims = fDelimiters.String();
  size_t skipped = 0;
  if (fSkipLeading) {
    const size_t n = std::strspn(fText.String(), delims);
    if (n > 0 && n < fText.Length()) {
      fText = fText.Mid(n);
      skipped = n;
    }
  }
  const size_t i = std::strcspn(fText.String(), delims);
  BString token;
  size_t consumed;
  if (i < fText.Length()) {
    token = fText.Left(fIncludeDelimiter ? i + 1 : i);
    consumed = i + 1;
  } else {
    token = fText;
    consumed = fText.Length();
    fHasMore = false;
  }
  fText = fText.Mid(consumed);
  fConsumed += consumed + skipped;
  if (fText.IsEmpty() || std::strspn(fText.String(), delims) == fText.Length())
    fHasMore = false;
  return token;
}

int32_t BStringTokenizer::CountTokens() const {
  if (fText.IsEmpty())
    return 0;
  if (fSkipLeading) {
    BStringTokenizer copy(*this);
    int32_t n = 0;
    while (copy.HasMoreTokens()) {
      copy.NextToken();
      ++n;
    }
    return n;
  }
  int32_t n = 1;
  for (const char* p = fText.String(); *p; ++p)
    n += std::strchr(fDelimiters.String(), *p) != nullptr;
  return n;
}
