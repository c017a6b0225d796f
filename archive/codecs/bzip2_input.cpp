#include "archive/codecs/bzip2_input.h"

#include "archive/streams/digest.h"

#include <cstring>
#include <vector>

namespace bzip2 {
namespace {

// The randomisation table of the bzip2 format (blocks with the randomised flag).
const int16_t kRandomNumbers[512] = {
    619, 720, 127, 481, 931, 816, 813, 233, 566, 247, 985, 724, 205, 454, 863, 491,
    741, 242, 949, 214, 733, 859, 335, 708, 621, 574, 73, 654, 730, 472, 419, 436,
    278, 496, 867, 210, 399, 680, 480, 51, 878, 465, 811, 169, 869, 675, 611, 697,
    867, 561, 862, 687, 507, 283, 482, 129, 807, 591, 733, 623, 150, 238, 59, 379,
    684, 877, 625, 169, 643, 105, 170, 607, 520, 932, 727, 476, 693, 425, 174, 647,
    73, 122, 335, 530, 442, 853, 695, 249, 445, 515, 909, 545, 703, 919, 874, 474,
    882, 500, 594, 612, 641, 801, 220, 162, 819, 984, 589, 513, 495, 799, 161, 604,
    958, 533, 221, 400, 386, 867, 600, 782, 382, 596, 414, 171, 516, 375, 682, 485,
    911, 276, 98, 553, 163, 354, 666, 933, 424, 341, 533, 870, 227, 730, 475, 186,
    263, 647, 537, 686, 600, 224, 469, 68, 770, 919, 190, 373, 294, 822, 808, 206,
    184, 943, 795, 384, 383, 461, 404, 758, 839, 887, 715, 67, 618, 276, 204, 918,
    873, 777, 604, 560, 951, 160, 578, 722, 79, 804, 96, 409, 713, 940, 652, 934,
    970, 447, 318, 353, 859, 672, 112, 785, 645, 863, 803, 350, 139, 93, 354, 99,
    820, 908, 609, 772, 154, 274, 580, 184, 79, 626, 630, 742, 653, 282, 762, 623,
    680, 81, 927, 626, 789, 125, 411, 521, 938, 300, 821, 78, 343, 175, 128, 250,
    170, 774, 972, 275, 999, 639, 495, 78, 352, 126, 857, 956, 358, 619, 580, 124,
    737, 594, 701, 612, 669, 112, 134, 694, 363, 992, 809, 743, 168, 974, 944, 375,
    748, 52, 600, 747, 642, 182, 862, 81, 344, 805, 988, 739, 511, 655, 814, 334,
    249, 515, 897, 955, 664, 981, 649, 113, 974, 459, 893, 228, 433, 837, 553, 268,
    926, 240, 102, 654, 459, 51, 686, 754, 806, 760, 493, 403, 415, 394, 687, 700,
    946, 670, 656, 610, 738, 392, 760, 799, 887, 653, 978, 321, 576, 617, 626, 502,
    894, 679, 243, 440, 680, 879, 194, 572, 640, 724, 926, 56, 204, 700, 707, 151,
    457, 449, 797, 195, 791, 558, 945, 679, 297, 59, 87, 824, 713, 663, 412, 693,
    342, 606, 134, 108, 571, 364, 631, 212, 174, 643, 304, 329, 343, 97, 430, 751,
    497, 314, 983, 374, 822, 928, 140, 206, 73, 263, 980, 736, 876, 478, 430, 305,
    170, 514, 364, 692, 829, 82, 855, 953, 676, 246, 369, 970, 294, 750, 807, 827,
    150, 790, 288, 923, 804, 378, 215, 828, 592, 281, 565, 555, 710, 82, 896, 831,
    547, 261, 524, 462, 293, 465, 502, 56, 661, 821, 976, 991, 658, 869, 905, 758,
    745, 193, 768, 550, 608, 933, 378, 286, 215, 979, 792, 961, 61, 688, 793, 644,
    986, 403, 106, 366, 905, 644, 372, 567, 466, 434, 645, 210, 389, 550, 919, 135,
    780, 773, 635, 389, 707, 100, 626, 958, 165, 504, 920, 176, 193, 713, 857, 265,
    203, 50, 668, 108, 645, 990, 626, 197, 510, 357, 358, 850, 858, 364, 936, 638,
};

constexpr uint32_t kMaxSelectors = 18002;
constexpr uint32_t kGroupSize = 50;
const char kDataError[] = "bzip2 data error";

[[noreturn]] void data_error() { basic::fail<basic::algorithm_exception>(kDataError); }
}  // namespace

struct decompressor::state {
  explicit state(nio::input* source) : buffered(source, 4096) {}
  nio::buffered_input buffered;
  nio::bit_input<false, false, true> bits;
  std::vector<uint32_t> tt;
  uint32_t blockSize = 0;
  uint32_t combined = 0;
  huffman::decoder<258, 20, false> tables[6];
  uint8_t selectors[kMaxSelectors];
  // Output collected before it goes to the pipe; the CRC runs over it.
  uint8_t out[65536];
  uint32_t outCount = 0;
  uint32_t blockCrc = 0xFFFFFFFF;

