#include "image/texture/JMITiledEXR.h"

#include "image/core/JMIText_p.h"
#include "image/core/JMImage.h"
#include "image/core/JMImageWorld.h"
#include "image/texture/JMIExrOutput_p.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfPreviewImage.h>
#include <ImfStandardAttributes.h>
#include <ImfThreading.h>
#include <ImfTiledInputFile.h>
#include <ImfTiledOutputFile.h>
#include <ImfTiledRgbaFile.h>
#include <ImfVersion.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include <emmintrin.h>

int32_t JMIExtraChannelBytes(int32_t kind) {
  switch (kind) {
  case 0:
  case 2:
    return 4;
  case 1:
    return 12;
  case 3:
    return 8;
  default:
    return 0;
  }
}

// The file channels of an extra channel record with their byte offsets in a buffer pixel.
static std::vector<std::pair<std::string, int>> extra_names(const JMIExtraChannel& extra) {
  switch (extra.kind) {
  case 0:
  case 2:
    return {{extra.name, 0}};
  case 1:
    return {{extra.name + ".B", 0}, {extra.name + ".G", 4}, {extra.name + ".R", 8}};
  case 3:
    return {{extra.name + ".X", 0}, {extra.name + ".Y", 4}};
  default:
    return {};
  }
}

// Inserts the slices of record `extra` over `buffer` into a frame buffer in tile coordinates.
static void insert_extra(Imf::FrameBuffer& fb, const JMIExtraChannel& extra, void* buffer,
                         int32_t tileWidth) {
  const int32_t bytes = JMIExtraChannelBytes(extra.kind);
  const Imf::PixelType type = extra.kind == 2 ? Imf::UINT : Imf::FLOAT;
  for (auto& [name, offset] : extra_names(extra))
    fb.insert(name, Imf::Slice(type, static_cast<char*>(buffer) + offset, size_t(bytes),
                               size_t(bytes) * size_t(tileWidth), 1, 1, 0.0, true, true));
}

static void insert_rgba(Imf::FrameBuffer& fb, half* buffer, int32_t tileWidth) {
  char* base = reinterpret_cast<char*>(buffer);
  const size_t yStride = size_t(tileWidth) * 8;
  const char* names[4] = {"R", "G", "B", "A"};
  for (int c = 0; c < 4; ++c)
    fb.insert(names[c], Imf::Slice(Imf::HALF, base + 2 * c, 8, yStride, 1, 1, 0.0, true, true));
}

// ==== Writer ====

JMITiledEXRWriter::JMITiledEXRWriter(const char* path, int32_t width, int32_t height,
                                     int32_t tileWidth, int32_t tileHeight, bool compress,
                                     float gamma,
                                     const std::vector<JMIExtraChannel>* extraChannels)
    : JMITiledWriter(tileWidth, tileHeight) {
  try {
    fTileBuffer.reset(new half[size_t(tileWidth) * size_t(tileHeight) * 4]);
    Imf::Header header(width, height, 1.0f, Imath::V2f(0, 0), 1.0f, Imf::RANDOM_Y,
                       Imf::NO_COMPRESSION);
    if (compress)
      header.compression() = Imf::ZIP_COMPRESSION;
    for (const char* name : {"R", "G", "B", "A"})
      header.channels().insert(name, Imf::Channel(Imf::HALF, 1, 1, false));
    if (extraChannels)
      for (const JMIExtraChannel& extra : *extraChannels) {
        for (auto& entry : extra_names(extra))
          header.channels().insert(entry.first,
                                   Imf::Channel(extra.kind == 2 ? Imf::UINT : Imf::FLOAT, 1, 1,
                                                false));
        fExtraChannels.push_back(extra);
      }
    header.insert("halvoGamma", Imf::FloatAttribute(gamma));
    header.setTileDescription(
        Imf::TileDescription(unsigned(tileWidth), unsigned(tileHeight), Imf::ONE_LEVEL,
                             Imf::ROUND_DOWN));
    fOutput = std::make_unique<JMIExrOutput>(path);
    fFile = std::make_unique<Imf::TiledOutputFile>(*fOutput, header, Imf::globalThreadCount());
    fTileColumns = fFile->numXTiles(0);
    fTileRows = fFile->numYTiles(0);
  } catch (...) {
    fFile.reset();
    fOutput.reset();
    fTileBuffer.reset();
  }
}

JMITiledEXRWriter::~JMITiledEXRWriter() {
  try {
    fFile.reset();
  } catch (...) {
  }
  // A file whose bytes did not all go out never replaces the old one.
  if (fOutput)
    (void)fOutput->Commit();
}

