#include "model/K_Shape.h"

#include "model/AnimTyped_legacy_p.h"
#include "model/K_Curve.h"
#include "model/K_Mesh.h"
#include "model/K_Point.h"
#include "model/MeshIndex_p.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"
#include "foundation/QK_ConsoleError.h"
#include "foundation/QK_MemStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr float kFar = 1e6f;

void widen(QK_Vector2* min, QK_Vector2* max, const QK_Vector2& p) {
  min->x = std::min(min->x, p.x);
  min->y = std::min(min->y, p.y);
  max->x = std::max(max->x, p.x);
  max->y = std::max(max->y, p.y);
}

QK_Vector2 bezier(const QK_Vector2* p, float t) {
  const float u = 1.0f - t;
  const float a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
  return QK_Vector2(a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
                    a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y);
}

bool near_point(const QK_Vector2& a, const QK_Vector2& b) {
  return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f;
}
}  // namespace

K_Shape::K_Shape(int32_t frame) : fMyStyle(frame) {
  fEffectScale.SetValue(frame, 1.0f);
  fEffectRotation.SetValue(frame, 0.0f);
  fEffectOffset.SetValue(frame, QK_Vector2(0, 0));
  f3DThickness.SetValue(frame, 0.125f);
  if (frame != 0) {
    fEffectScale.DeleteKey(0);
    fEffectRotation.DeleteKey(0);
    fEffectOffset.DeleteKey(0);
    f3DThickness.DeleteKey(0);
  }
  for (AnimChannel* ch : std::initializer_list<AnimChannel*>{&fEffectScale, &fEffectRotation,
                                                             &fEffectOffset, &f3DThickness})
    ch->SetCurFrame(frame);
  fMyStyle.fDefineFillCol = fMyStyle.fDefineLineWidth = fMyStyle.fDefineLineCol = false;
}

K_Shape::K_Shape(const K_Shape& o)
    : fSelected(o.fSelected),
      fHidden(o.fHidden),
      fName(o.fName),
      fHasFill(o.fHasFill),
      fHasOutline(o.fHasOutline),
      fFillAllowed(o.fFillAllowed),
      fEffectScale(o.fEffectScale),
      fEffectRotation(o.fEffectRotation),
      fEffectOffset(o.fEffectOffset),
      f3DThickness(o.f3DThickness),
      fMyStyle(o.fMyStyle),
      fInheritedStyleName(o.fInheritedStyleName),
      fInheritedStyleName2(o.fInheritedStyleName2),
      fShapeID(o.fShapeID),
      fEdges(o.fEdges),
      fEdgeCapacity(o.fEdgeCapacity) {
  OrderEdges();
}

K_Shape::~K_Shape() = default;

// ================================================================================================
// K_Shape - edges
// ================================================================================================

void K_Shape::GetEdge(int32_t n, int32_t* curve, int32_t* segment) const {
  if (n < 0 || n >= CountEdges()) return QK_ConsoleError("K_Shape::GetEdge - out of range");
  *curve = fEdges[n].curve;
  *segment = fEdges[n].segment;
}

int8_t K_Shape::EdgeFlags(int32_t n) const {
  return n >= 0 && n < CountEdges() ? fEdges[n].flags : 0;
}

void K_Shape::SetEdgeFlags(int32_t n, int8_t flags) {
  if (n >= 0 && n < CountEdges()) fEdges[n].flags = flags;
}

void K_Shape::EdgesChanged() {
  ClearPointCache();
  OrderEdges();
}

void K_Shape::GrowEdges(int32_t n) {
  if (n <= 0) return;
  fEdgeCapacity += n;
  fEdges.reserve(fEdgeCapacity);
}

void K_Shape::AddEdge(int32_t curve, int32_t segment, int8_t flags) {
  // A shape read with no edges has no capacity, and doubling nothing makes no room.
  if (CountEdges() >= fEdgeCapacity) GrowEdges(std::max(fEdgeCapacity, 8));
  fEdges.push_back({curve, segment, flags});
  EdgesChanged();
}

bool K_Shape::ContainsEdge(int32_t curve, int32_t segment) const {
  return std::any_of(fEdges.begin(), fEdges.end(),
                     [&](const Edge& e) { return e.curve == curve && e.segment == segment; });
}

