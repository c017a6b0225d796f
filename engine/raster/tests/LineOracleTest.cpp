// The twelve line stepping routines compared byte for byte with a plain reference stepper
// written from the per-step rules (run-time switches for kind, axis and depth; each step's
// values computed directly instead of accumulated), over seeded random lines and states.
#include "engine/raster/2d/CPB_LineScanner.h"
#include "engine/raster/common/CPB_Pixel16Layout.h"

#include "RasterFixture.h"

#include <catch2/catch.hpp>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

enum Kind { k2d, kDepth, kShaded };

const int32_t kDither[16] = {0x08000, 0xB8000, 0x68000, 0xD8000, 0x98000, 0x28000,
                             0xF8000, 0x52000, 0xC8000, 0x78000, 0xA8000, 0x18000,
                             0x58000, 0xE8000, 0x38000, 0x88000};

struct Canvas {
  Target target;
  std::vector<int32_t> depths;
  Canvas(int32_t w, int32_t h, int32_t bits, uint32_t seed)
      : target(w, h, bits, true, bits == 16 ? 12 : 0), depths(static_cast<size_t>(w * h)) {
    std::mt19937 random(seed);
    for (uint8_t& b : target.bytes)
      b = static_cast<uint8_t>(random());
    for (int32_t& d : depths)
      d = static_cast<int32_t>(random() % (1u << 27));
  }
};

uint32_t blend32(uint32_t p, uint32_t s, uint32_t a) {
  const uint32_t hi = ((p >> 8) & 0x00FF00FF) * 256 + (((((s >> 8) & 0x00FF00FF) - ((p >> 8) & 0x00FF00FF)) * a) & 0xFFFFFF00);
  const uint32_t lo = (p & 0x00FF00FF) + ((((s & 0x00FF00FF) - (p & 0x00FF00FF)) * a) >> 8);
  return (hi & 0xFF00FF00) | (lo & 0x00FF00FF);
}

uint32_t blend16(uint32_t p, uint32_t s, int32_t a) {
  const uint32_t m = CPB_Layout16().redBlueMask;
  const int32_t gs = static_cast<int32_t>((s >> 5) & (~m >> 5)), gp = static_cast<int32_t>((p >> 5) & (~m >> 5));
  const int32_t g = gp + (((gs - gp) * a) >> 5);
  const int32_t rb = static_cast<int32_t>(p & m) + (((static_cast<int32_t>(s & m) - static_cast<int32_t>(p & m)) * a) >> 5);
  return ((static_cast<uint32_t>(g) << 5) & ~m & 0xFFFF) | (static_cast<uint32_t>(rb) & m);
}

// The reference stepper. Coordinates are (major, minor); pixel (x, y) swaps them when y-major.
struct Reference {
  const CPB_LineScanner& s;
  Canvas& canvas;
  Kind kind;
  bool yMajor;
  int32_t bits;

  uint8_t* At(int32_t x, int32_t y) const { return canvas.target.buffer.PixelAt(x, y); }
  uint32_t Read(int32_t x, int32_t y) const {
    uint32_t v = 0;
    std::memcpy(&v, At(x, y), bits / 8);
    return v;
  }
  void Write(int32_t x, int32_t y, uint32_t v) const { std::memcpy(At(x, y), &v, bits / 8); }
  uint32_t Pack16(uint32_t c) const {
    return ((c >> 19) & 31) << CPB_Layout16().redShift | ((c >> 11) & 31) << CPB_Layout16().greenShift | ((c >> 3) & 31);
  }
  uint32_t Flat() const { return bits == 16 ? Pack16(s.colour) : s.colour; }
  void Blend(int32_t x, int32_t y, uint32_t colour, int32_t coverage) const {
    const uint32_t p = Read(x, y);
    Write(x, y, bits == 16 ? blend16(p, colour, s.alphaTable5[coverage >> 3]) : blend32(p, colour, s.alphaTable[coverage]));
  }
  int32_t& Depth(int32_t x, int32_t y) const { return canvas.depths[y * canvas.target.buffer.width + x]; }

