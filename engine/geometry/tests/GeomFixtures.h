// Small mesh builders for the geometry tests.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/BFile.h"
#include "engine/geometry/GEOM.h"
#include "engine/geometry/GEOMEdit.h"
#include "engine/geometry/GEOMFile.h"
#include "engine/geometry/GEOM_p.h"

struct GeomDeleter {
  void operator()(GEOM* g) const { GEOM_Delete(g); }
};
using GeomPtr = std::unique_ptr<GEOM, GeomDeleter>;

inline GeomPtr new_geom(int32_t groupBits = 32) {
  return GeomPtr(GEOM_CreateWithGroups(groupBits));
}

inline int32_t add_vertex(GEOM& g, float x, float y, float z) {
  const VERTEX v{x, y, z};
  geom::set_count(g.verts, g.numbVerts);
  geom::append(g.verts, &v, 1);
  return g.numbVerts++;
}

// Appends an element in the named groups (added when new); its index.
inline int32_t add_element(GEOM& g, uint8_t kind, std::vector<int32_t> corners,
                           std::initializer_list<const char*> groups = {}, int32_t flags = 0,
                           uint16_t material = 0) {
  GEOM_AddPolygon(&g, corners.data(), static_cast<int32_t>(corners.size()), nullptr, 0, kind,
                  nullptr, material, nullptr, 0);
  const int32_t e = g.numbElems - 1;
  for (const char* name : groups)
    GEOM_AddElementToGroup(&g, name, e, nullptr);
  g.Element(e)->flags |= flags;
  return e;
}

// Corner vertex indices of element e.
inline std::vector<int32_t> corners_of(const GEOM& g, int32_t e) {
  const HvoElement* el = g.Element(e);
  return std::vector<int32_t>(g.sets + el->start, g.sets + el->start + el->count);
}

// Parses OBJ text through a plain scratch file named name.
inline GeomPtr parse_obj_text(const std::string& text, const std::string& name = "fixture.obj") {
  const std::string path = std::string(KIVO_TEST_BINARY_DIR) + "/" + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  std::unique_ptr<BFile> file(BOpenFile(path.c_str(), 0x001, false));
  if (!file) return nullptr;
  return GeomPtr(GEOM_ParseOBJ(file.get(), nullptr, nullptr));
}
