#include "engine/raster/CPB_Offscreen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <new>
#include <vector>

#include <cstdio>
#include "base/CPB_File.h"
#include "engine/raster/platform/CPB_Windows.h"

// ==== CPB_Offscreen ====

namespace {

std::atomic<int32_t> gLiveCount{0};
std::atomic<bool> gGdiPlusNoted{false};

// Images above this many bytes are refused, whatever the budget says.
constexpr int64_t kMaxImageBytes = int64_t(1) << 31;

struct DibResource {
  const void* module;
  int32_t id;
  const uint8_t* file;
  size_t bytes;
};
std::vector<DibResource>& dib_resources() {
  static std::vector<DibResource> table;
  return table;
}

int32_t palette_entries(const CPB_BitmapInfoHeader& h) {
  if (h.biClrUsed) return static_cast<int32_t>(h.biClrUsed);
  return h.biBitCount < 9 ? 1 << h.biBitCount : 0;
}

}  // namespace

bool CPB_AddDibResource(const void* module, int32_t id, const void* file, size_t bytes) {
  if (!file || bytes == 0) return false;
  dib_resources().push_back({module, id, static_cast<const uint8_t*>(file), bytes});
  return true;
}

void CPB_ClearDibResources() { dib_resources().clear(); }

void CPB_AnchorRect(CPB_Rect* rect, const CPB_Point* point, int32_t anchor) {
  if (!rect || !point) return;
  const int32_t w = rect->Width(), h = rect->Height();
  if (anchor >= 0 && anchor <= 8) {
    const int32_t column = anchor % 3, row = anchor / 3;
    rect->left = column == 0 ? point->x : column == 1 ? point->x - (w >> 1) : point->x - w;
    rect->top = row == 0 ? point->y : row == 1 ? point->y - (h >> 1) : point->y - h;
  }
  rect->right = rect->left + w;
  rect->bottom = rect->top + h;
}

void* CPB_Offscreen::operator new(size_t bytes) {
  void* block = CPB_MemAlloc(bytes, true);
  if (!block) throw std::bad_alloc();
  return block;
}

void CPB_Offscreen::operator delete(void* block) { CPB_MemFree(block); }

CPB_Offscreen::CPB_Offscreen(int32_t width, int32_t height, int32_t depth, bool topDown,
                             bool useSection) {
  Create(width, height, depth, topDown, useSection);
}

CPB_Offscreen::CPB_Offscreen(const CPB_Offscreen& source) { CreateCopy(source); }

CPB_Offscreen::~CPB_Offscreen() { Free(); }

int32_t CPB_Offscreen::LiveCount() { return gLiveCount.load(); }

void CPB_Offscreen::SetUseGdiPlus(bool on) {
  if (on && !gGdiPlusNoted.exchange(true))
    std::fprintf(stderr, "GDI+ is not available here; bitmaps keep drawing through GDI\n");
}

// Every creation attempt counts; a failed one takes its count back in Free, so that the count
// is that of live bitmaps.
void CPB_Offscreen::BeginCreate() {
  ++gLiveCount;
  fCounted = true;
  fDrawMode = 0;
  fFormat = 0;
  fHeader = nullptr;
  fPalette = nullptr;
  fDCLocks = 0;
  fDC = SoftDC{};
}

void CPB_Offscreen::Free() {
  if (fCounted) --gLiveCount;
  fCounted = false;
  if (fSection) {
    CPB_MemAddUsage(-fSectionBytes);
    std::free(fSection);
  }
  fSection = nullptr;
  fSectionBytes = 0;
  CPB_MemFree(fBlock);
  fBlock = nullptr;
  fHeader = nullptr;
  fPalette = nullptr;
  fData = nullptr;
  fDCLocks = 0;
  fDC = SoftDC{};
  fDesc.Clear();
  fWidth = fHeight = fDepth = fRowBytes = fRowPad = 0;
  fValid = 0;
}

