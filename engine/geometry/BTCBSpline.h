// BTCBSpline - a Kochanek-Bartels (tension, continuity, bias) curve through keys (time, value),
// with optional entries before the first and after the last key that shape the end tangents.
#pragma once

#include <cstdint>
#include <vector>

class BTCBSpline {
 public:
  BTCBSpline() = default;
  // Keys in strictly increasing time (segments between equal times are flat). n <= 0 gives an
  // empty spline.
  BTCBSpline(const float* times, const float* values, int32_t n, float tension, float continuity,
             float bias, bool hasStart, float startTime, float startValue, bool hasEnd,
             float endTime, float endValue);
  virtual ~BTCBSpline() = default;

  // 0 before the first or after the last key.
  float Evaluate(float time) const;
  // The entry (0 .. n) whose next entry lies beyond time, with the offset from it; -1 at or past
  // the end entry.
  int32_t LocateSegment(float time, float* offset) const;
  // Stores the settings for every entry; the curve changes only through RecomputeSegment.
  void SetAllKeys(float tension, float continuity, float bias);
  // Recomputes segment k + 1 from the current settings.
  void RecomputeSegment(int32_t k);
  // Per segment: its start value and the two inner Bezier handles' values (3 floats each);
  // the number of segments.
  int32_t ExportHandles(float* out) const;

  BTCBSpline* next = nullptr;  // the owner's list
  float lastKeyTime = 0;
  float firstKeyTime = 0;

 private:
  void Tangents(int32_t i, float* outgoing, float* incoming) const;
  int32_t Keys() const { return static_cast<int32_t>(fTimes.size()) - 2; }

  std::vector<float> fTension, fContinuity, fBias;
  std::vector<float> fD, fC, fB, fA;   // per segment 1 .. n - 1 (index 0 unused)
  std::vector<float> fValues, fTimes;  // entries 0 .. n + 1
};
