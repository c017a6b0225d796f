// K_Mesh - nearest points, selection and the two-phase point moves.

#include "model/K_Curve.h"
#include "model/K_Mesh.h"
#include "model/K_Point.h"
#include "model/K_Shape.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kFar = 1000000.0f;

QK_Vector2 rotate(const QK_Vector2& v, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return QK_Vector2(v.x * c - v.y * s, v.y * c + v.x * s);
}
}  // namespace

int32_t K_Mesh::ClosestPoint(const QK_Vector2& pos, int32_t ignoreID, int32_t maxID,
                             bool endpointsOnly) const {
  const int32_t last = maxID >= 0 && maxID < CountPoints() ? maxID : CountPoints() - 1;
  float best = kFar;
  int32_t found = -1;
  for (int32_t i = 0; i <= last; ++i) {
    const K_Point* p = fPoints[i].get();
    if (i == ignoreID || p->fHidden || (endpointsOnly && !p->IsEndpoint())) continue;
    const float dx = p->fPos.x - pos.x, dy = p->fPos.y - pos.y;
    const float d = dx * dx + dy * dy;
    if (d < best) {
      best = d;
      found = i;
    }
  }
  return found;
}

void K_Mesh::SelectedBounds(QK_Vector2& min, QK_Vector2& max) const {
  min = QK_Vector2(kFar, kFar);
  max = QK_Vector2(-kFar, -kFar);
  for (const auto& p : fPoints) {
    if (!p->fSelected) continue;
    min.x = std::min(min.x, p->fPos.x);
    min.y = std::min(min.y, p->fPos.y);
    max.x = std::max(max.x, p->fPos.x);
    max.y = std::max(max.y, p->fPos.y);
  }
}

QK_Vector2 K_Mesh::SelectedCenter() const {
  QK_Vector2 min, max;
  SelectedBounds(min, max);
  if (min.x > max.x) return QK_Vector2(0, 0);
  return QK_Vector2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
}

int32_t K_Mesh::MoveFrame() const {
  return fPoints.empty() ? 0 : fPoints[0]->fAnimPos.CurFrame();
}

void K_Mesh::PrepMovePoints() {
  for (const auto& p : fPoints) p->fTempPos = p->fPos;
  for (const auto& c : fCurves)
    for (int32_t j = 0; j < c->CountPoints(); ++j)
      for (bool in : {true, false}) c->Offset(j, in)->fSavedValue = c->Offset(j, in)->value;
}

void K_Mesh::PrepFixedHandles() {
  for (const auto& c : fCurves)
    for (int32_t j = 0; j < c->CountPoints(); ++j)
      for (bool in : {true, false}) {
        const QK_Vector2 h = c->GetControlHandle(j, in);
        c->Weight(j, in)->fScratchValue = h.x;
        c->Offset(j, in)->fScratchValue = h.y;
      }
}

void K_Mesh::PreserveHandlePositions() {
  if (fPoints.empty()) return;
  const int32_t frame = MoveFrame();
  for (const auto& p : fPoints) {
    if (p->fSelected) continue;
    for (int32_t link = 0; link < p->CountCurves(); ++link) {
      K_Curve* c = CurveAt(p->fCurveIDs[link]);
      const int32_t at = p->fCurvePositions[link];
      const int32_t n = c ? c->CountPoints() : 0;
      if (at < 0 || at >= n) continue;
      const K_Point* prev = at > 0 ? c->Point(at - 1) : c->fClosed ? c->Point(n - 1) : nullptr;
      const K_Point* next = at < n - 1 ? c->Point(at + 1) : c->fClosed ? c->Point(0) : nullptr;
      const bool nearSelected = (prev && prev->fSelected) || (next && next->fSelected);
      if (!nearSelected || std::fabs(c->Curvature(at)->value) < 1e-6f) continue;
      for (bool in : {true, false}) {
        const QK_Vector2 h(c->Weight(at, in)->fScratchValue, c->Offset(at, in)->fScratchValue);
        c->SetControlHandle(at, h, frame, in);
      }
    }
  }
}

void K_Mesh::TranslatePoints(const QK_Vector2& offset) {
  for (const auto& p : fPoints)
    if (p->fSelected) p->fPos = QK_Vector2(p->fTempPos.x + offset.x, p->fTempPos.y + offset.y);
}

void K_Mesh::ScalePoints(float sx, float sy, const QK_Vector2& centre, bool flip) {
  const int32_t frame = MoveFrame();
  for (const auto& p : fPoints) {
    if (!p->fSelected) continue;
    p->fPos = QK_Vector2(centre.x + (p->fTempPos.x - centre.x) * sx,
                         centre.y + (p->fTempPos.y - centre.y) * sy);
    if (flip) p->FlipControlHandles(frame);
  }
}

void K_Mesh::RotatePoints(float angle, const QK_Vector2& centre) {
  for (const auto& p : fPoints) {
    if (!p->fSelected) continue;
    const QK_Vector2 r =
        rotate(QK_Vector2(p->fTempPos.x - centre.x, p->fTempPos.y - centre.y), angle);
    p->fPos = QK_Vector2(centre.x + r.x, centre.y + r.y);
  }
}

void K_Mesh::TransformPoints(const QK_Vector2& offset, float sx, float sy, float angle,
                             const QK_Vector2& centre) {
  for (const auto& p : fPoints) {
    if (!p->fSelected) continue;
    const QK_Vector2 r = rotate(
        QK_Vector2((p->fTempPos.x - centre.x) * sx, (p->fTempPos.y - centre.y) * sy), angle);
    p->fPos = QK_Vector2(centre.x + r.x + offset.x, centre.y + r.y + offset.y);
  }
}

void K_Mesh::SelectNone() {
  for (const auto& p : fPoints) p->fSelected = false;
  for (const auto& s : fShapes) s->fSelected = false;
  SetTimelineSelectionActive(false);
}

void K_Mesh::SelectAll() {
  for (const auto& p : fPoints) p->fSelected = true;
  SetTimelineSelectionActive(false);
}

void K_Mesh::SelectInverse() {
  for (const auto& p : fPoints) p->fSelected = !p->fSelected;
  SetTimelineSelectionActive(false);
}

void K_Mesh::DeselectPoints() {
  for (const auto& p : fPoints) p->fSelected = false;
  SetTimelineSelectionActive(false);
}
