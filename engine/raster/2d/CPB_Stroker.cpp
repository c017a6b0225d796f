#include "engine/raster/2d/CPB_Stroker.h"

#include "engine/raster/2d/CPB_FillRaster.h"
#include "engine/raster/common/CPB_Tables.h"

#include <cmath>

namespace {

// The unit direction of (dx, dy) through the table reciprocal square root; (0, 0) stays.
void unit(float dx, float dy, float* ux, float* uy) {
  const float s = dx * dx + dy * dy;
  const float r = s > 0.0f && std::isfinite(s) ? CPB_FastRsqrt(s) : 0.0f;
  *ux = dx * r;
  *uy = dy * r;
}

bool inside_box(float px, float py, float ax, float ay, float bx, float by) {
  const float minX = ax < bx ? ax : bx, maxX = ax < bx ? bx : ax;
  const float minY = ay < by ? ay : by, maxY = ay < by ? by : ay;
  return px >= minX && px <= maxX && py >= minY && py <= maxY;
}

}  // namespace

CPB_Stroker::CPB_Stroker() {
  CPB_InitRsqrtTable();
  CPB_InitSqrtTable();
  if (circle.SetCount(130))
    for (int i = 0; i <= 64; ++i) {
      const float angle = static_cast<float>(i) * 0.09817477f;
      circle[2 * i] = std::cos(angle);
      circle[2 * i + 1] = std::sin(angle);
    }
}

CPB_Stroker::~CPB_Stroker() = default;

void CPB_Stroker::EmitEdge(float x0, float y0, float x1, float y1) {
  if (raster)
    raster->AddEdge(x0, y0, x1, y1);
}

bool CPB_Stroker::IntersectLines(float a, float b, float c, float d, float e, float f, float g,
                                 float h, float* x, float* y) {
  const float dx1 = c - a, dx2 = g - e;
  if (dx1 == 0.0f && dx2 == 0.0f)
    return false;
  const float m1 = dx1 != 0.0f ? (d - b) / dx1 : 0.0f;
  const float m2 = dx2 != 0.0f ? (h - f) / dx2 : 0.0f;
  const float k2 = f - m2 * e;
  if (dx1 != 0.0f && dx2 != 0.0f) {
    if (m1 == m2)
      return false;
    *x = (k2 - (b - m1 * a)) / (m1 - m2);
    *y = *x * m1 + (b - m1 * a);
  } else if (dx1 != 0.0f) {
    *x = e;
    *y = (b - m1 * a) + m1 * e;
  } else {
    *x = a;
    *y = k2 + m2 * a;
  }
  return true;
}

void CPB_Stroker::AddSegment(float x0, float y0, float x1, float y1, float w0, float w1) {
  if (x0 == x1 && y0 == y1 && w0 == w1)
    return;
  float ux, uy;
  unit(x1 - x0, y1 - y0, &ux, &uy);
  const float s1x = x0 - uy * w0, s1y = y0 + ux * w0;
  const float s2x = x0 + uy * w0, s2y = y0 - ux * w0;
  const float e1x = x1 - uy * w1, e1y = y1 + ux * w1;
  const float e2x = x1 + uy * w1, e2y = y1 - ux * w1;
  if (pending) {
    if (s1x != prevFirstX || s1y != prevFirstY)
      EmitEdge(s1x, s1y, prevFirstX, prevFirstY);
    if (s2x != prevSecondX || s2y != prevSecondY)
      EmitEdge(prevSecondX, prevSecondY, s2x, s2y);
  }
  EmitEdge(s2x, s2y, e2x, e2y);
  EmitEdge(e1x, e1y, s1x, s1y);
  prevFirstX = e1x, prevFirstY = e1y;
  prevSecondX = e2x, prevSecondY = e2y;
  pending = true;
}

