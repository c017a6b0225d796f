#include "model/AnimVec2.h"

#include "model/AnimTyped_json_p.h"
#include "model/AnimTyped_legacy_p.h"

void AnimVec2Traits::WriteJSONValue(KivoDocWriter& w, const QK_Vector2& v) { w.WriteVector2(v); }
void AnimVec2Traits::ReadJSONValue(KivoDocReader& r, QK_Vector2& v) { r.ValueAsVector2(&v); }

bool AnimVec2Traits::ReadLegacyValue(QK_IoStream& s, QK_Vector2& v) { return s.ReadVector2(v); }
void AnimVec2Traits::WriteLegacyValue(QK_IoStream& s, const QK_Vector2& v) {
  s.WriteFloat(v.x);
  s.WriteText(" ");
  s.WriteFloat(v.y);
}
void AnimVec2Traits::WriteRuntimeValue(QK_IoStream& s, const QK_Vector2& v) {
  s.WriteText("{\"x\":");
  s.WriteFloat(v.x);
  s.WriteText(",\"y\":");
  s.WriteFloat(v.y);
  s.WriteText("}");
}

template class AnimTyped<AnimVec2Traits>;
template class AnimVecN<AnimVec2Traits>;
