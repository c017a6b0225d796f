#include "model/K_Curve.h"

#include <algorithm>

#include "model/AnimTyped_legacy_p.h"
#include "model/K_Mesh.h"
#include "model/K_Point.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"
#include "foundation/QK_ConsoleError.h"
#include "foundation/QK_Math.h"

#include <cmath>
#include <string>

namespace {
constexpr float kThird = 0.333333f;  // six decimals, as the rules are written
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kTwoDegrees = 0.034906585f;

bool near(float x, float v) { return std::fabs(x - v) < 1e-6f; }

QK_Vector2 rotated(const QK_Vector2& v, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return QK_Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// The smooth tangent from the two chords at a point: each chord made unit (a chord shorter than
// 1e-6 stays as it is and counts as length 1), weighted by the other's length.
QK_Vector2 smooth_tangent(QK_Vector2 u1, QK_Vector2 u2) {
  float l1 = u1.Mag(), l2 = u2.Mag();
  if (l1 > 1e-6f) u1 = u1 / l1; else l1 = 1.0f;
  if (l2 > 1e-6f) u2 = u2 / l2; else l2 = 1.0f;
  const float m = (l1 + l2) * 0.5f * 0.8f;
  return u1 * (0.2f * l2 + m) + u2 * (0.2f * l1 + m);
}

}  // namespace

// ================================================================================================
// K_Curve - storage
// ================================================================================================

K_Curve::Slot::Slot() { Fresh(); }
K_Curve::Slot::Slot(Slot&&) noexcept = default;
K_Curve::Slot& K_Curve::Slot::operator=(Slot&&) noexcept = default;
K_Curve::Slot::~Slot() = default;

void K_Curve::Slot::Fresh() {
  pointID = -1;
  segmentOn = true;
  segmentLength = 0.0f;
  curvature = std::make_unique<AnimVal>();
  weightIn = std::make_unique<AnimVal>();
  weightOut = std::make_unique<AnimVal>();
  offsetIn = std::make_unique<AnimVal>();
  offsetOut = std::make_unique<AnimVal>();
  arcTable.reset();
}

// The channels of this slot are cleared to one key at frame 0 and exchanged with other's.
void K_Curve::Slot::ClearAndSwap(Slot& other) {
  for (auto member : {&Slot::curvature, &Slot::weightIn, &Slot::weightOut, &Slot::offsetIn,
                      &Slot::offsetOut}) {
    (this->*member)->Clear(0);
    std::swap(this->*member, other.*member);
  }
}

K_Curve::K_Curve() : fSlots(16) {
  fStartPercent.SetValue(0, -0.1f);
  fEndPercent.SetValue(0, 1.1f);
}

K_Curve::K_Curve(const K_Curve& o)
    : fClosed(o.fClosed),
      fStartPercent(o.fStartPercent),
      fEndPercent(o.fEndPercent),
      fProfileRepeat(o.fProfileRepeat),
      fLength(o.fLength),
      fProfileLayerID(o.fProfileLayerID),
      fProfileCurveID(o.fProfileCurveID),
      fProfileLayerUUID(o.fProfileLayerUUID),
      fCount(o.fCount),
      fSlots(o.fSlots.size()) {
  for (int32_t i = 0; i < fCount; ++i) {
    Slot& d = fSlots[i];
    const Slot& s = o.fSlots[i];
    d.pointID = s.pointID;
    d.segmentOn = s.segmentOn;
    d.segmentLength = s.segmentLength;
    d.curvature.reset(static_cast<AnimVal*>(s.curvature->Duplicate()));
    d.weightIn.reset(static_cast<AnimVal*>(s.weightIn->Duplicate()));
    d.weightOut.reset(static_cast<AnimVal*>(s.weightOut->Duplicate()));
    d.offsetIn.reset(static_cast<AnimVal*>(s.offsetIn->Duplicate()));
    d.offsetOut.reset(static_cast<AnimVal*>(s.offsetOut->Duplicate()));
  }
}

K_Curve::~K_Curve() = default;

void K_Curve::Reserve(int32_t n) {
  if (n <= 0) return;
  fSlots.resize(fSlots.size() + n);
}

void K_Curve::ResetStorage(int32_t n) {
  fSlots.clear();
  fSlots.resize(2 * static_cast<size_t>(n));
  fLength = -1.0f;
}

void K_Curve::Report(const char* method) const {
  QK_ConsoleError((std::string("K_Curve:") + method + " - out of range").c_str());
}

// ================================================================================================
// K_Curve - structure
// ================================================================================================

K_Point* K_Curve::Point(int32_t i) const {
  if (fCount == 0) {
    Report("Point");
    return nullptr;
  }
  // Wrapped into 0..n-1 (the remainder, made non-negative: the same as adding n while negative).
  i %= fCount;
  if (i < 0) i += fCount;
  return fMesh ? fMesh->Point(fSlots[i].pointID) : nullptr;
}

int32_t K_Curve::PointID(const K_Point* point) const {
  if (!point) {
    QK_ConsoleError("K_Curve:GetPointID - NULL pointer");
    return -1;
  }
  const int32_t index = fMesh ? fMesh->PointID(point) : -1;
  for (int32_t i = 0; i < fCount; ++i)
    if (fSlots[i].pointID == index) return i;
  return -1;
}

bool K_Curve::IsPointOnSegment(int32_t pointIndex, int32_t s) const {
  if (s < 0 || s >= fCount) return false;
  if (fSlots[s].pointID == pointIndex) return true;
  const int32_t m = (s + 1) % fCount;
  return (m != 0 || fClosed) && fSlots[m].pointID == pointIndex;
}

bool K_Curve::IsSegmentSelected(int32_t s) const {
  const K_Point* a = Point(s);
  const K_Point* b = Point(s + 1);
  return a && b && a->fSelected && b->fSelected;
}

bool K_Curve::IsSegmentMarked(int32_t s) const {
  const K_Point* a = Point(s);
  const K_Point* b = Point(s + 1);
  return (a && a->fDangling) || (b && b->fDangling);
}

bool K_Curve::IsSelected() const {
  for (int32_t i = 0; i < fCount; ++i)
    if (const K_Point* p = Point(i); p && !p->fSelected) return false;
  return true;
}

bool K_Curve::IsPartiallySelected() const {
  for (int32_t i = 0; i < fCount; ++i)
    if (const K_Point* p = Point(i); p && p->fSelected) return true;
  return false;
}

void K_Curve::SelectCurvePoints() {
  for (int32_t i = 0; i < fCount; ++i)
    if (K_Point* p = Point(i)) p->fSelected = true;
}

bool K_Curve::IsSegmentOn(int32_t s) const {
  if (s < 0 || s >= fCount) {
    Report("IsSegmentOn");
    return false;
  }
  return fSlots[s].segmentOn;
}

void K_Curve::SetSegmentOn(int32_t s, bool on) {
  if (s < 0 || s >= fCount) return Report("SetSegmentOn");
  fSlots[s].segmentOn = on;
}

void K_Curve::SetCurFrame(int32_t frame) {
  fStartPercent.SetCurFrame(frame);
  fEndPercent.SetCurFrame(frame);
  for (int32_t i = 0; i < fCount; ++i) {
    Slot& s = fSlots[i];
    for (AnimVal* ch : {s.curvature.get(), s.weightIn.get(), s.weightOut.get(), s.offsetIn.get(),
                        s.offsetOut.get()})
      ch->SetCurFrame(frame);
  }
}

// ================================================================================================
// K_Curve - curvature, weights and offsets
// ================================================================================================

AnimVal* K_Curve::Curvature(int32_t i) const {
  if (fCount == 0) {
    Report("Curvature");
    return nullptr;
  }
  // Wrapped into 0..n-1 (the remainder, made non-negative: the same as adding n while negative).
  i %= fCount;
  if (i < 0) i += fCount;
  return fSlots[i].curvature.get();
}

AnimVal* K_Curve::Weight(int32_t i, bool in) const {
  return in ? fSlots[i].weightIn.get() : fSlots[i].weightOut.get();
}

AnimVal* K_Curve::Offset(int32_t i, bool in) const {
  return in ? fSlots[i].offsetIn.get() : fSlots[i].offsetOut.get();
}

float K_Curve::GetCurvature(int32_t i, int32_t frame) const {
  if (i < 0 || i >= fCount) {
    Report("GetCurvature");
    return 0.3f;
  }
  return fSlots[i].curvature->GetValue(frame);
}

void K_Curve::SetCurvature(int32_t i, float value, int32_t frame) {
  if (i < 0 || i >= fCount) return Report("SetCurvature");
  fSlots[i].curvature->SetValue(frame, value);
  for (AnimVal* ch : {fSlots[i].weightIn.get(), fSlots[i].weightOut.get(), fSlots[i].offsetIn.get(),
                      fSlots[i].offsetOut.get()})
    ch->AddKey(frame);
}

float K_Curve::GetWeight(int32_t i, int32_t frame, bool in) const {
  if (i < 0 || i >= fCount) {
    Report("GetWeight");
    return 1.0f;
  }
  return Weight(i, in)->GetValue(frame);
}

void K_Curve::SetWeight(int32_t i, float value, int32_t frame, bool in) {
  if (i < 0 || i >= fCount) return Report("SetWeight");
  Weight(i, in)->SetValue(frame, value);
}

float K_Curve::GetOffset(int32_t i, int32_t frame, bool in) const {
  if (i < 0 || i >= fCount) {
    Report("GetOffset");
    return 0.0f;
  }
  return Offset(i, in)->GetValue(frame);
}

void K_Curve::SetOffset(int32_t i, float value, int32_t frame, bool in) {
  if (i < 0 || i >= fCount) return Report("SetOffset");
  Offset(i, in)->SetValue(frame, value);
  CorrectControlHandleAngles(i, frame, false);
}

// ================================================================================================
// K_Curve - control points
// ================================================================================================

QK_Vector2 K_Curve::P(int32_t i) const {
  const K_Point* p = fMesh ? fMesh->Point(fSlots[i].pointID) : nullptr;
  return p ? p->fPos : QK_Vector2(0, 0);
}

QK_Vector2 K_Curve::AnimP(int32_t i, int32_t frame, bool current) const {
  const K_Point* p = fMesh ? fMesh->Point(fSlots[i].pointID) : nullptr;
  if (!p) return QK_Vector2(0, 0);
  return current ? static_cast<const AnimVec2*>(p->fAnimPos.Innermost())->value
                 : p->fAnimPos.GetValue(frame);
}

void K_Curve::Rules(int32_t s, QK_Vector2& p0, QK_Vector2& c1, QK_Vector2& c2, QK_Vector2& p3,
                    bool exact, bool withHandles, bool atFrame, int32_t frame) const {
  const int32_t n = fCount;
  const int32_t a = s, b = (a + 1) % n, q = (a + 2) % n;
  int32_t p = a - 1;
  while (p < 0) p += n;
  bool current = false;
  if (atFrame) {
    const K_Point* pa = fMesh ? fMesh->Point(fSlots[a].pointID) : nullptr;
    current = pa && frame == pa->fAnimPos.CurFrame();
  }
  const auto pos = [&](int32_t i) { return atFrame ? AnimP(i, frame, current) : P(i); };
  const auto k = [&](int32_t i) { return fSlots[i].curvature->value; };
  const int32_t rules = fMesh ? fMesh->fCurveInterpretation : CurveInterpretation();
  p0 = pos(a);
  p3 = pos(b);
  QK_Vector2 t0, t1;
  float s0, s1;
  if (n == 2 || (near(k(a), 0) && near(k(b), 0) && !exact)) {
    t0 = p3 - p0;
    t1 = p0 - p3;
    for (QK_Vector2* t : {&t0, &t1}) {
      const float len = t->Mag();
      *t = len >= 1e-6f ? *t / len : QK_Vector2(0, 1);
    }
    s0 = s1 = kThird;
  } else if (rules == CURVE_INTERP_V7) {
    if (a <= 0 && !fClosed) {
      t0 = pos(b) - pos(a);
      const bool defaultHandle = near(fSlots[a].weightOut->value, 1) && near(fSlots[a].offsetOut->value, 0);
      s0 = defaultHandle ? (std::fabs(k(b)) < 1e-6f ? kThird : 0.0001f) : k(a);
    } else if (std::fabs(k(a)) >= 1e-6f || atFrame) {
      t0 = smooth_tangent(pos(a) - pos(p), pos(b) - pos(a));
      s0 = k(a);
    } else {
      t0 = pos(b) - pos(a);
      s0 = 0.0001f;
    }
    t0.NormMe();
    if (b < n - 1 || fClosed) {
      if (std::fabs(k(b)) >= 1e-6f || atFrame) {
        t1 = smooth_tangent(pos(a) - pos(b), pos(b) - pos(q));
        s1 = k(b);
      } else {
        t1 = pos(a) - pos(b);
        s1 = 0.0001f;
      }
    } else {
      t1 = pos(a) - pos(b);
      const bool defaultHandle = near(fSlots[b].weightIn->value, 1) && near(fSlots[b].offsetIn->value, 0);
      s1 = defaultHandle ? (std::fabs(k(a)) < 1e-6f ? kThird : 0.0001f) : k(b);
    }
    t1.NormMe();
  } else {
    t0 = (a <= 0 && !fClosed) ? pos(b) - pos(a) : pos(b) - pos(p);
    t0.NormMe();
    t1 = (b < n - 1 || fClosed) ? pos(a) - pos(q) : pos(a) - pos(b);
    t1.NormMe();
    s0 = k(a);
    s1 = k(b);
  }
  if (withHandles || atFrame) {
    t0 = t0 * fSlots[a].weightOut->value;
    t1 = t1 * fSlots[b].weightIn->value;
    if (std::fabs(fSlots[a].offsetOut->value) > 1e-6f) t0 = rotated(t0, fSlots[a].offsetOut->value);
    if (std::fabs(fSlots[b].offsetIn->value) > 1e-6f) t1 = rotated(t1, fSlots[b].offsetIn->value);
  }
  const float length = (p3 - p0).Mag();
  // Evaluated left to right as written: (t × L) × s.
  c1 = p0 + t0 * length * s0;
  c2 = p3 + t1 * length * s1;
  if (rules == CURVE_INTERP_V7 && !exact) {
    if (std::fabs(s0) < 1e-6f)
      c1 = p0 * 0.75f + c2 * 0.25f;
    else if (std::fabs(s1) < 1e-6f)
      c2 = p3 * 0.75f + c1 * 0.25f;
  }
}

void K_Curve::ComputeControlPoints(int32_t s, QK_Vector2& p0, QK_Vector2& c1, QK_Vector2& c2,
                                   QK_Vector2& p3, bool exact, bool withHandles) const {
  if (fCount == 0) return;
  Rules(s, p0, c1, c2, p3, exact, withHandles, false, 0);
}

void K_Curve::ComputeControlPointsAtFrame(int32_t s, QK_Vector2& p0, QK_Vector2& c1, QK_Vector2& c2,
                                          QK_Vector2& p3, int32_t frame, bool exact) const {
  if (fCount == 0) return;
  Rules(s, p0, c1, c2, p3, exact, true, true, frame);
}

void K_Curve::GetControlPoints(int32_t s, QK_Vector2& p0, QK_Vector2& c1, QK_Vector2& c2,
                               QK_Vector2& p3, bool exact) const {
  if (s < 0 || s >= fCount) return Report("GetControlPoints");
  ComputeControlPoints(s, p0, c1, c2, p3, exact, true);
}

// ================================================================================================
// K_Curve - handles
// ================================================================================================

QK_Vector2 K_Curve::GetControlHandle(int32_t i, bool in) const {
  if (i < 0 || i >= fCount) {
    Report("GetControlHandle");
    return QK_Vector2(0, 0);
  }
  QK_Vector2 p0, c1, c2, p3;
  if (in) {
    if (i == 0 && !fClosed) return P(0);
    ComputeControlPoints(i > 0 ? i - 1 : fCount - 1, p0, c1, c2, p3, true, true);
    return c2;
  }
  if (!fClosed && i == fCount - 1) return P(fCount - 1);
  ComputeControlPoints(i, p0, c1, c2, p3, true, true);
  return c1;
}

void K_Curve::SetControlHandle(int32_t i, const QK_Vector2& target, int32_t frame, bool in,
                               bool matchOpposite) {
  if (i < 0 || i >= fCount) return Report("GetControlHandle");
  if (std::fabs(fSlots[i].curvature->value) < 1e-6f) fSlots[i].curvature->SetValue(frame, 0.3f);
  int32_t segment;
  if (in) {
    if (i == 0 && !fClosed) return;
    if (!fClosed && i == fCount - 1 && near(fSlots[i].weightIn->value, 1))
      fSlots[i].weightIn->SetValue(frame, 1.0001f);
    segment = i > 0 ? i - 1 : fCount - 1;
  } else {
    if (!fClosed && i == fCount - 1) return;
    if (!fClosed && i == 0 && near(fSlots[0].weightOut->value, 1))
      fSlots[0].weightOut->SetValue(frame, 1.0001f);
    segment = i;
  }
  QK_Vector2 p0, c1, c2, p3;
  ComputeControlPoints(segment, p0, c1, c2, p3, true, false);
  const QK_Vector2 base = in ? c2 - p3 : c1 - p0;
  const QK_Vector2 wanted = in ? target - p3 : target - p0;
  float weight = wanted.Mag() / base.Mag();
  if (std::isnan(weight) || std::isinf(weight)) weight = 1.0f;
  Weight(i, in)->SetValue(frame, weight);
  const float angle = std::atan2(wanted.y, wanted.x) - std::atan2(base.y, base.x);
  const float oin = fSlots[i].offsetIn->value, oout = fSlots[i].offsetOut->value;
  Offset(i, in)->SetValue(frame, angle);
  if (matchOpposite && QK_AnglesEqual(oin, oout, kTwoDegrees)) Offset(i, !in)->SetValue(frame, angle);
  CorrectControlHandleAngles(i, frame, false);
}

void K_Curve::ResetControlHandles(int32_t i, int32_t frame) {
  if (i < 0 || i >= fCount) return Report("ResetControlHandles");
  fSlots[i].weightIn->SetValue(frame, 1);
  fSlots[i].weightOut->SetValue(frame, 1);
  fSlots[i].offsetIn->SetValue(frame, 0);
  fSlots[i].offsetOut->SetValue(frame, 0);
  CorrectControlHandleAngles(i, frame, false);
}

void K_Curve::CorrectControlHandleAngles(int32_t i, int32_t frame, bool allKeys) {
  if (i < 0 || i >= fCount) return Report("CorrectControlHandleAngles");
  if (allKeys) {
    const std::vector<int32_t> frames = [&] {
      std::vector<int32_t> f;
      const AnimVal* ch = fSlots[i].offsetIn.get();
      for (int32_t k = 0; k < ch->CountKeys(); ++k) f.push_back(ch->GetKeyWhen(k));
      return f;
    }();
    for (int32_t f : frames) CorrectControlHandleAngles(i, f, false);
    return;
  }
  for (AnimVal* ch : {fSlots[i].offsetIn.get(), fSlots[i].offsetOut.get()}) {
    if (!ch->HasKey(frame)) continue;
    float v = ch->GetValue(frame);
    const int32_t prev = ch->PrevKeyID(frame);
    const float e = prev < 0 ? 0.0f : ch->GetValue(ch->GetKeyWhen(prev));
    // An infinite or NaN angle cannot be brought into range; it is left alone rather than
    // turning for ever.
    if (!std::isfinite(v) || !std::isfinite(e)) continue;
    // A huge angle (from a script or a damaged file) first loses its whole turns at once; the
    // turn-by-turn steps below then give what they give for every angle of ordinary size.
    if (std::fabs(v - e) > 1000.0f * kTwoPi) v = e + std::remainder(v - e, kTwoPi);
    if (prev < 0) {
      while (v > kPi) v -= kTwoPi;
      while (v < -kPi) v += kTwoPi;
    } else {
      while (v - e > kPi) v -= kTwoPi;
      while (v - e < -kPi) v += kTwoPi;
    }
    ch->SetValue(frame, v);
  }
}

bool K_Curve::AreHandlesSharp(int32_t i) const {
  if (i < 0 || i > fCount) {
    Report("AreHandlesSharp");
    return false;
  }
  if (!fClosed && (i == 0 || i >= fCount - 1)) return false;
  if (i == fCount) i = 0;
  if (std::fabs(fSlots[i].curvature->value) < 1e-6f) return true;
  return !QK_AnglesEqual(fSlots[i].offsetIn->value, fSlots[i].offsetOut->value, kTwoDegrees);
}

void K_Curve::AimControlHandleAtNeighbor(int32_t i, int32_t frame, bool in) {
  if (i < 0 || i >= fCount) return Report("AimControlHandleAtNeighbor");
  int32_t neighbour = in ? i - 1 : i + 1;
  if (neighbour < 0) neighbour = fClosed ? fCount - 1 : -1;
  if (neighbour >= fCount) neighbour = fClosed ? 0 : -1;
  if (neighbour < 0) return;
  const QK_Vector2 h = GetControlHandle(i, in) - P(i);
  const QK_Vector2 d = P(neighbour) - P(i);
  const float hl = h.Mag(), dl = d.Mag();
  if (hl > 1e-6f && dl > 1e-6f) SetControlHandle(i, P(i) + d / dl * hl, frame, in, false);
}

// ================================================================================================
// K_Curve - inserting and removing positions
// ================================================================================================

void K_Curve::AddPoint(K_Point* point, int32_t a, int32_t frame) {
  if (a < 0 || a > fCount) return Report("AddPoint");
  const int32_t capacity = static_cast<int32_t>(fSlots.size());
  // Grows to twice the capacity, at least 16 slots: a curve read with no positions has none.
  if (fCount == capacity) Reserve(std::max(2 * capacity, 16) - capacity);
  // Only an insertion moves links; finding the curve's own index walks the curve list.
  const int32_t self = fMesh && a < fCount ? fMesh->CurveID(this) : -1;
  if (a < fCount) {
    for (int32_t i = fCount; i >= 0; --i) {
      if (i >= a && i < fCount) {
        if (K_Point* p = fMesh ? fMesh->Point(fSlots[i].pointID) : nullptr)
          for (int32_t l = 0; l < p->CountCurves(); ++l)
            if (p->fCurveIDs[l] == self && p->fCurvePositions[l] == i) p->fCurvePositions[l] = i + 1;
      }
      if (i > a) {
        fSlots[i].pointID = fSlots[i - 1].pointID;
        fSlots[i].segmentOn = fSlots[i - 1].segmentOn;
        fSlots[i].ClearAndSwap(fSlots[i - 1]);
      }
    }
  }
  Slot& slot = fSlots[a];
  slot.pointID = fMesh ? fMesh->PointID(point) : -1;
  slot.segmentOn = true;
  const std::pair<AnimVal*, float> start[] = {{slot.curvature.get(), 0.3f}, {slot.weightIn.get(), 1.0f},
                                               {slot.weightOut.get(), 1.0f}, {slot.offsetIn.get(), 0.0f},
                                               {slot.offsetOut.get(), 0.0f}};
  for (const auto& [ch, v] : start) {
    ch->SetCurFrame(frame);
    ch->SetValue(frame, v);
    if (frame != 0) ch->DeleteKey(0);
  }
  if (point) point->AddCurveLink(this, a);
  ++fCount;
  fLength = -1.0f;
}

void K_Curve::RotateStart(int32_t first) {
  if (first <= 0 || first >= fCount) return;
  std::rotate(fSlots.begin(), fSlots.begin() + first, fSlots.begin() + fCount);
  for (Slot& slot : fSlots) slot.segmentLength = 0.0f;
  fLength = -1.0f;
}

void K_Curve::DeletePoint(int32_t i) {
  if (i < 0 || i >= fCount) return Report("DeletePoint");
  for (int32_t j = i; j <= fCount - 2; ++j) {
    fSlots[j].pointID = fSlots[j + 1].pointID;
    fSlots[j].segmentOn = fSlots[j + 1].segmentOn;
    fSlots[j].ClearAndSwap(fSlots[j + 1]);
  }
  // The removed position's channels wait in the spare slot cleared, so a later insertion reuses
  // them as fresh ones.
  Slot& spare = fSlots[fCount - 1];
  for (AnimVal* ch : {spare.curvature.get(), spare.weightIn.get(), spare.weightOut.get(),
                      spare.offsetIn.get(), spare.offsetOut.get()}) {
    ch->DeleteAllActions();
    ch->Clear(0);
  }
  --fCount;
  fLength = -1.0f;
  if (fCount < 3) fClosed = false;
}
