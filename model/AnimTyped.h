#pragma once
// AnimTyped - the one channel implementation behind the six kinds: a template over a traits
// record that names the key value type, the cached value type, the number of components and
// what differs per kind (neutral value, noise, Bezier dimensions, additive cycles, whether the
// kind interpolates, the console texts).
//
// Evaluation never writes into the channel or its actions: a pose key that plays an action
// evaluates the action through a view of its keys with the first value (or a temporary key)
// replaced, so channels can be read from several threads while nobody edits them.

#include "model/AnimChannel.h"

#include "foundation/QK_ConsoleError.h"
#include "foundation/QK_Math.h"
#include "foundation/QK_Vector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

template <class Traits>
class AnimTyped : public AnimChannel {
 public:
  using V = typename Traits::Value;
  using Cached = typename Traits::Cached;

  // One key at frame 0 holding the kind's default value.
  AnimTyped() : value(Traits::ToCached(Traits::Default())), fValues(2, Traits::Spare()) {
    SetValue(0, Traits::Default());
  }
  AnimTyped(const AnimTyped& other) : AnimChannel(other) { CopyValues(other); }
  AnimTyped& operator=(const AnimTyped& other) {
    if (this != &other) {
      AnimChannel::operator=(other);
      CopyValues(other);
    }
    return *this;
  }

  int32_t ChannelType() const override { return Traits::kType; }

  // Adds a key at the frame or replaces the value of the key there. With an active action the
  // action is keyed, and at frame 0 the main timeline too.
  void SetValue(int32_t frame, const V& v);

  // ---- current value ---------------------------------------------------------------------
  void SetCurFrame(int32_t frame) override;
  void StoreValue() override { SetValue(fCurFrame, Traits::FromCached(value)); }
  void AddKey(int32_t frame) override;
  void Reset(int32_t frame) override;

  // ---- key values by id (innermost channel) ----------------------------------------------
  void SetValueByID(int32_t id, const V& v);
  // The neutral value and a console line for a bad id.
  V GetValueByID(int32_t id) const;

  // ---- actions ---------------------------------------------------------------------------
  void InsertAction(const char* name, int32_t frame) override;
  float BlendAction(const char* name, int32_t frame, float weight) override;
  void InsertActionByReference(const char* name, int32_t frame) override;

  // ---- file forms ------------------------------------------------------------------------
  bool ReadJSON(KivoDocReader& reader, bool withActions, bool actionsOnly) override;
  void WriteJSON(KivoDocWriter& writer, bool withActions, bool actionsOnly) override;
  bool ReadLegacy(QK_IoStream& stream, bool withActions, bool actionsOnly) override;
  void WriteLegacy(QK_IoStream& stream, bool withActions, bool actionsOnly) override;
  void WriteRuntimeJSON(QK_IoStream& stream, QK_Message* message) override;

  Cached value;
  std::vector<V> fValues;

 protected:
  // The keys evaluation sees: the channel's own, optionally with key 0's value replaced or one
  // temporary key inserted (or replacing the key at its frame).
  struct View {
    const AnimTyped* ch = nullptr;
    int32_t n = 0;
    const V* first = nullptr;
    int32_t ins = -1;
    bool replace = false;
    int32_t insWhen = 0;
    InterpSetting insInterp;
    const V* insVal = nullptr;

    int32_t Base(int32_t i) const { return ins >= 0 && !replace && i > ins ? i - 1 : i; }
    bool Added(int32_t i) const { return ins >= 0 && !replace && i == ins; }
    int32_t W(int32_t i) const { return Added(i) ? insWhen : ch->fWhen[Base(i)]; }
    const InterpSetting& I(int32_t i) const { return Added(i) ? insInterp : ch->fInterp[Base(i)]; }
    const V& Val(int32_t i) const {
      if (ins >= 0 && i == ins) return *insVal;
      if (i == 0 && first) return *first;
      return ch->fValues[Base(i)];
    }
    int32_t Closest(int32_t frame) const {
      return ClosestKeyID(n, frame, [this](int32_t i) { return W(i); });
    }
  };

  View OwnKeys() const {
    View k;
    k.ch = this;
    k.n = fKeyCount;
    return k;
  }

