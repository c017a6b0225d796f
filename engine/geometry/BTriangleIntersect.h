// Exact triangle tests of the engine's collision code: triangle overlap by separating axes,
// ray against triangle (Moller-Trumbore) and the winding-facing test. None keeps state.
#pragma once

#include "engine/geometry/BVector.h"

// 1 when no separating axis among the 17 candidates exists (touching counts as overlapping),
// 0 when one does. Differences are taken in float, everything after in double.
int BTriTriOverlap(const VERTEX* p1, const VERTEX* p2, const VERTEX* p3, const VERTEX* q1,
                   const VERTEX* q2, const VERTEX* q3);
// The same on two triangles of three x, y, z points each.
int BTrianglesIntersect(const float a[9], const float b[9]);

// Ray parameter t of the hit (point o + t d, t in units of d, negative behind o), or -1 when
// the ray misses or lies in the triangle's plane (|det| < 1e-5). Edges and corners hit.
float BRayTriangleParam(const VERTEX* o, const VERTEX* d, const VERTEX* k, const VERTEX* l,
                        const VERTEX* m);
// True when the ray hits with t >= 0.01.
bool BRayTriangleHit(const VERTEX* o, const VERTEX* d, const VERTEX* k, const VERTEX* l,
                     const VERTEX* m);
// True when the winding normal (l - k) x (m - k) meets d at n . d >= -1e-7.
bool BTriangleFacesDirection(const VERTEX* k, const VERTEX* l, const VERTEX* m, const VERTEX* d);
