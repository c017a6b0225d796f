#include "model/AnimChannel.h"

#include "model/AnimBool.h"
#include "model/AnimColor.h"
#include "model/AnimString.h"
#include "model/AnimVal.h"
#include "model/AnimVec2.h"
#include "model/AnimVec3.h"

#include "foundation/QK_ConsoleError.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {
std::atomic<int32_t> gDefaultInterp{1};
std::atomic<int32_t> gDefaultInterval{1};
constexpr float kHalfPi = 1.5707964f;
}  // namespace

int32_t DefaultInterp() { return gDefaultInterp.load(std::memory_order_relaxed); }
void SetDefaultInterp(int32_t mode) { gDefaultInterp.store(mode, std::memory_order_relaxed); }
int32_t DefaultInterval() { return gDefaultInterval.load(std::memory_order_relaxed); }
void SetDefaultInterval(int32_t v) { gDefaultInterval.store(v, std::memory_order_relaxed); }

// ================================================================================================
// InterpSetting
// ================================================================================================

bool InterpSetting::IsAdditiveCycle() const {
  if (interpMode != INTERP_CYCLE) return false;
  return val2 > -0.000001f ? val1 < -900000.0f : val2 < -900000.0f;
}

void InterpSetting::SetAdditiveCycle() {
  if (interpMode != INTERP_CYCLE) return;
  if (val2 > -0.000001f)
    val1 = -1000000.0f;
  else
    val2 = -1000000.0f;
}

float InterpSetting::BezierOutAngle(int i) const {
  return interpMode == INTERP_BEZIER && i >= 0 && i < 3 ? bezierOutAngle[i] : 0.0f;
}
float InterpSetting::BezierInAngle(int i) const {
  return interpMode == INTERP_BEZIER && i >= 0 && i < 3 ? bezierInAngle[i] : 0.0f;
}
float InterpSetting::BezierOutPercentage(int i) const {
  return interpMode == INTERP_BEZIER && i >= 0 && i < 3 ? bezierOutPercentage[i] : 0.25f;
}
float InterpSetting::BezierInPercentage(int i) const {
  return interpMode == INTERP_BEZIER && i >= 0 && i < 3 ? bezierInPercentage[i] : 0.25f;
}

static void set_angle(float (&slots)[3], int i, float a) {
  a = std::min(std::max(a, -kHalfPi), kHalfPi);
  if (i == -1)
    slots[0] = slots[1] = slots[2] = a;
  else if (i >= 0 && i < 3)
    slots[i] = a;
}

void InterpSetting::SetBezierOutAngle(int i, float a) {
  if (interpMode == INTERP_BEZIER) set_angle(bezierOutAngle, i, a);
}
void InterpSetting::SetBezierInAngle(int i, float a) {
  if (interpMode == INTERP_BEZIER) set_angle(bezierInAngle, i, a);
}

// A dimension index stores whatever the mode; -1 (all three) only on Bezier keys.
static void set_length(float (&slots)[3], int i, float p, bool bezier) {
  p = std::min(std::fabs(p), 1.0f);
  if (i == -1) {
    if (bezier) slots[0] = slots[1] = slots[2] = p;
  } else if (i >= 0 && i < 3) {
    slots[i] = p;
  }
}

void InterpSetting::SetBezierOutPercentage(int i, float p) {
  set_length(bezierOutPercentage, i, p, interpMode == INTERP_BEZIER);
}
void InterpSetting::SetBezierInPercentage(int i, float p) {
  set_length(bezierInPercentage, i, p, interpMode == INTERP_BEZIER);
}

// ================================================================================================
// AnimChannel - construction and copying
// ================================================================================================

AnimChannel::AnimChannel() : fWhen(2, 0), fInterp(2) {}

AnimChannel::~AnimChannel() = default;

AnimChannel::AnimChannel(const AnimChannel& other) { CopyKeys(other); }

AnimChannel& AnimChannel::operator=(const AnimChannel& other) {
  if (this != &other) CopyKeys(other);
  return *this;
}

