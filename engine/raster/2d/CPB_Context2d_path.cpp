// CPB_Context2d - path building and shapes. The shapes are built through the context's own
// virtual operations, so a derived context sees them.
#include "engine/raster/2d/CPB_Context2d.h"

#include <cstring>

namespace {

// The cubic circle constant.
constexpr float kArc = 0.5523f;

CPB_PathPoint point_of(const float* p) {
  return CPB_PathPoint{p[0], p[1], p[2]};
}

}  // namespace

bool CPB_Context2d::AddPoint(const float* point, uint8_t kind) {
  return path.AddPoint(point_of(point), kind);
}

bool CPB_Context2d::AddPointMerged(const float* point, uint8_t kind) {
  return path.AddPointMerged(point_of(point), kind);
}

uint32_t CPB_Context2d::GetPointCount() {
  return static_cast<uint32_t>(path.PointCount());
}

bool CPB_Context2d::SetPointCount(int32_t count) {
  return path.SetPointCount(count);
}

void CPB_Context2d::GetPoints3(float* out) {
  const int32_t n = path.PointCount();
  if (n > 0)
    std::memcpy(out, path.GetPoints(), sizeof(CPB_PathPoint) * static_cast<size_t>(n));
}

void CPB_Context2d::GetPoints2(float* out) {
  const int32_t n = path.PointCount();
  for (int32_t i = 0; i < n; ++i) {
    out[2 * i] = path.PointAt(i).x;
    out[2 * i + 1] = path.PointAt(i).y;
  }
}

void CPB_Context2d::GetKinds(uint8_t* out) {
  const int32_t n = path.PointCount();
  if (n > 0)
    std::memcpy(out, path.kinds.Items(), static_cast<size_t>(n));
}

float* CPB_Context2d::PointData() {
  return reinterpret_cast<float*>(path.GetPoints());
}

uint8_t* CPB_Context2d::KindData() {
  return path.kinds.Items();
}

bool CPB_Context2d::NewPath() {
  return path.Reset();
}

bool CPB_Context2d::MoveTo3(const float* point) {
  path.current = point_of(point);
  path.subPathStart = path.current;
  return path.AddPoint(path.current, kCPB_PathMove);
}

bool CPB_Context2d::MoveTo2(const float* pair) {
  return MoveTo(pair[0], pair[1]);
}

bool CPB_Context2d::MoveTo(float x, float y) {
  path.current = CPB_PathPoint{x, y, path.defaultZ};
  path.subPathStart = path.current;
  return path.AddPoint(path.current, kCPB_PathMove);
}

bool CPB_Context2d::LineTo3(const float* point) {
  path.current = point_of(point);
  return path.AddPoint(path.current, kCPB_PathLine);
}

bool CPB_Context2d::LineTo2(const float* pair) {
  return LineTo(pair[0], pair[1]);
}

bool CPB_Context2d::LineTo(float x, float y) {
  path.current = CPB_PathPoint{x, y, path.defaultZ};
  return path.AddPoint(path.current, kCPB_PathLine);
}

bool CPB_Context2d::CubicTo3(const float* c1, const float* c2, const float* end) {
  return path.CubicToPoints(point_of(c1), point_of(c2), point_of(end));
}

bool CPB_Context2d::QuadTo3(const float* control, const float* end) {
  return path.QuadToPoints(point_of(control), point_of(end));
}

bool CPB_Context2d::CubicTo2(const float* c1, const float* c2, const float* end) {
  return CubicTo(c1[0], c1[1], c2[0], c2[1], end[0], end[1]);
}

bool CPB_Context2d::QuadTo2(const float* control, const float* end) {
  return QuadTo(control[0], control[1], end[0], end[1]);
}

bool CPB_Context2d::CubicTo(float x1, float y1, float x2, float y2, float x3, float y3) {
  return path.CubicTo(x1, y1, x2, y2, x3, y3);
}

bool CPB_Context2d::QuadTo(float x1, float y1, float x2, float y2) {
  return path.QuadTo(x1, y1, x2, y2);
}

