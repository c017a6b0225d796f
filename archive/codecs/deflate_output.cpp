#include "archive/codecs/deflate_output.h"

#include "archive/codecs/deflate_symbols_p.h"
#include "archive/codecs/deflate_new_input.h"
#include "archive/streams/exception.h"
#include "archive/streams/stream.h"

#include <algorithm>

namespace deflate {

namespace {
// Tokens per block, as zlib's default: fewer block headers than smaller blocks, and fewer tree
// builds.
constexpr size_t kTokenStore = 16384;
constexpr size_t kOutBuffer = 4096;
const uint8_t kCodeLenExtra[3] = {2, 3, 7};
const uint8_t kCodeLenOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
// Nice lengths of the binary-tree levels 10..15.
const int kNiceLength[6] = {64, 96, 128, 160, 192, 256};

int clamp_extent(int e) {
  if (e == -1)
    return 15;
  return std::min(25, std::max(10, e));
}
int clamp_level(int l) {
  if (l == -1)
    return 6;
  return std::min(15, std::max(1, l));
}
}  // namespace

block_encoder::block_encoder(int extent, int level)
    : fExtent(clamp_extent(extent)), fLevel(clamp_level(level)), fLit(286, 15, kLengthExtra, 257),
      fDist(50, 15, kDistanceExtra, 0), fCodeLen(19, 7, kCodeLenExtra, 16) {}

block_encoder::~block_encoder() = default;

// ============================================================================================
// block_encoder - encoding
// ============================================================================================

void block_encoder::encode(nio::input* source, nio::output* destination) {
  if (fExtent != 15 && fExtent != 16)
    throw basic::algorithm_exception("deflate extent is outside zip range");
  fBuffered = std::make_unique<nio::buffered_output>(destination, kOutBuffer);
  fBuffered->open();
  fBits = std::make_unique<nio::bit_output<1>>(fBuffered.get());
  fBits->open();
  fWindow = uint64_t(1) << fExtent;
  fLongest = fExtent == 16 ? 257 : 258;
  if (fLevel <= 9) {
    auto old = std::make_unique<old_input>(source, uint32_t(fWindow), fLongest);
    old->set_level(fLevel);
    fSource = std::move(old);
  } else {
    int nice = kNiceLength[fLevel - 10];
    fSource = std::make_unique<new_input>(source, uint32_t(fWindow), nice, fLongest);
  }
  fLit.clear_frequencies();
  fDist.clear_frequencies();
  fCodeLen.clear_frequencies();
  fTokens.clear();
  fTokens.reserve(kTokenStore);
  fBlockBytes = 0;
  fSource->prepare();
  // The hash-chain source by its own type, so that its calls are direct and inlined.
  if (auto* old = dynamic_cast<old_input*>(fSource.get()))
    encode_tokens(*old);
  else
    encode_tokens(*fSource);
  fBits->flush();
  fBuffered->close();
  fSource.reset();
}

template <class Source>
void block_encoder::encode_tokens(Source& source) {
  for (;;) {
    bool atEnd = source.exhausted();
    bool full = fTokens.size() >= kTokenStore;
    bool limit = fLevel >= 10 && fBlockBytes >= uint64_t(65535 - fLongest) && !source.planning();
    if (atEnd || full || limit) {
      send(atEnd ? 1 : 0, 1);
      emit_block(atEnd);
      source.set_length_costs(fLit.lengths());
      source.set_distance_costs(fDist.lengths());
      fBlockBytes = 0;
      if (atEnd)
        break;
    }
    int len = source.next_token();
    if (len == 1) {
      uint8_t b = source.byte_at(-1);
      fTokens.push_back(token(b) << 16);
      fLit.count(b);
    } else {
      uint64_t d = source.distance();
      fTokens.push_back(token(1) << 24 | token(len - 3) << 16 | token(d));
      fLit.count(257 + length_code(len));
      fDist.count(distance_code(d));
    }
    fBlockBytes += uint64_t(len);
  }
}

// Run-length coding of a code length list, shared by the scan (frequencies) and the send.
template <typename Sink>
static void run_lengths(const uint8_t* lens, int count, Sink&& sink) {
  int prev = -1;
  int next = lens[0];
  int run = 0;
  int maxRun = 7, minRun = 4;
  if (next == 0) {
    maxRun = 138;
    minRun = 3;
  }
  for (int n = 0; n < count; n++) {
    int cur = next;
    next = n + 1 < count ? lens[n + 1] : -1;  // the end of the list counts as a change
    if (++run < maxRun && cur == next)
      continue;
    if (run < minRun) {
      while (run-- > 0)
        sink(cur, 0);
    } else if (cur != 0) {
      if (cur != prev) {
        sink(cur, 0);
        run--;
      }
      sink(16, run - 3);
    } else if (run <= 10) {
      sink(17, run - 3);
    } else {
      sink(18, run - 11);
    }
    run = 0;
    prev = cur;
    if (next == 0) {
      maxRun = 138;
      minRun = 3;
    } else if (cur == next) {
      maxRun = 6;
      minRun = 3;
    } else {
      maxRun = 7;
      minRun = 4;
    }
  }
}

void block_encoder::scan_lengths(const uint8_t* lens, int count) {
  run_lengths(lens, count, [this](int sym, int) { fCodeLen.count(sym); });
}

void block_encoder::send_lengths(const uint8_t* lens, int count) {
  run_lengths(lens, count, [this](int sym, int extra) {
    send_code(fCodeLen, sym);
    if (sym >= 16)
      send(uint32_t(extra), fCodeLen.extra_bits(sym));
  });
}

void block_encoder::emit_block(bool /*last*/) {
  fLit.count(256);
  fLit.build();
  int hlit = 286;
  while (hlit > 257 && fLit.length(hlit - 1) == 0)
    hlit--;
  fDist.build();
  int hdist = 50;
  while (hdist > 1 && fDist.length(hdist - 1) == 0)
    hdist--;
  scan_lengths(fLit.lengths(), hlit);
  scan_lengths(fDist.lengths(), hdist);
  fCodeLen.build();
  int hclen = 19;
  while (hclen > 4 && fCodeLen.length(kCodeLenOrder[hclen - 1]) == 0)
    hclen--;

  uint64_t dynamicCost =
      3 * uint64_t(hclen) + 14 + fLit.bit_total() + fDist.bit_total() + fCodeLen.bit_total();
  uint64_t storedCost = 8 * fBlockBytes + 32;
  // A stored block copies its bytes from the token source's window, so they must still be
  // there; a block that reaches further back is coded instead.
  bool stored = storedCost <= dynamicCost && fBlockBytes <= fWindow &&
                fBlockBytes <= fSource->history() && fBlockBytes <= 0xFFFF;
  if (stored) {
    send(0, 2);
    fBits->flush();  // pads to a byte boundary
    uint32_t len = uint32_t(fBlockBytes);
    send(len, 16);
    send(~len & 0xFFFF, 16);
    fBits->flush();
    if (fBlockBytes)
      fBuffered->write(fSource->data_at(-int64_t(fBlockBytes)), fBlockBytes);
  } else {
    send(2, 2);
    send(uint32_t(hlit - 257), 5);
    send(uint32_t(hdist - 1), 5);
    send(uint32_t(hclen - 4), 4);
    for (int i = 0; i < hclen; i++)
      send(uint32_t(fCodeLen.length(kCodeLenOrder[i])), 3);
    send_lengths(fLit.lengths(), hlit);
    send_lengths(fDist.lengths(), hdist);
    for (const token t : fTokens) {
      const int value = int(t >> 16) & 0xFF;
      if (!(t >> 24)) {
        send_code(fLit, value);
      } else {
        int len = value + 3;
        int lc = length_code(len);
        send_code(fLit, 257 + lc);
        if (kLengthExtra[lc])
          send(uint32_t(len - kLengthBase[lc]), kLengthExtra[lc]);
        const uint64_t dist = t & 0xFFFF;
        int dc = distance_code(dist);
        send_code(fDist, dc);
        int extra = kDistanceExtra[dc];
        if (extra) {
          uint64_t v = dist - distance_base(dc);
          // Up to 23 extra bits: sent in two parts so that the bit buffer never overflows.
          if (extra > 16) {
            send(uint32_t(v & 0xFFFF), 16);
            send(uint32_t(v >> 16), extra - 16);
          } else {
            send(uint32_t(v), extra);
          }
        }
      }
    }
    send_code(fLit, 256);
  }
  fLit.clear_frequencies();
  fDist.clear_frequencies();
  fCodeLen.clear_frequencies();
  fTokens.clear();
}

}  // namespace deflate

namespace deflate {

output::output(nio::output* destination, int extent, int level)
    : nio::transform_output<compressor>(destination) {
  set_engine(std::make_unique<compressor>(&fPipe, destination, extent, level));
}

}  // namespace deflate
