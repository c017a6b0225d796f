#include "graphics/pixels/QK_BlendTables.h"

#include "foundation/QK_Math.h"

#include <atomic>

uint8_t QK_MulTable[256][256];
uint8_t QK_DivTable[256][256];

namespace {
std::atomic<bool> gTablesBuilt{false};
std::atomic<bool> gVectorised{false};

// Built during static initialisation of this file, which every user links because it holds the
// tables; later calls of QK_BuildBlendTables write the same bytes.
const bool kBuiltAtLoad = (QK_BuildBlendTables(), true);
}  // namespace

void QK_BuildBlendTables() {
  for (int a = 0; a < 256; ++a) {
    const float f = static_cast<float>(a) / 255.0f;
    for (int c = 0; c < 256; ++c) {
      int32_t v = Round(static_cast<float>(c) * f);
      QK_MulTable[a][c] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
      int32_t d = a == 0 ? c : (255 * c + a / 2) / a;
      QK_DivTable[a][c] = static_cast<uint8_t>(d > 255 ? 255 : d);
    }
  }
  gTablesBuilt.store(true);
  gVectorised.store(true);
}

bool QK_BlendTablesBuilt() { return kBuiltAtLoad && gTablesBuilt.load(); }
bool QK_BlendVectorised() { return gVectorised.load(); }
