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

MPMediaPresetOptionRange* MPNewRangeOption(int32_t id, float minimum, float maximum, float value,
                                           float step) {
  auto* option = new MPMediaPresetOptionRange(id);
  option->SetMinimum(minimum);
  option->SetMaximum(maximum);
  option->SetValue(value);
  option->SetStep(step);
  return option;
}

MPMediaPresetOptionChoice* MPNewChoiceOption(int32_t id, uint32_t first, uint32_t last,
                                             uint64_t selected) {
  auto* option = new MPMediaPresetOptionChoice(id);
  for (uint32_t choice = first; choice <= last; ++choice)
    option->AddChoice(choice);
  option->SetSelectedIndex(selected);
  return option;
}
