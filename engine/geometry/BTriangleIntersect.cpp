#include "engine/geometry/BTriangleIntersect.h"

namespace {

struct D3 {
  double x, y, z;
};

D3 widen_diff(const VERTEX& a, const VERTEX& origin) {
  // The subtraction happens in float on purpose: results match the engine's other float code.
  const float x = a.x - origin.x, y = a.y - origin.y, z = a.z - origin.z;
  return {x, y, z};
}

D3 sub(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 cross(const D3& a, const D3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool separates(const D3& axis, const D3* p, const D3* q) {
  double minP = dot(axis, p[0]), maxP = minP, minQ = dot(axis, q[0]), maxQ = minQ;
  for (int i = 1; i < 3; ++i) {
    const double a = dot(axis, p[i]), b = dot(axis, q[i]);
    if (a < minP) minP = a;
    if (a > maxP) maxP = a;
    if (b < minQ) minQ = b;
    if (b > maxQ) maxQ = b;
  }
  return minP > maxQ || minQ > maxP;
}

VERTEX fsub(const VERTEX& a, const VERTEX& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
VERTEX fcross(const VERTEX& a, const VERTEX& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float fdot(const VERTEX& a, const VERTEX& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

int BTriTriOverlap(const VERTEX* p1, const VERTEX* p2, const VERTEX* p3, const VERTEX* q1,
                   const VERTEX* q2, const VERTEX* q3) {
  const D3 p[3] = {widen_diff(*p1, *p1), widen_diff(*p2, *p1), widen_diff(*p3, *p1)};
  const D3 q[3] = {widen_diff(*q1, *p1), widen_diff(*q2, *p1), widen_diff(*q3, *p1)};
  const D3 e[3] = {sub(p[1], p[0]), sub(p[2], p[1]), sub(p[0], p[2])};
  const D3 f[3] = {sub(q[1], q[0]), sub(q[2], q[1]), sub(q[0], q[2])};
  const D3 n = cross(e[0], e[1]), m = cross(f[0], f[1]);
  if (separates(n, p, q) || separates(m, p, q)) return 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (separates(cross(e[i], f[j]), p, q)) return 0;
  for (int i = 0; i < 3; ++i)
    if (separates(cross(e[i], n), p, q)) return 0;
  for (int i = 0; i < 3; ++i)
    if (separates(cross(f[i], m), p, q)) return 0;
  return 1;
}

int BTrianglesIntersect(const float a[9], const float b[9]) {
  const VERTEX p[3] = {{a[0], a[1], a[2]}, {a[3], a[4], a[5]}, {a[6], a[7], a[8]}};
  const VERTEX q[3] = {{b[0], b[1], b[2]}, {b[3], b[4], b[5]}, {b[6], b[7], b[8]}};
  return BTriTriOverlap(&p[0], &p[1], &p[2], &q[0], &q[1], &q[2]);
}

float BRayTriangleParam(const VERTEX* o, const VERTEX* d, const VERTEX* k, const VERTEX* l,
                        const VERTEX* m) {
  const VERTEX e1 = fsub(*l, *k), e2 = fsub(*m, *k);
  const VERTEX pv = fcross(*d, e2);
  const float det = fdot(e1, pv);
  if (det > -1e-5f && det < 1e-5f) return -1.0f;
  const float inv = 1.0f / det;
  const VERTEX tv = fsub(*o, *k);
  const float u = fdot(tv, pv) * inv;
  if (u < 0 || u > 1) return -1.0f;
  const VERTEX qv = fcross(tv, e1);
  const float v = fdot(*d, qv) * inv;
  if (v < 0 || u + v > 1) return -1.0f;
  return fdot(e2, qv) * inv;
}

bool BRayTriangleHit(const VERTEX* o, const VERTEX* d, const VERTEX* k, const VERTEX* l,
                     const VERTEX* m) {
  // A miss answers -1, below the bound.
  return BRayTriangleParam(o, d, k, l, m) >= 0.01f;
}

bool BTriangleFacesDirection(const VERTEX* k, const VERTEX* l, const VERTEX* m, const VERTEX* d) {
  const VERTEX n = fcross(fsub(*l, *k), fsub(*m, *k));
  return fdot(n, *d) >= -1e-7f;
}
