#include "model/K_Point.h"

#include <algorithm>
#include <cstdint>

#include "model/AnimTyped_legacy_p.h"
#include "model/K_Curve.h"
#include "model/K_Mesh.h"
#include "model/MeshIndex_p.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"
#include "foundation/QK_ConsoleError.h"


K_Point::K_Point(int32_t frame) {
  fAnimPos.SetCurFrame(frame);
  fAnimPos.SetValue(frame, fPos);
  fWidth.SetValue(frame, 1.0f);
  fColor.SetValueRgb(frame, FillCol());
  fColorStrength.SetValue(frame, 1.0f);
  if (frame != 0) {
    fAnimPos.DeleteKey(0);
    fWidth.DeleteKey(0);
    fColor.DeleteKey(0);
    fColorStrength.DeleteKey(0);
  }
  fTempPos = fPos;
}

K_Point::K_Point(const K_Point& o)
    : fSelected(o.fSelected),
      fHidden(o.fHidden),
      fDangling(o.fDangling),
      fPos(o.fPos),
      fWidth(o.fWidth),
      fTempWidth(o.fTempWidth),
      fParent(o.fParent),
      fAnimPos(o.fAnimPos),
      fTempPos(o.fPos),
      fSavedPos(o.fSavedPos),
      fColored(o.fColored),
      fColor(o.fColor),
      fColorStrength(o.fColorStrength),
      fCurveIDs(o.fCurveIDs),
      fCurvePositions(o.fCurvePositions) {}

K_Point::~K_Point() = default;

// ================================================================================================
// K_Point - curve links
// ================================================================================================

K_Curve* K_Point::Curve(int32_t n, int32_t* position) const {
  const int32_t count = CountCurves();
  if (count == 0) {
    QK_ConsoleError("K_Point:Curve - out of range");
    return nullptr;
  }
  // Wrapped into 0..count-1 (the remainder, made non-negative).
  n %= count;
  if (n < 0) n += count;
  if (position) *position = fCurvePositions[n];
  return fMesh ? fMesh->Curve(fCurveIDs[n]) : nullptr;
}

bool K_Point::IsPointOnCurve(int32_t curve, int32_t position) const {
  for (int32_t i = 0; i < CountCurves(); ++i)
    if (fCurveIDs[i] == curve && (position == -1 || fCurvePositions[i] == position)) return true;
  return false;
}

void K_Point::AddCurveLink(K_Curve* curve, int32_t position) {
  fCurveIDs.push_back(fMesh ? fMesh->CurveID(curve) : -1);
  fCurvePositions.push_back(position);
}

void K_Point::ReserveCurveLinks(int32_t n) {
  if (n > 0) {
    fCurveIDs.reserve(fCurveIDs.size() + n);
    fCurvePositions.reserve(fCurvePositions.size() + n);
  }
}

void K_Point::DeleteCurve(int32_t n) {
  if (n < 0 || n >= CountCurves()) return QK_ConsoleError("K_Point:DeleteCurve - out of range");
  fCurveIDs.erase(fCurveIDs.begin() + n);
  fCurvePositions.erase(fCurvePositions.begin() + n);
}

bool K_Point::IsEndpoint() const {
  if (CountCurves() != 1 || !fMesh) return false;
  const K_Curve* c = fMesh->Curve(fCurveIDs[0]);
  if (!c || c->fClosed) return false;
  return fCurvePositions[0] == 0 || fCurvePositions[0] == c->CountPoints() - 1;
}

void K_Point::GetEndpointEdge(int32_t* curve, int32_t* segment) const {
  *curve = -1;
  *segment = -1;
  if (!IsEndpoint()) return;
  *curve = fCurveIDs[0];
  *segment = fCurvePositions[0] == 0 ? 0 : fCurvePositions[0] - 1;
}

// ================================================================================================
// K_Point - editing through the curves
// ================================================================================================

void K_Point::SetPos(const QK_Vector2& pos, int32_t frame) {
  fAnimPos.SetValue(frame, pos);
  if (frame == fAnimPos.CurFrame()) fPos = pos;
}

