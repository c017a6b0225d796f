#include "engine/raster/2d/CPB_PathConstructor.h"

CPB_PathConstructor::CPB_PathConstructor() {
  kinds.SetZeroFill(true);
  points.SetZeroFill(true);
  widths.SetZeroFill(true);
  ComputeBounds();
}

CPB_PathConstructor::~CPB_PathConstructor() {
  widths.Free();
  points.Free();
  kinds.Free();
}

bool CPB_PathConstructor::AddPoint(const CPB_PathPoint& point, uint8_t kind) {
  if (!points.Append(point))
    return false;
  if (!kinds.Append(kind)) {
    (void)points.SetCount(points.Count() - 1);
    return false;
  }
  return true;
}

bool CPB_PathConstructor::AddPointMerged(const CPB_PathPoint& point, uint8_t kind) {
  const int32_t n = points.Count();
  if (n > 0 && (kind & kCPB_PathMove) && (kinds[n - 1] & kCPB_PathMove)) {
    points[n - 1] = point;
    kinds[n - 1] = kind;
    return true;
  }
  return AddPoint(point, kind);
}

bool CPB_PathConstructor::MoveTo(float x, float y) {
  const CPB_PathPoint p{x, y, defaultZ};
  if (points.Count() > 0 && CPB_PointsEqual(current, p))
    return true;
  current = p;
  subPathStart = p;
  return AddPointMerged(current, kCPB_PathMove | kCPB_PathOpen);
}

bool CPB_PathConstructor::QuadTo(float cx, float cy, float x, float y) {
  current = CPB_PathPoint{x, y, defaultZ};
  return AddPoint(CPB_PathPoint{cx, cy, defaultZ}, kCPB_PathQuad) &&
         AddPoint(current, kCPB_PathQuad);
}

bool CPB_PathConstructor::QuadTo(const float control[2], const float end[2]) {
  return QuadTo(control[0], control[1], end[0], end[1]);
}

bool CPB_PathConstructor::CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  current = CPB_PathPoint{x, y, defaultZ};
  return AddPoint(CPB_PathPoint{c1x, c1y, defaultZ}, kCPB_PathCubic) &&
         AddPoint(CPB_PathPoint{c2x, c2y, defaultZ}, kCPB_PathCubic) &&
         AddPoint(current, kCPB_PathCubic);
}

bool CPB_PathConstructor::CubicTo(const float c1[2], const float c2[2], const float end[2]) {
  return CubicTo(c1[0], c1[1], c2[0], c2[1], end[0], end[1]);
}

bool CPB_PathConstructor::QuadToPoints(const CPB_PathPoint& control, const CPB_PathPoint& end) {
  current = end;
  return AddPoint(control, kCPB_PathQuad) && AddPoint(end, kCPB_PathQuad);
}

bool CPB_PathConstructor::CubicToPoints(const CPB_PathPoint& c1, const CPB_PathPoint& c2,
                                        const CPB_PathPoint& end) {
  current = end;
  return AddPoint(c1, kCPB_PathCubic) && AddPoint(c2, kCPB_PathCubic) &&
         AddPoint(end, kCPB_PathCubic);
}

bool CPB_PathConstructor::SetPointCount(int32_t n) {
  if (!points.SetCount(n))
    return false;
  return kinds.SetCount(n);
}

bool CPB_PathConstructor::Reset() {
  (void)points.SetCount(0);
  (void)kinds.SetCount(0);
  (void)widths.SetCount(0);
  externalWidths = nullptr;
  externalWidthCount = 0;
  return true;
}

void CPB_PathConstructor::ExtendBounds(CPB_PathPoint* minimum, CPB_PathPoint* maximum,
                                       const CPB_PathPoint& p) {
  // A NaN component never enters the box: the comparisons fail.
  if (minimum->x > p.x)
    minimum->x = p.x;
  if (minimum->y > p.y)
    minimum->y = p.y;
  if (minimum->z > p.z)
    minimum->z = p.z;
  if (p.x > maximum->x)
    maximum->x = p.x;
  if (p.y > maximum->y)
    maximum->y = p.y;
  if (p.z > maximum->z)
    maximum->z = p.z;
}

void CPB_PathConstructor::ComputeBounds() {
  const int32_t n = points.Count();
  if (n == 0) {
    boundsMin = CPB_PathPoint{10, 10, 10};
    boundsMax = CPB_PathPoint{-10, -10, -10};
    return;
  }
  boundsMin = boundsMax = points[0];
  for (int32_t i = 1; i < n; ++i)
    ExtendBounds(&boundsMin, &boundsMax, points[i]);
}

bool CPB_PathConstructor::Compact() {
  ComputeBounds();
  if (points.Count() == 0)
    return true;
  return points.Compact() && kinds.Compact();
}
