#include "engine/HEMovie.h"

HEMovie* HECurrentMovie() {
  static HEMovie movie;
  return &movie;
}
