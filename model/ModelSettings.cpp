#include "model/ModelSettings.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex gSettingsLock;
rgb_color gFillCol{255, 255, 255, 255};
rgb_color gLineCol{0, 0, 0, 255};
std::atomic<bool> gTimelineSelectionActive{false};
std::atomic<bool> gAutoNaming{false};
std::atomic<float> gLineWidth{4.0f / 720.0f};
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

rgb_color LineCol() {
  std::lock_guard<std::mutex> hold(gSettingsLock);
  return gLineCol;
}

void SetLineCol(const rgb_color& c) {
  std::lock_guard<std::mutex> hold(gSettingsLock);
  gLineCol = c;
}

float DefaultLineWidth() { return gLineWidth.load(); }
void SetDefaultLineWidth(float width) { gLineWidth.store(width); }

bool TimelineSelectionActive() { return gTimelineSelectionActive.load(); }
void SetTimelineSelectionActive(bool on) { gTimelineSelectionActive.store(on); }

bool AutoNaming() { return gAutoNaming.load(); }
void SetAutoNaming(bool on) { gAutoNaming.store(on); }
