#include "foundation/QK_Stopwatch.h"

#include "foundation/QK_Clock.h"

#include <atomic>
#include <ctime>

float QK_Stopwatch::SinceStart() const {
  return static_cast<float>(QK_TickCount() - fStart) / 1000.0f;
}

void QK_Stopwatch::Start() {
  fRunning = true;
  fStart = QK_TickCount();
  fElapsed = 0.0f;
  fOffset = 0.0f;
}

float QK_Stopwatch::Stop() {
  if (fRunning) {
    fElapsed = SinceStart();
    fRunning = false;
    fElapsed -= fOffset;
  }
  return fElapsed;
}

float QK_Stopwatch::Elapsed() {
  fElapsed = SinceStart();
  return fElapsed - fOffset;
}

float QK_Stopwatch::TimeCall(const std::function<void()>& function) {
  QK_Stopwatch watch;
  watch.Start();
  if (function)
    function();
  return watch.Stop();
}

const char* QK_Stopwatch::ClassName() const {
  return "QK_Stopwatch";
}

bool QK_Stopwatch::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_Stopwatch") || QK_Object::IsKindOf(name);
}

QK_String QK_UniqueTimeString() {
  static std::atomic<int32_t> gCounter{0};
  const int32_t n = gCounter.fetch_add(1);
  return QK_String::Format("%u_%d", static_cast<uint32_t>(std::time(nullptr)), n);
}
