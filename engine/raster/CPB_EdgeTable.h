// The rasteriser's edge table: undirected mesh edges with the polygons
// on either side and per-vertex edge lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/raster/common/CPB_Array.h"

struct CPB_TableEdge {
  int32_t polygon1;
  int32_t polygon2;  // -1 until a second polygon shares the edge
  int32_t vertex1;
  int32_t vertex2;
  int32_t flags;
};

struct CPB_EdgeLink {
  int32_t edge;
  int32_t next;  // -1 ends a list
};

struct CPB_EdgePair {
  int32_t first;
  int32_t second;  // -1 when only one record produced the edge
};

struct CPB_Element36 {
  uint8_t bytes[36];
};

class CPB_EdgeTable {
 public:
  CPB_EdgeTable();
  ~CPB_EdgeTable();
  CPB_EdgeTable(const CPB_EdgeTable&) = delete;
  CPB_EdgeTable& operator=(const CPB_EdgeTable&) = delete;

  // Sizes the per-vertex heads (every head -1) and empties the links; false on failure.
  bool Init(int32_t vertexCount);
  // Records polygon as the second side of an existing edge between the two vertices that has
  // none yet, or appends a new undirected edge; false on failure.
  // flags are combined into the undirected edge's flags (2: an open line element).
  bool AddEdge(int32_t v1, int32_t v2, int32_t polygon, int32_t recordIndex, int32_t flags = 0);
  // Completes the derived data after the last edge (the count of border edges).
  bool Finish();

  int32_t EdgeCount() const { return fEdges.Count(); }
  const CPB_TableEdge& Edge(int32_t i) const { return *fEdges.At(i); }
  const CPB_EdgePair& Pair(int32_t i) const { return *fPairs.At(i); }
  // The first link of a vertex's edge list, -1 for none; links are walked with Link().next.
  int32_t Head(int32_t vertex) const {
    return vertex >= 0 && vertex < fHeads.Count() ? *fHeads.At(vertex) : -1;
  }
  const CPB_EdgeLink& Link(int32_t i) const { return *fLinks.At(i); }
  int32_t PolygonCount() const { return fPolygonCount; }
  int32_t BorderEdgeCount() const { return fBorderEdges; }

 private:
  bool LinkEdge(int32_t vertex, int32_t edge);

  CPB_Array<int32_t> fInts;
  CPB_Array<CPB_TableEdge> fEdges;
  CPB_Array<CPB_Element36> fElements;
  CPB_Array<int32_t> fHeads;
  CPB_Array<CPB_EdgeLink> fLinks;
  CPB_Array<CPB_EdgePair> fPairs;
  int32_t fPolygonCount = 0;
  int32_t fBorderEdges = 0;
  float fScale[3] = {1, 1, 1};
  int32_t fKind = 2;
};