void K_Shape::DeleteEdge(int32_t n) {
  if (n < 0 || n >= CountEdges()) return QK_ConsoleError("K_Shape:DeleteEdge - out of range");
  fEdges.erase(fEdges.begin() + n);
  EdgesChanged();
}

void K_Shape::ReplaceEdge(int32_t curve, int32_t segment, int32_t newCurve, int32_t newSegment) {
  for (Edge& e : fEdges)
    if (e.curve == curve && e.segment == segment) {
      e.curve = newCurve;
      e.segment = newSegment;
      break;
    }
  EdgesChanged();
}

void K_Shape::DeleteEdgesOfCurve(int32_t curve) {
  fEdges.erase(std::remove_if(fEdges.begin(), fEdges.end(),
                              [&](const Edge& e) { return e.curve == curve; }),
               fEdges.end());
  EdgesChanged();
}

void K_Shape::PointInserted(int32_t curve, int32_t position) {
  const K_Curve* c = fMesh ? fMesh->CurveAt(curve) : nullptr;
  const bool closed = c && c->fClosed;
  const int32_t segments = c ? c->CountSegments() : 0;
  bool split = false;
  int8_t splitFlags = 0;
  for (Edge& e : fEdges) {
    if (e.curve != curve) continue;
    const bool byEnd = position == e.segment + 1;
    const bool byClosing = closed && position == 0 && e.segment + 1 == segments;
    if (byEnd || byClosing) {
      split = true;
      splitFlags |= e.flags & 1;
    }
    if (byEnd) continue;  // it now ends at the new point
    if (e.segment >= position) ++e.segment;
  }
  if (split)
    AddEdge(curve, position, splitFlags);
  else
    EdgesChanged();
}

void K_Shape::PointDeleted(int32_t curve, int32_t position) {
  const K_Curve* c = fMesh ? fMesh->CurveAt(curve) : nullptr;
  const bool openLast = c && !c->fClosed && position == c->CountPoints() - 1;
  std::vector<Edge> kept;
  for (Edge e : fEdges) {
    if (e.curve == curve) {
      if (e.segment == position || (openLast && e.segment == position - 1)) continue;
      if (e.segment >= position) --e.segment;
    }
    kept.push_back(e);
  }
  fEdges.swap(kept);
  EdgesChanged();
}

void K_Shape::DropInvalidEdges() {
  const auto invalid = [&](const Edge& e) {
    const K_Curve* c = fMesh ? fMesh->CurveAt(e.curve) : nullptr;
    return !c || e.segment < 0 || e.segment >= c->CountPoints();
  };
  const auto end = std::remove_if(fEdges.begin(), fEdges.end(), invalid);
  if (end == fEdges.end()) return;
  fEdges.erase(end, fEdges.end());
  EdgesChanged();
}

void K_Shape::SaveEdgePoints() {
  fHaveSaved = false;
  fSavedEdgePoints.clear();
  fSavedEdgeFlags.clear();
  if (fEdges.empty() || !fMesh) return;
  for (const Edge& e : fEdges) {
    const K_Curve* c = fMesh->CurveAt(e.curve);
    const int32_t n = c ? c->CountPoints() : 0;
    for (int32_t k : {e.segment, e.segment + 1}) {
      const K_Point* p = n > 0 ? c->Point(((k % n) + n) % n) : nullptr;
      fSavedEdgePoints.push_back(p ? fMesh->PointID(p) : -1);
    }
    fSavedEdgeFlags.push_back(e.flags);
  }
  fHaveSaved = true;
}

void K_Shape::RestoreEdgesFromPoints() {
  if (fHaveSaved && fMesh) {
    // Each rebuilt edge keeps the flags of its own pair, so a dropped pair cannot move the
    // flags of the pairs after it onto the wrong edges.
    std::vector<Edge> edges;
    for (size_t i = 0; i + 1 < fSavedEdgePoints.size(); i += 2) {
      int32_t curve = -1, segment = -1;
      fMesh->EdgeBetweenPoints(fSavedEdgePoints[i], fSavedEdgePoints[i + 1], &curve, &segment);
      if (curve >= 0) edges.push_back({curve, segment, fSavedEdgeFlags[i / 2]});
    }
    fEdges.swap(edges);
    EdgesChanged();
  }
  fHaveSaved = false;
  fSavedEdgePoints.clear();
  fSavedEdgeFlags.clear();
}

