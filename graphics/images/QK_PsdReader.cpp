#include "graphics/images/QK_PsdReader.h"

#include "graphics/images/QK_BaseImage.h"
#include "graphics/images/QK_ImageCodecs_p.h"
#include "graphics/images/QK_ImageFormats.h"
#include "graphics/pixels/QK_PixelOps.h"

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

gzFile gz(void* f) { return static_cast<gzFile>(f); }

}  // namespace

// ==== Reading primitives =========================================================================

bool QK_PsdReader::Read(void* bytes, size_t n) {
  return n == 0 || (fFile && gzread(gz(fFile), bytes, unsigned(n)) == int(n));
}
bool QK_PsdReader::U8(uint8_t* v) { return Read(v, 1); }
bool QK_PsdReader::U16(uint16_t* v) {
  uint8_t b[2];
  if (!Read(b, 2)) return false;
  *v = uint16_t(b[0] << 8 | b[1]);
  return true;
}
bool QK_PsdReader::U32(uint32_t* v) {
  uint8_t b[4];
  if (!Read(b, 4)) return false;
  *v = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  return true;
}
int64_t QK_PsdReader::Tell() { return fFile ? int64_t(gztell(gz(fFile))) : -1; }
bool QK_PsdReader::Seek(int64_t position) {
  return fFile && position >= 0 && gzseek(gz(fFile), z_off_t(position), SEEK_SET) == position;
}
// Seeking forward over a gzip stream decompresses up to the target, so a skip past the end must
// be noticed: the position is checked by reading the last byte skipped.
bool QK_PsdReader::Skip(int64_t n) {
  if (n < 0) return false;
  if (n == 0) return true;
  uint8_t last;
  return Seek(Tell() + n - 1) && U8(&last);
}
bool QK_PsdReader::Signature(const char* sig) {
  for (int i = 0; i < 4; ++i) {
    uint8_t c;
    if (!U8(&c)) return false;
    if (c != uint8_t(sig[i])) {
      Seek(Tell() - 1);
      return false;
    }
  }
  return true;
}

// ==== Open and close =============================================================================

void QK_PsdReader::Close() {
  if (fFile) gzclose(gz(fFile));
  fFile = nullptr;
  fLayers.clear();
  fLayerCount = 0;
}

int32_t QK_PsdReader::Open(const char* path) {
  Close();
  fColorMode = -1;
  if (!path) return kCannotOpen;
  fPath.assign(path, std::min<size_t>(std::strlen(path), 511));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC, 0600);
  if (fd < 0) return kCannotOpen;
  fFile = gzdopen(fd, "rb");
  if (!fFile) {
    ::close(fd);
    return kCannotOpen;
  }
  uint16_t u16;
  uint32_t u32;
  uint8_t reserved[6];
  if (!Signature("8BPS")) return kNotSupported;
  if (!U16(&u16) || u16 != 1) return kNotSupported;
  fVersion = 1;
  if (!Read(reserved, 6) || !U16(&u16)) return kNotSupported;
  fChannels = int16_t(u16);
  if (!U32(&u32)) return kNotSupported;
  fHeight = int32_t(u32);
  if (!U32(&u32)) return kNotSupported;
  fWidth = int32_t(u32);
  if (!U16(&u16)) return kNotSupported;
  fDepth = int16_t(u16);
  if (!U16(&u16)) return kNotSupported;
  fColorMode = int16_t(u16);
  if (fColorMode != 2 && fColorMode != 3) return kNotSupported;
  // Samples are read one byte each: other depths are refused rather than misread.
  if (fDepth != 8) return kNotSupported;

  if (!U32(&u32)) return kNotSupported;
  fColorDataLength = int32_t(u32);
  if (u32 != 0 && (u32 != 768 || !Skip(768))) return kNotSupported;

  if (!U32(&u32)) return kNotSupported;
  const int64_t resourcesEnd = Tell() + int64_t(u32);
  while (Tell() < resourcesEnd) {
    if (!Signature("8BIM")) return kNotSupported;
    uint8_t nameLength;
    if (!U16(&u16) || !U8(&nameLength) || !Skip(nameLength | 1) || !U32(&u32))
      return kNotSupported;
    if (!Skip((int64_t(u32) + 1) & ~int64_t(1))) return kSeekFailed;
  }
  if (Tell() != resourcesEnd) return kNotSupported;

  if (!U32(&u32)) return kNotSupported;
  const int64_t layersStart = Tell(), layersLength = u32;
  if (layersLength == 0) return kOK;
  if (!U32(&u32)) return kNotSupported;
  fLayerInfoLength = int32_t(u32);
  if (!U16(&u16)) return kNotSupported;
  const int32_t count = std::abs(int32_t(int16_t(u16)));
  for (int32_t i = 0; i < count; ++i) {
    QK_PsdLayerRecord record;
    const int32_t result = ReadLayerRecord(&record);
    if (result != kOK) return result;
    fLayers.push_back(std::move(record));
    fLayerCount = int16_t(fLayers.size());
  }
  for (QK_PsdLayerRecord& layer : fLayers) {
    const int32_t result = SkipChannelData(&layer);
    if (result != kOK) return result;
  }
  if (Tell() != layersStart + layersLength && !Seek(layersStart + layersLength))
    return kSeekFailed;
  return kOK;
}

