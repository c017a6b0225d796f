// CPB_LineScanner - the twelve stepping routines, one template per kind (2D, depth, shaded) over
// the major axis and the pixel depth. A y-major routine is the x-major one with x and y
// exchanged, so each template works in (major, minor) coordinates and maps them to (x, y) only
// where it touches a pixel.
#include "engine/raster/2d/CPB_LineScanner.h"

#include "engine/raster/2d/CPB_PixelBlend.h"
#include "engine/raster/common/CPB_FixedPoint.h"
#include "engine/raster/common/CPB_PixelBuffer.h"

#include <cstring>

namespace {

// The pixel format of a target depth: reading, writing and the blend by a table alpha.
template <int Bits>
struct PixelOps;

template <>
struct PixelOps<16> {
  static uint32_t Read(const uint8_t* at) {
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
  }
  static void Write(uint8_t* at, uint32_t v) {
    const uint16_t p = static_cast<uint16_t>(v);
    std::memcpy(at, &p, 2);
  }
  static uint32_t Colour(uint32_t colour) { return CPB_LineScanner::Pack16(colour); }
  // a from the 5-bit table, indexed by coverage / 8.
  static uint32_t Alpha(const CPB_LineScanner& s, int32_t coverage) {
    return s.alphaTable5[coverage >> 3];
  }
  static uint32_t Blend(uint32_t p, uint32_t colour, uint32_t a) { return CPB_Lerp16(p, colour, a); }
  static constexpr int32_t kDepthOffset = 0;
};

template <>
struct PixelOps<32> {
  static uint32_t Read(const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
  }
  static void Write(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }
  static uint32_t Colour(uint32_t colour) { return colour; }
  static uint32_t Alpha(const CPB_LineScanner& s, int32_t coverage) {
    return s.alphaTable[coverage];
  }
  static uint32_t Blend(uint32_t p, uint32_t colour, uint32_t a) { return CPB_Lerp32(p, colour, a); }
  static constexpr int32_t kDepthOffset = 600;
};

// The clip rectangle in (major, minor) terms, kept inside the target so that a clip rectangle
// larger than the target never takes a pixel outside it.
template <bool YMajor>
struct Frame {
  const CPB_PixelBuffer& target;
  int32_t majorLo, majorHi, minorLo, minorHi;

