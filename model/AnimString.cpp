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
    progress = tn == tk ? 1.0f
                        : static_cast<float>(static_cast<int64_t>(f) - tk) /
                              static_cast<float>(static_cast<int64_t>(tn) - tk);
    return;
  }
  if (s.interpMode == INTERP_POSE) {
    // The run of frames around the frame that show one text, bounded by the pose key behind and
    // by the next key ahead (or 200 frames past the last key).
    const int64_t lastFrame = ch->fWhen[n - 1];
    const int64_t limit = std::min<int64_t>(
        frame < lastFrame ? lastFrame : static_cast<int64_t>(frame) + 200, INT32_MAX);
    int64_t start = frame, end = frame;
    if (!ch->PoseRun(e, frame, limit, start, end)) {
      // An action that cycles or poses in turn: frame by frame.
      const QK_String cur = text(frame);
      while (start - 1 > te && !ch->HasKey(static_cast<int32_t>(start - 1)) &&
             text(static_cast<int32_t>(start - 1)) == cur)
        --start;
      from = text(static_cast<int32_t>(start));
      while (end < limit) {
        ++end;
        if (ch->HasKey(static_cast<int32_t>(end)) || !(text(static_cast<int32_t>(end)) == from)) break;
      }
    } else {
      from = text(static_cast<int32_t>(start));
    }
    to = text(static_cast<int32_t>(end));
    progress = end == start ? 0.0f
                            : static_cast<float>(static_cast<int64_t>(frame) - start) /
                                  static_cast<float>(end - start);
    return;
  }
  if (n >= 2 && frame < ch->fWhen[n - 1]) {
    const int32_t t1 = ch->fWhen[e + 1];
    from = ch->fValues[e];
    to = text(t1);
    if (s.interpMode == INTERP_STEP) return;
    const int32_t h = s.hold;
    if (h > 0 || s.interval > 1) {
      const int64_t l = ch->EffectiveFrame(frame, ClampFrame(static_cast<int64_t>(te) + h), s);
      // A hold that covers the whole segment leaves no span to progress through.
      const int64_t span = static_cast<int64_t>(t1) - h - te;
      progress = span > 0 ? static_cast<float>(l - h - te) / static_cast<float>(span) : 0.0f;
      progress = std::min(std::max(progress, 0.0f), 1.0f);
    } else {
      // Clamped as well: before the first key the fraction would come out negative.
      progress = static_cast<float>(static_cast<int64_t>(frame) - te) /
                 static_cast<float>(static_cast<int64_t>(t1) - te);
      progress = std::min(std::max(progress, 0.0f), 1.0f);
    }
    return;
  }
  from = ch->fValues[e];
  to = from;
}

bool AnimString::PoseRun(int32_t e, int32_t frame, int64_t limit, int64_t& start, int64_t& end) const {
  const int32_t n = fKeyCount;
  const int64_t te = fWhen[e];
  if (frame < te) {
    // Before the first key: its text up to it.
    start = frame;
    end = te;
    return true;
  }
  const InterpSetting& s = fInterp[e];
  const AnimString* action = static_cast<const AnimString*>(PoseAction(s));
  const int32_t na = action ? action->fKeyCount : 0;
  if (action) {
    // Runs follow the action's key frames only while it steps plainly through ascending keys.
    if (action->fActiveAction) return false;
    for (int32_t i = 0; i < na; ++i)
      if (action->fInterp[i].interpMode == INTERP_CYCLE ||
          action->fInterp[i].interpMode == INTERP_POSE ||
          (i > 0 && action->fWhen[i] <= action->fWhen[i - 1]))
        return false;
  }
  static const QK_String kEmpty;
  constexpr int64_t kEver = INT64_MAX / 4;
  const bool holds = e == n - 1 && s.hold > 0;
  struct Run {
    const QK_String* text;
    int64_t lo, hi;
  };
  // The frames after the key that show one text, around f (f > te).
  const auto run_at = [&](int64_t f) -> Run {
    if (holds && f - te <= s.hold) return {&fValues[e], te + 1, te + s.hold};
    const int64_t lo = holds ? te + s.hold + 1 : te + 1;
    if (!action) return {&fValues[e], lo, kEver};
    if (na == 0) return {&kEmpty, lo, kEver};
    const int64_t g = f - te + 1;
    int32_t i = 0;
    if (g > action->fWhen[0])
      i = ClosestKeyID(na, ClampFrame(g), [action](int32_t k) { return action->fWhen[k]; });
    const int64_t hi = i + 1 < na ? te + action->fWhen[i + 1] - 2 : kEver;
    if (i == 0) return {&fValues[e], lo, hi};
    return {&action->fValues[i], std::max(lo, te + action->fWhen[i] - 1), hi};
  };
  Run p = run_at(frame);
  const QK_String& cur = *p.text;
  start = p.lo;
  while (start - 1 > te) {
    const Run q = run_at(start - 1);
    if (!(*q.text == cur)) break;
    start = q.lo;
  }
  const int64_t bound = std::min<int64_t>(e + 1 < n ? fWhen[e + 1] : kEver, limit);
  for (;;) {
    if (p.hi + 1 >= bound) {
      end = bound;
      break;
    }
    const Run q = run_at(p.hi + 1);
    if (!(*q.text == cur)) {
      end = p.hi + 1;
      break;
    }
    p = q;
  }
  return true;
}
