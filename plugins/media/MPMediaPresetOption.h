// The options a plug-in attaches to its presets (a range or a choice of label ids) and the
// module's label callback, through which option and choice labels come from the host.
#pragma once

#include "image/media/BMediaPlugin.h"
#include "plugins/media/MPString.h"

#include <vector>

// The module's label callback; null until the host installs one.
void MPSetLabelCallback(BMediaLabelCallback callback, void* userData);
// The host's text for a label id and variant; null without a callback.
const char* MPLabel(uint32_t labelId, int32_t variant = 0);

class MPMediaPresetOptionRange : public BMediaPresetOptionRange {
public:
  explicit MPMediaPresetOptionRange(int32_t id) : BMediaPresetOptionRange(id) {}
  int32_t GetKind() override { return 0; }
  const char* GetLabel() override { return MPLabel(uint32_t(fId)); }
  int32_t GetId() override { return fId; }
  float GetMinimum() override { return fMinimum; }
  float GetMaximum() override { return fMaximum; }
  float GetValue() override { return fValue; }
  bool HasStepList() override { return fSteps.size() != 1; }
  const float* GetSteps() override { return fSteps.empty() ? nullptr : fSteps.data(); }
  uint64_t GetStepCount() override { return fSteps.size(); }
  int32_t GetPrecision() override { return fPrecision; }
  const char* FormatValue(float value) override;
  void SetPrecision(int32_t count) override { fPrecision = count; }
  void SetMinimum(float value) override { fMinimum = value; }
  void SetMaximum(float value) override { fMaximum = value; }
  void SetValue(float value) override { fValue = value; }
  void SetStep(float value) override { fSteps.assign(1, value); }
  void AddStep(float value) override { fSteps.push_back(value); }

private:
  float fMinimum = 0.0f;
  float fMaximum = 100.0f;
  float fValue = 100.0f;
  int32_t fPrecision = 0;
  std::vector<float> fSteps;
  MPString fValueText;
};

class MPMediaPresetOptionChoice : public BMediaPresetOptionChoice {
public:
  explicit MPMediaPresetOptionChoice(int32_t id) : BMediaPresetOptionChoice(id) {}
  int32_t GetKind() override { return 1; }
  const char* GetLabel() override { return MPLabel(uint32_t(fId)); }
  int32_t GetId() override { return fId; }
  uint64_t GetSelectedIndex() override { return fSelected; }
  uint64_t GetChoiceCount() override { return fChoices.size(); }
  const char* GetChoiceLabel(uint64_t index) override { return MPLabel(GetChoiceId(index)); }
  const char* FormatValue(const char* text) override;
  uint32_t GetChoiceId(uint64_t index) override {
    return index < fChoices.size() ? fChoices[index] : 0;
  }
  void AddChoice(uint32_t id) override { fChoices.push_back(id); }
  void SetSelectedIndex(uint64_t index) override {
    if (index < fChoices.size())
      fSelected = index;
  }

private:
  uint64_t fSelected = 0;
  std::vector<uint32_t> fChoices;
  MPString fValueText;
};

// A range option with its single step, ready for a preset to take.
MPMediaPresetOptionRange* MPNewRangeOption(int32_t id, float minimum, float maximum, float value,
                                           float step);
// A choice option offering the label ids first..last, one of them selected.
MPMediaPresetOptionChoice* MPNewChoiceOption(int32_t id, uint32_t first, uint32_t last,
                                             uint64_t selected);
