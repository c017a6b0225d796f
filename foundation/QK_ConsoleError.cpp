#include "foundation/QK_ConsoleError.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex gConsoleLock;
QK_ConsoleSink gConsoleSink;
}  // namespace

void QK_ConsoleError(const char* text) {
  std::lock_guard<std::mutex> hold(gConsoleLock);
  if (!text) text = "";
  if (gConsoleSink)
    gConsoleSink(text);
  else
    std::fprintf(stderr, "%s\n", text);
}

QK_ConsoleSink QK_SetConsoleSink(QK_ConsoleSink sink) {
  std::lock_guard<std::mutex> hold(gConsoleLock);
  QK_ConsoleSink previous = std::move(gConsoleSink);
  gConsoleSink = std::move(sink);
  return previous;
}
