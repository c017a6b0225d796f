#pragma once
// AnimVal - the number channel: one float per key. Its evaluation is the reference of every
// interpolation mode; the other numeric kinds evaluate the same way per component.

#include "model/AnimTyped.h"

struct AnimValTraits {
  using Value = float;
  using Cached = float;
  static constexpr int32_t kType = CHANNEL_VAL;
  static constexpr bool kNumeric = true;
  static constexpr int kComps = 1;
  static constexpr int kBezierDims = 1;
  static constexpr bool kAdditive = true;
  static constexpr bool kCycleUsesInterval = true;
  static float Default() { return 0.0f; }
  static float Empty() { return 0.0f; }
  static float Spare() { return 0.0f; }
  static float ToCached(float v) { return v; }
  static float FromCached(float v) { return v; }
  static float Get(float v, int) { return v; }
  static void Put(float& v, int, float f) { v = f; }
  static int BezierDim(int) { return 0; }
  static bool Noised(int) { return true; }
  // The key count and the last key value set the noise depth, so channels with the same keys in
  // the same range still jitter differently.
  static float NoiseZ(int, int32_t keyCount, float lastValue, float divisor) {
    float z = static_cast<float>(keyCount % 65536) + 5.0f * lastValue;
    if (std::fabs(divisor) > 1e-6f) z /= divisor;
    return z;
  }
  static const char* Name() { return "AnimVal"; }
  static const char* JSONType() { return "Val"; }
  static bool ReadLegacyValue(QK_IoStream& s, float& v);
  static void WriteLegacyValue(QK_IoStream& s, float v);
  static void WriteRuntimeValue(QK_IoStream& s, float v);
  static void WriteJSONValue(KivoDocWriter& w, float v);
  static void ReadJSONValue(KivoDocReader& r, float& v);
};

class AnimVal : public AnimTyped<AnimValTraits> {
 public:
  AnimVal() = default;
  AnimVal(const AnimVal& other) : AnimTyped(other) { fInterpolates = other.fInterpolates; }
  AnimVal& operator=(const AnimVal& other) {
    if (this != &other) {
      AnimTyped::operator=(other);
      fInterpolates = other.fInterpolates;
    }
    return *this;
  }
  AnimChannel* Duplicate() const override { return new AnimVal(*this); }

  // The value at the frame, on the innermost active channel.
  float GetValue(int32_t frame) const { return ValueAt(frame); }

  // When false every key holds its value until the next key. Passed on to every action.
  void SetInterpolates(bool on);
  bool Interpolates() const override { return fInterpolates; }
  // The frame from the first to the last key (frame 0 left out) whose value is closest to target.
  int32_t FrameClosestToValue(float target) const;
  // A lone key of value 1 becomes -1; otherwise every key value times factor. Actions first.
  void MultiplyValues(float factor);
  // Negative key values become 1, others are divided. Undoes MultiplyValues.
  void DivideValues(float divisor);
  // Blur radii stored by files before version 38, and back for writing version 37.
  void ConvertBlurFromLegacy();
  void ConvertBlurToLegacy();

  float fSavedValue = 0.0f;    // belongs to the owner; the channel never touches it
  float fScratchValue = 0.0f;  // belongs to the owner
  bool fInterpolates = true;

 protected:
  void ShareInterpolation(AnimChannel* action) const override {
    if (action && action->ChannelType() == CHANNEL_VAL)
      static_cast<AnimVal*>(action)->SetInterpolates(fInterpolates);
  }
};

// Blur radius conversions of files before version 38.
float LegacyBlurToCurrent(float x);
float CurrentBlurToLegacy(float x);
