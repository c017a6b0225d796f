// K_Mesh - the legacy text block and the JSON object of a mesh, with merging reads.

#include "model/AnimTyped_legacy_p.h"
#include "model/K_Curve.h"
#include "model/K_Mesh.h"
#include "model/K_Point.h"
#include "model/K_PointGroup.h"
#include "model/K_Shape.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"
#include "foundation/QK_IoStream.h"

#include <cstring>
#include <functional>

namespace {
// Undoes a read that does not reach its end (a failed token or a reader exception).
struct ReadGuard {
  std::function<void()> undo;
  bool done = false;
  ~ReadGuard() {
    if (!done) undo();
  }
};

void write_count(QK_IoStream& s, const char* keyword, int32_t n) {
  s.WriteIndent();
  s.WriteText(keyword);
  s.WriteText(" ");
  s.WriteInt(n);
  s.WriteNewline();
}
}  // namespace

std::function<void()> K_Mesh::Rollback() {
  const int32_t p0 = CountPoints(), c0 = CountCurves(), s0 = CountShapes(), g0 = CountGroups();
  const int32_t next = fNextShapeID, rules = fCurveInterpretation;
  const bool animated = fAnimatedShapeOrder;
  return [=] {
    Truncate(p0, c0, s0, g0);
    fNextShapeID = next;
    fCurveInterpretation = rules;
    fAnimatedShapeOrder = animated;
  };
}

void K_Mesh::Truncate(int32_t points, int32_t curves, int32_t shapes, int32_t groups) {
  if (CountShapes() > shapes) fShapes.resize(shapes);
  if (CountGroups() > groups) fGroups.resize(groups);
  if (CountCurves() > curves) fCurves.resize(curves);
  if (CountPoints() > points) fPoints.resize(points);
}

void K_Mesh::DeleteUnpaintedShapes() {
  for (int32_t s = CountShapes() - 1; s >= 0; --s)
    if (!fShapes[s]->fHasFill && !fShapes[s]->fHasOutline) DeleteShape(s);
}

void K_Mesh::FinishRead(int32_t shapeBase, bool skipFixups) {
  // Links come from the curves: links read from damaged data cannot mislead the repair.
  RebuildPointCurveLinks();
  if (!skipFixups) {
    for (const auto& s : fShapes) s->DropInvalidEdges();
    Repair();
    MarkConnectedFromEndpoints(false);
  }
  MakeShapeNamesUnique();
  RebuildPointCurveLinks();
  const char* order = fShapeOrder.GetValue(0);
  if (!order || !*order) StoreShapeOrder();
  if (shapeBase > 0)
    for (int32_t i = shapeBase; i < CountShapes(); ++i) InsertShapeInStoredOrders(i);
  NormalizeStoredShapeOrders();
}

// ================================================================================================
// K_Mesh - legacy block
// ================================================================================================

void K_Mesh::WriteLegacy(QK_IoStream& s, const char* docPath, KivoDoc* doc) {
  for (const auto& shape : fShapes) shape->DropInvalidEdges();
  Repair();
  const int32_t d = s.fIndent;
  s.WriteIndent();
  s.WriteText("[");
  s.WriteNewline();
  s.fIndent = d + 1;
  write_count(s, "curve_interpretation", fCurveInterpretation);
  write_count(s, "points", CountPoints());
  s.fIndent = d + 2;
  for (const auto& p : fPoints) p->WriteLegacy(s);
  s.fIndent = d + 1;
  write_count(s, "curves", CountCurves());
  s.fIndent = d + 2;
  for (const auto& c : fCurves) c->WriteLegacy(s);
  s.fIndent = d + 1;
  if (s.IsFileBased()) DeleteUnpaintedShapes();
  if (s.fVersion > 46) {
    write_count(s, "next_shape_id", fNextShapeID);
    s.WriteIndent();
    s.WriteText(fAnimatedShapeOrder ? "anim_shape_order true" : "anim_shape_order false");
    s.WriteNewline();
    s.WriteIndent();
    s.WriteText("shape_order");
    s.WriteNewline();
    fShapeOrder.WriteLegacy(s, true, false);
  }
  write_count(s, "shapes", CountShapes());
  s.fIndent = d + 2;
  for (const auto& shape : fShapes) shape->WriteLegacy(s, docPath, doc);
  s.fIndent = d + 1;
  write_count(s, "groups", CountGroups());
  s.fIndent = d + 2;
  for (const auto& g : fGroups) g->WriteLegacy(s);
  s.fIndent = d;
  s.WriteIndent();
  s.WriteText("]");
  s.WriteNewline();
}

