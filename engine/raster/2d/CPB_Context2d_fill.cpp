// CPB_Context2d - the front end every drawing call shares (transform, perspective, snapping into
// the path's storage), cubic flattening, and the path fill with its optional pattern.
#include "engine/raster/2d/CPB_Context2d.h"

#include "engine/raster/2d/CPB_Context2d_p.h"

#include "engine/raster/common/CPB_FixedPoint.h"

#include <cmath>

// ============================================================================================
// Point preparation
// ============================================================================================

bool CPB_Context2d::TransformIntoPath(const float* points, int32_t stride, uint32_t count) {
  if (!SetPointCount(static_cast<int32_t>(count)))
    return false;
  transform.TransformPoints(PointData(), 3, points, stride, static_cast<int>(count), true);
  return true;
}

bool CPB_Context2d::PreparePoints(uint32_t count, const float** points, int32_t* stride,
                                  bool stroking) {
  if (count == 0)
    return true;
  // A run that cannot be indexed by the path's int32 count is refused.
  if (count > 0x7FFFFFFFu || (*stride != 2 && *stride != 3) || *points == nullptr)
    return false;
  if (!SetPointCount(static_cast<int32_t>(count)))
    return false;
  if (!TransformIntoPath(*points, *stride, count))
    return false;
  float* p = PointData();
  if (perspective) {
    for (uint32_t i = 0; i < count; ++i, p += 3) {
      const float h = p[2] > 0.0f ? 1.0f / p[2] : 0.0f;
      p[0] = h * perspectiveScale[0] * p[0] + perspectiveOffset[0];
      p[1] = h * perspectiveScale[1] * p[1] + perspectiveOffset[1];
      p[2] = h;
    }
  }
  if (snapToPixels) {
    // The pairs (i − 1, i) of the ring compare the coordinates as they were before snapping.
    const double b = stroking ? 0.5 : 0.0;
    float* q = PointData();
    const float lastX = q[(count - 1) * 3], lastY = q[(count - 1) * 3 + 1];
    float prevX = lastX, prevY = lastY;
    for (uint32_t i = 0; i < count; ++i) {
      float* cur = q + i * 3;
      float* prev = q + (i == 0 ? count - 1 : i - 1) * 3;
      const float x = cur[0], y = cur[1];
      if (std::fabs(x - prevX) < 0.001f) {
        cur[0] = static_cast<float>(CPB_RoundEven(x) + b);
        prev[0] = static_cast<float>(CPB_RoundEven(prevX) + b);
      }
      if (std::fabs(y - prevY) < 0.001f) {
        cur[1] = static_cast<float>(CPB_RoundEven(y) + b);
        prev[1] = static_cast<float>(CPB_RoundEven(prevY) + b);
      }
      prevX = x;
      prevY = y;
    }
  }
  *points = PointData();
  *stride = 3;
  return true;
}

// ============================================================================================
// Curves
// ============================================================================================

int32_t CPB_Context2d::CPB_CubicSegmentCount(const float* p0, const float* p1, const float* p2,
                                             const float* p3) {
  const float dx = p3[0] - p0[0], dy = p3[1] - p0[1];
  const float a1 = (p1[1] - p0[1]) * dx - (p1[0] - p0[0]) * dy;
  const float a2 = (p3[0] - p2[0]) * dy - (p3[1] - p2[1]) * dx;
  const float m = std::fabs(a1) > std::fabs(a2) ? std::fabs(a1) : std::fabs(a2);
  const float n = std::sqrt(std::sqrt(8.0f * m));
  // NaN and infinite spreads take the limits.
  if (!(n >= 1.0f))
    return 1;
  if (n >= 36.0f)
    return 36;
  return static_cast<int32_t>(n);
}

