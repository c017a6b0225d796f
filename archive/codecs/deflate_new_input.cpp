#include "archive/codecs/deflate_new_input.h"

#include "archive/codecs/deflate_symbols_p.h"

#include <algorithm>

namespace deflate {

namespace {
constexpr uint32_t kInfinite = 0xFFFFFFF;
constexpr uint64_t kPlanNodes = 4096;
}  // namespace

new_input::new_input(nio::input* source, uint32_t window, uint32_t nice, uint32_t longest)
    : match_input(source), fFinder(source, window, std::min(nice, longest), longest),
      fLongest(longest), fDist(longest + 1, 0), fPlan(kPlanNodes) {}

void new_input::prepare() {
  fFinder.reset();
  fAhead = 0;
  fTokenPos = 0;
  fMatchLen = 0;
  fPlanCur = fPlanEnd = 0;
  for (int i = 0; i < 256; i++) {
    fLitCost[i] = 8;
    int len = std::min<int>(i + 3, 258);
    fLenCost[i] = kLengthExtra[length_code(len)] + 5;
  }
  for (int i = 0; i < 50; i++)
    fDistCost[i] = kDistanceExtra[i] + 5;
}

void new_input::set_length_costs(const uint8_t* lengths) {
  for (int i = 0; i < 256; i++)
    fLitCost[i] = lengths[i] ? lengths[i] : 13;
  for (int i = 0; i < 256; i++) {
    int lc = length_code(std::min<int>(i + 3, 258));
    uint32_t l = lengths[257 + lc];
    fLenCost[i] = (l ? l : 13) + kLengthExtra[lc];
  }
}

void new_input::set_distance_costs(const uint8_t* lengths) {
  for (int i = 0; i < 50; i++)
    fDistCost[i] = (lengths[i] ? lengths[i] : 8) + kDistanceExtra[i];
}

bool new_input::exhausted() {
  return fPlanCur == fPlanEnd && fAhead == 0 && fFinder.available() == 0 &&
         fFinder.source_ended();
}

void new_input::search_step() {
  uint32_t len = fFinder.find_matches(fDist.data());
  fMatchLen = len >= 3 ? len : 0;
  fFinder.advance();
  fAhead++;
}

int new_input::step_out() {
  uint64_t next = fPlan[fPlanCur].link;
  int length = int(next - fPlanCur);
  fDistance = fPlan[fPlanCur].dist;
  fPlanCur = next;
  fTokenPos += uint64_t(length);
  fAhead -= uint64_t(length);
  return length;
}

int new_input::next_token() {
  if (fPlanCur != fPlanEnd)
    return step_out();
  fPlanCur = fPlanEnd = 0;
  if (fAhead == 0)
    search_step();
  if (fMatchLen < 3) {
    fTokenPos++;
    fAhead--;
    return 1;
  }
  // Node i stands for the position i bytes past the token position.
  uint64_t end = fMatchLen;
  fPlan[0] = {0, 0, 0};
  fPlan[1] = {fLitCost[*data_at(0)], 0, 0};
  fPlan[2] = {kInfinite, 0, 1};
  for (uint32_t j = 3; j <= fMatchLen; j++)
    fPlan[j] = {fLenCost[j - 3] + fDistCost[distance_code(fDist[j])], fDist[j], 0};
  for (uint64_t i = 1; i != end; i++) {
    if (fAhead == i)
      search_step();
    uint32_t lit = fPlan[i].price + fLitCost[*data_at(int64_t(i))];
    if (lit < fPlan[i + 1].price)
      fPlan[i + 1] = {lit, 0, i};
    if (fAhead == i + 1 && fMatchLen >= 3) {
      uint64_t reach = fMatchLen;
      if (i + reach > end) {
        reach = std::min<uint64_t>(reach, kPlanNodes - 1 - i);
        for (uint64_t k = end + 1; k <= i + reach; k++)
          fPlan[k] = {kInfinite, 0, i};
        end = std::max(end, i + reach);
      }
      for (uint32_t j = 3; j <= reach; j++) {
        uint32_t price = fPlan[i].price + fLenCost[j - 3] + fDistCost[distance_code(fDist[j])];
        if (price < fPlan[i + j].price)
          fPlan[i + j] = {price, fDist[j], i};
      }
    }
  }
  // Walk back along the links and turn them forward: each node then links to the next one on
  // the path and holds the distance of the step that leaves it.
  uint64_t cur = end;
  uint64_t nextNode = end;
  uint64_t nextDist = 0;
  for (;;) {
    uint64_t prev = fPlan[cur].link;
    uint64_t dist = fPlan[cur].dist;
    if (cur != end) {
      fPlan[cur].link = nextNode;
      fPlan[cur].dist = nextDist;
    }
    nextNode = cur;
    nextDist = dist;
    if (cur == 0)
      break;
    cur = prev;
  }
  fPlanCur = 0;
  fPlanEnd = end;
  return step_out();
}

}  // namespace deflate
