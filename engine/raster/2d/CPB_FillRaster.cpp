#include "engine/raster/2d/CPB_FillRaster.h"

#include "engine/raster/common/CPB_FixedPoint.h"

#include "base/CPB_Memory.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

constexpr float kClampX = 24000.0f;                      // pixels
constexpr float kMaxCoordinate = 1e9f;                   // beyond: the polygon is refused
constexpr int32_t kMaxRows = 1 << 27;                    // sub-rows of a target
constexpr double kMaxSlope = 1099511627776.0 / 65536.0;  // keeps 16.16 steps within 2^40

// The sub-row of a y: floor(y + 0.5), through 16.16 rounding near the origin.
int32_t row_of(float y) {
  const float t = y + 0.5f;
  if (std::fabs(t) < 24000.0f)
    return CPB_ToFixed(t, 16) >> 16;
  const float limited = t > 1e9f ? 1e9f : t < -1e9f ? -1e9f : t;
  return static_cast<int32_t>(limited);
}

int32_t clamp32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

}  // namespace

CPB_FillRaster::CPB_FillRaster() {
  for (auto* a : {&next, &bucketHead, &bucketStamp, &firstRow, &endRow, &winding, &active})
    a->SetZeroFill(true);
  x.SetZeroFill(true);
  dx.SetZeroFill(true);
  SetOpacity(256);
}

CPB_FillRaster::~CPB_FillRaster() {
  CPB_MemFree(saved);
}

void CPB_FillRaster::SetOpacity(int32_t a) {
  a = a < 0 ? 256 : a > 256 ? 256 : a;
  if (a == opacity)
    return;
  opacity = a;
  coverage.SetOpacity(a);
}

bool CPB_FillRaster::Reserve(int32_t edges, int32_t rows) {
  edgeCapacity = 0;
  const int32_t perEdge = edges > 3 ? edges : 3;
  if (rows < 0 || !bucketHead.SetCount(rows) || !bucketStamp.SetCount(rows))
    return false;
  for (auto* a : {&next, &firstRow, &endRow, &winding})
    if (!a->SetCount(perEdge))
      return false;
  if (!x.SetCount(perEdge) || !dx.SetCount(perEdge))
    return false;
  generation = 0;
  edgeCapacity = perEdge;
  rowCapacity = rows;
  for (int32_t r = 0; r < rows; ++r)
    bucketHead[r] = -1;
  return true;
}

bool CPB_FillRaster::GrowEdges() {
  if (edgeCapacity > INT32_MAX / 2)
    return false;
  const int32_t grown = edgeCapacity * 2;
  for (auto* a : {&next, &firstRow, &endRow, &winding})
    if (!a->SetCount(grown))
      return false;
  if (!x.SetCount(grown) || !dx.SetCount(grown))
    return false;
  edgeCapacity = grown;
  return true;
}

bool CPB_FillRaster::Begin(int32_t hint) {
  if (!target || !target->topRow || target->width < 0 || target->height < 0)
    return false;
  // The clip rectangle stays inside the target whatever the context wrote.
  clipLeft = clipLeft < 0 ? 0 : clipLeft;
  clipTop = clipTop < 0 ? 0 : clipTop;
  clipRight = clipRight > target->width ? target->width : clipRight;
  clipBottom = clipBottom > target->height ? target->height : clipBottom;

  const int32_t L = level >= 1.0f && level <= 256.0f ? static_cast<int32_t>(level) : 1;
  levelShift = 0;
  while ((2 << levelShift) <= L)
    ++levelShift;
  if (levelShift != 0 && !coverage.Setup(target->width, L)) {
    level = 1.0f;  // aliased until the context sets the level again
    levelShift = 0;
  }
  if (target->height > (kMaxRows >> levelShift))
    return false;
  const int32_t rows = target->height << levelShift;
  if ((edgeCapacity < hint || rowCapacity < rows) && !Reserve(hint, rows))
    return false;
  outsideLeft = outsideRight = outsideTop = outsideBottom = 1;
  minRow = INT32_MAX;
  maxRow = INT32_MIN;
  edgeCount = 0;
  refused = false;
  if (generation > 0x40000000)
    generation = 0;
  if (generation == 0)
    for (int32_t r = 0; r < rowCapacity; ++r)
      bucketStamp[r] = -1;
  ++generation;
  return true;
}