void AnimChannel::CopyKeys(const AnimChannel& source) {
  fActiveAction = nullptr;
  fActions.clear();
  fCurFrame = source.fCurFrame;
  fMuted = source.fMuted;
  fName = source.fName;
  fRef = source.fRef;
  fKeyCount = source.fKeyCount;
  fKeyCapacity = source.fKeyCapacity;
  fWhen.assign(fKeyCapacity, 0);
  fInterp.assign(fKeyCapacity, InterpSetting());
  std::copy_n(source.fWhen.begin(), fKeyCount, fWhen.begin());
  std::copy_n(source.fInterp.begin(), fKeyCount, fInterp.begin());
  for (const auto& action : source.fActions) fActions.emplace_back(action->Duplicate());
}

AnimChannel* AnimChannel::NewChannel(int32_t type) {
  switch (type) {
    case CHANNEL_VAL: return new AnimVal();
    case CHANNEL_VEC2: return new AnimVec2();
    case CHANNEL_COLOR: return new AnimColor();
    case CHANNEL_BOOL: return new AnimBool();
    case CHANNEL_STRING: return new AnimString();
    case CHANNEL_VEC3: return new AnimVec3();
    default: return nullptr;
  }
}

AnimChannel* AnimChannel::NewAction() const { return NewChannel(ChannelType()); }

void AnimChannel::ReportOutOfRange(const char* method) const {
  const std::string line = std::string(KindName()) + ":" + method + " - out of range";
  QK_ConsoleError(line.c_str());
}

AnimChannel* AnimChannel::Innermost() {
  AnimChannel* ch = this;
  while (ch->fActiveAction) ch = ch->fActiveAction;
  return ch;
}

const AnimChannel* AnimChannel::Innermost() const {
  const AnimChannel* ch = this;
  while (ch->fActiveAction) ch = ch->fActiveAction;
  return ch;
}

// ================================================================================================
// AnimChannel - base virtual operations
// ================================================================================================

bool AnimChannel::ReadJSON(KivoDocReader&, bool, bool) { return true; }
bool AnimChannel::ReadLegacy(QK_IoStream&, bool, bool) { return true; }
void AnimChannel::WriteLegacy(QK_IoStream&, bool, bool) {}
void AnimChannel::WriteRuntimeJSON(QK_IoStream&, QK_Message*) {}

int32_t AnimChannel::Duration() {
  if (fActiveAction) return fActiveAction->Duration();
  if (fKeyCount <= 0) return 0;
  const int32_t last = fKeyCount - 1;
  const InterpSetting& s = fInterp[last];
  const int32_t wL = fWhen[last];
  if (s.interpMode == INTERP_POSE) {
    const int32_t a = RoundHalfAway(s.val1);
    if (a >= 0 && a < CountActions())
      return ClampFrame(static_cast<int64_t>(fActions[a]->Duration()) + wL - 1);
    return wL;
  }
  return s.hold > 0 ? ClampFrame(static_cast<int64_t>(wL) + s.hold) : wL;
}

void AnimChannel::SetCurFrame(int32_t frame) {
  if (fActiveAction) fActiveAction->SetCurFrame(frame);
  fCurFrame = frame;
}

void AnimChannel::StoreValue() { AddKey(fCurFrame); }
void AnimChannel::AddKey(int32_t) { fRef = false; }
void AnimChannel::Reset(int32_t) {}

void AnimChannel::RemoveKeyAt(int32_t id) {
  for (int32_t i = id; i + 1 < fKeyCount; ++i) {
    fWhen[i] = fWhen[i + 1];
    fInterp[i] = fInterp[i + 1];
    MoveValue(i + 1, i);
  }
  --fKeyCount;
}

void AnimChannel::DeleteKey(int32_t frame) {
  if (fActiveAction) return fActiveAction->DeleteKey(frame);
  if (SplitDimensionCount() > 0) {
    for (int32_t d = 0; d < SplitDimensionCount(); ++d) SplitDimension(d)->DeleteKey(frame);
    return;
  }
  if (fKeyCount < 2) return;
  const int32_t id = GetClosestKeyID(frame);
  if (id < 0 || fWhen[id] != frame) return;
  fRef = false;
  RemoveKeyAt(id);
}

