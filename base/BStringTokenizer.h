// BStringTokenizer - cuts a text into tokens at any byte of a delimiter set.
#pragma once

#include "base/BString.h"

#include <cstddef>
#include <cstdint>

class BStringTokenizer {
 public:
  BStringTokenizer() = default;
  BStringTokenizer(const char* text, const char* delimiters, bool includeDelimiter = false,
                   bool skipLeading = false) {
    Set(text, delimiters, includeDelimiter, skipLeading);
  }
  void Set(const char* text, const char* delimiters, bool includeDelimiter = false,
           bool skipLeading = false);
  // The next token; "" once none is left. A trailing delimiter yields no empty token.
  BString NextToken();
  bool HasMoreTokens() const { return fHasMore; }
  // Delimiter bytes + 1 for a non-empty text; with skip-leading, the tokens NextToken gives.
  int32_t CountTokens() const;
  size_t Consumed() const { return fConsumed; }

 private:
  BString fText;  // the whole text; the part still to be split begins at fPosition
  BString fDelimiters;
  size_t fPosition = 0;
  size_t fConsumed = 0;
  bool fIncludeDelimiter = false;
  bool fHasMore = false;
  bool fSkipLeading = false;
};
