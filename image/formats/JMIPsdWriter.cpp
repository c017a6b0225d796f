#include "image/formats/JMIPsdWriter.h"

#include "image/core/JMIText_p.h"
#include "image/core/JMImage.h"

#include "base/BFileReplacement.h"

#include <algorithm>
#include <cstring>
#include <memory>

size_t JMIPackBitsRow(const uint8_t* row, size_t n, std::vector<uint8_t>* out) {
  const size_t start = out->size();
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i])
      ++run;
    if (run >= 2) {
      out->push_back(uint8_t(1 - int(run)));
      out->push_back(row[i]);
      i += run;
      continue;
    }
    if (i == n - 1) {
      out->push_back(0);
      out->push_back(row[i]);
      ++i;
      continue;
    }
    // Bytes before the first pair of equal neighbours, never reaching the row's last byte.
    size_t k = 0;
    while (i + k < n - 1 && k < 128 && row[i + k] != row[i + k + 1])
      ++k;
    out->push_back(uint8_t(k - 1));
    out->insert(out->end(), row + i, row + i + k);
    i += k;
  }
  return out->size() - start;
}

namespace {

// The picture split into red, green, blue and alpha planes by its channel order.
struct Planes {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> plane[4];
};

bool split_planes(JMImage* image, Planes* planes) {
  planes->width = image->GetWidth();
  planes->height = image->GetHeight();
  const size_t size = size_t(planes->width) * size_t(planes->height);
  const uint32_t order = image->GetChannelOrder();
  const uint32_t pos[4] = {JMIChannelPos(order, 1), JMIChannelPos(order, 2),
                           JMIChannelPos(order, 3), JMIChannelPos(order, 0)};
  for (auto& p : planes->plane)
    p.assign(size, 0);
  for (int32_t y = 0; y < planes->height; ++y) {
    const uint8_t* row = image->GetRow32(uint32_t(y));
    if (!row)
      continue;
    for (int32_t x = 0; x < planes->width; ++x)
      for (int c = 0; c < 4; ++c)
        planes->plane[c][size_t(y) * size_t(planes->width) + size_t(x)] =
            pos[c] < 4 ? row[4 * x + int(pos[c])] : (c == 3 ? 255 : 0);
  }
  return true;
}

// PackBits of every row of a plane: the bytes and each row's count.
void pack_plane(const std::vector<uint8_t>& plane, int32_t width, int32_t height,
                std::vector<uint8_t>* data, std::vector<uint16_t>* counts) {
  for (int32_t y = 0; y < height; ++y)
    counts->push_back(uint16_t(
        JMIPackBitsRow(plane.data() + size_t(y) * size_t(width), size_t(width), data)));
}

}  // namespace

JMIPsdWriter::JMIPsdWriter() = default;

JMIPsdWriter::~JMIPsdWriter() {
  if (fFile)
    fclose(fFile);
}

void JMIPsdWriter::SetResolution(int16_t horizontal, int16_t vertical) {
  fResolutionX = horizontal;
  fResolutionY = vertical;
}

void JMIPsdWriter::AddLayer(JMImage* image, const char* name, bool visible) {
  if (!image)
    return;  // a layer needs a picture
  OffscreenLayer layer;
  layer.image = image;
  JMICopyText(layer.name, sizeof layer.name, name);
  layer.visible = visible ? 1 : 0;
  fLayers.Append(layer);
}

void JMIPsdWriter::WriteU8(uint8_t v) {
  fputc(v, fFile);
}

void JMIPsdWriter::WriteU16(uint16_t v) {
  uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
  if (!fBigEndian)
    std::swap(b[0], b[1]);
  fwrite(b, 1, 2, fFile);
}

void JMIPsdWriter::WriteU32(uint32_t v) {
  uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  if (!fBigEndian)
    std::reverse(b, b + 4);
  fwrite(b, 1, 4, fFile);
}

void JMIPsdWriter::WriteBytes(const void* data, size_t n) {
  if (n)
    fwrite(data, 1, n, fFile);
}

long JMIPsdWriter::Tell() {
  return ftell(fFile);
}

