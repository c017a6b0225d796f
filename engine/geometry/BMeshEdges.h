// BMeshEdges - the software preview's drawing cache of one geometry: copies of the vertex
// positions, per-vertex and per-polygon work arrays, polygon normals and the mesh's edges with
// their adjacency, so that each edge knows the polygon on its other side.
#pragma once

#include <cstdint>

class CPB_EdgeList;
class GEOM;

struct BMeshEdge {
  int32_t vertex1;
  int32_t vertex2;
  int32_t polygon;
  int32_t twinIndex;  // -1 without a twin
  int32_t flags;      // 2: the edge belongs to an open line element
  int32_t index;
  BMeshEdge* next;
  BMeshEdge* previous;
  BMeshEdge* twin;
};
static_assert(sizeof(BMeshEdge) == 48, "edge records are 48 bytes");

constexpr int32_t kBMeshEdgeLine = 2;

struct BMeshEdges {
  // A new cache (free it with Free), or null for a null geometry or when memory runs out (the
  // guarded allocator's out-of-memory latch is then set).
  static BMeshEdges* Build(const GEOM* geometry);
  static void Free(BMeshEdges* edges);
  // Appends a record chained after the previous one; null when it cannot be appended.
  BMeshEdge* AddEdge(int32_t vertex1, int32_t vertex2, int32_t polygon);
  // The smallest and largest third coordinate of the projected positions (1e6 and -1e6 when
  // there are none).
  void GetDepthRange(float* minimum, float* maximum) const;

  BMeshEdge* edges;  // guarded block, room for every polygon-vertex reference
  int32_t edgeCount;
  float* projected;  // 3 per vertex
  float* source;     // 3 per vertex
  float* divisors;   // 1 per vertex
  int32_t vertexCount;
  uint8_t* polygonRecords;  // 12 bytes per polygon
  uint8_t* facing;          // 1 per polygon: non-zero when it faces the viewer
  float* vertexNormals;     // attached by the drawing code
  float* polygonNormals;    // 3 per polygon
  float* lineNormals;       // 3 per vertex
  CPB_EdgeList* table;     // owned
  uint8_t* polygonBytes;    // 1 per polygon
  int32_t spare;
  void* extra[3];  // attached by users, freed with the record
};
