// HEEngineState - the engine's process-wide switches in one record. The SDK keeps one record per
// universe and swaps it in with the universe; engine code reads the active record.
#pragma once

#include <cstdint>

class HEScene;
class HEMovie;
class HESceneActor;

struct HEEngineState {
  HEScene* currentScene = nullptr;
  HEMovie* currentMovie = nullptr;
  HESceneActor* currentActor = nullptr;
  bool suspendUpdates = false;
  // File operation flags (33 while a scene is being set up).
  int32_t fileOperationFlags = 0;
  bool renderInProgress = false;
  bool tracking = false;
  bool alwaysDrawBoxes = false;
  int32_t interactionMode = 0;
};

// The active record (a process default until the SDK installs one).
HEEngineState& HEState();
// Installs a record (none: the process default); answers the one it replaces.
HEEngineState* HESetEngineState(HEEngineState* state);

// Sets a switch for the life of the guard and restores the old value on every exit.
template <typename T>
class HEScopedSwitch {
public:
  HEScopedSwitch(T& target, T value) : fTarget(target), fOld(target) { target = value; }
  ~HEScopedSwitch() { fTarget = fOld; }
  HEScopedSwitch(const HEScopedSwitch&) = delete;
  HEScopedSwitch& operator=(const HEScopedSwitch&) = delete;

private:
  T& fTarget;
  T fOld;
};
