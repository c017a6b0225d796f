#include "archive/codecs/lz_match_input.h"

#include "archive/streams/stream.h"

#include <algorithm>
#include <cstring>

namespace lz {

namespace {
constexpr uint64_t kReadAhead = 131072;
}

window_input::window_input(nio::input* source, uint32_t window, uint32_t lookahead)
    : fSource(source), fW(window), fA(lookahead) {}

void window_input::reset_window() {
  fBuf.assign(size_t(fW) + fA + kReadAhead, 0);
  fBufPos = 1;
  fPos = 1;
  fEnd = 1;
  fEof = false;
}

void window_input::slide(uint64_t n) {
  if (n == 0)
    return;
  uint64_t held = fEnd - fBufPos;
  std::memmove(fBuf.data(), fBuf.data() + n, size_t(held - n));
  fBufPos += n;
}

void window_input::refill() {
  while (!fEof && fEnd - fPos < fA) {
    uint64_t used = fEnd - fBufPos;
    uint64_t space = fBuf.size() - used;
    if (space == 0)
      return;
    size_t got = 0;
    uint8_t* dst = fBuf.data() + used;
    while (got < space) {
      uint64_t r = fSource->read(dst + got, space - got);
      if (r == 0)
        break;
      got += size_t(r);
    }
    if (got < space)
      fEof = true;
    fEnd += got;
  }
}

void window_input::advance_window() {
  fPos++;
  if (fEnd - fPos < fA && !fEof) {
    // Room at the buffer's end for the lookahead: drop everything older than position - W.
    if (fEnd - fBufPos + fA > fBuf.size() || fBuf.size() - (fEnd - fBufPos) < kReadAhead / 2) {
      uint64_t keep = fPos > fW ? fPos - fW : 1;
      if (keep > fBufPos)
        slide(keep - fBufPos);
    }
    refill();
  }
}

match_input::match_input(nio::input* source, uint32_t window, uint32_t nice, uint32_t lookahead)
    : window_input(source, window, lookahead), fNice(nice), fCyclicSize(window + 1) {}

void match_input::reset() {
  reset_window();
  fHead.assign(65537, 0);
  fLeft.assign(size_t(fW) + 2, 0);
  fRight.assign(size_t(fW) + 2, 0);
  fCyclic = 0;
  refill();
}

void match_input::advance() {
  fCyclic = fCyclic + 1 == fCyclicSize ? 0 : fCyclic + 1;
  advance_window();
}

uint32_t match_input::find_matches(uint64_t* dist) {
  const uint64_t p = fPos;
  uint64_t availableBytes = fEnd - p;
  uint32_t n = uint32_t(std::min<uint64_t>(fNice, availableBytes));
  if (n < 2)
    return 0;
  const uint64_t lowest = p > fW ? p - fW : 1;
  const uint8_t* cur = at(p);
  uint32_t h = uint32_t(cur[0]) | (uint32_t(cur[1]) << 8);
  uint64_t c = fHead[h];
  fHead[h] = p;
  uint64_t* ptrSmall = &fLeft[fCyclic];   // where the next smaller candidate hangs
  uint64_t* ptrLarge = &fRight[fCyclic];  // where the next larger candidate hangs
  if (c < lowest) {
    *ptrSmall = *ptrLarge = 0;
    return 0;
  }
  uint32_t lenSmall = 2, lenLarge = 2;
  uint32_t longest = 2;
  uint32_t cut = fCut;
  for (;;) {
    if (c < lowest || cut-- == 0) {
      *ptrSmall = *ptrLarge = 0;
      break;
    }
    uint64_t delta = p - c;
    uint32_t idx = uint32_t(delta <= fCyclic ? fCyclic - delta : fCyclic + fCyclicSize - delta);
    const uint8_t* pb = at(c);
    uint32_t len = std::min(lenSmall, lenLarge);
    while (len < n && pb[len] == cur[len])
      len++;
    if (len > longest) {
      if (dist)
        for (uint32_t k = longest + 1; k <= len; k++)
          dist[k] = delta - 1;
      longest = len;
      if (len == n && n == fNice) {
        *ptrSmall = fLeft[idx];
        *ptrLarge = fRight[idx];
        break;
      }
    }
    if (len < n && pb[len] < cur[len]) {
      *ptrSmall = c;
      ptrSmall = &fRight[idx];
      c = *ptrSmall;
      lenSmall = len;
    } else {
      *ptrLarge = c;
      ptrLarge = &fLeft[idx];
      c = *ptrLarge;
      lenLarge = len;
    }
  }
  return longest;
}

}  // namespace lz
