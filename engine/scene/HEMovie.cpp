#include "engine/scene/HEMovie.h"

HEMovie* HECurrentMovie() {
  static HEMovie movie;
  return &movie;
}
