// K_Curve - the legacy text record and the JSON object.

#include "model/K_Curve.h"

#include "model/AnimTyped_legacy_p.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"

#include <algorithm>
#include <cstdint>
#include <new>

// A stored point index moved behind the points already present; an index that leaves the
// int32 range names no point (-1).
static int32_t OffsetPointIndex(int32_t index, int32_t offset) {
  const int64_t moved = static_cast<int64_t>(index) + offset;
  return moved < INT32_MIN || moved > INT32_MAX ? -1 : static_cast<int32_t>(moved);
}

// How many positions a JSON curve may have past the elements that describe them.
constexpr int32_t kMaxUndescribedPositions = 4096;

void K_Curve::WriteLegacy(QK_IoStream& s) {
  s.WriteIndent();
  s.WriteInt(fCount);
  s.WriteText(fClosed ? " true" : " false");
  s.WriteNewline();
  // The profile line and the percentages are written at every version; readers take them
  // from version 20 on.
  {
    s.WriteIndent();
    if (s.fVersion < 47) {
      s.WriteInt(fProfileLayerID);
    } else {
      s.WriteQuotedString(fProfileLayerUUID.Buffer());
    }
    s.WriteText(" ");
    s.WriteInt(fProfileCurveID);
    s.WriteText(" ");
    s.WriteInt(fProfileRepeat);
    s.WriteNewline();
  }
  ++s.fIndent;
  for (int32_t i = 0; i < fCount; ++i) {
    Slot& slot = fSlots[i];
    s.WriteIndent();
    s.WriteInt(slot.pointID);
    s.WriteText(slot.segmentOn ? " true" : " false");
    s.WriteNewline();
    slot.curvature->WriteLegacy(s, true, false);
    if (s.fVersion > 53)
      for (AnimVal* ch : {slot.weightIn.get(), slot.weightOut.get(), slot.offsetIn.get(), slot.offsetOut.get()})
        ch->WriteLegacy(s, true, false);
  }
  fStartPercent.WriteLegacy(s, true, false);
  fEndPercent.WriteLegacy(s, true, false);
  if (s.fIndent > 0) --s.fIndent;
}

bool K_Curve::ReadLegacy(QK_IoStream& s, int32_t pointOffset) {
  int32_t n = 0;
  bool closed = false;
  if (!s.ReadInt(&n) || n < 0 || !s.ReadBool(&closed)) return KIVO_READ_FAIL(s);
  // Storage for a damaged count is not made up front: it grows as positions arrive and reaches
  // twice the count once all of them have been read.
  try {
    ResetStorage(std::min(n, 1024));
  } catch (const std::bad_alloc&) {
    return KIVO_READ_FAIL(s);
  }
  fCount = 0;
  fClosed = closed;
  fProfileLayer = nullptr;
  fProfileCurve = nullptr;
  if (s.fVersion >= 20) {
    if (s.fVersion < 47) {
      if (!s.ReadInt(&fProfileLayerID) || !s.ReadInt(&fProfileCurveID)) return KIVO_READ_FAIL(s);
    } else {
      if (!s.ReadString(fProfileLayerUUID) || !s.ReadInt(&fProfileCurveID)) return KIVO_READ_FAIL(s);
    }
    if (!s.ReadInt(&fProfileRepeat)) return KIVO_READ_FAIL(s);
  } else {
    fProfileLayerID = -1;
    fProfileCurveID = -1;
    fProfileRepeat = 16;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (static_cast<size_t>(i) >= fSlots.size()) Reserve(static_cast<int32_t>(fSlots.size()));
    Slot& slot = fSlots[i];
    if (!s.ReadInt(&slot.pointID) || !s.ReadBool(&slot.segmentOn)) return KIVO_READ_FAIL(s);
    slot.pointID = OffsetPointIndex(slot.pointID, pointOffset);
    fCount = i + 1;
    if (!slot.curvature->ReadLegacy(s, true, false)) return false;
    if (s.fVersion >= 54) {
      for (AnimVal* ch : {slot.weightIn.get(), slot.weightOut.get(), slot.offsetIn.get(), slot.offsetOut.get()})
        if (!ch->ReadLegacy(s, true, false)) return false;
    } else {
      slot.weightIn->SetValue(0, 1);
      slot.weightOut->SetValue(0, 1);
      slot.offsetIn->SetValue(0, 0);
      slot.offsetOut->SetValue(0, 0);
    }
  }
  if (fSlots.size() < 2 * static_cast<size_t>(n)) Reserve(static_cast<int32_t>(2 * static_cast<size_t>(n) - fSlots.size()));
  if (s.fVersion >= 20) {
    if (!fStartPercent.ReadLegacy(s, true, false) || !fEndPercent.ReadLegacy(s, true, false)) return false;
  }
  return true;
}

