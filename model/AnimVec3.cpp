#include "model/AnimVec3.h"

#include "model/AnimTyped_json_p.h"

void AnimVec3Traits::WriteJSONValue(KivoDocWriter& w, const QK_Vector3& v) { w.WriteVector3(v); }
void AnimVec3Traits::ReadJSONValue(KivoDocReader& r, QK_Vector3& v) { r.ValueAsVector3(&v); }

template class AnimTyped<AnimVec3Traits>;
template class AnimVecN<AnimVec3Traits>;
