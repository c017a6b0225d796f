#include "model/K_PointGroup.h"

#include "model/AnimTyped_legacy_p.h"
#include "model/K_Mesh.h"
#include "model/MeshIndex_p.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"
#include "foundation/QK_ConsoleError.h"

#include <algorithm>

K_Point* K_PointGroup::Point(int32_t i) const {
  if (i < 0 || i >= CountPoints()) {
    QK_ConsoleError("K_PointGroup:Point - out of range");
    return nullptr;
  }
  return fMesh ? fMesh->Point(fIDs[i]) : nullptr;
}

bool K_PointGroup::ContainsPointID(int32_t id) const {
  return std::find(fIDs.begin(), fIDs.end(), id) != fIDs.end();
}

void K_PointGroup::RemovePointID(int32_t removed) {
  const auto at = std::find(fIDs.begin(), fIDs.end(), removed);
  if (at != fIDs.end()) fIDs.erase(at);
  for (int32_t& id : fIDs)
    if (id > removed) --id;
}

bool K_PointGroup::HasInvalidID(int32_t count) const {
  return std::any_of(fIDs.begin(), fIDs.end(), [&](int32_t id) { return id < 0 || id >= count; });
}

void K_PointGroup::WriteLegacy(QK_IoStream& s) {
  s.WriteIndent();
  s.WriteQuotedString(fName.Buffer());
  s.WriteText(" ");
  s.WriteInt(CountPoints());
  s.WriteNewline();
  s.WriteIndent();
  s.WriteText("\t");
  for (int32_t id : fIDs) {
    s.WriteInt(id);
    s.WriteText(" ");
  }
  s.WriteNewline();
}

bool K_PointGroup::ReadLegacy(QK_IoStream& s, int32_t idOffset) {
  fName = "";
  fIDs.clear();
  int32_t count = 0;
  if (!s.ReadString(fName) || !s.ReadInt(&count) || count < 0) return KIVO_READ_FAIL(s);
  // Ids grow as they are read: a damaged count claims no memory for ids that are not there.
  fIDs.reserve(std::min(count, 4096));
  for (int32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    if (!s.ReadInt(&id)) return KIVO_READ_FAIL(s);
    fIDs.push_back(OffsetMeshIndex(id, idOffset));
  }
  return true;
}

void K_PointGroup::WriteJSON(KivoDocWriter& w) {
  w.StartObject();
  w.WriteStringMember("type", "PointGroup");
  w.WriteStringMember("name", fName.Buffer());
  w.WriteArray("points", [&](KivoDocWriter& a) {
    for (int32_t id : fIDs) a.WriteInt(id);
  });
  w.EndObject();
}

bool K_PointGroup::ReadJSON(KivoDocReader& r, int32_t idOffset) {
  fName = "";
  fIDs.clear();
  const char* name = nullptr;
  if (r.ReadString("name", &name, false)) fName = name;
  fIDs.assign(r.ArraySize("points"), -1);
  r.ReadArray("points", false, [&](uint32_t i) {
    int32_t id = -1;
    if (i < fIDs.size() && r.ValueAsInt(&id)) fIDs[i] = OffsetMeshIndex(id, idOffset);
  });
  return true;
}