void K_Point::SetCurvature(float curvature, int32_t frame) {
  for (int32_t n = 0; n < CountCurves(); ++n) {
    K_Curve* c = fMesh ? fMesh->Curve(fCurveIDs[n]) : nullptr;
    if (!c || c->CountPoints() == 0) continue;
    const int32_t at = fCurvePositions[n];
    c->Curvature(at)->SetValue(frame, curvature);
    for (bool in : {true, false}) c->Weight(at, in)->AddKey(frame);
    for (bool in : {true, false}) c->Offset(at, in)->AddKey(frame);
  }
}

void K_Point::ResetControlHandles(int32_t frame) {
  for (int32_t n = 0; n < CountCurves(); ++n)
    if (K_Curve* c = fMesh ? fMesh->Curve(fCurveIDs[n]) : nullptr)
      c->ResetControlHandles(fCurvePositions[n], frame);
}

void K_Point::FlipControlHandles(int32_t frame) {
  for (int32_t n = 0; n < CountCurves(); ++n) {
    K_Curve* c = fMesh ? fMesh->Curve(fCurveIDs[n]) : nullptr;
    if (!c || c->CountPoints() == 0) continue;
    const int32_t at = fCurvePositions[n];
    for (bool in : {true, false}) {
      AnimVal* offset = c->Offset(at, in);
      offset->SetValue(frame, -offset->GetValue(frame));
    }
    c->CorrectControlHandleAngles(at, frame, true);
  }
}

void K_Point::NegateOffsets() {
  for (int32_t n = 0; n < CountCurves(); ++n) {
    K_Curve* c = fMesh ? fMesh->Curve(fCurveIDs[n]) : nullptr;
    if (!c || c->CountPoints() == 0) continue;
    for (bool in : {true, false}) c->Offset(fCurvePositions[n], in)->value *= -1.0f;
  }
}

void K_Point::DeselectKeys() {
  const auto deselect = [](AnimChannel& ch) {
    for (int32_t id = ch.CountKeys() - 1; id >= 0; --id) ch.SetKeySelectedByID(id, false);
  };
  deselect(fWidth);
  deselect(fAnimPos);
  for (int32_t n = CountCurves() - 1; n >= 0; --n) {
    K_Curve* c = fMesh ? fMesh->Curve(fCurveIDs[n]) : nullptr;
    if (c && c->CountPoints() > 0) deselect(*c->Curvature(fCurvePositions[n]));
  }
}

// ================================================================================================
// K_Point - records
// ================================================================================================

static void write_line_bool(QK_IoStream& s, bool v) {
  s.WriteIndent();
  s.WriteText(v ? "true" : "false");
  s.WriteNewline();
}

void K_Point::WriteLegacy(QK_IoStream& s) {
  fAnimPos.WriteLegacy(s, true, false);
  if (s.fVersion >= 13) {
    fWidth.WriteLegacy(s, true, false);
  } else {
    // Before version 13 the width is one number, the value at frame 0.
    s.WriteIndent();
    s.WriteFloat(fWidth.GetValue(0));
    s.WriteNewline();
  }
  s.WriteIndent();
  s.WriteInt(fParent);
  s.WriteNewline();
  write_line_bool(s, fSelected);
  if (!s.IsFileBased()) write_line_bool(s, fHidden);
  if (s.fVersion > 46) {
    write_line_bool(s, fColored);
    fColor.WriteLegacy(s, true, false);
    fColorStrength.WriteLegacy(s, true, false);
  }
  s.WriteIndent();
  s.WriteInt(CountCurves());
  s.WriteNewline();
  ++s.fIndent;
  s.WriteIndent();
  for (int32_t i = 0; i < CountCurves(); ++i) {
    s.WriteInt(fCurveIDs[i]);
    s.WriteText(" ");
    s.WriteInt(fCurvePositions[i]);
    s.WriteText(" ");
  }
  s.WriteNewline();
  --s.fIndent;
}

