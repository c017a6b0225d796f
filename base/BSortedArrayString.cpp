// BSortedArrayString and BString::SplitInto.

#include "base/BSortedArrayString.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

int compare_bytes(const char* a, const char* b) {
  return std::strcmp(a, b);
}

}  // namespace

BSortedArrayString::BSortedArrayString(const BSortedArrayString& other) : fSorted(other.fSorted) {
  AppendAll(other);
}

BSortedArrayString& BSortedArrayString::operator=(const BSortedArrayString& other) {
  if (&other == this)
    return *this;
  RemoveAll();
  if (other.fCount > 16) {
    fItems = new (std::nothrow) BString[other.fCount];
    fCapacity = fItems ? other.fCount : 0;
  }
  AppendAll(other);
  return *this;
}

BSortedArrayString::~BSortedArrayString() {
  RemoveAll();
}

void BSortedArrayString::AppendAll(const BSortedArrayString& other) {
  if (&other == this) {
    const BSortedArrayString copy(other);
    AppendAll(copy);
    return;
  }
  for (size_t i = 0; i < other.fCount; ++i)
    Insert(other.fItems[i]);
}

void BSortedArrayString::RemoveAll() {
  delete[] fItems;
  fItems = nullptr;
  fCapacity = fCount = 0;
}

void BSortedArrayString::Empty() {
  for (size_t i = 0; i < fCount; ++i)
    fItems[i].Empty();
  fCount = 0;
}

void BSortedArrayString::FreeExtra() {
  if (fCapacity <= fCount)
    return;
  if (fCount == 0) {
    RemoveAll();
    return;
  }
  BString* items = new (std::nothrow) BString[fCount];
  if (!items)
    return;
  for (size_t i = 0; i < fCount; ++i)
    items[i].Swap(fItems[i]);
  delete[] fItems;
  fItems = items;
  fCapacity = fCount;
}

bool BSortedArrayString::Grow() {
  size_t cap;
  if (!fItems)
    cap = 16;
  else if (fCapacity < 16)
    cap = fCapacity + 16;
  else
    cap = fCapacity + std::min<size_t>(fCapacity / 2, 4096);
  BString* items = new (std::nothrow) BString[cap];
  if (!items)
    return false;
  for (size_t i = 0; i < fCount; ++i)
    items[i].Swap(fItems[i]);
  delete[] fItems;
  fItems = items;
  fCapacity = cap;
  return true;
}

int32_t BSortedArrayString::IndexOf(const char* text, bool exact, bool fromEnd) const {
  if (!text)
    return -1;
  if (fSorted) {
    size_t lo = 0, hi = fCount;
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      const int c = std::strcmp(fItems[mid].String(), text);
      if (c == 0)
        return static_cast<int32_t>(mid);
      if (c < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return -1;
  }
  for (size_t k = 0; k < fCount; ++k) {
    const size_t i = fromEnd ? fCount - 1 - k : k;
    const bool equal = exact ? std::strcmp(fItems[i].String(), text) == 0
                             : strcasecmp(fItems[i].String(), text) == 0;
    if (equal)
      return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t BSortedArrayString::FindContaining(const char* text) const {
  if (!text)
    return -1;
  for (size_t i = 0; i < fCount; ++i)
    if (std::strstr(fItems[i].String(), text))
      return static_cast<int32_t>(i);
  return -1;
}

int32_t BSortedArrayString::Insert(const BString& s) {
  size_t index = fCount;
  if (fSorted) {
    size_t lo = 0, hi = fCount;
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (std::strcmp(fItems[mid].String(), s.String()) < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    index = lo;
  }
  return InsertAt(s, index) ? static_cast<int32_t>(index) : -1;
}

bool BSortedArrayString::InsertAt(const BString& s, size_t index) {
  if (index > fCount)
    return false;
  BString copy(s);  // s may be an item of this array
  if (fCount == fCapacity && !Grow())
    return false;
  for (size_t i = fCount; i > index; --i)
    fItems[i].Swap(fItems[i - 1]);
  fItems[index] = copy;
  ++fCount;
  return true;
}

void BSortedArrayString::RemoveAt(size_t index) {
  if (index >= fCount)
    return;
  for (size_t i = index; i + 1 < fCount; ++i)
    fItems[i].Swap(fItems[i + 1]);
  fItems[--fCount].Empty();
}

void BSortedArrayString::Remove(const char* text) {
  const int32_t i = IndexOf(text, true, false);
  if (i >= 0)
    RemoveAt(static_cast<size_t>(i));
}

void BSortedArrayString::Sort(bool descending) {
  std::stable_sort(fItems, fItems + fCount, [descending](const BString& a, const BString& b) {
    const int c = std::strcmp(a.String(), b.String());
    return descending ? c > 0 : c < 0;
  });
}

void BSortedArrayString::SortBy(int (*compare)(const char* a, const char* b)) {
  if (!compare)
    return;
  std::stable_sort(fItems, fItems + fCount, [compare](const BString& a, const BString& b) {
    return compare(a.String(), b.String()) < 0;
  });
}

bool BSortedArrayString::Equals(const BSortedArrayString& other) const {
  if (fCount != other.fCount)
    return false;
  for (size_t i = 0; i < fCount; ++i)
    if (std::strcmp(fItems[i].String(), other.fItems[i].String()) != 0)
      return false;
  return true;
}

void BSortTexts(const char** items, size_t count, int (*compare)(const char* a, const char* b)) {
  if (!items)
    return;
  if (!compare)
    compare = compare_bytes;
  std::stable_sort(items, items + count,
                   [compare](const char* a, const char* b) { return compare(a, b) < 0; });
}

BSortedArrayString* BString::SplitInto(char c) const {
  auto* parts = new BSortedArrayString(false);
  BString rest(*this);
  while (!rest.IsEmpty()) {
    const int32_t i = rest.FindChar(c);
    if (i < 0) {
      parts->Insert(rest);
      break;
    }
    parts->Insert(rest.Left(static_cast<size_t>(i)));
    rest = rest.Mid(static_cast<size_t>(i) + 1);
  }
  return parts;
}
