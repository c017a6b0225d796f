// InterpSetting - the JSON key-settings object.

#include "model/AnimChannel.h"

#include "document/io/KivoDocReader.h"
#include "document/io/KivoDocWriter.h"

#include <cstring>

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

namespace {
// The members of the key-settings object, in the order they are read.
enum InterpMember { kIm, kV1, kV2, kB, kIn, kH, kS, kT, kF, kInterpMembers };

int interp_member(const rapidjson::Value& name) {
  const char* s = name.GetString();
  switch (name.GetStringLength()) {
    case 1:
      switch (s[0]) {
        case 'b': return kB;
        case 'h': return kH;
        case 's': return kS;
        case 't': return kT;
        case 'f': return kF;
        default: return -1;
      }
    case 2:
      if (s[0] == 'i') return s[1] == 'm' ? kIm : s[1] == 'n' ? kIn : -1;
      if (s[0] == 'v') return s[1] == '1' ? kV1 : s[1] == '2' ? kV2 : -1;
      return -1;
    default: return -1;
  }
}

// The first member of that name in the object, or null.
const rapidjson::Value* first_member(const rapidjson::Value& object, const char* name) {
  const size_t len = std::strlen(name);
  for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
    if (it->name.GetStringLength() == len && std::memcmp(it->name.GetString(), name, len) == 0)
      return &it->value;
  return nullptr;
}

void read_float(const rapidjson::Value* v, float* out) {
  if (!v) return;
  ExpectDouble(*v);
  *out = static_cast<float>(v->GetDouble());
}

void read_int(const rapidjson::Value* v, int32_t* out) {
  if (!v) return;
  ExpectInt(*v);
  *out = v->GetInt();
}
}  // namespace

void InterpSetting::ReadJSON(KivoDocReader& r, int) {
  // One pass over the members finds each one's first occurrence; the fields are then read in
  // their order, with the type checks of the member reads. A key is read once per file, so this
  // is the hottest object of a project.
  const rapidjson::Value& object = r.TopValue();
  if (!object.IsObject()) return;
  const rapidjson::Value* found[kInterpMembers] = {};
  for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
    const int m = interp_member(it->name);
    if (m >= 0 && !found[m]) found[m] = &it->value;
  }
  read_int(found[kIm], &interpMode);
  read_float(found[kV1], &val1);
  read_float(found[kV2], &val2);
  if (interpMode == INTERP_BEZIER && found[kB]) {
    // The settings hold handles for three dimensions; further elements are ignored.
    ExpectArray(*found[kB]);
    rapidjson::SizeType i = 0;
    for (const rapidjson::Value& handle : found[kB]->GetArray()) {
      ExpectObject(handle);
      if (i < 3) {
        read_float(first_member(handle, "ao"), &bezierOutAngle[i]);
        read_float(first_member(handle, "ai"), &bezierInAngle[i]);
        read_float(first_member(handle, "po"), &bezierOutPercentage[i]);
        read_float(first_member(handle, "pi"), &bezierInPercentage[i]);
      }
      ++i;
    }
  }
  read_int(found[kIn], &interval);
  read_int(found[kH], &hold);
  if (found[kS]) {
    ExpectBool(*found[kS]);
    stagger = found[kS]->IsTrue();
  }
  read_int(found[kT], &tags);
  if (!r.HasDocumentPath() && found[kF]) {
    ExpectUInt(*found[kF]);
    flags = static_cast<uint8_t>(found[kF]->GetUint() & 0xFF);
  }
}
