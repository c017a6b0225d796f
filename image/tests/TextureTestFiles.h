#pragma once
// Pictures for the texture tests, written through FreeImage.

#include "image/formats/JMIFreeImage.h"
#include "image/tests/ImageTestFiles.h"

#include <FreeImage.h>

#include <functional>

// A 24-bit PNG whose pixel (x, y), y from the top, gets the colour from `colour` as B, G, R.
inline std::string make_png(const char* name, int width, int height,
                            const std::function<void(int, int, uint8_t*)>& colour) {
  JMIFreeImageInitOnce();
  FIBITMAP* dib = FreeImage_Allocate(width, height, 24);
  for (int y = 0; y < height; ++y) {
    uint8_t* line = FreeImage_GetScanLine(dib, height - 1 - y);
    for (int x = 0; x < width; ++x)
      colour(x, y, line + 3 * x);
  }
  std::string path = test_path(name);
  FreeImage_Save(FIF_PNG, dib, path.c_str(), 0);
  FreeImage_Unload(dib);
  return path;
}
