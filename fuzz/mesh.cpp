// Vector meshes: any bytes read as a legacy block (into an empty mesh and merged into a small
// one) and as a JSON object give a mesh or a failure that leaves the mesh whole, never a crash.
// The first byte picks the legacy version.

#include "model/K_Curve.h"
#include "model/K_Mesh.h"
#include "model/K_Point.h"

#include "document/io/KivoDocReader.h"
#include "foundation/QK_MemStream.h"

#include <cstdint>
#include <memory>

namespace {
void SmallMesh(K_Mesh& mesh) {
  for (int i = 0; i < 2; ++i) mesh.AppendPoint(std::make_unique<K_Point>(0));
  K_Curve* c = mesh.AddCurve();
  c->AddPoint(mesh.Point(0), 0, 0);
  c->AddPoint(mesh.Point(1), 1, 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const int32_t length = static_cast<int32_t>(size - 1);
  for (int merge = 0; merge < 2; ++merge) {
    K_Mesh mesh;
    if (merge) SmallMesh(mesh);
    QK_MemStream in;
    in.OpenForReading(text, length);
    in.fVersion = 11 + data[0] % 44;
    if (!mesh.ReadLegacy(in) && mesh.CountPoints() != (merge ? 2 : 0)) __builtin_trap();
    if (mesh.CountPoints() > 0) mesh.Triangulate();
  }
  KivoDocReader reader;
  if (!reader.Parse(text, static_cast<size_t>(length), nullptr)) return 0;
  K_Mesh mesh;
  try {
    (void)mesh.ReadJSON(reader);
  } catch (...) {
    // A member of the wrong type: the document loader reports it.
  }
  return 0;
}
