// Our BMP, GIF and Targa decoders, written from the published formats. Every read is bounds
// checked against the file in memory; sizes are checked before any pixel block is made.

#include "graphics/images/QK_ImageCodecs_p.h"
#include "graphics/images/QK_ImageFormats.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>

#include <cstdio>
#include <cstring>

namespace {

struct Reader {
  const std::vector<uint8_t>& b;
  size_t pos = 0;
  bool ok = true;
  explicit Reader(const std::vector<uint8_t>& bytes) : b(bytes) {}
  bool Has(size_t n) const { return ok && pos <= b.size() && b.size() - pos >= n; }
  uint8_t U8() {
    if (!Has(1)) { ok = false; return 0; }
    return b[pos++];
  }
  uint32_t U16() { uint32_t lo = U8(); return lo | uint32_t(U8()) << 8; }
  uint32_t U32() { uint32_t lo = U16(); return lo | U16() << 16; }
  void Skip(size_t n) {
    if (!Has(n)) ok = false;
    else pos += n;
  }
};

bool start(QK_DecodedSamples* out, int32_t w, int32_t h) {
  // The size is reported even when it is refused, so the loader can say why.
  out->width = w;
  out->height = h;
  if (!QK_ImageSizeFits(w, h)) return false;
  out->rgb.assign(size_t(w) * size_t(h) * 3, 0);
  return true;
}

void put(QK_DecodedSamples* out, int32_t x, int32_t y, const uint8_t rgb[3]) {
  std::memcpy(&out->rgb[(size_t(y) * size_t(out->width) + size_t(x)) * 3], rgb, 3);
}

// ==== BMP ========================================================================================

// Colour of the palette entry (blue, green, red[, 0]); black outside the palette.
void palette_rgb(const std::vector<uint8_t>& pal, int stride, uint32_t index, uint8_t rgb[3]) {
  const size_t at = size_t(index) * size_t(stride);
  if (at + 3 > pal.size()) { rgb[0] = rgb[1] = rgb[2] = 0; return; }
  rgb[0] = pal[at + 2];
  rgb[1] = pal[at + 1];
  rgb[2] = pal[at];
}

}  // namespace

bool QK_ImageSizeFits(int32_t width, int32_t height) {
  return width >= 1 && height >= 1 && width <= 65535 && height <= 65535 &&
         int64_t(width) * height <= (int64_t(1) << 28);
}

bool QK_ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  struct stat st;
  bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= (1 << 30);
  if (ok) {
    bytes->resize(size_t(st.st_size));
    ok = bytes->empty() || std::fread(bytes->data(), 1, bytes->size(), f) == bytes->size();
  }
  std::fclose(f);
  return ok;
}

