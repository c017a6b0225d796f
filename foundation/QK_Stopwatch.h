#pragma once
// Stopwatches and unique names.

#include "foundation/QK_Object.h"
#include "foundation/QK_String.h"

#include <cstdint>
#include <functional>

// Measures seconds on the monotonic millisecond clock.
class QK_Stopwatch : public QK_Object {
public:
  QK_Stopwatch() = default;

  // Running, elapsed and offset 0.
  void Start();
  // When running: elapsed = seconds since Start, less the offset; stops. Returns elapsed, so a
  // second Stop returns the same value.
  float Stop();
  // Seconds since Start, less the offset (whether running or not).
  float Elapsed();
  // Seconds the function took.
  static float TimeCall(const std::function<void()>& function);

  const char* ClassName() const override;
  bool IsKindOf(const char* name) const override;

  bool fRunning = false;
  float fElapsed = 0.0f;  // seconds, last value measured
  float fOffset = 0.0f;   // seconds subtracted from readings
  uint64_t fStart = 0;    // QK_TickCount() at Start

private:
  float SinceStart() const;
};

// "<seconds since 1970>_<counter>": the counter counts every call of the process, atomically, so
// threads calling at once still get different names.
[[nodiscard]] QK_String QK_UniqueTimeString();
