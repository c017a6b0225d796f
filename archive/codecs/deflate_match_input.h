#pragma once
// Token sources of the deflate encoder: they read the plain bytes, keep them in a window and
// turn them into literals and matches. old_input (levels 1..9) uses hash chains with lazy
// matching; new_input (levels 10..15, DeflateNewInput.h) a binary tree with cost-driven parsing.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nio {
class input;
}

namespace deflate {

class match_input {
public:
  explicit match_input(nio::input* source) : fSource(source) {}
  virtual ~match_input() = default;
  match_input(const match_input&) = delete;
  match_input& operator=(const match_input&) = delete;

  // Resets the state and reads the first input.
  virtual void prepare() = 0;
  // True when no token is left.
  virtual bool exhausted() = 0;
  // Input bytes read but not yet turned into tokens.
  virtual uint64_t remaining() const = 0;
  // Input bytes turned into tokens so far (the token position).
  virtual uint64_t offset() const = 0;
  // Address of the input byte at a signed offset from the token position; the bytes from there
  // up to the token position stay valid until the next token.
  virtual const uint8_t* data_at(int64_t off) const = 0;
  virtual uint8_t byte_at(int64_t off) const { return *data_at(off); }
  // Bytes before the token position that data_at can still reach.
  virtual uint64_t history() const = 0;
  // Code lengths of the last block, the price list of cost-driven parsing.
  virtual void set_length_costs(const uint8_t* /*lengths*/) {}
  virtual void set_distance_costs(const uint8_t* /*lengths*/) {}
  // Returns 1 for a literal (byte_at(-1) afterwards) or a match length (3 or more), whose
  // distance - 1 is then distance().
  virtual int next_token() = 0;
  // True while a token plan is being handed out (a block must not end inside it on its byte
  // limit).
  virtual bool planning() const { return false; }
  uint64_t distance() const { return fDistance; }

protected:
  // Reads up to n bytes from the source; fewer means that the source has ended.
  size_t pull(uint8_t* dst, size_t n);

  nio::input* fSource;
  uint64_t fDistance = 0;
};

// Hash chains, with lazy matching from level 4.
class old_input final : public match_input {
public:
  // window: bytes that matches may reach back; longest: the longest match (258, or 257 for
  // Deflate64).
  old_input(nio::input* source, uint32_t window, int longest);

  void set_level(int level);

  void prepare() override;
  bool exhausted() override {
    if (fLookahead < fMinLookahead)
      fill_window();
    return fLookahead == 0 && !fMatchAvailable;
  }
  uint64_t remaining() const override { return fLookahead + (fMatchAvailable ? 1 : 0); }
  uint64_t offset() const override { return fTokens; }
  const uint8_t* data_at(int64_t off) const override {
    return fWindow.data() + (fStrStart - (fMatchAvailable ? 1 : 0)) + off;
  }
  uint64_t history() const override { return fStrStart - (fMatchAvailable ? 1 : 0); }
  // Levels 1 to 3 take each match as found, the others look one position further (lazy).
  int next_token() override { return fGreedy ? next_greedy_token() : next_lazy_token(); }
  // Earlier positions compared by the match search so far: the work it did.
  uint64_t candidates() const { return fCandidates; }

private:
  void fill_window();
  void insert_string(uint32_t pos, uint32_t* head);
  int longest_match(uint32_t cur);
  int next_greedy_token();
  int next_lazy_token();

  uint32_t fW;
  uint32_t fMask;
  int fLongest;
  uint32_t fMaxDist;
  uint32_t fMinLookahead;
  int fLazy = 16, fChain = 64, fNice = 32;
  bool fGreedy = false;  // levels 1 to 3: no lazy matching
  std::vector<uint8_t> fWindow;  // 2 x window
  std::vector<uint32_t> fHead;   // 32768 positions, 0 = empty
  std::vector<uint32_t> fPrev;   // window positions
  uint32_t fHash = 0;
  uint32_t fStrStart = 0;
  uint32_t fLookahead = 0;
  uint32_t fMatchStart = 0;
  int fMatchLength = 2;
  int fPrevLength = 2;
  uint32_t fPrevMatch = 0;
  bool fMatchAvailable = false;
  bool fEof = false;
  uint64_t fTokens = 0;
  uint64_t fCandidates = 0;
};

}  // namespace deflate
