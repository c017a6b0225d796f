#include "engine/raster/CPB_EdgeTable.h"

CPB_EdgeTable::CPB_EdgeTable() {
  fInts.SetZeroFill(true);
  fEdges.SetZeroFill(true);
  fElements.SetZeroFill(true);
  fHeads.SetZeroFill(true);
  fLinks.SetZeroFill(true);
  fPairs.SetZeroFill(true);
}

CPB_EdgeTable::~CPB_EdgeTable() {
  // In reverse order of construction.
  fPairs.Free();
  fLinks.Free();
  fHeads.Free();
  fElements.Free();
  fEdges.Free();
  fInts.Free();
}

bool CPB_EdgeTable::Init(int32_t vertexCount) {
  if (vertexCount < 0 || !fHeads.Reserve(vertexCount, false) || !fHeads.SetCount(vertexCount))
    return false;
  for (int32_t v = 0; v < vertexCount; ++v) *fHeads.At(v) = -1;
  (void)fLinks.SetCount(0);
  (void)fEdges.SetCount(0);
  (void)fPairs.SetCount(0);
  fPolygonCount = 0;
  return true;
}

bool CPB_EdgeTable::LinkEdge(int32_t vertex, int32_t edge) {
  if (vertex < 0 || vertex >= fHeads.Count()) return false;
  // Appended at the end of the vertex's list, so lists run in insertion order.
  if (!fLinks.Append(CPB_EdgeLink{edge, -1})) return false;
  const int32_t link = fLinks.Count() - 1;
  int32_t* head = fHeads.At(vertex);
  if (*head < 0) {
    *head = link;
    return true;
  }
  int32_t i = *head;
  while (fLinks.At(i)->next >= 0) i = fLinks.At(i)->next;
  fLinks.At(i)->next = link;
  return true;
}

bool CPB_EdgeTable::AddEdge(int32_t v1, int32_t v2, int32_t polygon, int32_t recordIndex,
                            int32_t flags) {
  if (v1 < 0 || v2 < 0 || v1 >= fHeads.Count() || v2 >= fHeads.Count()) return false;
  for (int32_t l = Head(v1); l >= 0; l = fLinks.At(l)->next) {
    CPB_TableEdge* e = fEdges.At(fLinks.At(l)->edge);
    const bool same =
        (e->vertex1 == v1 && e->vertex2 == v2) || (e->vertex1 == v2 && e->vertex2 == v1);
    if (same && e->polygon2 < 0) {
      e->polygon2 = polygon;
      e->flags |= flags;
      fPairs.At(fLinks.At(l)->edge)->second = recordIndex;
      if (polygon >= fPolygonCount) fPolygonCount = polygon + 1;
      return true;
    }
  }
  if (!fEdges.Append(CPB_TableEdge{polygon, -1, v1, v2, flags}) ||
      !fPairs.Append(CPB_EdgePair{recordIndex, -1}))
    return false;
  const int32_t edge = fEdges.Count() - 1;
  if (!LinkEdge(v1, edge) || (v2 != v1 && !LinkEdge(v2, edge))) return false;
  if (polygon >= fPolygonCount) fPolygonCount = polygon + 1;
  return true;
}

bool CPB_EdgeTable::Finish() {
  fBorderEdges = 0;
  for (int32_t i = 0; i < fEdges.Count(); ++i)
    if (fEdges.At(i)->polygon2 < 0) ++fBorderEdges;
  return true;
}
