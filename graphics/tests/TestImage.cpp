#include "TestImage_p.h"

#include <FreeImage.h>

TestImage LoadFixture(const std::string& name) {
  const std::string path = std::string(KIVO_TEST_SOURCE_DIR) + "/fixtures/" + name;
  FIBITMAP* dib = FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), 0);
  if (!dib)
    return TestImage(0, 0);
  FIBITMAP* wide = FreeImage_ConvertTo32Bits(dib);
  FreeImage_Unload(dib);
  const int32_t w = static_cast<int32_t>(FreeImage_GetWidth(wide)), h = static_cast<int32_t>(FreeImage_GetHeight(wide));
  TestImage out(w, h);
  for (int32_t y = 0; y < h; ++y)  // FreeImage stores the bottom row first
    std::memcpy(out.buf.At(0, y), FreeImage_GetScanLine(wide, h - 1 - y), static_cast<size_t>(w) * 4);
  FreeImage_Unload(wide);
  return out;
}