bool CPB_FillRaster::AddEdge(float x0, float y0, float x1, float y1) {
  if (refused || !target)
    return false;
  for (const float v : {x0, y0, x1, y1})
    if (!(std::fabs(v) <= kMaxCoordinate)) {  // NaN fails the comparison too
      refused = true;
      return false;
    }
  if (x0 == x1 && y0 == y1)
    return false;
  if (edgeCount >= edgeCapacity && !GrowEdges()) {
    refused = true;  // a polygon missing an edge would fill wrongly
    return false;
  }
  if (outsideLeft)
    outsideLeft = static_cast<float>(clipLeft) > x0;
  if (outsideRight)
    outsideRight = x0 > static_cast<float>(clipRight);
  if (outsideTop)
    outsideTop = static_cast<float>(clipTop) > y0;
  if (outsideBottom)
    outsideBottom = y0 > static_cast<float>(clipBottom);

  x0 = x0 < -kClampX ? -kClampX : x0 > kClampX ? kClampX : x0;
  x1 = x1 < -kClampX ? -kClampX : x1 > kClampX ? kClampX : x1;
  const float scale = static_cast<float>(1 << levelShift);
  if (levelShift != 0) {
    x0 *= scale;
    y0 *= scale;
    x1 *= scale;
    y1 *= scale;
  }
  const float dy = y1 - y0;
  float slope = dy == 0.0f ? 0.0f : (x1 - x0) / dy;
  if (!(std::fabs(slope) <= kMaxSlope))
    slope = slope < 0.0f ? static_cast<float>(-kMaxSlope) : static_cast<float>(kMaxSlope);

  const int32_t clipTopRow = clipTop << levelShift, clipBottomRow = clipBottom << levelShift;
  float topX, topY;
  int32_t first, end, wind;
  if (y0 < y1) {
    topX = x0, topY = y0, wind = 1;
    first = row_of(y0), end = row_of(y1);
  } else {
    topX = x1, topY = y1, wind = -1;
    first = row_of(y1), end = row_of(y0);
  }
  first = first > clipTopRow ? first : clipTopRow;
  end = end < clipBottomRow ? end : clipBottomRow;
  if (first >= end)
    return false;

  const int32_t i = edgeCount;
  dx[i] = static_cast<int64_t>(std::nearbyint(static_cast<double>(slope) * 65536.0));
  float startX = (static_cast<float>(first) + 0.5f - topY) * slope + topX;
  const float limit = kClampX * scale;
  if (!(std::fabs(startX) < limit))
    startX = startX < 0.0f ? -limit : limit;  // NaN as well as beyond the clamp
  x[i] = static_cast<int64_t>(std::nearbyint(static_cast<double>(startX) * 65536.0));
  firstRow[i] = first;
  endRow[i] = end;
  winding[i] = wind;
  minRow = first < minRow ? first : minRow;
  maxRow = end > maxRow ? end : maxRow;
  next[i] = bucketStamp[first] == generation ? bucketHead[first] : -1;
  bucketHead[first] = i;
  bucketStamp[first] = generation;
  ++edgeCount;
  return true;
}

bool CPB_FillRaster::End() {
  if (refused || outsideLeft || outsideRight || outsideTop || outsideBottom || opacity == 0)
    return false;
  if (edgeCount > 1)
    Sweep();
  edgeCount = 0;
  return true;
}

