#include "model/ModelSettings.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex gSettingsLock;
rgb_color gFillCol{255, 255, 255, 255};
std::atomic<int32_t> gCurveInterpretation{CURVE_INTERP_V7};
}  // namespace

rgb_color FillCol() {
  std::lock_guard<std::mutex> hold(gSettingsLock);
  return gFillCol;
}

void SetFillCol(const rgb_color& c) {
  std::lock_guard<std::mutex> hold(gSettingsLock);
  gFillCol = c;
}

int32_t CurveInterpretation() { return gCurveInterpretation.load(); }
void SetCurveInterpretation(int32_t rules) { gCurveInterpretation.store(rules); }
