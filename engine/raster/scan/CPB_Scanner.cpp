#include "engine/raster/scan/CPB_Scanner.h"

#include "engine/raster/common/CPB_FixedPoint.h"
#include "engine/raster/common/CPB_Pixel16Layout.h"
#include "engine/raster/scan/CPB_FlatSpans.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

struct SharedTables {
  float reciprocals[2048];
  int32_t channelClamp[256];
  float steps[511];
  uint8_t identity[256];
  uint8_t inverted[256];
  SharedTables() {
    for (int32_t k = 0; k < 2048; ++k)
      reciprocals[k] = k == 1024 ? 0.0f : 1.0f / (static_cast<float>(k - 1024) / 32.0f);
    for (int32_t i = 0; i < 256; ++i) {
      channelClamp[i] = i < 2 ? 2 : i == 255 ? 254 : i;
      identity[i] = static_cast<uint8_t>(i);
      inverted[i] = static_cast<uint8_t>(255 - i);
    }
    for (int32_t i = -255; i <= 255; ++i)
      steps[i + 255] = static_cast<float>(i) / 256.0f;
  }
};

const SharedTables& tables() {
  static const SharedTables shared;
  return shared;
}

// The largest coordinates the fixed-point formats hold: y × 32 and x × 4096 inside int32.
constexpr float kMaxY = 6.7e7f;
constexpr float kMaxX = 5.2e5f;

}  // namespace

int32_t CPB_RoundToInt(float v) {
  return CPB_RoundEven(v);
}

int32_t CPB_PackPixel(int32_t depth, const float* colour) {
  auto channel = [](float v) -> uint32_t {
    const int32_t t = CPB_RoundEven(static_cast<double>(v * 65536.0f));
    const int32_t c = t >> 8;
    if (c >= 0 && c <= 255)
      return static_cast<uint32_t>(c);
    return t >= 0 ? 255u : 0u;
  };
  switch (depth) {
    case 8:
      return static_cast<int32_t>(channel(colour[0]));
    case 16: {
      const CPB_Pixel16Layout& layout = CPB_Layout16();
      return static_cast<int32_t>((channel(colour[1]) >> 3) << layout.greenShift |
                                  (channel(colour[0]) >> 3) << layout.redShift |
                                  (channel(colour[2]) >> 3));
    }
    case 32:
      return static_cast<int32_t>(channel(colour[0]) << 16 | channel(colour[1]) << 8 |
                                  channel(colour[2]));
    default:
      return 0;
  }
}

// ============================================================================================
// CPB_Scanner - construction, tables and settings
// ============================================================================================

CPB_Scanner::CPB_Scanner() {
  tables();
  alphaMap = InvertedAlphaMap();
}

CPB_Scanner::~CPB_Scanner() = default;

const float* CPB_Scanner::ReciprocalTable() {
  return tables().reciprocals;
}
const int32_t* CPB_Scanner::ChannelClampTable() {
  return tables().channelClamp;
}
const float* CPB_Scanner::StepTable() {
  return tables().steps + 255;
}
const uint8_t* CPB_Scanner::IdentityAlphaMap() {
  return tables().identity;
}
const uint8_t* CPB_Scanner::InvertedAlphaMap() {
  return tables().inverted;
}

void CPB_Scanner::SelectSpanRoutine() {
  if (hook != nullptr && hook(this) != 0)
    return;
  const uint32_t o = static_cast<uint32_t>(opacity);
  switch (target.depth) {
    case 8:
      spanRoutine = CPB_SelectFlatSpan8(o, renderFlags, depthBuffer);
      break;
    case 16:
      spanRoutine = CPB_SelectFlatSpan16(o, renderFlags, depthBuffer);
      break;
    case 32:
      spanRoutine = CPB_SelectFlatSpan32(o, renderFlags, depthBuffer);
      break;
    default:
      spanRoutine = &CPB_EmptySpan;
      break;
  }
}

