// BIndexPairTable - unordered index pairs for the collision code.

#include "base/BArray.h"

void BIndexPairTable::AddPair(int32_t a, int32_t b) {
  if (a == b)
    return;
  BOrderInts(a, b);
  if (a < 0)
    return;
  if (a >= GetCount()) {
    if (GetCapacity() < a + 1 && !SetSize(GetCount() + 256))
      return;
    if (GetCapacity() < a + 1 && !SetSize(a + 1))
      return;
    SetCount(a + 1);
  }
  BArray<int32_t>& list = (*this)[a];
  if (list.GetCount() == 0)
    list.SetGrowStep(256);
  list.AddSorted(b);
}

void BIndexPairTable::RemovePair(int32_t a, int32_t b) {
  if (a == b)
    return;
  BOrderInts(a, b);
  if (a < 0 || a >= GetCount())
    return;
  BArray<int32_t>& list = (*this)[a];
  const int64_t i = list.FindSorted(b);
  if (i >= 0)
    list.RemoveAt(i);
}

void BIndexPairTable::RemovePairsOf(int32_t a) {
  if (a < 0)
    return;
  if (a < GetCount())
    (*this)[a].Empty();
  const int64_t end = a < GetCount() ? a : GetCount();
  for (int64_t i = 0; i < end; ++i) {
    BArray<int32_t>& list = (*this)[i];
    const int64_t k = list.FindSorted(a);
    if (k >= 0)
      list.RemoveAt(k);
  }
}

void BIndexPairTable::ClearPairs() {
  for (int64_t i = 0; i < GetCount(); ++i)
    (*this)[i].Empty();
}

bool BIndexPairTable::HasPair(int32_t a, int32_t b) const {
  BOrderInts(a, b);
  if (a < 0 || a >= GetCount())
    return false;
  const BArray<int32_t>& list = (*this)[a];
  return list.GetCount() > 0 && list.FindSorted(b) >= 0;
}
