#include "engine/raster/common/CPB_PixelBuffer.h"

#include <cstring>

#include "base/CPB_Memory.h"

void CPB_PixelBuffer::Init(void* pixelBlock, int32_t rowBytesIn, int32_t widthIn, int32_t heightIn,
                           int32_t depthIn, uint32_t pixelBitsIn, int32_t bytesPerPixelIn,
                           bool topDownIn, uint32_t formatIn) {
  pixels = static_cast<uint8_t*>(pixelBlock);
  rowBytes = rowBytesIn;
  width = widthIn;
  height = heightIn < 0 ? -heightIn : heightIn;
  depth = depthIn;
  pixelBits = pixelBitsIn;
  bytesPerPixel = bytesPerPixelIn;
  topDown = topDownIn ? 1 : 0;
  format = formatIn;
  valid = 1;
  rowUsed = bytesPerPixel * width;
  rowPad = rowBytes - rowUsed;
  rowStep = topDown ? rowBytes : -rowBytes;
  rowSkip = rowStep - rowUsed;
  topRow =
      topDown || height == 0 ? pixels : pixels + static_cast<intptr_t>(rowBytes) * (height - 1);
}

void CPB_PixelBuffer::Init(void* pixelBlock, int32_t rowBytesIn, int32_t widthIn, int32_t heightIn,
                           int32_t depthIn, int32_t bytesPerPixelIn, bool topDownIn,
                           uint32_t formatIn) {
  Init(pixelBlock, rowBytesIn, widthIn, heightIn, depthIn, static_cast<uint32_t>(depthIn),
       bytesPerPixelIn, topDownIn, formatIn);
}

void CPB_PixelBuffer::Clear() {
  std::memset(this, 0, sizeof *this);
}

bool CPB_PixelBuffer::FlipRows() {
  if (!valid || !topRow) return false;
  auto* spare = static_cast<uint8_t*>(CPB_MemAlloc(static_cast<size_t>(rowBytes), false));
  if (!spare) return false;
  for (int32_t i = 0; i < height / 2; ++i) {
    uint8_t* a = Row(i);
    uint8_t* b = Row(height - 1 - i);
    std::memcpy(spare, a, static_cast<size_t>(rowBytes));
    std::memcpy(a, b, static_cast<size_t>(rowBytes));
    std::memcpy(b, spare, static_cast<size_t>(rowBytes));
  }
  CPB_MemFree(spare);
  return true;
}

void CPB_PixelBuffer::SubBuffer(CPB_PixelBuffer* out, const CPB_PixelBuffer& source,
                                const CPB_Rect& rect) {
  CPB_Rect part;
  if (!source.valid || !CPB_Rect{0, 0, source.width, source.height}.Intersect(rect, &part)) {
    out->Clear();
    return;
  }
  const intptr_t x = static_cast<intptr_t>(source.depth) * part.left / 8;
  // The lowest-addressed row of the part: its top row top-down, its bottom row bottom-up.
  const int32_t first = source.topDown ? part.top : part.bottom - 1;
  out->Init(source.Row(first) + x, source.rowBytes, part.Width(), part.Height(), source.depth,
            source.pixelBits, source.bytesPerPixel, source.topDown != 0, source.format);
}