int32_t QK_PsdReader::ReadLayerRecord(QK_PsdLayerRecord* L) {
  uint32_t v[4];
  uint16_t u16;
  uint32_t u32;
  uint8_t filler;
  for (uint32_t& x : v)
    if (!U32(&x)) return kNotSupported;
  L->top = int32_t(v[0]);
  L->left = int32_t(v[1]);
  L->bottom = int32_t(v[2]);
  L->right = int32_t(v[3]);
  if (!U16(&u16)) return kNotSupported;
  L->channelCount = u16;
  for (uint16_t c = 0; c < L->channelCount; ++c) {
    uint16_t id;
    if (!U16(&id) || !U32(&u32)) return kNotSupported;
    L->channelIds.push_back(int16_t(id) == -1 ? 3 : int16_t(id));
    L->channelLengths.push_back(int32_t(u32));
  }
  if (!Signature("8BIM") || !Read(L->blendMode, 4) || !U8(&L->opacity) || !U8(&L->clipping) ||
      !U8(&L->flags) || !U8(&filler) || !U32(&u32))
    return kNotSupported;
  L->extraLength = int32_t(u32);
  const int64_t extraEnd = Tell() + int64_t(u32);
  if (!U32(&u32)) return kNotSupported;
  L->maskLength = int32_t(u32);
  if (u32 == 20) {
    uint32_t m[4];
    uint16_t pad;
    for (uint32_t& x : m)
      if (!U32(&x)) return kNotSupported;
    L->maskTop = int32_t(m[0]);
    L->maskLeft = int32_t(m[1]);
    L->maskBottom = int32_t(m[2]);
    L->maskRight = int32_t(m[3]);
    if (!U8(&L->maskDefaultColor) || !U8(&L->maskFlags) || !U16(&pad)) return kNotSupported;
  } else if (u32 != 0) {
    return kNotSupported;
  }
  if (!U32(&u32)) return kNotSupported;
  L->blendingRangesLength = int32_t(u32);
  if (!Skip(u32)) return kNotSupported;
  uint8_t nameLength;
  char name[256];
  if (!U8(&nameLength) || !Read(name, size_t(nameLength | 3))) return kNotSupported;
  L->name.assign(name, nameLength);
  while (Tell() < extraEnd) {
    if (!Signature("8BIM")) break;
    char key[4];
    if (!Read(key, 4) || !U32(&u32)) return kNotSupported;
    const int64_t blockEnd = Tell() + int64_t(u32);
    if (!std::memcmp(key, "luni", 4)) {
      uint32_t units;
      if (!U32(&units)) return kNotSupported;
      units = std::min<uint32_t>(units, (u32 - std::min<uint32_t>(u32, 4)) / 2);
      std::wstring text;
      for (uint32_t i = 0; i < units; ++i) {
        if (!U16(&u16)) return kNotSupported;
        text.push_back(wchar_t(u16));
      }
      std::mbstate_t state{};
      char out[MB_LEN_MAX];
      for (wchar_t c : text) {
        const size_t n = std::wcrtomb(out, c, &state);
        if (n == size_t(-1) || L->unicodeName.size() + n > 2046) break;
        L->unicodeName.append(out, n);
      }
    } else if (!std::memcmp(key, "lsct", 4) && u32 > 3) {
      if (!U32(&u32)) return kNotSupported;
      L->sectionType = int32_t(u32);
    } else if (!std::memcmp(key, "lyid", 4)) {
      if (!U32(&u32)) return kNotSupported;
      L->layerId = int32_t(u32);
    }
    if (Tell() != blockEnd && !Seek(blockEnd)) return kSeekFailed;
  }
  if (Tell() != extraEnd && !Seek(extraEnd)) return kSeekFailed;
  return kOK;
}

