#include "engine/geometry/BTriangleIntersect.h"

#include <cmath>

#include "base/BMath.h"

namespace {

void sub(const double* a, const double* b, double* out) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}

void cross(const double* a, const double* b, double* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

double norm2(const double* v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

}  // namespace

int BTrianglesIntersect(const float af[9], const float bf[9]) {
  double a[9], b[9];
  for (int i = 0; i < 9; ++i) {
    a[i] = af[i];
    b[i] = bf[i];
  }
  double ea[3][3], eb[3][3];
  for (int i = 0; i < 3; ++i) {
    sub(a + 3 * ((i + 1) % 3), a + 3 * i, ea[i]);
    sub(b + 3 * ((i + 1) % 3), b + 3 * i, eb[i]);
  }
  double na[3], nb[3];
  cross(ea[0], ea[1], na);
  cross(eb[0], eb[1], nb);
  // Separating axes: both normals, the nine edge cross products and, for triangles in one
  // plane, the in-plane edge normals.
  if (!BTrianglesOverlapOnAxis(na, a, b) || !BTrianglesOverlapOnAxis(nb, a, b)) return 0;
  const double scale = norm2(na) * norm2(nb);
  bool parallel = true;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double axis[3];
      cross(ea[i], eb[j], axis);
      if (norm2(axis) <= 1e-18 * (norm2(ea[i]) * norm2(eb[j]) + 1e-300)) continue;
      parallel = false;
      if (!BTrianglesOverlapOnAxis(axis, a, b)) return 0;
    }
  double nn[3];
  cross(na, nb, nn);
  if (parallel || norm2(nn) <= 1e-12 * (scale + 1e-300)) {
    for (int i = 0; i < 3; ++i) {
      double axis[3];
      cross(na, ea[i], axis);
      if (norm2(axis) > 0 && !BTrianglesOverlapOnAxis(axis, a, b)) return 0;
      cross(nb, eb[i], axis);
      if (norm2(axis) > 0 && !BTrianglesOverlapOnAxis(axis, a, b)) return 0;
    }
  }
  return 1;
}