void AnimChannel::DeleteKeyByID(int32_t id) {
  if (fActiveAction) return fActiveAction->DeleteKeyByID(id);
  if (id < 0 || id >= fKeyCount) return ReportOutOfRange("DeleteKeyByID");
  fRef = false;
  RemoveKeyAt(id);
}

void AnimChannel::SwapKeys(int32_t id1, int32_t id2) {
  if (fActiveAction) return fActiveAction->SwapKeys(id1, id2);
  if (id1 < 0 || id1 >= fKeyCount || id2 < 0 || id2 >= fKeyCount) return;
  fRef = false;
  std::swap(fWhen[id1], fWhen[id2]);
  std::swap(fInterp[id1], fInterp[id2]);
  SwapValues(id1, id2);
}

void AnimChannel::ResizeKeyStorage(int32_t capacity) {
  fKeyCapacity = capacity;
  fWhen.resize(capacity, 0);
  // Slots beyond the keys hold the defaults of a new key.
  fInterp.resize(fKeyCount);
  fInterp.resize(capacity, InterpSetting());
}

void AnimChannel::GrowKeyStorage() {
  if (fActiveAction) return fActiveAction->GrowKeyStorage();
  ResizeKeyStorage(std::max(fKeyCapacity, 1) * 2);
}

void AnimChannel::Mute(bool on) { fMuted = on; }

void AnimChannel::InsertAction(const char*, int32_t) {}
void AnimChannel::InsertActionByReference(const char*, int32_t) {}
float AnimChannel::BlendAction(const char* name, int32_t frame, float) {
  InsertAction(name, frame);
  return 0.0f;
}

void AnimChannel::MeasureBezierSlopes(int32_t, int32_t, bool, float outAngle[3], float inAngle[3]) {
  for (int i = 0; i < 3; ++i) outAngle[i] = inAngle[i] = 0.0f;
}

// ================================================================================================
// AnimChannel - keys by frame and by id
// ================================================================================================

int32_t AnimChannel::CountKeys() const { return Innermost()->fKeyCount; }

int32_t AnimChannel::GetKeyWhen(int32_t id) const {
  const AnimChannel* ch = Innermost();
  if (id < 0 || id >= ch->fKeyCount) {
    QK_ConsoleError("AnimChannel:GetKeyWhen - out of range");
    return 0;
  }
  return ch->fWhen[id];
}

int32_t AnimChannel::GetClosestKeyID(int32_t frame) const {
  const AnimChannel* ch = Innermost();
  return ClosestKeyID(ch->fKeyCount, frame, [ch](int32_t i) { return ch->fWhen[i]; });
}

bool AnimChannel::HasKey(int32_t frame) const {
  const AnimChannel* ch = Innermost();
  const int32_t id = ch->GetClosestKeyID(frame);
  return id >= 0 && ch->fWhen[id] == frame;
}

int32_t AnimChannel::NextKeyID(int32_t frame) const {
  const int32_t id = GetClosestKeyID(frame);
  if (id < 0 || id >= CountKeys() - 1) return -1;
  return id + 1;
}

int32_t AnimChannel::PrevKeyID(int32_t frame) const {
  const int32_t id = GetClosestKeyID(frame);
  if (id < 0 || id >= CountKeys()) return -1;
  return GetKeyWhen(id) >= frame ? id - 1 : id;
}

int32_t AnimChannel::CurFrame() const { return Innermost()->fCurFrame; }

