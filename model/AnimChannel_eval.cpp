// AnimChannel - frame mappings, shape functions and action activation.

#include "model/AnimChannel.h"

#include "document/io/KivoDocWriter.h"

#include <cmath>
#include <cstring>

int32_t AnimChannel::CycleFrame(int32_t frame, int32_t b, int32_t c) const {
  if (fActiveAction) return fActiveAction->CycleFrame(frame, b, c);
  const auto hold = [this](int32_t at) {
    const int32_t id = GetClosestKeyID(at);
    return id >= 0 && fWhen[id] == at ? fInterp[id].hold : 0;
  };
  return CycleFrameOf(hold, frame, b, c);
}

int32_t AnimChannel::EffectiveFrame(int32_t frame, int32_t b, const InterpSetting& s) const {
  const AnimChannel* ch = Innermost();
  return EffectiveFrameOf(ch->fKeyCount, [ch](int32_t i) { return ch->fWhen[i]; }, frame, b, s);
}

float BounceFactor(float m, int32_t n, float r) {
  if (n < 1) n = 3;
  if (r < 1e-6f) r = 0.5f;
  const float w = std::sqrt(1.0f / static_cast<float>(n));
  const float half = w / 2.0f;
  float amplitude = 1.0f;
  float p;
  if (m <= half) {
    p = m / half * 0.5f + 0.5f;
  } else {
    p = (m - half) / (1.0f - half);
    amplitude = r;
    for (int32_t i = 1; i < n; ++i) {
      if (p <= w) {
        p = p / w;
        break;
      }
      p = (p - w) / (1.0f - w);
      amplitude *= r;
    }
  }
  const float q = 2.0f * p - 1.0f;
  return 1.0f - (1.0f - q * q) * amplitude;
}

float ElasticFactor(float m, int32_t n, float s) {
  if (n > 10000) return 1.0f - ElasticFactor(1.0f - m, n - 10000, s);
  if (n < 1) n = 4;
  if (s < 1e-6f) s = 1.0f;
  const float s3 = 3.0f * s;
  const float pi = 3.1415927f;
  const float nf = static_cast<float>(n);
  const float omega = (n % 2 != 0) ? (nf + 1.0f) * 2.0f * pi * 0.5f + pi / 2.0f - pi
                                   : nf * 2.0f * pi * 0.5f + pi / 2.0f;
  float base = 2.0f;
  if (s3 > 1.0001f)
    base = std::max(1.0f, 2.0f - s3 / 10.0f);
  else if (s3 < 0.9999f)
    base = 3.0f - s3;
  return std::pow(base, -10.0f * m) * std::sin(omega * m + 4.712389f) + 1.0f;
}

void AnimChannel::ActivateAction(const char* name) {
  fActiveAction = nullptr;
  if (!name || !*name) {
    SetCurFrame(fCurFrame);
    return;
  }
  const bool ref = fRef;
  AnimChannel* action = ActionByName(name);
  if (!action) {
    std::unique_ptr<AnimChannel> fresh(NewAction());
    ShareInterpolation(fresh.get());
    fresh->fName.Set(name);
    action = fresh.get();
    fActions.push_back(std::move(fresh));
  }
  // Keys frame 0 of the main timeline, which copies its value into every action's first key.
  AddKey(0);
  fActiveAction = action;
  ShareInterpolation(action);
  SetCurFrame(fCurFrame);
  fRef = ref;
}

void AnimChannel::WriteJSON(KivoDocWriter& writer, bool, bool) {
  writer.StartObject();
  writer.WriteStringMember("type", "Channel");
  writer.EndObject();
}