bool CPB_Offscreen::Allocate(int32_t width, int32_t height, int32_t depth, bool topDown,
                             bool useSection) {
  if (depth == 0) depth = CPB_GetScreenDepth();
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
    return false;
  if (width <= 0 || height <= 0) return false;
  const int64_t rowBytes = ((static_cast<int64_t>(width) * depth + 31) >> 5) << 2;
  const int64_t image = rowBytes * height;
  if (image > kMaxImageBytes) return false;
  const int32_t entries = depth <= 8 ? 1 << depth : 0;
  const int64_t headerBytes = 40 + (depth == 16 ? 12 : 4 * entries);
  if (useSection) {
    CPB_MemCheckBudget(image);
    fSection = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(image), 1));
    if (!fSection) return false;
    fSectionBytes = image;
    CPB_MemAddUsage(image);
  }
  fBlock = static_cast<uint8_t*>(
      CPB_MemAlloc(static_cast<size_t>(headerBytes + (useSection ? 0 : image)), true));
  if (!fBlock) return false;
  fHeader = reinterpret_cast<CPB_BitmapInfoHeader*>(fBlock);
  fHeader->biSize = 40;
  fHeader->biWidth = width;
  fHeader->biHeight = topDown ? -height : height;
  fHeader->biPlanes = 1;
  fHeader->biBitCount = static_cast<uint16_t>(depth);
  fHeader->biCompression = kCPB_BI_RGB;
  fHeader->biSizeImage = static_cast<uint32_t>(image);
  fHeader->biClrUsed = static_cast<uint32_t>(entries);
  fPalette = reinterpret_cast<uint32_t*>(fBlock + 40);
  for (int32_t i = 0; i < entries; ++i) {
    const uint32_t g = static_cast<uint32_t>(entries - 1 - i) & 0xFF;
    fPalette[i] = g | (g << 8) | (g << 16);
  }
  if (depth == 1 && useSection) {
    fPalette[0] = 0;
    fPalette[1] = 0x00FFFFFF;
  }
  fData = useSection ? fSection : fBlock + headerBytes;
  return true;
}

void CPB_Offscreen::RefreshBuffer() {
  fWidth = fHeader->biWidth;
  fHeight = GetHeight();
  fDepth = fHeader->biBitCount;
  fRowBytes = GetRowBytes();
  fRowPad = GetRowPad();
  fBytesPerPixel = fDepth >> 3;
  fTopDown = fHeader->biHeight <= 0;
  fDesc.Init(fData, fRowBytes, fWidth, fHeight, fDepth, static_cast<uint32_t>(fDepth),
             fBytesPerPixel, fTopDown, fFormat);
  fDC.pixels = fDesc;
}

bool CPB_Offscreen::Create(int32_t width, int32_t height, int32_t depth, bool topDown,
                           bool useSection) {
  Free();
  BeginCreate();
  if (width == 0) width = 1;
  if (height == 0) height = 1;
  if (!Allocate(width, height, depth, topDown, useSection)) {
    Free();
    return false;
  }
  RefreshBuffer();
  fValid = 1;
  return true;
}

bool CPB_Offscreen::CreateFromDC(SoftDC*, const CPB_Rect* rect, int32_t, bool, bool) {
  if (!rect) return false;
  Free();
  return true;  // no screen to capture: fValid stays 0
}

bool CPB_Offscreen::CreateFromWindow(void*, const CPB_Rect* rect, int32_t, bool, bool, bool) {
  if (!rect) return false;
  Free();
  return false;  // no window gives a device context
}

bool CPB_Offscreen::CreateCopy(const CPB_Offscreen& source) {
  if (!source.fValid || &source == this) return false;
  Free();
  BeginCreate();
  if (!Allocate(source.fWidth, source.fHeight, source.fDepth, source.IsTopDown(),
                source.HasSection())) {
    Free();
    return false;
  }
  RefreshBuffer();
  fValid = 1;
  if (!source.CopyTo(this)) {
    Free();
    return false;
  }
  return true;
}

