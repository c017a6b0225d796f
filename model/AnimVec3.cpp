#include "model/AnimVec3.h"

#include "model/AnimTyped_json_p.h"
#include "model/AnimTyped_legacy_p.h"

void AnimVec3Traits::WriteJSONValue(KivoDocWriter& w, const QK_Vector3& v) { w.WriteVector3(v); }
void AnimVec3Traits::ReadJSONValue(KivoDocReader& r, QK_Vector3& v) { r.ValueAsVector3(&v); }

bool AnimVec3Traits::ReadLegacyValue(QK_IoStream& s, QK_Vector3& v) { return s.ReadVector3(v); }
void AnimVec3Traits::WriteLegacyValue(QK_IoStream& s, const QK_Vector3& v) {
  s.WriteFloat(v.x);
  s.WriteText(" ");
  s.WriteFloat(v.y);
  s.WriteText(" ");
  s.WriteFloat(v.z);
}
void AnimVec3Traits::WriteRuntimeValue(QK_IoStream& s, const QK_Vector3& v) {
  s.WriteText("{\"x\":");
  s.WriteFloat(v.x);
  s.WriteText(",\"y\":");
  s.WriteFloat(v.y);
  s.WriteText(",\"z\":");
  s.WriteFloat(v.z);
  s.WriteText("}");
}

template class AnimTyped<AnimVec3Traits>;
template class AnimVecN<AnimVec3Traits>;