static void set_key_when(AnimChannel* ch, int32_t id, int32_t frame, bool restrict) {
  if (restrict) {
    if (id > 0 && frame <= ch->fWhen[id - 1]) return;
    if (id < ch->fKeyCount - 1 && frame >= ch->fWhen[id + 1]) return;
  }
  const int32_t old = ch->fWhen[id];
  for (int32_t d = 0; d < ch->SplitDimensionCount(); ++d) {
    AnimChannel* dim = ch->SplitDimension(d);
    const int32_t did = dim->GetClosestKeyID(old);
    if (did < 0 || dim->fWhen[did] != old) continue;
    if (restrict)
      dim->SetKeyWhen(did, frame);
    else
      dim->SetKeyWhenNoRestriction(did, frame);
  }
  ch->fRef = false;
  ch->fWhen[id] = frame;
}

void AnimChannel::SetKeyWhen(int32_t id, int32_t frame) {
  AnimChannel* ch = Innermost();
  if (id < 0 || id >= ch->fKeyCount) return QK_ConsoleError("AnimChannel:SetKeyWhen - out of range");
  set_key_when(ch, id, frame, true);
}

void AnimChannel::SetKeyWhenNoRestriction(int32_t id, int32_t frame) {
  AnimChannel* ch = Innermost();
  if (id < 0 || id >= ch->fKeyCount) return QK_ConsoleError("AnimChannel:SetKeyWhenNoRestriction - out of range");
  set_key_when(ch, id, frame, false);
}

void AnimChannel::MakeKeyframesConsistent(bool dropDuplicates) {
  AnimChannel* ch = Innermost();
  const int32_t n = ch->fKeyCount;
  // A stable sort of key ids by frame (keys on equal frames keep their order), then one pass
  // that keeps one key per frame: of two keys on a frame the earlier survives only when it is
  // selected and the later is not. Values and settings travel with their frames.
  std::vector<int32_t> order(static_cast<size_t>(std::max(n, 0)));
  for (int32_t i = 0; i < n; ++i) order[i] = i;
  const std::vector<int32_t>& when = ch->fWhen;
  std::stable_sort(order.begin(), order.end(), [&when](int32_t a, int32_t b) { return when[a] < when[b]; });
  size_t kept = 0;
  for (const int32_t id : order) {
    if (dropDuplicates && kept > 0 && when[order[kept - 1]] == when[id]) {
      const bool prevSel = ch->fInterp[order[kept - 1]].flags & KEY_SELECTED;
      const bool curSel = ch->fInterp[id].flags & KEY_SELECTED;
      if (!(prevSel && !curSel)) order[kept - 1] = id;
      continue;
    }
    order[kept++] = id;
  }
  order.resize(kept);
  bool changed = static_cast<int32_t>(kept) != n;
  for (size_t i = 0; i < kept && !changed; ++i) changed = order[i] != static_cast<int32_t>(i);
  if (changed) {
    ch->fRef = false;
    ch->ApplyKeyOrder(order);
  }
  for (int32_t d = 0; d < ch->SplitDimensionCount(); ++d)
    ch->SplitDimension(d)->MakeKeyframesConsistent(dropDuplicates);
}

void AnimChannel::ApplyKeyOrder(const std::vector<int32_t>& order) {
  std::vector<int32_t> when(fKeyCapacity, 0);
  std::vector<InterpSetting> interp(fKeyCapacity);
  for (size_t i = 0; i < order.size(); ++i) {
    when[i] = fWhen[order[i]];
    interp[i] = fInterp[order[i]];
  }
  fWhen.swap(when);
  fInterp.swap(interp);
  GatherValues(order);
  fKeyCount = static_cast<int32_t>(order.size());
}

void AnimChannel::Clear(int32_t frame) {
  AnimChannel* ch = Innermost();
  if (ch->fKeyCount <= 0) return;
  ch->fRef = false;
  ch->fKeyCount = 1;
  if (ch->fWhen[0] == frame) return;
  ch->AddKey(frame);
  if (ch->fKeyCount == 2) ch->DeleteKey(ch->fWhen[0] == frame ? ch->fWhen[1] : ch->fWhen[0]);
}

void AnimChannel::ClearAfter(int32_t frame) {
  AnimChannel* ch = Innermost();
  if (ch->fKeyCount <= 0) return;
  ch->fRef = false;
  for (int32_t i = ch->fKeyCount - 1; i >= 1; --i) {
    if (ch->fWhen[i] <= frame) break;
    ch->DeleteKey(ch->fWhen[i]);
  }
}

