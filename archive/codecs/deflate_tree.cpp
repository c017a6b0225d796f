#include "archive/codecs/deflate_tree.h"

#include "archive/streams/exception.h"

namespace deflate {

tree::tree(int symbols, int longest, const uint8_t* extra, int first_extra)
    : fSymbols(symbols), fLongest(longest), fExtra(extra), fFirstExtra(first_extra),
      fFreq(symbols, 0), fNodeFreq(2 * symbols + 1, 0), fParent(2 * symbols + 1, 0),
      fDepth(2 * symbols + 1, 0), fHeap(2 * symbols + 1, 0), fLen(2 * symbols + 1, 0),
      fCode(symbols, 0), fLenCount(longest + 1, 0) {}

void tree::clear_frequencies() {
  std::fill(fFreq.begin(), fFreq.end(), 0u);
}

// Restores the heap property from position k downwards (1-based heap).
void tree::sift_down(int k) {
  int v = fHeap[k];
  int j = k << 1;
  while (j <= fHeapLen) {
    if (j < fHeapLen && smaller(fHeap[j + 1], fHeap[j]))
      j++;
    if (smaller(v, fHeap[j]))
      break;
    fHeap[k] = fHeap[j];
    k = j;
    j <<= 1;
  }
  fHeap[k] = v;
}

void tree::build() {
  const int n = fSymbols;
  const int heapSize = 2 * n + 1;
  fBitTotal = 0;
  fHeapLen = 0;
  fHeapMax = heapSize;
  int largest = -1;
  for (int s = 0; s < n; s++) {
    fNodeFreq[s] = fFreq[s];
    fDepth[s] = 0;
    fLen[s] = 0;
    if (fFreq[s] != 0) {
      fHeap[++fHeapLen] = s;
      largest = s;
    }
  }
  // A code needs two symbols at least; the stand-ins cost one bit each that no data pays.
  while (fHeapLen < 2) {
    int base = largest < 0 ? 0 : largest;
    int s = base < 2 ? base + 1 : 0;
    // The symbol entered must not be one already in the heap.
    while (fNodeFreq[s] != 0)
      s++;
    fHeap[++fHeapLen] = s;
    fNodeFreq[s] = 1;
    fDepth[s] = 0;
    fBitTotal -= 1;
    if (s > largest)
      largest = s;
  }
  for (int k = fHeapLen / 2; k >= 1; k--)
    sift_down(k);

  int node = n;
  do {
    int a = fHeap[1];
    fHeap[1] = fHeap[fHeapLen--];
    sift_down(1);
    int b = fHeap[1];
    fHeap[--fHeapMax] = a;
    fHeap[--fHeapMax] = b;
    fNodeFreq[node] = fNodeFreq[a] + fNodeFreq[b];
    fDepth[node] = uint8_t((fDepth[a] >= fDepth[b] ? fDepth[a] : fDepth[b]) + 1);
    fParent[a] = fParent[b] = node;
    fHeap[1] = node++;
    sift_down(1);
  } while (fHeapLen >= 2);
  fHeap[--fHeapMax] = fHeap[1];

  // Lengths from the root down, capped at the longest allowed.
  std::fill(fLenCount.begin(), fLenCount.end(), 0);
  int overflow = 0;
  fLen[fHeap[fHeapMax]] = 0;
  for (int h = fHeapMax + 1; h < heapSize; h++) {
    int m = fHeap[h];
    int bits = fLen[fParent[m]] + 1;
    if (bits > fLongest) {
      bits = fLongest;
      overflow++;
    }
    fLen[m] = uint8_t(bits);
    if (m >= n)
      continue;
    fLenCount[bits]++;
    fBitTotal += uint64_t(fNodeFreq[m]) * uint64_t(bits + extra_bits(m));
  }
  if (overflow > 0) {
    do {
      int bits = fLongest - 1;
      while (fLenCount[bits] == 0)
        bits--;
      fLenCount[bits]--;
      fLenCount[bits + 1] += 2;
      fLenCount[fLongest]--;
      overflow -= 2;
    } while (overflow > 0);
    // Hand the lengths out again, longest first, to the leaves least frequent first.
    int h = heapSize;
    for (int bits = fLongest; bits != 0; bits--) {
      int count = fLenCount[bits];
      while (count != 0) {
        int m = fHeap[--h];
        if (m >= n)
          continue;
        if (fLen[m] != bits) {
          fBitTotal += (int64_t(bits) - int64_t(fLen[m])) * int64_t(fNodeFreq[m]);
          fLen[m] = uint8_t(bits);
        }
        count--;
      }
    }
  }

  // Canonical codes, stored bit-reversed for the least-significant-bit-first writer.
  std::vector<uint32_t> next(fLongest + 2, 0);
  uint32_t code = 0;
  std::fill(fLenCount.begin(), fLenCount.end(), 0);
  for (int s = 0; s < n; s++)
    if (fLen[s])
      fLenCount[fLen[s]]++;
  for (int bits = 1; bits <= fLongest; bits++) {
    code = (code + uint32_t(fLenCount[bits - 1])) << 1;
    next[bits] = code;
  }
  uint64_t space = 0;
  for (int bits = 1; bits <= fLongest; bits++)
    space += uint64_t(fLenCount[bits]) << (fLongest - bits);
  if (space != (uint64_t(1) << fLongest))
    throw basic::algorithm_exception("invalid Huffman codeword size set");
  for (int s = 0; s < n; s++) {
    int len = fLen[s];
    if (len == 0) {
      fCode[s] = 0;
      continue;
    }
    uint32_t c = next[len]++;
    uint32_t r = 0;
    for (int i = 0; i < len; i++) {
      r = (r << 1) | (c & 1);
      c >>= 1;
    }
    fCode[s] = r;
  }
}

}  // namespace deflate
