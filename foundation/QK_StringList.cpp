#include "foundation/QK_StringList.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

QK_StringList::QK_StringList() : fCapacity(4), fStrings(new QK_String[4]) {}

QK_StringList::QK_StringList(const QK_StringList& other)
    : QK_Object(), fCount(other.fCount), fCapacity(other.fCapacity), fSorted(other.fSorted),
      fStrings(new QK_String[other.fCapacity]) {
  for (int32_t i = 0; i < fCount; ++i) fStrings[i] = other.fStrings[i];
}

QK_StringList& QK_StringList::operator=(const QK_StringList& other) {
  if (this == &other) return *this;
  QK_String* strings = new QK_String[other.fCapacity];
  for (int32_t i = 0; i < other.fCount; ++i) strings[i] = other.fStrings[i];
  delete[] fStrings;
  fStrings = strings;
  fCount = other.fCount;
  fCapacity = other.fCapacity;
  fSorted = other.fSorted;
  return *this;
}

QK_StringList::~QK_StringList() { delete[] fStrings; }

const char* QK_StringList::ItemAt(int32_t index) const {
  return index >= 0 && index < fCount ? fStrings[index].Buffer() : nullptr;
}

void QK_StringList::SetCapacity(int32_t n) {
  assert(n >= fCount);
  if (n < fCount || n < 1) return;
  QK_String* strings = new QK_String[n];
  for (int32_t i = 0; i < fCount; ++i) strings[i] = fStrings[i];
  delete[] fStrings;
  fStrings = strings;
  fCapacity = n;
}

void QK_StringList::Add(const char* text) {
  if (fCount == fCapacity) {
    const QK_String copy(text);  // the text may live in this list
    SetCapacity(fCapacity * 2);
    fStrings[fCount++].Set(copy.Buffer());
  } else {
    fStrings[fCount++].Set(text ? text : "");
  }
  fSorted = fCount < 2;
}

void QK_StringList::Prepend(const char* text) {
  const QK_String copy(text);
  if (fCount == fCapacity) SetCapacity(fCapacity * 2);
  for (int32_t i = fCount; i > 0; --i) fStrings[i] = fStrings[i - 1];
  fStrings[0] = copy;
  ++fCount;
  fSorted = fCount < 2;
}

void QK_StringList::AddList(const QK_StringList& list) {
  if (list.fCount == 0) return;
  if (&list == this) {
    const QK_StringList copy(list);
    AddList(copy);
    return;
  }
  if (fCount + list.fCount >= fCapacity) SetCapacity(list.fCount + 2 * fCapacity);
  for (int32_t i = 0; i < list.fCount; ++i) Add(list.fStrings[i].Buffer());
}

void QK_StringList::Remove(int32_t index) { RemoveRange(index, 1); }

void QK_StringList::RemoveRange(int32_t start, int32_t count) {
  assert(start >= 0 && count >= 0 && start + count <= fCount);
  if (start < 0 || count <= 0 || start >= fCount) return;
  if (count > fCount - start) count = fCount - start;
  for (int32_t i = start; i + count < fCount; ++i) fStrings[i] = fStrings[i + count];
  for (int32_t i = fCount - count; i < fCount; ++i) fStrings[i].Set("");
  fCount -= count;
}

void QK_StringList::RemoveAll() {
  RemoveRange(0, fCount);
  fSorted = true;
}

void QK_StringList::Sort() {
  if (fSorted) return;
  if (fCount > 1) {
    // Sort pointers, then rebuild: qsort would move QK_String objects bytewise.
    const QK_String** order = new const QK_String*[fCount];
    for (int32_t i = 0; i < fCount; ++i) order[i] = &fStrings[i];
    std::qsort(order, static_cast<size_t>(fCount), sizeof(QK_String*), QK_CompareStringPtrs);
    QK_String* strings = new QK_String[fCapacity];
    for (int32_t i = 0; i < fCount; ++i) strings[i] = *order[i];
    delete[] order;
    delete[] fStrings;
    fStrings = strings;
  }
  fSorted = true;
}

int32_t QK_StringList::Find(const char* text) const {
  if (!text) return -1;
  if (fSorted) return BinarySearch(text, 0, fCount - 1);
  for (int32_t i = 0; i < fCount; ++i)
    if (fStrings[i].Equals(text)) return i;
  return -1;
}

int32_t QK_StringList::BinarySearch(const char* text, int32_t low, int32_t high) const {
  if (!text) return -1;
  if (low < 0) low = 0;
  if (high >= fCount) high = fCount - 1;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    const int c = std::strcmp(fStrings[mid].Buffer(), text);
    if (c == 0) return mid;
    if (c < 0)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return -1;
}

QK_String* QK_StringList::JoinWithBars() const { return new QK_String(Joined()); }

// Both joins size the text first and grow it once: appending piece by piece would copy the whole
// text for every piece.
QK_String QK_StringList::Joined() const {
  QK_String text;
  int64_t total = fCount > 0 ? fCount - 1 : 0;
  for (int32_t i = 0; i < fCount; ++i) total += fStrings[i].Length();
  text.Reserve(static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX - 1)));
  for (int32_t i = 0; i < fCount; ++i) {
    if (i > 0) text.AppendChar('|');
    text.Append(fStrings[i]);
  }
  return text;
}

QK_String QK_StringList::CommandLine() const {
  QK_String text;
  const auto needs_quotes = [](const QK_String& s) {
    const bool quoted = s.Length() >= 2 && s[0] == '"' && s[s.Length() - 1] == '"';
    return s.FindChar(' ') >= 0 && !quoted;
  };
  int64_t total = 0;
  for (int32_t i = 0; i < fCount; ++i)
    total += fStrings[i].Length() + 1 + (needs_quotes(fStrings[i]) ? 2 : 0);
  text.Reserve(static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX - 1)));
  for (int32_t i = 0; i < fCount; ++i) {
    const QK_String& s = fStrings[i];
    if (needs_quotes(s)) {
      text.AppendChar('"');
      text.Append(s);
      text.AppendChar('"');
    } else {
      text.Append(s);
    }
    text.AppendChar(' ');
  }
  return text;
}

const char* QK_StringList::ClassName() const { return "QK_StringList"; }

bool QK_StringList::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_StringList") || QK_Object::IsKindOf(name);
}

const char* QK_StringList::Description() const {
  QK_String text = QK_String::Format("%s (%p) {\r\n", ClassName(), static_cast<const void*>(this));
  for (int32_t i = 0; i < fCount; ++i) {
    if (i > 0) text.Append(",\r\n");
    text.Append("[ \"");
    text.Append(fStrings[i]);
    text.Append("\" ]");
  }
  text.Append("\r\n}");
  return StoreDescription(text.Buffer());
}

bool QK_HasBar(const char* text) { return text && std::strchr(text, '|'); }
