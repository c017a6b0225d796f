// Hash maps and bit arrays.

#include "base/BHashMaps.h"

#include <cstring>
#include <new>

uint32_t BHashText(const char* text) {
  uint32_t h = 0;
  if (text)
    for (const char* p = text; *p; ++p)
      h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  return h;
}

bool BTextKeyTraits::Equal(const BString& a, const char* b) {
  return std::strcmp(a.String(), b ? b : "") == 0;
}

// ============================================================================================
// Maps
// ============================================================================================

bool BStringToPtrMap::LookupKey(const char* text, BString* key) const {
  const Assoc* a = Find(text);
  if (!a)
    return false;
  if (key)
    *key = a->key;
  return true;
}

BStringToStringMap::BStringToStringMap(const BStringToStringMap& other)
    : BHashMapBase(other.fBlockSize, other.fBuckets) {
  *this = other;
}

BStringToStringMap& BStringToStringMap::operator=(const BStringToStringMap& other) {
  if (&other == this)
    return *this;
  RemoveAll();
  BPosition pos = other.GetStartPosition();
  BString key, value;
  while (other.GetNextAssoc(pos, key, value))
    (*this)[key.String()] = value;
  return *this;
}

bool BStringToStringMap::LookupKey(const char* text, BString* key) const {
  const Assoc* a = Find(text);
  if (!a)
    return false;
  if (key)
    *key = a->key;
  return true;
}

bool BStringToStringMap::LookupLowerCase(const char* text, BString* value) const {
  const BString lower = BString(text).LowerCopy();
  const Assoc* a = Find(lower.String());
  if (!a)
    return false;
  if (value)
    *value = a->value;
  return true;
}

int32_t BIntToIntMap::GetValue(int32_t key) const {
  const Assoc* a = Find(key);
  return a ? a->value : 0;
}

bool BIntToIntMap::IsEqual(const BIntToIntMap& other) const {
  if (fCount != other.fCount)
    return false;
  BPosition pos = GetStartPosition();
  int32_t key = 0, value = 0, theirs = 0;
  while (GetNextAssoc(pos, key, value))
    if (!other.Lookup(key, theirs) || theirs != value)
      return false;
  return true;
}

void* BPtrToPtrMap::GetValueAt(const void* key) const {
  const Assoc* a = Find(key);
  return a ? a->value : nullptr;
}

// ============================================================================================
// BBitArray
// ============================================================================================

BBitArray::BBitArray(int32_t n) {
  if (n > 0)
    SetSize(n);
}

BBitArray::BBitArray(const BBitArray& other) {
  *this = other;
}

BBitArray& BBitArray::operator=(const BBitArray& other) {
  if (&other == this)
    return *this;
  delete[] fWords;
  fWords = nullptr;
  fBitCount = fWordCount = 0;
  if (other.fWordCount > 0) {
    fWords = new (std::nothrow) uint32_t[static_cast<size_t>(other.fWordCount)];
    if (!fWords)
      return *this;
    std::memcpy(fWords, other.fWords, sizeof(uint32_t) * static_cast<size_t>(other.fWordCount));
  }
  fBitCount = other.fBitCount;
  fWordCount = other.fWordCount;
  return *this;
}

BBitArray::~BBitArray() {
  delete[] fWords;
}

void BBitArray::SetBit(int32_t i) {
  if (i >= 0 && i < fBitCount)
    fWords[i / 32] |= 1u << (i % 32);
}

void BBitArray::ClearBit(int32_t i) {
  if (i >= 0 && i < fBitCount)
    fWords[i / 32] &= ~(1u << (i % 32));
}

int BBitArray::GetBit(int32_t i) const {
  if (i < 0 || i >= fBitCount)
    return 0;
  return (fWords[i / 32] >> (i % 32)) & 1u;
}

void BBitArray::ClearAll() {
  for (int32_t w = 0; w < fWordCount; ++w)
    fWords[w] = 0;
}

void BBitArray::SetAll() {
  for (int32_t w = 0; w < fWordCount; ++w)
    fWords[w] = ~0u;
}

void BBitArray::Invert() {
  for (int32_t w = 0; w < fWordCount; ++w)
    fWords[w] = ~fWords[w];
}

int32_t BBitArray::CountSetBits() const {
  int32_t n = 0;
  for (int32_t i = 0; i < fBitCount; ++i)
    n += GetBit(i);
  return n;
}

bool BBitArray::AndNot(const BBitArray& other) {
  if (other.fBitCount != fBitCount)
    return false;
  for (int32_t w = 0; w < fWordCount; ++w)
    fWords[w] &= ~other.fWords[w];
  return true;
}

bool BBitArray::Or(const BBitArray& other) {
  if (other.fBitCount != fBitCount)
    return false;
  for (int32_t w = 0; w < fWordCount; ++w)
    fWords[w] |= other.fWords[w];
  return true;
}

bool BBitArray::Xor(const BBitArray& other) {
  if (other.fBitCount != fBitCount)
    return false;
  for (int32_t w = 0; w < fWordCount; ++w)
    fWords[w] ^= other.fWords[w];
  return true;
}

bool BBitArray::SetSize(int32_t n) {
  if (n <= 0) {
    delete[] fWords;
    fWords = nullptr;
    fBitCount = fWordCount = 0;
    return true;
  }
  if (n == fBitCount && fWords)
    return true;
  const int32_t words = (n + 31) / 32;
  if (!fWords || words != fWordCount) {
    auto* block = new (std::nothrow) uint32_t[static_cast<size_t>(words)]();
    if (!block) {
      delete[] fWords;
      fWords = nullptr;
      fBitCount = fWordCount = 0;
      return false;
    }
    if (fWords) {
      const int32_t keep = ((n < fBitCount ? n : fBitCount) + 31) / 32;
      std::memcpy(block, fWords, sizeof(uint32_t) * static_cast<size_t>(keep));
    }
    delete[] fWords;
    fWords = block;
    fWordCount = words;
  }
  fBitCount = n;
  return true;
}
