// Small numeric services of the engine: the table sine and cosine, the repeatable random
// sequence, point/line/plane/polygon tests and measures and the least-squares
// plane fit. Points are float x, y, z triples unless a name says otherwise; planes are
// (a, b, c, d) with a x + b y + c z + d = 0.
#pragma once

#include <cstdint>
#include <vector>

// ---- Table trigonometry: 36,864 steps per turn, no interpolation.
float BFastSin(double angle);
float BFastCos(double angle);
void BFreeSinTable();

// ---- Random numbers. The generator is the MSVC-compatible linear congruential one
// (state x 214013 + 2531011, output bits 16-30), so seeds give the same sequences as files
// made elsewhere expect.
void BRandomSeed(uint32_t seed);
void BRandomSeedFromTime();
// The next raw generator value, 0..32767.
int32_t BRandomNext();
double BRandomUnit();
double BRandomRange(double a, double b);
// The next entry of the process's table of 817 values (filled on first use).
double BTableRandom();
double BTableRandomRange(double a, double b);

// ---- Three-component float vectors
inline float BDot3(const float a[3], const float b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline void BSub3(const float a[3], const float b[3], float out[3]) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}
// out may be a or b.
inline void BCross3(const float a[3], const float b[3], float out[3]) {
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}
float BLength3(const float a[3]);

// ---- Geometric tests and measures
bool BSphereLineHit(const float p0[3], const float p1[3], const float centre[3], float radius,
                    float out[3]);
int BLineIntersect2D(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                     float y4, float* outX, float* outY);
int BPlaneSegmentHit(const float plane[4], const float p[3], const float q[3], float out[3]);
bool BPointOnSegment(const float p[3], const float q[3], const float x[3], float tolerance);
// polygon: count vertices followed by a copy of the first. 1 inside, 0 outside.
int BPointInPolygon(int32_t count, const float* polygon, const float plane[4],
                    const float point[3]);
int BSegmentHitsPolygon(const float p[3], const float q[3], const float* polygon, int32_t count,
                        const float plane[4], float out[3]);
void BPerpendicular(const float a[3], const float b[3], float out[3], float scale);
float BPolygonArea(int32_t count, const float* points, const float normal[3]);
float BHeronArea(float a, float b, float c);
float BDistance2D(float x1, float y1, float x2, float y2);
float BTriangleArea(const float p0[3], const float p1[3], const float p2[3]);
// triangle: three points. 1 with barycentric weights when the point's (x, y) lies inside.
int BPointInTriangle2D(const float triangle[9], const float point[3], float out[3]);
void BBarycentricFromAreas(const float triangle[9], const float point[3], float out[3]);
void BVectorTimesMatrix3(const float v[3], const float m[9], float out[3]);
void BNewellPlane(const float* points, int32_t count, float out[4]);
double BMax3(double a, double b, double c);
double BMin3(double a, double b, double c);
bool BTrianglesOverlapOnAxis(const double axis[3], const double a[9], const double b[9]);

// ---- Plane fitting
// matrix: 3x3 row-major symmetric input; on return its columns are the eigenvectors in order of
// decreasing eigenvalue (a rotation), values the eigenvalues. False when not converged.
bool BEigenSymmetric3(double matrix[9], double values[3]);
// Least-squares plane through count points (double triples). False when not converged.
bool BFitPlane(int32_t count, const double* points, double plane[4]);
// The same on float points and weights read with byte strides; every deviation is weighed.
bool BFitPlaneWeighted(int32_t count, const float* points, int32_t pointStride,
                       const float* weights, int32_t weightStride, float plane[4]);