void K_Shape::CurveDeleted(int32_t n) {
  for (Edge& e : fEdges)
    if (e.curve > n) --e.curve;
}

bool K_Shape::HasEdgeEndingAt(int32_t curve, int32_t p) const {
  const K_Curve* c = fMesh ? fMesh->CurveAt(curve) : nullptr;
  const int32_t n = c ? c->CountPoints() : 0;
  for (const Edge& e : fEdges)
    if (e.curve == curve && (e.segment == p || (n > 0 && p == (e.segment + 1) % n))) return true;
  return false;
}

void K_Shape::ClearPointCache() {
  fPointsCached = false;
  fCachedPointIDs.clear();
}

void K_Shape::ReplaceEdges(std::vector<Edge> edges) {
  fEdgeCapacity = static_cast<int32_t>(edges.size()) * 2;
  fEdges = std::move(edges);
  fEdges.reserve(fEdgeCapacity);
  fPointsCached = false;
  fCachedPointIDs.clear();
}

bool K_Shape::EdgeControls(const Edge& e, QK_Vector2* p, bool atFrame, int32_t frame) const {
  const K_Curve* c = fMesh ? fMesh->CurveAt(e.curve) : nullptr;
  if (!c || e.segment < 0 || e.segment >= c->CountSegments()) return false;
  if (atFrame)
    c->ComputeControlPointsAtFrame(e.segment, p[0], p[1], p[2], p[3], frame, false);
  else
    c->ComputeControlPoints(e.segment, p[0], p[1], p[2], p[3], false, true);
  return true;
}

void K_Shape::OrderEdges() {
  fSingleRun = false;
  fOrderPending = true;
  if (!fMesh || !fMesh->fAutoRepair) return;
  fSingleRun = true;
  const int32_t n = CountEdges();
  for (int32_t i = 0; i < n; ++i) {
    if (fEdges[i].curve != fEdges[0].curve) fSingleRun = false;
    QK_Vector2 pi[4];
    if (!EdgeControls(fEdges[i], pi, false, 0)) continue;
    for (int32_t l = i + 1; l < n; ++l) {
      QK_Vector2 pl[4];
      if ((fEdges[l].flags & 1) || !EdgeControls(fEdges[l], pl, false, 0)) continue;
      if (!near_point(pl[0], pi[3])) continue;
      if (l != i + 1) std::swap(fEdges[i + 1], fEdges[l]);
      break;
    }
  }
  for (int32_t i = 1; fSingleRun && i < n; ++i)
    if (fEdges[i].segment != fEdges[i - 1].segment + 1) fSingleRun = false;
  fOrderPending = false;
}

// ================================================================================================
// K_Shape - points
// ================================================================================================

int32_t K_Shape::CountPoints() {
  if (!fMesh || fEdges.empty()) return 0;
  if (!fPointsCached || fCachedPointIDs.empty()) {
    fCachedPointIDs.clear();
    fCachedPointIDs.reserve(fEdges.size() * 2);
    for (const Edge& e : fEdges) {
      const K_Curve* c = fMesh->CurveAt(e.curve);
      const int32_t n = c ? c->CountPoints() : 0;
      if (n == 0) continue;
      for (int32_t k : {e.segment, (e.segment + 1) % n}) {
        const int32_t id = fMesh->PointID(c->Point(k));
        if (std::find(fCachedPointIDs.begin(), fCachedPointIDs.end(), id) == fCachedPointIDs.end())
          fCachedPointIDs.push_back(id);
      }
    }
    fPointsCached = true;
  }
  return static_cast<int32_t>(fCachedPointIDs.size());
}

int32_t K_Shape::GetPoint(int32_t n) const {
  if (n < 0 || n >= static_cast<int32_t>(fCachedPointIDs.size())) {
    QK_ConsoleError("K_Shape::GetPoint - out of range");
    return -1;
  }
  return fCachedPointIDs[n];
}