void AnimChannel::ClearBefore(int32_t frame) {
  AnimChannel* ch = Innermost();
  if (ch->fKeyCount <= 0) return;
  ch->fRef = false;
  ch->AddKey(0);
  for (int32_t i = 0; i < ch->fKeyCount;) {
    const int32_t w = ch->fWhen[i];
    if (w == 0) {
      ++i;
      continue;
    }
    if (w >= frame) break;
    const int32_t before = ch->fKeyCount;
    ch->DeleteKey(w);
    if (ch->fKeyCount == before) ++i;  // a lone key is never deleted
  }
}

// ================================================================================================
// AnimChannel - key interpolation and selection
// ================================================================================================

void AnimChannel::NewKeyInterp(int32_t frame, InterpSetting& out) const {
  out = InterpSetting();
  const int32_t mode = DefaultInterp();
  out.interpMode = mode;
  if (mode >= 0) return;
  out.interpMode = INTERP_SMOOTH;
  // The closest key as GetClosestKeyID finds it: key 0 also for a frame before the first key,
  // so a key inserted at the front copies the first key's setting.
  int32_t id = ClosestKeyID(fKeyCount, frame, [this](int32_t i) { return fWhen[i]; });
  if (id >= 0 && fWhen[id] == frame) --id;
  if (id < 0) return;
  const InterpSetting& prev = fInterp[id];
  if (prev.interpMode == INTERP_CYCLE || prev.interpMode == INTERP_POSE) return;
  out = prev;
  out.flags = 0;
}

static AnimChannel* descend_by_frame(AnimChannel* ch, int32_t frame) {
  while (ch->fActiveAction && !(ch->fKeyCount > 0 && ch->fWhen[0] == frame)) ch = ch->fActiveAction;
  return ch;
}

static AnimChannel* descend_by_id(AnimChannel* ch, int32_t id) {
  while (ch->fActiveAction && id != 0) ch = ch->fActiveAction;
  return ch;
}

static void copy_first_setting_to_actions(AnimChannel* ch) {
  for (auto& action : ch->fActions)
    if (action->fKeyCount > 0) action->fInterp[0] = ch->fInterp[0];
}

void AnimChannel::SetKeyInterp(int32_t frame, int32_t mode, float val1, float val2) {
  AnimChannel* ch = descend_by_frame(this, frame);
  if (ch->SplitDimensionCount() > 0) {
    for (int32_t d = 0; d < ch->SplitDimensionCount(); ++d)
      ch->SplitDimension(d)->SetKeyInterp(frame, mode, val1, val2);
    ch->SyncSplitBack();
    return;
  }
  const int32_t id = ClosestKeyID(ch->fKeyCount, frame, [ch](int32_t i) { return ch->fWhen[i]; });
  if (id < 0 || ch->fWhen[id] != frame) return;
  ch->fRef = false;
  InterpSetting& s = ch->fInterp[id];
  if (mode != INTERP_BEZIER) {
    s.interpMode = mode;
    s.val1 = val1;
    s.val2 = val2;
  } else {
    // Handles follow the curve as it evaluates before the change.
    float outA[3], inA[3];
    const bool hasNext = id + 1 < ch->fKeyCount;
    ch->MeasureBezierSlopes(frame, hasNext ? ch->fWhen[id + 1] : 0, hasNext, outA, inA);
    InterpSetting& k = ch->fInterp[id];
    k.interpMode = INTERP_BEZIER;
    k.val1 = val1;
    k.val2 = val2;
    for (int i = 0; i < 3; ++i) {
      k.bezierOutAngle[i] = std::min(std::max(outA[i], -kHalfPi), kHalfPi);
      k.bezierInAngle[i] = std::min(std::max(inA[i], -kHalfPi), kHalfPi);
      k.bezierOutPercentage[i] = k.bezierInPercentage[i] = 0.33333334f;
    }
  }
  if (id == 0) copy_first_setting_to_actions(ch);
}