int32_t QK_PsdReader::SkipChannelData(QK_PsdLayerRecord* L) {
  L->channelDataStart = Tell();
  const int64_t rows = int64_t(L->bottom) - L->top;
  const int64_t cols = int64_t(L->right) - L->left;
  for (uint16_t c = 0; c < L->channelCount; ++c) {
    uint16_t compression;
    if (!U16(&compression)) return kNotSupported;
    L->compression = int16_t(compression);
    if (compression == 1) {
      int64_t sum = 0;
      for (int64_t y = 0; y < rows; ++y) {
        uint16_t n;
        if (!U16(&n)) return kNotSupported;
        sum += n;
      }
      if (!Skip(sum)) return kNotSupported;
    } else if (compression == 0) {
      if (rows > 0 && cols > 0 && !Skip(rows * cols)) return kNotSupported;
    } else {
      // Zip data: skipped by its stated length, so the later layers stay readable.
      if (!Skip(std::max<int64_t>(0, int64_t(L->channelLengths[c]) - 2))) return kNotSupported;
    }
  }
  return kOK;
}

// ==== Layer pixels ===============================================================================

int32_t QK_PsdReader::ReadLayerPixels(int32_t index, uint8_t* dest, int32_t rowBytes) {
  if (index < 0 || index >= int32_t(fLayers.size())) return kBadLayer;
  const QK_PsdLayerRecord& L = fLayers[size_t(index)];
  if (!Seek(L.channelDataStart)) return kSeekFailed;
  const int64_t rows64 = int64_t(L.bottom) - L.top, cols64 = int64_t(L.right) - L.left;
  if (rows64 <= 0 || cols64 <= 0) return kNotSupported;
  if (L.channelCount > 4) return kNotSupported;
  if (!QK_ImageSizeFits(int32_t(std::min<int64_t>(cols64, INT32_MAX)),
                        int32_t(std::min<int64_t>(rows64, INT32_MAX))))
    return kNotSupported;
  const int32_t rows = int32_t(rows64), cols = int32_t(cols64);
  if (L.channelCount < 4)
    for (int32_t y = 0; y < rows; ++y) {
      uint8_t* p = dest + int64_t(y) * rowBytes;
      for (int32_t x = 0; x < cols; ++x) {
        p[4 * x] = p[4 * x + 1] = p[4 * x + 2] = 0;
        p[4 * x + 3] = 0xFF;
      }
    }
  std::vector<uint8_t> row;
  std::vector<uint16_t> counts;
  for (uint16_t c = 0; c < L.channelCount; ++c) {
    const int16_t id = L.channelIds[c];
    const int byte = id == 0 ? 2 : id == 1 ? 1 : id == 3 ? 3 : 0;
    uint16_t compression;
    if (!U16(&compression)) return kNotSupported;
    if (compression == 1) {
      try {
        counts.resize(size_t(rows));
      } catch (const std::bad_alloc&) {
        return kOutOfMemory;
      }
      for (uint16_t& n : counts)
        if (!U16(&n)) return kNotSupported;
      for (int32_t y = 0; y < rows; ++y) {
        row.resize(counts[size_t(y)]);
        if (!Read(row.data(), row.size())) return kNotSupported;
        uint8_t* p = dest + int64_t(y) * rowBytes + byte;
        int32_t x = 0;
        for (size_t i = 0; i < row.size() && x < cols;) {
          const int8_t h = int8_t(row[i++]);
          if (h >= 0) {
            for (int k = 0; k <= h && i < row.size(); ++k, ++i)
              if (x < cols) p[4 * x++] = row[i];
          } else if (h != -128) {
            if (i >= row.size()) break;
            const uint8_t v = row[i++];
            for (int k = 0; k < 1 - h && x < cols; ++k) p[4 * x++] = v;
          }
        }
      }
    } else if (compression == 0) {
      row.resize(size_t(cols));
      for (int32_t y = 0; y < rows; ++y) {
        if (!Read(row.data(), row.size())) return kNotSupported;
        uint8_t* p = dest + int64_t(y) * rowBytes + byte;
        for (int32_t x = 0; x < cols; ++x) p[4 * x] = row[size_t(x)];
      }
    } else {
      return kNotSupported;
    }
  }
  return kOK;
}

