#include "archive/codecs/bzip2_output.h"

#include "archive/streams/digest.h"
#include "archive/streams/exception.h"

#include <algorithm>
#include <cstring>

namespace bzip2 {

namespace {
constexpr size_t kOutSize = 65536;
constexpr int kMaxGroups = 6;
constexpr int kGroupSize = 50;
constexpr int kMaxCodeLength = 20;
constexpr int kMaxAlpha = 258;

// Code lengths from frequencies, none longer than maxLen: a Huffman code over weights that
// carry the subtree depth in their low byte; when a code is too long the weights are flattened
// and the code is built again.
void make_code_lengths(uint8_t* len, const int32_t* freq, int alphaSize, int maxLen) {
  int32_t heap[kMaxAlpha + 2];
  int32_t weight[kMaxAlpha * 2];
  int32_t parent[kMaxAlpha * 2];
  for (int i = 0; i < alphaSize; i++)
    weight[i + 1] = (freq[i] == 0 ? 1 : freq[i]) << 8;
  auto add = [](int32_t a, int32_t b) {
    return ((a & 0xFFFFFF00) + (b & 0xFFFFFF00)) | (1 + std::max(a & 0xFF, b & 0xFF));
  };
  for (;;) {
    int nNodes = alphaSize;
    int nHeap = 0;
    heap[0] = 0;
    weight[0] = 0;
    parent[0] = -2;
    auto up = [&](int z) {
      int32_t tmp = heap[z];
      while (weight[tmp] < weight[heap[z >> 1]]) {
        heap[z] = heap[z >> 1];
        z >>= 1;
      }
      heap[z] = tmp;
    };
    auto down = [&](int z) {
      int32_t tmp = heap[z];
      for (;;) {
        int yy = z << 1;
        if (yy > nHeap)
          break;
        if (yy < nHeap && weight[heap[yy + 1]] < weight[heap[yy]])
          yy++;
        if (weight[tmp] < weight[heap[yy]])
          break;
        heap[z] = heap[yy];
        z = yy;
      }
      heap[z] = tmp;
    };
    for (int i = 1; i <= alphaSize; i++) {
      parent[i] = -1;
      heap[++nHeap] = i;
      up(nHeap);
    }
    while (nHeap > 1) {
      int n1 = heap[1];
      heap[1] = heap[nHeap--];
      down(1);
      int n2 = heap[1];
      heap[1] = heap[nHeap--];
      down(1);
      nNodes++;
      parent[n1] = parent[n2] = nNodes;
      weight[nNodes] = add(weight[n1], weight[n2]);
      parent[nNodes] = -1;
      heap[++nHeap] = nNodes;
      up(nHeap);
    }
    bool tooLong = false;
    for (int i = 1; i <= alphaSize; i++) {
      int j = 0, k = i;
      while (parent[k] >= 0) {
        k = parent[k];
        j++;
      }
      len[i - 1] = uint8_t(j);
      if (j > maxLen)
        tooLong = true;
    }
    if (!tooLong)
      break;
    for (int i = 1; i <= alphaSize; i++) {
      int32_t j = weight[i] >> 8;
      j = 1 + (j / 2);
      weight[i] = j << 8;
    }
  }
}
}  // namespace

output::output(nio::output* destination, int level)
    : nio::filter_output(destination), fLevel(level == -1 ? 5 : std::min(9, std::max(1, level))) {}

output::~output() = default;

void output::open() {
  fOut.assign(kOutSize, 0);
  fOutCount = 0;
  fCapacity = 100000u * uint32_t(fLevel) - 19;
  fBlock.assign(size_t(100000) * fLevel + 34, 0);
  fOrder.assign(size_t(100000) * fLevel + 34, 0);
  fMtf.assign(size_t(100000) * fLevel + 34, 0);
  fSort = std::make_unique<block_sort>();
  fBlockNo = 1;
  fCount = 0;
  fRunChar = 256;
  fRunLength = 0;
  std::fill(std::begin(fInUse), std::end(fInUse), false);
  fBlockCrc = 0xFFFFFFFF;
  fCombinedCrc = 0;
  fBitBuf = 0;
  fBitCount = 0;
  fOpen = true;
  fClosed = false;
}

// ============================================================================================
// Input: the first run-length stage
// ============================================================================================

static inline uint32_t crc_byte(uint32_t crc, uint8_t b) {
  return (crc << 8) ^ crc::bzip2_table()[(crc >> 24) ^ b];
}

void output::flush_run() {
  if (fRunChar > 255)
    return;
  uint8_t ch = uint8_t(fRunChar);
  for (int i = 0; i < fRunLength; i++)
    fBlockCrc = crc_byte(fBlockCrc, ch);
  fInUse[ch] = true;
  int stored = fRunLength < 4 ? fRunLength : 4;
  for (int i = 0; i < stored; i++)
    fBlock[fCount++] = ch;
  if (fRunLength >= 4) {
    fInUse[fRunLength - 4] = true;
    fBlock[fCount++] = uint8_t(fRunLength - 4);
  }
  fRunChar = 256;
  fRunLength = 0;
}

void output::add_byte(uint8_t b) {
  if (b != fRunChar || fRunLength == 255) {
    flush_run();
    fRunChar = b;
    fRunLength = 1;
  } else {
    fRunLength++;
  }
}

void output::write(const void* bytes, uint64_t count) {
  if (fClosed)
    basic::fail<basic::algorithm_exception>("bzip2 output output already finalized");
  if (!fOpen)
    basic::fail<basic::algorithm_exception>("bzip2 output error");
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (uint64_t i = 0; i < count; i++) {
    add_byte(p[i]);
    if (fCount >= fCapacity)
      compress_block(false);
  }
  fOutPosition += count;
}

void output::flush() {
  if (!fOpen || fClosed)
    return;
  flush_run();
  if (fCount > 0)
    compress_block(false);
  pass_output();
}

void output::close() {
  if (fClosed || !fOpen)
    return;
  flush_run();
  compress_block(true);
  pass_output();
  fSort.reset();
  fBlock.clear();
  fBlock.shrink_to_fit();
  fOrder.clear();
  fOrder.shrink_to_fit();
  fMtf.clear();
  fMtf.shrink_to_fit();
  fClosed = true;
}

// ============================================================================================
// Output bits
// ============================================================================================

void output::put_byte(uint8_t b) {
  fOut[fOutCount++] = b;
  if (fOutCount == kOutSize)
    pass_output();
}

void output::pass_output() {
  if (fOutCount) {
    fTarget->write(fOut.data(), fOutCount);
    fOutCount = 0;
  }
}

void output::bits(int n, uint32_t v) {
  while (fBitCount >= 8) {
    put_byte(uint8_t(fBitBuf >> 24));
    fBitBuf <<= 8;
    fBitCount -= 8;
  }
  fBitBuf |= v << (32 - fBitCount - n);
  fBitCount += n;
}

// ============================================================================================
// Blocks
// ============================================================================================

void output::compress_block(bool last) {
  if (fCount > 0) {
    fBlockCrc = ~fBlockCrc;
    fCombinedCrc = ((fCombinedCrc << 1) | (fCombinedCrc >> 31)) ^ fBlockCrc;
    fOrigPtr = fSort->sort(fBlock.data(), fCount, fOrder.data());
  }
  if (fBlockNo == 1) {
    bits(8, 'B');
    bits(8, 'Z');
    bits(8, 'h');
    bits(8, uint32_t('0' + fLevel));
  }
  if (fCount > 0) {
    for (uint8_t b : {0x31, 0x41, 0x59, 0x26, 0x53, 0x59})
      bits(8, b);
    bits(16, fBlockCrc >> 16);
    bits(16, fBlockCrc & 0xFFFF);
    bits(1, 0);
    bits(24, fOrigPtr);
    generate_mtf();
    send_mtf();
  }
  if (last) {
    for (uint8_t b : {0x17, 0x72, 0x45, 0x38, 0x50, 0x90})
      bits(8, b);
    bits(16, fCombinedCrc >> 16);
    bits(16, fCombinedCrc & 0xFFFF);
    while (fBitCount > 0) {
      put_byte(uint8_t(fBitBuf >> 24));
      fBitBuf <<= 8;
      fBitCount = fBitCount > 8 ? fBitCount - 8 : 0;
    }
    fBitBuf = 0;
  }
  fBlockNo++;
  fCount = 0;
  fBlockCrc = 0xFFFFFFFF;
  std::fill(std::begin(fInUse), std::end(fInUse), false);
}

void output::generate_mtf() {
  uint8_t unseqToSeq[256];
  fInUseCount = 0;
  for (int i = 0; i < 256; i++)
    if (fInUse[i])
      unseqToSeq[i] = uint8_t(fInUseCount++);
  const int eob = fInUseCount + 1;
  std::fill(std::begin(fMtfFreq), std::end(fMtfFreq), 0u);
  uint8_t yy[256];
  for (int i = 0; i < fInUseCount; i++)
    yy[i] = uint8_t(i);
  uint32_t wr = 0;
  uint32_t zPend = 0;
  auto flush_zeros = [&]() {
    zPend--;
    for (;;) {
      uint16_t sym = (zPend & 1) ? 1 : 0;  // RUNB : RUNA
      fMtf[wr++] = sym;
      fMtfFreq[sym]++;
      if (zPend < 2)
        break;
      zPend = (zPend - 2) / 2;
    }
    zPend = 0;
  };
  for (uint32_t i = 0; i < fCount; i++) {
    int64_t j = int64_t(fOrder[i]) - 1;
    if (j < 0)
      j += fCount;
    uint8_t ll = unseqToSeq[fBlock[size_t(j)]];
    if (yy[0] == ll) {
      zPend++;
      continue;
    }
    if (zPend > 0)
      flush_zeros();
    uint8_t tmp = yy[0];
    int k = 1;
    for (;; k++) {
      uint8_t t2 = yy[k];
      yy[k] = tmp;
      tmp = t2;
      if (tmp == ll)
        break;
    }
    yy[0] = ll;
    fMtf[wr++] = uint16_t(k + 1);
    fMtfFreq[k + 1]++;
  }
  if (zPend > 0)
    flush_zeros();
  fMtf[wr++] = uint16_t(eob);
  fMtfFreq[eob]++;
  fMtfCount = wr;
}

void output::send_mtf() {
  const int alphaSize = fInUseCount + 2;
  const uint32_t nMtf = fMtfCount;
  int nGroups = nMtf < 200 ? 2 : nMtf < 600 ? 3 : nMtf < 1200 ? 4 : nMtf < 2400 ? 5 : 6;
  uint8_t lenStore[kMaxGroups][kMaxAlpha];
  auto& L = lenStore;
  for (int t = 0; t < nGroups; t++)
    std::fill(std::begin(L[t]), std::end(L[t]), uint8_t(15));

  // Initial tables: consecutive symbol ranges of about equal frequency.
  {
    int nPart = nGroups;
    int32_t remF = int32_t(nMtf);
    int gs = 0;
    while (nPart > 0) {
      int32_t tFreq = remF / nPart;
      int ge = gs - 1;
      int32_t aFreq = 0;
      while (aFreq < tFreq && ge < alphaSize - 1) {
        ge++;
        aFreq += int32_t(fMtfFreq[ge]);
      }
      if (ge > gs && nPart != nGroups && nPart != 1 && ((nGroups - nPart) % 2 == 1)) {
        aFreq -= int32_t(fMtfFreq[ge]);
        ge--;
      }
      for (int v = 0; v < alphaSize; v++)
        L[nPart - 1][v] = (v >= gs && v <= ge) ? 0 : 15;
      nPart--;
      gs = ge + 1;
      remF -= aFreq;
    }
  }

  std::vector<uint8_t> selector((nMtf + kGroupSize - 1) / kGroupSize + 1);
  uint32_t nSelectors = 0;
  int32_t rfreq[kMaxGroups][kMaxAlpha];
  for (int iter = 0; iter < 4; iter++) {
    for (int t = 0; t < nGroups; t++)
      std::fill(std::begin(rfreq[t]), std::end(rfreq[t]), 0);
    nSelectors = 0;
    for (uint32_t gs = 0; gs < nMtf;) {
      uint32_t ge = std::min(gs + kGroupSize - 1, nMtf - 1);
      uint32_t cost[kMaxGroups] = {};
      for (uint32_t i = gs; i <= ge; i++) {
        uint16_t s = fMtf[i];
        for (int t = 0; t < nGroups; t++)
          cost[t] += L[t][s];
      }
      int bt = 0;
      uint32_t bc = cost[0];
      for (int t = 1; t < nGroups; t++)
        if (cost[t] < bc) {
          bc = cost[t];
          bt = t;
        }
      selector[nSelectors++] = uint8_t(bt);
      for (uint32_t i = gs; i <= ge; i++)
        rfreq[bt][fMtf[i]]++;
      gs = ge + 1;
    }
    for (int t = 0; t < nGroups; t++)
      make_code_lengths(L[t], rfreq[t], alphaSize, kMaxCodeLength);
  }

  // Selectors, move-to-front coded.
  std::vector<uint8_t> selectorMtf(nSelectors);
  {
    uint8_t pos[kMaxGroups];
    for (int i = 0; i < nGroups; i++)
      pos[i] = uint8_t(i);
    for (uint32_t i = 0; i < nSelectors; i++) {
      uint8_t ll = selector[i];
      int j = 0;
      uint8_t tmp = pos[j];
      while (ll != tmp) {
        j++;
        std::swap(tmp, pos[j]);
      }
      pos[0] = tmp;
      selectorMtf[i] = uint8_t(j);
    }
  }

  // Canonical codes per table.
  uint32_t code[kMaxGroups][kMaxAlpha];
  for (int t = 0; t < nGroups; t++) {
    int minLen = 32, maxLen = 0;
    for (int i = 0; i < alphaSize; i++) {
      minLen = std::min(minLen, int(L[t][i]));
      maxLen = std::max(maxLen, int(L[t][i]));
    }
    uint32_t vec = 0;
    for (int n = minLen; n <= maxLen; n++) {
      for (int i = 0; i < alphaSize; i++)
        if (L[t][i] == n)
          code[t][i] = vec++;
      vec <<= 1;
    }
  }

  // The mapping table: which of the 16 ranges of byte values are used, then the values.
  bool inUse16[16] = {};
  for (int i = 0; i < 16; i++)
    for (int j = 0; j < 16; j++)
      if (fInUse[i * 16 + j])
        inUse16[i] = true;
  for (int i = 0; i < 16; i++)
    bits(1, inUse16[i] ? 1 : 0);
  for (int i = 0; i < 16; i++)
    if (inUse16[i])
      for (int j = 0; j < 16; j++)
        bits(1, fInUse[i * 16 + j] ? 1 : 0);

  bits(3, uint32_t(nGroups));
  bits(15, nSelectors);
  for (uint32_t i = 0; i < nSelectors; i++) {
    for (int j = 0; j < selectorMtf[i]; j++)
      bits(1, 1);
    bits(1, 0);
  }
  for (int t = 0; t < nGroups; t++) {
    int curr = L[t][0];
    bits(5, uint32_t(curr));
    for (int i = 0; i < alphaSize; i++) {
      while (curr < L[t][i]) {
        bits(2, 2);
        curr++;
      }
      while (curr > L[t][i]) {
        bits(2, 3);
        curr--;
      }
      bits(1, 0);
    }
  }
  uint32_t sel = 0;
  for (uint32_t gs = 0; gs < nMtf; sel++) {
    uint32_t ge = std::min(gs + kGroupSize - 1, nMtf - 1);
    int t = selector[sel];
    for (uint32_t i = gs; i <= ge; i++)
      bits(L[t][fMtf[i]], code[t][fMtf[i]]);
    gs = ge + 1;
  }
}

}  // namespace bzip2
