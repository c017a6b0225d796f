#include "model/AnimString.h"

#include "model/AnimTyped_json_p.h"
#include "model/AnimTyped_legacy_p.h"

#include <algorithm>

void AnimStringTraits::WriteJSONValue(KivoDocWriter& w, const QK_String& v) { w.Key(v.Buffer()); }
void AnimStringTraits::ReadJSONValue(KivoDocReader& r, QK_String& v) { r.ValueAsString(&v); }

bool AnimStringTraits::ReadLegacyValue(QK_IoStream& s, QK_String& v) { return s.ReadString(v); }
void AnimStringTraits::WriteLegacyValue(QK_IoStream& s, const QK_String& v) {
  s.WriteQuotedString(v.Buffer());
}
void AnimStringTraits::WriteRuntimeValue(QK_IoStream& s, const QK_String& v) {
  s.WriteJSONString(v.Buffer());
}

template class AnimTyped<AnimStringTraits>;

const char* AnimString::GetValue(int32_t frame) const {
  const AnimString* ch = static_cast<const AnimString*>(Inner());
  return ch->EvalStepping(ch->OwnKeys(), frame)->Buffer();
}

const char* AnimString::GetValueByID(int32_t id) const {
  const AnimString* ch = static_cast<const AnimString*>(Inner());
  if (id < 0 || id >= ch->fKeyCount) {
    ReportOutOfRange("GetValueByID");
    return nullptr;
  }
  return ch->fValues[id].Buffer();
}

void AnimString::GetTransition(int32_t frame, QK_String& from, QK_String& to, float& progress) const {
  const AnimString* ch = static_cast<const AnimString*>(Inner());
  from.Set("");
  to.Set("");
  progress = 0.0f;
  const int32_t n = ch->fKeyCount;
  if (n == 0) return;
  const auto text = [ch](int32_t f) { return QK_String(ch->GetValue(f)); };
  const int32_t e = ch->GetClosestKeyID(frame);
  const int32_t te = ch->fWhen[e];
  const InterpSetting& s = ch->fInterp[e];
  if (te == frame) {
    from = text(frame);
    to = from;
    return;
  }
  if (s.interpMode == INTERP_CYCLE) {
    const int32_t f = ch->CycleFrame(ch->EffectiveFrame(frame, te, s), te, CycleTarget(s, te));
    const int32_t k = ch->GetClosestKeyID(f);
    const int32_t tk = ch->fWhen[k];
    const int32_t tn = k + 1 < n ? ch->fWhen[k + 1] : tk;
    from = text(tk);
    to = text(tn);
    progress = tn == tk ? 1.0f : static_cast<float>(f - tk) / static_cast<float>(tn - tk);
    return;
  }
  if (s.interpMode == INTERP_POSE) {
    const QK_String cur = text(frame);
    int32_t start = frame;
    while (start - 1 > te && !ch->HasKey(start - 1) && text(start - 1) == cur) --start;
    from = text(start);
    const int32_t lastFrame = ch->fWhen[n - 1];
    const int32_t limit = frame < lastFrame ? lastFrame : frame + 200;
    int32_t end = frame;
    while (end < limit) {
      ++end;
      if (ch->HasKey(end) || !(text(end) == from)) break;
    }
    to = text(end);
    progress = end == start ? 0.0f : static_cast<float>(frame - start) / static_cast<float>(end - start);
    return;
  }
  if (n >= 2 && frame < ch->fWhen[n - 1]) {
    const int32_t t1 = ch->fWhen[e + 1];
    from = ch->fValues[e];
    to = text(t1);
    if (s.interpMode == INTERP_STEP) return;
    const int32_t h = s.hold;
    if (h > 0 || s.interval > 1) {
      const int32_t l = ch->EffectiveFrame(frame, te + h, s);
      // A hold that covers the whole segment leaves no span to progress through.
      const int32_t span = t1 - h - te;
      progress = span > 0 ? static_cast<float>(l - h - te) / static_cast<float>(span) : 0.0f;
      progress = std::min(std::max(progress, 0.0f), 1.0f);
    } else {
      // Clamped as well: before the first key the fraction would come out negative.
      progress = static_cast<float>(frame - te) / static_cast<float>(t1 - te);
      progress = std::min(std::max(progress, 0.0f), 1.0f);
    }
    return;
  }
  from = ch->fValues[e];
  to = from;
}
