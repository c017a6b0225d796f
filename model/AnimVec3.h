#pragma once
// AnimVec3 - a 3D vector channel, with split dimensions (x, y, z).

#include "model/AnimVec_p.h"

struct AnimVec3Traits {
  using Value = QK_Vector3;
  using Cached = QK_Vector3;
  static constexpr int32_t kType = CHANNEL_VEC3;
  static constexpr bool kNumeric = true;
  static constexpr int kComps = 3;
  static constexpr int kBezierDims = 3;
  static constexpr bool kAdditive = true;
  static constexpr bool kCycleUsesInterval = true;
  static QK_Vector3 Default() { return QK_Vector3{0, 0, 0}; }
  static QK_Vector3 Empty() { return QK_Vector3{0, 0, 0}; }
  static QK_Vector3 Spare() { return QK_Vector3{0, 0, 0}; }
  static QK_Vector3 ToCached(const QK_Vector3& v) { return v; }
  static QK_Vector3 FromCached(const QK_Vector3& v) { return v; }
  static float Get(const QK_Vector3& v, int c) { return c == 0 ? v.x : c == 1 ? v.y : v.z; }
  static void Put(QK_Vector3& v, int c, float f) { (c == 0 ? v.x : c == 1 ? v.y : v.z) = f; }
  static int BezierDim(int c) { return c; }
  static bool Noised(int) { return true; }
  static float NoiseZ(int c, int32_t, float, float) {
    return c == 0 ? 0.0f : c == 1 ? 6.3456f : -3.2345f;
  }
  static const char* Name() { return "AnimVec3"; }
  static const char* JSONType() { return "Vec3"; }
  static bool ReadLegacyValue(QK_IoStream& s, QK_Vector3& v);
  static void WriteLegacyValue(QK_IoStream& s, const QK_Vector3& v);
  static void WriteRuntimeValue(QK_IoStream& s, const QK_Vector3& v);
  static void WriteJSONValue(KivoDocWriter& w, const QK_Vector3& v);
  static void ReadJSONValue(KivoDocReader& r, QK_Vector3& v);
};

class AnimVec3 : public AnimVecN<AnimVec3Traits> {
 public:
  AnimVec3() = default;
  AnimChannel* Duplicate() const override { return new AnimVec3(*this); }
};
