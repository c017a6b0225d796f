#include "archive/codecs/deflate_match_input.h"

#include "archive/streams/stream.h"

#include <algorithm>
#include <cstring>

namespace deflate {

namespace {
constexpr uint32_t kHashSize = 32768;
constexpr uint32_t kHashMask = kHashSize - 1;
constexpr int kTooFar = 1024;

// Level 5, the archive handle's default, searches as far as zlib's level 6, so that its output
// is no larger.
struct LevelConfig {
  int lazy, chain, nice;
};
constexpr LevelConfig kLevels[9] = {{4, 4, 8},       {4, 8, 8},       {8, 16, 16},
                                    {8, 32, 32},     {24, 128, 128}, {32, 128, 128},
                                    {64, 256, 128},  {128, 1024, 258}, {258, 4096, 258}};
}  // namespace

size_t match_input::pull(uint8_t* dst, size_t n) {
  size_t total = 0;
  while (total < n) {
    uint64_t got = fSource->read(dst + total, n - total);
    if (got == 0)
      break;
    total += size_t(got);
  }
  return total;
}

old_input::old_input(nio::input* source, uint32_t window, int longest)
    : match_input(source), fW(window), fMask(window - 1), fLongest(longest),
      fMaxDist(window - 262), fMinLookahead(3 + 258 + 1) {}

void old_input::set_level(int level) {
  if (level < 1)
    level = 1;
  if (level > 9)
    level = 9;
  fLazy = kLevels[level - 1].lazy;
  fChain = kLevels[level - 1].chain;
  fNice = kLevels[level - 1].nice;
  fGreedy = level <= 3;
}

void old_input::prepare() {
  fWindow.assign(size_t(fW) * 2 + 8, 0);
  fHead.assign(kHashSize, 0);
  fPrev.assign(fW, 0);
  fHash = 0;
  fStrStart = 0;
  fLookahead = 0;
  fMatchStart = 0;
  fMatchLength = fPrevLength = 2;
  fPrevMatch = 0;
  fMatchAvailable = false;
  fEof = false;
  fTokens = 0;
  fill_window();
}

void old_input::insert_string(uint32_t pos, uint32_t* head) {
  fHash = ((fHash << 5) ^ fWindow[pos + 2]) & kHashMask;
  uint32_t h = fHead[fHash];
  fPrev[pos & fMask] = h;
  fHead[fHash] = pos;
  if (head)
    *head = h;
}

void old_input::fill_window() {
  do {
    uint32_t more = 2 * fW - fLookahead - fStrStart;
    if (fStrStart >= fW + fMaxDist) {
      // Slide: the upper half becomes the lower one; table positions drop by a window.
      std::memmove(fWindow.data(), fWindow.data() + fW, fW);
      fMatchStart -= fW;
      fPrevMatch = fPrevMatch >= fW ? fPrevMatch - fW : 0;
      fStrStart -= fW;
      // Saturating subtraction by a local copy of the window size (a member could alias the
      // tables), which the compiler turns into vector instructions.
      const uint32_t w = fW;
      for (auto& p : fHead)
        p = std::max(p, w) - w;
      for (auto& p : fPrev)
        p = std::max(p, w) - w;
      more += fW;
    }
    if (fEof || more == 0)
      break;
    size_t want = more;
    size_t got = pull(fWindow.data() + fStrStart + fLookahead, want);
    if (got < want)
      fEof = true;
    fLookahead += uint32_t(got);
    if (fLookahead >= 3) {
      fHash = fWindow[fStrStart];
      fHash = ((fHash << 5) ^ fWindow[fStrStart + 1]) & kHashMask;
    }
  } while (fLookahead < fMinLookahead && !fEof);
}

int old_input::longest_match(uint32_t cur) {
  int chain = fChain;
  const uint8_t* win = fWindow.data();
  const uint8_t* scan = win + fStrStart;
  int best = fPrevLength;
  int nice = fNice;
  uint32_t limit = fStrStart > fMaxDist ? fStrStart - fMaxDist : 0;
  int maxLen = fLongest;
  if (uint32_t(nice) > fLookahead)
    nice = int(fLookahead);
  if (uint32_t(maxLen) > fLookahead)
    maxLen = int(fLookahead);
  // No candidate can beat a match of the longest length: stop there (Deflate64 caps matches at
  // 257, below the nice length of the top levels, and a run would otherwise walk whole chains).
  if (nice > maxLen)
    nice = maxLen;
  do {
    ++fCandidates;
    const uint8_t* m = win + cur;
    if (m[best] != scan[best] || m[best - 1] != scan[best - 1] || m[0] != scan[0] ||
        m[1] != scan[1])
      continue;
    int len = 2;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight bytes at a time (the window has eight bytes of slack past its end): the first
    // differing byte is the lowest set byte of the difference.
    while (len + 8 <= maxLen) {
      uint64_t a, b;
      std::memcpy(&a, m + len, 8);
      std::memcpy(&b, scan + len, 8);
      if (const uint64_t x = a ^ b) {
        len += __builtin_ctzll(x) >> 3;
        break;
      }
      len += 8;
    }
#endif
    while (len < maxLen && m[len] == scan[len])
      len++;
    if (len > best) {
      fMatchStart = cur;
      best = len;
      if (len >= nice)
        break;
    }
  } while ((cur = fPrev[cur & fMask]) > limit && --chain != 0);
  return best <= int(fLookahead) ? best : int(fLookahead);
}

// Levels 1 to 3: each match is taken as found, and only the positions inside matches no longer
// than the lazy limit enter the hash chains (a longer match skips them and starts a new hash).
int old_input::next_greedy_token() {
  if (fLookahead < fMinLookahead)
    fill_window();
  uint32_t head = 0;
  if (fLookahead >= 3)
    insert_string(fStrStart, &head);
  fPrevLength = 2;
  int length = 2;
  if (head != 0 && fStrStart - head <= fMaxDist) {
    length = longest_match(head);
    if (length == 3 && fStrStart - fMatchStart > uint32_t(kTooFar))
      length = 2;
  }
  if (length < 3) {
    fStrStart++;
    fLookahead--;
    fTokens++;
    return 1;  // byte_at(-1) is the literal
  }
  fDistance = fStrStart - fMatchStart - 1;
  fLookahead -= uint32_t(length);
  if (length <= fLazy && fLookahead >= 3) {
    for (int n = length - 1; n > 0; --n)
      insert_string(++fStrStart, nullptr);
    fStrStart++;
  } else {
    fStrStart += uint32_t(length);
    fHash = fWindow[fStrStart];
    fHash = ((fHash << 5) ^ fWindow[fStrStart + 1]) & kHashMask;
  }
  fTokens += uint64_t(length);
  return length;
}

int old_input::next_lazy_token() {
  for (;;) {
    if (fLookahead < fMinLookahead)
      fill_window();
    if (fLookahead == 0) {
      // End of input: the byte held for lazy evaluation goes out as a literal.
      fMatchAvailable = false;
      fTokens++;
      return 1;
    }
    uint32_t head = 0;
    if (fLookahead >= 3)
      insert_string(fStrStart, &head);
    fPrevLength = fMatchLength;
    fPrevMatch = fMatchStart;
    fMatchLength = 2;
    // A held match of the longest length cannot be beaten: no lazy search (Deflate64's 257 lies
    // below the top level's lazy limit of 258, and long runs would walk whole chains).
    if (head != 0 && fPrevLength < fLazy && fPrevLength < fLongest &&
        fStrStart - head <= fMaxDist) {
      fMatchLength = longest_match(head);
      if (fMatchLength == 3 && fStrStart - fMatchStart > uint32_t(kTooFar))
        fMatchLength = 2;
    }
    if (fPrevLength >= 3 && fMatchLength <= fPrevLength) {
      uint32_t maxInsert = fStrStart + fLookahead - 3;
      int length = fPrevLength;
      fDistance = fStrStart - 1 - fPrevMatch - 1;
      fLookahead -= uint32_t(fPrevLength - 1);
      int n = fPrevLength - 2;
      do {
        if (++fStrStart <= maxInsert)
          insert_string(fStrStart, nullptr);
      } while (--n != 0);
      fMatchAvailable = false;
      fMatchLength = 2;
      fStrStart++;
      fTokens += uint64_t(length);
      return length;
    }
    if (fMatchAvailable) {
      fStrStart++;
      fLookahead--;
      fTokens++;
      return 1;  // byte_at(-1) is the byte before the new token position
    }
    fMatchAvailable = true;
    fStrStart++;
    fLookahead--;
  }
}

}  // namespace deflate