void JMIPsdWriter::PatchU32(long at, uint32_t v) {
  long end = Tell();
  fseek(fFile, at, SEEK_SET);
  WriteU32(v);
  fseek(fFile, end, SEEK_SET);
}

bool JMIPsdWriter::Write(const char16_t* path) {
  std::string utf8;
  if (!path || !JMIUtf16ToUtf8(path, &utf8))
    return false;
  return Write(utf8.c_str());
}

bool JMIPsdWriter::Write(const char* path) {
  fMessage.clear();
  char16_t wide[1024];
  if (!path || !JMIUtf8ToUtf16(path, wide, 1024)) {
    fMessage = "the path is not valid";
    return false;
  }
  auto fits = [](JMImage* image) {
    return !image || (image->GetWidth() <= kJMIPsdMaxSize && image->GetHeight() <= kJMIPsdMaxSize);
  };
  bool allFit = fits(fComposite);
  for (int64_t i = 0; i < fLayers.GetCount(); ++i)
    allFit = allFit && fits(fLayers.ElementAt(i)->image);
  if (!allFit) {
    fMessage = "Photoshop documents are at most 30,000 pixels wide and high";
    return false;
  }
  JMICopyText(fFileName, sizeof fFileName, path);
  BFileReplacement file;
  fFile = file.Open(path) ? file.Stream(true) : nullptr;
  if (!fFile)
    return false;
  bool ok = false;
  try {
    WriteSections();
    ok = fflush(fFile) == 0 && !ferror(fFile);
  } catch (...) {
    // Out of memory for planes or row tables: the half-written file is dropped below.
  }
  fFile = nullptr;  // the replacement's stream, closed by it
  if (!ok || !file.Commit()) {
    fMessage = "the file cannot be written";
    return false;
  }
  return true;
}

void JMIPsdWriter::WriteSections() {
  // Layer bounds: the largest layer.
  int32_t boundsW = 0, boundsH = 0;
  for (int64_t i = 0; i < fLayers.GetCount(); ++i) {
    const OffscreenLayer& layer = *fLayers.ElementAt(i);
    boundsW = std::max(boundsW, layer.image->GetWidth());
    boundsH = std::max(boundsH, layer.image->GetHeight());
  }

  // Header.
  WriteBytes("8BPS", 4);
  WriteU16(1);
  const uint8_t zeros[6] = {};
  WriteBytes(zeros, 6);
  WriteU16(uint16_t(fComposite ? fComposite->GetChannelCount() : 4));
  WriteU32(uint32_t(fComposite ? fComposite->GetHeight() : boundsH));
  WriteU32(uint32_t(fComposite ? fComposite->GetWidth() : boundsW));
  WriteU16(8);
  WriteU16(3);

  // Colour mode data.
  WriteU32(0);

  // Image resources: alpha channel names and resolution.
  const long resources = Tell();
  WriteU32(0);
  WriteBytes("8BIM", 4);
  WriteU16(1006);
  WriteU16(0);
  WriteU32(6);
  WriteU8(5);
  WriteBytes("Alpha", 5);
  WriteBytes("8BIM", 4);
  WriteU16(1005);
  WriteU16(0);
  WriteU32(16);
  WriteU32(uint32_t(uint16_t(fResolutionX)) << 16);
  WriteU16(1);
  WriteU16(1);
  WriteU32(uint32_t(uint16_t(fResolutionY)) << 16);
  WriteU16(1);
  WriteU16(1);
  PatchU32(resources, uint32_t(Tell() - resources - 4));

  WriteLayerSection();

  // Image data: the composite, or opaque black of the layer bounds.
  std::unique_ptr<JMIMemoryBitmap32> black;
  JMImage* composite = fComposite;
  if (!composite && boundsW > 0 && boundsH > 0) {
    black.reset(JMINewMemoryBitmap32(boundsW, boundsH));
    if (black)
      for (int32_t y = 0; y < boundsH; ++y) {
        uint8_t* row = black->GetRow(uint32_t(y));
        for (int32_t x = 0; x < boundsW; ++x) {
          row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = 0;
          row[4 * x + 3] = 255;
        }
      }
    composite = black.get();
  }
  if (composite)
    WriteCompositeData(composite);
}

