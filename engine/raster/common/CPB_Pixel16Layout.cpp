#include "engine/raster/common/CPB_Pixel16Layout.h"

namespace {

CPB_Pixel16Layout make_layout(int32_t r, int32_t g, int32_t b) {
  if (b == -r - g)
    r = g = b = 5;
  CPB_Pixel16Layout layout;
  layout.blueShift = b - 5;
  layout.greenShift = g + b - 5;
  layout.redShift = r + g + b - 5;
  layout.blueMask = (1u << b) - 1;
  layout.greenMask = ((1u << g) - 1) << b;
  layout.redMask = ((1u << r) - 1) << (g + b);
  layout.redBlueMask = layout.redMask | layout.blueMask;
  layout.halfMask =
      ~((1u << layout.greenShift) | (1u << layout.redShift) | (1u << layout.blueShift));
  return layout;
}

CPB_Pixel16Layout gLayout = make_layout(5, 5, 5);

}  // namespace

const uint8_t CPB_DitherAlpha[4][4] = {
    {8, 184, 104, 216},
    {152, 40, 240, 82},
    {200, 120, 168, 24},
    {88, 232, 56, 136},
};

const int32_t CPB_DitherColour[16] = {
    0x08000, 0xB8000, 0x68000, 0xD8000,  //
    0x98000, 0x28000, 0xF8000, 0x52000,  //
    0xC8000, 0x78000, 0xA8000, 0x18000,  //
    0x58000, 0xE8000, 0x38000, 0x88000,
};

const CPB_Pixel16Layout& CPB_Layout16() {
  return gLayout;
}

void CPB_Set16BitLayout(int32_t redBits, int32_t greenBits, int32_t blueBits) {
  // Counts outside 5..6 are no 16-bit layout; they keep the shifts meaningful.
  auto sane = [](int32_t bits) { return bits < 5 || bits > 6 ? 5 : bits; };
  if (blueBits == -redBits - greenBits)
    redBits = greenBits = blueBits = 5;
  gLayout = make_layout(sane(redBits), sane(greenBits), sane(blueBits));
}

void CPB_Set16BitLayoutForFormat(uint32_t format) {
  switch (format) {
    case 10:
      CPB_Set16BitLayout(6, 5, 5);
      break;
    case 11:
      CPB_Set16BitLayout(5, 5, 6);
      break;
    case 12:
      CPB_Set16BitLayout(5, 6, 5);
      break;
    default:
      CPB_Set16BitLayout(5, 5, 5);
      break;
  }
}

CPB_Widen16 CPB_Layout16Masks(uint32_t format) {
  switch (format) {
    case 10:
      return {0xFC00, 0x03E0, 0x001F, 8, 6, 3};
    case 11:
      return {0xF800, 0x07C0, 0x003F, 8, 5, 2};
    case 12:
      return {0xF800, 0x07E0, 0x001F, 8, 5, 3};
    default:
      return {0x7C00, 0x03E0, 0x001F, 9, 6, 3};
  }
}

uint16_t CPB_Dither16(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue) {
  const int32_t d = CPB_DitherAlpha[y & 3][x & 3];
  auto q = [d](int32_t c) {
    const int32_t v = (c * 32 + d) >> 8;
    return v > 31 ? 31 : v < 0 ? 0 : v;
  };
  return static_cast<uint16_t>((q(red) << gLayout.redShift) | (q(green) << gLayout.greenShift) |
                               q(blue));
}