  // The value at frame on this channel's own keys (no descent into actions).
  V EvalNumeric(const View& k, int32_t frame) const;
  const V* EvalStepping(const View& k, int32_t frame) const;
  // One step of numeric evaluation: false with the value in out, or true with the cycle jump
  // that the value follows.
  struct CycleJump {
    int32_t frame = 0;    // the frame the cycle shows
    int32_t key = 0;      // the cycle key
    int32_t segment = 0;  // the segment left: the key's id, or n after the last key
    bool additive = false;
    float cycles = 0.0f;  // whole cycles run, for an additive cycle
  };
  struct CycleRises {
    enum : uint8_t { kUnknown, kPending, kKnown };
    std::vector<uint8_t> state;  // empty until an additive cycle needs a rise
    std::vector<V> rise;
  };
  bool EvalStep(const View& k, int32_t frame, V& out, CycleJump& jump) const;
  V ShownValue(const View& k, int32_t i) const;
  // The value of the kind at frame on the innermost active channel, as a copy.
  V ValueAt(int32_t frame) const;
  // The value an action shows at frame with its first key value replaced, or with a temporary
  // key (at, v) added the way SetValue would add it.
  V ActionValueWithFirst(const AnimTyped* action, const V& first, int32_t frame) const;
  V ActionValueWithKey(const AnimTyped* action, int32_t at, const V& v, int32_t frame) const;

  int32_t EffFrame(const View& k, int32_t frame, int32_t b, const InterpSetting& s) const;
  int32_t CycFrame(const View& k, int32_t frame, int32_t b, int32_t c) const;
  const AnimTyped* PoseAction(const InterpSetting& s) const;
  static int32_t CycleTarget(const InterpSetting& s, int32_t keyFrame) {
    return s.val2 > -1e-6f ? RoundHalfAway(s.val2)
                           : ClampFrame(static_cast<int64_t>(keyFrame) - RoundHalfAway(s.val1));
  }

  virtual bool Interpolates() const { return true; }
  // Split vector channels: handles the write and answers true (vector kinds only).
  virtual bool SetSplitValue(int32_t, const V&) { return false; }
  virtual bool SetSplitCurFrame(int32_t) { return false; }
  virtual bool SplitValueAt(int32_t, V&) const { return false; }
  virtual void WriteSplitJSON(KivoDocWriter&, bool) {}
  virtual void ReadSplitJSON(KivoDocReader&, bool) {}

  void CopyValues(const AnimTyped& source) {
    fValues.assign(fKeyCapacity, Traits::Spare());
    for (int32_t i = 0; i < fKeyCount; ++i) fValues[i] = source.fValues[i];
    value = source.value;
  }
  // Replaces every key array by fresh storage of exactly n slots (the readers' sizing).
  void ReplaceKeyStorage(int32_t n) {
    fKeyCapacity = n;
    fWhen.assign(n, 0);
    fInterp.assign(n, InterpSetting());
    fValues.assign(n, Traits::Spare());
  }
  void ResizeKeyStorage(int32_t capacity) override {
    AnimChannel::ResizeKeyStorage(capacity);
    fValues.resize(capacity, Traits::Spare());
  }
  void MoveValue(int32_t from, int32_t to) override { fValues[to] = fValues[from]; }
  void SwapValues(int32_t a, int32_t b) override { std::swap(fValues[a], fValues[b]); }
  void GatherValues(const std::vector<int32_t>& order) override {
    std::vector<V> values(fKeyCapacity, Traits::Spare());
    for (size_t i = 0; i < order.size(); ++i) values[i] = std::move(fValues[order[i]]);
    fValues.swap(values);
  }
  void SyncActionFirstValues() override {
    if (fKeyCount <= 0) return;
    for (auto& a : fActions) {
      auto* act = static_cast<AnimTyped*>(a.get());
      if (act->fKeyCount > 0) act->fValues[0] = fValues[0];
    }
  }
  void MeasureBezierSlopes(int32_t frame, int32_t nextFrame, bool hasNext, float outAngle[3],
                           float inAngle[3]) override;
  const char* KindName() const override { return Traits::Name(); }
  AnimTyped* Inner() { return static_cast<AnimTyped*>(Innermost()); }
  const AnimTyped* Inner() const { return static_cast<const AnimTyped*>(Innermost()); }

  // For strings: the text a lookup through a pose action returns. Such lookups now return a
  // view of the key text itself, so this stays empty; it is kept so the record keeps its shape.
  V fResultText{};

};

// ================================================================================================
// AnimTyped - setting values
// ================================================================================================

