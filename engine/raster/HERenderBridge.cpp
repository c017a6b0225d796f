#include "engine/raster/HERenderBridge.h"

std::atomic<int32_t> gRenderInProgress{0};
