#include "base/BMath.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "base/BMemBlock.h"

// ============================================================================================
// Table trigonometry
// ============================================================================================

namespace {

constexpr int32_t kSinSteps = 36864;
constexpr double kTwoPi = 6.283185307;
std::atomic<float*> gSinTable{nullptr};

float* sin_table() {
  float* table = gSinTable.load(std::memory_order_acquire);
  if (table) return table;
  auto* fresh = static_cast<float*>(BMemBlockNew(kSinSteps + 1, sizeof(float), 0));
  if (!fresh) return nullptr;
  for (int32_t k = 0; k < kSinSteps; ++k)
    fresh[k] = static_cast<float>(std::sin(k * kTwoPi / kSinSteps));
  fresh[kSinSteps] = static_cast<float>(std::sin(kTwoPi));
  float* expected = nullptr;
  if (!gSinTable.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) {
    BMemBlockDispose(fresh);  // another thread was first
    return expected;
  }
  return fresh;
}

}  // namespace

float BFastSin(double angle) {
  const float* table = sin_table();
  if (!table) return static_cast<float>(std::sin(angle));
  if (!std::isfinite(angle)) return table[0];  // NaN and the infinities: no index to cast
  if (angle < -kTwoPi || angle > kTwoPi) angle = std::fmod(angle, kTwoPi);
  if (angle < 0) angle += 6.2831854820251465;
  int64_t index = static_cast<int64_t>(angle * 5867.087822307323);
  if (index >= kSinSteps) index = kSinSteps - 1;
  if (index < 0) index = 0;
  return table[index];
}

float BFastCos(double angle) { return BFastSin(angle + 1.570796327); }

void BFreeSinTable() { BMemBlockDispose(gSinTable.exchange(nullptr)); }

// ============================================================================================
// Random numbers
// ============================================================================================

namespace {

std::atomic<uint32_t> gRandomState{1};
std::mutex gTableLock;
double gRandomTable[817];
bool gTableUnfilled = true;
int32_t gTablePosition = -1;

}  // namespace

int32_t BRandomNext() {
  uint32_t state = gRandomState.load(std::memory_order_relaxed), next;
  do {
    next = state * 214013u + 2531011u;
  } while (!gRandomState.compare_exchange_weak(state, next, std::memory_order_relaxed));
  return static_cast<int32_t>((next >> 16) & 0x7FFF);
}

void BRandomSeed(uint32_t seed) {
  gRandomState.store(seed);
  std::lock_guard<std::mutex> lock(gTableLock);
  gTablePosition = static_cast<int32_t>(seed % 816u);
}

void BRandomSeedFromTime() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  BRandomSeed(static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000));
}

double BRandomUnit() { return BRandomNext() / 32767.0; }

double BRandomRange(double a, double b) { return a + BRandomNext() / 32767.0 * (b - a); }

double BTableRandom() {
  std::lock_guard<std::mutex> lock(gTableLock);
  if (gTableUnfilled) {
    for (double& v : gRandomTable) v = BRandomNext() / 32767.0;
    gTableUnfilled = false;
  }
  gTablePosition = gTablePosition >= 816 ? 0 : gTablePosition + 1;
  return gRandomTable[gTablePosition];
}

double BTableRandomRange(double a, double b) { return a + BTableRandom() * (b - a); }

// ============================================================================================
// Geometric tests and measures
// ============================================================================================

float BLength3(const float a[3]) { return std::sqrt(BDot3(a, a)); }

namespace {

void normalize3(float v[3]) {
  const float len = BLength3(v);
  if (len > 0) {
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
  }
}

// The axis of the largest absolute normal component (z on ties with it, then y).
int dominant_axis(const float n[3]) {
  const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
  if (az >= ax && az >= ay) return 2;
  if (ay >= ax) return 1;
  return 0;
}

}  // namespace

bool BSphereLineHit(const float p0[3], const float p1[3], const float centre[3], float radius,
                    float out[3]) {
  float u[3], w[3];
  BSub3(p1, p0, u);
  normalize3(u);
  // The vector to the centre keeps its length: the hit lies at distance t - sqrt(q) along u.
  BSub3(centre, p0, w);
  const float t = BDot3(w, u);
  const float q = radius * radius - (BDot3(w, w) - t * t);
  if (q < 0) return false;
  const float s = t - std::sqrt(q);
  for (int i = 0; i < 3; ++i) out[i] = p0[i] + s * u[i];
  return true;
}