template <class Traits>
void AnimTyped<Traits>::SetValue(int32_t frame, const V& given) {
  const V v = given;  // the value may live inside this channel
  if (frame == fCurFrame && !fMuted) value = Traits::ToCached(v);
  if (fActiveAction) {
    static_cast<AnimTyped*>(fActiveAction)->SetValue(frame, v);
    if (frame != 0) return;
  }
  fRef = false;
  if (SetSplitValue(frame, v) && frame != 0) return;
  int32_t at;
  if (fKeyCount == 0 || frame < fWhen[0]) {
    at = 0;
  } else if (frame == fWhen[0]) {
    fValues[0] = v;
    SyncActionFirstValues();
    return;
  } else if (frame > fWhen[fKeyCount - 1]) {
    at = fKeyCount;
  } else {
    const int32_t id = ClosestKeyID(fKeyCount, frame, [this](int32_t i) { return fWhen[i]; });
    if (fWhen[id] == frame) {
      fValues[id] = v;
      return;
    }
    at = id + 1;
  }
  InterpSetting setting;
  NewKeyInterp(frame, setting);
  // Grows this channel's own storage: the key goes here, not into the active action.
  if (fKeyCount >= fKeyCapacity) ResizeKeyStorage(std::max(fKeyCapacity, 1) * 2);
  for (int32_t i = fKeyCount; i > at; --i) {
    fWhen[i] = fWhen[i - 1];
    fInterp[i] = fInterp[i - 1];
    fValues[i] = fValues[i - 1];
  }
  fWhen[at] = frame;
  fInterp[at] = setting;
  fValues[at] = v;
  ++fKeyCount;
}

template <class Traits>
void AnimTyped<Traits>::SetCurFrame(int32_t frame) {
  if (fActiveAction) {
    fActiveAction->SetCurFrame(frame);
    fCurFrame = frame;
    value = static_cast<AnimTyped*>(fActiveAction)->value;
    return;
  }
  if (SetSplitCurFrame(frame)) return;
  fCurFrame = frame;
  value = Traits::ToCached(ValueAt(fMuted ? 0 : frame));
}

template <class Traits>
void AnimTyped<Traits>::AddKey(int32_t frame) {
  if (fActiveAction) return fActiveAction->AddKey(frame);
  if (frame == fCurFrame && frame != 0)
    SetValue(frame, Traits::FromCached(value));
  else
    SetValue(frame, ValueAt(frame));
}

template <class Traits>
void AnimTyped<Traits>::Reset(int32_t frame) {
  if (fActiveAction) return fActiveAction->Reset(frame);
  fRef = false;
  SetValue(frame, ValueAt(0));
}

template <class Traits>
void AnimTyped<Traits>::SetValueByID(int32_t id, const V& v) {
  AnimTyped* ch = Inner();
  if (id < 0 || id >= ch->fKeyCount) return ReportOutOfRange("SetValueByID");
  ch->fRef = false;
  ch->fValues[id] = v;
}

template <class Traits>
typename AnimTyped<Traits>::V AnimTyped<Traits>::GetValueByID(int32_t id) const {
  const AnimTyped* ch = Inner();
  if (id < 0 || id >= ch->fKeyCount) {
    ReportOutOfRange("GetValueByID");
    return Traits::Empty();
  }
  return ch->fValues[id];
}

// ================================================================================================
// AnimTyped - evaluation
// ================================================================================================

template <class Traits>
typename AnimTyped<Traits>::V AnimTyped<Traits>::ValueAt(int32_t frame) const {
  const AnimTyped* ch = Inner();
  V split;
  if (ch->SplitValueAt(frame, split)) return split;
  if constexpr (Traits::kNumeric)
    return ch->EvalNumeric(ch->OwnKeys(), frame);
  else
    return *ch->EvalStepping(ch->OwnKeys(), frame);
}

template <class Traits>
const AnimTyped<Traits>* AnimTyped<Traits>::PoseAction(const InterpSetting& s) const {
  const int32_t a = RoundHalfAway(s.val1);
  return a >= 0 && a < CountActions() ? static_cast<const AnimTyped*>(fActions[a].get()) : nullptr;
}

template <class Traits>
typename AnimTyped<Traits>::V AnimTyped<Traits>::ActionValueWithFirst(const AnimTyped* action,
                                                                      const V& first,
                                                                      int32_t frame) const {
  if (action->fActiveAction) return action->ValueAt(frame);
  View k = action->OwnKeys();
  if (k.n > 0) k.first = &first;
  if constexpr (Traits::kNumeric)
    return action->EvalNumeric(k, frame);
  else
    return *action->EvalStepping(k, frame);
}

template <class Traits>
typename AnimTyped<Traits>::V AnimTyped<Traits>::ActionValueWithKey(const AnimTyped* action,
                                                                    int32_t at, const V& v,
                                                                    int32_t frame) const {
  if (action->fActiveAction) return action->ValueAt(frame);
  View k = action->OwnKeys();
  const int32_t n = action->fKeyCount;
  bool insert = true;
  if (n == 0 || at < action->fWhen[0]) {
    k.ins = 0;
  } else if (at == action->fWhen[0]) {
    k.ins = 0;
    insert = false;
  } else if (at > action->fWhen[n - 1]) {
    k.ins = n;
  } else {
    const int32_t id = ClosestKeyID(n, at, [action](int32_t i) { return action->fWhen[i]; });
    k.ins = action->fWhen[id] == at ? id : id + 1;
    insert = action->fWhen[id] != at;
  }
  k.replace = !insert;
  k.insWhen = at;
  k.insVal = &v;
  if (insert) {
    action->NewKeyInterp(at, k.insInterp);
    ++k.n;
  }
  return action->EvalNumeric(k, frame);
}

