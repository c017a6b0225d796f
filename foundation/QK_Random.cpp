#include "foundation/QK_Random.h"

#include <ctime>

QK_Random::QK_Random() : fEngine(static_cast<uint32_t>(std::clock())) {}
