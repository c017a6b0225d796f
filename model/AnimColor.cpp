#include "model/AnimColor.h"

#include "model/AnimTyped_json_p.h"

void AnimColorTraits::WriteJSONValue(KivoDocWriter& w, const QK_ColorVector& v) { w.WriteColorF(v); }
void AnimColorTraits::ReadJSONValue(KivoDocReader& r, QK_ColorVector& v) { r.ValueAsColorVector(&v); }

template class AnimTyped<AnimColorTraits>;
