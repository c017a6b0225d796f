#include "foundation/QK_Clock.h"

#include <ctime>

namespace {
// Seconds from 1970-01-01 to 2001-01-01.
constexpr double kUnixTo2001 = 978307200.0;
} // namespace

uint64_t QK_TickCount() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

double QK_TickSeconds() {
  return static_cast<double>(QK_TickCount() / 1000u);
}

double QK_Seconds() {
  return QK_TickSeconds();
}

double QK_AbsoluteTime() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) - kUnixTo2001 + static_cast<double>(ts.tv_nsec) / 1e9;
}