bool K_Shape::ContainsPoint(int32_t pointIndex) const {
  if (!fMesh) return false;
  const K_Point* p = fMesh->PointAt(pointIndex);
  if (!p) {
    QK_ConsoleError("K_Mesh:Point - out of range");
    return false;
  }
  for (const Edge& e : fEdges)
    for (int32_t n = 0; n < p->CountCurves(); ++n) {
      if (p->fCurveIDs[n] != e.curve) continue;
      const int32_t at = p->fCurvePositions[n];
      const K_Curve* c = fMesh->CurveAt(e.curve);
      const int32_t before = at == 0 ? (c ? c->CountPoints() - 1 : -1) : at - 1;
      if (e.segment == at || e.segment == before) return true;
    }
  return false;
}

bool K_Shape::HasPointColors() {
  const int32_t n = CountPoints();
  for (int32_t i = 0; i < n; ++i) {
    const K_Point* p = fMesh->PointAt(fCachedPointIDs[i]);
    if (p && p->fColored) return true;
  }
  return false;
}

rgb_color K_Shape::ColorAtPoint(const QK_Vector2& position) {
  rgb_color base;
  const bool fill = fHasFill;
  const auto take = [&](const K_Style& s) { base = fill ? s.fFillCol.value : s.fLineCol.value; };
  const auto defines = [&](const K_Style& s) { return fill ? s.fDefineFillCol : s.fDefineLineCol; };
  take(fMyStyle);
  for (const K_Style* inherited : {fInheritedStyle, fInheritedStyle2})
    if (inherited && defines(*inherited) && !defines(fMyStyle)) take(*inherited);
  const int32_t n = CountPoints();
  if (!fMesh || n == 0) return base;
  QK_Vector2 min(kFar, kFar), max(-kFar, -kFar);
  for (int32_t i = 0; i < n; ++i)
    if (const K_Point* p = fMesh->PointAt(fCachedPointIDs[i])) widen(&min, &max, p->fPos);
  const float k = 1.0f / (0.5f * ((max.y - min.y) + (max.x - min.x)));
  double sum[4] = {0, 0, 0, 0}, total = 0;
  for (const Edge& e : fEdges) {
    const K_Curve* c = fMesh->CurveAt(e.curve);
    if (!c || e.segment < 0 || e.segment >= c->CountSegments()) continue;
    QK_Vector2 foot(0, 0);
    rgb_color colour = base;
    float t = 0.0f;
    c->ColorNearSegment(&foot, e.segment, position, &colour, &t, base);
    if (t < 1e-6f) continue;
    const float dx = position.x - foot.x, dy = position.y - foot.y;
    const double d = k * std::sqrt(dx * dx + dy * dy);
    const double w = t / (d * d * d * d * 100.0 + 0.001);
    sum[0] += w * colour.r / 255.0;
    sum[1] += w * colour.g / 255.0;
    sum[2] += w * colour.b / 255.0;
    sum[3] += w * colour.a / 255.0;
    total += w;
  }
  // No edge contributes, or the points coincide and the weights are not finite: the base colour.
  if (!(total > 0) || !std::isfinite(total)) return base;
  for (double& s : sum) s /= total;
  if (!std::isfinite(sum[0] + sum[1] + sum[2] + sum[3])) return base;
  return QK_ColorVector(static_cast<float>(sum[0]), static_cast<float>(sum[1]),
                        static_cast<float>(sum[2]), static_cast<float>(sum[3]))
      .AsColorStruct();
}

bool K_Shape::AllPointsSelected() const {
  if (!fMesh) return false;
  for (const Edge& e : fEdges) {
    const K_Curve* c = fMesh->CurveAt(e.curve);
    const int32_t n = c ? c->CountPoints() : 0;
    if (n == 0) continue;
    for (int32_t k : {e.segment, e.segment + 1}) {
      const K_Point* p = c->Point(((k % n) + n) % n);
      if (!p || !p->fSelected) return false;
    }
  }
  return true;
}

bool K_Shape::HasVaryingWidth() {
  const int32_t n = CountPoints();
  if (n == 0) return false;
  const K_Point* first = fMesh->PointAt(fCachedPointIDs[0]);
  for (int32_t i = 1; first && i < n; ++i) {
    const K_Point* p = fMesh->PointAt(fCachedPointIDs[i]);
    if (p && std::fabs(p->fWidth.value - first->fWidth.value) >= 0.001f) return true;
  }
  return false;
}