int BLineIntersect2D(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                     float y4, float* outX, float* outY) {
  const float d = (x4 - x3) * (y2 - y1) - (y4 - y3) * (x2 - x1);
  if (std::fabs(d) < 1e-4f) return 0;
  const float t = ((x1 - x3) * (y4 - y3) - (y1 - y3) * (x4 - x3)) / d;
  if (outX) *outX = x1 + t * (x2 - x1);
  if (outY) *outY = y1 + t * (y2 - y1);
  return 1;
}

int BPlaneSegmentHit(const float plane[4], const float p[3], const float q[3], float out[3]) {
  float pq[3];
  BSub3(q, p, pq);
  const float denom = BDot3(plane, pq);
  if (std::fabs(denom) < 1e-5f) return 0;
  const float t = -(BDot3(plane, p) + plane[3]) / denom;
  for (int i = 0; i < 3; ++i) out[i] = p[i] + t * pq[i];
  return 1;
}

bool BPointOnSegment(const float p[3], const float q[3], const float x[3], float tolerance) {
  float params[3];
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    const float span = q[i] - p[i];
    if (std::fabs(span) > 1e-5f) {
      const float s = (x[i] - p[i]) / span;
      if (s < 0 || s > 1) return false;
      params[n++] = s;
    } else if (std::fabs(x[i] - p[i]) > 1e-5f) {
      return false;
    }
  }
  for (int i = 1; i < n; ++i)
    if (std::fabs(params[i] - params[0]) >= tolerance) return false;
  return true;
}

int BPointInPolygon(int32_t count, const float* polygon, const float plane[4],
                    const float point[3]) {
  if (count < 3 || !polygon) return 0;
  const int drop = dominant_axis(plane);
  const int ua = drop == 0 ? 1 : 0;
  const int va = drop == 2 ? 1 : 2;
  // Per thread, so that collision workers never share it.
  thread_local std::vector<float> scratch;
  scratch.resize(static_cast<size_t>(count + 1) * 2);
  for (int32_t i = 0; i <= count; ++i) {
    scratch[2 * i] = polygon[3 * i + ua] - point[ua];
    scratch[2 * i + 1] = polygon[3 * i + va] - point[va];
  }
  int crossings = 0;
  for (int32_t i = 0; i < count; ++i) {
    const float u0 = scratch[2 * i], v0 = scratch[2 * i + 1];
    const float u1 = scratch[2 * i + 2], v1 = scratch[2 * i + 3];
    // A vertex on the axis counts as above it.
    if ((v0 >= 0) != (v1 >= 0)) {
      const float u = u0 - v0 * (u1 - u0) / (v1 - v0);
      if (u > 0) ++crossings;
    }
  }
  return crossings & 1;
}

int BSegmentHitsPolygon(const float p[3], const float q[3], const float* polygon, int32_t count,
                        const float plane[4], float out[3]) {
  if (!BPlaneSegmentHit(plane, p, q, out)) return 0;
  if (!BPointOnSegment(p, q, out, 0.025f)) return 0;
  return BPointInPolygon(count, polygon, plane, out);
}

void BPerpendicular(const float a[3], const float b[3], float out[3], float scale) {
  float d[3];
  BSub3(b, a, d);
  const float len = BLength3(d);
  float u[3] = {d[0], d[1], d[2]};
  normalize3(u);
  const float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
  float axis[3] = {0, 0, 0};
  if (az <= ax && az <= ay)
    axis[2] = 1;
  else if (ay <= ax)
    axis[1] = 1;
  else
    axis[0] = 1;
  BCross3(u, axis, out);
  for (int i = 0; i < 3; ++i) out[i] *= len * scale;
}

