#include "engine/raster/common/CPB_Tables.h"

#include "engine/raster/common/CPB_FixedPoint.h"

#include <cmath>

namespace {

struct MantissaTables {
  int32_t rsqrt[1024];
  int32_t sqrt[1024];
  MantissaTables() {
    for (uint32_t i = 0; i < 1024; ++i) {
      const double x = CPB_BitsFloat(0x3F000000u + i * 0x4000u);
      const float r = static_cast<float>(1.0 / std::sqrt(x));
      const float s = static_cast<float>(std::sqrt(x));
      rsqrt[i] = r == 1.0f ? 0x7FE000 : static_cast<int32_t>(CPB_FloatBits(r) & 0x7FE000u);
      sqrt[i] = s == 1.0f ? 0 : static_cast<int32_t>(CPB_FloatBits(s) & 0x7FE000u);
    }
  }
};

const MantissaTables& mantissas() {
  static const MantissaTables tables;  // built once, thread-safely
  return tables;
}

struct Reciprocals {
  int32_t entries[256];
  Reciprocals() {
    entries[0] = 0;
    for (int i = 1; i < 256; ++i)
      entries[i] = static_cast<int32_t>(1048576.0f / static_cast<float>(i));
  }
};

}  // namespace

const int32_t* CPB_RsqrtTable() {
  return mantissas().rsqrt;
}

const int32_t* CPB_SqrtTable() {
  return mantissas().sqrt;
}

const int32_t* CPB_ReciprocalTable() {
  static const Reciprocals table;
  return table.entries;
}

float CPB_FastRsqrt(float x) {
  const uint32_t bits = CPB_FloatBits(x);
  const uint32_t exponent = (((0u - (bits & 0x7F800000u)) - 0x42000000u) >> 1) & 0x7F800000u;
  return CPB_BitsFloat(exponent | static_cast<uint32_t>(CPB_RsqrtTable()[(bits >> 14) & 0x3FF]));
}

float CPB_FastSqrt(float x) {
  const uint32_t bits = CPB_FloatBits(x);
  const uint32_t exponent = (((bits & 0x7F800000u) + 0x3F800000u) >> 1) & 0x7F800000u;
  return CPB_BitsFloat(exponent | static_cast<uint32_t>(CPB_SqrtTable()[(bits >> 14) & 0x3FF]));
}
