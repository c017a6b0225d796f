// Transform decomposition: 4x4 engine matrices (row vectors, translation in elements 12-14)
// taken apart into scale, rotation angles in degrees and translation.
#pragma once

#include <cstdint>

// Lengths of the transformed axes; the frame's handedness puts a negative sign on one scale.
void BMatrix4ExtractScale(const float m[16], float* sx, float* sy, float* sz);
// angles[k] is the rotation about order[k] (0 x, 1 y, 2 z), by the table sine and cosine.
void BMatrix4EulerAngles(const float m[16], float angles[3], const int32_t order[3]);
// Scales never negative; angles in the order x, y, z.
void BMatrix4Decompose(const float m[16], float* sx, float* sy, float* sz, float* rx, float* ry,
                       float* rz, float* tx, float* ty, float* tz);
// As BMatrix4Decompose, with a mirrored frame giving a negative scale.
void BMatrix4DecomposeSigned(const float m[16], float* sx, float* sy, float* sz, float* rx,
                             float* ry, float* rz, float* tx, float* ty, float* tz);
// With an axis order; an order entry outside 0..2 leaves its angle output untouched.
void BMatrix4DecomposeOrder(const int32_t order[3], const float m[16], float* sx, float* sy,
                            float* sz, float* rx, float* ry, float* rz, float* tx, float* ty,
                            float* tz);
// As BMatrix4DecomposeOrder, choosing the angles nearest to the values *rx, *ry, *rz hold.
void BMatrix4DecomposeNearest(const int32_t order[3], const float m[16], float* sx, float* sy,
                              float* sz, float* rx, float* ry, float* rz, float* tx, float* ty,
                              float* tz);
// Whether the point's projection onto the triangle's plane lies inside, with the barycentric
// weights. 0 for a null argument or a triangle whose first two corners coincide.
int BPointInTriangle3D(const float triangle[9], const float point[3], float weights[3]);
