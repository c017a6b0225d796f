// The Burrows-Wheeler sort of the bzip2 encoder: a radix pass over the first two bytes, then
// three-way quicksort and shell sort helped by quadrant ranks (the main method), with prefix
// doubling as the fallback for small blocks and for blocks too repetitive for the main method.
#include "archive/codecs/bzip2_output.h"

#include <algorithm>

namespace bzip2 {

namespace {
constexpr uint32_t kOvershoot = 34;
constexpr uint32_t kSetMask = 1u << 21;
constexpr uint32_t kClearMask = ~kSetMask;
constexpr int32_t kIncs[14] = {1,     4,     13,     40,     121,    364,     1093,
                               3280,  9841,  29524,  88573,  265720, 797161,  2391484};
}  // namespace

uint32_t block_sort::sort(const uint8_t* block, uint32_t n, uint32_t* order) {
  if (n == 0)
    return 0;
  bool done = false;
  if (n >= 16384) {
    fBudget = int64_t(n) * 9;
    done = main_sort(block, n, order);
  }
  if (!done)
    fallback_sort(block, n, order);
  for (uint32_t i = 0; i < n; i++)
    if (order[i] == 0)
      return i;
  return 0;
}

// ============================================================================================
// Fallback method: prefix doubling
// ============================================================================================

void block_sort::fallback_qsort3(uint32_t* fmap, const uint32_t* eclass, int32_t loSt,
                                 int32_t hiSt) {
  struct range {
    int32_t lo, hi;
  };
  std::vector<range> stack;
  stack.push_back({loSt, hiSt});
  uint32_t r = 0;
  while (!stack.empty()) {
    int32_t lo = stack.back().lo, hi = stack.back().hi;
    stack.pop_back();
    if (hi - lo < 10) {
      // Insertion sort with steps 4 and 1.
      if (lo == hi)
        continue;
      if (hi - lo > 3) {
        for (int32_t i = hi - 4; i >= lo; i--) {
          uint32_t tmp = fmap[i];
          uint32_t ec = eclass[tmp];
          int32_t j;
          for (j = i + 4; j <= hi && ec > eclass[fmap[j]]; j += 4)
            fmap[j - 4] = fmap[j];
          fmap[j - 4] = tmp;
        }
      }
      for (int32_t i = hi - 1; i >= lo; i--) {
        uint32_t tmp = fmap[i];
        uint32_t ec = eclass[tmp];
        int32_t j;
        for (j = i + 1; j <= hi && ec > eclass[fmap[j]]; j++)
          fmap[j - 1] = fmap[j];
        fmap[j - 1] = tmp;
      }
      continue;
    }
    r = ((r * 7621) + 1) % 32768;
    uint32_t r3 = r % 3;
    uint32_t med = r3 == 0   ? eclass[fmap[lo]]
                   : r3 == 1 ? eclass[fmap[(lo + hi) >> 1]]
                             : eclass[fmap[hi]];
    int32_t unLo = lo, ltLo = lo, unHi = hi, gtHi = hi;
    for (;;) {
      for (;;) {
        if (unLo > unHi)
          break;
        uint32_t v = eclass[fmap[unLo]];
        if (v == med) {
          std::swap(fmap[unLo], fmap[ltLo]);
          ltLo++;
          unLo++;
          continue;
        }
        if (v > med)
          break;
        unLo++;
      }
      for (;;) {
        if (unLo > unHi)
          break;
        uint32_t v = eclass[fmap[unHi]];
        if (v == med) {
          std::swap(fmap[unHi], fmap[gtHi]);
          gtHi--;
          unHi--;
          continue;
        }
        if (v < med)
          break;
        unHi--;
      }
      if (unLo > unHi)
        break;
      std::swap(fmap[unLo], fmap[unHi]);
      unLo++;
      unHi--;
    }
    if (gtHi < ltLo)
      continue;
    int32_t n = std::min(ltLo - lo, unLo - ltLo);
    for (int32_t k = 0; k < n; k++)
      std::swap(fmap[lo + k], fmap[unLo - n + k]);
    int32_t m = std::min(hi - gtHi, gtHi - unHi);
    for (int32_t k = 0; k < m; k++)
      std::swap(fmap[unLo + k], fmap[hi - m + 1 + k]);
    n = lo + unLo - ltLo - 1;
    m = hi - (gtHi - unHi) + 1;
    if (n - lo > hi - m) {
      stack.push_back({lo, n});
      stack.push_back({m, hi});
    } else {
      stack.push_back({m, hi});
      stack.push_back({lo, n});
    }
  }
}

void block_sort::fallback_sort(const uint8_t* block, uint32_t n, uint32_t* fmap) {
  fEclass.resize(std::max<size_t>(fEclass.size(), n));
  size_t words = 2 + (size_t(n) + 64) / 32 + 2;
  fBhtab.assign(std::max(fBhtab.size(), words), 0);
  std::fill(fBhtab.begin(), fBhtab.end(), 0u);
  uint32_t* eclass = fEclass.data();
  uint32_t* bh = fBhtab.data();
  auto set = [bh](int64_t z) { bh[z >> 5] |= (1u << (z & 31)); };
  auto clear = [bh](int64_t z) { bh[z >> 5] &= ~(1u << (z & 31)); };
  auto isset = [bh](int64_t z) { return (bh[z >> 5] & (1u << (z & 31))) != 0; };
  auto word = [bh](int64_t z) { return bh[z >> 5]; };
  auto unaligned = [](int64_t z) { return (z & 31) != 0; };

  uint32_t ftab[257] = {};
  for (uint32_t i = 0; i < n; i++)
    ftab[block[i]]++;
  for (int i = 1; i < 257; i++)
    ftab[i] += ftab[i - 1];
  // ftab[c] is now the end of bucket c; fill each bucket from its end.
  for (int64_t i = int64_t(n) - 1; i >= 0; i--) {
    uint32_t j = block[i];
    fmap[--ftab[j]] = uint32_t(i);
  }
  for (int i = 0; i < 256; i++)
    set(ftab[i]);
  for (int i = 0; i < 32; i++) {
    set(int64_t(n) + 2 * i);
    clear(int64_t(n) + 2 * i + 1);
  }

  int64_t H = 1;
  for (;;) {
    uint32_t j = 0;
    for (uint32_t i = 0; i < n; i++) {
      if (isset(i))
        j = i;
      int64_t k = int64_t(fmap[i]) - H;
      if (k < 0)
        k += n;
      eclass[k] = j;
    }
    int64_t notDone = 0;
    int64_t r = -1;
    for (;;) {
      int64_t k = r + 1;
      while (isset(k) && unaligned(k))
        k++;
      if (isset(k)) {
        while (word(k) == 0xFFFFFFFFu)
          k += 32;
        while (isset(k))
          k++;
      }
      int64_t l = k - 1;
      if (l >= int64_t(n))
        break;
      while (!isset(k) && unaligned(k))
        k++;
      if (!isset(k)) {
        while (word(k) == 0)
          k += 32;
        while (!isset(k))
          k++;
      }
      r = k - 1;
      if (r >= int64_t(n))
        break;
      if (r > l) {
        notDone += r - l + 1;
        fallback_qsort3(fmap, eclass, int32_t(l), int32_t(r));
        int64_t cc = -1;
        for (int64_t i = l; i <= r; i++) {
          int64_t cc1 = eclass[fmap[i]];
          if (cc != cc1) {
            set(i);
            cc = cc1;
          }
        }
      }
    }
    H *= 2;
    if (H > int64_t(n) || notDone == 0)
      break;
  }
}

// ============================================================================================
// Main method
// ============================================================================================

bool block_sort::main_gtu(uint32_t i1, uint32_t i2) {
  const uint8_t* block = fBlock.data();
  const uint16_t* quadrant = fQuadrant.data();
  for (int k = 0; k < 12; k++) {
    uint8_t c1 = block[i1], c2 = block[i2];
    if (c1 != c2)
      return c1 > c2;
    i1++;
    i2++;
  }
  int64_t k = int64_t(fN) + 8;
  do {
    for (int t = 0; t < 8; t++) {
      uint8_t c1 = block[i1], c2 = block[i2];
      if (c1 != c2)
        return c1 > c2;
      uint16_t s1 = quadrant[i1], s2 = quadrant[i2];
      if (s1 != s2)
        return s1 > s2;
      i1++;
      i2++;
    }
    if (i1 >= fN)
      i1 -= fN;
    if (i2 >= fN)
      i2 -= fN;
    k -= 8;
    fBudget--;
  } while (k >= 0);
  return false;
}

void block_sort::main_simple_sort(uint32_t* ptr, int32_t lo, int32_t hi, int32_t d) {
  int32_t bigN = hi - lo + 1;
  if (bigN < 2)
    return;
  int hp = 0;
  while (hp < 14 && kIncs[hp] < bigN)
    hp++;
  hp--;
  for (; hp >= 0; hp--) {
    int32_t h = kIncs[hp];
    for (int32_t i = lo + h; i <= hi; i++) {
      uint32_t v = ptr[i];
      int32_t j = i;
      while (main_gtu(ptr[j - h] + uint32_t(d), v + uint32_t(d))) {
        ptr[j] = ptr[j - h];
        j -= h;
        if (j <= lo + h - 1)
          break;
      }
      ptr[j] = v;
      if (fBudget < 0)
        return;
    }
  }
}

static inline uint8_t median3(uint8_t a, uint8_t b, uint8_t c) {
  if (a > b)
    std::swap(a, b);
  if (b > c) {
    b = c;
    if (a > b)
      b = a;
  }
  return b;
}

void block_sort::main_qsort3(uint32_t* ptr, int32_t loSt, int32_t hiSt, int32_t dSt) {
  struct range {
    int32_t lo, hi, d;
  };
  std::vector<range> stack;
  stack.push_back({loSt, hiSt, dSt});
  const uint8_t* block = fBlock.data();
  while (!stack.empty()) {
    range cur = stack.back();
    stack.pop_back();
    int32_t lo = cur.lo, hi = cur.hi, d = cur.d;
    if (hi - lo < 20 || d > 14) {
      main_simple_sort(ptr, lo, hi, d);
      if (fBudget < 0)
        return;
      continue;
    }
    int med = median3(block[ptr[lo] + uint32_t(d)], block[ptr[hi] + uint32_t(d)],
                      block[ptr[(lo + hi) >> 1] + uint32_t(d)]);
    int32_t unLo = lo, ltLo = lo, unHi = hi, gtHi = hi;
    for (;;) {
      for (;;) {
        if (unLo > unHi)
          break;
        int n = int(block[ptr[unLo] + uint32_t(d)]) - med;
        if (n == 0) {
          std::swap(ptr[unLo], ptr[ltLo]);
          ltLo++;
          unLo++;
          continue;
        }
        if (n > 0)
          break;
        unLo++;
      }
      for (;;) {
        if (unLo > unHi)
          break;
        int n = int(block[ptr[unHi] + uint32_t(d)]) - med;
        if (n == 0) {
          std::swap(ptr[unHi], ptr[gtHi]);
          gtHi--;
          unHi--;
          continue;
        }
        if (n < 0)
          break;
        unHi--;
      }
      if (unLo > unHi)
        break;
      std::swap(ptr[unLo], ptr[unHi]);
      unLo++;
      unHi--;
    }
    if (gtHi < ltLo) {
      stack.push_back({lo, hi, d + 1});
      continue;
    }
    int32_t n = std::min(ltLo - lo, unLo - ltLo);
    for (int32_t k = 0; k < n; k++)
      std::swap(ptr[lo + k], ptr[unLo - n + k]);
    int32_t m = std::min(hi - gtHi, gtHi - unHi);
    for (int32_t k = 0; k < m; k++)
      std::swap(ptr[unLo + k], ptr[hi - m + 1 + k]);
    n = lo + unLo - ltLo - 1;
    m = hi - (gtHi - unHi) + 1;
    range next[3] = {{lo, n, d}, {m, hi, d}, {n + 1, m - 1, d + 1}};
    auto size = [](const range& x) { return x.hi - x.lo; };
    if (size(next[0]) < size(next[1]))
      std::swap(next[0], next[1]);
    if (size(next[1]) < size(next[2]))
      std::swap(next[1], next[2]);
    if (size(next[0]) < size(next[1]))
      std::swap(next[0], next[1]);
    stack.push_back(next[0]);
    stack.push_back(next[1]);
    stack.push_back(next[2]);
  }
}

bool block_sort::main_sort(const uint8_t* src, uint32_t n, uint32_t* ptr) {
  fN = n;
  fBlock.resize(std::max<size_t>(fBlock.size(), size_t(n) + kOvershoot));
  fQuadrant.resize(std::max<size_t>(fQuadrant.size(), size_t(n) + kOvershoot));
  fFtab.assign(65537, 0);
  uint8_t* block = fBlock.data();
  uint16_t* quadrant = fQuadrant.data();
  uint32_t* ftab = fFtab.data();
  std::copy(src, src + n, block);
  for (uint32_t i = 0; i < kOvershoot; i++)
    block[n + i] = block[i % n];
  std::fill(quadrant, quadrant + n + kOvershoot, uint16_t(0));

  uint32_t j = uint32_t(block[0]) << 8;
  for (int64_t i = int64_t(n) - 1; i >= 0; i--) {
    j = (j >> 8) | (uint32_t(block[i]) << 8);
    ftab[j]++;
  }
  for (int i = 1; i <= 65536; i++)
    ftab[i] += ftab[i - 1];
  uint32_t s = uint32_t(block[0]) << 8;
  for (int64_t i = int64_t(n) - 1; i >= 0; i--) {
    s = (s >> 8) | (uint32_t(block[i]) << 8);
    uint32_t k = ftab[s] - 1;
    ftab[s] = k;
    ptr[k] = uint32_t(i);
  }

  auto bigfreq = [ftab](int b) { return ftab[(b + 1) << 8] - ftab[b << 8]; };
  bool bigDone[256] = {};
  int runningOrder[256];
  for (int i = 0; i < 256; i++)
    runningOrder[i] = i;
  {
    int h = 1;
    do
      h = 3 * h + 1;
    while (h <= 256);
    do {
      h = h / 3;
      for (int i = h; i <= 255; i++) {
        int vv = runningOrder[i];
        int k = i;
        while (bigfreq(runningOrder[k - h]) > bigfreq(vv)) {
          runningOrder[k] = runningOrder[k - h];
          k -= h;
          if (k <= h - 1)
            break;
        }
        runningOrder[k] = vv;
      }
    } while (h != 1);
  }

  int32_t copyStart[256], copyEnd[256];
  for (int i = 0; i <= 255; i++) {
    int ss = runningOrder[i];
    // Sort the unsorted small buckets (ss, c) for every c other than ss.
    for (int c = 0; c <= 255; c++) {
      if (c == ss)
        continue;
      int sb = (ss << 8) + c;
      if (!(ftab[sb] & kSetMask)) {
        int32_t lo = int32_t(ftab[sb] & kClearMask);
        int32_t hi = int32_t(ftab[sb + 1] & kClearMask) - 1;
        if (hi > lo) {
          main_qsort3(ptr, lo, hi, 2);
          if (fBudget < 0)
            return false;
        }
      }
      ftab[sb] |= kSetMask;
    }
    // The buckets (c, ss) follow from the sorted bucket ss.
    for (int c = 0; c <= 255; c++) {
      copyStart[c] = int32_t(ftab[(c << 8) + ss] & kClearMask);
      copyEnd[c] = int32_t(ftab[(c << 8) + ss + 1] & kClearMask) - 1;
    }
    for (int32_t q = int32_t(ftab[ss << 8] & kClearMask); q < copyStart[ss]; q++) {
      int64_t k = int64_t(ptr[q]) - 1;
      if (k < 0)
        k += n;
      uint8_t c1 = block[k];
      if (!bigDone[c1])
        ptr[copyStart[c1]++] = uint32_t(k);
    }
    for (int32_t q = int32_t(ftab[(ss + 1) << 8] & kClearMask) - 1; q > copyEnd[ss]; q--) {
      int64_t k = int64_t(ptr[q]) - 1;
      if (k < 0)
        k += n;
      uint8_t c1 = block[k];
      if (!bigDone[c1])
        ptr[copyEnd[c1]--] = uint32_t(k);
    }
    for (int c = 0; c <= 255; c++)
      ftab[(c << 8) + ss] |= kSetMask;
    bigDone[ss] = true;
    if (i < 255) {
      int32_t bbStart = int32_t(ftab[ss << 8] & kClearMask);
      int32_t bbSize = int32_t(ftab[(ss + 1) << 8] & kClearMask) - bbStart;
      int shifts = 0;
      while ((bbSize >> shifts) > 65534)
        shifts++;
      for (int32_t q = bbSize - 1; q >= 0; q--) {
        uint32_t a2update = ptr[bbStart + q];
        uint16_t qVal = uint16_t(q >> shifts);
        quadrant[a2update] = qVal;
        if (a2update < kOvershoot)
          quadrant[a2update + n] = qVal;
      }
    }
  }
  return true;
}

}  // namespace bzip2