bool QK_DecodeBmp(const std::vector<uint8_t>& file, QK_DecodedSamples* out) {
  Reader r(file);
  if (r.U8() != 'B' || r.U8() != 'M') return false;
  r.Skip(8);
  const uint32_t dataOffset = r.U32();
  const uint32_t headerSize = r.U32();
  int32_t width = 0, height = 0;
  uint32_t bits = 0, compression = 0, colours = 0;
  int palStride = 4;
  if (headerSize == 12) {
    width = int32_t(r.U16());
    height = int16_t(r.U16());
    r.U16();
    bits = r.U16();
    palStride = 3;
  } else if (headerSize >= 40 && headerSize <= 124) {
    width = int32_t(r.U32());
    height = int32_t(r.U32());
    r.U16();
    bits = r.U16();
    compression = r.U32();
    r.Skip(12);
    colours = r.U32();
    r.Skip(4);
    r.Skip(headerSize - 40);
  } else {
    return false;
  }
  if (!r.ok) return false;
  const bool topDown = height < 0;
  if (topDown) height = height == INT32_MIN ? 0 : -height;
  if (!start(out, width, height)) return false;
  const bool rle = (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
  if (compression != 0 && !rle) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  std::vector<uint8_t> pal;
  if (bits <= 8) {
    uint32_t n = colours ? colours : 1u << bits;
    if (n > 256) n = 256;
    size_t bytes = size_t(n) * size_t(palStride);
    if (!r.Has(bytes)) return false;
    pal.assign(file.begin() + long(r.pos), file.begin() + long(r.pos + bytes));
  }
  if (dataOffset >= file.size()) return false;
  Reader d(file);
  d.pos = dataOffset;
  uint8_t rgb[3];
  auto row_of = [&](int32_t i) { return topDown ? i : height - 1 - i; };
  if (rle) {
    int32_t x = 0, i = 0;
    while (d.ok && i < height) {
      const uint8_t n = d.U8(), v = d.U8();
      if (!d.ok) return false;
      if (n > 0) {
        for (int k = 0; k < n && x < width; ++k, ++x) {
          const uint32_t idx = bits == 8 ? v : (k & 1 ? v & 15 : v >> 4);
          palette_rgb(pal, palStride, idx, rgb);
          put(out, x, row_of(i), rgb);
        }
      } else if (v == 0) {
        x = 0;
        ++i;
      } else if (v == 1) {
        break;
      } else if (v == 2) {
        x += d.U8();
        i += d.U8();
      } else {
        const size_t bytes = bits == 8 ? v : (size_t(v) + 1) / 2;
        if (!d.Has(bytes)) return false;
        for (int k = 0; k < v; ++k, ++x) {
          const uint8_t byte = file[d.pos + size_t(bits == 8 ? k : k / 2)];
          const uint32_t idx = bits == 8 ? byte : (k & 1 ? byte & 15 : byte >> 4);
          if (x < width && i < height) {
            palette_rgb(pal, palStride, idx, rgb);
            put(out, x, row_of(i), rgb);
          }
        }
        d.Skip((bytes + 1) & ~size_t(1));
      }
    }
    return true;
  }
  const size_t rowBytes = ((size_t(width) * bits + 31) / 32) * 4;
  if (!d.Has(rowBytes * size_t(height))) return false;
  for (int32_t i = 0; i < height; ++i) {
    const uint8_t* row = file.data() + d.pos + rowBytes * size_t(i);
    for (int32_t x = 0; x < width; ++x) {
      if (bits >= 24) {
        const uint8_t* p = row + size_t(x) * (bits / 8);
        rgb[0] = p[2];
        rgb[1] = p[1];
        rgb[2] = p[0];
      } else {
        const size_t bit = size_t(x) * bits;
        const uint32_t idx = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        palette_rgb(pal, palStride, idx, rgb);
      }
      put(out, x, row_of(i), rgb);
    }
  }
  return true;
}

// ==== GIF ========================================================================================

bool QK_DecodeGif(const std::vector<uint8_t>& file, QK_DecodedSamples* out) {
  Reader r(file);
  char sig[6];
  for (char& c : sig) c = char(r.U8());
  if (!r.ok || (std::memcmp(sig, "GIF87a", 6) && std::memcmp(sig, "GIF89a", 6))) return false;
  const int32_t screenW = int32_t(r.U16()), screenH = int32_t(r.U16());
  const uint8_t flags = r.U8();
  r.Skip(2);
  std::vector<uint8_t> global;
  if (flags & 0x80) {
    const size_t n = size_t(3) << ((flags & 7) + 1);
    if (!r.Has(n)) return false;
    global.assign(file.begin() + long(r.pos), file.begin() + long(r.pos + n));
    r.pos += n;
  }
  int transparent = -1;
  for (;;) {
    const uint8_t block = r.U8();
    if (!r.ok || block == 0x3B) return false;
    if (block == 0x21) {
      const uint8_t label = r.U8();
      for (uint8_t n = r.U8(); r.ok && n; n = r.U8()) {
        if (label == 0xF9 && n >= 4 && r.Has(4)) {
          if (file[r.pos] & 1) transparent = file[r.pos + 3];
        }
        r.Skip(n);
      }
      continue;
    }
    if (block != 0x2C) return false;
    break;
  }
  const int32_t left = int32_t(r.U16()), top = int32_t(r.U16());
  const int32_t w = int32_t(r.U16()), h = int32_t(r.U16());
  const uint8_t imageFlags = r.U8();
  std::vector<uint8_t> palette = global;
  if (imageFlags & 0x80) {
    const size_t n = size_t(3) << ((imageFlags & 7) + 1);
    if (!r.Has(n)) return false;
    palette.assign(file.begin() + long(r.pos), file.begin() + long(r.pos + n));
    r.pos += n;
  }
  const int minCode = r.U8();
  if (!r.ok || minCode < 2 || minCode > 8 || w < 1 || h < 1) return false;
  const int32_t outW = std::max(screenW, left + w), outH = std::max(screenH, top + h);
  if (!start(out, outW, outH)) return false;
  const uint8_t marker[3] = {0, 0, 1};
  for (int32_t y = 0; y < outH; ++y)
    for (int32_t x = 0; x < outW; ++x) put(out, x, y, marker);

  // Gather the data sub-blocks, then run the LZW decoder over them.
  std::vector<uint8_t> data;
  for (uint8_t n = r.U8(); r.ok && n; n = r.U8()) {
    if (!r.Has(n)) return false;
    data.insert(data.end(), file.begin() + long(r.pos), file.begin() + long(r.pos + n));
    r.pos += n;
  }
  const int clear = 1 << minCode, end = clear + 1;
  uint16_t prefix[4096];
  uint8_t suffix[4096], stack[4097];
  int codeSize = minCode + 1, next = end + 1, old = -1;
  uint8_t first = 0;
  size_t bitPos = 0;
  const size_t pixels = size_t(w) * size_t(h);
  size_t written = 0;
  int32_t pass = 0, row = 0, col = 0;
  static const int32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  const bool interlaced = imageFlags & 0x40;
  auto emit = [&](uint8_t index) {
    if (written >= pixels) return;
    uint8_t rgb[3] = {0, 0, 0};
    if (index == transparent) {
      std::memcpy(rgb, marker, 3);
    } else if (size_t(index) * 3 + 3 <= palette.size()) {
      std::memcpy(rgb, &palette[size_t(index) * 3], 3);
      if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 1) rgb[2] = 2;  // keep the marker unique
    }
    put(out, left + col, top + row, rgb);
    ++written;
    if (++col == w) {
      col = 0;
      if (!interlaced) {
        ++row;
      } else {
        row += kStep[pass];
        while (row >= h && pass < 3) row = kStart[++pass];
      }
    }
  };
  for (int i = 0; i < clear; ++i) {
    prefix[i] = 0;
    suffix[i] = uint8_t(i);
  }
  while (written < pixels && bitPos + size_t(codeSize) <= data.size() * 8) {
    int code = 0;
    for (int b = 0; b < codeSize; ++b, ++bitPos)
      code |= ((data[bitPos / 8] >> (bitPos % 8)) & 1) << b;
    if (code == clear) {
      codeSize = minCode + 1;
      next = end + 1;
      old = -1;
      continue;
    }
    if (code == end) break;
    if (old < 0) {
      if (code >= clear) return false;
      first = uint8_t(code);
      emit(first);
      old = code;
      continue;
    }
    int in = code, sp = 0;
    if (code > next || (code >= next && next >= 4096)) return false;
    if (code == next) {
      stack[sp++] = first;
      code = old;
    }
    while (code >= clear) {
      if (code >= 4096 || sp >= 4096) return false;
      stack[sp++] = suffix[code];
      code = prefix[code];
    }
    first = uint8_t(code);
    stack[sp++] = first;
    while (sp > 0) emit(stack[--sp]);
    if (next < 4096) {
      prefix[next] = uint16_t(old);
      suffix[next] = first;
      ++next;
      if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
    }
    old = in;
  }
  // A stream cut short keeps the pixels decoded so far, as the format's readers do.
  return true;
}

