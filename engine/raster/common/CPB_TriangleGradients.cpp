#include "engine/raster/common/CPB_TriangleGradients.h"

#include "engine/raster/common/CPB_FixedPoint.h"

void CPB_TriangleGradients::Setup(const float P[3], const float Q[3], const float R[3],
                                  const float attrP[3], const float attrQ[3],
                                  const float attrR[3]) {
  const float det = (Q[0] - R[0]) * (P[1] - R[1]) - (Q[1] - R[1]) * (P[0] - R[0]);
  const float r = det == 0.0f ? 0.0f : static_cast<float>(1.0 / static_cast<double>(det));
  refX = CPB_RoundEven(P[0]);
  refY = CPB_RoundEven(P[1]);
  const float ox = static_cast<float>(refX) + 0.5f - P[0];
  const float oy = static_cast<float>(refY) + 0.5f - P[1];
  for (int k = 0; k < 4; ++k) {
    const float kP = k == 0 ? P[2] : attrP[k - 1];
    const float kQ = k == 0 ? Q[2] : attrQ[k - 1];
    const float kR = k == 0 ? R[2] : attrR[k - 1];
    slopeX[k] = ((kQ - kR) * (P[1] - R[1]) - (kP - kR) * (Q[1] - R[1])) * r;
    slopeY[k] = ((kP - kR) * (Q[0] - R[0]) - (kQ - kR) * (P[0] - R[0])) * r;
    const int bits = k == 0 ? 27 : 25;
    stepX[k] = CPB_ToFixed(slopeX[k], bits);
    stepY[k] = CPB_ToFixed(slopeY[k], bits);
    startValues[k] = CPB_ToFixed(kP + ox * slopeX[k] + oy * slopeY[k], bits);
  }
  dx = dy = 0;
}
