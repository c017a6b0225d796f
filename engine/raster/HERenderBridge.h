// Engine-wide state of the render bridges.
#pragma once

#include <atomic>
#include <cstdint>

// 1 while the scene-render entry renders; offscreen bitmaps then leave their 3D contexts
// unprepared.
extern std::atomic<int32_t> gRenderInProgress;