float K_Shape::AverageWidth() {
  const int32_t n = CountPoints();
  if (n == 0) return 1.0f;
  float sum = 0.0f;
  for (int32_t i = 0; i < n; ++i)
    if (const K_Point* p = fMesh->PointAt(fCachedPointIDs[i])) sum += p->fWidth.value;
  return sum / n;
}

bool K_Shape::TurnsBothWays() const {
  if (!fSingleRun || !fMesh) return false;
  std::vector<QK_Vector2> points;
  for (size_t i = 0; i < fEdges.size(); ++i) {
    QK_Vector2 p[4];
    if (!EdgeControls(fEdges[i], p, false, 0)) continue;
    points.insert(points.end(), p + (points.empty() ? 0 : 1), p + 4);
  }
  int sign = 0;
  // The first junction (after the first edge's four points) never sets the reference.
  for (size_t i = 2; i < points.size(); ++i) {
    const QK_Vector2 d0(points[i - 1].x - points[i - 2].x, points[i - 1].y - points[i - 2].y);
    const QK_Vector2 d1(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    const float c = d0.y * d1.x - d0.x * d1.y;
    if (c == 0.0f) continue;
    const int s = c < 0 ? -1 : 1;
    if (sign == 0) {
      if (i - 1 != 3) sign = s;
    } else if (s != sign) {
      return true;
    }
  }
  return false;
}

// ================================================================================================
// K_Shape - geometry
// ================================================================================================

void K_Shape::ShapeBounds(QK_Vector2* min, QK_Vector2* max) const { ShapeBounds(min, max, -1); }

void K_Shape::ShapeBounds(QK_Vector2* min, QK_Vector2* max, int32_t frame) const {
  *min = QK_Vector2(kFar, kFar);
  *max = QK_Vector2(-kFar, -kFar);
  for (const Edge& e : fEdges) {
    QK_Vector2 p[4];
    if (!EdgeControls(e, p, frame >= 0, frame)) continue;  // no mesh or an invalid edge
    for (float t = 0.0f; t < 1.001f; t += 0.01f) widen(min, max, bezier(p, t));
  }
}

QK_Vector2 K_Shape::ShapeCenter() const {
  QK_Vector2 min, max;
  ShapeBounds(&min, &max, 0);
  return QK_Vector2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
}

QK_Vector2 K_Shape::EffectHandle1() const {
  QK_Vector2 min(kFar, kFar), max(-kFar, -kFar);
  for (const Edge& e : fEdges) {
    QK_Vector2 p[4];
    if (EdgeControls(e, p, true, 0))
      for (const QK_Vector2& q : p) widen(&min, &max, q);
  }
  const QK_Vector2 offset = fEffectOffset.value;
  return QK_Vector2((min.x + max.x) * 0.5f + offset.x, (min.y + max.y) * 0.5f + offset.y);
}

QK_Vector2 K_Shape::EffectHandle2() const {
  QK_Vector2 min(kFar, kFar), max(-kFar, -kFar);
  for (const Edge& e : fEdges) {
    QK_Vector2 p[4];
    if (EdgeControls(e, p, true, 0))
      for (const QK_Vector2& q : p) widen(&min, &max, q);
  }
  const float w = max.x - min.x, h = max.y - min.y;
  const float size = h > w && h > 1e-6f ? h : w > 1e-6f ? w : 0.001f;
  const float vy = 0.5f * size * fEffectScale.value, r = fEffectRotation.value;
  const QK_Vector2 offset = fEffectOffset.value;
  return QK_Vector2((min.x + max.x) * 0.5f + offset.x - vy * std::sin(r),
                    (min.y + max.y) * 0.5f + offset.y + vy * std::cos(r));
}

// ================================================================================================
// K_Shape - styles
// ================================================================================================

void K_Shape::CopyStyleProperties(const K_Shape* source, bool skipFill, bool skipLine) {
  if (!source || source == this) return;
  {
    QK_MemStream s;
    if (s.OpenForWriting(0) < 0) return;
    s.fVersion = 54;
    const_cast<K_Style&>(source->fMyStyle).WriteLegacy(s, skipFill, skipLine);
    const_cast<AnimVal&>(source->f3DThickness).WriteLegacy(s, true, false);
    s.Rewind();
    if (fMyStyle.ReadLegacy(s, skipFill, skipLine)) f3DThickness.ReadLegacy(s, true, false);
  }
  fInheritedStyleName = source->fInheritedStyleName;
  fInheritedStyleName2 = source->fInheritedStyleName2;
  fInheritedStyle = source->fInheritedStyle;
  fInheritedStyle2 = source->fInheritedStyle2;
}

bool K_Shape::ArePropertiesEqual(const K_Shape& o) const {
  return std::strcmp(fInheritedStyleName.Buffer(), o.fInheritedStyleName.Buffer()) == 0 &&
         std::strcmp(fInheritedStyleName2.Buffer(), o.fInheritedStyleName2.Buffer()) == 0 &&
         fMyStyle.ArePropertiesEqual(o.fMyStyle);
}

void K_Shape::RemoveStyles() {
  fInheritedStyleName = "";
  fInheritedStyleName2 = "";
  fInheritedStyle = fInheritedStyle2 = nullptr;
}

void K_Shape::MakePlain() {
  RemoveStyles();
  fMyStyle.fBrushName = "";
  fMyStyle.fFillStyle.reset();
  fMyStyle.fFillStyle2.reset();
  fMyStyle.fLineStyle.reset();
}

bool K_Shape::HasPositionDependentStyles() const {
  for (const K_Style* s : {&fMyStyle, static_cast<const K_Style*>(fInheritedStyle),
                           static_cast<const K_Style*>(fInheritedStyle2)})
    if (s)
      for (const K_ShapeStyle* e : {s->fFillStyle.get(), s->fFillStyle2.get(), s->fLineStyle.get()})
        if (e && e->IsPositionDependent()) return true;
  return false;
}

// ================================================================================================
// K_Shape - records
// ================================================================================================

const char* K_Shape::InheritedReference(const K_Style* style, const QK_String& name,
                                        int32_t version) const {
  if (!style) return name.Buffer();
  return version < 47 ? style->fName.Buffer() : style->fUUID.Buffer();
}

void K_Shape::MarkDanglingEdge(Edge& e) const {
  if (!fMesh) return;
  const K_Curve* c = fMesh->CurveAt(e.curve);
  if (!c) return QK_ConsoleError("K_Mesh:Curve - out of range");
  if (c->CountPoints() == 0) return;
  const K_Point* a = c->Point(e.segment);
  const K_Point* b = c->Point(e.segment + 1);
  if ((a && a->fDangling) || (b && b->fDangling)) e.flags |= 1;
}

void K_Shape::WriteLegacy(QK_IoStream& s, const char* docFolder, KivoDoc* doc) {
  const auto b = [&](bool v) { s.WriteText(v ? "true " : "false "); };
  s.WriteIndent();
  s.WriteQuotedString(fName.Buffer());
  s.WriteText(" ");
  if (s.fVersion > 46) {
    s.WriteInt(fShapeID);
    s.WriteText(" ");
  }
  b(fSelected);
  if (!s.IsFileBased()) b(fHidden);
  b(fHasFill);
  b(fHasOutline);
  b(fFillAllowed);
  s.WriteNewline();
  fEffectScale.WriteLegacy(s, true, false);
  fEffectRotation.WriteLegacy(s, true, false);
  fEffectOffset.WriteLegacy(s, true, false);
  f3DThickness.WriteLegacy(s, true, false);
  ++s.fIndent;
  s.WriteIndent();
  s.WriteInt(CountEdges());
  s.WriteNewline();
  for (const Edge& e : fEdges) {
    s.WriteIndent();
    s.WriteText("\t");
    s.WriteInt(e.curve);
    s.WriteText(" ");
    s.WriteInt(e.segment);
    s.WriteText(" ");
    s.WriteInt(e.flags);
    s.WriteNewline();
  }
  fMyStyle.WriteLegacy(s, false, false, docFolder, doc);
  s.WriteIndent();
  s.WriteQuotedString(InheritedReference(fInheritedStyle, fInheritedStyleName, s.fVersion));
  s.WriteNewline();
  s.WriteIndent();
  s.WriteQuotedString(InheritedReference(fInheritedStyle2, fInheritedStyleName2, s.fVersion));
  s.WriteNewline();
  s.WriteNewline();
  if (s.fIndent > 0) --s.fIndent;
}

bool K_Shape::ReadLegacy(QK_IoStream& s, int32_t curveOffset, const char* docFolder, KivoDoc* doc) {
  if (!s.ReadString(fName)) return KIVO_READ_FAIL(s);
  if (s.fVersion >= 52 && !s.ReadInt(&fShapeID)) return KIVO_READ_FAIL(s);
  if (!s.ReadBool(&fSelected)) return KIVO_READ_FAIL(s);
  fHidden = false;
  if (s.fVersion >= 19 && !s.IsFileBased() && !s.ReadBool(&fHidden)) return KIVO_READ_FAIL(s);
  if (!s.ReadBool(&fHasFill) || !s.ReadBool(&fHasOutline)) return KIVO_READ_FAIL(s);
  fFillAllowed = true;
  if (s.fVersion >= 12 && !s.ReadBool(&fFillAllowed)) return KIVO_READ_FAIL(s);
  if (s.fVersion < 16) {
    fEffectScale.SetValue(0, 1.0f);
    fEffectRotation.SetValue(0, 0.0f);
    fEffectOffset.SetValue(0, QK_Vector2(0, 0));
  } else if (s.fVersion < 18) {
    float scale = 1, rotation = 0, x = 0, y = 0;
    if (!s.ReadFloat(&scale) || !s.ReadFloat(&rotation) || !s.ReadFloat(&x) || !s.ReadFloat(&y))
      return KIVO_READ_FAIL(s);
    fEffectScale.SetValue(0, scale);
    fEffectRotation.SetValue(0, rotation);
    fEffectOffset.SetValue(0, QK_Vector2(x, y));
  } else if (!fEffectScale.ReadLegacy(s, true, false) ||
             !fEffectRotation.ReadLegacy(s, true, false) ||
             !fEffectOffset.ReadLegacy(s, true, false)) {
    return false;
  }
  if (s.fVersion < 20)
    f3DThickness.SetValue(0, 0.125f);
  else if (!f3DThickness.ReadLegacy(s, true, false))
    return false;
  int32_t count = 0;
  if (!s.ReadInt(&count) || count < 0) return KIVO_READ_FAIL(s);
  // The edges grow as they are read: a damaged count claims no memory for edges not there.
  std::vector<Edge> edges;
  edges.reserve(std::min(count, 1024));
  for (int32_t i = 0; i < count; ++i) {
    Edge e{-1, -1, 0};
    int32_t flags = 0;
    if (!s.ReadInt(&e.curve) || !s.ReadInt(&e.segment)) return KIVO_READ_FAIL(s);
    if (s.fVersion >= 19 && !s.ReadInt(&flags)) return KIVO_READ_FAIL(s);
    e.curve = OffsetMeshIndex(e.curve, curveOffset);
    e.flags = static_cast<int8_t>(flags);
    MarkDanglingEdge(e);
    edges.push_back(e);
  }
  ReplaceEdges(std::move(edges));
  if (!fMyStyle.ReadLegacy(s, false, false, docFolder, doc)) return false;
  if (!s.ReadString(fInheritedStyleName) || !s.ReadString(fInheritedStyleName2))
    return KIVO_READ_FAIL(s);
  OrderEdges();
  return true;
}

void K_Shape::WriteJSON(KivoDocWriter& w, const char* docFolder) {
  w.StartObject();
  w.WriteStringMember("type", "Shape");
  w.WriteStringMember("name", fName.Buffer());
  w.WriteIntMember("id", fShapeID);
  w.WriteBoolMember("selected", fSelected);
  if (!w.HasDocumentPath()) w.WriteBoolMember("hidden", fHidden);
  w.WriteBoolMember("has_fill", fHasFill);
  w.WriteBoolMember("has_outline", fHasOutline);
  w.WriteBoolMember("fill_allowed", fFillAllowed);
  w.Key("effect_scale");
  fEffectScale.WriteJSON(w, true, false);
  w.Key("effect_rotation");
  fEffectRotation.WriteJSON(w, true, false);
  w.Key("effect_offset");
  fEffectOffset.WriteJSON(w, true, false);
  w.Key("3d_thickness");
  f3DThickness.WriteJSON(w, true, false);
  w.WriteObject("edges", [&](KivoDocWriter& o) {
    o.WriteArray("curve", [&](KivoDocWriter& a) {
      for (const Edge& e : fEdges) a.WriteInt(e.curve);
    });
    o.WriteArray("segment", [&](KivoDocWriter& a) {
      for (const Edge& e : fEdges) a.WriteInt(e.segment);
    });
    o.WriteArray("flag", [&](KivoDocWriter& a) {
      for (const Edge& e : fEdges) a.WriteInt(e.flags);
    });
  });
  w.Key("style");
  fMyStyle.WriteJSON(w, docFolder);
  const auto reference = [&](const K_Style* style, const QK_String& name, const char* uuidKey,
                             const char* nameKey) {
    if (style)
      w.WriteStringMember(uuidKey, style->fUUID.Buffer());
    else
      w.WriteStringMember(nameKey, name.Buffer());
  };
  reference(fInheritedStyle, fInheritedStyleName, "inherited_style_uuid", "inherited_style_name");
  reference(fInheritedStyle2, fInheritedStyleName2, "inherited_style2_uuid",
            "inherited_style2_name");
  w.EndObject();
}

bool K_Shape::ReadJSON(KivoDocReader& r, int32_t curveOffset, const char* docFolder, KivoDoc* doc) {
  const char* text = nullptr;
  if (r.ReadString("name", &text, false)) fName = text;
  r.ReadInt("id", &fShapeID, false);
  r.ReadBool("selected", &fSelected, false);
  fHidden = false;
  if (!r.HasDocumentPath()) r.ReadBool("hidden", &fHidden, false);
  r.ReadBool("has_fill", &fHasFill, false);
  r.ReadBool("has_outline", &fHasOutline, false);
  r.ReadBool("fill_allowed", &fFillAllowed, false);
  r.ReadObject("effect_scale", false, [&] { fEffectScale.ReadJSON(r, true, false); });
  r.ReadObject("effect_rotation", false, [&] { fEffectRotation.ReadJSON(r, true, false); });
  r.ReadObject("effect_offset", false, [&] { fEffectOffset.ReadJSON(r, true, false); });
  r.ReadObject("3d_thickness", false, [&] { f3DThickness.ReadJSON(r, true, false); });
  r.ReadObject("edges", false, [&] {
    // Arrays of unequal length make as many edges as the shortest of them.
    uint32_t count = r.ArraySize("curve");
    count = std::min({count, r.ArraySize("segment"), r.ArraySize("flag")});
    std::vector<Edge> edges(count, Edge{-1, -1, 0});
    r.ReadArray("curve", false, [&](uint32_t i) {
      int32_t v = -1;
      if (i < count && r.ValueAsInt(&v)) edges[i].curve = OffsetMeshIndex(v, curveOffset);
    });
    r.ReadArray("segment", false, [&](uint32_t i) {
      int32_t v = -1;
      if (i < count && r.ValueAsInt(&v)) edges[i].segment = v;
    });
    r.ReadArray("flag", false, [&](uint32_t i) {
      int32_t v = 0;
      if (i < count && r.ValueAsInt(&v)) edges[i].flags = static_cast<int8_t>(v & 0xff);
    });
    for (Edge& e : edges) MarkDanglingEdge(e);
    ReplaceEdges(std::move(edges));
  });
  bool ok = true;
  r.ReadObject("style", true, [&] { ok = fMyStyle.ReadJSON(r, docFolder, doc); });
  const auto reference = [&](const char* uuidKey, const char* nameKey, QK_String* out) {
    const char* value = nullptr;
    if (r.ReadString(uuidKey, &value, false) || r.ReadString(nameKey, &value, false)) *out = value;
  };
  reference("inherited_style_uuid", "inherited_style_name", &fInheritedStyleName);
  reference("inherited_style2_uuid", "inherited_style2_name", &fInheritedStyleName2);
  OrderEdges();
  return ok;
}
