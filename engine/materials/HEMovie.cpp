#include "engine/materials/HEMovie.h"

HEMovie* HECurrentMovie() {
  static HEMovie movie;
  return &movie;
}