template <class Traits>
int32_t AnimTyped<Traits>::EffFrame(const View& k, int32_t frame, int32_t b,
                                    const InterpSetting& s) const {
  return EffectiveFrameOf(k.n, [&k](int32_t i) { return k.W(i); }, frame, b, s);
}

template <class Traits>
int32_t AnimTyped<Traits>::CycFrame(const View& k, int32_t frame, int32_t b, int32_t c) const {
  const auto hold = [&k](int32_t at) {
    const int32_t id = k.Closest(at);
    return id >= 0 && k.W(id) == at ? k.I(id).hold : 0;
  };
  return CycleFrameOf(hold, frame, b, c);
}

// Number of whole cycles an additive cycle has run: the integer part of q, one less below 0.
static inline float additive_cycles(int64_t num, int64_t den) {
  if (den == 0) return 0.0f;
  const double q = static_cast<double>(num) / static_cast<double>(den);
  double cycles = std::trunc(q);
  if (q < 0.0) cycles -= 1.0;
  return static_cast<float>(cycles);
}

template <class Traits>
typename AnimTyped<Traits>::V AnimTyped<Traits>::ShownValue(const View& k, int32_t i) const {
  // A pose key shows what the channel evaluates on its frame: its action's first frame with the
  // key's value in front. Taken directly, so no segment is entered again whatever the key order.
  const AnimTyped* action = i > 0 && k.I(i).interpMode == INTERP_POSE ? PoseAction(k.I(i)) : nullptr;
  return action ? ActionValueWithFirst(action, k.Val(i), 1) : k.Val(i);
}

