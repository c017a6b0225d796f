#pragma once
// The process-wide product and quotient tables that every pixel operation weighs with. They are
// built before main() runs (and again, idempotently, by QK_BuildBlendTables), so readers never
// see them half-filled.

#include <cstdint>

// [a][c] = a x c / 255, rounded: the only arithmetic used for weighting.
extern uint8_t QK_MulTable[256][256];
// [a][c] = min(255, (255 c + a / 2) / a) for a >= 1, [0][c] = c: un-premultiplying.
extern uint8_t QK_DivTable[256][256];

// Fills both tables and sets the two flags below.
void QK_BuildBlendTables();
// Set once the tables are built (the render manager builds them itself when clear).
bool QK_BlendTablesBuilt();
// Set by the builder: the Gaussian blur may take its vectorised path.
bool QK_BlendVectorised();

inline uint8_t QK_Mul(uint32_t a, uint32_t c) { return QK_MulTable[a][c]; }
