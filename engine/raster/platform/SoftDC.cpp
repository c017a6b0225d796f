#include "engine/raster/platform/SoftDC.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// 0xAARRGGBB of a 16-, 24- or 32-bit pixel (16 bits as 5-5-5, alpha 255 below 32 bits).
uint32_t read_argb(const uint8_t* p, int32_t depth) {
  switch (depth) {
    case 16: {
      const uint32_t v = static_cast<uint32_t>(p[0] | (p[1] << 8));
      const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
      return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) |
             ((b << 3) | (b >> 2));
    }
    case 24:
      return 0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) |
             (static_cast<uint32_t>(p[1]) << 8) | p[0];
    default: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

void write_argb(uint8_t* p, int32_t depth, uint32_t v) {
  switch (depth) {
    case 16: {
      const uint32_t s = ((v >> 9) & 0x7C00) | ((v >> 6) & 0x03E0) | ((v >> 3) & 0x001F);
      p[0] = static_cast<uint8_t>(s);
      p[1] = static_cast<uint8_t>(s >> 8);
      break;
    }
    case 24:
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      break;
    default:
      std::memcpy(p, &v, 4);
  }
}

bool convertible(int32_t a, int32_t b) {
  if (a == b) return a == 8 || a == 16 || a == 24 || a == 32;
  return (a == 16 || a == 24 || a == 32) && (b == 16 || b == 24 || b == 32);
}

}  // namespace

void CPB_WritePixelArgb(uint8_t* pixel, int32_t depth, uint32_t argb) {
  write_argb(pixel, depth, argb);
}

uint32_t CPB_ReadPixelArgb(const uint8_t* pixel, int32_t depth) { return read_argb(pixel, depth); }

bool CPB_StretchPixels(SoftDC* target, int32_t x, int32_t y, int32_t w, int32_t h,
                       const CPB_PixelBuffer& source, int32_t sx, int32_t sy, int32_t sw,
                       int32_t sh) {
  if (!target || !target->pixels.pixels || !source.pixels) return false;
  const CPB_PixelBuffer& dst = target->pixels;
  if (!convertible(source.depth, dst.depth)) return false;
  if (w == 0 || h == 0 || sw == 0 || sh == 0) return true;
  // A negative size on one side only mirrors: normalise both to positive with flags.
  bool mirrorX = false, mirrorY = false;
  if (w < 0) { x += w; w = -w; mirrorX = !mirrorX; }
  if (h < 0) { y += h; h = -h; mirrorY = !mirrorY; }
  if (sw < 0) { sx += sw; sw = -sw; mirrorX = !mirrorX; }
  if (sh < 0) { sy += sh; sh = -sh; mirrorY = !mirrorY; }
  const int32_t bytes = source.depth / 8;
  const bool raw = source.depth == dst.depth;
  const int32_t y0 = std::max(0, y), y1 = static_cast<int32_t>(
                                          std::min<int64_t>(dst.height, int64_t(y) + h));
  const int32_t x0 = std::max(0, x), x1 = static_cast<int32_t>(
                                          std::min<int64_t>(dst.width, int64_t(x) + w));
  for (int32_t ty = y0; ty < y1; ++ty) {
    int64_t j = ty - y;
    if (mirrorY) j = h - 1 - j;
    const int64_t srcY = sy + j * sh / h;
    if (srcY < 0 || srcY >= source.height) continue;
    const uint8_t* srcRow = source.Row(static_cast<int32_t>(srcY));
    uint8_t* dstRow = dst.Row(ty);
    for (int32_t tx = x0; tx < x1; ++tx) {
      int64_t i = tx - x;
      if (mirrorX) i = w - 1 - i;
      const int64_t srcX = sx + i * sw / w;
      if (srcX < 0 || srcX >= source.width) continue;
      const uint8_t* s = srcRow + srcX * bytes;
      uint8_t* d = dstRow + static_cast<intptr_t>(tx) * (dst.depth / 8);
      if (raw)
        std::memcpy(d, s, static_cast<size_t>(bytes));
      else
        write_argb(d, dst.depth, read_argb(s, source.depth));
    }
  }
  return true;
}

bool CPB_BitBlt(SoftDC* target, int32_t x, int32_t y, int32_t w, int32_t h, const SoftDC* source,
                int32_t sx, int32_t sy) {
  return source && CPB_StretchPixels(target, x, y, w, h, source->pixels, sx, sy, w, h);
}

bool CPB_StretchBlt(SoftDC* target, int32_t x, int32_t y, int32_t w, int32_t h,
                    const SoftDC* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  return source && CPB_StretchPixels(target, x, y, w, h, source->pixels, sx, sy, sw, sh);
}

namespace {

// Describes a DIB's rows; false for a header this layer cannot address.
bool describe_dib(const CPB_BitmapInfoHeader* header, const void* bits, CPB_PixelBuffer* out) {
  if (!header || !bits || header->biWidth <= 0 || header->biHeight == 0 ||
      header->biHeight == INT32_MIN || header->biPlanes != 1)
    return false;
  const int32_t depth = header->biBitCount;
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return false;
  const int32_t rowBytes = CPB_DibRowBytes(header->biWidth, depth);
  out->Init(const_cast<void*>(bits), rowBytes, header->biWidth, header->biHeight, depth,
            depth / 8, header->biHeight < 0, 0);
  return true;
}

}  // namespace

int32_t CPB_StretchDIBits(SoftDC* target, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                          int32_t sy, int32_t sw, int32_t sh, const void* bits,
                          const CPB_BitmapInfoHeader* header) {
  CPB_PixelBuffer source;
  if (!describe_dib(header, bits, &source)) return kCPB_GdiError;
  // Source rows of a bottom-up DIB count from its bottom: turn them into top-based rows.
  if (!source.topDown) sy = source.height - sy - sh;
  if (!CPB_StretchPixels(target, x, y, w, h, source, sx, sy, sw, sh)) return kCPB_GdiError;
  return sh < 0 ? -sh : sh;
}

int32_t CPB_GetDIBits(const SoftDC* source, int32_t firstRow, int32_t rows, void* bits,
                      const CPB_BitmapInfoHeader* header) {
  CPB_PixelBuffer dib;
  if (!source || !source->pixels.pixels || !describe_dib(header, bits, &dib)) return 0;
  const CPB_PixelBuffer& from = source->pixels;
  if (dib.width != from.width || dib.height != from.height || rows <= 0 || firstRow < 0)
    return 0;
  // Rows are numbered from the bottom of the picture, as for GDI.
  SoftDC into;
  into.pixels = dib;
  const int32_t last = std::min(from.height, firstRow + rows);
  int32_t copied = 0;
  for (int32_t r = firstRow; r < last; ++r) {
    const int32_t row = from.height - 1 - r;
    if (!CPB_StretchPixels(&into, 0, row, from.width, 1, from, 0, row, from.width, 1)) return 0;
    ++copied;
  }
  return copied;
}
