#include "engine/geometry/BMeshEdges.h"

#include <cstring>
#include <new>

#include "base/BMemBlock.h"
#include "engine/geometry/GEOM.h"
#include "engine/raster/scan/CPB_EdgeList.h"

namespace {

template <typename T>
T* new_block(int64_t count, bool clear) {
  // At least one element, so that an empty geometry still gets valid blocks.
  const int64_t n = count > 0 ? count : 1;
  void* b = clear ? BMemBlockNewClear(n, sizeof(T), 0) : BMemBlockNew(n, sizeof(T), 0);
  return static_cast<T*>(b);
}

}  // namespace

BMeshEdge* BMeshEdges::AddEdge(int32_t vertex1, int32_t vertex2, int32_t polygon) {
  BMeshEdge record{vertex1, vertex2, polygon, -1, 0, edgeCount, nullptr, nullptr, nullptr};
  if (edgeCount > 0) record.previous = edges + edgeCount - 1;
  bool failed = false;
  // The block was sized for every reference, so it never moves and the chain stays valid.
  if (BMemBlockCapacity(edges) <= edgeCount) return nullptr;
  BMeshEdge* block = static_cast<BMeshEdge*>(BMemBlockAppend(edges, &record, 1, &failed));
  if (failed || block != edges) return nullptr;
  BMeshEdge* added = edges + edgeCount;
  if (added->previous) added->previous->next = added;
  ++edgeCount;
  return added;
}

void BMeshEdges::GetDepthRange(float* minimum, float* maximum) const {
  float lo = 1000000.0f, hi = -1000000.0f;
  for (int32_t v = 0; v < vertexCount; ++v) {
    const float z = projected[3 * v + 2];
    lo = z < lo ? z : lo;
    hi = z > hi ? z : hi;
  }
  if (minimum) *minimum = lo;
  if (maximum) *maximum = hi;
}

void BMeshEdges::Free(BMeshEdges* e) {
  if (!e) return;
  BMemBlockDispose(e->edges);
  BMemBlockDispose(e->polygonRecords);
  BMemBlockDispose(e->facing);
  BMemBlockDispose(e->polygonBytes);
  BMemBlockDispose(e->projected);
  BMemBlockDispose(e->divisors);
  BMemBlockDispose(e->source);
  BMemBlockDispose(e->polygonNormals);
  BMemBlockDispose(e->lineNormals);
  BMemBlockDispose(e->vertexNormals);
  for (void* block : e->extra) BMemBlockDispose(block);
  delete e->table;
  BMemBlockDispose(e);
}

BMeshEdges* BMeshEdges::Build(const GEOM* g) {
  if (!g) return nullptr;
  const int32_t vertices = g->numbVerts;
  const int32_t polygons = g->numbElems;
  BMeshEdge* edgeBlock = static_cast<BMeshEdge*>(
      BMemBlockNew(0, sizeof(BMeshEdge), g->numbSets > 0 ? g->numbSets : 1));
  auto* e = static_cast<BMeshEdges*>(BMemBlockNewClear(1, sizeof(BMeshEdges), 0));
  if (!edgeBlock || !e) {
    BMemBlockDispose(edgeBlock);
    BMemBlockDispose(e);
    BMemFailed = true;
    return nullptr;
  }
  e->edges = edgeBlock;
  e->vertexCount = vertices;
  auto fail = [&]() -> BMeshEdges* {
    BMemFailed = true;
    Free(e);
    return nullptr;
  };
  if (!(e->polygonRecords = new_block<uint8_t>(12 * static_cast<int64_t>(polygons), true)) ||
      !(e->facing = new_block<uint8_t>(polygons, true)) ||
      !(e->polygonBytes = new_block<uint8_t>(polygons, true)) ||
      !(e->projected = new_block<float>(3 * static_cast<int64_t>(vertices), false)) ||
      !(e->divisors = new_block<float>(vertices, true)) ||
      !(e->source = new_block<float>(3 * static_cast<int64_t>(vertices), false)) ||
      !(e->polygonNormals = new_block<float>(3 * static_cast<int64_t>(polygons), true)) ||
      !(e->lineNormals = new_block<float>(3 * static_cast<int64_t>(vertices), true)) ||
      !(e->table = new (std::nothrow) CPB_EdgeList()))
    return fail();
  if (vertices > 0) {
    std::memcpy(e->projected, g->verts, sizeof(float) * 3 * static_cast<size_t>(vertices));
    std::memcpy(e->source, g->verts, sizeof(float) * 3 * static_cast<size_t>(vertices));
  }
  if (!e->table->Init(vertices)) return fail();

  for (int32_t p = 0; p < polygons; ++p) {
    const HvoElement* element = g->Element(p);
    const uint8_t kind = element->kind;
    if (kind == kGEOM_Point) continue;
    const int32_t* idx = g->sets + element->start;
    const int32_t n = element->count;
    const bool line = kind == kGEOM_Line;
    const int32_t segments = line ? n - 1 : n;
    for (int32_t k = 0; k < segments; ++k) {
      const int32_t a = idx[k], b = idx[(k + 1) % n];
      BMeshEdge* record = e->AddEdge(a, b, p);
      if (!record) return fail();
      if (line) record->flags |= kBMeshEdgeLine;
      if (!e->table->AddEdge(a, b, p, record->index, line ? kBMeshEdgeLine : 0)) return fail();
    }
  }

  for (int32_t i = 0; i < e->table->EdgeCount(); ++i) {
    const CPB_Edge& edge = e->table->Edge(i);
    const CPB_EdgeValues& pair = e->table->Pair(i);
    auto link = [&](int32_t from, int32_t to) {
      if (from < 0 || from >= e->edgeCount) return;
      BMeshEdge& r = e->edges[from];
      r.twinIndex = to;
      r.twin = to >= 0 && to < e->edgeCount ? e->edges + to : nullptr;
    };
    if (edge.face0 >= 0 && edge.face0 < polygons) link(pair.value0, pair.value1);
    if (edge.face1 >= 0 && edge.face1 < polygons) link(pair.value1, pair.value0);
  }
  e->table->Finish();
  auto* elementNormals = reinterpret_cast<VERTEX*>(e->polygonNormals);
  if (g->ComputeElementNormals(elementNormals) != 0) return fail();
  VERTEX* lineNormals = g->ComputeLineNormals(elementNormals, nullptr);
  if (!lineNormals) return fail();
  if (vertices > 0)
    std::memcpy(e->lineNormals, lineNormals, sizeof(VERTEX) * static_cast<size_t>(vertices));
  BMemBlockDispose(lineNormals);
  return e;
}
