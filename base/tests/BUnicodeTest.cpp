#include "base/BUnicode.h"

#include <catch2/catch.hpp>

#include <iconv.h>

#include <random>
#include <vector>

namespace {

struct Utf8Result {
  BConversionResult code;
  size_t consumed;
  std::vector<uint32_t> out;
};

Utf8Result utf8_to_32(std::vector<uint8_t> in, int32_t flags, size_t room = 16) {
  std::vector<uint32_t> out(room);
  const uint8_t* src = in.data();
  uint32_t* dst = out.data();
  const BConversionResult code =
      BConvertUTF8toUTF32(&src, in.data() + in.size(), &dst, out.data() + out.size(), flags);
  out.resize(static_cast<size_t>(dst - out.data()));
  return {code, static_cast<size_t>(src - in.data()), out};
}

// glibc's converter, which refuses every illegal sequence, as the oracle of legality.
bool iconv_accepts(const std::vector<uint8_t>& in) {
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  std::vector<char> out(in.size() * 4 + 8);
  char* src = reinterpret_cast<char*>(const_cast<uint8_t*>(in.data()));
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  return rc != static_cast<size_t>(-1) && srcLeft == 0;
}

}  // namespace

TEST_CASE("UTF-8 decoding: result codes and positions", "[base]") {
  auto euro = utf8_to_32({0xE2, 0x82, 0xAC}, kBStrictConversion);
  CHECK(euro.code == kBConversionOK);
  CHECK(euro.out == std::vector<uint32_t>{0x20AC});
  auto cut = utf8_to_32({0x41, 0xE2, 0x82}, kBStrictConversion);
  CHECK(cut.code == kBSourceExhausted);
  CHECK(cut.consumed == 1);  // left at 0xE2
  for (int32_t flags : {kBStrictConversion, kBLenientConversion}) {
    CHECK(utf8_to_32({0xED, 0xA0, 0x80}, flags).code == kBSourceIllegal);  // encoded surrogate
    CHECK(utf8_to_32({0xC0, 0x80}, flags).code == kBSourceIllegal);        // overlong zero
  }
  CHECK(utf8_to_32({0x41, 0x42}, kBStrictConversion, 1).code == kBTargetExhausted);

  uint16_t units[2];
  const uint8_t emoji[] = {0xF0, 0x9F, 0x98, 0x80};
  const uint8_t* src = emoji;
  uint16_t* dst = units;
  CHECK(BConvertUTF8toUTF16(&src, emoji + 4, &dst, units + 2, kBStrictConversion) == kBConversionOK);
  CHECK(units[0] == 0xD83D);
  CHECK(units[1] == 0xDE00);
  src = emoji;
  dst = units;
  CHECK(BConvertUTF8toUTF16(&src, emoji + 4, &dst, units + 1, kBStrictConversion) == kBTargetExhausted);
  CHECK(dst == units);
  CHECK(src == emoji);
}

TEST_CASE("UTF-16 and UTF-32 encoding rules", "[base]") {
  const uint16_t lone[] = {0xDC00};
  uint8_t bytes[8];
  const uint16_t* s16 = lone;
  uint8_t* d8 = bytes;
  CHECK(BConvertUTF16toUTF8(&s16, lone + 1, &d8, bytes + 8, kBStrictConversion) == kBSourceIllegal);
  CHECK(s16 == lone);
  s16 = lone;
  d8 = bytes;
  CHECK(BConvertUTF16toUTF8(&s16, lone + 1, &d8, bytes + 8, kBLenientConversion) == kBConversionOK);
  CHECK(std::vector<uint8_t>(bytes, d8) == std::vector<uint8_t>{0xED, 0xB0, 0x80});

  const uint16_t high[] = {0x41, 0xD83D};
  uint32_t cps[4];
  s16 = high;
  uint32_t* d32 = cps;
  CHECK(BConvertUTF16toUTF32(&s16, high + 2, &d32, cps + 4, kBStrictConversion) == kBSourceExhausted);
  CHECK(s16 == high + 1);

  for (int32_t flags : {kBStrictConversion, kBLenientConversion}) {
    const uint32_t big[] = {0x110000, 0x41};
    const uint32_t* s32 = big;
    d8 = bytes;
    CHECK(BConvertUTF32toUTF8(&s32, big + 2, &d8, bytes + 8, flags) == kBSourceIllegal);
    CHECK(std::vector<uint8_t>(bytes, d8) == std::vector<uint8_t>{0xEF, 0xBF, 0xBD, 0x41});
  }
  const uint32_t pair[] = {0x1F600};
  uint16_t out16[2];
  const uint32_t* s32 = pair;
  uint16_t* d16 = out16;
  CHECK(BConvertUTF32toUTF16(&s32, pair + 1, &d16, out16 + 1, kBStrictConversion) == kBTargetExhausted);
  CHECK(d16 == out16);
}

TEST_CASE("UTF-8 legality agrees with iconv on random sequences", "[base]") {
  std::mt19937 rng(12345);
  const uint8_t interesting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1,
                                 0xF4, 0xF5, 0xF8, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    std::vector<uint8_t> in(1 + rng() % 4);
    for (auto& b : in)
      b = interesting[rng() % sizeof interesting];
    if (in[0] == 0)
      in[0] = 0x41;
    const auto r = utf8_to_32(in, kBStrictConversion);
    CAPTURE(in);
    CHECK((r.code == kBConversionOK) == iconv_accepts(in));
  }
}
