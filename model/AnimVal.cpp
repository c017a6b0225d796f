#include "model/AnimVal.h"

#include "model/AnimTyped_json_p.h"
#include "model/AnimTyped_legacy_p.h"

void AnimValTraits::WriteJSONValue(KivoDocWriter& w, float v) { w.WriteNumber(v); }
void AnimValTraits::ReadJSONValue(KivoDocReader& r, float& v) { r.ValueAsFloat(&v); }

bool AnimValTraits::ReadLegacyValue(QK_IoStream& s, float& v) { return s.ReadFloat(&v); }
void AnimValTraits::WriteLegacyValue(QK_IoStream& s, float v) {
  s.WriteFloat(v);
}
void AnimValTraits::WriteRuntimeValue(QK_IoStream& s, float v) {
  s.WriteFloat(v);
}

template class AnimTyped<AnimValTraits>;

void AnimVal::SetInterpolates(bool on) {
  fInterpolates = on;
  for (auto& action : fActions)
    if (action->ChannelType() == CHANNEL_VAL) static_cast<AnimVal*>(action.get())->SetInterpolates(on);
}

int32_t AnimVal::FrameClosestToValue(float target) const {
  const AnimVal* ch = static_cast<const AnimVal*>(Inner());
  if (ch->fKeyCount == 0) return 0;
  if (ch->fKeyCount == 1) return ch->fWhen[0];
  int32_t best = 1;
  float bestDistance = 1000000.0f;
  for (int64_t f = ch->fWhen[0]; f <= ch->fWhen[ch->fKeyCount - 1]; ++f) {
    if (f == 0) continue;
    const float d = std::fabs(GetValue(static_cast<int32_t>(f)) - target);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int32_t>(f);
    }
  }
  return best;
}

void AnimVal::MultiplyValues(float factor) {
  for (auto& action : fActions) static_cast<AnimVal*>(action.get())->MultiplyValues(factor);
  if (fKeyCount == 1 && std::fabs(fValues[0] - 1.0f) < 1e-6f)
    fValues[0] = -1.0f;
  else
    for (int32_t i = 0; i < fKeyCount; ++i) fValues[i] *= factor;
  SetCurFrame(fCurFrame);
}

void AnimVal::DivideValues(float divisor) {
  for (auto& action : fActions) static_cast<AnimVal*>(action.get())->DivideValues(divisor);
  for (int32_t i = 0; i < fKeyCount; ++i) fValues[i] = fValues[i] < 0.0f ? 1.0f : fValues[i] / divisor;
  SetCurFrame(fCurFrame);
}

void AnimVal::ConvertBlurFromLegacy() {
  for (auto& action : fActions) static_cast<AnimVal*>(action.get())->ConvertBlurFromLegacy();
  for (int32_t i = 0; i < fKeyCount; ++i) fValues[i] = LegacyBlurToCurrent(fValues[i]);
}

void AnimVal::ConvertBlurToLegacy() {
  for (auto& action : fActions) static_cast<AnimVal*>(action.get())->ConvertBlurToLegacy();
  for (int32_t i = 0; i < fKeyCount; ++i) fValues[i] = CurrentBlurToLegacy(fValues[i]);
}

// ================================================================================================
// Blur radius conversions
// ================================================================================================

namespace {
const float kBreak[8] = {0, 4, 8, 16, 64, 128, 256, 512};
const float kFactor[8] = {1, 0.2f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.2f};
}  // namespace

float LegacyBlurToCurrent(float x) {
  const float big = 486.0f * x;
  for (int i = 1; i <= 6; ++i)
    if (big < kBreak[i])
      return x * (kFactor[i - 1] + (big - kBreak[i - 1]) / (kBreak[i] - kBreak[i - 1]) *
                                       (kFactor[i] - kFactor[i - 1]));
  return x * 0.25f;
}

float CurrentBlurToLegacy(float x) {
  const float big = 486.0f * x;
  for (int i = 1; i <= 6; ++i) {
    const float hi = kBreak[i] * kFactor[i], lo = kBreak[i - 1] * kFactor[i - 1];
    if (big < hi)
      return x / (kFactor[i - 1] + (big - lo) / (hi - lo) * (kFactor[i] - kFactor[i - 1]));
  }
  return x * 4.0f;
}
