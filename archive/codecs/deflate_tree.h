#pragma once
// Huffman code construction for the deflate encoder: one alphabet, its frequencies, and the
// length-limited canonical code built from them for one block.

#include <cstdint>
#include <vector>

namespace deflate {

class tree {
public:
  // symbols: alphabet size; longest: the longest code length allowed; extra: extra bits per
  // symbol counted from first_extra (may be null: no extra bits).
  tree(int symbols, int longest, const uint8_t* extra, int first_extra);

  void clear_frequencies();
  void count(int symbol, uint32_t n = 1) { fFreq[symbol] += n; }
  uint32_t frequency(int symbol) const { return fFreq[symbol]; }

  // Builds code lengths and bit-reversed codes from the frequencies. Throws
  // basic::algorithm_exception "invalid Huffman codeword size set" when the code space is not
  // exactly full (cannot happen for a correct construction).
  void build();

  int symbols() const { return fSymbols; }
  int length(int symbol) const { return fLen[symbol]; }
  uint32_t code(int symbol) const { return fCode[symbol]; }
  int extra_bits(int symbol) const {
    return (fExtra && symbol >= fFirstExtra) ? fExtra[symbol - fFirstExtra] : 0;
  }
  // Sum over the symbols of frequency x (length + extra bits), as of the last build.
  uint64_t bit_total() const { return fBitTotal; }
  const uint8_t* lengths() const { return fLen.data(); }

private:
  void sift_down(int k);
  bool smaller(int a, int b) const {
    return fNodeFreq[a] < fNodeFreq[b] || (fNodeFreq[a] == fNodeFreq[b] && fDepth[a] <= fDepth[b]);
  }

  int fSymbols;
  int fLongest;
  const uint8_t* fExtra;
  int fFirstExtra;
  std::vector<uint32_t> fFreq;      // per symbol
  std::vector<uint32_t> fNodeFreq;  // per node: symbols first, then inner nodes
  std::vector<int> fParent;
  std::vector<uint8_t> fDepth;
  std::vector<int> fHeap;           // 2 x symbols + 1 entries, 1-based heap at the front
  int fHeapLen = 0;
  int fHeapMax = 0;                 // nodes that left the heap are stored from the back
  std::vector<uint8_t> fLen;        // per node; the first symbols entries are the code lengths
  std::vector<uint32_t> fCode;
  std::vector<int> fLenCount;       // codes per length, longest + 1 entries
  uint64_t fBitTotal = 0;
};

}  // namespace deflate
