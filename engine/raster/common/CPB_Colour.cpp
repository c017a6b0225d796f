#include "engine/raster/common/CPB_Colour.h"

#include "engine/raster/common/CPB_PixelBuffer.h"
#include "engine/raster/common/CPB_Tables.h"

#include "base/BMath.h"

// ==== YCbCr ====

int32_t CPB_LumaOf(int32_t r, int32_t g, int32_t b) {
  return (313524 * r + 615514 * g + 119537 * b) >> 20;
}

int32_t CPB_CbOf(int32_t r, int32_t g, int32_t b) {
  return ((b * 524288 - 176936 * r - 347351 * g) >> 20) + 128;
}

int32_t CPB_CrOf(int32_t r, int32_t g, int32_t b) {
  return ((r * 524288 - 439028 * g - 85259 * b) >> 20) + 128;
}

void CPB_RgbToYCbCr(int32_t r, int32_t g, int32_t b, int32_t* y, int32_t* cb, int32_t* cr) {
  if (y)
    *y = CPB_LumaOf(r, g, b);
  if (cb)
    *cb = CPB_CbOf(r, g, b);
  if (cr)
    *cr = CPB_CrOf(r, g, b);
}

namespace {
int32_t red_of(uint32_t p) {
  return static_cast<int32_t>((p >> 16) & 0xFF);
}
int32_t green_of(uint32_t p) {
  return static_cast<int32_t>((p >> 8) & 0xFF);
}
int32_t blue_of(uint32_t p) {
  return static_cast<int32_t>(p & 0xFF);
}
uint32_t pack(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}
void store3(const int32_t out[3], int32_t* r, int32_t* g, int32_t* b) {
  if (r)
    *r = out[0];
  if (g)
    *g = out[1];
  if (b)
    *b = out[2];
}
uint32_t grey(int32_t v) {
  return static_cast<uint32_t>(v & 0xFF) * 0x010101u;
}
}  // namespace

uint32_t CPB_PixelToYCbCr(uint32_t pixel) {
  const int32_t r = red_of(pixel), g = green_of(pixel), b = blue_of(pixel);
  return (pixel & 0xFF000000u) |
         pack(CPB_LumaOf(r, g, b) & 0xFF, CPB_CbOf(r, g, b) & 0xFF, CPB_CrOf(r, g, b) & 0xFF);
}

uint32_t CPB_LumaGrey(uint32_t pixel) {
  return grey(CPB_LumaOf(red_of(pixel), green_of(pixel), blue_of(pixel)));
}

uint32_t CPB_CbGrey(uint32_t pixel) {
  return grey(CPB_CbOf(red_of(pixel), green_of(pixel), blue_of(pixel)));
}

uint32_t CPB_CrGrey(uint32_t pixel) {
  return grey(CPB_CrOf(red_of(pixel), green_of(pixel), blue_of(pixel)));
}

int32_t CPB_RedOfYCbCr(int32_t y, int32_t /*cb*/, int32_t cr) {
  return CPB_Clamp255(static_cast<int32_t>(static_cast<float>(y) + 1.402f * (cr - 128)));
}

int32_t CPB_GreenOfYCbCr(int32_t y, int32_t cb, int32_t cr) {
  return CPB_Clamp255(
      static_cast<int32_t>(static_cast<float>(y) - 0.34433f * (cb - 128) - 0.71414f * (cr - 128)));
}

int32_t CPB_BlueOfYCbCr(int32_t y, int32_t cb, int32_t /*cr*/) {
  return CPB_Clamp255(static_cast<int32_t>(static_cast<float>(y) + 1.772f * (cb - 128)));
}

void CPB_YCbCrToRgb(int32_t y, int32_t cb, int32_t cr, int32_t* r, int32_t* g, int32_t* b) {
  if (r)
    *r = CPB_RedOfYCbCr(y, cb, cr);
  if (g)
    *g = CPB_GreenOfYCbCr(y, cb, cr);
  if (b)
    *b = CPB_BlueOfYCbCr(y, cb, cr);
}

