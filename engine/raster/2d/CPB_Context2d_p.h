// The cubic flattening the 2D context's fill, stroke and hairline walks share.
#pragma once

#include <cstdint>

// The pieces of a cubic from q through p1, p2 to p3 (x and y only), each handed to sink as
// (x0, y0, x1, y1); the last piece ends exactly at p3.
template <typename Sink>
inline void CPB_EmitCubic(const float* q, const float* p1, const float* p2, const float* p3,
                              int32_t pieces, Sink sink) {
  if (pieces <= 1) {
    sink(q[0], q[1], p3[0], p3[1]);
    return;
  }
  const float s = 1.0f / static_cast<float>(pieces);
  float u[2] = {q[0], q[1]}, v[2] = {p1[0], p1[1]}, w[2] = {p2[0], p2[1]};
  const float du[2] = {(p1[0] - q[0]) * s, (p1[1] - q[1]) * s};
  const float dv[2] = {(p2[0] - p1[0]) * s, (p2[1] - p1[1]) * s};
  const float dw[2] = {(p3[0] - p2[0]) * s, (p3[1] - p2[1]) * s};
  float t = 0.0f;
  float prev[2] = {q[0], q[1]};
  for (int32_t i = 1; i < pieces; ++i) {
    float p[2];
    t += s;
    for (int32_t c = 0; c < 2; ++c) {
      u[c] += du[c];
      v[c] += dv[c];
      w[c] += dw[c];
      const float uv = u[c] + (v[c] - u[c]) * t;
      const float vw = v[c] + (w[c] - v[c]) * t;
      p[c] = uv + (vw - uv) * t;
    }
    sink(prev[0], prev[1], p[0], p[1]);
    prev[0] = p[0];
    prev[1] = p[1];
  }
  sink(prev[0], prev[1], p3[0], p3[1]);
}


#include "engine/raster/2d/CPB_Context2d.h"

template <typename Piece, typename Start>
CPB_RunEnds CPB_Context2d::WalkRun(uint32_t count, const float* points, const uint8_t* kinds,
                                   Piece piece, Start start) {
  auto at = [&](uint32_t i) { return points + static_cast<size_t>(i) * 3; };
  CPB_RunEnds ends{{0, 0}, {0, 0}};
  float* p = ends.p;
  float* s = ends.s;
  uint32_t curve = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t kind = kinds != nullptr ? kinds[i] : (i == 0 ? 1 : 2);
    const float* end = nullptr;
    if ((kind & kCPB_PathCubic) && i + 2 < count) {
      CPB_EmitCubic(p, at(i), at(i + 1), at(i + 2), SegmentsOf(curve++), piece);
      end = at(i + 2);
      i += 2;
    } else if ((kind & kCPB_PathQuad) && i + 1 < count) {
      end = at(i + 1);
      piece(p[0], p[1], end[0], end[1]);
      i += 1;
    } else if (kind & (kCPB_PathLine | kCPB_PathQuad | kCPB_PathCubic)) {
      // A straight end, or a curve cut short by the end of the run, which ends at its point.
      end = at(i);
      piece(p[0], p[1], end[0], end[1]);
    } else {
      start(kind, p, s);
      runPoints = 1;
      s[0] = p[0] = at(i)[0];
      s[1] = p[1] = at(i)[1];
    }
    if (end != nullptr) {
      ++runPoints;
      p[0] = end[0];
      p[1] = end[1];
    }
    if (kinds != nullptr && (kinds[i] & kCPB_PathClose) && runPoints > 2) {
      piece(p[0], p[1], s[0], s[1]);
      runPoints = 0;
    }
  }
  return ends;
}