void K_Curve::WriteJSON(KivoDocWriter& w) {
  w.StartObject();
  w.WriteStringMember("type", "Curve");
  w.WriteIntMember("num_points", fCount);
  w.WriteBoolMember("closed", fClosed);
  w.WriteStringMember("profile_layer_uuid", fProfileLayerUUID.Buffer());
  w.WriteIntMember("profile_curve_id", fProfileCurveID);
  w.WriteIntMember("profile_repeat", fProfileRepeat);
  w.WriteArray("points", [&](KivoDocWriter& a) {
    for (int32_t i = 0; i < fCount; ++i) {
      Slot& slot = fSlots[i];
      a.StartObject();
      a.WriteIntMember("point", slot.pointID);
      a.WriteBoolMember("segments_on", slot.segmentOn);
      const std::pair<const char*, AnimVal*> channels[] = {
          {"smoothness", slot.curvature.get()}, {"weight_in", slot.weightIn.get()},
          {"weight_out", slot.weightOut.get()}, {"offset_in", slot.offsetIn.get()},
          {"offset_out", slot.offsetOut.get()}};
      for (const auto& [name, ch] : channels) {
        a.Key(name);
        ch->WriteJSON(a, true, false);
      }
      a.EndObject();
    }
  });
  w.Key("start_percent");
  fStartPercent.WriteJSON(w, true, false);
  w.Key("end_percent");
  fEndPercent.WriteJSON(w, true, false);
  w.EndObject();
}

bool K_Curve::ReadJSON(KivoDocReader& r, int32_t pointOffset) {
  int32_t n = fCount;
  r.ReadInt("num_points", &n, false);
  if (n < 0) n = 0;
  // Positions past the elements of "points" keep fresh slots that name no point. A count that
  // runs far past the elements is damage, and is cut to them rather than filling memory with
  // empty positions.
  const int32_t elements = static_cast<int32_t>(std::min<uint32_t>(r.ArraySize("points"), INT32_MAX));
  if (static_cast<int64_t>(n) > static_cast<int64_t>(elements) + kMaxUndescribedPositions) n = elements;
  ResetStorage(n);
  fCount = n;
  fProfileLayer = nullptr;
  fProfileCurve = nullptr;
  r.ReadBool("closed", &fClosed, false);
  const char* uuid = nullptr;
  if (r.ReadString("profile_layer_uuid", &uuid, false)) fProfileLayerUUID.Set(uuid);
  r.ReadInt("profile_curve_id", &fProfileCurveID, false);
  r.ReadInt("profile_repeat", &fProfileRepeat, false);
  for (Slot& slot : fSlots) {
    slot.weightIn->SetValue(0, 1);
    slot.weightOut->SetValue(0, 1);
    slot.offsetIn->SetValue(0, 0);
    slot.offsetOut->SetValue(0, 0);
  }
  r.ReadArray("points", false, [&](uint32_t i) {
    r.ReadCurrentObject(false, [&] {
      // Elements beyond the positions of the curve are not read.
      if (static_cast<int32_t>(i) >= n) return;
      Slot& slot = fSlots[i];
      r.ReadInt("point", &slot.pointID, false);
      r.ReadBool("segments_on", &slot.segmentOn, false);
      const std::pair<const char*, AnimVal*> channels[] = {
          {"smoothness", slot.curvature.get()}, {"weight_in", slot.weightIn.get()},
          {"weight_out", slot.weightOut.get()}, {"offset_in", slot.offsetIn.get()},
          {"offset_out", slot.offsetOut.get()}};
      for (const auto& [name, ch] : channels) {
        AnimVal* c = ch;
        r.ReadObject(name, false, [&] { c->ReadJSON(r, true, false); });
      }
      slot.pointID = OffsetPointIndex(slot.pointID, pointOffset);
    });
  });
  r.ReadObject("start_percent", false, [&] { fStartPercent.ReadJSON(r, true, false); });
  r.ReadObject("end_percent", false, [&] { fEndPercent.ReadJSON(r, true, false); });
  return true;
}
