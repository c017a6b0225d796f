#include "model/AnimBool.h"

#include "model/AnimTyped_json_p.h"

void AnimBoolTraits::WriteJSONValue(KivoDocWriter& w, BoolKey v) { w.WriteBool(v); }
void AnimBoolTraits::ReadJSONValue(KivoDocReader& r, BoolKey& v) { r.ValueAsBool(&v.v); }

template class AnimTyped<AnimBoolTraits>;
