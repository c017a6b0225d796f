#include "model/AnimColor.h"

#include "model/AnimTyped_json_p.h"
#include "model/AnimTyped_legacy_p.h"

void AnimColorTraits::WriteJSONValue(KivoDocWriter& w, const QK_ColorVector& v) { w.WriteColorF(v); }
void AnimColorTraits::ReadJSONValue(KivoDocReader& r, QK_ColorVector& v) { r.ValueAsColorVector(&v); }

bool AnimColorTraits::ReadLegacyValue(QK_IoStream& s, QK_ColorVector& v) { return s.ReadColorVector(v); }
void AnimColorTraits::WriteLegacyValue(QK_IoStream& s, const QK_ColorVector& v) {
  s.WriteColorVector(v);
}

template class AnimTyped<AnimColorTraits>;