void CPB_Scanner::SetBitmap(const CPB_PixelBuffer* buffer) {
  if (buffer == nullptr) {
    std::memset(&target, 0, sizeof target);
    return;
  }
  target = *buffer;
  clipLeft = clipLeft > 0 ? clipLeft : 0;
  clipRight = clipRight < target.width ? clipRight : target.width;
  clipTop = clipTop > 0 ? clipTop : 0;
  clipBottom = clipBottom < target.height ? clipBottom : target.height;
}

void CPB_Scanner::SetAlphaInverted(bool inverted) {
  alphaMap = inverted ? InvertedAlphaMap() : IdentityAlphaMap();
}

void CPB_Scanner::SetClipRect(CPB_Rect& rect) {
  rect.left = rect.left > 0 ? rect.left : 0;
  rect.right = rect.right < target.width ? rect.right : target.width;
  rect.top = rect.top > 0 ? rect.top : 0;
  rect.bottom = rect.bottom < target.height ? rect.bottom : target.height;
  clipLeft = rect.left;
  clipTop = rect.top;
  clipRight = rect.right;
  clipBottom = rect.bottom;
}

void CPB_Scanner::SetClip(const CPB_Rect* rect) {
  CPB_Rect r = rect != nullptr ? *rect : CPB_Rect{0, 0, target.width, target.height};
  SetClipRect(r);
}

void CPB_Scanner::GetClipRect(CPB_Rect& out) {
  out = CPB_Rect{clipLeft, clipTop, clipRight, clipBottom};
}

// ============================================================================================
// Edges, planes and the band walk
// ============================================================================================

uint32_t CPB_Scanner::SetupEdges(const float* points, const uint32_t* indices, uint32_t count) {
  topEdge = 0;
  if (count < 2 || count > static_cast<uint32_t>(kCPB_MaxEdges))
    return 0;
  // Every vertex is checked before any edge is stored: a refused polygon leaves nothing.
  for (uint32_t j = 0; j < count; ++j) {
    const float* v = points + static_cast<size_t>(indices[j]) * 3;
    if (!(std::fabs(v[0]) < kMaxX) || !(std::fabs(v[1]) < kMaxY))
      return 0;
  }
  const float* reciprocals = ReciprocalTable();
  const float* p = points + static_cast<size_t>(indices[count - 1]) * 3;
  int32_t yp = CPB_RoundEven(p[1] * 32.0f);
  bool allLeft = p[0] < static_cast<float>(clipLeft);
  bool allRight = p[0] > static_cast<float>(clipRight);
  uint32_t k = 0;
  for (uint32_t j = 0; j < count; ++j) {
    const float* v = points + static_cast<size_t>(indices[j]) * 3;
    const int32_t y = CPB_RoundEven(v[1] * 32.0f);
    allLeft = allLeft && v[0] < static_cast<float>(clipLeft);
    allRight = allRight && v[0] > static_cast<float>(clipRight);
    const float* upper;
    int32_t yu, firstRow, endRow;
    if (yp >= y) {
      upper = v;
      yu = y;
      firstRow = (y + 16) >> 5;
      endRow = (yp + 16) >> 5;
    } else {
      upper = p;
      yu = yp;
      firstRow = (yp + 16) >> 5;
      endRow = (y + 16) >> 5;
    }
    firstRow = firstRow > clipTop ? firstRow : clipTop;
    endRow = endRow < clipBottom ? endRow : clipBottom;
    if (firstRow < endRow) {
      edgeFirstRow[k] = firstRow;
      edgeEndRow[k] = endRow;
      if (firstRow < edgeFirstRow[topEdge])
        topEdge = static_cast<int32_t>(k);
      const int32_t dy = y - yp;
      const float r = dy + 1024 >= 0 && dy + 1024 <= 2047
                          ? reciprocals[dy + 1024]
                          : 1.0f / (static_cast<float>(dy) * 0.03125f);
      const float slope = (v[0] - p[0]) * r;
      const float d = static_cast<float>(firstRow * 32 - yu + 16) * 0.03125f;
      edgeSlope[k] = CPB_ToFixed(slope, 12);
      edgeX[k] = CPB_ToFixed(slope * d + upper[0], 12);
      ++k;
    }
    p = v;
    yp = y;
  }
  return allLeft || allRight ? 0 : k;
}

