#include "model/Delaunay.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <new>
#include <vector>

namespace {
const double kEpsilon = static_cast<double>(1e-6f);

struct Edge {
  int32_t p1, p2;
};
}  // namespace

int CompareVertexX(const void* a, const void* b) {
  const double xa = static_cast<const DelaunayVertex*>(a)->x;
  const double xb = static_cast<const DelaunayVertex*>(b)->x;
  return xa < xb ? -1 : xb < xa ? 1 : 0;
}

bool CircumCircle(double xp, double yp, double x1, double y1, double x2, double y2, double x3,
                  double y3, double* xc, double* yc, double* r2) {
  const bool flat12 = std::fabs(y1 - y2) < kEpsilon, flat23 = std::fabs(y2 - y3) < kEpsilon;
  if (flat12 && flat23) return false;
  if (flat12) {
    const double m2 = -(x3 - x2) / (y3 - y2);
    *xc = (x1 + x2) / 2.0;
    *yc = m2 * (*xc - (x2 + x3) / 2.0) + (y2 + y3) / 2.0;
  } else if (flat23) {
    const double m1 = -(x2 - x1) / (y2 - y1);
    *xc = (x2 + x3) / 2.0;
    *yc = m1 * (*xc - (x1 + x2) / 2.0) + (y1 + y2) / 2.0;
  } else {
    const double m1 = -(x2 - x1) / (y2 - y1), m2 = -(x3 - x2) / (y3 - y2);
    const double mx1 = (x1 + x2) / 2.0, my1 = (y1 + y2) / 2.0;
    const double mx2 = (x2 + x3) / 2.0, my2 = (y2 + y3) / 2.0;
    *xc = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
    *yc = std::fabs(y1 - y2) > std::fabs(y2 - y3) ? m1 * (*xc - mx1) + my1 : m2 * (*xc - mx2) + my2;
  }
  const double dx = x2 - *xc, dy = y2 - *yc;
  *r2 = dx * dx + dy * dy;
  const double px = xp - *xc, py = yp - *yc;
  return px * px + py * py - *r2 <= kEpsilon;
}

int DelaunayTriangulate(int32_t nv, DelaunayVertex* v, DelaunayTriangle* tri, int32_t* count) {
  *count = 0;
  const int64_t limit = std::max<int64_t>(4 * static_cast<int64_t>(nv), 1);
  std::vector<Edge> edges;
  try {
    edges.reserve(200);
  } catch (const std::bad_alloc&) {
    return 2;
  }
  double xmin = nv > 0 ? v[0].x : 0, xmax = xmin, ymin = nv > 0 ? v[0].y : 0, ymax = ymin;
  for (int32_t i = 1; i < nv; ++i) {
    xmin = std::min(xmin, v[i].x);
    xmax = std::max(xmax, v[i].x);
    ymin = std::min(ymin, v[i].y);
    ymax = std::max(ymax, v[i].y);
  }
  const double dmax = std::max(xmax - xmin, ymax - ymin);
  const double xmid = (xmax + xmin) / 2.0, ymid = (ymax + ymin) / 2.0;
  v[nv] = {xmid - 20 * dmax, ymid - dmax, 0.0, -1};
  v[nv + 1] = {xmid, ymid + 20 * dmax, 0.0, -1};
  v[nv + 2] = {xmid + 20 * dmax, ymid - dmax, 0.0, -1};
  // Triangles whose circle lies wholly left of the sweep are complete: they move to the front
  // part [0, done) and are never tested again, so each vertex meets only the open front.
  tri[0] = {nv, nv + 1, nv + 2};
  int32_t done = 0, ntri = 1;
  std::vector<char> removed;
  for (int32_t i = 0; i < nv; ++i) {
    const double xp = v[i].x, yp = v[i].y;
    edges.clear();
    for (int32_t j = done; j < ntri; ++j) {
      const DelaunayVertex &a = v[tri[j].p1], &b = v[tri[j].p2], &c = v[tri[j].p3];
      double xc = 0, yc = 0, r2 = 0;
      const bool inside = CircumCircle(xp, yp, a.x, a.y, b.x, b.y, c.x, c.y, &xc, &yc, &r2);
      // Without a circle (corners on one horizontal line) the triangle stays open.
      const bool hasCircle =
          !(std::fabs(a.y - b.y) < kEpsilon && std::fabs(b.y - c.y) < kEpsilon);
      if (hasCircle && xc < xp && (xp - xc) * (xp - xc) > r2) {
        std::swap(tri[j], tri[done]);
        ++done;
        if (!inside) continue;
        // Complete and still inside (within the tolerance): it goes as an open one would.
        --done;
        std::swap(tri[j], tri[done]);
      }
      if (inside) {
        edges.push_back({tri[j].p1, tri[j].p2});
        edges.push_back({tri[j].p2, tri[j].p3});
        edges.push_back({tri[j].p3, tri[j].p1});
        tri[j] = tri[ntri - 1];
        --ntri;
        --j;
      }
    }
    removed.assign(edges.size(), 0);
    for (size_t j = 0; j + 1 < edges.size(); ++j)
      for (size_t k = j + 1; k < edges.size(); ++k)
        if ((edges[j].p1 == edges[k].p2 && edges[j].p2 == edges[k].p1) ||
            (edges[j].p1 == edges[k].p1 && edges[j].p2 == edges[k].p2))
          removed[j] = removed[k] = 1;
    for (size_t j = 0; j < edges.size(); ++j) {
      if (removed[j]) continue;
      if (ntri >= limit) return 4;
      tri[ntri++] = {edges[j].p1, edges[j].p2, i};
    }
  }
  for (int32_t j = 0; j < ntri; ++j)
    if (tri[j].p1 >= nv || tri[j].p2 >= nv || tri[j].p3 >= nv) {
      tri[j] = tri[ntri - 1];
      --ntri;
      --j;
    }
  *count = ntri;
  return 0;
}
