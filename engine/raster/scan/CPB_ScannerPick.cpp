#include "engine/raster/scan/CPB_ScannerPick.h"

#include "engine/raster/common/CPB_FixedPoint.h"
#include "engine/raster/scan/CPB_SpanFrame_p.h"

#include <cstring>

CPB_ScannerPick::CPB_ScannerPick() {
  hits.SetZeroFill(true);
  depthHits.SetZeroFill(true);
  rowSpans.SetZeroFill(true);
}

CPB_ScannerPick::~CPB_ScannerPick() = default;

void CPB_ScannerPick::SelectSpanRoutine() {
  if (hook != nullptr && hook(this) != 0)
    return;
  spanRoutine = pickMode == 0 ? &CPB_PickRowSpans
                : pickMode == 2 ? &CPB_PickDepthPairs
                                : &CPB_PickHits;
}

void CPB_ScannerPick::FillPolygon(const float* points, const uint32_t* indices, uint32_t count,
                                  int32_t value) {
  const uint32_t n = SetupEdges(points, indices, count);
  if (n >= 2) {
    FillEdges(points, indices, count, n, value);
    return;
  }
  if (pickMode != 1 || count == 0)
    return;
  const float* v = points + static_cast<size_t>(indices[0]) * 3;
  if (!(v[0] > -2.1e9f && v[0] < 2.1e9f && v[1] > -2.1e9f && v[1] < 2.1e9f))
    return;
  const int32_t x = CPB_RoundToInt(v[0]), y = CPB_RoundToInt(v[1]);
  if (x < clipLeft || x >= clipRight || y < clipTop || y >= clipBottom)
    return;
  const CPB_PickHit hit{pickId, CPB_ToFixed(v[2], 27), x, y, 0};
  (void)(allHits ? depthHits : hits).Append(hit);
}

int32_t CPB_PickRowSpans(CPB_Scanner* scanner, uint32_t a, uint32_t b, int32_t first, int32_t end) {
  auto* s = static_cast<CPB_ScannerPick*>(scanner);
  // The count only grows: rows recorded by earlier bands keep their intervals.
  if (end > s->rowSpans.Count() && !s->rowSpans.SetCount(end))
    return end;
  if (first >= end)
    return end;
  s->spanFirstRow = first < s->spanFirstRow ? first : s->spanFirstRow;
  s->spanEndRow = end > s->spanEndRow ? end : s->spanEndRow;
  return CPB_WalkBand<2048>(s, a, b, first, end, [s](int32_t y, int32_t xl, int32_t xr) {
    s->rowSpans[y] = CPB_RowSpan{xl, xr};
    return true;
  });
}

int32_t CPB_PickHits(CPB_Scanner* scanner, uint32_t a, uint32_t b, int32_t first, int32_t end) {
  auto* s = static_cast<CPB_ScannerPick*>(scanner);
  const int32_t width = s->target.width;
  const int32_t dzdx = s->gradI[kCPB_DzDx];
  return CPB_WalkBand<2048>(s, a, b, first, end, [&](int32_t y, int32_t xl, int32_t xr) {
    if (xl > xr)
      return true;
    int32_t z = CPB_PlaneAt(s, CPB_WrapAdd(s->refZ, s->zBias), dzdx, s->gradI[kCPB_DzDy], xl, y);
    if (!s->allHits) {
      (void)s->hits.Append(CPB_PickHit{s->pickId, z, xl, y, 0});
      return false;
    }
    if (s->depthBuffer == nullptr) {
      (void)s->depthHits.Append(CPB_PickHit{s->pickId, z, xl, y, 0});
      return false;
    }
    if (static_cast<uint32_t>(y) >= static_cast<uint32_t>(s->target.height))
      return true;
    int32_t* depths = s->depthBuffer + static_cast<intptr_t>(y) * width;
    for (int32_t x = xl; x < xr; ++x, z = CPB_WrapAdd(z, dzdx)) {
      if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(width) || depths[x] >= z)
        continue;
      depths[x] = z;
      (void)s->depthHits.Append(CPB_PickHit{s->pickId, z, x, y, 0});
    }
    return true;
  });
}

int32_t CPB_PickDepthPairs(CPB_Scanner* scanner, uint32_t a, uint32_t b, int32_t first,
                           int32_t end) {
  auto* s = static_cast<CPB_ScannerPick*>(scanner);
  const CPB_PixelBuffer* pairs = s->depthPairs;
  const int32_t dzdx = s->gradI[kCPB_DzDx];
  return CPB_WalkBand<2048>(s, a, b, first, end, [&](int32_t y, int32_t xl, int32_t xr) {
    if (pairs == nullptr || static_cast<uint32_t>(y) >= static_cast<uint32_t>(pairs->height))
      return true;
    if (xl < 0)
      xl = 0;
    if (xr > pairs->width)
      xr = pairs->width;
    int32_t z = CPB_PlaneAt(s, CPB_WrapAdd(s->refZ, s->zBias), dzdx, s->gradI[kCPB_DzDy], xl, y);
    uint8_t* row = pairs->topRow + static_cast<intptr_t>(y) * pairs->rowStep;
    for (int32_t x = xl; x < xr; ++x, z = CPB_WrapAdd(z, dzdx)) {
      int32_t pair[2];
      std::memcpy(pair, row + static_cast<intptr_t>(x) * 8, 8);
      if (pair[0] < z) {
        pair[1] = pair[0];
        pair[0] = z;
      } else if (pair[1] < z) {
        pair[1] = z;
      }
      std::memcpy(row + static_cast<intptr_t>(x) * 8, pair, 8);
    }
    return true;
  });
}
