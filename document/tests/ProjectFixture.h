// The small project that the container tests write.
#pragma once

#include "document/io/KivoDocWriter.h"

#include <cstdint>

inline int32_t write_project(KivoDocWriter& w) {
  w.StartObject();
  w.WriteStringMember("kind", "project");
  w.WriteIntMember("frames", 240);
  w.EndObject();
  return 0;
}
