// CPB_Context2d - thick strokes through the stroke outliner and the fill raster, hairlines
// through the line scanner, and the blended plotter hairlines use with a blend callback.
#include "engine/raster/2d/CPB_Context2d.h"

#include "engine/raster/2d/CPB_Context2d_p.h"
#include "engine/raster/common/CPB_Pixel16Layout.h"
#include "engine/raster/common/CPB_Tables.h"

#include <cmath>
#include <cstring>

namespace {

// √x by the table and one Newton step.
float newton_sqrt(float x) {
  if (!(x > 0.0f) || !std::isfinite(x))
    return x == 0.0f ? 0.0f : std::sqrt(x);
  const float s = CPB_FastSqrt(x);
  return (3.0f - s * s / x) * s * 0.5f;
}

struct Pt2 {
  float x, y;
  bool operator==(const Pt2& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Pt2& o) const { return !(*this == o); }
};

}  // namespace

// ============================================================================================
// Thick strokes
// ============================================================================================

void CPB_Context2d::StrokePoints(uint32_t count, const float* points, int32_t stride,
                                 const uint8_t* kinds) {
  if (opacity == 0)
    return;
  const float* profile = nullptr;
  int32_t profileCount = 0;
  if (path.externalWidths != nullptr && path.externalWidthCount > 0) {
    profile = path.externalWidths;
    profileCount = path.externalWidthCount;
  } else if (path.widths.Count() > 0) {
    profile = path.widths.Items();
    profileCount = path.widths.Count();
  }
  const float g = scaleWidth
                      ? newton_sqrt(transform.m[0] * transform.m[0] + transform.m[1] * transform.m[1])
                      : 1.0f;
  const float k = g * penHalfWidth;

  bool wideProfile = false;
  for (int32_t i = 0; i < profileCount; ++i)
    wideProfile |= g * profile[i] > 0.5f;
  if (!wideProfile && k <= 0.5f && !mask.valid && bitmap.depth != 8) {
    const int32_t kept = lineScanner.opacity;
    if (k > 0.0f) {
      const float scaled = static_cast<float>(opacity) * k * 2.0f;
      lineScanner.SetOpacity(static_cast<int32_t>(scaled > 0.0f ? scaled : 0.0f));
    }
    DrawLinesPoints(count, points, stride, kinds);
    lineScanner.SetOpacity(kept);
    return;
  }

  if (!PreparePoints(count, &points, &stride, true))
    return;
  const uint32_t extra = CountCurveSegments(count, points, stride, kinds);
  uint32_t vertex = 0;
  runPoints = 0;

  const int32_t keptJoin = lineJoin, keptCap = lineCap;
  const bool keptNonZero = raster.nonZero;
  raster.colour = strokeColorRGB;
  raster.nonZero = true;
  if (lineJoin == 0) {
    if (k <= 1.0f) {
      lineCap = 2;
      lineJoin = 2;
    } else if (k <= 2.5f) {
      lineJoin = 2;
    }
  }
  const uint64_t edges = (static_cast<uint64_t>(extra) * 2 + count) * 2 +
                         (lineJoin == 0 ? 30ull * count : 0) + 64;
  if (raster.Begin(static_cast<int32_t>(edges < 0x7FFFFFFFull ? edges : 0x7FFFFFFFull))) {
    auto widthAt = [&](uint32_t v) {
      return profile != nullptr
                 ? g * profile[v < static_cast<uint32_t>(profileCount) ? v : profileCount - 1]
                 : k;
    };
    float w = profile != nullptr ? g * profile[0] : k;
    stroker.halfWidth = w;
    stroker.joinStyle = lineJoin;
    stroker.capStyle = lineCap;
    stroker.ResetJoin();
    float wPrev = w, wS = 0.0f;
    Pt2 p{0, 0}, q{0, 0}, s{0, 0}, second{0, 0};
    uint32_t curve = 0;
    auto at = [&](uint32_t i) {
      const float* c = points + static_cast<size_t>(i) * 3;
      return Pt2{c[0], c[1]};
    };
    auto finish = [&] {
      stroker.halfWidth = wS;
      stroker.AddStartCap(s.x, s.y, second.x, second.y);
      stroker.halfWidth = w;
      stroker.AddEndCap(q.x, q.y, p.x, p.y);
    };
    auto straight = [&](Pt2 n) {
      if (runPoints > 0 && n == p)
        return;
      if (runPoints == 1)
        second = n;
      if (runPoints > 1)
        stroker.AddJoin(q.x, q.y, p.x, p.y, n.x, n.y);
      stroker.AddSegment(p.x, p.y, n.x, n.y, wPrev, w);
      ++runPoints;
      q = p;
      p = n;
    };
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t kind = kinds != nullptr ? kinds[i] : (i == 0 ? 1 : 2);
      w = widthAt(vertex++);
      if ((kind & kCPB_PathCubic) && i + 2 < count) {
        const int32_t n = SegmentsOf(curve++);
        i += 2;
        if (n < 2) {
          straight(at(i));
        } else {
          const float* b0 = points + static_cast<size_t>(i - 3) * 3;
          const float* b1 = points + static_cast<size_t>(i - 2) * 3;
          const float* b2 = points + static_cast<size_t>(i - 1) * 3;
          const float* b3 = points + static_cast<size_t>(i) * 3;
          // The record's first point is never the run's first, so b0 exists unless the run
          // starts with a curve; then the curve starts at the origin, as the walk's P does.
          const float origin[3] = {0, 0, 0};
          if (i < 3)
            b0 = origin;
          const float step = 1.0f / static_cast<float>(n);
          float pieceWidth = wPrev;
          bool firstPiece = true;
          for (float t = step; t <= 1.0f + step / 2.0f; t += step) {
            const float u = 1.0f - t;
            Pt2 nPt;
            nPt.x = u * u * u * b0[0] + 3.0f * u * u * t * b1[0] + 3.0f * u * t * t * b2[0] +
                    t * t * t * b3[0];
            nPt.y = u * u * u * b0[1] + 3.0f * u * u * t * b1[1] + 3.0f * u * t * t * b2[1] +
                    t * t * t * b3[1];
            const bool last = t + step > 1.0f + step / 2.0f;
            if (runPoints == 0 || nPt != p) {
              const float wt = wPrev + (w - wPrev) * (t < 1.0f ? t : 1.0f);
              stroker.halfWidth = wt;
              const Pt2 oldQ = q, oldP = p;
              if (firstPiece)
                q = p;
              p = nPt;
              if (runPoints == 1)
                second = nPt;
              if (runPoints > 1 && firstPiece)
                stroker.AddJoin(oldQ.x, oldQ.y, oldP.x, oldP.y, nPt.x, nPt.y);
              if (runPoints != 0)
                stroker.AddSegment(oldP.x, oldP.y, nPt.x, nPt.y, pieceWidth, wt);
              pieceWidth = wt;
              ++runPoints;
              if (!last)
                q = nPt;
              firstPiece = false;
            }
          }
        }
      } else if ((kind & kCPB_PathQuad) && i + 1 < count) {
        ++i;
        straight(at(i));
      } else if (kind & (kCPB_PathLine | kCPB_PathQuad | kCPB_PathCubic)) {
        straight(at(i));
      } else {
        if (runPoints > 1)
          finish();
        q = p;
        p = at(i);
        s = p;
        wS = w;
        second = p;
        runPoints = 1;
      }
      if (kinds != nullptr && (kinds[i] & kCPB_PathClose) && runPoints > 2 && profile == nullptr) {
        stroker.halfWidth = w;
        if (p != s) {
          stroker.AddJoin(q.x, q.y, p.x, p.y, s.x, s.y);
          stroker.AddSegment(p.x, p.y, s.x, s.y, w, wS);
          stroker.halfWidth = wS;
          stroker.AddJoin(p.x, p.y, s.x, s.y, second.x, second.y);
        } else {
          stroker.AddJoin(q.x, q.y, p.x, p.y, second.x, second.y);
        }
        runPoints = 0;
      }
      stroker.halfWidth = w;
      wPrev = w;
    }
    if (runPoints > 1)
      finish();
    stroker.ResetJoin();
    raster.End();
  }
  lineJoin = keptJoin;
  lineCap = keptCap;
  raster.nonZero = keptNonZero;
}