uint32_t CPB_YCbCrToPixel(uint32_t pixel) {
  const int32_t y = red_of(pixel), cb = green_of(pixel), cr = blue_of(pixel);
  return (pixel & 0xFF000000u) |
         pack(CPB_RedOfYCbCr(y, cb, cr), CPB_GreenOfYCbCr(y, cb, cr), CPB_BlueOfYCbCr(y, cb, cr));
}

// ==== HSV ====

void CPB_RgbToHsv(int32_t r, int32_t g, int32_t b, int32_t* hue, int32_t* saturation,
                  int32_t* value) {
  r = CPB_Clamp255(r);
  g = CPB_Clamp255(g);
  b = CPB_Clamp255(b);
  const int32_t* T = CPB_ReciprocalTable();
  const int32_t max = CPB_Max3(r, g, b), min = CPB_Min3(r, g, b), chroma = max - min;
  // Saturation and the hue within a sector both on the scales CPB_HsvToRgb takes: 0..255 and
  // 256 per sector, each quotient rounded.
  int32_t s = max == 0 ? 0 : (chroma * T[max] + 2048) >> 12;
  if (s > 255)
    s = 255;
  int32_t h = -1;
  if (s != 0) {
    auto part = [&](int32_t d) {
      return d >= 0 ? (d * T[chroma] + 2048) >> 12 : -((-d * T[chroma] + 2048) >> 12);
    };
    if (max == r)
      h = part(g - b);
    else if (max == g)
      h = 512 + part(b - r);
    else
      h = 1024 + part(r - g);
    if (h < 0)
      h += 1536;
    if (h >= 1536)
      h -= 1536;
  }
  if (hue)
    *hue = h;
  if (saturation)
    *saturation = s;
  if (value)
    *value = max;
}

void CPB_PixelToHsv(uint32_t pixel, int32_t* hue, int32_t* saturation, int32_t* value) {
  CPB_RgbToHsv(red_of(pixel), green_of(pixel), blue_of(pixel), hue, saturation, value);
}

void CPB_HsvToRgb(int32_t h, int32_t s, int32_t v, int32_t* r, int32_t* g, int32_t* b) {
  int32_t out[3];
  if (h == -1) {
    out[0] = out[1] = out[2] = 255;
  } else {
    if (h == 1536)
      h = 0;
    const int32_t sector = h >> 8;
    if (sector > 6 || sector < 0) {
      out[0] = out[1] = out[2] = v;
    } else {
      const int32_t f = h & 0xFF;
      const int32_t w = (sector & 1) ? f : 256 - f;
      const int32_t sv = (s * v) >> 8;
      const int32_t e = v - ((w * sv) >> 8);
      const int32_t p = v - sv;
      static const int kOrder[7][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0},
                                       {1, 2, 0}, {0, 2, 1}, {0, 1, 2}};
      const int32_t values[3] = {v, e, p};  // which of v, e, p each channel takes
      for (int c = 0; c < 3; ++c)
        out[c] = values[kOrder[sector][c]];
    }
  }
  store3(out, r, g, b);
}

uint32_t CPB_HsvToPixel(int32_t hue, int32_t saturation, int32_t value) {
  CPB_ReciprocalTable();
  int32_t r, g, b;
  CPB_HsvToRgb(hue, saturation, value, &r, &g, &b);
  return 0xFF000000u | pack(r & 0xFF, g & 0xFF, b & 0xFF);
}

// ==== Hue, chroma and sum ====

void CPB_RgbToHcl(int32_t r, int32_t g, int32_t b, int32_t* hue, int32_t* chroma, int32_t* sum) {
  r = CPB_Clamp255(r);
  g = CPB_Clamp255(g);
  b = CPB_Clamp255(b);
  const int32_t* T = CPB_ReciprocalTable();
  int32_t h, max, min;
  if (r >= g) {
    if (g >= b) {
      max = r, min = b;
      h = ((g - b) * T[r - b]) >> 12;
    } else if (r < b) {
      max = b, min = g;
      h = 1024 + (((r - g) * T[b - g]) >> 12);
    } else {
      max = r, min = g;
      h = 1535 - (((b - g) * T[r - g]) >> 12);
    }
  } else if (r >= b) {
    max = g, min = b;
    h = 511 - (((r - b) * T[g - b]) >> 12);
  } else if (g < b) {
    max = b, min = r;
    h = 1023 - (((g - r) * T[b - r]) >> 12);
  } else {
    max = g, min = r;
    h = 512 + (((b - r) * T[g - r]) >> 12);
  }
  if (max == min)
    h = 0;
  if (hue)
    *hue = h;
  if (chroma)
    *chroma = max - min;
  if (sum)
    *sum = max + min;
}

