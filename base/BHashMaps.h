// The engine's hash maps: a table of bucket chains whose associations are carved out of
// allocation blocks and recycled through a free list. The five maps differ in key and value:
//   BStringToPtrMap    text -> pointer      BStringToStringMap  text -> text
//   BIntToIntMap       int32 -> int32       BPtrToPtrMap        pointer -> pointer
//   BPtrToStringMap    pointer -> text
// Iteration runs bucket by bucket, the most recently inserted key of a bucket first. Removing
// the last entry frees the table and every block. Text keys compare byte for byte. Once the
// entries outnumber the buckets kMaxLoad times, the table grows about fourfold, so lookups stay
// short however many keys arrive; a map that never passes that load keeps its bucket count.
#pragma once

#include "base/BString.h"

#include <cstddef>
#include <cstdint>

// An iteration position: an association, kBeforeStart before the first entry, null at the end.
using BPosition = void*;
inline BPosition BBeforeStartPosition() {
  return reinterpret_cast<BPosition>(~uintptr_t(0));
}

// h = h * 33 + c over the bytes taken as signed 8-bit values, wrapping at 32 bits.
uint32_t BHashText(const char* text);

template <typename K, typename V, typename Traits>
class BHashMapBase {
 public:
  struct Assoc {
    Assoc* next = nullptr;
    uint32_t bucket = 0;
    K key{};
    V value{};
  };
  using KeyArg = typename Traits::KeyArg;

  BHashMapBase(int32_t blockSize, uint32_t buckets)
      : fBuckets(buckets ? buckets : 17), fBlockSize(blockSize > 0 ? blockSize : 10) {}
  BHashMapBase(const BHashMapBase&) = delete;
  BHashMapBase& operator=(const BHashMapBase&) = delete;
  ~BHashMapBase() { RemoveAll(); }

  // Installs n buckets; existing entries are moved into the new table.
  void InitHashTable(uint32_t n, bool allocateNow = true) {
    if (n == 0)
      return;
    Assoc* all = nullptr;
    if (fTable)
      for (uint32_t b = 0; b < fBuckets; ++b)
        while (Assoc* a = fTable[b]) {
          fTable[b] = a->next;
          a->next = all;
          all = a;
        }
    delete[] fTable;
    fTable = nullptr;
    fBuckets = n;
    if (allocateNow || all)
      fTable = new Assoc*[n]();
    while (Assoc* a = all) {
      all = a->next;
      a->bucket = Traits::Hash(Traits::Arg(a->key)) % fBuckets;
      a->next = fTable[a->bucket];
      fTable[a->bucket] = a;
    }
  }

  int32_t GetCount() const { return fCount; }
  bool IsEmpty() const { return fCount == 0; }
  uint32_t GetHashTableSize() const { return fBuckets; }
  BPosition GetStartPosition() const { return fCount ? BBeforeStartPosition() : nullptr; }

  // Reports the entry at pos and advances pos; false (nothing reported) at the end.
  bool GetNextAssoc(BPosition& pos, K& key, V& value) const {
    if (!pos || !fTable)
      return false;
    Assoc* a = pos == BBeforeStartPosition() ? NextFrom(0) : static_cast<Assoc*>(pos);
    if (!a) {
      pos = nullptr;
      return false;
    }
    key = a->key;
    value = a->value;
    pos = a->next ? a->next : NextFrom(a->bucket + 1);
    return true;
  }

  bool Lookup(KeyArg key, V& value) const {
    const Assoc* a = Find(key);
    if (!a)
      return false;
    value = a->value;
    return true;
  }

  // The key's value; an absent key is inserted first with the map's new value.
  V& operator[](KeyArg key) {
    if (Assoc* a = Find(key))
      return a->value;
    if (!fTable)
      fTable = new Assoc*[fBuckets]();
    Assoc* a = NewAssoc();
    a->key = Traits::Store(key);
    a->bucket = Traits::Hash(key) % fBuckets;
    a->next = fTable[a->bucket];
    fTable[a->bucket] = a;
    if (static_cast<uint64_t>(fCount) > kMaxLoad * static_cast<uint64_t>(fBuckets) &&
        fBuckets < kMaxBuckets)
      InitHashTable(fBuckets * 4 + 1);  // the association stays where it is: a is still valid
    return a->value;
  }

  bool RemoveKey(KeyArg key) {
    if (!fTable)
      return false;
    const uint32_t b = Traits::Hash(key) % fBuckets;
    for (Assoc** link = &fTable[b]; *link; link = &(*link)->next) {
      if (Traits::Equal((*link)->key, key)) {
        Assoc* a = *link;
        *link = a->next;
        FreeAssoc(a);
        return true;
      }
    }
    return false;
  }

  // Frees the table and every block; the bucket count stays.
  void RemoveAll() {
    delete[] fTable;
    fTable = nullptr;
    fCount = 0;
    fFree = nullptr;
    while (Block* b = fBlocks) {
      fBlocks = b->prev;
      delete[] b->items;
      delete b;
    }
  }

  // The association of a key or null, and always the key's bucket.
  const Assoc* GetAssocAt(KeyArg key, uint32_t* bucket) const {
    if (bucket)
      *bucket = Traits::Hash(key) % fBuckets;
    return Find(key);
  }

 protected:
  static constexpr uint64_t kMaxLoad = 2;
  static constexpr uint32_t kMaxBuckets = 0x3FFFFFFF / 4;

  struct Block {
    Block* prev;
    Assoc* items;
  };

  Assoc* Find(KeyArg key) const {
    if (!fTable)
      return nullptr;
    for (Assoc* a = fTable[Traits::Hash(key) % fBuckets]; a; a = a->next)
      if (Traits::Equal(a->key, key))
        return a;
    return nullptr;
  }

