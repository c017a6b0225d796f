// The engine's matrix functions on plain 4x4 float matrices: element (r, c) is number 4r + c,
// points are row vectors (p' = p M), the translation sits in elements 12-14 and A . B applies A
// first. Angles are radians unless a name or comment says degrees. Rotations use the table sine
// and cosine of base/BMath.h, so stored angles and results match the engine's files.
#pragma once

#include <cstdint>

void BMatrix4Copy(const float source[16], float target[16]);
// 0.
int BMatrix4Identity(float target[16]);
// target = a . b; target may be a or b.
void BMatrix4Multiply(const float a[16], const float b[16], float target[16]);
// a . b of affine matrices (upper 3x3 and translation only); elements 3, 7, 11 become 0 and 15
// becomes 1. target may be a or b.
void BMatrix4MultiplyAffine(const float a[16], const float b[16], float target[16]);
void BMatrix4Scale(float sx, float sy, float sz, float target[16]);
void BMatrix4Translate(float tx, float ty, float tz, float target[16]);
// source with (dx, dy, dz) added to its translation.
void BMatrix4CopyAndTranslate(const float source[16], float dx, float dy, float dz,
                              float target[16]);
void BMatrix4Transpose(const float source[16], float target[16]);
// Rotation about 'x', 'y' or 'z'; any other character leaves target unchanged.
void BMatrix4RotateAxis(char axis, float angle, float target[16]);
// Rotation by degrees about the axis (taken as given, not normalised) through the origin; the
// identity for angles within 1e-5.
void BMatrix4RotateAxisAngle(const float axis[3], float degrees, float target[16]);
// Rotation about the direction a -> b (through the origin).
void BMatrix4RotateAboutLine(const float a[3], const float b[3], float angle, float target[16]);
// The rotation that turns direction from into direction to; normalises both in place.
void BMatrix4RotateVectorToVector(float from[3], float to[3], float target[16]);
// The same rotation scaled to fraction of its angle; normalises both in place.
void BMatrix4RotateVectorToVectorPart(float from[3], float to[3], float target[16],
                                      float fraction);
// The rotation that turns P0->P1 into Q0->Q1, then P0->P2 into Q0->Q2 as far as still free.
void BMatrix4AlignAxes(const float p0[3], const float p1[3], const float p2[3],
                       const float q0[3], const float q1[3], const float q2[3],
                       float target[16]);
// count x, y, z points with the homogeneous divide; dst may be src.
void BMatrix4TransformPoints(const float* src, float* dst, int32_t count, const float m[16]);
// count points without the divide; each point's w goes to w[i].
void BMatrix4TransformPointsW(const float* src, float* dst, float* w, int32_t count,
                              const float m[16]);
// Gauss-Jordan inversion of an n x n row-major matrix (target may be source). 0, or -1 for an
// exactly zero pivot (target then partly transformed) or a bad argument.
int BMatrixInvert(int32_t n, const float* source, float* target);
// Camera projection of scale s, aspect and depth (0: orthographic). 1, or 0 (target untouched)
// for s <= 0.
int BMatrix4Projection(float scale, float aspect, float depth, float target[16]);
// Maps x from [-1, 1] onto [left, right] around the centre; y flipped and scaled by the aspect.
void BMatrix4Viewport(float left, float right, float bottom, float top, float aspect,
                      float target[16]);

// --- Euler angles: an axis order is three ints (0 x, 1 y, 2 z), entry 0 applied first ---

// a moved by the period p (+p, 0 or -p) into the turn of r and nearest to it.
float BNearestAngle(float a, float r, float p);
// R(order[0]) . R(order[1]) . R(order[2]) with the angles (radians) by axis.
void BMatrix4FromEulerAngles(float ax, float ay, float az, const int32_t order[3],
                             float target[16]);
// Picks between two equivalent solutions (radians, by axis) the one an animator expects after
// the previous angles, wrapped to within half a turn of them; outputs by axis.
void BEulerChooseSolution(const float solution1[3], const float solution2[3],
                          const float previous[3], float* x, float* y, float* z,
                          const int32_t order[3]);
// The rotation's angles in degrees in the order's sequence (angles[i] about order[i]), nearest to
// the previous angles (degrees, by axis). 0; nothing written for an order that is not a
// permutation of 0, 1, 2.
int BMatrix4ToEulerAngles(const float m[16], float angles[3], const int32_t order[3],
                          float previousX, float previousY, float previousZ);