void CPB_PixelToHcl(uint32_t pixel, int32_t* hue, int32_t* chroma, int32_t* sum) {
  CPB_RgbToHcl(red_of(pixel), green_of(pixel), blue_of(pixel), hue, chroma, sum);
}

void CPB_HclToRgb(int32_t h, int32_t c, int32_t l, int32_t* r, int32_t* g, int32_t* b) {
  int32_t out[3] = {0, 0, 0};  // a hue outside the circle gives black
  if (c == 0) {
    out[0] = out[1] = out[2] = l >> 1;
  } else if (h >= 0 && h < 1536) {
    int32_t d = c < l ? c : l;
    if (l + d > 510)
      d = 510 - l < l ? 510 - l : l;
    const int32_t hi = (l + d) >> 1, lo = (l - d) >> 1, L = l * 128;
    switch (h >> 8) {
      case 0:
        out[0] = hi, out[1] = (L + d * (h - 128)) >> 8, out[2] = lo;
        break;
      case 1:
        out[0] = (L + (383 - h) * d) >> 8, out[1] = hi, out[2] = lo;
        break;
      case 2:
        out[0] = lo, out[1] = hi, out[2] = (L + d * (h - 640)) >> 8;
        break;
      case 3:
        out[0] = lo, out[1] = (L + (895 - h) * d) >> 8, out[2] = hi;
        break;
      case 4:
        out[0] = (L + d * (h - 1152)) >> 8, out[1] = lo, out[2] = hi;
        break;
      default:
        out[0] = hi, out[1] = lo, out[2] = (L + (1407 - h) * d) >> 8;
        break;
    }
  }
  store3(out, r, g, b);
}

uint32_t CPB_HclToPixel(int32_t hue, int32_t chroma, int32_t sum) {
  int32_t r, g, b;
  CPB_HclToRgb(hue, chroma, sum, &r, &g, &b);
  return 0xFF000000u | pack(CPB_Clamp255(r), CPB_Clamp255(g), CPB_Clamp255(b));
}

// ==== Channel routines ====

int32_t CPB_Clamp255(int32_t v) {
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

int32_t CPB_Max3(int32_t a, int32_t b, int32_t c) {
  const int32_t m = a > b ? a : b;
  return m > c ? m : c;
}

int32_t CPB_Min3(int32_t a, int32_t b, int32_t c) {
  const int32_t m = a < b ? a : b;
  return m < c ? m : c;
}

int32_t CPB_MaxPlusMin3(int32_t a, int32_t b, int32_t c) {
  return CPB_Max3(a, b, c) + CPB_Min3(a, b, c);
}

uint32_t CPB_AlphaToGrey(uint32_t pixel) {
  return (pixel >> 24) * 0x010101u;
}

uint32_t CPB_TintFromBlue(uint32_t pixel) {
  const int32_t b = blue_of(pixel);
  return pack(b / 2, b / 2, b);
}

uint32_t CPB_TintFromGreen(uint32_t pixel) {
  const int32_t g = green_of(pixel);
  return pack(g >> 1, g, g >> 1);
}

uint32_t CPB_TintFromRed(uint32_t pixel) {
  const int32_t r = red_of(pixel);
  return pack(r, r >> 1, r >> 1);
}

int32_t CPB_HalfRowSkip(const CPB_PixelBuffer& buffer) {
  return buffer.rowSkip / 2;
}

// ==== Random numbers ====

int32_t CPB_Random() {
  return BRandomNext();
}

float CPB_RandomUnit() {
  return static_cast<float>(BRandomNext()) * (1.0f / 32767.0f);
}

void CPB_SeedRandom(uint32_t seed) {
  BRandomSeed(seed);
}
