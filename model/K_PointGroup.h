#pragma once
// K_PointGroup - a named list of point indexes kept by a mesh, in the order they were added.

#include "foundation/QK_String.h"

#include <cstdint>
#include <vector>

class K_Mesh;
class K_Point;
class KivoDocReader;
class KivoDocWriter;
class QK_IoStream;

class K_PointGroup {
 public:
  K_PointGroup() = default;
  // Copies the name and ids; the owner starts null.
  K_PointGroup(const K_PointGroup& other) : fName(other.fName), fIDs(other.fIDs) {}
  K_PointGroup& operator=(const K_PointGroup&) = delete;

  const char* Name() const { return fName.Buffer(); }
  int32_t CountPoints() const { return static_cast<int32_t>(fIDs.size()); }
  int32_t PointIDAt(int32_t i) const { return fIDs[i]; }
  // The owner's point of entry i; null and a console line for a bad entry or id.
  K_Point* Point(int32_t i) const;
  bool ContainsPointID(int32_t id) const;
  // True when an entry is negative or not below count.
  bool HasInvalidID(int32_t count) const;
  void AddPointID(int32_t id) { fIDs.push_back(id); }
  // The point removed was deleted: drops its first entry and lowers the ids above it by one.
  void RemovePointID(int32_t removed);

  // idOffset is added to every id read.
  bool ReadLegacy(QK_IoStream& stream, int32_t idOffset);
  void WriteLegacy(QK_IoStream& stream);
  bool ReadJSON(KivoDocReader& reader, int32_t idOffset);
  void WriteJSON(KivoDocWriter& writer);

  K_Mesh* fMesh = nullptr;  // not owned
  QK_String fName;

 private:
  std::vector<int32_t> fIDs;
};