  Assoc* NextFrom(uint32_t bucket) const {
    for (uint32_t b = bucket; b < fBuckets; ++b)
      if (fTable[b])
        return fTable[b];
    return nullptr;
  }

  Assoc* NewAssoc() {
    if (!fFree) {
      auto* block = new Block{fBlocks, new Assoc[static_cast<size_t>(fBlockSize)]};
      fBlocks = block;
      for (int32_t i = fBlockSize; i-- > 0;) {
        block->items[i].next = fFree;
        fFree = &block->items[i];
      }
    }
    Assoc* a = fFree;
    fFree = a->next;
    ++fCount;
    a->next = nullptr;
    a->key = K{};
    a->value = Traits::NewValue();
    return a;
  }

  void FreeAssoc(Assoc* a) {
    a->key = K{};
    a->value = V{};
    a->next = fFree;
    fFree = a;
    if (--fCount == 0)
      RemoveAll();
  }

  Assoc** fTable = nullptr;
  uint32_t fBuckets;
  int32_t fCount = 0;
  Assoc* fFree = nullptr;
  Block* fBlocks = nullptr;
  int32_t fBlockSize;
};

struct BTextKeyTraits {
  using KeyArg = const char*;
  static uint32_t Hash(const char* k) { return BHashText(k); }
  static bool Equal(const BString& a, const char* b);
  static BString Store(const char* k) { return BString(k); }
  static const char* Arg(const BString& k) { return k.String(); }
};

struct BStringToPtrTraits : BTextKeyTraits {
  static void* NewValue() { return nullptr; }
};
struct BStringToStringTraits : BTextKeyTraits {
  static BString NewValue() { return BString(); }
};

struct BIntKeyTraits {
  using KeyArg = int32_t;
  static uint32_t Hash(int32_t k) { return static_cast<uint32_t>(k >> 4); }
  static bool Equal(int32_t a, int32_t b) { return a == b; }
  static int32_t Store(int32_t k) { return k; }
  static int32_t Arg(int32_t k) { return k; }
  static int32_t NewValue() { return -1; }
};

struct BPtrKeyTraits {
  using KeyArg = const void*;
  static uint32_t Hash(const void* k) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(k)) >> 4;
  }
  static bool Equal(const void* a, const void* b) { return a == b; }
  static const void* Store(const void* k) { return k; }
  static const void* Arg(const void* k) { return k; }
};
struct BPtrToPtrTraits : BPtrKeyTraits {
  static void* NewValue() { return nullptr; }
};
struct BPtrToStringTraits : BPtrKeyTraits {
  static BString NewValue() { return BString(); }
};

class BStringToPtrMap : public BHashMapBase<BString, void*, BStringToPtrTraits> {
 public:
  explicit BStringToPtrMap(int32_t blockSize = 10) : BHashMapBase(blockSize, 17) {}
  // True and the stored key's text when present.
  bool LookupKey(const char* text, BString* key) const;
  static uint32_t HashKey(const char* text) { return BHashText(text); }
};

class BStringToStringMap : public BHashMapBase<BString, BString, BStringToStringTraits> {
 public:
  explicit BStringToStringMap(int32_t blockSize = 10, uint32_t buckets = 17)
      : BHashMapBase(blockSize, buckets) {}
  BStringToStringMap(const BStringToStringMap& other);
  BStringToStringMap& operator=(const BStringToStringMap& other);
  void SetAt(const char* key, const char* text) { (*this)[key] = BString(text); }
  bool LookupKey(const char* text, BString* key) const;
  // Looks the lower-cased text up: finds only keys stored in lower case.
  bool LookupLowerCase(const char* text, BString* value) const;
};

class BIntToIntMap : public BHashMapBase<int32_t, int32_t, BIntKeyTraits> {
 public:
  explicit BIntToIntMap(int32_t blockSize = 10, uint32_t buckets = 17)
      : BHashMapBase(blockSize, buckets) {}
  int32_t GetValue(int32_t key) const;  // 0 when absent
  bool IsEqual(const BIntToIntMap& other) const;
};

class BPtrToPtrMap : public BHashMapBase<const void*, void*, BPtrToPtrTraits> {
 public:
  explicit BPtrToPtrMap(int32_t blockSize = 10, uint32_t buckets = 17)
      : BHashMapBase(blockSize, buckets) {}
  void* GetValueAt(const void* key) const;  // null when absent
};

class BPtrToStringMap : public BHashMapBase<const void*, BString, BPtrToStringTraits> {
 public:
  explicit BPtrToStringMap(int32_t blockSize = 17, uint32_t buckets = 10)
      : BHashMapBase(blockSize, buckets) {}
};

// A fixed-size set of bits; indices outside the range are ignored on writing and read as 0.
class BBitArray {
 public:
  explicit BBitArray(int32_t n = 0);
  BBitArray(const BBitArray& other);
  BBitArray& operator=(const BBitArray& other);
  ~BBitArray();

  void SetBit(int32_t i);
  void ClearBit(int32_t i);
  int GetBit(int32_t i) const;
  void ClearAll();
  void SetAll();
  void Invert();
  int32_t CountSetBits() const;
  // Word by word; false (no change) when the bit counts differ.
  bool AndNot(const BBitArray& other);
  bool Or(const BBitArray& other);
  bool Xor(const BBitArray& other);
  // False when the new block cannot be allocated (the array is then empty).
  bool SetSize(int32_t n);
  int32_t GetBitCount() const { return fBitCount; }
  int32_t GetWordCount() const { return fWordCount; }

 private:
  uint32_t* fWords = nullptr;
  int32_t fBitCount = 0;
  int32_t fWordCount = 0;
};