bool K_Mesh::ReadLegacy(QK_IoStream& s, const char* docPath, KivoDoc* doc) {
  const bool merging = CountPoints() > 0;
  const int32_t p0 = CountPoints(), c0 = CountCurves(), s0 = CountShapes();
  const int32_t keptRules = fCurveInterpretation;
  const bool keptAnimated = fAnimatedShapeOrder;
  ReadGuard guard{Rollback()};
  if (s.IsFileBased()) fCurveInterpretation = CURVE_INTERP_LEGACY;
  const auto read_count = [&](int32_t* n) { return s.ReadInt(n) && *n >= 0; };
  for (;;) {
    if (!s.ReadToken(s.fTokenSize, s.fToken)) return KIVO_READ_FAIL(s);
    const char* token = s.fToken;
    int32_t n = 0;
    if (std::strcmp(token, "[") == 0) continue;
    if (!*token || std::strcmp(token, "]") == 0) break;
    if (token[0] == '#') {
      s.SkipLine();
    } else if (std::strcmp(token, "curve_interpretation") == 0) {
      if (!s.ReadInt(&fCurveInterpretation)) return KIVO_READ_FAIL(s);
    } else if (std::strcmp(token, "points") == 0) {
      if (!read_count(&n)) return KIVO_READ_FAIL(s);
      // Parts are appended as they are read, so a damaged count claims nothing in advance.
      for (int32_t i = 0; i < n; ++i) {
        K_Point* p = fPoints[AppendPoint(std::make_unique<K_Point>(0))].get();
        if (!p->ReadLegacy(s, c0)) return false;
      }
    } else if (std::strcmp(token, "curves") == 0) {
      if (!read_count(&n)) return KIVO_READ_FAIL(s);
      for (int32_t i = 0; i < n; ++i)
        if (!AddCurve()->ReadLegacy(s, p0)) return false;
    } else if (std::strcmp(token, "next_shape_id") == 0) {
      if (!s.ReadInt(&n)) return KIVO_READ_FAIL(s);
      if (!merging) fNextShapeID = n;
    } else if (std::strcmp(token, "anim_shape_order") == 0) {
      if (!s.ReadBool(&fAnimatedShapeOrder)) return KIVO_READ_FAIL(s);
    } else if (std::strcmp(token, "shape_order") == 0) {
      AnimString discarded;
      if (!(merging ? discarded : fShapeOrder).ReadLegacy(s, true, false)) return false;
    } else if (std::strcmp(token, "shapes") == 0) {
      if (s.IsFileBased()) MarkConnectedFromEndpoints(false);
      if (!read_count(&n)) return KIVO_READ_FAIL(s);
      for (int32_t i = 0; i < n; ++i) {
        auto shape = std::make_unique<K_Shape>(0);
        shape->fMesh = this;
        if (!shape->ReadLegacy(s, c0, docPath, doc)) return false;
        if (merging) shape->fShapeID = fNextShapeID++;
        fShapes.push_back(std::move(shape));
      }
    } else if (std::strcmp(token, "groups") == 0) {
      if (!read_count(&n)) return KIVO_READ_FAIL(s);
      for (int32_t i = 0; i < n; ++i) {
        auto group = std::make_unique<K_PointGroup>();
        if (!group->ReadLegacy(s, p0)) return false;
        AppendGroup(std::move(group));
      }
    } else {
      return LegacyUnknownKeyword(s, token);
    }
  }
  // A curve that names a point the block does not hold cannot be drawn or edited.
  for (int32_t c = c0; c < CountCurves(); ++c)
    for (int32_t j = 0; j < fCurves[c]->CountPoints(); ++j)
      if (!PointAt(fCurves[c]->PointIndexAt(j))) {
        if (s.fErrorText.IsEmpty())
          s.fErrorText = QK_String::Format("Curve %d names a missing point at line %d", c - c0,
                                           s.CountLines());
        return false;
      }
  if (merging) {
    fCurveInterpretation = keptRules;
    fAnimatedShapeOrder = keptAnimated;
  }
  guard.done = true;
  FinishRead(s0, false);
  return true;
}

