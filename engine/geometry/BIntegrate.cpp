#include "engine/geometry/BIntegrate.h"

#include <new>
#include <vector>

void BVertexArrayZero(VERTEX* a, int32_t count) {
  for (int32_t i = 0; a && i < count; ++i) a[i] = VERTEX(0, 0, 0);
}

void BVertexArrayCopy(const VERTEX* source, VERTEX* destination, int32_t count) {
  for (int32_t i = 0; source && destination && i < count; ++i) destination[i] = source[i];
}

void BVertexArrayMultiplyAdd(VERTEX* out, const VERTEX* a, const VERTEX* b, int32_t count,
                             float s) {
  for (int32_t i = 0; i < count; ++i)
    out[i] = VERTEX(a[i].x + s * b[i].x, a[i].y + s * b[i].y, a[i].z + s * b[i].z);
}

void BVertexArrayAccumulate(VERTEX* a, const VERTEX* b, int32_t count, float s) {
  for (int32_t i = 0; i < count; ++i) {
    a[i].x += s * b[i].x;
    a[i].y += s * b[i].y;
    a[i].z += s * b[i].z;
  }
}

bool BIntegrateRK4(const VERTEX* x, VERTEX* newState, VERTEX* first, VERTEX* second, int32_t count,
                   float h, BDerivativeFunc derivative, BConstraintFunc constraint, void* user,
                   int32_t final) {
  if (!derivative) return false;
  if (count < 0) count = 0;
  std::vector<VERTEX> t, d1, d2;
  try {
    t.resize(static_cast<size_t>(count));
    d1.resize(static_cast<size_t>(count));
    d2.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return false;
  }
  BVertexArrayCopy(first, d1.data(), count);
  BVertexArrayCopy(second, d2.data(), count);
  BVertexArrayZero(first, count);
  BVertexArrayZero(second, count);
  const float sixth = 0.16666667f, third = 0.33333334f;
  const float half = h / 2;
  // Three trial states at h/2, h/2 and h, each corrected before the next evaluation.
  const float steps[3] = {half, half, h};
  const float weights[3] = {sixth, third, third};
  const VERTEX* at = x;
  for (int k = 0; k < 3; ++k) {
    derivative(at, d1.data(), d2.data(), count, user);
    BVertexArrayMultiplyAdd(t.data(), x, d1.data(), count, steps[k]);
    if (constraint) constraint(x, t.data(), d1.data(), d2.data(), count, user, steps[k], 0);
    BVertexArrayAccumulate(first, d1.data(), count, weights[k]);
    BVertexArrayAccumulate(second, d2.data(), count, weights[k]);
    at = t.data();
  }
  derivative(at, d1.data(), d2.data(), count, user);
  BVertexArrayAccumulate(first, d1.data(), count, sixth);
  BVertexArrayAccumulate(second, d2.data(), count, sixth);
  BVertexArrayMultiplyAdd(newState, x, first, count, h);
  if (constraint) constraint(x, newState, first, second, count, user, h, final);
  return true;
}
