// Exact triangle tests of the engine geometry.
#pragma once

// Non-zero when the triangles a (three x, y, z points) and b intersect or touch.
int BTrianglesIntersect(const float a[9], const float b[9]);