// ==== Targa ======================================================================================

bool QK_DecodeTarga(const std::vector<uint8_t>& file, QK_DecodedSamples* out) {
  Reader r(file);
  const uint8_t idLength = r.U8(), mapType = r.U8(), type = r.U8();
  const uint32_t mapFirst = r.U16(), mapLength = r.U16();
  const uint8_t mapBits = r.U8();
  r.Skip(4);
  const int32_t w = int32_t(r.U16()), h = int32_t(r.U16());
  const uint8_t bits = r.U8(), descriptor = r.U8();
  if (!r.ok) return false;
  const int base = type & 7;
  if ((type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) ||
      mapType > 1 || (base == 1 && (mapType != 1 || bits != 8)))
    return false;
  if (base == 3 && bits != 8) return false;
  if (base == 2 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return false;
  r.Skip(idLength);
  std::vector<uint8_t> map;  // red, green, blue per entry
  if (mapType == 1) {
    const int mapBytes = (mapBits + 7) / 8;
    if (mapBytes < 2 || mapBytes > 4) return false;
    for (uint32_t i = 0; i < mapLength && r.ok; ++i) {
      uint8_t rgb[3];
      if (mapBytes == 2) {
        const uint32_t v = r.U16();
        rgb[0] = uint8_t(((v >> 10) & 31) * 255 / 31);
        rgb[1] = uint8_t(((v >> 5) & 31) * 255 / 31);
        rgb[2] = uint8_t((v & 31) * 255 / 31);
      } else {
        rgb[2] = r.U8();
        rgb[1] = r.U8();
        rgb[0] = r.U8();
        if (mapBytes == 4) r.U8();
      }
      map.insert(map.end(), rgb, rgb + 3);
    }
    if (!r.ok) return false;
  }
  if (!start(out, w, h)) return false;
  const int pixelBytes = (bits + 7) / 8;
  const bool rle = type >= 9;
  const bool topDown = descriptor & 0x20, rightToLeft = descriptor & 0x10;
  uint8_t packet[4] = {};
  int run = 0, raw = 0;
  const size_t total = size_t(w) * size_t(h);
  for (size_t i = 0; i < total; ++i) {
    if (rle && run == 0 && raw == 0) {
      const uint8_t head = r.U8();
      if (head & 0x80) {
        run = (head & 0x7F) + 1;
        for (int k = 0; k < pixelBytes; ++k) packet[k] = r.U8();
      } else {
        raw = (head & 0x7F) + 1;
      }
    }
    if (!rle || raw > 0) {
      for (int k = 0; k < pixelBytes; ++k) packet[k] = r.U8();
      if (raw > 0) --raw;
    } else {
      --run;
    }
    if (!r.ok) return false;
    uint8_t rgb[3];
    if (base == 1) {
      const uint32_t idx = packet[0] >= mapFirst ? packet[0] - mapFirst : 0;
      if (size_t(idx) * 3 + 3 <= map.size()) std::memcpy(rgb, &map[size_t(idx) * 3], 3);
      else rgb[0] = rgb[1] = rgb[2] = 0;
    } else if (base == 3) {
      rgb[0] = rgb[1] = rgb[2] = packet[0];
    } else if (pixelBytes == 2) {
      const uint32_t v = uint32_t(packet[0]) | uint32_t(packet[1]) << 8;
      rgb[0] = uint8_t(((v >> 10) & 31) * 255 / 31);
      rgb[1] = uint8_t(((v >> 5) & 31) * 255 / 31);
      rgb[2] = uint8_t((v & 31) * 255 / 31);
    } else {
      rgb[0] = packet[2];
      rgb[1] = packet[1];
      rgb[2] = packet[0];
    }
    const int32_t x = int32_t(i % size_t(w)), y = int32_t(i / size_t(w));
    put(out, rightToLeft ? w - 1 - x : x, topDown ? y : h - 1 - y, rgb);
  }
  return true;
}