uint32_t CPB_Context2d::CountCurveSegments(uint32_t count, const float* points, int32_t stride,
                                           const uint8_t* kinds) {
  if (kinds == nullptr)
    return 0;
  if (!segmentCounts.SetCount(static_cast<int32_t>(count / 2))) {
    (void)segmentCounts.SetCount(0);
    return 0;
  }
  const float zero[3] = {0, 0, 0};
  const float* prev = zero;
  int32_t k = 0;
  uint32_t extra = 0;
  auto at = [&](uint32_t i) { return points + static_cast<size_t>(i) * stride; };
  for (uint32_t i = 0; i < count;) {
    if ((kinds[i] & kCPB_PathCubic) && i + 2 < count) {
      const int32_t pieces = CPB_CubicSegmentCount(prev, at(i), at(i + 1), at(i + 2));
      segmentCounts[k++] = static_cast<uint8_t>(pieces);
      extra += static_cast<uint32_t>(pieces);
      prev = at(i + 2);
      i += 3;
    } else if ((kinds[i] & kCPB_PathQuad) && i + 1 < count) {
      segmentCounts[k++] = 1;
      extra += 1;
      prev = at(i + 1);
      i += 2;
    } else {
      prev = at(i);
      i += 1;
    }
  }
  (void)segmentCounts.SetCount(k);
  return extra;
}

int32_t CPB_Context2d::SegmentsOf(uint32_t k) const {
  // Counts that could not be stored flatten to the chord, which keeps a fill's outline closed.
  return k < static_cast<uint32_t>(segmentCounts.Count()) ? segmentCounts[static_cast<int32_t>(k)]
                                                           : 1;
}

// ============================================================================================
// Filling
// ============================================================================================

void CPB_Context2d::FillPoints(uint32_t count, const float* points, int32_t stride,
                               const uint8_t* kinds) {
  if (opacity == 0)
    return;
  if (!PreparePoints(count, &points, &stride, false))
    return;
  const uint32_t extra = CountCurveSegments(count, points, stride, kinds);
  runPoints = 0;
  if (!raster.Begin(static_cast<int32_t>(extra + count < 0x7FFFFFFFu ? extra + count : 0x7FFFFFFF)))
    return;
  raster.colour = fillColorRGB;
  raster.nonZero = evenOdd == 0;
  auto edge = [this](float x0, float y0, float x1, float y1) { raster.AddEdge(x0, y0, x1, y1); };
  bool open = false;
  const CPB_RunEnds ends = WalkRun(count, points, kinds, edge, [&](uint8_t kind, const float* p,
                                                                    const float* s) {
    // The new start's open flag decides whether the running sub-path closes.
    open = (kind & kCPB_PathOpen) != 0;
    if (runPoints > 1 && !open)
      edge(p[0], p[1], s[0], s[1]);
  });
  if (runPoints > 1 && !open)
    edge(ends.p[0], ends.p[1], ends.s[0], ends.s[1]);

  if (patternOn && raster.EdgeCount() > 0) {
    CPB_MatrixConcat(patternTransform, &patternMapping, transform);
    patternMapping.TransformPoints(&patternScreenCorners[0][0], 3, &patternCorners[0][0], 3, 3,
                                   true);
    raster.SetTexture(&pattern);
    raster.SetTextureMapping(patternScreenCorners[0], patternScreenCorners[1],
                             patternScreenCorners[2], patternTexCoords[0], patternTexCoords[1],
                             patternTexCoords[2]);
  }
  raster.End();
  raster.SetTexture(nullptr);
}

void CPB_Context2d::Fill3(uint32_t count, const float* points, const uint8_t* kinds) {
  if (points != nullptr)
    FillPoints(count, points, 3, kinds);
  else
    FillPoints(GetPointCount(), PointData(), 3, KindData());
}

void CPB_Context2d::Fill2(uint32_t count, const float* points, const uint8_t* kinds) {
  if (points != nullptr)
    FillPoints(count, points, 2, kinds);
  else
    FillPoints(GetPointCount(), PointData(), 3, KindData());
}