void AnimChannel::SetKeyInterp(int32_t frame, const InterpSetting& setting) {
  AnimChannel* ch = descend_by_frame(this, frame);
  if (ch->SplitDimensionCount() > 0) {
    for (int32_t d = 0; d < ch->SplitDimensionCount(); ++d)
      ch->SplitDimension(d)->SetKeyInterp(frame, setting);
    ch->SyncSplitBack();
    return;
  }
  const int32_t id = ClosestKeyID(ch->fKeyCount, frame, [ch](int32_t i) { return ch->fWhen[i]; });
  if (id < 0 || ch->fWhen[id] != frame) return;
  ch->fRef = false;
  ch->fInterp[id] = setting;
  if (id == 0) copy_first_setting_to_actions(ch);
}

static void set_interp_by_id(AnimChannel* self, int32_t id, const InterpSetting* whole, int32_t mode,
                             float val1, float val2) {
  AnimChannel* ch = descend_by_id(self, id);
  if (id < 0 || id >= ch->fKeyCount) {
    QK_ConsoleError("AnimChannel:SetKeyInterpByID - out of range");
    return;
  }
  ch->fRef = false;
  InterpSetting& s = ch->fInterp[id];
  if (whole) {
    s = *whole;
  } else {
    s.interpMode = mode;
    s.val1 = val1;
    s.val2 = val2;
  }
  if (id == 0) copy_first_setting_to_actions(ch);
  const int32_t frame = ch->fWhen[id];
  for (int32_t d = 0; d < ch->SplitDimensionCount(); ++d) {
    AnimChannel* dim = ch->SplitDimension(d);
    const int32_t did = dim->GetClosestKeyID(frame);
    if (did < 0 || dim->GetKeyWhen(did) != frame) continue;
    if (whole)
      dim->SetKeyInterpByID(did, *whole);
    else
      dim->SetKeyInterpByID(did, mode, val1, val2);
  }
}

void AnimChannel::SetKeyInterpByID(int32_t id, int32_t mode, float val1, float val2) {
  set_interp_by_id(this, id, nullptr, mode, val1, val2);
}

void AnimChannel::SetKeyInterpByID(int32_t id, const InterpSetting& setting) {
  set_interp_by_id(this, id, &setting, 0, 0, 0);
}

void AnimChannel::GetKeyInterp(int32_t frame, InterpSetting& out) const {
  const AnimChannel* ch = descend_by_frame(const_cast<AnimChannel*>(this), frame);
  const int32_t id = ClosestKeyID(ch->fKeyCount, frame, [ch](int32_t i) { return ch->fWhen[i]; });
  if (id >= 0 && ch->fWhen[id] == frame) {
    out = ch->fInterp[id];
    return;
  }
  out.interpMode = DefaultInterp() < 0 ? INTERP_SMOOTH : DefaultInterp();
  out.val1 = 0.1f;
  out.val2 = 0.5f;
  out.hold = 0;
}

void AnimChannel::GetKeyInterpByID(int32_t id, InterpSetting& out) const {
  const AnimChannel* ch = descend_by_id(const_cast<AnimChannel*>(this), id);
  if (id < 0 || id >= ch->fKeyCount) {
    QK_ConsoleError("AnimChannel:GetKeyInterpByID - out of range");
    return;
  }
  out = ch->fInterp[id];
}

void AnimChannel::GetKeyInterpByID(int32_t id, int32_t* mode, float* val1, float* val2) const {
  InterpSetting s;
  s.interpMode = INTERP_SMOOTH;
  GetKeyInterpByID(id, s);
  if (mode) *mode = s.interpMode;
  if (val1) *val1 = s.val1;
  if (val2) *val2 = s.val2;
}

int32_t AnimChannel::GetKeyInterpMode(int32_t frame) const {
  InterpSetting s;
  GetKeyInterp(frame, s);
  return s.interpMode;
}