  Frame(const CPB_LineScanner& s)
      : target(*s.target),
        majorLo(YMajor ? s.clipTop : s.clipLeft),
        majorHi(YMajor ? s.clipBottom : s.clipRight),
        minorLo(YMajor ? s.clipLeft : s.clipTop),
        minorHi(YMajor ? s.clipRight : s.clipBottom) {
    const int32_t majorSize = YMajor ? target.height : target.width;
    const int32_t minorSize = YMajor ? target.width : target.height;
    majorLo = majorLo < 0 ? 0 : majorLo;
    minorLo = minorLo < 0 ? 0 : minorLo;
    majorHi = majorHi > majorSize ? majorSize : majorHi;
    minorHi = minorHi > minorSize ? minorSize : minorHi;
  }
  static int32_t X(int32_t major, int32_t minor) { return YMajor ? minor : major; }
  static int32_t Y(int32_t major, int32_t minor) { return YMajor ? major : minor; }
  bool Inside(int32_t minor) const {
    return static_cast<uint32_t>(minor - minorLo) < static_cast<uint32_t>(minorHi - minorLo);
  }
  uint8_t* At(int32_t major, int32_t minor) const {
    return target.PixelAt(X(major, minor), Y(major, minor));
  }
  intptr_t DepthIndex(int32_t major, int32_t minor) const {
    return static_cast<intptr_t>(Y(major, minor)) * target.width + X(major, minor);
  }
};

// The rows one step of a three-row line covers and their coverages (0..256).
struct StepRows {
  int32_t rowL, rowM, rowK;
  int32_t coverL, coverM, coverK;
  bool middle;
};

int32_t cover_up(int32_t v) {
  return CPB_WrapAdd(static_cast<int32_t>(static_cast<uint32_t>(CPB_WrapAdd(v, 0x10000)) & ~0xFFFFu),
                     -v) >> 9;
}
int32_t cover_down(int32_t v) {
  return (v - static_cast<int32_t>(static_cast<uint32_t>(v) & ~0xFFFFu)) >> 9;
}

// e: the minor coordinate at the end of the step; w: the half-width; the cross-section is
// sampled at a quarter and three quarters of the step.
StepRows three_rows(int32_t e, int32_t w, int32_t slope) {
  const int32_t t1 = e - w - (slope >> 2);
  const int32_t t2 = t1 - (slope >> 1);
  const int32_t b1 = e + w - (slope >> 2);
  const int32_t b2 = b1 - (slope >> 1);
  StepRows rows{};
  int32_t outerTop, innerTop, innerBottom, outerBottom;
  if ((slope >> 1) > 0) {
    outerTop = t2, innerTop = t1, innerBottom = b2, outerBottom = b1;
  } else {
    outerTop = t1, innerTop = t2, innerBottom = b1, outerBottom = b2;
  }
  rows.rowL = outerTop >> 16;
  rows.coverL = cover_up(outerTop);
  rows.rowK = outerBottom >> 16;
  rows.coverK = cover_down(outerBottom);
  if (rows.rowK == rows.rowL + 1) {
    rows.coverL += cover_up(innerTop);
    rows.coverK += cover_down(innerBottom);
    rows.middle = false;
  } else {
    rows.rowM = (rows.rowL + rows.rowK) >> 1;
    const int32_t m = (innerBottom - innerTop) >> 8;
    rows.coverM = m < 256 ? m : 256;
    rows.middle = true;
  }
  return rows;
}

// Scales the coverages of the first and last steps by the part of the column the line covers.
void scale_ends(StepRows* rows, int32_t i, int32_t first, int32_t last, int32_t startMajor,
                int32_t endMajor) {
  auto scale = [rows](int32_t f) {
    rows->coverL = (rows->coverL * f) >> 8;
    rows->coverM = (rows->coverM * f) >> 8;
    rows->coverK = (rows->coverK * f) >> 8;
  };
  if (i == first)
    scale(CPB_WrapAdd(static_cast<int32_t>(static_cast<uint32_t>(CPB_WrapAdd(startMajor, 0x10000)) &
                                           ~0xFFFFu),
                      -startMajor) >>
          8);
  if (i == last - 1)
    scale((endMajor & 0xFFFF) >> 8);
}

// The steps a 2D or shaded line walks: [begin, stop) within the clip, first and last of the line.
struct StepRange {
  int32_t first, last, begin, stop;
};

template <bool YMajor>
StepRange step_range(const Frame<YMajor>& frame, int32_t startMajor, int32_t endMajor) {
  StepRange r;
  r.first = startMajor >> 16;
  r.last = CPB_WrapAdd(endMajor, 0x10000) >> 16;
  r.begin = r.first > frame.majorLo ? r.first : frame.majorLo;
  r.stop = r.last < frame.majorHi ? r.last : frame.majorHi;
  return r;
}

// ---- 2D lines --------------------------------------------------------------------------------

template <int Bits, bool YMajor>
void step_2d(CPB_LineScanner& s, int32_t slope, int32_t x, int32_t y, int32_t endMajor) {
  using Px = PixelOps<Bits>;
  const Frame<YMajor> frame(s);
  const int32_t startMajor = YMajor ? y : x, startMinor = YMajor ? x : y;
  const StepRange range = step_range(frame, startMajor, endMajor);
  if (range.begin >= range.stop)
    return;
  const uint32_t colour = Px::Colour(s.colour);
  auto blend = [&](int32_t major, int32_t minor, int32_t coverage) {
    if (!frame.Inside(minor))
      return;
    if (s.plotCallback != nullptr) {
      s.plotCallback(frame.X(major, minor), frame.Y(major, minor), s.alphaTable[coverage],
                     s.plotData);
      return;
    }
    uint8_t* at = frame.At(major, minor);
    Px::Write(at, Px::Blend(Px::Read(at), colour, Px::Alpha(s, coverage)));
  };

  if (!s.antialias) {
    int32_t minor = startMinor;
    if (range.first < frame.majorLo)
      minor = CPB_WrapAdd(minor, CPB_WrapMul(frame.majorLo - range.first, slope));
    const int32_t alpha = s.opacity >= 255 ? s.alphaTable[255] : s.alphaTable[s.opacity];
    for (int32_t i = range.begin; i < range.stop; ++i, minor = CPB_WrapAdd(minor, slope)) {
      const int32_t row = minor >> 16;
      if (s.plotCallback != nullptr) {
        s.plotCallback(frame.X(i, row), frame.Y(i, row), static_cast<uint8_t>(alpha), s.plotData);
        continue;
      }
      if (!frame.Inside(row))
        continue;
      uint8_t* at = frame.At(i, row);
      if (s.opacity >= 255)
        Px::Write(at, colour);
      else
        Px::Write(at, Px::Blend(Px::Read(at), colour,
                                Bits == 16 ? s.alphaTable5[s.opacity >> 3] : s.alphaTable[s.opacity]));
    }
    return;
  }

  int32_t e = s.aaMinorStart;
  for (int32_t i = range.begin; i < range.stop; ++i, e = CPB_WrapAdd(e, slope)) {
    StepRows rows = three_rows(e, s.aaHalfWidth, slope);
    scale_ends(&rows, i, range.first, range.last, startMajor, endMajor);
    blend(i, rows.rowL, rows.coverL);
    if (rows.middle && rows.coverM != 0)
      blend(i, rows.rowM, rows.coverM);
    blend(i, rows.rowK, rows.coverK);
  }
}

// ---- Depth-tested flat lines -----------------------------------------------------------------

template <int Bits, bool YMajor>
void step_depth(CPB_LineScanner& s, int32_t slope, int32_t x, int32_t y, int32_t endMajor,
                int32_t depthStep, int32_t startDepth) {
  using Px = PixelOps<Bits>;
  const CPB_PixelBuffer& target = *s.target;
  const int32_t startMajor = YMajor ? y : x;
  int32_t minor = YMajor ? x : y;
  int32_t depth = CPB_WrapAdd(CPB_WrapAdd(startDepth, s.depthBias), Px::kDepthOffset);
  int32_t row = minor >> 16;
  int32_t column = startMajor >> 16;
  const int32_t rowMove = slope < 0 ? -1 : 1;
  const uint32_t colour = Px::Colour(s.colour);
  const int32_t majorSize = YMajor ? target.height : target.width;
  const int32_t minorSize = YMajor ? target.width : target.height;
  // The line was clipped to an inner rectangle; this only keeps a rounding drift of the fast
  // reciprocal from ever reaching outside the target.
  auto in_target = [&](int32_t major, int32_t minor2) {
    return static_cast<uint32_t>(major) < static_cast<uint32_t>(majorSize) &&
           static_cast<uint32_t>(minor2) < static_cast<uint32_t>(minorSize);
  };
  auto pixel = [&](int32_t major, int32_t minor2, const uint32_t* alpha) {
    if (!in_target(major, minor2))
      return;
    const int32_t px = YMajor ? minor2 : major, py = YMajor ? major : minor2;
    int32_t& stored = s.depthBuffer[static_cast<intptr_t>(py) * target.width + px];
    if (depth < stored)
      return;
    uint8_t* at = target.PixelAt(px, py);
    Px::Write(at, alpha == nullptr ? colour : Px::Blend(Px::Read(at), colour, *alpha));
    if (s.depthWrite)
      stored = depth;
  };
  auto follow = [&] {
    if ((minor >> 16) != row)
      row += rowMove;
  };
  auto advance = [&] {
    ++column;
    minor = CPB_WrapAdd(minor, slope);
    depth = CPB_WrapAdd(depth, depthStep);
  };
  auto table = [&](uint32_t index) -> uint32_t {
    return Bits == 16 ? s.alphaTable5[index >> 23] : s.alphaTable[index >> 20];
  };
  auto pair = [&](uint32_t upper, uint32_t lower) {
    pixel(column, row, &upper);
    pixel(column, row + 1, &lower);
  };

  if (!s.antialias) {
    const int32_t count = (CPB_WrapAdd(endMajor, -startMajor) >> 16) + 1;
    for (int32_t k = 0; k < count; ++k) {
      follow();
      pixel(column, row, nullptr);
      advance();
    }
    return;
  }

  const int32_t firstEdge =
      static_cast<int32_t>(static_cast<uint32_t>(CPB_WrapAdd(startMajor, 0x10000)) & ~0xFFFFu);
  const uint32_t f0 = static_cast<uint32_t>(CPB_WrapAdd(firstEdge, -startMajor));
  uint32_t fy = static_cast<uint32_t>(minor) & 0xFFFFu;
  pair(table(((0x10000u - fy) >> 2) * (f0 >> 2)), table((f0 >> 2) * (fy >> 2)));
  advance();
  const int32_t interior =
      CPB_WrapAdd(static_cast<int32_t>(static_cast<uint32_t>(endMajor) & ~0xFFFFu), -firstEdge) >> 16;
  for (int32_t k = 0; k < interior; ++k) {
    follow();
    fy = static_cast<uint32_t>(minor) & 0xFFFFu;
    if (Bits == 16)
      pair(s.alphaTable5[31 - (fy >> 11)], s.alphaTable5[fy >> 11]);
    else
      pair(s.alphaTable[255 - (fy >> 8)], s.alphaTable[fy >> 8]);
    advance();
  }
  follow();
  const uint32_t fx = static_cast<uint32_t>(endMajor) & 0xFFFFu;
  fy = static_cast<uint32_t>(minor) & 0xFFFFu;
  pair(table((fx >> 2) * ((0x10000u - fy) >> 2)), table((fx >> 2) * (fy >> 2)));
}

// ---- Shaded and textured lines ---------------------------------------------------------------

template <int Bits, bool YMajor>
void step_shaded(CPB_LineScanner& s, int32_t slope, int32_t x, int32_t y, int32_t endMajor) {
  using Px = PixelOps<Bits>;
  const Frame<YMajor> frame(s);
  const int32_t startMajor = YMajor ? y : x, startMinor = YMajor ? x : y;
  const StepRange range = step_range(frame, startMajor, endMajor);
  if (range.begin >= range.stop)
    return;
  const bool textured = s.texture != nullptr && s.texture->depth == 32;
  const uint32_t* texels =
      textured ? reinterpret_cast<const uint32_t*>(s.texture->topRow) : nullptr;
  const int32_t texelsPerRow = textured ? s.texture->rowStep / 4 : 0;
  int32_t* const depths = s.depthBuffer;

  auto colour_at = [&](int32_t px, int32_t py) -> uint32_t {
    if (textured) {
      const uint32_t t = CPB_LineScanner::FetchTexel32(texels, texelsPerRow, s.channel[0],
                                                       s.channel[1], s.uMask, s.vMask);
      return Bits == 16 ? CPB_LineScanner::Pack16(t) : t;
    }
    if (Bits == 16)
      return CPB_LineScanner::PackDithered16(px, py, s.channel[0], s.channel[1], s.channel[2], 20);
    // A channel stepped outside 0 .. 0x1FFFFFF would spill into its neighbours: it stays at
    // the end of its range.
    auto in_range = [](int32_t c) {
      return static_cast<uint32_t>(c < 0 ? 0 : c > 0x1FFFFFF ? 0x1FFFFFF : c);
    };
    const uint32_t red = in_range(s.channel[0]) >> 1;
    const uint32_t green = in_range(s.channel[1]) >> 9;
    const uint32_t blue = in_range(s.channel[2]) >> 17;
    return blue | (((red & ~0xFF00u) | green) & ~0xFFu);
  };
  auto advance = [&] {
    for (int32_t c = 0; c < 3; ++c)
      s.channel[c] = CPB_WrapAdd(s.channel[c], s.channelStep[c]);
    s.depthAccumulator = CPB_WrapAdd(s.depthAccumulator, s.depthStep);
  };
  auto passes = [&](int32_t major, int32_t minor, int32_t depth) {
    return depths == nullptr || depth >= depths[frame.DepthIndex(major, minor)];
  };

  if (!s.antialias) {
    int32_t minor = startMinor;
    if (range.first < frame.majorLo)
      minor = CPB_WrapAdd(minor, CPB_WrapMul(frame.majorLo - range.first, slope));
    for (int32_t i = range.begin; i < range.stop; ++i, minor = CPB_WrapAdd(minor, slope)) {
      const int32_t row = minor >> 16;
      const int32_t depth = CPB_WrapAdd(s.depthAccumulator, Px::kDepthOffset);
      if (frame.Inside(row) && passes(i, row, depth)) {
        const int32_t px = frame.X(i, row), py = frame.Y(i, row);
        if (s.plotCallback != nullptr)
          s.plotCallback(px, py, s.alphaTable[255], s.plotData);
        else
          Px::Write(frame.At(i, row), colour_at(px, py));
        if (depths != nullptr && s.depthWrite)
          depths[frame.DepthIndex(i, row)] = depth;
      }
      advance();
    }
    return;
  }

  int32_t e = s.aaMinorStart;
  for (int32_t i = range.begin; i < range.stop; ++i, e = CPB_WrapAdd(e, slope)) {
    StepRows rows = three_rows(e, s.aaHalfWidth, slope);
    scale_ends(&rows, i, range.first, range.last, startMajor, endMajor);
    if (i == range.last - 1 && !textured)
      for (int32_t c = 0; c < 3; ++c)
        s.channel[c] = s.channel[c] < 0 ? 0 : s.channel[c] > 0x1FFFFFF ? 0x1FFFFFF : s.channel[c];
    const int32_t ditherRow = rows.middle ? rows.rowM : rows.rowK;
    const uint32_t colour = colour_at(frame.X(i, ditherRow), frame.Y(i, ditherRow));
    const int32_t depth = CPB_WrapAdd(s.depthAccumulator, Px::kDepthOffset);
    auto put = [&](int32_t row, int32_t coverage) {
      if (!frame.Inside(row))
        return;
      if (depths != nullptr) {
        if (!passes(i, row, depth))
          return;
      } else if (s.plotCallback != nullptr) {
        s.plotCallback(frame.X(i, row), frame.Y(i, row), s.alphaTable[coverage], s.plotData);
        return;
      }
      uint8_t* at = frame.At(i, row);
      Px::Write(at, Px::Blend(Px::Read(at), colour, Px::Alpha(s, coverage)));
    };
    put(rows.rowL, rows.coverL);
    if (rows.middle && rows.coverM != 0)
      put(rows.rowM, rows.coverM);
    put(rows.rowK, rows.coverK);
    advance();
  }
}

}  // namespace

