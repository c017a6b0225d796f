#pragma once
// AnimColor - a colour channel: four floats 0..1 per key, the current value as rgb_color.

#include "model/AnimTyped.h"

#include "foundation/QK_Color.h"

struct AnimColorTraits {
  using Value = QK_ColorVector;
  using Cached = rgb_color;
  static constexpr int32_t kType = CHANNEL_COLOR;
  static constexpr bool kNumeric = true;
  static constexpr int kComps = 4;
  static constexpr int kBezierDims = 1;
  static constexpr bool kAdditive = false;  // a colour cycle never accumulates
  static constexpr bool kCycleUsesInterval = true;
  static QK_ColorVector Default() { return QK_ColorVector(0, 0, 0, 1); }
  static QK_ColorVector Empty() { return QK_ColorVector(0, 0, 0, 1); }
  static QK_ColorVector Spare() { return QK_ColorVector(1, 1, 1, 1); }
  static rgb_color ToCached(const QK_ColorVector& v) { return v.AsColorStruct(); }
  static QK_ColorVector FromCached(const rgb_color& c) {
    return QK_ColorVector(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
  }
  static float Get(const QK_ColorVector& v, int c) {
    return c == 0 ? v.r : c == 1 ? v.g : c == 2 ? v.b : v.a;
  }
  static void Put(QK_ColorVector& v, int c, float f) {
    (c == 0 ? v.r : c == 1 ? v.g : c == 2 ? v.b : v.a) = f;
  }
  static int BezierDim(int) { return 0; }
  static bool Noised(int c) { return c < 3; }  // alpha is never noised
  static float NoiseZ(int c, int32_t, float, float) {
    return c == 0 ? 0.0f : c == 1 ? 6.3456f : -3.2345f;
  }
  static const char* Name() { return "AnimColor"; }
  static const char* JSONType() { return "Color"; }
  static bool ReadLegacyValue(QK_IoStream& s, QK_ColorVector& v);
  static void WriteLegacyValue(QK_IoStream& s, const QK_ColorVector& v);
  static void WriteJSONValue(KivoDocWriter& w, const QK_ColorVector& v);
  static void ReadJSONValue(KivoDocReader& r, QK_ColorVector& v);
};

class AnimColor : public AnimTyped<AnimColorTraits> {
 public:
  AnimColor() = default;
  AnimChannel* Duplicate() const override { return new AnimColor(*this); }
  QK_ColorVector GetValue(int32_t frame) const { return ValueAt(frame); }
  // Each byte divided by 255, then SetValue.
  void SetValueRgb(int32_t frame, const rgb_color& c) { SetValue(frame, AnimColorTraits::FromCached(c)); }
  using AnimTyped::SetValueByID;
  void SetValueByID(int32_t id, const rgb_color& c) { SetValueByID(id, AnimColorTraits::FromCached(c)); }
};
