// InterpSetting - the JSON key-settings object.

#include "model/AnimChannel.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"

int32_t StoredPoseIndex(InterpSetting& s, AnimChannel& owner, bool toFile);

// The index a pose key is stored with: in file mode actions of no duration are left out, so the
// index skips them, and a key that plays such an action becomes a smooth key.
int32_t StoredPoseIndex(InterpSetting& s, AnimChannel& owner, bool toFile) {
  int32_t index = RoundHalfAway(s.val1);
  if (!toFile || index < 0) return index;
  const int32_t count = owner.CountActions();
  if (index < count && owner.Action(index)->Duration() <= 0) {
    s.interpMode = INTERP_SMOOTH;
    return index;
  }
  const int32_t upto = index < count ? index : count;
  int32_t skipped = 0;
  for (int32_t i = 0; i < upto; ++i)
    if (owner.Action(i)->Duration() <= 0) ++skipped;
  return index - skipped;
}

void InterpSetting::WriteJSON(KivoDocWriter& w, int dims, AnimChannel& owner, bool fileMode) {
  w.StartObject();
  if (interpMode == INTERP_POSE) {
    const int32_t index = StoredPoseIndex(*this, owner, fileMode);
    w.WriteIntMember("im", interpMode);
    w.Key("v1");
    w.WriteNumber(index);
  } else {
    w.WriteIntMember("im", interpMode);
    w.WriteFloatMember("v1", val1);
  }
  w.WriteFloatMember("v2", val2);
  if (interpMode == INTERP_BEZIER) {
    w.WriteArray("b", [&](KivoDocWriter& a) {
      for (int i = 0; i < dims && i < 3; ++i) {
        a.StartObject();
        a.WriteFloatMember("ao", bezierOutAngle[i]);
        a.WriteFloatMember("ai", bezierInAngle[i]);
        a.WriteFloatMember("po", bezierOutPercentage[i]);
        a.WriteFloatMember("pi", bezierInPercentage[i]);
        a.EndObject();
      }
    });
  }
  w.WriteIntMember("in", interval);
  w.WriteIntMember("h", hold);
  w.WriteBoolMember("s", stagger);
  w.WriteIntMember("t", tags);
  if (!fileMode) w.WriteIntMember("f", flags);
  w.EndObject();
}

void InterpSetting::ReadJSON(KivoDocReader& r, int) {
  r.ReadInt("im", &interpMode, false);
  r.ReadFloat("v1", &val1, false);
  r.ReadFloat("v2", &val2, false);
  if (interpMode == INTERP_BEZIER) {
    // The settings hold handles for three dimensions; further elements are ignored.
    r.ReadArray("b", false, [&](uint32_t i) {
      r.ReadCurrentObject(false, [&] {
        if (i >= 3) return;
        r.ReadFloat("ao", &bezierOutAngle[i], false);
        r.ReadFloat("ai", &bezierInAngle[i], false);
        r.ReadFloat("po", &bezierOutPercentage[i], false);
        r.ReadFloat("pi", &bezierInPercentage[i], false);
      });
    });
  }
  r.ReadInt("in", &interval, false);
  r.ReadInt("h", &hold, false);
  r.ReadBool("s", &stagger, false);
  r.ReadInt("t", &tags, false);
  if (!r.HasDocumentPath()) r.ReadUInt8("f", &flags, false);
}
