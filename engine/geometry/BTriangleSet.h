// BTriangleSet - the triangles of one collision object: face records over one or two vertex
// arrays, split in place by BTriangleBoxTree, with edge adjacency, per-vertex face lists, a ray
// hit cache and the ray and segment queries a tree leaf answers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct BTriangleFace {
  int32_t id;
  int32_t v[3];     // vertex indices
  int32_t tag0;     // the source element (polygon); carried into collision pairs
  int32_t tag1;     // the ordinal: position in the list as built, kept when records move
  int32_t next[3];  // ordinals across edges a-b, b-c and c-a; -1 for none
};
using BCollideTriangle = BTriangleFace;
static_assert(sizeof(BTriangleFace) == 36, "face records are 36 bytes");

// A contact of a point query: the query's ids, the face and set it touched, and where.
struct BPointContact {
  int32_t id1;
  int32_t id2;
  int32_t face;  // index into the set's face records
  int32_t setId;
  int32_t id3;
  int32_t id4;
  float t;     // along previous -> current (0 for a point resting on the face)
  float u, v;  // barycentric position on the face
};
static_assert(sizeof(BPointContact) == 36, "contact records are 36 bytes");

struct BPointQueryResult {
  int32_t mode = 1;  // 0: stop at the first contact
  std::vector<BPointContact> contacts;
};

// One hit of a segment on a face.
struct BCollisionContact {
  int32_t tag1;
  int32_t tag2;
  int32_t polygon;  // the face's source element
  int32_t object;   // the set's id
  int32_t query;
  float x, y, z;  // the hit point
  float t;        // along the segment, 0 at its start, 1 at its end
};
static_assert(sizeof(BCollisionContact) == 36, "contact records are nine 32-bit values");

struct BContactList {
  int32_t findAll = 1;  // 0: stop at the first contact
  std::vector<BCollisionContact> contacts;
};

struct BEdgeEntry {
  int32_t low, high;      // vertex indices, low <= high; low -1 marks an empty entry
  int32_t first, second;  // the first two faces on the edge, -1 for none
};

// Open-addressing hash table of the edges of a face list.
class BEdgeTable {
 public:
  // size empty entries (at least one); false when they cannot be allocated.
  bool Create(int32_t size);
  // Null when absent; either vertex order.
  BEdgeEntry* Find(int32_t v1, int32_t v2);
  // The edge's entry, inserted when new (both faces -1); the table doubles when half full.
  // Null when it cannot grow.
  BEdgeEntry* FindOrInsert(int32_t v1, int32_t v2);
  // Records the face on the edge when fewer than two are recorded. -1 for equal vertices or
  // when the table cannot grow, else 0.
  int AttachTriangle(int32_t ordinal, int32_t v1, int32_t v2);
  int32_t Size() const { return static_cast<int32_t>(fEntries.size()); }
  int32_t Used() const { return fUsed; }

 private:
  int32_t Slot(int32_t low, int32_t high) const;
  std::vector<BEdgeEntry> fEntries;
  int32_t fUsed = 0;
};

class BTriangleSet {
 public:
  BTriangleSet();
  ~BTriangleSet();
  BTriangleSet(const BTriangleSet&) = delete;
  BTriangleSet& operator=(const BTriangleSet&) = delete;

  // Borrows the arrays (faces advanced to firstFace).
  void Init(int32_t id, float* firstVertices, float* secondVertices, BTriangleFace* faces,
            int32_t firstFace, int32_t faceCount);
  // Takes owned copies of vertices and faces (as the collision code does for a mesh).
  bool InitOwned(int32_t id, const float* vertices, int32_t vertexCount, const BTriangleFace* faces,
                 int32_t faceCount);
  // 0 without faces, -1 when the centres cannot be allocated, else 1.
  int ComputeCentres(bool useFirst);
  // Any face hit by the ray (origin, direction) with a parameter in [0, maxT].
  bool RayHitsAny(const float origin[3], const float direction[3], float maxT) const;
  // The nearest face hit, or -1 with *distance -1.
  int32_t RayNearest(const float origin[3], const float direction[3], float* distance) const;
  // Records a contact for each face (second vertex array) that the move from previous to
  // current crosses, or, when the two points are equal, that the point touches (within 1e-4).
  void PointQuery(BPointQueryResult* result, int32_t id1, int32_t id2, const float current[3],
                  const float previous[3], int32_t id3, int32_t id4) const;
  // The corners of face i from the first or second vertex array.
  void Corners(int32_t face, bool useFirst, float out[9]) const;

