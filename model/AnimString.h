#pragma once
// AnimString - a text channel. Texts never interpolate; switch layers read a string channel as a
// pair of texts with the progress between them (GetTransition) to cross-fade sub-layers.

#include "model/AnimTyped.h"

struct AnimStringTraits {
  using Value = QK_String;
  using Cached = QK_String;
  static constexpr int32_t kType = CHANNEL_STRING;
  static constexpr bool kNumeric = false;
  static constexpr int kComps = 1;
  static constexpr int kBezierDims = 1;
  static constexpr bool kAdditive = false;
  static constexpr bool kCycleUsesInterval = false;
  static QK_String Default() { return QK_String(); }
  static QK_String Empty() { return QK_String(); }
  static QK_String Spare() { return QK_String(); }
  static QK_String ToCached(const QK_String& v) { return v; }
  static QK_String FromCached(const QK_String& v) { return v; }
  // Not numeric: the per-component hooks are never reached.
  static float Get(const Value&, int) { return 0.0f; }
  static void Put(Value&, int, float) {}
  static int BezierDim(int) { return 0; }
  static bool Noised(int) { return false; }
  static float NoiseZ(int, int32_t, float, float) { return 0.0f; }

  static const char* Name() { return "AnimString"; }
  static const char* JSONType() { return "String"; }
  static bool ReadLegacyValue(QK_IoStream& s, QK_String& v);
  static void WriteLegacyValue(QK_IoStream& s, const QK_String& v);
  static void WriteRuntimeValue(QK_IoStream& s, const QK_String& v);
  static void WriteJSONValue(KivoDocWriter& w, const QK_String& v);
  static void ReadJSONValue(KivoDocReader& r, QK_String& v);
};

class AnimString : public AnimTyped<AnimStringTraits> {
 public:
  AnimString() = default;
  AnimChannel* Duplicate() const override { return new AnimString(*this); }
  using AnimTyped::SetValue;
  void SetValue(int32_t frame, const char* text) { SetValue(frame, QK_String(text)); }
  // A view of text held by the channel, valid until its keys change or its next pose read.
  const char* GetValue(int32_t frame) const;
  using AnimTyped::SetValueByID;
  void SetValueByID(int32_t id, const char* text) { SetValueByID(id, QK_String(text)); }
  // The key's text, or null (and a console line) for a bad id.
  const char* GetValueByID(int32_t id) const;
  // The texts on either side of the frame and the progress between them.
  void GetTransition(int32_t frame, QK_String& from, QK_String& to, float& progress) const;

 private:
  // For GetTransition on pose key e: the first and the end frame of the run of one text around
  // the frame, found from the key frames. False when the action cycles or poses in turn.
  bool PoseRun(int32_t e, int32_t frame, int64_t limit, int64_t& start, int64_t& end) const;
};
