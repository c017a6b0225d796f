// K_Curve - lengths, locations along the curve, nearest points, widths, colours and profiles.

#include "model/K_Curve.h"

#include "model/K_Mesh.h"
#include "model/K_Point.h"

#include "foundation/QK_Math.h"

#include <algorithm>
#include <cmath>

namespace {
QK_Vector2 bezier(const QK_Vector2& p0, const QK_Vector2& c1, const QK_Vector2& c2,
                  const QK_Vector2& p3, float t) {
  const float u = 1.0f - t;
  return p0 * (u * u * u) + c1 * (3 * t * u * u) + c2 * (3 * t * t * u) + p3 * (t * t * t);
}

std::unique_ptr<QK_ArcLengthTable> arc_table(const QK_Vector2& p0, const QK_Vector2& c1,
                                             const QK_Vector2& c2, const QK_Vector2& p3) {
  const float curve[8] = {p0.x, p0.y, c1.x, c1.y, c2.x, c2.y, p3.x, p3.y};
  return std::make_unique<QK_ArcLengthTable>(10, curve);
}

QK_ColorVector as_floats(const rgb_color& c) {
  return QK_ColorVector(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

QK_ColorVector mix(const QK_ColorVector& a, const QK_ColorVector& b, float t) {
  return QK_ColorVector(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                        a.a + (b.a - a.a) * t);
}
}  // namespace

float K_Curve::SegmentLength(int32_t s) {
  if (s < 0 || s >= CountSegments()) {
    Report("SegmentLength");
    return 0.0f;
  }
  if (fLength >= 0.0f) return fSlots[s].segmentLength;
  QK_Vector2 p0, c1, c2, p3;
  ComputeControlPoints(s, p0, c1, c2, p3, false, true);
  fSlots[s].arcTable = arc_table(p0, c1, c2, p3);
  fSlots[s].segmentLength = fSlots[s].arcTable->fTotal;
  return fSlots[s].segmentLength;
}

float K_Curve::CurveLength() {
  if (fLength >= 0.0f) return fLength;
  float total = 0.0f;
  for (int32_t s = 0; s < CountSegments(); ++s) total += SegmentLength(s);
  fLength = total;
  return total;
}

QK_Vector2 K_Curve::GetPercentLocation(float f, bool exact) {
  if (fCount == 0) return QK_Vector2(0, 0);
  if (f < 1e-6f || f > 0.999999f) return P(f < 1e-6f || fClosed ? 0 : fCount - 1);
  const float target = CurveLength() * f;
  float d = 0.0f;
  for (int32_t s = 0; s < CountSegments(); ++s) {
    QK_Vector2 p0, c1, c2, p3;
    const float len = fSlots[s].segmentLength;
    if (target <= d) {
      ComputeControlPoints(s, p0, c1, c2, p3, exact, true);
      return p0;
    }
    if (target <= d + len) {
      ComputeControlPoints(s, p0, c1, c2, p3, exact, true);
      if (!fSlots[s].arcTable) fSlots[s].arcTable = arc_table(p0, c1, c2, p3);
      return bezier(p0, c1, c2, p3, fSlots[s].arcTable->Lookup(target - d));
    }
    d += len;
  }
  return QK_Vector2(0, 0);
}

QK_Vector2 K_Curve::GetPercentTangent(float f, bool exact) {
  return GetPercentLocation(f + 0.0001f, exact) - GetPercentLocation(f - 0.0001f, exact);
}

float K_Curve::GetSegmentRange(int32_t s, float* start, float* end) {
  const float total = CurveLength();
  float d = 0.0f;
  for (int32_t i = 0; i < CountSegments(); ++i) {
    const float len = fSlots[i].segmentLength;
    if (i == s) {
      *start = d;
      *end = d + len;
    }
    d += len;
  }
  // A curve of no length has no share to give: both fractions are 0.
  if (total > 1e-6f) {
    *start /= total;
    *end /= total;
  } else {
    *start = *end = 0.0f;
  }
  return *start;
}

QK_Vector2 K_Curve::PointOnSegment(int32_t s, float t, bool exact) const {
  QK_Vector2 p0, c1, c2, p3;
  ComputeControlPoints(s, p0, c1, c2, p3, exact, true);
  return bezier(p0, c1, c2, p3, t);
}

QK_Vector2 K_Curve::ClosestPointOnSegment(int32_t s, const QK_Vector2& pos, bool exact, bool fine) const {
  QK_Vector2 p0, c1, c2, p3;
  ComputeControlPoints(s, p0, c1, c2, p3, exact, true);
  const float step = fine ? 0.001f : 0.01f;
  float best = 1000000.0f;
  QK_Vector2 result(0, 0);
  for (float t = 0.0f; t < 1.00001f; t += step) {
    const QK_Vector2 b = bezier(p0, c1, c2, p3, t);
    const float d = (b - pos).SquaredMag();
    if (d < best) {
      best = d;
      result = b;
    }
  }
  return result;
}

void K_Curve::SegmentWidths(int32_t s, float* start, float* end, float scale) const {
  const K_Point* a = Point(s);
  const K_Point* b = Point((s + 1) % std::max(fCount, 1));
  *start = a ? std::max(0.0f, scale * a->fWidth.value) : 0.0f;
  *end = b ? std::max(0.0f, scale * b->fWidth.value) : 0.0f;
}

void K_Curve::ColorNearSegment(QK_Vector2* foot, int32_t s, const QK_Vector2& pos, rgb_color* color,
                               float* strength, const rgb_color& defaultColor) const {
  *color = defaultColor;
  *strength = 1.0f;
  const K_Point* a = Point(s);
  const K_Point* b = Point(s + 1);
  if (!a || !b) {
    *foot = pos;
    return;
  }
  const QK_Vector2 d = b->fPos - a->fPos;
  QK_Vector2 f;
  if (!QK_LineIntersection(a->fPos, b->fPos, pos, pos + QK_Vector2(-d.y, d.x), &f)) {
    *foot = pos;
    return;
  }
  QK_ColorVector c0 = a->fColored ? as_floats(a->fColor.value) : as_floats(defaultColor);
  QK_ColorVector c1 = b->fColored ? as_floats(b->fColor.value) : as_floats(defaultColor);
  const float s0 = a->fColorStrength.value, s1 = b->fColorStrength.value;
  if (s0 < 1e-6f)
    c0 = c1;
  else if (s1 < 1e-6f)
    c1 = c0;
  const bool colored = a->fColored || b->fColored;
  QK_ColorVector e0 = c0, e1 = c1;
  if (colored) {
    // Both strengths 0: the weights have no meaning, and the two colours are blended evenly.
    const float sum = s0 + s1;
    const float w0 = sum > 0.0f ? std::min(1.0f, 2 * s0 / sum) : 0.5f;
    const float w1 = sum > 0.0f ? std::min(1.0f, 2 * s1 / sum) : 0.5f;
    e0 = mix(c1, c0, w0);
    e1 = mix(c0, c1, w1);
  }
  if ((f - a->fPos).Dot(d) < 0) {
    *foot = a->fPos;
    *color = e0.AsColorStruct();
    *strength = s0;
  } else if ((f - b->fPos).Dot(d) > 0) {
    *foot = b->fPos;
    *color = e1.AsColorStruct();
    *strength = s1;
  } else {
    *foot = f;
    if (colored) {
      const float u = std::min(1.0f, std::max(0.0f, (f - a->fPos).Mag() / d.Mag()));
      *color = mix(e0, e1, u).AsColorStruct();
      *strength = s0 + (s1 - s0) * u;
    }
  }
}

// ================================================================================================
// K_Curve - profile curves
// ================================================================================================

void K_Curve::SetProfileCurve(KivoLayer* layer, K_Curve* curve) {
  fProfileLayer = layer;
  fProfileCurve = curve;
  fProfileLayerID = -1;
  fProfileCurveID = -1;
  // A profile in another layer keeps both ids at -1 until that layer answers for its mesh.
  if (!layer) fProfileCurveID = fMesh && curve ? fMesh->CurveID(curve) : -1;
}

K_Curve* K_Curve::ProfileCurve(KivoDoc* document) {
  if (fProfileCurveID < 0 || !document) return nullptr;
  // A profile named by a layer is resolved through that layer's mesh, which this curve cannot
  // reach by itself.
  if (fProfileLayer || fProfileLayerUUID.Length() > 0 || fProfileLayerID >= 0) return nullptr;
  if (!fMesh) return nullptr;
  int32_t i = fMesh->CurveID(fProfileCurve);
  if (i < 0 && fProfileCurveID < fMesh->CountCurves()) {
    fProfileCurve = fMesh->Curve(fProfileCurveID);
    i = fProfileCurveID;
  }
  if (i < 0) return nullptr;
  fProfileCurveID = i;
  return fProfileCurve && !fProfileCurve->fClosed ? fProfileCurve : nullptr;
}
