#include "base/BArray.h"
#include "base/BPtrArray.h"
#include "base/BString.h"

#include <catch2/catch.hpp>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
int compare_ints(const void* a, const void* b) {
  const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}
}  // namespace

TEST_CASE("pointer arrays: 0-based and 1-based views of one list", "[base][BPtrArray]") {
  int a = 1, b = 2, c = 3;
  BVoidPtrArray list;
  CHECK(list.GetItem(0) == nullptr);
  CHECK(list.GetItem(1) == nullptr);
  CHECK(list.First() == nullptr);
  CHECK(list.Position(&a) == 0);
  CHECK(list.IndexOf(&a) == -1);

  list.Add(&a);
  list.Add(&b);
  list.Add(&a);
  CHECK(list.Position(&a) == 1);
  list.Remove(&a);
  CHECK(list.GetCount() == 2);
  CHECK(list.GetItem(1) == &b);
  CHECK(list.Position(&a) == 2);

  list.AddFirst(&c);
  list.MoveTo(&a, 1);
  CHECK(list.GetItem(1) == &a);
  CHECK(list.GetItem(2) == &c);
  list.MoveTo(&a, 1);     // already there
  list.MoveTo(&list, 2);  // absent
  CHECK(list.GetItem(1) == &a);
  list.MoveToEnd(&a);
  list.MoveForward(&b);
  CHECK(list.GetItem(1) == &b);
  CHECK(list.Last() == &a);

  std::unique_ptr<BVoidPtrArray> clone(list.Clone());
  CHECK(clone->GetCount() == 3);
  CHECK(clone->GetItem(3) == &a);

  BVoidPtrArrayIterator fwd(&list);
  std::vector<int32_t> seen;
  void* item = nullptr;
  while (int32_t pos = fwd.Next(&item))
    seen.push_back(pos);
  CHECK(seen == std::vector<int32_t>{1, 2, 3});
  BVoidPtrArrayIterator back(&list, -1);
  seen.clear();
  while (int32_t pos = back.Next(&item))
    seen.push_back(pos);
  CHECK(seen == std::vector<int32_t>{3, 2, 1});
  BVoidPtrArray empty;
  BVoidPtrArrayIterator none(&empty);
  CHECK(none.Next(&item) == 0);
}

TEST_CASE("pointer array growth and cutting", "[base][BPtrArray]") {
  int x[20];
  BPtrArray arr(8);
  for (int i = 0; i < 8; ++i)
    arr.Add(&x[i]);
  CHECK(arr.Capacity() == 8);
  arr.Add(&x[8]);
  CHECK(arr.Capacity() == 16);
  arr.SetCapacity(4);
  CHECK(arr.Count() == 4);
  CHECK(arr.Capacity() == 16);
  arr.InsertAt(1, &x[10], 2);
  CHECK(arr.Count() == 6);
  CHECK(arr.ItemAt(1) == &x[10]);
  CHECK(arr.ItemAt(2) == &x[10]);
  CHECK(arr.ItemAt(3) == &x[1]);
  arr.SetCapacity(0);
  CHECK(arr.Count() == 0);
  CHECK(arr.ItemAt(0) == nullptr);

  arr.SetGrowStep(0);  // derived step: the array still grows
  for (int i = 0; i < 20; ++i)
    CHECK(arr.Add(&x[i]) == i);
}

TEST_CASE("pointer array sort gives ascending order with runs of equal items",
          "[base][BPtrArray]") {
  std::vector<int> values = {5, 3, 9, 3, 1, 7, 7, 7, 2, 8, 0, 4, 6, 3, 9, 1, 5, 5, 2, 0, 11, 3};
  BPtrArray arr;
  for (int& v : values)
    arr.Add(&v);
  arr.Sort(compare_ints);
  std::vector<int> sorted;
  for (int i = 0; i < arr.Count(); ++i)
    sorted.push_back(*static_cast<int*>(arr.ItemAt(i)));
  std::vector<int> expected = values;
  std::sort(expected.begin(), expected.end());
  CHECK(sorted == expected);
}

TEST_CASE("BArray grows by its step, then geometrically, and shrinks below half",
          "[base][BArray]") {
  BArray<int> a;
  for (int i = 0; i < 8; ++i)
    a.Append(i);
  CHECK(a.GetCapacity() == 8);
  a.Append(8);
  CHECK(a.GetCapacity() == 13);
  for (int i = 9; i < 13; ++i)
    a.Append(i);
  while (a.GetCount() > 5)
    a.RemoveAt(0);
  CHECK(a.GetCapacity() == 5);
  CHECK(a[0] == 8);
  a.Append(13);
  CHECK(a.GetCapacity() == 10);

  CHECK(a.InsertAt(a.GetCount(), 99));
  CHECK(a[a.GetCount() - 1] == 99);
  CHECK_FALSE(a.InsertAt(a.GetCount() + 1, 1));
  CHECK_FALSE(a.InsertAt(-1, 1));
  BArray<int> empty;
  CHECK_FALSE(empty.RemoveAt(0));
  a = empty;
  CHECK(a.GetCapacity() == 0);
  CHECK(a.GetCount() == 0);

  // SetSize without keeping: count min(count, n), the slots emptied.
  BArray<int> sized;
  for (int i = 0; i < 6; ++i)
    sized.Append(i + 1);
  CHECK(sized.SetSize(4, false));
  CHECK(sized.GetCount() == 4);
  CHECK(sized.GetCapacity() == 4);
  CHECK(sized[3] == 0);
  CHECK(sized.SetSize(10, false));
  CHECK(sized.GetCount() == 4);

  // Past the step the growth is geometric: few reallocations however long the array gets.
  BArray<int> large;
  int reallocations = 0, failures = 0;
  for (int i = 0; i < 300000; ++i) {
    const int64_t before = large.GetCapacity();
    failures += !large.Append(i);
    reallocations += large.GetCapacity() != before;
  }
  CHECK(failures == 0);
  CHECK(reallocations < 40);
  CHECK(large[299999] == 299999);
  BArray<int> stepped(0, 1000);  // a large step stays the least growth
  stepped.Append(1);
  CHECK(stepped.GetCapacity() == 1001);

  // Appending an element of the array itself while it reallocates.
  BArray<BString> s(1, 0);
  s.Append(BString("first"));
  s.Append(s[0]);
  CHECK(s.GetCount() == 2);
  CHECK(s[1] == "first");
}

TEST_CASE("sorted int lists and the index-pair table", "[base][BArray]") {
  BArray<int> list;
  for (int v : {1, 3, 7})
    list.Append(v);
  list.AddSorted(5);
  list.AddSorted(3);
  REQUIRE(list.GetCount() == 4);
  CHECK((list[0] == 1 && list[1] == 3 && list[2] == 5 && list[3] == 7));
  CHECK(list.FindSorted(4) == -1);
  CHECK(list.FindSorted(7) == 3);

  BIndexPairTable pairs;
  pairs.AddPair(7, 2);
  CHECK(pairs.HasPair(2, 7));
  pairs.AddPair(3, 3);
  CHECK_FALSE(pairs.HasPair(3, 3));
  pairs.AddPair(1, 4);
  pairs.AddPair(4, 9);
  pairs.RemovePairsOf(4);
  CHECK_FALSE(pairs.HasPair(1, 4));
  CHECK_FALSE(pairs.HasPair(4, 9));
  CHECK(pairs.HasPair(7, 2));
  pairs.RemovePair(2, 7);
  CHECK_FALSE(pairs.HasPair(2, 7));
}
