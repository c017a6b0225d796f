#pragma once
// Delaunay triangulation of 2D vertices by incremental insertion into an enclosing triangle,
// in double precision on plain arrays. Callers sort the vertices by x first (CompareVertexX).

#include <cstdint>

struct DelaunayVertex {
  double x, y, z;
  int32_t tag;  // the caller's own number, carried through the sort
};

struct DelaunayTriangle {
  int32_t p1, p2, p3;  // indexes into the sorted vertex array
};

// qsort order of vertices: by x only.
int CompareVertexX(const void* a, const void* b);

// Triangulates nv vertices sorted by x. vertices holds nv + 3 entries (the last three are
// overwritten); triangles has room for max(4 * nv, 1). Returns 0 on success, 2 when
// working memory cannot be had, 4 when more than 4 * nv triangles would be needed.
int DelaunayTriangulate(int32_t nv, DelaunayVertex* vertices, DelaunayTriangle* triangles,
                        int32_t* count);

// Whether p lies inside or on the circle through the corners; the centre and squared radius
// are set unless the corners lie on one horizontal line (then false).
bool CircumCircle(double xp, double yp, double x1, double y1, double x2, double y2, double x3,
                  double y3, double* xc, double* yc, double* r2);