template <class Traits>
bool AnimTyped<Traits>::EvalStep(const View& k, int32_t frame, V& out, CycleJump& jump) const {
  const int32_t n = k.n;
  if (frame <= k.W(0)) {
    out = k.Val(0);
    return false;
  }
  const int32_t last = n - 1;
  const auto noise = [](float l, float y, float z, const InterpSetting& s) {
    if (s.val1 < 1e-6f) return 0.0f;
    QK_Vector3 p{l, y, z};
    return QK_Noise3(p, s.val1, s.val2);
  };

  // ---- after the last key ----
  if (frame > k.W(last)) {
    const InterpSetting& s = k.I(last);
    const V& vL = k.Val(last);
    const int32_t wL = k.W(last);
    out = vL;
    if (static_cast<int64_t>(frame) - wL <= s.hold) return false;
    if (s.interpMode == INTERP_NOISY && Interpolates()) {
      const float l = static_cast<float>(EffFrame(k, frame, wL, s));
      for (int c = 0; c < Traits::kComps; ++c) {
        if (!Traits::Noised(c)) continue;
        const float y = Traits::Get(vL, c);
        const float z = Traits::NoiseZ(c, n, y, y);
        Traits::Put(out, c, y + noise(l, y, z, s));
      }
      return false;
    }
    if (s.interpMode == INTERP_CYCLE) {
      const int32_t target = CycleTarget(s, wL);
      const int32_t l = EffFrame(k, frame, wL, s);
      jump = {CycFrame(k, l, wL, target), last, n, Traits::kAdditive && s.IsAdditiveCycle(),
              additive_cycles(static_cast<int64_t>(l) - target, static_cast<int64_t>(wL) - target + 1)};
      return true;
    }
    if (s.interpMode == INTERP_POSE)
      if (const AnimTyped* action = PoseAction(s))
        out = ActionValueWithFirst(action, vL, ClampFrame(static_cast<int64_t>(frame) - wL + 1));
    return false;
  }

  // ---- on or between keys ----
  const int32_t e = k.Closest(frame);
  const int64_t te = k.W(e);
  const InterpSetting& s = k.I(e);
  const V& ve = k.Val(e);
  out = ve;
  if (te == frame) {
    out = ShownValue(k, e);
    return false;
  }
  const int64_t t1 = k.W(e + 1);
  const int64_t h = s.hold;
  int64_t l;
  float m;
  if (h <= 0 || s.interpMode == INTERP_CYCLE) {
    l = EffFrame(k, frame, static_cast<int32_t>(te), s);
    m = static_cast<float>(l - te) / static_cast<float>(t1 - te);
  } else if (frame <= te + h || te + h >= t1) {
    l = te;
    m = 0.0f;
  } else {
    l = EffFrame(k, frame, ClampFrame(te + h), s);
    m = static_cast<float>(l - te - h) / static_cast<float>(t1 - te - h);
  }
  if (l == te) return false;
  if (!Interpolates()) return false;

  const V u = ShownValue(k, e + 1);
  int32_t mode = s.interpMode;
  if (mode == INTERP_CYCLE) {
    const int32_t target = CycleTarget(s, static_cast<int32_t>(te));
    jump = {CycFrame(k, static_cast<int32_t>(l), static_cast<int32_t>(te), target), e, e,
            Traits::kAdditive && s.IsAdditiveCycle(),
            additive_cycles(static_cast<int64_t>(frame) - target, te - target + 1)};
    return true;
  }
  if (mode == INTERP_POSE) {
    if (const AnimTyped* action = PoseAction(s)) {
      const int64_t duration = const_cast<AnimTyped*>(action)->Duration();
      const int64_t start = te + h;
      if (l - start >= duration) {
        // The action has finished: its own interpolation from its last key carries the value
        // to the next main key, through a temporary key.
        out = ActionValueWithKey(action, ClampFrame(t1 - start + 1), u, ClampFrame(l - start + 1));
        return false;
      }
      out = ActionValueWithFirst(action, ve, ClampFrame(l - te + 1));
      return false;
    }
    mode = INTERP_LINEAR;
  }
  if (mode == INTERP_STEP) return false;

  const bool needsNeighbours = mode == INTERP_SMOOTH || mode == INTERP_NOISY ||
                               mode == INTERP_EASE_IN || mode == INTERP_EASE_OUT;
  V prev = ve, next = u;
  float prevX = static_cast<float>(h), nextX = static_cast<float>(2 * t1 - te);
  if (needsNeighbours) {
    if (e > 0) {
      prevX = static_cast<float>(k.W(e - 1) + h);
      prev = ShownValue(k, e - 1);
    }
    if (e < n - 2) {
      nextX = static_cast<float>(k.W(e + 2));
      next = ShownValue(k, e + 2);
    } else if (k.I(e + 1).interpMode == INTERP_POSE) {
      // What the last key, a pose key, shows at the mirrored frame after it.
      const InterpSetting& sL = k.I(e + 1);
      const int64_t mirror = 2 * t1 - te;
      const AnimTyped* action = PoseAction(sL);
      next = k.Val(e + 1);
      if (action && mirror - t1 > sL.hold)
        next = ActionValueWithFirst(action, k.Val(e + 1), ClampFrame(mirror - t1 + 1));
    }
  }
  const float lf = static_cast<float>(l);
  const float p0x = static_cast<float>(te + h), p3x = static_cast<float>(t1);
  const float sm = 3.0f * m * m - 2.0f * m * m * m;
  const float s2 = 3.0f * sm * sm - 2.0f * sm * sm * sm;
  for (int c = 0; c < Traits::kComps; ++c) {
    const float v0 = Traits::Get(ve, c), v3 = Traits::Get(u, c), delta = v3 - v0;
    const auto smooth = [&] {
      return QK_BezierCurveValue2(lf, QK_Vector2{prevX, Traits::Get(prev, c)}, QK_Vector2{p0x, v0},
                                  QK_Vector2{p3x, v3}, QK_Vector2{nextX, Traits::Get(next, c)});
    };
    float r;
    switch (mode) {
      case INTERP_SMOOTH: r = smooth(); break;
      case INTERP_EASE: r = v0 + delta * s2; break;
      case INTERP_NOISY: {
        r = smooth();
        if (Traits::Noised(c)) {
          const float z = Traits::NoiseZ(c, n, Traits::Get(k.Val(last), c), r);
          r += noise(lf, r, z, s);
        }
        break;
      }
      case INTERP_EASE_IN: {
        const float ease = v0 + delta * s2;
        r = ease + (smooth() - ease) * sm;
        break;
      }
      case INTERP_EASE_OUT: {
        const float ease = v0 + delta * s2, sv = smooth();
        r = sv + (ease - sv) * sm;
        break;
      }
      case INTERP_BEZIER: {
        const int d = Traits::BezierDim(c);
        const float w = static_cast<float>(t1 - (te + h));
        const float po = s.bezierOutPercentage[d], a = s.bezierOutAngle[d];
        const float pi = s.bezierInPercentage[d], b = s.bezierInAngle[d];
        const QK_Vector2 p1{p0x + po * w * std::cos(a), v0 + po * w * std::sin(a)};
        const QK_Vector2 p2{p3x - pi * w * std::cos(b), v3 - pi * w * std::sin(b)};
        r = QK_BezierCurveValue(lf, QK_Vector2{p0x, v0}, p1, p2, QK_Vector2{p3x, v3});
        break;
      }
      case INTERP_BOUNCE: r = v0 + delta * BounceFactor(m, RoundHalfAway(s.val1), s.val2); break;
      case INTERP_ELASTIC: r = v0 + delta * ElasticFactor(m, RoundHalfAway(s.val1), s.val2); break;
      default: r = v0 + delta * m; break;
    }
    Traits::Put(out, c, r);
  }
  return false;
}