bool CPB_Offscreen::CreateFromResource(const void* module, int32_t id, int32_t depth,
                                       int32_t topDown, bool useSection, bool fileImage,
                                       CPB_DibLoader loader, CPB_DibRelease release) {
  Free();
  BeginCreate();
  if (loader && release) {
    const CPB_BitmapInfoHeader* header = nullptr;
    const void* bits = nullptr;
    size_t bytes = 0;
    const bool ok = loader(id, &header, &bits, &bytes) == 0 &&
                    LoadDib(header, bits, bytes, depth, topDown, useSection, true);
    release();
    if (ok)
      fValid = 1;
    else
      Free();
    return ok;
  }
  for (const DibResource& r : dib_resources()) {
    if (r.module != module || (r.id & 0xFFFF) != (id & 0xFFFF)) continue;
    const uint8_t* data = r.file;
    size_t bytes = r.bytes;
    if (fileImage) {
      if (bytes < 14 + 40 || data[0] != 'B' || data[1] != 'M') break;
      data += 14;
      bytes -= 14;
    }
    if (!LoadDib(reinterpret_cast<const CPB_BitmapInfoHeader*>(data), nullptr, bytes, depth,
                 topDown, useSection, true))
      return false;
    fValid = 1;
    return true;
  }
  Free();
  return false;
}

bool CPB_Offscreen::CreateFromPackedDib(const void* dib, size_t bytes, int32_t depth,
                                        int32_t topDown, bool useSection) {
  Free();
  BeginCreate();
  if (!LoadDib(static_cast<const CPB_BitmapInfoHeader*>(dib), nullptr, bytes, depth, topDown,
               useSection, false))
    return false;
  fValid = 1;
  return true;
}

// Reads the DIB at header (bytes readable from it on; rows at bits, or after the colour table
// when bits is null). Every size is checked against the bytes before a row is read.
bool CPB_Offscreen::LoadDib(const CPB_BitmapInfoHeader* headerIn, const void* bits,
                            size_t bytes, int32_t depth, int32_t topDown, bool useSection,
                            bool checkFormat) {
  if (!headerIn || (bytes < 40 && !bits)) {
    Free();
    return false;
  }
  CPB_BitmapInfoHeader h;
  std::memcpy(&h, headerIn, sizeof h);
  const bool refused =
      h.biSize < 40 || (!bits && h.biSize > bytes) || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == INT32_MIN ||
      (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 16 &&
       h.biBitCount != 24 && h.biBitCount != 32) ||
      (h.biBitCount <= 8 && h.biClrUsed > (1u << h.biBitCount)) ||
      // Packed DIBs skip the plane and compression check by design, but only plain rows can
      // be read safely, so they are held to it too.
      h.biPlanes != 1 || h.biCompression != kCPB_BI_RGB;
  (void)checkFormat;
  if (refused) {
    Free();
    return false;
  }
  const int32_t width = h.biWidth;
  const int32_t height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const bool dibTopDown = h.biHeight < 0;
  const int64_t srcRow = ((static_cast<int64_t>(width) * h.biBitCount + 31) >> 5) << 2;
  const int64_t image = srcRow * height;
  const uint8_t* rows = static_cast<const uint8_t*>(bits);
  if (!rows) {
    const int64_t offset = int64_t(h.biSize) + 4 * int64_t(palette_entries(h));
    if (offset > static_cast<int64_t>(bytes) ||
        image > static_cast<int64_t>(bytes) - offset) {
      Free();
      return false;
    }
    rows = reinterpret_cast<const uint8_t*>(headerIn) + offset;
  } else if (image > static_cast<int64_t>(bytes)) {
    // Rows handed out apart from the header: bytes counts what can be read at them.
    Free();
    return false;
  }
  const int32_t targetDepth = depth == -1 ? h.biBitCount : depth;
  const bool targetTopDown = topDown == -1 ? dibTopDown : topDown != 0;
  const bool convert = targetDepth != h.biBitCount;
  if (convert && !((targetDepth == 32 && h.biBitCount == 24) ||
                   (targetDepth == 24 && h.biBitCount == 32))) {
    Free();
    return false;
  }
  if (!Allocate(width, height, targetDepth, targetTopDown, useSection)) {
    Free();
    return false;
  }
  RefreshBuffer();
  if (!convert) {
    std::memcpy(fData, rows, static_cast<size_t>(image));
  } else {
    if (targetDepth == 32) std::memset(fData, 0xFF, static_cast<size_t>(fRowBytes) * height);
    const int32_t step = h.biBitCount / 8;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* s = rows + srcRow * y;
      uint8_t* d = fData + static_cast<int64_t>(fRowBytes) * y;
      for (int32_t x = 0; x < width; ++x, s += step, d += fBytesPerPixel)
        std::memcpy(d, s, 3);
    }
  }
  if (targetTopDown != dibTopDown && !fDesc.FlipRows()) {
    Free();
    return false;
  }
  return true;
}

