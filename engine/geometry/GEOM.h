// GEOM - the engine's mesh container: vertex positions and polygon records with their
// polygon-vertex index list and polygon-group bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum GEOM_PolygonKind : uint8_t {
  kGEOM_Face = 0,
  kGEOM_Line = 1,
  kGEOM_Face2 = 2,
  kGEOM_Point = 3,
};

// Polygon flag bit 0: left out of group selections.
constexpr uint8_t kGEOM_NotInGroups = 1;

class GEOM {
 public:
  GEOM() = default;

  int32_t VertexCount() const { return static_cast<int32_t>(fVertices.size() / 3); }
  const float* Vertices() const { return fVertices.data(); }
  float* Vertices() { return fVertices.data(); }
  int32_t PolygonCount() const { return static_cast<int32_t>(fPolygons.size()); }
  int32_t GroupCount() const { return static_cast<int32_t>(fGroupNames.size()); }
  const std::vector<int32_t>& PolygonVertices() const { return fPolygonVertices; }
  int32_t PolygonVertexTotal() const { return static_cast<int32_t>(fPolygonVertices.size()); }

  // The polygon record: its first entry in the polygon-vertex list, its vertex count, its flag
  // byte, its kind byte and its group bits (one bit per group, in 32-bit words).
  int32_t PolygonFirst(int32_t p) const { return fPolygons[static_cast<size_t>(p)].first; }
  int32_t PolygonSize(int32_t p) const { return fPolygons[static_cast<size_t>(p)].count; }
  uint8_t PolygonFlags(int32_t p) const { return fPolygons[static_cast<size_t>(p)].flags; }
  uint8_t PolygonKind(int32_t p) const { return fPolygons[static_cast<size_t>(p)].kind; }
  uint32_t PolygonGroupWord(int32_t p, int32_t word) const;
  const int32_t* PolygonIndices(int32_t p) const {
    return fPolygonVertices.data() + PolygonFirst(p);
  }

  int32_t AddVertex(float x, float y, float z);
  // The group's index, added when new.
  int32_t AddGroup(const std::string& name);
  const std::string& GroupName(int32_t g) const { return fGroupNames[static_cast<size_t>(g)]; }
  // Appends a polygon in the given groups; its index.
  int32_t AddPolygon(uint8_t kind, const std::vector<int32_t>& vertices,
                     const std::vector<int32_t>& groups = {}, uint8_t flags = 0);

  // One normal per polygon (3 floats each); -1 when out is null.
  int ComputePolygonNormals(float* out) const;
  // Per-vertex vectors of the line elements: each segment's direction crossed with direction.
  // Fills out (3 floats per vertex), or a new array (caller frees with delete[]) when null.
  float* ComputeLineNormals(float* out, const float direction[3]) const;

 private:
  struct Polygon {
    int32_t first;
    int32_t count;
    uint8_t flags;
    uint8_t kind;
    std::vector<uint32_t> groupBits;
  };
  std::vector<float> fVertices;
  std::vector<Polygon> fPolygons;
  std::vector<int32_t> fPolygonVertices;
  std::vector<std::string> fGroupNames;
};

// The group's bit mask within its word (setting *word), or 0 (word 0) for a null geometry,
// a null or empty name or an unknown group.
uint32_t GEOM_FindGroupBit(const GEOM* geometry, const char* name, int32_t* word);

// The geometry code's back-face record: a geometry (not owned) and a count.
struct GEOM_BackFaceRecord {
  explicit GEOM_BackFaceRecord(const GEOM* g = nullptr, int32_t n = 0) : geometry(g), count(n) {}
  const GEOM* geometry;
  int32_t count;
};