float BPolygonArea(int32_t count, const float* points, const float normal[3]) {
  if (count < 3 || !points) return 0;
  const int drop = dominant_axis(normal);
  const int ua = drop == 0 ? 1 : 0;
  const int va = drop == 2 ? 1 : 2;
  double twice = 0;
  for (int32_t i = 0; i < count; ++i) {
    const float* a = points + 3 * i;
    const float* b = points + 3 * ((i + 1) % count);
    twice += static_cast<double>(a[ua]) * b[va] - static_cast<double>(b[ua]) * a[va];
  }
  const float component = normal[drop];
  if (component == 0) return 0;
  return static_cast<float>(std::fabs(twice) * BLength3(normal) / (2 * std::fabs(component)));
}

float BHeronArea(float a, float b, float c) {
  const float s = (a + b + c) / 2;
  const float q = s * (s - a) * (s - b) * (s - c);
  return q > 0 ? std::sqrt(q) : 0;
}

float BDistance2D(float x1, float y1, float x2, float y2) {
  return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

float BTriangleArea(const float p0[3], const float p1[3], const float p2[3]) {
  float e1[3], e2[3], c[3];
  BSub3(p1, p0, e1);
  BSub3(p2, p0, e2);
  BCross3(e1, e2, c);
  return BLength3(c) / 2;
}

void BBarycentricFromAreas(const float t[9], const float p[3], float out[3]) {
  const float d01 = BDistance2D(t[0], t[1], t[3], t[4]);
  const float d12 = BDistance2D(t[3], t[4], t[6], t[7]);
  const float d20 = BDistance2D(t[6], t[7], t[0], t[1]);
  const float dp0 = BDistance2D(p[0], p[1], t[0], t[1]);
  const float dp1 = BDistance2D(p[0], p[1], t[3], t[4]);
  const float dp2 = BDistance2D(p[0], p[1], t[6], t[7]);
  const float whole = BHeronArea(d01, d12, d20);
  if (whole <= 0) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  out[0] = BHeronArea(dp1, dp2, d12) / whole;
  out[1] = BHeronArea(dp0, dp2, d20) / whole;
  out[2] = BHeronArea(dp0, dp1, d01) / whole;
}

int BPointInTriangle2D(const float t[9], const float p[3], float out[3]) {
  const float e1x = t[3] - t[0], e1y = t[4] - t[1];
  const float e2x = t[6] - t[0], e2y = t[7] - t[1];
  const float px = p[0] - t[0], py = p[1] - t[1];
  float l = 1, m = 0;
  const float det = e1x * e2y - e1y * e2x;
  if (std::fabs(det) >= 1e-6f) {
    l = (px * e2y - py * e2x) / det;
    m = (e1x * py - e1y * px) / det;
    if (l >= 0 && m >= 0 && l + m < 1.000001f) {
      BBarycentricFromAreas(t, p, out);
      return 1;
    }
  }
  out[0] = l + m;
  out[1] = m;
  out[2] = 1 - l - 2 * m;
  return 0;
}

void BVectorTimesMatrix3(const float v[3], const float m[9], float out[3]) {
  const float x = v[0] * m[0] + v[1] * m[3] + v[2] * m[6];
  const float y = v[0] * m[1] + v[1] * m[4] + v[2] * m[7];
  const float z = v[0] * m[2] + v[1] * m[5] + v[2] * m[8];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

void BNewellPlane(const float* points, int32_t count, float out[4]) {
  float n[3] = {0, 0, 0};
  float sum[3] = {0, 0, 0};
  for (int32_t i = 0; i < count; ++i) {
    const float* a = points + 3 * i;
    const float* b = points + 3 * ((i + 1) % count);
    n[0] += (a[1] - b[1]) * (a[2] + b[2]);
    n[1] += (a[2] - b[2]) * (a[0] + b[0]);
    n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    sum[0] += a[0];
    sum[1] += a[1];
    sum[2] += a[2];
  }
  normalize3(n);
  out[0] = n[0];
  out[1] = n[1];
  out[2] = n[2];
  out[3] = count > 0 ? -BDot3(n, sum) / static_cast<float>(count) : 0;
}

double BMax3(double a, double b, double c) { return std::max(a, std::max(b, c)); }

double BMin3(double a, double b, double c) { return std::min(a, std::min(b, c)); }

bool BTrianglesOverlapOnAxis(const double axis[3], const double a[9], const double b[9]) {
  double pa[3], pb[3];
  for (int i = 0; i < 3; ++i) {
    pa[i] = axis[0] * a[3 * i] + axis[1] * a[3 * i + 1] + axis[2] * a[3 * i + 2];
    pb[i] = axis[0] * b[3 * i] + axis[1] * b[3 * i + 1] + axis[2] * b[3 * i + 2];
  }
  return BMin3(pa[0], pa[1], pa[2]) <= BMax3(pb[0], pb[1], pb[2]) &&
         BMin3(pb[0], pb[1], pb[2]) <= BMax3(pa[0], pa[1], pa[2]);
}

// ============================================================================================
// Plane fitting
// ============================================================================================

bool BEigenSymmetric3(double m[9], double values[3]) {
  double a[3][3], v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = m[3 * i + j];
  // Cyclic Jacobi rotations: each sweep zeroes the off-diagonal elements in turn.
  bool converged = false;
  for (int sweep = 0; sweep < 32; ++sweep) {
    const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
    const double diag = a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2];
    if (off <= 1e-30 * (diag + 1e-300) || off == 0) {
      converged = true;
      break;
    }
    for (int p = 0; p < 2; ++p) {
      for (int q = p + 1; q < 3; ++q) {
        if (a[p][q] == 0) continue;
        const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < 3; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < 3; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
        for (int k = 0; k < 3; ++k) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
    }
  }
  int order[3] = {0, 1, 2};
  std::sort(order, order + 3, [&](int x, int y) { return a[x][x] > a[y][y]; });
  for (int j = 0; j < 3; ++j) {
    values[j] = a[order[j]][order[j]];
    for (int i = 0; i < 3; ++i) m[3 * i + j] = v[i][order[j]];
  }
  // A reflection becomes a rotation by turning the first vector round.
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  if (det < 0)
    for (int i = 0; i < 3; ++i) m[3 * i] = -m[3 * i];
  return converged;
}

namespace {
bool fit_plane(double cov[9], const double centroid[3], double plane[4]) {
  double values[3];
  const bool ok = BEigenSymmetric3(cov, values);
  plane[0] = cov[2];
  plane[1] = cov[5];
  plane[2] = cov[8];
  plane[3] = -(plane[0] * centroid[0] + plane[1] * centroid[1] + plane[2] * centroid[2]);
  return ok;
}
}  // namespace

bool BFitPlane(int32_t count, const double* points, double plane[4]) {
  if (count < 1 || !points) return false;
  double c[3] = {0, 0, 0};
  for (int32_t i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k) c[k] += points[3 * i + k];
  for (double& x : c) x /= count;
  double cov[9] = {0};
  for (int32_t i = 0; i < count; ++i) {
    double d[3];
    for (int k = 0; k < 3; ++k) d[k] = points[3 * i + k] - c[k];
    for (int r = 0; r < 3; ++r)
      for (int s = 0; s < 3; ++s) cov[3 * r + s] += d[r] * d[s] / count;
  }
  return fit_plane(cov, c, plane);
}

bool BFitPlaneWeighted(int32_t count, const float* points, int32_t pointStride,
                       const float* weights, int32_t weightStride, float plane[4]) {
  if (count < 1 || !points || !weights) return false;
  auto point = [&](int32_t i) {
    return reinterpret_cast<const float*>(reinterpret_cast<const char*>(points) + i * pointStride);
  };
  auto weight = [&](int32_t i) {
    return *reinterpret_cast<const float*>(reinterpret_cast<const char*>(weights) +
                                           i * weightStride);
  };
  double c[3] = {0, 0, 0}, total = 0;
  for (int32_t i = 0; i < count; ++i) {
    total += weight(i);
    for (int k = 0; k < 3; ++k) c[k] += point(i)[k];
  }
  if (total == 0) return false;
  for (double& x : c) x /= count;
  double cov[9] = {0};
  for (int32_t i = 0; i < count; ++i) {
    double d[3];
    for (int k = 0; k < 3; ++k) d[k] = point(i)[k] - c[k];
    for (int r = 0; r < 3; ++r)
      for (int s = 0; s < 3; ++s) cov[3 * r + s] += weight(i) * d[r] * d[s] / total;
  }
  double p[4];
  const bool ok = fit_plane(cov, c, p);
  for (int k = 0; k < 4; ++k) plane[k] = static_cast<float>(p[k]);
  return ok;
}