void CPB_LineScanner::StepLine2dX16(int32_t slope, int32_t x, int32_t y, int32_t end) {
  step_2d<16, false>(*this, slope, x, y, end);
}
void CPB_LineScanner::StepLine2dX32(int32_t slope, int32_t x, int32_t y, int32_t end) {
  step_2d<32, false>(*this, slope, x, y, end);
}
void CPB_LineScanner::StepLine2dY16(int32_t slope, int32_t x, int32_t y, int32_t end) {
  step_2d<16, true>(*this, slope, x, y, end);
}
void CPB_LineScanner::StepLine2dY32(int32_t slope, int32_t x, int32_t y, int32_t end) {
  step_2d<32, true>(*this, slope, x, y, end);
}
void CPB_LineScanner::StepLineDepthX16(int32_t slope, int32_t x, int32_t y, int32_t end,
                                       int32_t dz, int32_t z) {
  step_depth<16, false>(*this, slope, x, y, end, dz, z);
}
void CPB_LineScanner::StepLineDepthX32(int32_t slope, int32_t x, int32_t y, int32_t end,
                                       int32_t dz, int32_t z) {
  step_depth<32, false>(*this, slope, x, y, end, dz, z);
}
void CPB_LineScanner::StepLineDepthY16(int32_t slope, int32_t x, int32_t y, int32_t end,
                                       int32_t dz, int32_t z) {
  step_depth<16, true>(*this, slope, x, y, end, dz, z);
}
void CPB_LineScanner::StepLineDepthY32(int32_t slope, int32_t x, int32_t y, int32_t end,
                                       int32_t dz, int32_t z) {
  step_depth<32, true>(*this, slope, x, y, end, dz, z);
}
void CPB_LineScanner::StepLineShadedX16(int32_t slope, int32_t x, int32_t y, int32_t end) {
  step_shaded<16, false>(*this, slope, x, y, end);
}
void CPB_LineScanner::StepLineShadedX32(int32_t slope, int32_t x, int32_t y, int32_t end) {
  step_shaded<32, false>(*this, slope, x, y, end);
}
void CPB_LineScanner::StepLineShadedY16(int32_t slope, int32_t x, int32_t y, int32_t end) {
  step_shaded<16, true>(*this, slope, x, y, end);
}
void CPB_LineScanner::StepLineShadedY32(int32_t slope, int32_t x, int32_t y, int32_t end) {
  step_shaded<32, true>(*this, slope, x, y, end);
}
