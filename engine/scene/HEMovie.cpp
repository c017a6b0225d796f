#include "engine/scene/HEMovie.h"

#include "engine/scene/HEEngineState.h"

HEMovie* HECurrentMovie() {
  if (HEMovie* movie = HEState().currentMovie)
    return movie;
  // Without a scene, a process-wide timeline with the default settings.
  static HEMovie movie;
  return &movie;
}

void HESetCurrentMovie(HEMovie* movie) {
  HEState().currentMovie = movie;
}