// ==== Holder functions ===========================================================================

void QK_NewPsdReader(QK_PsdReader** holder) { *holder = new (std::nothrow) QK_PsdReader(); }

void QK_DeletePsdReader(QK_PsdReader** holder) {
  delete *holder;
  *holder = nullptr;
}

int32_t QK_OpenPsdFile(QK_PsdReader** holder, const char* path) {
  QK_PsdReader* r = *holder;
  if (!r) return -5;
  r->Close();
  if (r->Open(path) == QK_PsdReader::kOK) return 0;
  switch (r->fColorMode) {
    case 4: return -20;
    case 0: return -21;
    case 1: return -22;
    case 7: return -23;
    case 8: return -24;
    case 9: return -25;
    default: break;
  }
  if ((r->fColorMode == 2 || r->fColorMode == 3) && r->fDepth != 8) return kQK_PsdDepthNotSupported;
  return -5;
}

QK_Rect QK_PsdBounds(QK_PsdReader** holder) {
  return *holder ? QK_Rect(0, 0, (*holder)->fWidth, (*holder)->fHeight) : QK_Rect(0, 0, 0, 0);
}

int32_t QK_PsdLayerId(QK_PsdReader** holder, int32_t layer) {
  const QK_PsdReader* r = *holder;
  if (!r || layer < 0 || layer >= int32_t(r->fLayers.size())) return -2;
  const int32_t id = r->fLayers[size_t(layer)].layerId;
  return id < 0 ? -2 : id;
}

QK_Rect QK_PsdLayerRect(QK_PsdReader** holder, int32_t layer) {
  const QK_PsdReader* r = *holder;
  if (!r || layer < 0 || layer >= int32_t(r->fLayers.size())) return QK_Rect(0, 0, 0, 0);
  const QK_PsdLayerRecord& L = r->fLayers[size_t(layer)];
  return QK_Rect(L.left, L.top, L.right, L.bottom);
}

int32_t QK_LoadPsdLayer(QK_PsdReader** holder, int32_t layer, QK_BaseImage* image,
                        int32_t layerId) {
  QK_PsdReader* r = *holder;
  if (!r) return kQK_PsdNoSuchLayer;
  const int32_t count = int32_t(r->fLayers.size());
  if (layerId >= -1) {
    layer = -1;
    for (int32_t i = 0; i < count && layer < 0; ++i)
      if (r->fLayers[size_t(i)].layerId == layerId) layer = i;
  }
  if (layer < 0 || layer >= count) return kQK_PsdNoSuchLayer;
  const QK_PsdLayerRecord& L = r->fLayers[size_t(layer)];
  const int64_t w = int64_t(L.right) - L.left, h = int64_t(L.bottom) - L.top;
  if (w <= 0 || h <= 0) return -2;
  if (w > INT32_MAX || h > INT32_MAX || image->Allocate(int32_t(w), int32_t(h), 32) != 0)
    return -5;
  const QK_PixelBuffer& b = image->PixelBuffer();
  if (r->ReadLayerPixels(layer, b.data, b.rowBytes) != QK_PsdReader::kOK) return -5;
  const int32_t s = L.opacity * 256 / 255;
  if (s < 255) QK_Pixels::RemapAlpha(b, 0, 255, s);
  return 0;
}
