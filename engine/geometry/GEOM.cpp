#include "engine/geometry/GEOM.h"

#include <cmath>
#include <cstring>

uint32_t GEOM::PolygonGroupWord(int32_t p, int32_t word) const {
  const auto& bits = fPolygons[static_cast<size_t>(p)].groupBits;
  return word >= 0 && static_cast<size_t>(word) < bits.size() ? bits[static_cast<size_t>(word)]
                                                              : 0;
}

int32_t GEOM::AddVertex(float x, float y, float z) {
  fVertices.insert(fVertices.end(), {x, y, z});
  return VertexCount() - 1;
}

int32_t GEOM::AddGroup(const std::string& name) {
  for (size_t g = 0; g < fGroupNames.size(); ++g)
    if (fGroupNames[g] == name) return static_cast<int32_t>(g);
  fGroupNames.push_back(name);
  return GroupCount() - 1;
}

int32_t GEOM::AddPolygon(uint8_t kind, const std::vector<int32_t>& vertices,
                         const std::vector<int32_t>& groups, uint8_t flags) {
  Polygon p{static_cast<int32_t>(fPolygonVertices.size()),
            static_cast<int32_t>(vertices.size()),
            flags,
            kind,
            {}};
  for (int32_t g : groups) {
    const size_t word = static_cast<size_t>(g) / 32;
    if (p.groupBits.size() <= word) p.groupBits.resize(word + 1, 0);
    p.groupBits[word] |= 1u << (g % 32);
  }
  fPolygonVertices.insert(fPolygonVertices.end(), vertices.begin(), vertices.end());
  fPolygons.push_back(std::move(p));
  return PolygonCount() - 1;
}

int GEOM::ComputePolygonNormals(float* out) const {
  if (!out) return -1;
  for (int32_t p = 0; p < PolygonCount(); ++p) {
    // Newell's normal, normalised.
    float n[3] = {0, 0, 0};
    const int32_t* idx = PolygonIndices(p);
    const int32_t count = PolygonSize(p);
    for (int32_t i = 0; i < count; ++i) {
      const float* a = &fVertices[3 * static_cast<size_t>(idx[i])];
      const float* b = &fVertices[3 * static_cast<size_t>(idx[(i + 1) % count])];
      n[0] += (a[1] - b[1]) * (a[2] + b[2]);
      n[1] += (a[2] - b[2]) * (a[0] + b[0]);
      n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; ++k) out[3 * p + k] = len > 0 ? n[k] / len : 0;
  }
  return 0;
}

float* GEOM::ComputeLineNormals(float* out, const float direction[3]) const {
  if (!out) out = new float[3 * static_cast<size_t>(VertexCount()) + 1];
  std::memset(out, 0, sizeof(float) * 3 * static_cast<size_t>(VertexCount()));
  for (int32_t p = 0; p < PolygonCount(); ++p) {
    if (PolygonKind(p) != kGEOM_Line) continue;
    const int32_t* idx = PolygonIndices(p);
    for (int32_t i = 0; i + 1 < PolygonSize(p); ++i) {
      const float* a = &fVertices[3 * static_cast<size_t>(idx[i])];
      const float* b = &fVertices[3 * static_cast<size_t>(idx[i + 1])];
      float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      if (len > 0)
        for (float& v : d) v /= len;
      const float c[3] = {d[1] * direction[2] - d[2] * direction[1],
                          d[2] * direction[0] - d[0] * direction[2],
                          d[0] * direction[1] - d[1] * direction[0]};
      for (int k = 0; k < 3; ++k) {
        out[3 * idx[i] + k] = c[k];
        out[3 * idx[i + 1] + k] = c[k];
      }
    }
  }
  return out;
}

uint32_t GEOM_FindGroupBit(const GEOM* geometry, const char* name, int32_t* word) {
  if (word) *word = 0;
  if (!geometry || !name || !*name) return 0;
  for (int32_t g = 0; g < geometry->GroupCount(); ++g) {
    if (geometry->GroupName(g) == name) {
      if (word) *word = g / 32;
      return 1u << (g % 32);
    }
  }
  return 0;
}