  uint32_t take(unsigned n) {
    if (!bits.fill(n)) data_error();
    return bits.take(n);
  }
  uint32_t take32() {
    const uint32_t high = take(16);
    return high << 16 | take(16);
  }
};

decompressor::decompressor(nio::input* source, nio::output* output)
    : nio::transform(source, output) {}

decompressor::~decompressor() = default;

void decompressor::process() {
  fState = std::make_unique<state>(fInput);
  state& s = *fState;
  s.buffered.open();
  s.bits.set_direct(&s.buffered);
  for (;;) {
    unsigned char head[10];
    const uint64_t got = s.buffered.read(head, 10);
    s.buffered.unread(head, got);
    if (got < 10 || head[0] != 'B' || head[1] != 'Z' || head[2] != 'h' || head[3] < '1' ||
        head[3] > '9' || std::memcmp(head + 4, "\x31\x41\x59\x26\x53\x59", 6) != 0)
      break;
    s.buffered.read(head, 4);
    s.blockSize = uint32_t(head[3] - '0') * 100000;
    s.tt.assign(s.blockSize, 0);
    s.combined = 0;
    s.bits.open();
    while (decode_block()) {
    }
    s.bits.close();
    std::vector<uint32_t>().swap(s.tt);
  }
  s.buffered.close();
  fState.reset();
}

bool decompressor::decode_block() {
  state& s = *fState;
  const uint32_t first = s.take(8);
  if (first == 0x17) {
    static const uint8_t kEnd[5] = {0x72, 0x45, 0x38, 0x50, 0x90};
    for (uint8_t b : kEnd)
      if (s.take(8) != b)
        basic::fail<basic::algorithm_exception>("not a bzip2 compressed stream");
    const uint32_t stored = s.take32();
    if (stored != s.combined)
      basic::fail<basic::digest_exception>("file digest mismatch, data is invalid");
    return false;
  }
  static const uint8_t kMagic[5] = {0x41, 0x59, 0x26, 0x53, 0x59};
  for (uint8_t b : kMagic)
    if (s.take(8) != b) basic::fail<basic::algorithm_exception>("not a bzip2 compressed stream");
  const uint32_t storedCrc = s.take32();
  const bool randomised = s.take(1) != 0;
  const uint32_t origPtr = s.take(24);
  if (origPtr > s.blockSize + 10)
    basic::fail<basic::algorithm_exception>("bad bz2 original pointer");

  // Symbol map.
  uint8_t seqToUnseq[256];
  uint32_t inUse = 0;
  const uint32_t used16 = s.take(16);
  for (uint32_t i = 0; i < 16; ++i) {
    if (!(used16 & (0x8000u >> i))) continue;
    const uint32_t bitsUsed = s.take(16);
    for (uint32_t j = 0; j < 16; ++j)
      if (bitsUsed & (0x8000u >> j)) seqToUnseq[inUse++] = uint8_t(i * 16 + j);
  }
  if (inUse == 0) data_error();
  const uint32_t alphaSize = inUse + 2;
  const uint32_t endOfBlock = inUse + 1;

  // Tables and selectors.
  const uint32_t nGroups = s.take(3);
  if (nGroups < 2 || nGroups > 6) data_error();
  const uint32_t nSelectors = s.take(15);
  if (nSelectors < 1) data_error();
  uint8_t mtfGroups[6] = {0, 1, 2, 3, 4, 5};
  for (uint32_t i = 0; i < nSelectors; ++i) {
    uint32_t j = 0;
    while (s.take(1)) {
      if (++j >= nGroups) data_error();
    }
    // Selectors past the most a block can use are read and dropped, as bzip2 1.0.8 does.
    if (i < kMaxSelectors) {
      const uint8_t v = mtfGroups[j];
      for (; j > 0; --j) mtfGroups[j] = mtfGroups[j - 1];
      mtfGroups[0] = v;
      s.selectors[i] = v;
    }
  }
  const uint32_t usedSelectors = nSelectors < kMaxSelectors ? nSelectors : kMaxSelectors;
  for (uint32_t t = 0; t < nGroups; ++t) {
    uint8_t lengths[258] = {};
    int32_t curr = int32_t(s.take(5));
    for (uint32_t i = 0; i < alphaSize; ++i) {
      for (;;) {
        if (curr < 1 || curr > 20) data_error();
        if (!s.take(1)) break;
        curr += s.take(1) ? -1 : 1;
      }
      lengths[i] = uint8_t(curr);
    }
    s.tables[t].build(lengths);
  }

  // Move-to-front and run decoding into tt.
  uint8_t mtf[256];
  for (uint32_t i = 0; i < 256; ++i) mtf[i] = uint8_t(i);
  uint32_t unzftab[256] = {};
  uint32_t* const tt = s.tt.data();
  const uint32_t limit = s.blockSize;
  uint32_t nblock = 0;
  uint32_t groupLeft = 0, selector = 0;
  const huffman::decoder<258, 20, false>* table = nullptr;
  uint32_t runLength = 0, runWeight = 1;
  bool inRun = false;
  auto flush_run = [&] {
    const uint8_t b = seqToUnseq[mtf[0]];
    if (runLength > limit - nblock) data_error();
    unzftab[b] += runLength;
    for (uint32_t k = 0; k < runLength; ++k) tt[nblock++] = b;
    runLength = 0;
    runWeight = 1;
    inRun = false;
  };
  for (;;) {
    if (groupLeft == 0) {
      if (selector >= usedSelectors) data_error();
      table = &s.tables[s.selectors[selector++]];
      if (s.selectors[selector - 1] >= nGroups) data_error();
      groupLeft = kGroupSize;
    }
    --groupLeft;
    const uint32_t sym = table->decode(s.bits);
    if (sym <= 1) {
      // RUNA adds the weight, RUNB twice the weight; the weight doubles after each.
      runLength += runWeight << sym;
      runWeight <<= 1;
      inRun = true;
      if (runLength > limit) data_error();
      continue;
    }
    if (inRun) flush_run();
    if (sym == endOfBlock) break;
    if (sym > endOfBlock) data_error();
    const uint32_t pos = sym - 1;
    const uint8_t v = mtf[pos];
    std::memmove(mtf + 1, mtf, pos);
    mtf[0] = v;
    if (nblock >= limit) data_error();
    const uint8_t b = seqToUnseq[v];
    ++unzftab[b];
    tt[nblock++] = b;
  }
  if (origPtr >= nblock) basic::fail<basic::algorithm_exception>("bad bz2 original pointer");

  // Inverse Burrows-Wheeler transform: each entry gets the index of its successor above its byte.
  uint32_t cftab[256];
  uint32_t sum = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    cftab[i] = sum;
    sum += unzftab[i];
  }
  for (uint32_t i = 0; i < nblock; ++i) {
    const uint32_t b = tt[i] & 0xFF;
    tt[cftab[b]++] |= i << 8;
  }