// Evaluation walks from the frame through cycle keys to a frame whose value ends the walk. Every
// cycle maps its frame into an earlier segment, so a walk is a loop of at most n steps; a step
// that does not move to an earlier segment (keys out of frame order) ends on the cycle key's own
// value. An additive cycle adds its whole cycles' rise: v_j minus the value before its target,
// worked out once per key by a walk of its own, which the waiting walk resumes after. The walks
// wait on a stack of our own, so the call stack stays flat whatever the chain of keys.
template <class Traits>
typename AnimTyped<Traits>::V AnimTyped<Traits>::EvalNumeric(const View& k, int32_t frame) const {
  if (k.n == 0) return Traits::Empty();
  struct Walk {
    int32_t frame;
    int32_t segment;
    int32_t riseOf;  // the key whose rise the walk works out, or -1
    float added[Traits::kComps];
  };
  const auto start = [&k](int32_t f, int32_t riseOf) {
    Walk w{f, k.n + 1, riseOf, {}};
    return w;
  };
  CycleRises rises;
  std::vector<Walk> waiting;  // empty, and unallocated, until an additive cycle needs a rise
  Walk cur = start(frame, -1);
  for (;;) {
    V out;
    CycleJump jump;
    bool ended = !EvalStep(k, cur.frame, out, jump);
    if (!ended && jump.segment >= cur.segment) {
      out = k.Val(jump.key);
      ended = true;
    }
    if (!ended) {
      if (jump.additive && jump.cycles != 0.0f) {
        if (rises.state.empty()) {
          rises.state.assign(k.n, CycleRises::kUnknown);
          rises.rise.assign(k.n, Traits::Empty());
        }
        uint8_t& state = rises.state[jump.key];
        if (state == CycleRises::kPending) {
          // The rise depends on itself (a target after the key): the cycle adds nothing.
          for (int c = 0; c < Traits::kComps; ++c) Traits::Put(rises.rise[jump.key], c, 0.0f);
          state = CycleRises::kKnown;
        }
        if (state == CycleRises::kUnknown) {
          state = CycleRises::kPending;
          waiting.push_back(cur);
          const int64_t target = CycleTarget(k.I(jump.key), k.W(jump.key));
          cur = start(ClampFrame(target - 1), jump.key);
          continue;
        }
        for (int c = 0; c < Traits::kComps; ++c)
          cur.added[c] += jump.cycles * Traits::Get(rises.rise[jump.key], c);
      }
      cur.segment = jump.segment;
      cur.frame = jump.frame;
      continue;
    }
    for (int c = 0; c < Traits::kComps; ++c)
      if (cur.added[c] != 0.0f) Traits::Put(out, c, Traits::Get(out, c) + cur.added[c]);
    if (cur.riseOf < 0) return out;
    V rise = k.Val(cur.riseOf);
    for (int c = 0; c < Traits::kComps; ++c) Traits::Put(rise, c, Traits::Get(rise, c) - Traits::Get(out, c));
    rises.rise[cur.riseOf] = rise;
    rises.state[cur.riseOf] = CycleRises::kKnown;
    // The waiting walk takes its step again, now with the rise known.
    cur = waiting.back();
    waiting.pop_back();
  }
}