void CPB_FillRaster::Sweep() {
  if (!active.SetCount(edgeCount))
    return;
  const int32_t levelMask = (1 << levelShift) - 1;
  int32_t head = -1;
  int32_t c = minRow;
  int32_t nextBucket = maxRow;
  while (c < maxRow) {
    if (bucketStamp[c] == generation) {
      // Bucket c's edges go in front of the active list.
      int32_t last = bucketHead[c];
      while (next[last] != -1)
        last = next[last];
      next[last] = head;
      head = bucketHead[c];
      nextBucket = maxRow;
      for (int32_t r = c + 1; r < maxRow; ++r)
        if (bucketStamp[r] == generation) {
          nextBucket = r;
          break;
        }
    }
    int32_t j = 0;
    int32_t limits = nextBucket;
    for (int32_t e = head, previous = -1; e != -1; e = next[e]) {
      if (endRow[e] <= c) {
        if (previous == -1)
          head = next[e];
        else
          next[previous] = next[e];
        continue;
      }
      active[j++] = e;
      limits = endRow[e] < limits ? endRow[e] : limits;
      previous = e;
    }
    if (j >= 2) {
      for (; c < limits; ++c)
        ProcessRow(c, j);
      continue;
    }
    if (levelShift != 0 && ((c + 1) & levelMask) == 0)
      Flush(c >> levelShift);
    ++c;
  }
  if (levelShift != 0 && (maxRow & levelMask) != 0)
    Flush((maxRow - 1) >> levelShift);
}

void CPB_FillRaster::ProcessRow(int32_t c, int32_t j) {
  if (levelShift == 0) {
    savedMin = target->width;
    savedMax = -target->width;
  }
  // Insertion sort: the order changes little from one row to the next.
  int32_t* a = active.Items();
  for (int32_t p = 1; p < j; ++p) {
    const int32_t e = a[p];
    const int64_t ex = x[e];
    int32_t q = p;
    for (; q > 0 && x[a[q - 1]] > ex; --q)
      a[q] = a[q - 1];
    a[q] = e;
  }
  if (!nonZero) {
    for (int32_t p = 0; p < j - 1; p += 2)
      FillSpan(a[p], a[p + 1], c);
  } else {
    int32_t w = 0, runStart = -1;
    for (int32_t p = 0; p < j; ++p) {
      const int32_t e = a[p];
      if (w == 0) {
        w = winding[e];
        runStart = e;
        continue;
      }
      w += winding[e];
      if (w == 0)
        FillSpan(runStart, e, c);
      else
        x[e] += dx[e];
    }
  }
  if (levelShift == 0)
    CompositeMaskRow(c, savedMin, savedMax);
  else if (((c + 1) & ((1 << levelShift) - 1)) == 0)
    Flush(c >> levelShift);
}

void CPB_FillRaster::FillSpan(int32_t a, int32_t b, int32_t c) {
  const int32_t xl = clamp32((x[a] + 0x8000) >> 16), xr = clamp32((x[b] + 0x8000) >> 16);
  x[a] += dx[a];
  x[b] += dx[b];
  if (levelShift != 0) {
    const int32_t left = clipLeft << levelShift, right = clipRight << levelShift;
    coverage.AddSpan(c, xl > left ? xl : left, xr < right ? xr : right);
    return;
  }
  const int32_t l = xl > clipLeft ? xl : clipLeft, r = xr < clipRight ? xr : clipRight;
  SaveRow(c, savedMin < savedMax ? savedMax : l, r);
  savedMin = l < savedMin ? l : savedMin;
  savedMax = r > savedMax ? r : savedMax;
  if (l < r)
    WriteAliased(c, l, r);
}

void CPB_FillRaster::WriteAliased(int32_t c, int32_t xl, int32_t xr) {
  const uint32_t o = static_cast<uint32_t>(opacity);
  const bool opaque = opacity >= 255;
  uint8_t* row = target->Row(c);
  switch (target->depth) {
    case 8:
      for (int32_t px = xl; px < xr; ++px) {
        const uint32_t d = row[px];
        const uint32_t s = blend ? blend(255, d, px, nullptr) & 0xFF : 255;
        row[px] = static_cast<uint8_t>(
            opaque ? s : d + ((static_cast<int32_t>(s - d) * static_cast<int32_t>(o)) >> 8));
      }
      break;
    case 16: {
      auto* row16 = reinterpret_cast<uint16_t*>(row);
      const int32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
      uint32_t dithered[4];
      for (int32_t k = 0; k < 4; ++k)
        dithered[k] = CPB_DitherPixel16(xl + k, c, r, g, b);
      for (int32_t px = xl; px < xr; ++px) {
        const uint32_t d = row16[px];
        const uint32_t s = blend ? blend(dithered[px & 3], d, px, nullptr) : dithered[px & 3];
        row16[px] = static_cast<uint16_t>(opaque ? s : CPB_Lerp16(d, s, o >> 3));
      }
      break;
    }
    case 32: {
      auto* row32 = reinterpret_cast<uint32_t*>(row);
      for (int32_t px = xl; px < xr; ++px) {
        const uint32_t s = blend ? blend(colour, row32[px], px, nullptr) : colour;
        row32[px] = opaque ? s : CPB_BlendPixel32(s, row32[px], opacity);
      }
      break;
    }
    default:
      break;  // no other depth is drawn
  }
}