  // Shaded colour of step k at pixel (x, y), with the channels as they are at that step.
  uint32_t Shade(const int32_t* ch, int32_t x, int32_t y) const {
    if (bits == 32) {
      // The top eight bits of each channel, kept inside its range.
      auto byte = [](int32_t c) { return static_cast<uint32_t>(std::clamp(c, 0, 0x1FFFFFF)) >> 17; };
      return byte(ch[0]) << 16 | byte(ch[1]) << 8 | byte(ch[2]);
    }
    const int32_t d = kDither[(y & 3) * 4 + (x & 3)];
    auto five = [d](int32_t c) { return static_cast<uint32_t>(std::clamp((c + d) >> 20, 0, 31)); };
    return five(ch[0]) << CPB_Layout16().redShift | five(ch[1]) << CPB_Layout16().greenShift | five(ch[2]);
  }

  void Run(int32_t slope, int32_t sx, int32_t sy, int32_t end, int32_t dz, int32_t z0) const {
    const int32_t major0 = yMajor ? sy : sx, minor0 = yMajor ? sx : sy;
    const int32_t lo = yMajor ? s.clipTop : s.clipLeft, hi = yMajor ? s.clipBottom : s.clipRight;
    const int32_t mlo = yMajor ? s.clipLeft : s.clipTop, mhi = yMajor ? s.clipRight : s.clipBottom;
    auto X = [&](int32_t major, int32_t minor) { return yMajor ? minor : major; };
    auto Y = [&](int32_t major, int32_t minor) { return yMajor ? major : minor; };
    const int32_t offset = bits == 32 ? 600 : 0;
    if (kind == kDepth) {
      const int32_t col0 = major0 >> 16;
      auto pixel = [&](int32_t k, int32_t row, const int32_t* alpha) {
        const int32_t x = X(col0 + k, row), y = Y(col0 + k, row);
        const int32_t z = z0 + s.depthBias + offset + k * dz;
        if (z < Depth(x, y))
          return;
        Write(x, y, alpha ? (bits == 16 ? blend16(Read(x, y), Flat(), *alpha) : blend32(Read(x, y), Flat(), *alpha)) : Flat());
        if (s.depthWrite)
          Depth(x, y) = z;
      };
      auto table = [&](uint32_t index) { return bits == 16 ? s.alphaTable5[index >> 23] : s.alphaTable[index >> 20]; };
      if (!s.antialias) {
        for (int32_t k = 0; k <= (end - major0) >> 16; ++k)
          pixel(k, (minor0 + k * slope) >> 16, nullptr);
        return;
      }
      const int32_t edge = (major0 + 0x10000) & ~0xFFFF;
      const uint32_t f0 = static_cast<uint32_t>(edge - major0);
      const int32_t n = ((end & ~0xFFFF) - edge) >> 16;
      const int32_t lastK = n > 0 ? n + 1 : 1;
      for (int32_t k = 0; k <= lastK; ++k) {
        const int32_t m = minor0 + k * slope;
        const uint32_t fy = static_cast<uint32_t>(m) & 0xFFFF;
        int32_t up, down;
        if (k == 0) {
          up = table(((0x10000 - fy) >> 2) * (f0 >> 2));
          down = table((f0 >> 2) * (fy >> 2));
        } else if (k == lastK) {
          const uint32_t fx = static_cast<uint32_t>(end) & 0xFFFF;
          up = table((fx >> 2) * ((0x10000 - fy) >> 2));
          down = table((fx >> 2) * (fy >> 2));
        } else {
          up = bits == 16 ? s.alphaTable5[31 - (fy >> 11)] : s.alphaTable[255 - (fy >> 8)];
          down = bits == 16 ? s.alphaTable5[fy >> 11] : s.alphaTable[fy >> 8];
        }
        pixel(k, m >> 16, &up);
        pixel(k, (m >> 16) + 1, &down);
      }
      return;
    }
    const int32_t first = major0 >> 16, last = (end + 0x10000) >> 16;
    const int32_t begin = std::max(first, lo), stop = std::min(last, hi);
    for (int32_t i = begin; i < stop; ++i) {
      const int32_t k = i - begin;
      int32_t ch[3];
      for (int32_t c = 0; c < 3; ++c)
        ch[c] = s.channel[c] + k * s.channelStep[c];
      const int32_t z = s.depthAccumulator + k * s.depthStep + offset;
      const bool shaded = kind == kShaded;
      if (!s.antialias) {
        const int32_t row = (minor0 + (first < lo ? (lo - first) * slope : 0) + k * slope) >> 16;
        if (row < mlo || row >= mhi)
          continue;
        const int32_t x = X(i, row), y = Y(i, row);
        if (!shaded) {
          if (s.opacity >= 255)
            Write(x, y, Flat());
          else
            Write(x, y, bits == 16 ? blend16(Read(x, y), Flat(), s.alphaTable5[s.opacity >> 3]) : blend32(Read(x, y), Flat(), s.alphaTable[s.opacity]));
        } else if (!s.depthBuffer || z >= Depth(x, y)) {
          Write(x, y, Shade(ch, x, y));
          if (s.depthBuffer && s.depthWrite)
            Depth(x, y) = z;
        }
        continue;
      }
      const int32_t e = s.aaMinorStart + k * slope, w = s.aaHalfWidth;
      const int32_t t1 = e - w - (slope >> 2), t2 = t1 - (slope >> 1);
      const int32_t b1 = e + w - (slope >> 2), b2 = b1 - (slope >> 1);
      auto up = [](int32_t v) { return (((v + 0x10000) & ~0xFFFF) - v) >> 9; };
      auto down = [](int32_t v) { return (v - (v & ~0xFFFF)) >> 9; };
      const bool positive = (slope >> 1) > 0;
      const int32_t L = (positive ? t2 : t1) >> 16, K = (positive ? b1 : b2) >> 16;
      int32_t cL = up(positive ? t2 : t1), cK = down(positive ? b1 : b2), cM = 0;
      const bool middle = K != L + 1;
      if (!middle) {
        cL += up(positive ? t1 : t2);
        cK += down(positive ? b2 : b1);
      } else {
        cM = std::min((positive ? b2 - t1 : b1 - t2) >> 8, 256);
      }
      auto scale = [&](int32_t f) {
        cL = (cL * f) >> 8;
        cM = (cM * f) >> 8;
        cK = (cK * f) >> 8;
      };
      if (i == first)
        scale((((major0 + 0x10000) & ~0xFFFF) - major0) >> 8);
      if (i == last - 1)
        scale((end & 0xFFFF) >> 8);
      if (shaded && i == last - 1)
        for (int32_t& c : ch)
          c = std::clamp(c, 0, 0x1FFFFFF);
      const int32_t M = (L + K) >> 1;
      const uint32_t colour = shaded ? Shade(ch, X(i, middle ? M : K), Y(i, middle ? M : K)) : Flat();
      auto put = [&](int32_t row, int32_t c) {
        if (row < mlo || row >= mhi)
          return;
        const int32_t x = X(i, row), y = Y(i, row);
        if (shaded && s.depthBuffer && z < Depth(x, y))
          return;
        Blend(x, y, colour, c);
      };
      put(L, cL);
      if (middle && cM != 0)
        put(M, cM);
      put(K, cK);
    }
  }
};

}  // namespace