  // ---- Adjacency and queries. The edge table, per-vertex lists and hit cache belong to the
  // root set (the one that owns the faces); a set made by splitting reaches them through fRoot.
  // Ordinals index the root's unchanging copy of the faces in build order (AllFaces).
  BTriangleSet* Root() { return fRoot ? fRoot : this; }
  const BTriangleSet* Root() const { return fRoot ? fRoot : this; }
  // The faces in build order (the root's copy, else the root's faces) and their count.
  const BTriangleFace* AllFaces() const;
  int32_t AllFaceCount() const { return Root()->fFaceCount; }
  // 0, or -1 when the edge table cannot be made or grown; fills the next[] of every face.
  int BuildAdjacency();
  // 0 (also when the lists exist), -1 when they cannot be allocated; sets fMaxVertex.
  int BuildVertexTriangles();
  // Ordinal across edge 1 (a-b), 2 (b-c) or any other (c-a) of a face, -1 for none.
  int32_t NeighbourAcross(int edge, int32_t ordinal) const;
  // Ordinals across a-b, a-c and b-c, -1 for none.
  void Neighbours(int32_t ordinal, int32_t* ab, int32_t* ac, int32_t* bc) const;
  // Breadth-first rings of neighbours from start, without repeats, start first. The capacity is
  // compared only before each ring; a ring can add twice the previous one (three for the first),
  // and out must hold that. The number written.
  int32_t CollectRings(int32_t start, int32_t* out, int32_t rings, int32_t capacity) const;
  // Replaces the root's hit cache by size entries of -1; false when it cannot be allocated.
  bool AllocateHitCache(int32_t size);
  // Any face of this set hit by the ray (first vertex array, t >= 0.01); the hit's ordinal goes
  // into the hit cache at query. False without a hit cache or a query outside it.
  bool FirstHit(const float origin[3], const float direction[3], int32_t query);
  // The face cached for query, then its neighbours across a-b, a-c and b-c: any hit.
  bool CachedHit(const float origin[3], const float direction[3], int32_t query) const;
  // The ordinal of the nearest face hit (second vertex array, t > 1e-4; ties keep the first),
  // or -1 with *t = -1.
  int32_t NearestHit(const float origin[3], const float direction[3], float* t) const;
  // Bounds of the second vertex array; an empty array gives min 1e24, max -1e24.
  void VertexBounds(float box[6]) const;
  // Appends a contact for every face (second vertex array) the segment start-end crosses or
  // ends on; with findAll 0 it stops after the first.
  void SegmentContacts(BContactList* list, int32_t query, int32_t object, const float start[3],
                       const float end[3], int32_t tag1, int32_t tag2) const;

  int32_t fId = 0;
  float* fVertices1 = nullptr;
  float* fVertices2 = nullptr;
  int32_t fWord0 = 0;
  int32_t fVertexCount = 0;
  int32_t fFaceCount = 0;
  BTriangleFace* fFaces = nullptr;
  BTriangleFace* fInitialFaces = nullptr;
  float* fCentres = nullptr;
  int32_t fMaxVertex = -1;  // largest vertex index of the faces, set by BuildVertexTriangles
  bool fOwnsFaces = false;
  BTriangleSet* fRoot = nullptr;  // null for a root
  std::unique_ptr<BEdgeTable> fEdges;
  std::vector<std::vector<int32_t>> fVertexTriangles;  // per vertex, the ordinals using it
  std::vector<int32_t> fHitCache;                      // per query, the ordinal hit last or -1
};

class GEOM;

// The face list of a mesh: every element that is not deleted, is a face (kind 0 or 2) and has at
// least three corners gives the fan (s0, s(k-1), sk); tag0 is the element, tag1 the position in
// the list. Elements of the group "backface" are marked deleted in the mesh and give nothing.
class BGeomTriangleList {
 public:
  explicit BGeomTriangleList(GEOM* geom) : fGeom(geom) {}
  // False (an empty list) when the list cannot be allocated or would exceed 2^31 faces.
  bool Build(std::vector<BTriangleFace>* faces, int32_t* count);

  GEOM* fGeom;
  int32_t fCount = 0;
};
