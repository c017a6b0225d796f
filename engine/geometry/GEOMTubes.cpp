#include "engine/geometry/GEOMTubes.h"

#include <cmath>
#include <new>
#include <vector>

#include "base/BMath.h"
#include "engine/geometry/GEOMEdit.h"
#include "engine/geometry/GEOM_p.h"

namespace {

bool is_line(const HvoElement* e) {
  return !(e->flags & kGEOM_ElemDeleted) && e->kind == kGEOM_Line && e->count >= 2;
}

VERTEX cross(const VERTEX& a, const VERTEX& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A unit vector across d; a zero or NaN d gets the frame of the z axis.
void ring_frame(VERTEX d, VERTEX* p, VERTEX* q) {
  const float len = d.Length();
  d = len > 0 && std::isfinite(len) ? VERTEX(d.x / len, d.y / len, d.z / len) : VERTEX(0, 0, 1);
  const float k = 1.0f / std::sqrt(3.0f);
  *p = cross(d, VERTEX(k, k, k));
  if (!(p->Length() > 1e-6f)) *p = cross(d, VERTEX(1, 0, 0));  // d along (1, 1, 1)
  p->Normalize();
  *q = cross(*p, d);
}

}  // namespace

int GEOM_LinesToTubes(const GEOM* source, float a, float b, int32_t s, bool closeEnd, bool texture,
                      GEOM** out, bool surface) {
  if (!source || !out) return -1;
  *out = nullptr;
  const GEOM& src = *source;
  if (s < 0) s = 0;
  int64_t quads = 0, verts = 0, tverts = 0;
  for (int32_t e = 0; e < src.numbElems; ++e) {
    const HvoElement* el = src.Element(e);
    if (!is_line(el)) continue;
    quads += int64_t{el->count - 1} * s;
    verts += int64_t{el->count} * s;
    tverts += el->count;
  }
  if (4 * quads > INT32_MAX || verts > INT32_MAX) return -2;
  const TEX_GEOM* st = src.texGeom;
  const bool sourceUsable = st && st->numTVerts > 0 && st->numTSets > 0 && st->numTElems > 0;
  GEOM* g = GEOM_CreateWithGroups(src.maxNumGroups);
  if (!g) return -2;
  if ((texture || sourceUsable) && !g->AllocateTexture()) {
    GEOM_Delete(g);
    return -3;
  }
  g->flags = 0;
  g->numbElems = static_cast<int32_t>(quads);
  g->numbSets = static_cast<int32_t>(4 * quads);
  g->numbVerts = static_cast<int32_t>(verts);
  if (src.numbVNormals > 0) g->numbVNormals = src.numbVNormals;
  TEX_GEOM* t = g->texGeom;
  const bool filled = t && st;
  if (filled) {
    t->numTVerts = texture ? static_cast<int32_t>(tverts) : st->numTVerts;
    t->numTSets = static_cast<int32_t>(4 * quads);
    t->numTElems = static_cast<int32_t>(quads);
  }
  if (g->AllocateMemory(false) != 0) {
    GEOM_Delete(g);
    return -4;
  }
  if (!texture && filled && t->numTVerts > 0 && st->numTVerts > 0 && st->tVerts)
    for (int32_t i = 0; i < t->numTVerts && i < st->numTVerts; ++i) t->tVerts[i] = st->tVerts[i];

  int32_t vBase = 0, quad = 0, tBase = 0;
  for (int32_t li = 0; li < src.numbElems; ++li) {
    const HvoElement* el = src.Element(li);
    if (!is_line(el)) continue;
    const int32_t c = el->count;
    const float u = src.numbElems > 1 ? static_cast<float>(li) / (src.numbElems - 1) : 0.0f;
    auto vertex_at = [&](int32_t k, VERTEX* v) {
      const int64_t corner = int64_t{el->start} + k;
      if (corner < 0 || corner >= src.numbSets) return false;
      const int32_t i = src.sets[corner];
      if (i < 0 || i >= src.numbVerts) return false;
      *v = src.verts[i];
      return true;
    };
    for (int32_t w = 0; w < c; ++w) {
      const int32_t k0 = w < c - 1 ? w : c - 2;
      VERTEX f, e;
      if (!vertex_at(k0, &f) || !vertex_at(k0 + 1, &e)) continue;
      VERTEX p, q;
      ring_frame(VERTEX(e.x - f.x, e.y - f.y, e.z - f.z), &p, &q);
      const float r = (static_cast<float>(w) / c * (b - a) + a) * 0.5f;
      const bool last = w == c - 1;
      const VERTEX shift = surface ? VERTEX(r * p.x, r * p.y, r * p.z) : VERTEX(0, 0, 0);
      for (int32_t j = 0; j < s; ++j) {
        const float angle = static_cast<float>(static_cast<double>(j) / s * 2 * 3.1415927);
        const float co = std::cos(angle), si = std::sin(angle);
        const VERTEX off(r * (co * p.x + si * q.x), r * (co * p.y + si * q.y),
                         r * (co * p.z + si * q.z));
        VERTEX point = last ? (closeEnd ? e : VERTEX(e.x + off.x, e.y + off.y, e.z + off.z))
                            : VERTEX(f.x + off.x, f.y + off.y, f.z + off.z);
        point += shift;
        g->verts[vBase + w * s + j] = point;
      }
      if (texture && filled && tBase + w < t->numTVerts)
        t->tVerts[tBase + w] = {u, static_cast<float>(w) / (c - 1)};
    }
    for (int32_t A = 1; A < c; ++A) {
      const int32_t B = vBase + (A - 1) * s;
      // Texture vertices of the segment's two rings: the new ones, or the line's own.
      int32_t t0 = 0, t1 = 0;
      if (filled) {
        if (texture) {
          t0 = tBase + A - 1;
          t1 = tBase + A;
        } else if (li < st->numTElems && st->tElems && st->tSets) {
          const HvoTextureElement& te = st->tElems[li];
          if (te.count >= c && te.start >= 0 && int64_t{te.start} + c <= st->numTSets) {
            t0 = st->tSets[te.start + A - 1];
            t1 = st->tSets[te.start + A];
          }
        }
      }
      for (int32_t D = 0; D < s; ++D, ++quad) {
        const int32_t corners[4] = {B + D, B + (D + 1) % s, B + (D + 1) % s + s, B + D + s};
        HvoElement* q = g->Element(quad);
        q->start = 4 * quad;
        q->count = 4;
        q->flags = 0;
        q->kind = kGEOM_Face;
        q->material = el->material;
        q->smoothGroup = 0;
        for (int k = 0; k < 4; ++k) {
          g->sets[4 * quad + k] = corners[k];
          g->normalSets[4 * quad + k] = 0;
        }
        if (filled) {
          const int32_t tc[4] = {t0, t0, t1, t1};
          for (int k = 0; k < 4; ++k) t->tSets[4 * quad + k] = tc[k];
          t->tElems[quad] = {4 * quad, 4};
        }
      }
    }
    vBase += c * s;
    tBase += c;
  }
  g->SetMaterials(src.materials);
  *out = g;
  return 0;
}

GEOM* GEOM_CreateSized(int32_t elements, int32_t corners, bool texture) {
  if (elements < 0 || corners < 0 || int64_t{elements} * corners > INT32_MAX) return nullptr;
  GEOM* g = GEOM_CreateWithGroups(32);
  if (!g) return nullptr;
  const int32_t n = elements * corners;
  if (texture && elements > 0 && corners > 0) {
    if (!g->AllocateTexture()) {
      GEOM_Delete(g);
      return nullptr;
    }
    g->texGeom->numTVerts = g->texGeom->numTSets = n;
    g->texGeom->numTElems = elements;
  }
  g->flags = 0;
  g->numbElems = elements;
  g->numbVerts = g->numbSets = n;
  if (g->AllocateMemory(false) != 0) {
    GEOM_Delete(g);
    return nullptr;
  }
  return g;
}

void GEOM_AddPolygonWithNewVertices(GEOM* geom, const VERTEX* vertices, const float* uv, int32_t n,
                                    uint8_t kind, const VERTEX* normals) {
  if (!geom || !vertices || n <= 0) return;
  GEOM& g = *geom;
  std::vector<int32_t> vi, ni, ti;
  try {
    vi.resize(static_cast<size_t>(n));
    ni.assign(static_cast<size_t>(n), 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  if (!geom::set_count(g.verts, g.numbVerts) || !geom::append(g.verts, vertices, n)) return;
  for (int32_t i = 0; i < n; ++i) vi[static_cast<size_t>(i)] = g.numbVerts + i;
  g.numbVerts += n;
  if (normals) {
    if (!geom::set_count(g.normals, g.numbVNormals) || !geom::append(g.normals, normals, n)) return;
    for (int32_t i = 0; i < n; ++i) ni[static_cast<size_t>(i)] = g.numbVNormals + i;
    g.numbVNormals += n;
  }
  TEX_GEOM* t = g.texGeom;
  const bool textured = uv && t;
  if (textured) {
    if (!geom::set_count(t->tVerts, t->numTVerts) || !geom::append(t->tVerts, uv, n)) return;
    try {
      ti.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
      return;
    }
    for (int32_t i = 0; i < n; ++i) ti[static_cast<size_t>(i)] = t->numTVerts + i;
    t->numTVerts += n;
  }
  GEOM_AddPolygon(&g, vi.data(), n, textured ? ti.data() : nullptr, textured ? n : 0, kind, nullptr,
                  0, ni.data(), 0);
}

bool GEOM_FitPlane(const VERTEX* points, int32_t count, float plane[4]) {
  if (!points || count <= 0 || !plane) return false;
  std::vector<double> xyz;
  try {
    xyz.resize(3 * static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    xyz[3 * static_cast<size_t>(i)] = points[i].x;
    xyz[3 * static_cast<size_t>(i) + 1] = points[i].y;
    xyz[3 * static_cast<size_t>(i) + 2] = points[i].z;
  }
  double result[4];
  if (!BFitPlane(count, xyz.data(), result)) return false;
  for (int k = 0; k < 4; ++k) plane[k] = static_cast<float>(result[k]);
  return true;
}

void GEOM_Centroid(const VERTEX* points, int32_t count, VERTEX* out) {
  if (!out) return;
  double sum[3] = {0, 0, 0};
  for (int32_t i = 0; points && i < count; ++i) {
    sum[0] += points[i].x;
    sum[1] += points[i].y;
    sum[2] += points[i].z;
  }
  const double n = points && count > 0 ? count : 1;
  *out = VERTEX(static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
                static_cast<float>(sum[2] / n));
}