TEST_CASE("Every line stepping routine matches the reference stepper", "[raster][line]") {
  std::mt19937 random(123);
  using Step = void (CPB_LineScanner::*)(int32_t, int32_t, int32_t, int32_t);
  using DepthStep = void (CPB_LineScanner::*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  const Step plain[2][2][2] = {
      {{&CPB_LineScanner::StepLine2dX16, &CPB_LineScanner::StepLine2dX32},
       {&CPB_LineScanner::StepLine2dY16, &CPB_LineScanner::StepLine2dY32}},
      {{&CPB_LineScanner::StepLineShadedX16, &CPB_LineScanner::StepLineShadedX32},
       {&CPB_LineScanner::StepLineShadedY16, &CPB_LineScanner::StepLineShadedY32}}};
  const DepthStep depth[2][2] = {
      {&CPB_LineScanner::StepLineDepthX16, &CPB_LineScanner::StepLineDepthX32},
      {&CPB_LineScanner::StepLineDepthY16, &CPB_LineScanner::StepLineDepthY32}};
  int32_t routines = 0, drawn = 0, trials = 0;
  for (const Kind kind : {k2d, kDepth, kShaded})
    for (const bool yMajor : {false, true})
      for (const int32_t bits : {16, 32}) {
        ++routines;
        for (int32_t trial = 0; trial < 60; ++trial) {
          const uint32_t seed = static_cast<uint32_t>(random());
          Canvas mine(48, 48, bits, seed), theirs(48, 48, bits, seed);
          CPB_Set16BitLayoutForFormat(12);
          CPB_LineScanner s;
          s.target = &mine.target.buffer;
          s.antialias = static_cast<uint8_t>(trial & 1);
          s.SetOpacity(trial % 3 == 0 ? 256 : static_cast<int32_t>(random() % 256));
          s.SetColorRGB(static_cast<uint32_t>(random()));
          s.depthWrite = static_cast<uint8_t>((trial >> 1) & 1);
          s.depthBias = static_cast<int32_t>(random() % 1000);
          s.clipLeft = static_cast<int32_t>(random() % 6);
          s.clipTop = static_cast<int32_t>(random() % 6);
          s.clipRight = 48 - static_cast<int32_t>(random() % 6);
          s.clipBottom = 48 - static_cast<int32_t>(random() % 6);
          s.depthBuffer = kind != k2d && (trial % 4 != 3 || kind == kDepth) ? mine.depths.data() : nullptr;
          // A line along the major axis from a to b, slope within ±1, inside [2, 44] across.
          const int32_t a = (2 << 16) + static_cast<int32_t>(random() % (40 << 16));
          const int32_t b = std::min(a + static_cast<int32_t>(random() % (30 << 16)), 44 << 16);
          const int32_t slope = static_cast<int32_t>(random() % 0x20000) - 0x10000;
          const int32_t steps = ((b - a) >> 16) + 2;
          const int32_t lowMinor = (2 << 16) + std::max(0, -slope * steps);
          const int32_t highMinor = (44 << 16) - std::max(0, slope * steps);
          const int32_t minor = lowMinor + static_cast<int32_t>(random() % static_cast<uint32_t>(std::max(1, highMinor - lowMinor)));
          const int32_t sx = yMajor ? minor : a, sy = yMajor ? a : minor;
          s.aaHalfWidth = 0x8000 + static_cast<int32_t>(random() % 0x3000);
          s.aaMinorStart = minor + static_cast<int32_t>((int64_t{((a >> 16) + 1) << 16} - a) * slope >> 16);
          for (int32_t c = 0; c < 3; ++c) {
            s.channel[c] = static_cast<int32_t>(random() % 0x2000000);
            s.channelStep[c] = static_cast<int32_t>(random() % 0x100000) - 0x80000;
          }
          s.depthAccumulator = static_cast<int32_t>(random() % (1u << 27));
          s.depthStep = static_cast<int32_t>(random() % 0x100000) - 0x80000;
          const int32_t dz = s.depthStep, z0 = s.depthAccumulator;

          CPB_LineScanner copy = s;
          copy.depthBuffer = s.depthBuffer ? theirs.depths.data() : nullptr;
          copy.target = &theirs.target.buffer;
          if (kind == kDepth)
            (s.*depth[yMajor][bits == 32])(slope, sx, sy, b, dz, z0);
          else
            (s.*plain[kind == kShaded][yMajor][bits == 32])(slope, sx, sy, b);
          Reference{copy, theirs, kind, yMajor, bits}.Run(slope, sx, sy, b, dz, z0);
          INFO("kind " << kind << " y-major " << yMajor << " bits " << bits << " trial " << trial);
          CHECK(mine.target.bytes == theirs.target.bytes);
          CHECK(mine.depths == theirs.depths);
          const Canvas untouched(48, 48, bits, seed);
          ++trials;
          drawn += mine.target.bytes != untouched.target.bytes;
        }
      }
  CHECK(routines == 12);
  CHECK(drawn * 10 > trials * 8);
}