bool CPB_Context2d::ClosePath() {
  const int32_t n = path.PointCount();
  if (n == 0)
    return false;
  path.kinds[n - 1] = static_cast<uint8_t>(path.kinds[n - 1] | kCPB_PathClose);
  return true;
}

bool CPB_Context2d::AddWidth(float value) {
  return path.AddWidth(value);
}

void CPB_Context2d::SetWidthProfile(const float* values, int32_t count) {
  path.externalWidths = values;
  path.externalWidthCount = count;
}

// ============================================================================================
// Shapes
// ============================================================================================

bool CPB_Context2d::BeginShape(int32_t mode) {
  if (mode != 3)
    NewPath();
  return true;
}

bool CPB_Context2d::FinishShape(int32_t mode) {
  switch (mode) {
    case 0:
      Fill2(0, nullptr, nullptr);
      return true;
    case 1:
      Stroke2(0, nullptr, nullptr);
      return true;
    case 2:
      DrawLines2(0, nullptr, nullptr);
      return true;
    case 3:
      return true;
    default:
      return false;
  }
}

bool CPB_Context2d::Rectangle(float x0, float y0, float x1, float y1, int32_t mode) {
  BeginShape(mode);
  MoveTo(x0, y0);
  LineTo(x1, y0);
  LineTo(x1, y1);
  LineTo(x0, y1);
  ClosePath();
  return FinishShape(mode);
}

bool CPB_Context2d::RectangleInt(const CPB_Rect* rect, int32_t mode) {
  if (rect == nullptr)
    return false;
  return Rectangle(static_cast<float>(rect->left), static_cast<float>(rect->top),
                   static_cast<float>(rect->right), static_cast<float>(rect->bottom), mode);
}

bool CPB_Context2d::RoundRect(float x0, float y0, float x1, float y1, float r, int32_t mode) {
  BeginShape(mode);
  const float c = r * kArc;
  MoveTo(x1 - r, y0);
  CubicTo(x1 - r + c, y0, x1, y0 + r - c, x1, y0 + r);
  LineTo(x1, y1 - r);
  CubicTo(x1, y1 - r + c, x1 - r + c, y1, x1 - r, y1);
  LineTo(x0 + r, y1);
  CubicTo(x0 + r - c, y1, x0, y1 - r + c, x0, y1 - r);
  LineTo(x0, y0 + r);
  CubicTo(x0, y0 + r - c, x0 + r - c, y0, x0 + r, y0);
  LineTo(x1 - r, y0);
  ClosePath();
  return FinishShape(mode);
}

bool CPB_Context2d::RoundRectInt(const CPB_Rect* rect, float radius, int32_t mode) {
  if (rect == nullptr)
    return false;
  return RoundRect(static_cast<float>(rect->left), static_cast<float>(rect->top),
                   static_cast<float>(rect->right), static_cast<float>(rect->bottom), radius,
                   mode);
}

bool CPB_Context2d::Ellipse(float x0, float y0, float x1, float y1, int32_t mode) {
  BeginShape(mode);
  const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
  const float rx = cx - x0, ry = cy - y0;
  const float top = cy - ry;
  const float a = rx * kArc, b = ry * kArc;
  MoveTo(cx, top);
  CubicTo(cx + a, top, cx + rx, cy - b, cx + rx, cy);
  CubicTo(cx + rx, cy + b, cx + a, cy + ry, cx, cy + ry);
  CubicTo(cx - a, cy + ry, cx - rx, cy + b, cx - rx, cy);
  CubicTo(cx - rx, cy - b, cx - a, top, cx, top);
  ClosePath();
  return FinishShape(mode);
}

bool CPB_Context2d::EllipseInt(const CPB_Rect* rect, int32_t mode) {
  if (rect == nullptr)
    return false;
  return Ellipse(static_cast<float>(rect->left), static_cast<float>(rect->top),
                 static_cast<float>(rect->right), static_cast<float>(rect->bottom), mode);
}

bool CPB_Context2d::EllipseAt(float cx, float cy, float rx, float ry, int32_t mode) {
  return Ellipse(cx - rx, cy - ry, cx + rx, cy + ry, mode);
}