SoftDC* CPB_Offscreen::LockDC() {
  if (fDCLocks > 0) {
    ++fDCLocks;
    return &fDC;
  }
  if (!fValid || !fSection) return nullptr;
  fDC.pixels = fDesc;
  fDCLocks = 1;
  return &fDC;
}

bool CPB_Offscreen::UnlockDC() {
  if (fDCLocks <= 0) return false;
  --fDCLocks;
  return true;
}

bool CPB_Offscreen::Draw(SoftDC* dc, const CPB_Rect* destination, const CPB_Rect* source) const {
  if (!fValid || !dc) return false;
  const CPB_Rect whole{0, 0, fWidth, fHeight};
  const CPB_Rect to = destination ? *destination : whole;
  const CPB_Rect from = source ? *source : whole;
  const int32_t w = to.Width(), h = to.Height(), sw = from.Width(), sh = from.Height();
  if (w == 0 || h == 0 || sw == 0 || sh == 0) return true;
  if (fDrawMode != 0) return false;
  const int32_t savedMode = dc->stretchMode;
  dc->stretchMode = kCPB_ColorOnColor;
  bool ok;
  if (fSection) {
    ok = CPB_StretchBlt(dc, to.left, to.top, w, h, &fDC, from.left, from.top, sw, sh);
  } else {
    const int32_t sy = fTopDown ? from.top : fHeight - sh - from.top;
    ok = CPB_StretchDIBits(dc, to.left, to.top, w, h, from.left, sy, sw, sh, fData, fHeader) !=
         kCPB_GdiError;
  }
  dc->stretchMode = savedMode;
  return ok;
}

bool CPB_Offscreen::DrawToRect(SoftDC* dc, const CPB_Rect* destination) const {
  return Draw(dc, destination, nullptr);
}

bool CPB_Offscreen::DrawWhole(SoftDC* dc) const {
  const CPB_Rect whole{0, 0, fWidth, fHeight};
  return Draw(dc, &whole, &whole);
}

bool CPB_Offscreen::DrawAnchored(SoftDC* dc, const CPB_Point* point, int32_t anchor) const {
  if (!point) return false;
  CPB_Rect at{0, 0, fWidth, fHeight};
  CPB_AnchorRect(&at, point, anchor);
  return Draw(dc, &at, nullptr);
}

bool CPB_Offscreen::CopyTo(CPB_Offscreen* target) const {
  const CPB_Rect whole{0, 0, fWidth, fHeight};
  return CopyRectTo(target, &whole, &whole);
}

bool CPB_Offscreen::CopyRectTo(CPB_Offscreen* target, const CPB_Rect* destination,
                               const CPB_Rect* source) const {
  if (!target) return false;
  SoftDC* dc = target->LockDC();
  if (!dc) return false;
  const bool ok = Draw(dc, destination, source);
  target->UnlockDC();
  return ok;
}

bool CPB_Offscreen::CopyToRect(CPB_Offscreen* target, const CPB_Rect* destination) const {
  return CopyRectTo(target, destination, nullptr);
}

bool CPB_Offscreen::CopyAnchored(CPB_Offscreen* target, const CPB_Point* point,
                                 int32_t anchor) const {
  if (!point) return false;
  CPB_Rect at{0, 0, fWidth, fHeight};
  CPB_AnchorRect(&at, point, anchor);
  return CopyRectTo(target, &at, nullptr);
}

bool CPB_Offscreen::SetDrawMode(uint32_t mode) {
  if (mode == 1) return false;  // no DrawDib handle on this platform
  fDrawMode = mode;
  return true;
}

