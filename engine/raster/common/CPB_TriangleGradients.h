// Plane equations of one screen triangle: the depth (5.27 fixed point) and three attributes
// (7.25) at the centre of a reference pixel and their steps per pixel and per row.
#pragma once

#include <cstdint>

struct CPB_TriangleGradients {
  int32_t dx, dy;          // current pixel minus the reference pixel
  int32_t refX, refY;      // P rounded to the nearest pixel, ties to even
  int32_t startValues[7];  // [0] depth 5.27, [1..3] attributes 7.25
  int32_t stepX[7];
  int32_t stepY[7];
  float slopeX[7];
  float slopeY[7];
  float bias;  // kept for the span scanners: Init sets 0, 1, 1
  float scaleU;
  float scaleV;

  void Init() {
    bias = 0.0f;
    scaleU = 1.0f;
    scaleV = 1.0f;
  }
  // P, Q, R are (x, y, depth); attrP..attrR the vertices' attribute triples. A degenerate
  // triangle gives zero gradients.
  void Setup(const float P[3], const float Q[3], const float R[3], const float attrP[3],
             const float attrQ[3], const float attrR[3]);
  void SetPosition(int32_t x, int32_t y) {
    dx = static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(refX));
    dy = static_cast<int32_t>(static_cast<uint32_t>(y) - static_cast<uint32_t>(refY));
  }
  void SetX(int32_t x) { dx = static_cast<int32_t>(static_cast<uint32_t>(x) - refX); }
  void SetY(int32_t y) { dy = static_cast<int32_t>(static_cast<uint32_t>(y) - refY); }
  // Quantity k at the current pixel, wrapping 32-bit arithmetic.
  int32_t ValueAt(int k) const {
    return static_cast<int32_t>(static_cast<uint32_t>(stepY[k]) * static_cast<uint32_t>(dy) +
                                static_cast<uint32_t>(stepX[k]) * static_cast<uint32_t>(dx) +
                                static_cast<uint32_t>(startValues[k]));
  }
  int32_t U() const { return ValueAt(1); }
  int32_t V() const { return ValueAt(2); }
  int32_t DuDx() const { return stepX[1]; }
  int32_t DvDx() const { return stepX[2]; }
};
