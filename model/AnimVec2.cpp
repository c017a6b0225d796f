#include "model/AnimVec2.h"

#include "model/AnimTyped_json_p.h"

void AnimVec2Traits::WriteJSONValue(KivoDocWriter& w, const QK_Vector2& v) { w.WriteVector2(v); }
void AnimVec2Traits::ReadJSONValue(KivoDocReader& r, QK_Vector2& v) { r.ValueAsVector2(&v); }

template class AnimTyped<AnimVec2Traits>;
template class AnimVecN<AnimVec2Traits>;
