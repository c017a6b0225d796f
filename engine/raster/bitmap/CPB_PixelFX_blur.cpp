// Blur and half-size reduction of CPB_PixelFX.
#include <algorithm>
#include <cstring>

#include "engine/raster/bitmap/CPB_PixelFX.h"

namespace {

// Blurs larger than this radius are refused: their work line would be unbounded.
constexpr float kMaxBlurRadius = 4096.0f;

// One 64-bit element: lanes red, alpha (first word) and blue, green (second word), value × 256.
struct Lanes {
  uint16_t v[4];
};

template <typename E, int N>
void blur_line(E* e, int32_t n, int32_t r) {
  if (n <= 0) return;
  auto lane = [](const E& x, int k) -> uint32_t {
    if constexpr (N == 1) return x; else return x.v[k];
  };
  auto set = [](E& x, int k, uint32_t value) {
    if constexpr (N == 1) x = static_cast<E>(value); else x.v[k] = static_cast<uint16_t>(value);
  };
  int32_t a = std::max<int32_t>(r, 1);
  for (;;) {
    const E first = e[0], last = e[n - 1];
    for (int32_t j = 0; j < a && j < n; ++j) {
      E prev = first;
      for (int32_t k = j; k < n; k += a) {
        const E cur = e[k];
        const E& next = k + a < n ? e[k + a] : last;
        for (int c = 0; c < N; ++c)
          set(e[k], c, (lane(prev, c) + 2 * lane(cur, c) + lane(next, c)) >> 2);
        prev = cur;
      }
    }
    if (a == 1) break;
    a = (a + 1) >> 1;
  }
}

}  // namespace

void CPB_BlurLine64(uint64_t* e, int32_t n, int32_t r) {
  static_assert(sizeof(Lanes) == sizeof(uint64_t), "four 16-bit lanes");
  blur_line<Lanes, 4>(reinterpret_cast<Lanes*>(e), n, r);
}

void CPB_BlurLine16(uint16_t* e, int32_t n, int32_t r) { blur_line<uint16_t, 1>(e, n, r); }

bool CPB_PixelFX::AllocBlurWork(CPB_BlurWork* work, float x, int32_t width, int32_t height) {
  if (!work) return false;
  std::memset(work, 0, sizeof *work);
  if (!(x <= kMaxBlurRadius) || width < 0 || height < 0) return false;
  work->radius = static_cast<int32_t>(x + 0.9999f);
  const int64_t bytes =
      (int64_t(std::max(width, height)) + static_cast<int64_t>(2 * work->radius + 1)) * 8;
  if (bytes > INT32_MAX) return false;
  work->bytes = static_cast<int32_t>(bytes);
  work->memory = CPB_MemAlloc(static_cast<size_t>(bytes), false);
  if (!work->memory) return false;
  work->allocated = 1;
  return true;
}

void CPB_PixelFX::SetBlurPasses(CPB_BlurWork* work, float x, bool horizontal, bool vertical) {
  work->horizontal = horizontal ? 1 : 0;
  work->vertical = vertical ? 1 : 0;
  const int32_t r = std::min(static_cast<int32_t>(x + 0.99999f), work->radius);
  work->passRadius = work->passRadius2 = static_cast<uint32_t>(std::max(r, 0));
}

void CPB_PixelFX::FreeBlurWork(CPB_BlurWork* work) {
  work->allocated = 0;
  if (work->memory) CPB_MemFree(work->memory);
  work->memory = nullptr;
}

bool CPB_PixelFX::Blur32(const CPB_PixelBuffer* target, const CPB_Rect* rect, float x,
                         CPB_BlurWork* work) {
  return BlurPasses(target, rect, x, work, false);
}

bool CPB_PixelFX::Blur8(const CPB_PixelBuffer* target, const CPB_Rect* rect, float x,
                        CPB_BlurWork* work) {
  return BlurPasses(target, rect, x, work, true);
}

