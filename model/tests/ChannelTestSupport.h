#pragma once
// Shared helpers of the channel tests: a console collector and key builders.

#include "foundation/QK_ConsoleError.h"
#include "model/AnimChannel.h"

#include <string>
#include <vector>

// Collects the console lines written while it lives.
struct ConsoleLines {
  std::vector<std::string> lines;
  QK_ConsoleSink previous;
  ConsoleLines() {
    previous = QK_SetConsoleSink([this](const char* t) { lines.push_back(t); });
  }
  ~ConsoleLines() { QK_SetConsoleSink(previous); }
};

// Restores the program-wide key defaults after a test changes them.
struct DefaultsGuard {
  int32_t interp = DefaultInterp(), interval = DefaultInterval();
  ~DefaultsGuard() {
    SetDefaultInterp(interp);
    SetDefaultInterval(interval);
  }
};

// The frames of a channel's keys, innermost channel.
inline std::vector<int32_t> Frames(const AnimChannel& ch) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < ch.CountKeys(); ++i) out.push_back(ch.GetKeyWhen(i));
  return out;
}
