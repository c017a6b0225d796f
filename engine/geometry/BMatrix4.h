// The engine geometry's matrix functions on plain 4x4 float matrices: element (r, c) is number
// 4r + c, points are row vectors (p' = p M) and the translation sits in elements 12-14.
#pragma once

#include <cstdint>

// Transforms count x, y, z points (dst may be src) with the homogeneous divide.
void BMatrix4TransformPoints(const float* src, float* dst, int32_t count, const float m[16]);
// out = a x b; out may be a or b.
void BMatrix4Multiply(const float a[16], const float b[16], float out[16]);
// Inverts an n x n matrix in place (Gauss-Jordan with pivot search). False when singular; the
// matrix is then unchanged.
bool BMatrixInvert(float* m, int32_t n);
// Normalises both directions in place and builds the rotation that turns from into to.
void BMatrix4RotateVectorToVector(float from[3], float to[3], float out[16]);
// The rotation's angles in degrees, angle k about axis order[k] (0 x, 1 y, 2 z), choosing the
// equivalent solution nearest to the previous angles of x, y and z.
void BMatrix4ToEulerAngles(const float m[16], float angles[3], const int32_t order[3],
                           const float previous[3]);
// The rotation (row vectors) made of the rotations by angles[k] degrees about order[k], applied
// in that order.
void BMatrix4FromEulerAngles(const float angles[3], const int32_t order[3], float out[16]);
void BMatrix4Identity(float out[16]);