void CPB_Context2d::Stroke3(uint32_t count, const float* points, const uint8_t* kinds) {
  if (points != nullptr)
    StrokePoints(count, points, 3, kinds);
  else
    StrokePoints(GetPointCount(), PointData(), 3, KindData());
}

void CPB_Context2d::Stroke2(uint32_t count, const float* points, const uint8_t* kinds) {
  if (points != nullptr)
    StrokePoints(count, points, 2, kinds);
  else
    StrokePoints(GetPointCount(), PointData(), 3, KindData());
}

// ============================================================================================
// Hairlines
// ============================================================================================

void CPB_Context2d::DrawLinesPoints(uint32_t count, const float* points, int32_t stride,
                                    const uint8_t* kinds) {
  if (opacity == 0)
    return;
  if (mask.valid || bitmap.depth == 8) {
    const float kept = penHalfWidth;
    penHalfWidth = 0.5f;
    StrokePoints(count, points, stride, kinds);
    penHalfWidth = kept;
    return;
  }
  if (!PreparePoints(count, &points, &stride, true))
    return;
  CountCurveSegments(count, points, stride, kinds);
  runPoints = 0;
  lineScanner.SetColorRGB(strokeColorRGB);
  if (blendCallback != nullptr) {
    const uint32_t c = lineScanner.colour;
    blendRecord.colour =
        bitmap.depth == 16 ? ((((c >> 3) & 0x1F0000u) | (c & 0xF800u)) >> 3 | (c & 0xF8u)) >> 3 : c;
  }
  auto line = [this](float x0, float y0, float x1, float y1) {
    lineScanner.DrawLine2d(x0, y0, x1, y1);
  };
  WalkRun(count, points, kinds, line, [](uint8_t, const float*, const float*) {});
}

