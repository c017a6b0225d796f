#pragma once

#include "foundation/QK_String.h"

// Owned, growable list of strings that knows whether it is sorted (ascending unsigned byte order)
// and then searches by bisection. Capacity starts at 4 and doubles.
class QK_StringList : public QK_Object {
 public:
  QK_StringList();
  QK_StringList(const QK_StringList& other);
  QK_StringList& operator=(const QK_StringList& other);
  ~QK_StringList() override;

  int32_t Count() const { return fCount; }
  int32_t Capacity() const { return fCapacity; }
  bool IsSorted() const { return fSorted; }
  // The string at a valid index.
  QK_String& operator[](int32_t index) { return fStrings[index]; }
  const QK_String& operator[](int32_t index) const { return fStrings[index]; }
  // The text at the index, or null outside 0..count-1.
  const char* ItemAt(int32_t index) const;

  void Add(const char* text);  // null adds the empty string
  void Add(const QK_String& text) { Add(text.Buffer()); }
  void Prepend(const char* text);
  void AddList(const QK_StringList& list);
  void Remove(int32_t index);                   // the index must be valid
  void RemoveRange(int32_t start, int32_t count);  // the range must lie inside the list
  void RemoveAll();
  void Sort();
  // Index of an equal string, or -1: bisection while sorted, else a scan from the front.
  int32_t Find(const char* text) const;
  int32_t BinarySearch(const char* text, int32_t low, int32_t high) const;
  void SetCapacity(int32_t n);  // n must not be below the count

  // A new string, owned by the caller, of the strings separated by "|".
  QK_String* JoinWithBars() const;
  QK_String Joined() const;
  // Every string followed by one blank; a string holding a blank goes in double quotes unless it
  // already starts and ends with one.
  QK_String CommandLine() const;

  const char* ClassName() const override;
  bool IsKindOf(const char* name) const override;
  const char* Description() const override;

 private:
  int32_t fCount = 0;
  int32_t fCapacity = 0;
  bool fSorted = true;
  QK_String* fStrings = nullptr;
};

// A list of file paths; the same behaviour and kind as QK_StringList.
class QK_PathList : public QK_StringList {};

// The program's arguments, program name first; the same behaviour and kind as QK_StringList.
class QK_ArgumentList : public QK_StringList {};

// True when the text holds "|", that is more than one value of a bar-joined list.
bool QK_HasBar(const char* text);
