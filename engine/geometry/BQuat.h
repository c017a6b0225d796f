// BQuat - the engine's float quaternion (w scalar part, then x, y, z) with products, conversion
// to and from rotation matrices (row-vector convention, see BMatrix4.h), spherical interpolation
// with extra turns and a spline through four orientations. Nothing allocates or fails.
#pragma once

#include "engine/geometry/BVector.h"

struct BQuat {
  float w, x, y, z;
};

BQuat BQuatIdentity();
BQuat BQuatSet(float w, float x, float y, float z);
void BQuatGet(const BQuat& q, float* w, float* x, float* y, float* z);
BQuat operator+(const BQuat& a, const BQuat& b);
BQuat operator-(const BQuat& a, const BQuat& b);
BQuat operator*(float s, const BQuat& q);
BQuat operator*(const BQuat& q, float s);
float BQuatDot(const BQuat& a, const BQuat& b);
// The Hamilton product a (x) b.
BQuat BQuatMultiply(const BQuat& a, const BQuat& b);
BQuat BQuatSquare(const BQuat& q);
BQuat BQuatConjugate(const BQuat& q);
// Unit length; a length of at most 1e-6 gives the identity.
void BQuatNormalize(BQuat* q);
// (cos(angle / 2), sin(angle / 2) axis), the axis taken as given.
BQuat BQuatFromAxisAngle(const VERTEX& axis, float angle);
VERTEX BQuatVector(const BQuat& q);
BQuat BQuatFromMatrix(const float m[16]);
// An unnormalised quaternion still gives a rotation.
void BQuatToMatrix(const BQuat& q, float m[16]);
// Spherical blend along the shorter arc, each extra turn adding half a revolution; not
// renormalised.
BQuat BQuatSlerp(const BQuat& a, const BQuat& b, float t, int extraTurns);
// Between q1 (t = 0) and q2 (t = 1): the Catmull-Rom pyramid with every blend a slerp.
BQuat BQuatSpline(const BQuat& q0, const BQuat& q1, const BQuat& q2, const BQuat& q3, float t,
                  int extraTurns);
// Sum of the absolute component differences below 3e-6.
bool BQuatNearlyEqual(const BQuat& a, const BQuat& b);