// ================================================================================================
// K_Mesh - JSON object
// ================================================================================================

void K_Mesh::WriteJSON(KivoDocWriter& w, const char* docPath) {
  for (const auto& shape : fShapes) shape->DropInvalidEdges();
  Repair();
  w.StartObject();
  w.WriteStringMember("type", "Mesh");
  w.WriteIntMember("curve_interpretation", fCurveInterpretation);
  w.WriteIntMember("next_shape_id", fNextShapeID);
  w.WriteBoolMember("anim_shape_order", fAnimatedShapeOrder);
  w.Key("shape_order");
  fShapeOrder.WriteJSON(w, true, false);
  w.WriteArray("points", [&](KivoDocWriter& a) {
    for (const auto& p : fPoints) p->WriteJSON(a);
  });
  w.WriteArray("curves", [&](KivoDocWriter& a) {
    for (const auto& c : fCurves) c->WriteJSON(a);
  });
  if (w.HasDocumentPath()) DeleteUnpaintedShapes();
  w.WriteArray("shapes", [&](KivoDocWriter& a) {
    for (const auto& s : fShapes) s->WriteJSON(a, docPath);
  });
  w.WriteArray("groups", [&](KivoDocWriter& a) {
    for (const auto& g : fGroups) g->WriteJSON(a);
  });
  w.EndObject();
}

bool K_Mesh::ReadJSON(KivoDocReader& r, bool skipFixups, const char* docPath, KivoDoc* doc) {
  const bool merging = CountPoints() > 0;
  const int32_t p0 = CountPoints(), c0 = CountCurves(), s0 = CountShapes();
  const int32_t keptRules = fCurveInterpretation;
  const bool keptAnimated = fAnimatedShapeOrder;
  ReadGuard guard{Rollback()};
  if (r.HasDocumentPath()) fCurveInterpretation = CURVE_INTERP_LEGACY;
  r.ReadInt("curve_interpretation", &fCurveInterpretation, false);
  int32_t next = 0;
  r.ReadInt("next_shape_id", &next, false);
  r.ReadBool("anim_shape_order", &fAnimatedShapeOrder, false);
  if (!merging) {
    fNextShapeID = next;
    r.ReadObject("shape_order", false, [&] { fShapeOrder.ReadJSON(r, true, false); });
  }
  r.ReadArray("points", false, [&](uint32_t) {
    K_Point* p = fPoints[AppendPoint(std::make_unique<K_Point>(0))].get();
    r.ReadCurrentObject(false, [&] { p->ReadJSON(r, c0); });
  });
  r.ReadArray("curves", false, [&](uint32_t) {
    K_Curve* c = AddCurve();
    r.ReadCurrentObject(false, [&] { c->ReadJSON(r, p0); });
  });
  for (int32_t c = c0; c < CountCurves(); ++c)
    for (int32_t j = 0; j < fCurves[c]->CountPoints(); ++j)
      if (!PointAt(fCurves[c]->PointIndexAt(j))) return false;
  if (r.HasDocumentPath()) MarkConnectedFromEndpoints(false);
  bool ok = true;
  r.ReadArray("shapes", false, [&](uint32_t) {
    auto shape = std::make_unique<K_Shape>(0);
    shape->fMesh = this;
    r.ReadCurrentObject(false, [&] { ok = shape->ReadJSON(r, c0, docPath, doc) && ok; });
    if (merging) shape->fShapeID = fNextShapeID++;
    fShapes.push_back(std::move(shape));
  });
  if (!ok) return false;
  r.ReadArray("groups", false, [&](uint32_t) {
    auto group = std::make_unique<K_PointGroup>();
    r.ReadCurrentObject(false, [&] { group->ReadJSON(r, p0); });
    AppendGroup(std::move(group));
  });
  if (merging) {
    fCurveInterpretation = keptRules;
    fAnimatedShapeOrder = keptAnimated;
  }
  guard.done = true;
  FinishRead(s0, skipFixups);
  return true;
}