  // Emit with the final run-length expansion, CRC over everything emitted.
  uint32_t crcReg = 0xFFFFFFFF;
  auto emit = [&](uint8_t b) {
    if (s.outCount == sizeof s.out) {
      crcReg = crc::bzip2_update(crcReg, s.out, s.outCount);
      fOutput->write(s.out, s.outCount);
      s.outCount = 0;
    }
    s.out[s.outCount++] = b;
  };
  uint32_t tPos = tt[origPtr] >> 8;
  int32_t rNToGo = 0, rTPos = 0;
  auto next_byte = [&]() -> uint8_t {
    const uint32_t e = tt[tPos];
    tPos = e >> 8;
    uint8_t b = uint8_t(e & 0xFF);
    if (randomised) {
      if (rNToGo == 0) {
        rNToGo = kRandomNumbers[rTPos];
        if (++rTPos == 512) rTPos = 0;
      }
      --rNToGo;
      if (rNToGo == 1) b ^= 1;
    }
    return b;
  };
  uint32_t produced = 0;
  int last = -1, same = 0;
  while (produced < nblock) {
    const uint8_t b = next_byte();
    ++produced;
    if (same == 4) {
      for (uint32_t k = 0; k < b; ++k) emit(uint8_t(last));
      same = 0;
      last = -1;
      continue;
    }
    emit(b);
    if (b == last) {
      ++same;
    } else {
      last = b;
      same = 1;
    }
  }
  crcReg = crc::bzip2_update(crcReg, s.out, s.outCount);
  fOutput->write(s.out, s.outCount);
  s.outCount = 0;
  const uint32_t blockCrc = ~crcReg;
  if (blockCrc != storedCrc)
    basic::fail<basic::digest_exception>("block digest mismatch, data is invalid");
  s.combined = ((s.combined << 1) | (s.combined >> 31)) ^ blockCrc;
  return true;
}

input::input(nio::input* source) : nio::transform_input<decompressor>(source) {
  set_engine(std::make_unique<decompressor>(source, &fPipe));
}

}  // namespace bzip2
