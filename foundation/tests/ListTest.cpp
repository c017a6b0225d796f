#include "foundation/QK_ArrayList.h"
#include "foundation/QK_List.h"
#include "foundation/QK_Set.h"
#include "foundation/QK_StringList.h"

#include <catch2/catch.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

int compare_values(const void* a, const void* b) {
  const intptr_t x = *static_cast<const intptr_t*>(a), y = *static_cast<const intptr_t*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

std::vector<intptr_t> items(const QK_ArrayList& list) {
  std::vector<intptr_t> out;
  for (int32_t i = 0; i < list.Count(); ++i) out.push_back(reinterpret_cast<intptr_t>(list.Item(i)));
  return out;
}

}  // namespace

TEST_CASE("array list growth, insertion and the current index", "[foundation][list]") {
  QK_ArrayList list;
  CHECK(list.Capacity() == 4);
  CHECK(list.IsSorted());
  for (intptr_t v : {5, 3, 9, 1}) list.Add(P(v));
  CHECK(list.Capacity() == 4);
  list.Add(P(7));
  CHECK(list.Capacity() == 8);
  CHECK_FALSE(list.IsSorted());
  CHECK(list.Item(-1) == nullptr);
  CHECK(list.Item(list.Count()) == nullptr);
  CHECK(list.Insert(P(42), list.Count()) == 5);  // an index past the end appends
  CHECK(list.Insert(P(0), 0) == 0);
  CHECK(items(list) == std::vector<intptr_t>{0, 5, 3, 9, 1, 7, 42});

  QK_ArrayList three;
  for (intptr_t v : {100, 101, 102}) three.Add(P(v));
  list.SetCurrentIndex(2);
  list.InsertList(1, three);
  CHECK(list.CurrentIndex() == 5);
  CHECK(items(list) == std::vector<intptr_t>{0, 100, 101, 102, 5, 3, 9, 1, 7, 42});
  list.RemoveAt(0);
  CHECK(list.CurrentIndex() == 4);
  list.RemoveList(three);
  CHECK(list.CurrentIndex() == 1);
  CHECK(items(list) == std::vector<intptr_t>{5, 3, 9, 1, 7, 42});

  list.Move(0, 3);
  CHECK(items(list) == std::vector<intptr_t>{3, 9, 1, 5, 7, 42});
  list.Sort(compare_values);
  CHECK(list.IsSorted());
  list.Swap(2, 2);
  CHECK_FALSE(list.IsSorted());
  CHECK(items(list) == std::vector<intptr_t>{1, 3, 5, 7, 9, 42});
}

TEST_CASE("sorted searches sort first and refuse duplicates", "[foundation][list]") {
  QK_ArrayList list;
  for (intptr_t v : {30, 10, 20}) list.Add(P(v));
  intptr_t key = 20;
  CHECK(list.BinarySearch(&key, 0, list.Count() - 1, compare_values) == 1);  // sorted on the way
  CHECK(list.IsSorted());
  CHECK(list.BinarySearch(&key, 0, list.Count() - 1, nullptr) == -1);
  CHECK_FALSE(list.AddSortedUnique(P(10), compare_values, true));
  CHECK(list.Count() == 3);
  CHECK(list.AddSortedUnique(P(15), compare_values, true));
  CHECK(items(list) == std::vector<intptr_t>{10, 15, 20, 30});

  list.Add(P(5));  // unsorted again; RemoveItem with a comparator sorts and then finds
  list.RemoveItem(P(15), compare_values);
  CHECK(items(list) == std::vector<intptr_t>{5, 10, 20, 30});

  QK_Set set(compare_values);
  for (intptr_t v : {4, 2, 8, 2}) set.Add(P(v));
  CHECK(set.Count() == 3);
  CHECK(set.Contains(P(8)));
  set.Remove(P(8));
  CHECK_FALSE(set.Contains(P(8)));
  CHECK(items(set.fList) == std::vector<intptr_t>{2, 4});
}

TEST_CASE("owning lists delete their items, array lists never", "[foundation][list]") {
  struct Counted {
    int* alive;
    explicit Counted(int* a) : alive(a) { ++*alive; }
    ~Counted() { --*alive; }
  };
  int alive = 0;
  std::vector<Counted*> kept;
  {
    QK_List<Counted> owning;
    QK_ArrayList plain;
    for (int i = 0; i < 6; ++i) owning.Add(new Counted(&alive));
    for (int i = 0; i < 3; ++i) {
      kept.push_back(new Counted(&alive));
      plain.Add(kept.back());
    }
    CHECK(owning.Capacity() == 8);
    CHECK(alive == 9);
  }
  CHECK(alive == 3);
  for (Counted* c : kept) delete c;
  CHECK(alive == 0);
}

TEST_CASE("string lists search by bisection while sorted", "[foundation][list]") {
  QK_StringList list;
  CHECK(list.Capacity() == 4);
  list.Add("b");
  CHECK(list.IsSorted());
  list.Add("a");
  CHECK_FALSE(list.IsSorted());
  CHECK(list.Find("a") == 1);
  list.Sort();
  CHECK(list.Find("a") == 0);
  for (const char* s : {"c", "d", "e"}) list.Add(s);
  CHECK(list.Capacity() == 8);
  list.Sort();
  list.Remove(1);  // still sorted; bisection still finds
  const char* probes[] = {"a", "b", "c", "d", "e", "", "zz", "\xC3\xA9"};
  for (const char* p : probes) {
    int32_t linear = -1;
    for (int32_t i = 0; i < list.Count(); ++i)
      if (std::strcmp(list[i].Buffer(), p) == 0) linear = i;
    INFO(p);
    CHECK(list.Find(p) == linear);
  }

  QK_StringList other;
  for (int i = 0; i < 9; ++i) other.Add("x");
  CHECK(other.Capacity() == 16);
  for (int i = 0; i < 100; ++i) list = other;  // no growth from repeated assignment
  CHECK(list.Capacity() == 16);
  CHECK(list.Count() == 9);

  QK_StringList pre;
  pre.Add("b");
  pre.Prepend("a");
  pre.AddList(pre);
  CHECK(std::string(pre.Joined().Buffer()) == "a|b|a|b");
  pre.RemoveRange(1, 2);
  CHECK(std::string(pre.Joined().Buffer()) == "a|b");
}