int32_t AnimChannel::GetKeyInterpModeByID(int32_t id) const {
  const AnimChannel* ch = descend_by_id(const_cast<AnimChannel*>(this), id);
  if (id < 0 || id >= ch->fKeyCount) {
    QK_ConsoleError("AnimChannel:GetKeyInterpModeByID - out of range");
    return INTERP_SMOOTH;
  }
  return ch->fInterp[id].interpMode;
}

void AnimChannel::SetKeySelected(int32_t frame, bool on) {
  const bool ref = fRef;
  AnimChannel* inner = Innermost();
  if (inner->SplitDimensionCount() > 0) {
    for (int32_t d = 0; d < inner->SplitDimensionCount(); ++d)
      inner->SplitDimension(d)->SetKeySelected(frame, on);
    inner->SyncSplitBack();
  } else {
    InterpSetting s;
    GetKeyInterp(frame, s);
    s.flags = on ? (s.flags | KEY_SELECTED) : (s.flags & ~KEY_SELECTED);
    SetKeyInterp(frame, s);
  }
  fRef = ref;
}

bool AnimChannel::IsKeySelected(int32_t frame) const {
  if (!HasKey(frame)) return false;
  InterpSetting s;
  GetKeyInterp(frame, s);
  return s.flags & KEY_SELECTED;
}

void AnimChannel::SetKeySelectedByID(int32_t id, bool on) {
  const bool ref = fRef;
  InterpSetting s;
  GetKeyInterpByID(id, s);
  s.flags = on ? (s.flags | KEY_SELECTED) : (s.flags & ~KEY_SELECTED);
  SetKeyInterpByID(id, s);
  fRef = ref;
}

bool AnimChannel::IsKeySelectedByID(int32_t id) const {
  InterpSetting s;
  s.flags = 0;
  GetKeyInterpByID(id, s);
  return s.flags & KEY_SELECTED;
}

// ================================================================================================
// AnimChannel - actions
// ================================================================================================

AnimChannel* AnimChannel::ActionByName(const char* name) const {
  if (!name) return nullptr;
  for (const auto& action : fActions)
    if (std::strcmp(action->fName.Buffer(), name) == 0) return action.get();
  return nullptr;
}

const char* AnimChannel::ActionName(int32_t n) const {
  return n >= 0 && n < CountActions() ? fActions[n]->fName.Buffer() : nullptr;
}

AnimChannel* AnimChannel::Action(int32_t n) const {
  return n >= 0 && n < CountActions() ? fActions[n].get() : nullptr;
}

const char* AnimChannel::CurrentAction() const {
  return fActiveAction ? fActiveAction->fName.Buffer() : nullptr;
}

void AnimChannel::DeleteAction(const char* name) {
  int32_t d = -1;
  for (int32_t i = 0; name && i < CountActions(); ++i)
    if (std::strcmp(fActions[i]->fName.Buffer(), name) == 0) {
      d = i;
      break;
    }
  if (d < 0) return;
  fRef = false;
  if (fActiveAction == fActions[d].get()) {
    fActiveAction = nullptr;
    SetCurFrame(fCurFrame);
  }
  fActions.erase(fActions.begin() + d);
  for (int32_t i = 0; i < fKeyCount; ++i) {
    InterpSetting& s = fInterp[i];
    if (s.interpMode != INTERP_POSE) continue;
    const int32_t a = RoundHalfAway(s.val1);
    if (a == d) {
      s.val1 = 0.1f;
      s.val2 = 0.5f;
      s.interpMode = DefaultInterp() < 0 ? INTERP_SMOOTH : DefaultInterp();
    } else if (a > d) {
      s.val1 -= 1.0f;
    }
  }
}

void AnimChannel::DeleteAllActions() {
  fRef = false;
  while (!fActions.empty()) {
    const std::string name = fActions.front()->fName.Buffer();
    const size_t before = fActions.size();
    DeleteAction(name.c_str());
    if (fActions.size() == before) fActions.erase(fActions.begin());
  }
  fActiveAction = nullptr;
  SetCurFrame(fCurFrame);
}
