#include "engine/geometry/BTCBSpline.h"

#include <cstddef>

using std::size_t;

BTCBSpline::BTCBSpline(const float* times, const float* values, int32_t n, float tension,
                       float continuity, float bias, bool hasStart, float startTime,
                       float startValue, bool hasEnd, float endTime, float endValue) {
  if (n <= 0 || !times || !values) return;
  const size_t entries = static_cast<size_t>(n) + 2;
  fTimes.resize(entries);
  fValues.resize(entries);
  for (int32_t i = 0; i < n; ++i) {
    fTimes[static_cast<size_t>(i) + 1] = times[i];
    fValues[static_cast<size_t>(i) + 1] = values[i];
  }
  fTimes[0] = hasStart ? startTime : times[0];
  fValues[0] = hasStart ? startValue : values[0];
  fTimes[entries - 1] = hasEnd ? endTime : times[n - 1];
  fValues[entries - 1] = hasEnd ? endValue : values[n - 1];
  firstKeyTime = times[0];
  lastKeyTime = times[n - 1];
  fTension.assign(entries, tension);
  fContinuity.assign(entries, continuity);
  fBias.assign(entries, bias);
  fD.assign(entries, 0);
  fC.assign(entries, 0);
  fB.assign(entries, 0);
  fA.assign(entries, 0);
  for (int32_t k = 0; k + 1 < n; ++k) RecomputeSegment(k);
}

void BTCBSpline::Tangents(int32_t i, float* ts, float* td) const {
  const auto at = [](const std::vector<float>& a, int32_t k) { return a[static_cast<size_t>(k)]; };
  const float delta = at(fValues, i + 1) - at(fValues, i);
  const float span = at(fTimes, i + 1) - at(fTimes, i);
  // A zero denominator (keys at one time) gives a zero tangent rather than a division by zero.
  const float outSpan = at(fTimes, i + 1) - at(fTimes, i - 1);
  const float inSpan = at(fTimes, i + 2) - at(fTimes, i);
  const float ti = at(fTension, i), ci = at(fContinuity, i), bi = at(fBias, i);
  const float tj = at(fTension, i + 1), cj = at(fContinuity, i + 1), bj = at(fBias, i + 1);
  *ts = outSpan == 0 ? 0
                     : (1 - ti) * span / outSpan *
                           ((1 + ci) * (1 + bi) * (at(fValues, i) - at(fValues, i - 1)) +
                            (1 - ci) * (1 - bi) * delta);
  *td = inSpan == 0 ? 0
                    : (1 - tj) * span / inSpan *
                          ((1 + cj) * (1 - bj) * (at(fValues, i + 2) - at(fValues, i + 1)) +
                           (1 - cj) * (1 + bj) * delta);
}

void BTCBSpline::RecomputeSegment(int32_t k) {
  const int32_t i = k + 1;
  if (i < 1 || i >= Keys()) return;
  float ts, td;
  Tangents(i, &ts, &td);
  const float delta = fValues[static_cast<size_t>(i) + 1] - fValues[static_cast<size_t>(i)];
  fD[static_cast<size_t>(i)] = fValues[static_cast<size_t>(i)];
  fC[static_cast<size_t>(i)] = ts;
  fB[static_cast<size_t>(i)] = 3 * delta - 2 * ts - td;
  fA[static_cast<size_t>(i)] = ts - 2 * delta + td;
}

void BTCBSpline::SetAllKeys(float tension, float continuity, float bias) {
  fTension.assign(fTension.size(), tension);
  fContinuity.assign(fContinuity.size(), continuity);
  fBias.assign(fBias.size(), bias);
}

float BTCBSpline::Evaluate(float x) const {
  const int32_t n = Keys();
  if (n <= 0) return 0;
  if (x < fTimes[1] || x > fTimes[static_cast<size_t>(n)]) return 0;
  if (x == fTimes[static_cast<size_t>(n)]) return fValues[static_cast<size_t>(n)];
  int32_t i = 1;
  while (i < n - 1 && !(x < fTimes[static_cast<size_t>(i) + 1])) ++i;
  const float span = fTimes[static_cast<size_t>(i) + 1] - fTimes[static_cast<size_t>(i)];
  const float s = span == 0 ? 0 : (x - fTimes[static_cast<size_t>(i)]) / span;
  const size_t k = static_cast<size_t>(i);
  return ((fA[k] * s + fB[k]) * s + fC[k]) * s + fD[k];
}

int32_t BTCBSpline::LocateSegment(float x, float* offset) const {
  const int32_t n = Keys();
  if (n <= 0 || x >= fTimes[static_cast<size_t>(n) + 1]) return -1;
  for (int32_t i = 0; i <= n; ++i)
    if (fTimes[static_cast<size_t>(i) + 1] > x) {
      if (offset) *offset = x - fTimes[static_cast<size_t>(i)];
      return i;
    }
  return -1;
}

int32_t BTCBSpline::ExportHandles(float* out) const {
  const int32_t n = Keys();
  if (n < 2) return 0;
  for (int32_t i = 1; i < n; ++i) {
    float ts, td;
    Tangents(i, &ts, &td);
    *out++ = fValues[static_cast<size_t>(i)];
    *out++ = fValues[static_cast<size_t>(i)] + ts / 3;
    *out++ = fValues[static_cast<size_t>(i) + 1] + td / 3;
  }
  return n - 1;
}
