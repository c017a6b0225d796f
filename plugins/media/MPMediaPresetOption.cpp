#include "plugins/media/MPMediaPresetOption.h"

#include <atomic>

namespace {

// Written once by the host at start-up, read by options and files on any thread.
std::atomic<BMediaLabelCallback> gCallback{nullptr};
std::atomic<void*> gUserData{nullptr};

}  // namespace

void MPSetLabelCallback(BMediaLabelCallback callback, void* userData) {
  gUserData = userData;
  gCallback = callback;
}

const char* MPLabel(uint32_t labelId, int32_t variant) {
  BMediaLabelCallback callback = gCallback;
  return callback ? callback(gUserData, labelId, variant) : nullptr;
}

const char* MPMediaPresetOptionRange::FormatValue(float value) {
  fValueText = MPString::Format("%ld/%.*f", long(fId), int(fPrecision), double(value));
  return fValueText.Text();
}

const char* MPMediaPresetOptionChoice::FormatValue(const char* text) {
  fValueText = MPString::Format("%ld/%s", long(fId), text ? text : "");
  return fValueText.Text();
}
