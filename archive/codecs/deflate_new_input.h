#pragma once
// Token source of deflate levels 10..15: a binary-tree match finder run ahead of the tokens,
// and a planner that prices a stretch of input as a cheapest path of literals and matches in
// bits, from the code lengths of the previous block.

#include "archive/codecs/deflate_match_input.h"
#include "archive/codecs/lz_match_input.h"

namespace deflate {

class new_input : public match_input {
public:
  // window: W; nice: the longest match searched for; longest: the longest match (258, or 257
  // for Deflate64).
  new_input(nio::input* source, uint32_t window, uint32_t nice, uint32_t longest);

  void prepare() override;
  bool exhausted() override;
  uint64_t remaining() const override { return fFinder.end_position() - 1 - fTokenPos; }
  uint64_t offset() const override { return fTokenPos; }
  const uint8_t* data_at(int64_t off) const override {
    return fFinder.at(uint64_t(int64_t(fTokenPos) + 1 + off));
  }
  uint64_t history() const override { return fTokenPos + 1 - fFinder.oldest(); }
  void set_length_costs(const uint8_t* lengths) override;
  void set_distance_costs(const uint8_t* lengths) override;
  int next_token() override;
  bool planning() const override { return fPlanCur != fPlanEnd; }

private:
  struct node {
    uint32_t price;
    uint64_t dist;
    uint64_t link;
  };
  void search_step();
  int step_out();

  lz::match_input fFinder;
  uint32_t fLongest;
  uint64_t fAhead = 0;     // positions the finder is ahead of the token position
  uint64_t fTokenPos = 0;  // bytes handed out as tokens
  uint32_t fMatchLen = 0;  // longest match at the last searched position
  std::vector<uint64_t> fDist;  // distance - 1 per length, M + 1 entries
  std::vector<node> fPlan;      // 4096 nodes
  uint64_t fPlanCur = 0, fPlanEnd = 0;
  uint32_t fLitCost[256];
  uint32_t fLenCost[256];
  uint32_t fDistCost[50];
};

}  // namespace deflate
