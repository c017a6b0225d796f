// Three-float vector helpers over plain arrays (x, y, z), shared by the rasteriser, the actors and
// the simulation. Each writes its result into out (which may alias an argument) and returns out.
#pragma once

// out := a + b.
inline float* BVertexAdd(float* out, const float* a, const float* b) {
  for (int i = 0; i < 3; ++i)
    out[i] = a[i] + b[i];
  return out;
}

// out := a − b.
inline float* BVertexSub(float* out, const float* a, const float* b) {
  for (int i = 0; i < 3; ++i)
    out[i] = a[i] - b[i];
  return out;
}

// out := v × *s.
inline float* BVertexScale(float* out, const float* v, const float* s) {
  const float k = *s;
  for (int i = 0; i < 3; ++i)
    out[i] = v[i] * k;
  return out;
}

// out := *s × v.
inline float* VertexScaleBy(float* out, const float* s, const float* v) {
  const float k = *s;
  for (int i = 0; i < 3; ++i)
    out[i] = k * v[i];
  return out;
}

// out := a × b component by component.
inline float* VertexMultiply(float* out, const float* a, const float* b) {
  for (int i = 0; i < 3; ++i)
    out[i] = a[i] * b[i];
  return out;
}

// out[i] := limit where source[i] > limit, else source[i] (a NaN component is kept).
inline float* ClampAbove3(const float* source, float* out, float limit) {
  for (int i = 0; i < 3; ++i)
    out[i] = source[i] > limit ? limit : source[i];
  return out;
}