template <class Traits>
const typename AnimTyped<Traits>::V* AnimTyped<Traits>::EvalStepping(const View& k,
                                                                     int32_t frame) const {
  static const V kEmpty = Traits::Empty();
  const int32_t n = k.n;
  if (n == 0) return &kEmpty;
  // A value read through a pose action is one of the texts the channels hold (the action's
  // keys, or the key of this channel that stands in for the action's first one), so the view
  // points into key storage and nothing is written: readers on several threads never meet.
  const auto through = [&](const AnimTyped* action, const V& first, int32_t f) -> const V* {
    const AnimTyped* inner = static_cast<const AnimTyped*>(action->Innermost());
    if (inner != action) return inner->EvalStepping(inner->OwnKeys(), f);
    View a = action->OwnKeys();
    if (a.n > 0) a.first = &first;
    return action->EvalStepping(a, f);
  };
  const int32_t last = n - 1;
  // Cycle keys map the frame into an earlier segment; the loop ends as EvalNumeric's walks do.
  int32_t segment = n + 1;
  for (;;) {
    if (frame <= k.W(0)) return &k.Val(0);
    int32_t key, next, at;
    if (frame > k.W(last)) {
      const InterpSetting& s = k.I(last);
      const int32_t wL = k.W(last);
      if (static_cast<int64_t>(frame) - wL <= s.hold) return &k.Val(last);
      if (s.interpMode == INTERP_POSE)
        if (const AnimTyped* action = PoseAction(s))
          return through(action, k.Val(last), ClampFrame(static_cast<int64_t>(frame) - wL + 1));
      if (s.interpMode != INTERP_CYCLE) return &k.Val(last);
      const int32_t f = Traits::kCycleUsesInterval ? EffFrame(k, frame, wL, s) : frame;
      key = last;
      at = n;
      next = CycFrame(k, f, wL, CycleTarget(s, wL));
    } else {
      const int32_t e = k.Closest(frame);
      const InterpSetting& s = k.I(e);
      const int32_t te = k.W(e);
      const AnimTyped* action = s.interpMode == INTERP_POSE ? PoseAction(s) : nullptr;
      if (te == frame) return action ? through(action, k.Val(e), 1) : &k.Val(e);
      if (action) return through(action, k.Val(e), ClampFrame(static_cast<int64_t>(frame) - te + 1));
      if (s.interpMode != INTERP_CYCLE) return &k.Val(e);
      key = e;
      at = e;
      next = CycFrame(k, frame, te, CycleTarget(s, te));
    }
    if (at >= segment) return &k.Val(key);
    segment = at;
    frame = next;
  }
}

template <class Traits>
void AnimTyped<Traits>::MeasureBezierSlopes(int32_t frame, int32_t nextFrame, bool hasNext,
                                            float outAngle[3], float inAngle[3]) {
  for (int i = 0; i < 3; ++i) outAngle[i] = inAngle[i] = 0.0f;
  if constexpr (Traits::kNumeric && Traits::kBezierDims > 1) {
    const V a = ValueAt(frame), b = ValueAt(frame + 1);
    V c{}, d{};
    if (hasNext) {
      c = ValueAt(nextFrame - 1);
      d = ValueAt(nextFrame);
    }
    for (int i = 0; i < Traits::kBezierDims; ++i) {
      outAngle[i] = std::atan2(Traits::Get(b, i) - Traits::Get(a, i), 1.0f);
      inAngle[i] = hasNext ? std::atan2(Traits::Get(d, i) - Traits::Get(c, i), 1.0f) : 0.0f;
    }
  } else if constexpr (Traits::kType == CHANNEL_VAL) {
    const float out = std::atan2(ValueAt(frame + 1) - ValueAt(frame), 1.0f);
    const float in = hasNext ? std::atan2(ValueAt(nextFrame) - ValueAt(nextFrame - 1), 1.0f) : 0.0f;
    for (int i = 0; i < 3; ++i) {
      outAngle[i] = out;
      inAngle[i] = in;
    }
  }
}

// ================================================================================================
// AnimTyped - actions
// ================================================================================================

namespace anim_detail {
// Counts how deeply action blocks nest while a channel reads itself. Our writers never nest
// actions in actions more than one level, so a deep chain is damaged or hostile text that would
// otherwise exhaust the call stack.
struct ReadDepth {
  static constexpr int kMax = 64;
  static int& Level() {
    static thread_local int level = 0;
    return level;
  }
  ReadDepth() { ++Level(); }
  ~ReadDepth() { --Level(); }
  bool TooDeep() const { return Level() > kMax; }
};

// Detaches the active action for the length of an operation, so reading the channel reads its
// main timeline, and restores it afterwards.
struct DetachAction {
  AnimChannel& ch;
  AnimChannel* saved;
  explicit DetachAction(AnimChannel& c) : ch(c), saved(c.fActiveAction) { c.fActiveAction = nullptr; }
  ~DetachAction() { ch.fActiveAction = saved; }
  AnimChannel* Target() { return saved ? saved : &ch; }
};
}  // namespace anim_detail