void JMIPsdWriter::WriteLayerSection() {
  const size_t layerCount = size_t(fLayers.GetCount());
  if (layerCount == 0) {
    WriteU32(0);
    return;
  }
  const long section = Tell();
  WriteU32(0);
  const long info = Tell();
  WriteU32(0);
  WriteU16(uint16_t(layerCount));
  fChannelLengthPositions.assign(layerCount, {});

  for (size_t i = 0; i < layerCount; ++i) {
    const OffscreenLayer& layer = *fLayers.ElementAt(int64_t(i));
    const int32_t w = layer.image->GetWidth(), h = layer.image->GetHeight();
    WriteU32(0);
    WriteU32(0);
    WriteU32(uint32_t(h));
    WriteU32(uint32_t(w));
    const int32_t channels = layer.image->GetChannelCount();
    WriteU16(uint16_t(channels));
    for (int32_t c = 0; c < channels; ++c) {
      // Red, green, blue, then transparency (-1) for every layer: -2 would mean a user mask.
      WriteU16(uint16_t(int16_t(c < 3 ? c : -1)));
      fChannelLengthPositions[i].push_back(Tell());
      WriteU32(uint32_t(w) * uint32_t(h) + 2);
    }
    WriteBytes("8BIM", 4);
    WriteBytes("norm", 4);
    WriteU8(255);
    WriteU8(0);
    WriteU8(layer.visible == 0 ? 2 : 0);
    WriteU8(0);
    const long extra = Tell();
    WriteU32(0);
    WriteU32(0);
    WriteU32(0);
    const size_t nameLength = std::min<size_t>(strlen(layer.name), 255);
    WriteU8(uint8_t(nameLength));
    WriteBytes(layer.name, nameLength);
    for (size_t total = nameLength + 1; total % 4 != 0; ++total)
      WriteU8(0);
    PatchU32(extra, uint32_t(Tell() - extra - 4));
  }

  for (size_t i = 0; i < layerCount; ++i) {
    Planes planes;
    split_planes(fLayers.ElementAt(int64_t(i))->image, &planes);
    const int32_t w = planes.width, h = planes.height;
    const int32_t channels = int32_t(fChannelLengthPositions[i].size());
    for (int32_t c = 0; c < channels && c < 4; ++c) {
      std::vector<uint8_t> data;
      std::vector<uint16_t> counts;
      pack_plane(planes.plane[c], w, h, &data, &counts);
      const uint64_t packed = data.size() + 2 * uint64_t(h) + 2;
      const uint64_t raw = uint64_t(w) * uint64_t(h) + 2;
      if (packed < raw) {
        WriteU16(1);
        for (uint16_t n : counts)
          WriteU16(n);
        WriteBytes(data.data(), data.size());
        PatchU32(fChannelLengthPositions[i][size_t(c)], uint32_t(packed));
      } else {
        WriteU16(0);
        WriteBytes(planes.plane[c].data(), planes.plane[c].size());
      }
    }
  }
  PatchU32(info, uint32_t(Tell() - info - 4));
  PatchU32(section, uint32_t(Tell() - section - 4));
}

void JMIPsdWriter::WriteCompositeData(JMImage* composite) {
  Planes planes;
  split_planes(composite, &planes);
  const int32_t w = planes.width, h = planes.height;
  const int count = composite->GetChannelCount() == 4 ? 4 : 3;
  std::vector<uint8_t> data[4];
  std::vector<uint16_t> counts;
  uint64_t reckoned = 0;
  for (int c = 0; c < count; ++c) {
    pack_plane(planes.plane[c], w, h, &data[c], &counts);
    reckoned += data[c].size() + 4 * uint64_t(h) + 4;
  }
  if (reckoned < uint64_t(count) * uint64_t(w) * uint64_t(h)) {
    WriteU16(1);
    for (uint16_t n : counts)
      WriteU16(n);
    for (int c = 0; c < count; ++c)
      WriteBytes(data[c].data(), data[c].size());
  } else {
    WriteU16(0);
    for (int c = 0; c < count; ++c)
      WriteBytes(planes.plane[c].data(), planes.plane[c].size());
  }
}