template <typename Span>
int32_t CPB_Scanner::Walk(uint32_t edgeCount, Span span) {
  const int32_t n = static_cast<int32_t>(edgeCount);
  if (n < 2 || n > kCPB_MaxEdges)
    return clipTop;
  // Rows never leave the target, whatever the owner wrote into the clip rectangle.
  const int32_t rowLimit = target.height;
  auto wrap = [n](int32_t i) { return i < 0 ? n - 1 : i >= n ? 0 : i; };
  int32_t a = topEdge, b = wrap(a + 1), step = 1;
  if (edgeFirstRow[b] != edgeFirstRow[a]) {
    b = wrap(a - 1);
    step = -1;
  }
  auto band = [&](int32_t first) {
    int32_t end = edgeEndRow[a] < edgeEndRow[b] ? edgeEndRow[a] : edgeEndRow[b];
    if (end > rowLimit)
      end = rowLimit;
    if (first < 0)
      first = 0;
    return span(static_cast<uint32_t>(a), static_cast<uint32_t>(b), first, end);
  };
  int32_t row = band(edgeFirstRow[a]);
  for (int32_t i = 0; i < n - 2; ++i) {
    if (edgeEndRow[a] < edgeEndRow[b])
      a = wrap(a - step);
    else
      b = wrap(b + step);
    row = band(row);
  }
  return row;
}

int32_t CPB_Scanner::Scan(uint32_t edgeCount) {
  return Walk(edgeCount, [this](uint32_t a, uint32_t b, int32_t first, int32_t end) {
    return DrawSpans(a, b, first, end);
  });
}

int32_t CPB_Scanner::ScanWithRoutine(uint32_t edgeCount) {
  CPB_SpanRoutine routine = spanRoutine != nullptr ? spanRoutine : &CPB_EmptySpan;
  return Walk(edgeCount, [this, routine](uint32_t a, uint32_t b, int32_t first, int32_t end) {
    return routine(this, a, b, first, end);
  });
}

int32_t CPB_Scanner::DrawSpans(uint32_t, uint32_t, int32_t, int32_t endRow) {
  return endRow;
}

void CPB_Scanner::SetupDepthPlane(const float* p0, const float* p1, const float* p2) {
  const float area = (p1[0] - p2[0]) * (p0[1] - p2[1]) - (p1[1] - p2[1]) * (p0[0] - p2[0]);
  const float inv = area == 0.0f ? 0.0f : static_cast<float>(1.0 / static_cast<double>(area));
  const float dzdx = ((p1[2] - p2[2]) * (p0[1] - p2[1]) - (p1[1] - p2[1]) * (p0[2] - p2[2])) * inv;
  const float dzdy = ((p1[0] - p2[0]) * (p0[2] - p2[2]) - (p1[2] - p2[2]) * (p0[0] - p2[0])) * inv;
  gradF[kCPB_DzDx] = dzdx;
  gradF[kCPB_DzDy] = dzdy;
  gradI[kCPB_DzDx] = CPB_ToFixed(dzdx, 27);
  gradI[kCPB_DzDy] = CPB_ToFixed(dzdy, 27);
  refX = CPB_RoundToInt(p0[0]);
  refY = CPB_RoundToInt(p0[1]);
  const float z = (static_cast<float>(refY) + 0.5f - p0[1]) * dzdy + p0[2] +
                  (static_cast<float>(refX) + 0.5f - p0[0]) * dzdx;
  refZ = CPB_ToFixed(z, 27);
}

void CPB_Scanner::FillPolygon(const float* points, const uint32_t* indices, uint32_t count,
                              int32_t value) {
  FillEdges(points, indices, count, SetupEdges(points, indices, count), value);
}

void CPB_Scanner::FillEdges(const float* points, const uint32_t* indices, uint32_t count,
                            uint32_t n, int32_t value) {
  if (n < 2)
    return;
  flatValue = value;
  // A two-point polygon repeats its last point: a flat plane.
  SetupDepthPlane(points + static_cast<size_t>(indices[0]) * 3,
                  points + static_cast<size_t>(indices[1]) * 3,
                  points + static_cast<size_t>(indices[count > 2 ? 2 : 1]) * 3);
  ScanWithRoutine(n);
}
