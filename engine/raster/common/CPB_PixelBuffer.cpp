#include "engine/raster/common/CPB_PixelBuffer.h"

#include <cstring>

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