void CPB_FillRaster::Flush(int32_t y) {
  int32_t n = 4 * coverage.firstGroup;
  n = n > 0 ? n : 0;
  int32_t e = 4 * coverage.lastGroup + 4;
  e = e < coverage.width ? e : coverage.width;
  if (mask && n < e)
    SaveRow(y, n, e);
  coverage.ResolveRow(*target, y, clipRight, colour);
  CompositeMaskRow(y, n, e);
}

void CPB_FillRaster::SaveRow(int32_t y, int32_t x0, int32_t x1) {
  if (!mask || x0 >= x1 || !saved)
    return;
  const int32_t bytes = target->depth / 8;
  std::memcpy(saved + x0 * bytes, target->Row(y) + x0 * bytes,
              static_cast<size_t>(x1 - x0) * static_cast<size_t>(bytes));
}

void CPB_FillRaster::CompositeMaskRow(int32_t y, int32_t x0, int32_t x1) {
  if (!mask || x0 >= x1 || !saved)
    return;
  const uint8_t* m = mask->Row(y);
  uint8_t* row = target->Row(y);
  for (int32_t px = x0; px < x1; ++px) {
    const uint32_t k = m[px];
    if (k == 255)
      continue;
    switch (target->depth) {
      case 8: {
        const int32_t s = saved[px], p = row[px];
        row[px] =
            static_cast<uint8_t>(k == 0 ? s : s + ((static_cast<int32_t>(k + 1) * (p - s)) >> 8));
        break;
      }
      case 16: {
        uint16_t s, p;
        std::memcpy(&s, saved + 2 * px, 2);
        std::memcpy(&p, row + 2 * px, 2);
        const uint16_t out = k == 0 ? s : static_cast<uint16_t>(CPB_Lerp16(s, p, (k >> 3) + 1));
        std::memcpy(row + 2 * px, &out, 2);
        break;
      }
      case 32: {
        uint32_t s, p;
        std::memcpy(&s, saved + 4 * px, 4);
        std::memcpy(&p, row + 4 * px, 4);
        const uint32_t out = k == 0 ? s : CPB_Lerp32(s, p, k + 1);
        std::memcpy(row + 4 * px, &out, 4);
        break;
      }
      default:
        return;
    }
  }
}

bool CPB_FillRaster::SetMask(const CPB_PixelBuffer* m) {
  if (!target)
    return false;
  if (!m) {
    mask = nullptr;
    return true;
  }
  if (m->depth != 8 || m->width != target->width || m->height != target->height || !m->topRow)
    return false;
  if (savedCapacity < m->width || !saved) {
    CPB_MemFree(saved);
    saved = nullptr;
    savedCapacity = 0;
    if (m->width > 0) {
      saved = static_cast<uint8_t*>(CPB_MemAlloc(static_cast<size_t>(m->width) * 4, false));
      if (!saved) {
        mask = nullptr;
        return false;
      }
    }
    savedCapacity = m->width;
  }
  mask = m;
  return true;
}

void CPB_FillRaster::SetTexture(const CPB_PixelBuffer* t) {
  texture = t;
  coverage.SetTexture(t);
}

void CPB_FillRaster::SetTextureMapping(const float p0[2], const float p1[2], const float p2[2],
                                       const float t0[2], const float t1[2], const float t2[2]) {
  coverage.SetTextureMapping(p0, p1, p2, t0, t1, t2);
}