template <class Traits>
void AnimTyped<Traits>::InsertAction(const char* name, int32_t frame) {
  AnimTyped* source = !name || !*name ? this : static_cast<AnimTyped*>(ActionByName(name));
  if (!source) return;
  anim_detail::DetachAction detach(*this);
  auto* target = static_cast<AnimTyped*>(detach.Target());
  source->SyncSplitBack();
  const int32_t duration = source->Duration();
  if (duration < 1) return;
  fRef = false;
  // Read the source first: it may be the target itself.
  std::vector<std::pair<int32_t, std::pair<V, InterpSetting>>> keys;
  for (int32_t i = 1; i < source->fKeyCount; ++i)
    keys.push_back({source->fWhen[i], {source->ValueAt(source->fWhen[i]), source->fInterp[i]}});
  // The keys at frame+1 .. frame+duration-2 go. Only frames that hold a key (in the channel or,
  // while split, in a dimension channel) are visited, so a long action costs what its keys cost.
  {
    const int64_t first = static_cast<int64_t>(frame) + 1;
    const int64_t last = static_cast<int64_t>(frame) + duration - 2;
    std::vector<int32_t> doomed;
    const auto collect = [&](const AnimChannel* ch) {
      for (int32_t i = 0; i < ch->fKeyCount; ++i)
        if (ch->fWhen[i] >= first && ch->fWhen[i] <= last) doomed.push_back(ch->fWhen[i]);
    };
    collect(target);
    for (int32_t d = 0; d < target->SplitDimensionCount(); ++d) collect(target->SplitDimension(d));
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    for (const int32_t f : doomed) target->DeleteKey(f);
  }
  if (frame > 1 && duration > 1) target->AddKey(frame - 1);
  for (const auto& [g, key] : keys) {
    const int32_t at = ClampFrame(static_cast<int64_t>(frame) - 1 + g);
    target->SetValue(at, key.first);
    target->SetKeyInterp(at, key.second);
  }
}

template <class Traits>
float AnimTyped<Traits>::BlendAction(const char* name, int32_t frame, float weight) {
  if (!Traits::kNumeric && weight < 1e-6f) return 0.0f;
  const bool main = !name || !*name;
  AnimTyped* source = main ? this : static_cast<AnimTyped*>(ActionByName(name));
  if (!source) return 0.0f;
  anim_detail::DetachAction detach(*this);
  auto* target = static_cast<AnimTyped*>(detach.Target());
  if (source->Duration() < 1) return 0.0f;
  fRef = false;
  const auto combine = [&](int32_t f, const V& s) {
    V t = target->ValueAt(f);
    if constexpr (Traits::kNumeric) {
      for (int c = 0; c < Traits::kComps; ++c)
        Traits::Put(t, c, Traits::Get(t, c) + weight * Traits::Get(s, c));
    } else {
      t = s;
    }
    target->SetValue(f, t);
  };
  if (main) {
    combine(frame, source->ValueAt(0));
    return weight;
  }
  std::vector<std::pair<int32_t, V>> keys;
  for (int32_t i = 1; i < source->fKeyCount; ++i)
    keys.push_back({source->fWhen[i], source->ValueAt(source->fWhen[i])});
  for (const auto& [g, v] : keys) combine(ClampFrame(static_cast<int64_t>(frame) + g - 1), v);
  return keys.empty() ? 0.0f : weight;
}

template <class Traits>
void AnimTyped<Traits>::InsertActionByReference(const char* name, int32_t frame) {
  if constexpr (Traits::kBezierDims > 1) {
    // A split channel keys only the dimensions that change: a detour through a value one unit
    // off makes every dimension take the key, and leaves the values as they were.
    AnimChannel* merged = !name || !*name ? this : ActionByName(name);
    if (merged) merged->SyncSplitBack();
    const V p = ValueAt(ClampFrame(static_cast<int64_t>(frame) - 1)), q = ValueAt(frame);
    const auto plusOne = [](V v) {
      for (int c = 0; c < Traits::kComps; ++c) Traits::Put(v, c, Traits::Get(v, c) + 1.0f);
      return v;
    };
    if (frame > 1) {
      SetValue(frame - 1, plusOne(p));
      SetValue(frame - 1, p);
    }
    SetValue(frame, plusOne(q));
    SetValue(frame, q);
  }
  if (!name) return;
  int32_t index = -1;
  for (int32_t i = 0; i < CountActions(); ++i)
    if (std::strcmp(fActions[i]->fName.Buffer(), name) == 0) {
      index = i;
      break;
    }
  if (index < 0) return;
  const int32_t duration = fActions[index]->Duration();
  if (duration < 1) return;
  fRef = false;
  anim_detail::DetachAction detach(*this);
  AnimChannel* target = detach.Target();
  if (frame > 1 && duration > 1) target->AddKey(frame - 1);
  target->AddKey(frame);
  target->SetKeyInterp(frame, INTERP_POSE, static_cast<float>(index), -1.0f);
  if (duration > 1) {
    const int32_t id = target->GetClosestKeyID(frame);
    const int32_t end = ClampFrame(static_cast<int64_t>(frame) - 1 + duration);
    if (id >= 0 && id + 1 < target->CountKeys() && target->GetKeyWhen(id + 1) > end) target->AddKey(end);
  }
}
