// CPB_EdgeList - the undirected edges of a polygon mesh, each with the one or two faces that
// share it and per-vertex adjacency lists (built by the mesh code: Init, one AddEdge per
// polygon side, Finish or Compact), and the edge drawer that draws single edges through a 3D
// context as depth-tested lines or as marker shapes around the projected segment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/raster/common/CPB_Array.h"

class CPB_LineScanner;
class CPB_Scanner;

struct CPB_Edge {
  int32_t face0;
  int32_t face1;  // −1 while one face holds the edge
  int32_t vertexA;
  int32_t vertexB;
  int32_t mark;  // the mark given when added (2: an open line element); read by the users
};

struct CPB_EdgeNode {
  int32_t edge;
  int32_t next;  // −1 ends a list
};

// The values given with an edge's first and second face.
struct CPB_EdgeValues {
  int32_t value0;
  int32_t value1;  // −1 until a second face arrives
};

struct CPB_Element36 {
  uint8_t bytes[36];
};

// What the edge drawer needs of the 3D context.
class IPB_Context3d {
 public:
  virtual ~IPB_Context3d() = default;
  // Depths above it are in front of the near plane.
  virtual float NearDepth() = 0;
  // Perspective: (x / z + offsetX, y / z + offsetY, 1 / z); orthographic: (x + offsetX,
  // y + offsetY, 1 / z), 1 / z being 0 for z = 0. Returns out.
  virtual float* Project(const float* point, float offsetX, float offsetY, float* out) = 0;
  // Bits per pixel of the target.
  virtual int32_t TargetDepth() = 0;
  // Camera-space points, three floats each, and how many there are.
  virtual const float* TransformedVertices() = 0;
  virtual int32_t TransformedVertexCount() = 0;
  // The 32-bit and 16-bit intensity ramps (512 entries each) of a lit colour.
  virtual const uint32_t* IntensityRamp32(int32_t colour) = 0;
  virtual const uint16_t* IntensityRamp16(int32_t colour) = 0;
  // The embedded flat scanner and line scanner, set up by the context.
  virtual CPB_Scanner* FlatScanner() = 0;
  virtual CPB_LineScanner* LineScanner() = 0;
};

// out := c + (a − c) × t per component; returns out.
float* CPB_LerpPoint(const float* a, float* out, const float* c, float t);

class CPB_EdgeList {
 public:
  CPB_EdgeList();
  ~CPB_EdgeList();
  CPB_EdgeList(const CPB_EdgeList&) = delete;
  CPB_EdgeList& operator=(const CPB_EdgeList&) = delete;

  // n vertex lists, no edges; false when storage fails or n is negative.
  bool Init(int32_t vertexCount);
  // Records face as the second face of an edge between the two vertices that has none yet, or
  // appends a new edge with mark; false on failure or a vertex outside Init's count (what
  // was added so far stays).
  bool AddEdge(int32_t a, int32_t b, int32_t face, int32_t value, int32_t mark = 0);
  // Counts the edges with one face (BorderEdgeCount); keeps every array.
  bool Finish();
  // Trims every array to its count and frees the face values.
  bool Compact();

  // Draws the edge between the context's transformed vertices a and b, clipped at the near
  // plane. Vertices outside the context's count draw nothing.
  void DrawEdge(int32_t a, int32_t b);
  // With clip, camera-space points clipped and projected first; without, screen points.
  void DrawSegment(const float* p, const float* q, bool clip);
  // The marker shape of a style around the screen segment; nothing without a context or for a
  // segment whose ends coincide in x and y.
  void DrawMarker(const float* p, const float* q, const float* rgb, int32_t markerStyle);

  int32_t EdgeCount() const { return edges.Count(); }
  const CPB_Edge& Edge(int32_t i) const { return *edges.At(i); }
  const CPB_EdgeValues& Pair(int32_t i) const { return *edgeValues.At(i); }
  // The first node of a vertex's list, −1 for none; walk on with Node().next.
  int32_t Head(int32_t vertex) const {
    return vertex >= 0 && vertex < vertexHeads.Count() ? *vertexHeads.At(vertex) : -1;
  }
  const CPB_EdgeNode& Node(int32_t i) const { return *nodes.At(i); }
  uint32_t FaceCount() const { return faceCount; }
  int32_t BorderEdgeCount() const { return borderEdges; }

  CPB_Array<int32_t> faceData;
  CPB_Array<CPB_Edge> edges;
  CPB_Array<CPB_Element36> records;
  CPB_Array<int32_t> vertexHeads;
  CPB_Array<CPB_EdgeNode> nodes;
  CPB_Array<CPB_EdgeValues> edgeValues;
  int32_t vertexCount = 0;
  uint32_t faceCount = 0;
  float projectA = 0, projectB = 0;
  float scale[3] = {1, 1, 1};
  float colour[3] = {0, 0, 0};
  int32_t style = 2;  // 0 line; 1, 2, 3 and others marker shapes
  IPB_Context3d* context = nullptr;
  float shape[8][3] = {};
  uint32_t shapeIndices[8] = {0, 1, 2, 3, 4, 5, 6, 7};

 private:
  bool PushNode(int32_t vertex, int32_t edge);
  int32_t borderEdges = 0;
};