bool CPB_PixelFX::BlurPasses(const CPB_PixelBuffer* target, const CPB_Rect* rect, float x,
                             CPB_BlurWork* work, bool eightBit) {
  if (!target || !target->valid || target->depth != (eightBit ? 8 : 32)) return false;
  if (!(x > 0)) return true;
  if (x > kMaxBlurRadius) return false;
  CPB_Rect r;
  const CPB_Rect bounds{0, 0, target->width, target->height};
  if (rect) {
    if (!rect->Intersect(bounds, &r)) return false;
  } else {
    r = bounds;
  }
  CPB_BlurWork own{};
  CPB_BlurWork* use = work;
  if (!use) {
    if (!AllocBlurWork(&own, x, target->width, target->height)) return false;
    SetBlurPasses(&own, x, true, true);
    use = &own;
  } else {
    SetBlurPasses(use, x, use->horizontal != 0, use->vertical != 0);
  }
  const int32_t radius = static_cast<int32_t>(use->passRadius2);
  // A caller's record must hold the longest line with its margins.
  const int64_t need = (int64_t(std::max(r.Width(), r.Height())) + 2 * radius + 1) * 8;
  if (!use->memory || use->bytes < need) {
    if (use == &own) FreeBlurWork(&own);
    return false;
  }
  const bool wrap = !eightBit && wrapEdges;
  auto run = [&](int32_t n, auto* line, auto get, auto put) {
    for (int32_t i = 0; i < n; ++i) line[radius + i] = get(i);
    for (int32_t j = 1; j <= radius; ++j) {
      if (wrap) {
        const int32_t left = ((n - 1 - j) % n + n) % n, right = j % n;
        line[radius - j] = line[radius + left];
        line[radius + n - 1 + j] = line[radius + right];
      } else {
        line[radius - j] = line[radius];
        line[radius + n - 1 + j] = line[radius + n - 1];
      }
    }
    if constexpr (sizeof(line[0]) == 8)
      CPB_BlurLine64(line, n + 2 * radius, radius);
    else
      CPB_BlurLine16(line, n + 2 * radius, radius);
    for (int32_t i = 0; i < n; ++i) put(i, line[radius + i]);
  };
  auto unpack = [](uint32_t p) -> uint64_t {
    const uint64_t b = p & 255, g = (p >> 8) & 255, red = (p >> 16) & 255, a = p >> 24;
    return (red << 8) | (a << 24) | (b << 40) | (g << 56);
  };
  auto pack = [](uint64_t e) -> uint32_t {
    return static_cast<uint32_t>(((e >> 40) & 255) | (((e >> 56) & 255) << 8) |
                                 (((e >> 8) & 255) << 16) | (((e >> 24) & 255) << 24));
  };
  const int32_t w = r.Width(), h = r.Height();
  if (eightBit) {
    auto* line = static_cast<uint16_t*>(use->memory);
    const int32_t step = static_cast<int32_t>(target->pixelBits / 8);
    auto at = [&](int32_t px, int32_t py) { return target->Row(py) + intptr_t(px) * step; };
    if (use->horizontal)
      for (int32_t y = r.top; y < r.bottom; ++y)
        run(w, line, [&](int32_t i) { return static_cast<uint16_t>(*at(r.left + i, y) << 8); },
            [&](int32_t i, uint16_t v) { *at(r.left + i, y) = static_cast<uint8_t>(v >> 8); });
    if (use->vertical)
      for (int32_t xx = r.left; xx < r.right; ++xx)
        run(h, line, [&](int32_t i) { return static_cast<uint16_t>(*at(xx, r.top + i) << 8); },
            [&](int32_t i, uint16_t v) { *at(xx, r.top + i) = static_cast<uint8_t>(v >> 8); });
  } else {
    auto* line = static_cast<uint64_t*>(use->memory);
    auto at = [&](int32_t px, int32_t py) {
      return reinterpret_cast<uint32_t*>(target->PixelAt(px, py));
    };
    if (use->horizontal)
      for (int32_t y = r.top; y < r.bottom; ++y)
        run(w, line, [&](int32_t i) { return unpack(*at(r.left + i, y)); },
            [&](int32_t i, uint64_t v) { *at(r.left + i, y) = pack(v); });
    if (use->vertical)
      for (int32_t xx = r.left; xx < r.right; ++xx)
        run(h, line, [&](int32_t i) { return unpack(*at(xx, r.top + i)); },
            [&](int32_t i, uint64_t v) { *at(xx, r.top + i) = pack(v); });
  }
  if (use == &own) FreeBlurWork(&own);
  return true;
}

bool CPB_HalveInto(const CPB_PixelBuffer& source, const CPB_PixelBuffer& target) {
  if (!source.valid || !target.valid || source.width <= 1 || source.height <= 1 ||
      target.depth != source.depth)
    return false;
  const int32_t rows = std::min(target.height, source.height / 2);
  const int32_t cols = std::min(target.width, source.width / 2);
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* a = source.Row(2 * y);
    const uint8_t* b = source.Row(2 * y + 1);
    uint8_t* d = target.Row(y);
    switch (source.depth) {
      case 8:
        for (int32_t x = 0; x < cols; ++x)
          d[x] = static_cast<uint8_t>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1]) >> 2);
        break;
      case 16:
        for (int32_t x = 0; x < cols; ++x) {
          uint16_t p[4], out = 0;
          std::memcpy(&p[0], a + 4 * x, 4);
          std::memcpy(&p[2], b + 4 * x, 4);
          for (const uint16_t mask : {0x001F, 0x03E0, 0x7C00, 0x8000}) {
            uint32_t sum = 0;
            const int shift = __builtin_ctz(mask);
            for (const uint16_t v : p) sum += (v & mask) >> shift;
            out = static_cast<uint16_t>(out | (((sum >> 2) << shift) & mask));
          }
          std::memcpy(d + 2 * x, &out, 2);
        }
        break;
      case 32:
        for (int32_t x = 0; x < cols; ++x) {
          uint32_t p[4], out = 0;
          std::memcpy(&p[0], a + 8 * x, 8);
          std::memcpy(&p[2], b + 8 * x, 8);
          for (int k = 0; k < 32; k += 8)
            out |= ((((p[0] >> k) & 255) + ((p[1] >> k) & 255) + ((p[2] >> k) & 255) +
                     ((p[3] >> k) & 255)) >> 2) << k;
          std::memcpy(d + 4 * x, &out, 4);
        }
        break;
      default:
        return false;
    }
  }
  return true;
}