void JMITiledEXRWriter::WriteTile(int32_t tileX, int32_t tileY, JMImage* image,
                                  const std::vector<void*>* extraBuffers) {
  if (!image || image->GetWidth() != fTileWidth || image->GetHeight() != fTileHeight ||
      !fTileBuffer)
    return;
  const uint32_t order = image->GetChannelOrder();
  const uint32_t pos[4] = {JMIChannelPos(order, 1), JMIChannelPos(order, 2),
                           JMIChannelPos(order, 3), JMIChannelPos(order, 0)};  // R G B A
  if (image->GetBitsPerPixel() > 32 && image->GetRow(0)) {
    // Four floats per pixel for 128-bit pictures; a 96-bit picture's rows hold three.
    const uint32_t stride = image->GetBitsPerPixel() >= 128 ? 4 : 3;
    for (int32_t y = 0; y < fTileHeight; ++y) {
      const float* row = reinterpret_cast<const float*>(image->GetRow(uint32_t(y)));
      if (!row)
        continue;
      half* out = fTileBuffer.get() + size_t(y) * size_t(fTileWidth) * 4;
      for (int32_t x = 0; x < fTileWidth; ++x)
        for (int c = 0; c < 4; ++c)
          out[4 * x + c] = pos[c] < stride ? half(row[stride * uint32_t(x) + pos[c]])
                                           : half(c == 3 ? 1.0f : 0.0f);
    }
  } else {
    for (int32_t y = 0; y < fTileHeight; ++y) {
      const uint8_t* row = image->GetRow32(uint32_t(y));
      if (!row)
        continue;
      half* out = fTileBuffer.get() + size_t(y) * size_t(fTileWidth) * 4;
      for (int32_t x = 0; x < fTileWidth; ++x)
        for (int c = 0; c < 4; ++c)
          out[4 * x + c] = pos[c] < 4 ? half(float(row[4 * x + int(pos[c])] / 255.0))
                                      : half(c == 3 ? 1.0f : 0.0f);
    }
  }
  if (!fFile)
    return;
  try {
    fFile->dataWindowForTile(tileX, tileY, 0);
    Imf::FrameBuffer fb;
    insert_rgba(fb, fTileBuffer.get(), fTileWidth);
    if (extraBuffers && extraBuffers->size() == fExtraChannels.size())
      for (size_t i = 0; i < fExtraChannels.size(); ++i)
        insert_extra(fb, fExtraChannels[i], (*extraBuffers)[i], fTileWidth);
    fFile->setFrameBuffer(fb);
    fFile->writeTile(tileX, tileY, 0);
  } catch (...) {
    // The tile is not written; the file stays incomplete.
  }
}

JMITiledWriter* JMICreateTiledWriter(const char* type, const char* path, int32_t width,
                                     int32_t height, int32_t tileWidth, int32_t tileHeight,
                                     bool compress, float gamma,
                                     const std::vector<JMIExtraChannel>* extraChannels) {
  if (!type || std::strcmp(type, "exr") != 0)
    return nullptr;
  return new JMITiledEXRWriter(path ? path : "", width, height, tileWidth, tileHeight, compress,
                               gamma, extraChannels);
}

// ==== Preview ====

