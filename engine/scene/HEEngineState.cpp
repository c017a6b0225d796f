#include "engine/scene/HEEngineState.h"

namespace {
HEEngineState gDefaultState;
HEEngineState* gState = &gDefaultState;
}  // namespace

HEEngineState& HEState() {
  return *gState;
}

HEEngineState* HESetEngineState(HEEngineState* state) {
  HEEngineState* old = gState == &gDefaultState ? nullptr : gState;
  gState = state ? state : &gDefaultState;
  return old;
}