bool CPB_Offscreen::SetRowOrder(bool topDown) {
  if (!fValid || fSection) return false;
  if (topDown == (fHeader->biHeight < 0)) return false;
  if (!fDesc.FlipRows()) return false;
  fHeader->biHeight = -fHeader->biHeight;
  return true;
}

int32_t CPB_Offscreen::GetHeight() const {
  if (!fHeader) return 0;
  return fHeader->biHeight < 0 ? -fHeader->biHeight : fHeader->biHeight;
}

int32_t CPB_Offscreen::GetRowPad() const {
  return GetRowBytes() - static_cast<int32_t>(int64_t(GetDepth()) * GetWidth() / 8);
}

int32_t CPB_Offscreen::GetPaletteSize() const { return fHeader ? palette_entries(*fHeader) : 0; }

int32_t CPB_Offscreen::GetImageSize() const {
  if (!fHeader) return 0;
  return fHeader->biSizeImage ? static_cast<int32_t>(fHeader->biSizeImage)
                              : GetRowBytes() * GetHeight();
}

void CPB_Offscreen::GetPixel(int32_t x, int32_t y, uint8_t out[4]) const {
  if (!fData) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  GetPixelUnchecked(std::clamp(x, 0, fWidth - 1), std::clamp(y, 0, fHeight - 1), out);
}

void CPB_Offscreen::GetPixelUnchecked(int32_t x, int32_t y, uint8_t out[4]) const {
  const int32_t row = fTopDown ? y : fHeight - 1 - y;
  const uint8_t* p = fData + static_cast<int64_t>(row) * fRowBytes + x * fBytesPerPixel;
  out[0] = p[0];
  out[1] = p[1];
  out[2] = p[2];
  out[3] = fBytesPerPixel == 4 ? p[3] : 255;
}

void CPB_Offscreen::SetPixel(int32_t x, int32_t y, const uint8_t in[4]) {
  if (!fData) return;
  SetPixelUnchecked(std::clamp(x, 0, fWidth - 1), std::clamp(y, 0, fHeight - 1), in);
}

void CPB_Offscreen::SetPixelUnchecked(int32_t x, int32_t y, const uint8_t in[4]) {
  const int32_t row = fTopDown ? y : fHeight - 1 - y;
  uint8_t* p = fData + static_cast<int64_t>(row) * fRowBytes + x * fBytesPerPixel;
  p[0] = in[0];
  p[1] = in[1];
  p[2] = in[2];
  if (fBytesPerPixel == 4) p[3] = in[3];
}

bool CPB_Offscreen::GetBounds(CPB_Rect* out) const {
  if (!out) return false;
  *out = CPB_Rect{0, 0, fWidth, fHeight};
  return true;
}

// ==== CPB_Context3d ====

CPB_Context3d::~CPB_Context3d() { std::free(fDepth); }

void CPB_Context3d::SetTarget(const CPB_PixelBuffer* target) {
  if (target)
    fTarget = *target;
  else
    fTarget.Clear();
}

bool CPB_Context3d::PrepareFrame() {
  const int64_t n = static_cast<int64_t>(fTarget.width) * fTarget.height;
  if (n <= 0) return false;
  if (n != fDepthSize) {
    auto* depth =
        static_cast<float*>(std::realloc(fDepth, static_cast<size_t>(n) * sizeof(float)));
    if (!depth) return false;
    fDepth = depth;
    fDepthSize = static_cast<int32_t>(n);
  }
  std::fill(fDepth, fDepth + n, 1e30f);
  return true;
}

void CPB_Context3d::SetState(int32_t state, int32_t value) {
  if (state == 16)
    fRoutine = value ? 1 : 0;
  else if (state == 14)
    fMode = value;
}

void CPB_Context3d::SetViewport(const CPB_Rect* rect) {
  if (!rect) return;
  fViewport.left = std::max(0, rect->left);
  fViewport.top = std::max(0, rect->top);
  fViewport.right = std::min(fTarget.width, rect->right);
  fViewport.bottom = std::min(fTarget.height, rect->bottom);
}

void CPB_Context3d::RefreshScanner(int32_t index) {
  if (index >= 0 && index < 4) ++fRefreshes[index];
}
