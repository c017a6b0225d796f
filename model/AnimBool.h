#pragma once
// AnimBool - a boolean channel. Booleans never interpolate: keys step, cycle and play actions.

#include "model/AnimTyped.h"

// One key value: a byte-sized bool that std::vector stores as itself.
struct BoolKey {
  bool v = false;
  BoolKey(bool b = false) : v(b) {}  // NOLINT: converts both ways on purpose
  operator bool() const { return v; }
};

struct AnimBoolTraits {
  using Value = BoolKey;
  using Cached = bool;
  static constexpr int32_t kType = CHANNEL_BOOL;
  static constexpr bool kNumeric = false;
  static constexpr int kComps = 1;
  static constexpr int kBezierDims = 1;
  static constexpr bool kAdditive = false;
  static constexpr bool kCycleUsesInterval = true;
  static BoolKey Default() { return false; }
  static BoolKey Empty() { return false; }
  static BoolKey Spare() { return false; }
  static bool ToCached(BoolKey v) { return v; }
  static BoolKey FromCached(bool v) { return v; }
  // Not numeric: the per-component hooks are never reached.
  static float Get(const Value&, int) { return 0.0f; }
  static void Put(Value&, int, float) {}
  static int BezierDim(int) { return 0; }
  static bool Noised(int) { return false; }
  static float NoiseZ(int, int32_t, float, float) { return 0.0f; }

  static const char* Name() { return "AnimBool"; }
  static const char* JSONType() { return "Bool"; }
  static bool ReadLegacyValue(QK_IoStream& s, BoolKey& v);
  static void WriteLegacyValue(QK_IoStream& s, BoolKey v);
  static void WriteRuntimeValue(QK_IoStream& s, BoolKey v);
  static void WriteJSONValue(KivoDocWriter& w, BoolKey v);
  static void ReadJSONValue(KivoDocReader& r, BoolKey& v);
};

class AnimBool : public AnimTyped<AnimBoolTraits> {
 public:
  AnimBool() = default;
  AnimChannel* Duplicate() const override { return new AnimBool(*this); }
  bool GetValue(int32_t frame) const { return ValueAt(frame); }
};