void CPB_Context2d::DrawLines3(uint32_t count, const float* points, const uint8_t* kinds) {
  if (points != nullptr)
    DrawLinesPoints(count, points, 3, kinds);
  else
    DrawLinesPoints(GetPointCount(), PointData(), 3, KindData());
}

void CPB_Context2d::DrawLines2(uint32_t count, const float* points, const uint8_t* kinds) {
  if (points != nullptr)
    DrawLinesPoints(count, points, 2, kinds);
  else
    DrawLinesPoints(GetPointCount(), PointData(), 3, KindData());
}

void CPB_Context2d::PlotBlended(int32_t x, int32_t y, uint8_t alpha, intptr_t data) {
  CPB_BlendRecord* record = reinterpret_cast<CPB_BlendRecord*>(data);
  const CPB_PixelBuffer& target = record->target;
  if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(target.width) ||
      static_cast<uint32_t>(y) >= static_cast<uint32_t>(target.height) || target.topRow == nullptr)
    return;
  uint8_t* at = target.PixelAt(x, y);
  switch (target.depth) {
    case 32: {
      uint32_t old;
      std::memcpy(&old, at, 4);
      const uint32_t fresh = record->callback(record->colour, old, x, record);
      const uint32_t out = alpha >= 255 ? fresh : CPB_Lerp32(old, fresh, alpha);
      std::memcpy(at, &out, 4);
      break;
    }
    case 16: {
      uint16_t old;
      std::memcpy(&old, at, 2);
      const uint32_t fresh = record->callback(record->colour, old, x, record);
      const uint16_t out =
          static_cast<uint16_t>(alpha >= 255 ? fresh : CPB_Lerp16(old, fresh & 0xFFFFu, alpha >> 3));
      std::memcpy(at, &out, 2);
      break;
    }
    case 8: {
      const uint32_t old = *at;
      const uint32_t fresh = record->callback(record->colour, old, x, record);
      *at = static_cast<uint8_t>(
          alpha >= 255 ? fresh
                       : old + ((static_cast<int32_t>(fresh - old) * static_cast<int32_t>(alpha)) >> 8));
      break;
    }
    default:
      break;
  }
}