bool JMIAddEXRPreview(const char* sourcePath, const char* destinationPath, float previewWidth) {
  if (!sourcePath || !destinationPath || !(previewWidth >= 1.0f) || !(previewWidth < 2.0e9f))
    return false;
  const int32_t pw = int32_t(previewWidth);
  try {
    JMIExrOutput output(destinationPath);
    Imf::InputFile input(sourcePath, Imf::globalThreadCount());
    float power = 1.0f;
    if (auto* gamma = input.header().findTypedAttribute<Imf::FloatAttribute>("halvoGamma"))
      power = 1.0f / gamma->value();

    Imf::TiledRgbaInputFile tiled(sourcePath, Imf::globalThreadCount());
    const Imath::Box2i dw = tiled.dataWindow();
    const int32_t w = dw.max.x - dw.min.x + 1, h = dw.max.y - dw.min.y + 1;
    const float aspect = tiled.pixelAspectRatio();
    if (!(aspect > 0.0f))
      return false;
    std::vector<Imf::Rgba> pixels(size_t(w) * size_t(h), Imf::Rgba(0, 0, 0, 0));
    tiled.setFrameBuffer(pixels.data() - (long(dw.min.x) + long(dw.min.y) * long(w)), 1, size_t(w));
    for (int ty = 0; ty < tiled.numYTiles(0); ++ty)
      for (int tx = 0; tx < tiled.numXTiles(0); ++tx)
        try {
          tiled.readTile(tx, ty, 0);
        } catch (...) {
        }

    const double rows = std::floor(double(h) / (double(w) * aspect) * pw + 0.5);
    if (!(rows < 2.0e9))
      return false;
    const int32_t ph = std::max(1, int32_t(rows));
    Imf::PreviewImage preview{unsigned(pw), unsigned(ph)};
    const double sy = ph > 1 ? double(h - 1) / double(ph - 1) : 0.0;
    const double sx = pw > 1 ? double(w - 1) / double(pw - 1) : 0.0;
    auto to_byte = [&](float v) {
      double s = std::pow(std::max(double(v), 0.0), double(power)) * 255.0 + 0.5;
      return uint8_t(std::floor(std::clamp(s, 0.0, 255.0)));
    };
    for (int32_t j = 0; j < ph; ++j)
      for (int32_t k = 0; k < pw; ++k) {
        const int32_t row = int32_t(std::floor(j * sy + 0.5));
        const int32_t col = int32_t(std::floor(k * sx + 0.5));
        const Imf::Rgba& p = pixels[size_t(row) * size_t(w) + size_t(col)];
        Imf::PreviewRgba& out = preview.pixel(unsigned(k), unsigned(j));
        out.r = to_byte(p.r);
        out.g = to_byte(p.g);
        out.b = to_byte(p.b);
        out.a = uint8_t(std::floor(std::clamp(double(float(p.a)) * 255.0, 0.0, 255.0) + 0.5));
      }

    Imf::Header header = input.header();
    header.setPreviewImage(preview);
    if (header.hasTileDescription()) {
      Imf::TiledInputFile rawInput(sourcePath, Imf::globalThreadCount());
      Imf::TiledOutputFile out(output, header, Imf::globalThreadCount());
      out.copyPixels(rawInput);
    } else {
      Imf::OutputFile out(output, header, Imf::globalThreadCount());
      out.copyPixels(input);
    }
    return output.Commit();
  } catch (...) {
    return false;  // the output, not committed, leaves the destination as it was
  }
}

bool JMIAddEXRPreview(const char16_t* sourcePath, const char16_t* destinationPath,
                      float previewWidth) {
  std::string source, destination;
  if (!JMIUtf16ToUtf8(sourcePath, &source) || !JMIUtf16ToUtf8(destinationPath, &destination))
    return false;
  return JMIAddEXRPreview(source.c_str(), destination.c_str(), previewWidth);
}

// ==== Reader ====

bool JMIIsEXRFile(const char* path) {
  if (!path)
    return false;
  FILE* f = fopen(path, "rb");
  if (!f)
    return false;
  char bytes[4];
  size_t n = fread(bytes, 1, 4, f);
  fclose(f);
  return n == 4 && Imf::isImfMagic(bytes);
}

bool JMIIsEXRFile(const char16_t* path) {
  std::string utf8;
  return JMIUtf16ToUtf8(path, &utf8) && JMIIsEXRFile(utf8.c_str());
}

JMITiledEXRReader* JMIOpenTiledEXRReader(const char* path) {
  if (!JMIIsEXRFile(path))
    return nullptr;
  return new JMITiledEXRReader(path);
}

JMITiledEXRReader* JMIOpenTiledEXRReader(const char16_t* path) {
  std::string utf8;
  if (!JMIUtf16ToUtf8(path, &utf8))
    return nullptr;
  return JMIOpenTiledEXRReader(utf8.c_str());
}

JMITiledEXRReader::JMITiledEXRReader(const char* path) {
  try {
    fFile = std::make_unique<Imf::TiledInputFile>(path, 0);
    const Imath::Box2i& dw = fFile->header().dataWindow();
    fWidth = dw.max.x - dw.min.x + 1;
    fHeight = dw.max.y - dw.min.y + 1;
    fTileWidth = fFile->tileXSize();
    fTileHeight = fFile->tileYSize();
    fTilesAcross = fFile->numXTiles(0);
    fTilesDown = fFile->numYTiles(0);
    fTileBuffer.reset(new half[size_t(fTileWidth) * size_t(fTileHeight) * 4]);
    if (auto* gamma = fFile->header().findTypedAttribute<Imf::FloatAttribute>("halvoGamma"))
      fGamma = gamma->value();
  } catch (...) {
    fFile.reset();
    fTileBuffer.reset();
    fWidth = fHeight = fTilesAcross = fTilesDown = 0;
    fTileWidth = fTileHeight = 32;
  }
}

JMITiledEXRReader::~JMITiledEXRReader() = default;

const char* JMITiledEXRReader::GetFileName() const {
  return fFile ? fFile->fileName() : nullptr;
}

