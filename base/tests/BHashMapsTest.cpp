#include "base/BHashMaps.h"

#include <catch2/catch.hpp>

#include <algorithm>
#include <string>
#include <vector>

TEST_CASE("text hash and iteration order", "[base][BHashMaps]") {
  CHECK(BHashText("abc") == 108966u);
  CHECK(BHashText("\xE9") == static_cast<uint32_t>(-23));

  // Keys of one bucket iterate newest first; buckets in ascending order.
  BStringToPtrMap map(10);
  int x = 0, y = 0;
  map["\x11"] = &x;  // hash 17: bucket 0
  map["\x22"] = &y;  // hash 34: bucket 0
  map["a"] = &x;     // hash 97: bucket 12
  std::vector<std::string> order;
  BPosition pos = map.GetStartPosition();
  BString key;
  void* value = nullptr;
  while (map.GetNextAssoc(pos, key, value))
    order.emplace_back(key.String());
  CHECK(order == std::vector<std::string>{"\x22", "\x11", "a"});
  BString stored;
  CHECK(map.LookupKey("a", &stored));
  uint32_t bucket = 0;
  CHECK(map.GetAssocAt("zz", &bucket) == nullptr);
  CHECK(bucket == BHashText("zz") % 17);

  CHECK(map.RemoveKey("a"));
  CHECK(map.RemoveKey("\x11"));
  CHECK(map.RemoveKey("\x22"));
  CHECK(map.GetCount() == 0);
  CHECK(map.GetStartPosition() == nullptr);
  CHECK_FALSE(map.Lookup("a", value));
  CHECK_FALSE(map.RemoveKey("a"));
  map["b"] = &y;
  CHECK(map.Lookup("b", value));
  CHECK(value == &y);
}

TEST_CASE("integer, pointer and text maps", "[base][BHashMaps]") {
  BIntToIntMap ints(10, 17);
  CHECK(ints.GetValue(5) == 0);
  CHECK(ints[5] == -1);
  CHECK(BIntKeyTraits::Hash(15) == 0);
  CHECK(BIntKeyTraits::Hash(-16) == 0xFFFFFFFFu);
  for (int32_t k = 0; k < 200; ++k)  // many associations through several blocks
    ints[k] = k * 2;
  CHECK(ints.GetCount() == 200);
  CHECK(ints.GetValue(199) == 398);
  BIntToIntMap other(53, 1021);
  for (int32_t k = 199; k >= 0; --k)
    other[k] = k * 2;
  CHECK(ints.IsEqual(other));
  other[7] = 0;
  CHECK_FALSE(ints.IsEqual(other));
  CHECK(BIntToIntMap().IsEqual(BIntToIntMap()));

  BPtrToPtrMap ptrs;
  int a = 0;
  CHECK(ptrs.GetValueAt(&a) == nullptr);
  ptrs[&a] = &ptrs;
  CHECK(ptrs.GetValueAt(&a) == &ptrs);
  ptrs.InitHashTable(1021);  // entries move into the new table
  CHECK(ptrs.GetValueAt(&a) == &ptrs);

  BStringToStringMap texts(10, 17);
  texts.SetAt("runtime/a.obj", "/lib/a.obj");
  texts.SetAt("Tree.obj", nullptr);
  BString v;
  CHECK(texts.LookupLowerCase("RUNTIME/A.OBJ", &v));
  CHECK(v == "/lib/a.obj");
  CHECK_FALSE(texts.LookupLowerCase("Tree.obj", &v));  // stored with capitals
  BStringToStringMap copy(texts);
  CHECK(copy.GetCount() == 2);
  CHECK(copy.Lookup("Tree.obj", v));
  CHECK(v.IsEmpty());

  BPtrToStringMap names;
  names[&a] = "a";
  CHECK(names.Lookup(&a, v));
  CHECK(v == "a");
}

TEST_CASE("bit arrays", "[base][BBitArray]") {
  BBitArray bits(33);
  CHECK(bits.GetWordCount() == 2);
  bits.SetBit(33);
  bits.SetBit(32);
  bits.SetBit(-1);
  CHECK(bits.GetBit(-1) == 0);
  CHECK(bits.CountSetBits() == 1);
  CHECK_FALSE(bits.AndNot(BBitArray(34)));
  bits.Invert();
  CHECK(bits.CountSetBits() == 32);  // bits beyond the count are not counted
  BBitArray other(33);
  other.SetBit(0);
  CHECK(bits.AndNot(other));
  CHECK(bits.GetBit(0) == 0);
  CHECK(bits.SetSize(70));
  CHECK(bits.GetBit(1) == 1);
  CHECK(bits.GetBit(69) == 0);
  BBitArray copy(bits);
  CHECK(copy.CountSetBits() == bits.CountSetBits());
  CHECK(bits.SetSize(0));
  CHECK(bits.GetWordCount() == 0);
}

TEST_CASE("maps grow their bucket table past the load bound and keep every entry",
          "[base][BHashMaps]") {
  BStringToPtrMap small;
  for (int i = 0; i < 34; ++i)  // twice the buckets: the table stays as it is
    small[BString::FromFormat("k%d", i).String()] = nullptr;
  CHECK(small.GetHashTableSize() == 17);

  BStringToPtrMap map;
  std::vector<int> values(20000);
  for (int i = 0; i < 20000; ++i)
    map[BString::FromFormat("name %d", i).String()] = &values[static_cast<size_t>(i)];
  CHECK(map.GetCount() == 20000);
  CHECK(map.GetHashTableSize() > 20000 / 2);
  void* value = nullptr;
  int found = 0;
  for (int i = 0; i < 20000; ++i)
    found += map.Lookup(BString::FromFormat("name %d", i).String(), value) &&
             value == &values[static_cast<size_t>(i)];
  CHECK(found == 20000);
  // Iteration still visits each entry once, and a key's bucket follows the table.
  std::vector<int> seen(20000);
  BPosition pos = map.GetStartPosition();
  BString key;
  while (map.GetNextAssoc(pos, key, value))
    ++seen[static_cast<size_t>(static_cast<int*>(value) - values.data())];
  CHECK(std::count(seen.begin(), seen.end(), 1) == 20000);
  uint32_t bucket = 0;
  CHECK(map.GetAssocAt("name 7", &bucket));
  CHECK(bucket == BHashText("name 7") % map.GetHashTableSize());
  int removed = 0;
  for (int i = 0; i < 20000; ++i)
    removed += map.RemoveKey(BString::FromFormat("name %d", i).String());
  CHECK(removed == 20000);
  CHECK(map.IsEmpty());

  BIntToIntMap ints;
  for (int32_t k = 0; k < 5000; ++k)
    ints[k * 7] = k;
  CHECK(ints.GetHashTableSize() > 17);
  CHECK(ints.GetValue(7 * 4999) == 4999);
}
