// BStringTokenizer.

#include "base/BStringTokenizer.h"

#include <cstring>

void BStringTokenizer::Set(const char* text, const char* delimiters, bool includeDelimiter,
                           bool skipLeading) {
  fText = text;
  fDelimiters = delimiters;
  fConsumed = 0;
  fPosition = 0;
  fIncludeDelimiter = includeDelimiter;
  fSkipLeading = skipLeading;
  fHasMore = !fText.IsEmpty();
}

BString BStringTokenizer::NextToken() {
  if (!fHasMore)
    return BString();
  // The text stays whole; fPosition marks where the part still to be split begins.
  const char* delims = fDelimiters.String();
  const char* rest = fText.String() + fPosition;
  const size_t left = fText.Length() - fPosition;
  size_t skipped = 0;
  if (fSkipLeading) {
    const size_t n = std::strspn(rest, delims);
    if (n > 0 && n < left) {
      rest += n;
      skipped = n;
    }
  }
  const size_t restLength = left - skipped;
  const size_t i = std::strcspn(rest, delims);
  BString token;
  size_t consumed;
  if (i < restLength) {
    token.Assign(rest, fIncludeDelimiter ? i + 1 : i);
    consumed = i + 1;
  } else {
    token.Assign(rest, restLength);
    consumed = restLength;
    fHasMore = false;
  }
  fPosition += skipped + consumed;
  fConsumed += consumed + skipped;
  const char* after = fText.String() + fPosition;
  const size_t afterLength = fText.Length() - fPosition;
  if (afterLength == 0 || std::strspn(after, delims) == afterLength)
    fHasMore = false;
  return token;
}

int32_t BStringTokenizer::CountTokens() const {
  if (fPosition >= fText.Length())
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
  for (const char* p = fText.String() + fPosition; *p; ++p)
    n += std::strchr(fDelimiters.String(), *p) != nullptr;
  return n;
}