bool JMITiledEXRReader::GetPreviewSize(int32_t* width, int32_t* height) const {
  if (!fFile || !fFile->header().hasPreviewImage())
    return false;
  const Imf::PreviewImage& preview = fFile->header().previewImage();
  *width = int32_t(preview.width());
  *height = int32_t(preview.height());
  return true;
}

bool JMITiledEXRReader::GetPreview(uint8_t* destination, int32_t capacityWidth,
                                   int32_t capacityHeight) const {
  if (!fFile || !destination || !fFile->header().hasPreviewImage())
    return false;
  const Imf::PreviewImage& preview = fFile->header().previewImage();
  if (capacityWidth < int32_t(preview.width()) || capacityHeight < int32_t(preview.height()))
    return false;
  memcpy(destination, preview.pixels(), size_t(preview.width()) * preview.height() * 4);
  return true;
}

static uint8_t unit_to_byte(float v) {
  if (std::isnan(v))
    return 0;
  float s = v * 255.0f;
  if (s <= 0.0f)
    return 0;
  if (s >= 255.0f)
    return 255;
  return uint8_t(std::floor(s + 0.5f));
}

int32_t JMITiledEXRReader::ReadTile(int32_t tileX, int32_t tileY, JMImage* image,
                                    const std::vector<JMIExtraChannel>* channels,
                                    const std::vector<void*>* buffers) {
  if (!image || uint32_t(image->GetWidth()) != fTileWidth ||
      uint32_t(image->GetHeight()) != fTileHeight)
    return kJMIReadWrongSize;
  if (!fTileBuffer)
    return kJMIReadNoBuffer;
  if (!fFile)
    return kJMIReadNoFile;
  try {
    fFile->dataWindowForTile(tileX, tileY, 0);
    Imf::FrameBuffer fb;
    insert_rgba(fb, fTileBuffer.get(), int32_t(fTileWidth));
    if (channels && buffers) {
      // Only as many records as there are buffers, and no more buffers than records.
      const size_t n = std::min(channels->size(), buffers->size());
      for (size_t i = 0; i < n; ++i)
        insert_extra(fb, (*channels)[i], (*buffers)[i], int32_t(fTileWidth));
    }
    fFile->setFrameBuffer(fb);
    fFile->readTile(tileX, tileY, 0);
  } catch (...) {
    return kJMIReadFailed;
  }

  const uint32_t order = image->GetChannelOrder();
  const uint32_t pos[4] = {JMIChannelPos(order, 1), JMIChannelPos(order, 2),
                           JMIChannelPos(order, 3), JMIChannelPos(order, 0)};  // R G B A
  const bool floats = image->GetBitsPerPixel() > 32 && image->GetRow(0);
  // Four floats per pixel for 128-bit images; a 96-bit image's rows hold three.
  const uint32_t stride = image->GetBitsPerPixel() >= 128 ? 4 : 3;
  const bool gamma = !(fGamma == 1.0f);
  const float power = 1.0f / fGamma;
  for (uint32_t y = 0; y < fTileHeight; ++y) {
    const half* in = fTileBuffer.get() + size_t(y) * fTileWidth * 4;
    if (floats) {
      float* row = reinterpret_cast<float*>(image->GetRow(y));
      if (!row)
        continue;
      for (uint32_t x = 0; x < fTileWidth; ++x)
        for (int c = 0; c < 4; ++c)
          if (pos[c] < stride)
            row[stride * x + pos[c]] = float(in[4 * x + uint32_t(c)]);
    } else {
      uint8_t* row = image->GetRow32(y);
      if (!row)
        continue;
      for (uint32_t x = 0; x < fTileWidth; ++x) {
        float v[4];
        for (int c = 0; c < 4; ++c) {
          v[c] = float(in[4 * x + uint32_t(c)]);
          if (gamma && c < 3)
            v[c] = std::pow(v[c], power);
        }
        uint8_t bytes[4];
        if (gJMIFourLaneConversion) {
          // Scale, clamp and round the four channels at once; NaN gives 0 as max() keeps 0.
          __m128 s = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(v), _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
          s = _mm_min_ps(_mm_max_ps(s, _mm_setzero_ps()), _mm_set1_ps(255.0f));
          __m128i i = _mm_cvttps_epi32(s);
          i = _mm_packs_epi32(i, i);
          i = _mm_packus_epi16(i, i);
          const int32_t packed = _mm_cvtsi128_si32(i);
          memcpy(bytes, &packed, 4);
        } else {
          for (int c = 0; c < 4; ++c)
            bytes[c] = unit_to_byte(v[c]);
        }
        for (int c = 0; c < 4; ++c)
          if (pos[c] < 4)
            row[4 * x + pos[c]] = bytes[c];
      }
    }
  }
  return kJMIReadOK;
}
