#include "model/AnimBool.h"

#include "model/AnimTyped_json_p.h"
#include "model/AnimTyped_legacy_p.h"

void AnimBoolTraits::WriteJSONValue(KivoDocWriter& w, BoolKey v) { w.WriteBool(v); }
void AnimBoolTraits::ReadJSONValue(KivoDocReader& r, BoolKey& v) { r.ValueAsBool(&v.v); }

bool AnimBoolTraits::ReadLegacyValue(QK_IoStream& s, BoolKey& v) { return s.ReadBool(&v.v); }
void AnimBoolTraits::WriteLegacyValue(QK_IoStream& s, BoolKey v) {
  s.WriteText(v ? "true" : "false");
}
void AnimBoolTraits::WriteRuntimeValue(QK_IoStream& s, BoolKey v) {
  s.WriteText(v ? "true" : "false");
}

template class AnimTyped<AnimBoolTraits>;