void CPB_Stroker::AddJoin(float x0, float y0, float x1, float y1, float x2, float y2) {
  if ((x0 == x1 && y0 == y1) || (x1 == x2 && y1 == y2))
    return;
  float u1x, u1y, u2x, u2y;
  unit(x1 - x0, y1 - y0, &u1x, &u1y);
  unit(x2 - x1, y2 - y1, &u2x, &u2y);
  const float cosine = u1x * u2x + u1y * u2y;
  const float w = halfWidth;
  const float a1 = u1x * w, b1 = u1y * w, a2 = u2x * w, b2 = u2y * w;
  const float e1x = x1 - b1, e1y = y1 + a1, e2x = x1 + b1, e2y = y1 - a1;
  const float n1x = x1 - b2, n1y = y1 + a2, n2x = x1 + b2, n2y = y1 - a2;

  float i1x = 0, i1y = 0, i2x = 0, i2y = 0;
  const bool miter = cosine > miterLimit && joinStyle == 1 && w > 0.75f &&
                     IntersectLines(x0 + b1, y0 - a1, x1 + b1, y1 - a1, x1 + b2, y1 - a2, x2 + b2,
                                    y2 - a2, &i2x, &i2y) &&
                     IntersectLines(x0 - b1, y0 + a1, x1 - b1, y1 + a1, x1 - b2, y1 + a2, x2 - b2,
                                    y2 + a2, &i1x, &i1y);
  if (w > 1.0f && joinStyle == 0)
    AddDisc(x1, y1);
  // The inner side's crossing lies on the first piece's side: one edge there.
  if (miter && !inside_box(i2x, i2y, x0 + b1, y0 - a1, e2x, e2y)) {
    EmitEdge(e2x, e2y, i2x, i2y);
    EmitEdge(i2x, i2y, n2x, n2y);
  } else {
    EmitEdge(e2x, e2y, n2x, n2y);
  }
  if (miter && !inside_box(i1x, i1y, x0 - b1, y0 + a1, e1x, e1y)) {
    EmitEdge(n1x, n1y, i1x, i1y);
    EmitEdge(i1x, i1y, e1x, e1y);
  } else {
    EmitEdge(n1x, n1y, e1x, e1y);
  }
  pending = false;
}

void CPB_Stroker::AddCap(float fromX, float fromY, float toX, float toY, float outX, float outY,
                         float cx, float cy) {
  if (capStyle == 1) {
    EmitEdge(fromX, fromY, fromX + outX, fromY + outY);
    EmitEdge(fromX + outX, fromY + outY, toX + outX, toY + outY);
    EmitEdge(toX + outX, toY + outY, toX, toY);
    return;
  }
  EmitEdge(fromX, fromY, toX, toY);
  if (capStyle == 0)
    AddDisc(cx, cy);
}

void CPB_Stroker::AddStartCap(float x0, float y0, float x1, float y1) {
  if (x0 == x1 && y0 == y1)
    return;
  float ux, uy;
  unit(x1 - x0, y1 - y0, &ux, &uy);
  const float a1 = ux * halfWidth, b1 = uy * halfWidth;
  const float s1x = x0 - b1, s1y = y0 + a1, s2x = x0 + b1, s2y = y0 - a1;
  AddCap(s1x, s1y, s2x, s2y, -a1, -b1, x0, y0);  // a square cap reaches back from the start
  prevFirstX = s1x, prevFirstY = s1y;
  prevSecondX = s2x, prevSecondY = s2y;
  pending = true;
}

void CPB_Stroker::AddEndCap(float x0, float y0, float x1, float y1) {
  if (x0 == x1 && y0 == y1)
    return;
  float ux, uy;
  unit(x1 - x0, y1 - y0, &ux, &uy);
  const float a1 = ux * halfWidth, b1 = uy * halfWidth;
  const float e2x = x1 + b1, e2y = y1 - a1, e1x = x1 - b1, e1y = y1 + a1;
  AddCap(e2x, e2y, e1x, e1y, a1, b1, x1, y1);
  pending = false;
}

void CPB_Stroker::AddDisc(float cx, float cy) {
  if (circle.Count() < 130 || !(halfWidth > 0.0f))
    return;
  // Fewer points for thin pens: half width 1 or 2 gives 4 sides, 8 gives 16, 32 and more 64.
  const float steps = 0.5f * (64.0f / halfWidth + 0.5f);
  const int32_t step = steps >= 16.0f ? 16 : steps < 1.0f ? 1 : static_cast<int32_t>(steps);
  float firstX = 0, firstY = 0, lastX = 0, lastY = 0;
  for (int32_t i = 0; i <= 64; i += step) {
    const float px = halfWidth * circle[2 * i] + cx, py = halfWidth * circle[2 * i + 1] + cy;
    if (i == 0) {
      firstX = px, firstY = py;
    } else {
      EmitEdge(lastX, lastY, px, py);
    }
    lastX = px, lastY = py;
  }
  EmitEdge(lastX, lastY, firstX, firstY);
}