bool K_Point::ReadLegacy(QK_IoStream& s, int32_t curveOffset) {
  if (!fAnimPos.ReadLegacy(s, true, false)) return false;
  fPos = fAnimPos.GetValue(0);
  if (s.fVersion >= 13) {
    if (!fWidth.ReadLegacy(s, true, false)) return false;
  } else {
    float w = 1.0f;
    if (!s.ReadFloat(&w)) return KIVO_READ_FAIL(s);
    fWidth.SetValue(0, w);
  }
  if (!s.ReadInt(&fParent) || !s.ReadBool(&fSelected)) return KIVO_READ_FAIL(s);
  if (!s.IsFileBased() && !s.ReadBool(&fHidden)) return KIVO_READ_FAIL(s);
  if (s.fVersion >= 47) {
    if (!s.ReadBool(&fColored)) return KIVO_READ_FAIL(s);
    if (!fColor.ReadLegacy(s, true, false) || !fColorStrength.ReadLegacy(s, true, false)) return false;
  }
  int32_t count = 0;
  if (!s.ReadInt(&count) || count < 0) return KIVO_READ_FAIL(s);
  // The links grow as they are read, so a damaged count cannot claim memory for links that
  // are not there.
  fCurveIDs.clear();
  fCurvePositions.clear();
  fCurveIDs.reserve(std::min(count, 1024));
  fCurvePositions.reserve(std::min(count, 1024));
  for (int32_t i = 0; i < count; ++i) {
    int32_t id = -1, position = -1;
    if (!s.ReadInt(&id) || !s.ReadInt(&position)) return KIVO_READ_FAIL(s);
    fCurveIDs.push_back(OffsetMeshIndex(id, curveOffset));
    fCurvePositions.push_back(position);
  }
  return true;
}

void K_Point::WriteJSON(KivoDocWriter& w) {
  w.StartObject();
  w.WriteStringMember("type", "Point");
  w.Key("position");
  fAnimPos.WriteJSON(w, true, false);
  w.Key("width");
  fWidth.WriteJSON(w, true, false);
  w.WriteIntMember("parent", fParent);
  w.WriteBoolMember("selected", fSelected);
  if (!w.HasDocumentPath()) w.WriteBoolMember("hidden", fHidden);
  w.WriteBoolMember("colored", fColored);
  w.Key("color");
  fColor.WriteJSON(w, true, false);
  w.Key("color_strength");
  fColorStrength.WriteJSON(w, true, false);
  w.WriteArray("curves", [&](KivoDocWriter& a) {
    for (int32_t i = 0; i < CountCurves(); ++i) {
      a.StartObject();
      a.WriteIntMember("curve", fCurveIDs[i]);
      a.WriteIntMember("curve_points", fCurvePositions[i]);
      a.EndObject();
    }
  });
  w.EndObject();
}

bool K_Point::ReadJSON(KivoDocReader& r, int32_t curveOffset) {
  if (r.ReadObject("position", false, [&] { fAnimPos.ReadJSON(r, true, false); }))
    fPos = fAnimPos.GetValue(0);
  r.ReadObject("width", false, [&] { fWidth.ReadJSON(r, true, false); });
  r.ReadInt("parent", &fParent, false);
  r.ReadBool("selected", &fSelected, false);
  if (!r.HasDocumentPath()) r.ReadBool("hidden", &fHidden, false);
  r.ReadBool("colored", &fColored, false);
  r.ReadObject("color", false, [&] { fColor.ReadJSON(r, true, false); });
  r.ReadObject("color_strength", false, [&] { fColorStrength.ReadJSON(r, true, false); });
  const int32_t count = static_cast<int32_t>(r.ArraySize("curves"));
  // Links start invalid; an element without "curve" or "curve_points" leaves its link out.
  std::vector<int32_t> ids(count, -1), positions(count, -1);
  r.ReadArray("curves", false, [&](uint32_t i) {
    r.ReadCurrentObject(false, [&] {
      if (r.ReadInt("curve", &ids[i], false)) ids[i] = OffsetMeshIndex(ids[i], curveOffset);
      r.ReadInt("curve_points", &positions[i], false);
    });
  });
  fCurveIDs.clear();
  fCurvePositions.clear();
  for (int32_t i = 0; i < count; ++i)
    if (ids[i] >= 0 && positions[i] >= 0) {
      fCurveIDs.push_back(ids[i]);
      fCurvePositions.push_back(positions[i]);
    }
  return true;
}
