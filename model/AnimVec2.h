#pragma once
// AnimVec2 - a 2D vector channel, with split dimensions (x, y).

#include "model/AnimVec_p.h"

struct AnimVec2Traits {
  using Value = QK_Vector2;
  using Cached = QK_Vector2;
  static constexpr int32_t kType = CHANNEL_VEC2;
  static constexpr bool kNumeric = true;
  static constexpr int kComps = 2;
  static constexpr int kBezierDims = 2;
  static constexpr bool kAdditive = true;
  static constexpr bool kCycleUsesInterval = true;
  static QK_Vector2 Default() { return QK_Vector2{0, 0}; }
  static QK_Vector2 Empty() { return QK_Vector2{0, 0}; }
  static QK_Vector2 Spare() { return QK_Vector2{0, 0}; }
  static QK_Vector2 ToCached(const QK_Vector2& v) { return v; }
  static QK_Vector2 FromCached(const QK_Vector2& v) { return v; }
  static float Get(const QK_Vector2& v, int c) { return c == 0 ? v.x : v.y; }
  static void Put(QK_Vector2& v, int c, float f) { (c == 0 ? v.x : v.y) = f; }
  static int BezierDim(int c) { return c; }
  static bool Noised(int) { return true; }
  static float NoiseZ(int c, int32_t, float, float) { return c == 0 ? 6.3456f : -3.2345f; }
  static const char* Name() { return "AnimVec2"; }
  static const char* JSONType() { return "Vec2"; }
  static bool ReadLegacyValue(QK_IoStream& s, QK_Vector2& v);
  static void WriteLegacyValue(QK_IoStream& s, const QK_Vector2& v);
  static void WriteRuntimeValue(QK_IoStream& s, const QK_Vector2& v);
  static void WriteJSONValue(KivoDocWriter& w, const QK_Vector2& v);
  static void ReadJSONValue(KivoDocReader& r, QK_Vector2& v);
};

class AnimVec2 : public AnimVecN<AnimVec2Traits> {
 public:
  AnimVec2() = default;
  AnimChannel* Duplicate() const override { return new AnimVec2(*this); }
};
