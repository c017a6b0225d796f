// The Photoshop reader, on documents ImageMagick writes and on small documents built here to
// show one feature each (Unicode names, layer ids, opacity, RLE, compression, other modes).
#include "graphics/images/QK_BaseImage.h"
#include "graphics/images/QK_ImageFormats.h"
#include "graphics/images/QK_PsdReader.h"

#include "TestFiles_p.h"

#include <catch2/catch.hpp>

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Big-endian document builder.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& u8(uint32_t v) { b.push_back(uint8_t(v)); return *this; }
  Bytes& u16(uint32_t v) { return u8(v >> 8).u8(v); }
  Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v); }
  Bytes& str(const char* s) { while (*s) u8(uint8_t(*s++)); return *this; }
  Bytes& add(const Bytes& o) { b.insert(b.end(), o.b.begin(), o.b.end()); return *this; }
  Bytes& add(const std::vector<uint8_t>& o) { b.insert(b.end(), o.begin(), o.end()); return *this; }
};

struct Layer {
  int top, left, bottom, right;
  uint8_t opacity = 255;
  int32_t id = -1;           // -1: no "lyid" block
  const char* unicode = "";  // ASCII text for "luni"
  std::vector<int16_t> channels{0, 1, 2};
  uint16_t compression = 0;  // 0 raw, 1 RLE (each row: literal run), 8 zip-like: opaque bytes
};

// A document of the given mode and depth with the layers; channel c of a layer holds
// 10 * (c + 1) + x + y at pixel (x, y) (transparency: 200).
std::vector<uint8_t> build_psd(const std::vector<Layer>& layers, uint16_t mode = 3,
                               uint16_t depth = 8) {
  Bytes records, data;
  for (const Layer& L : layers) {
    const int w = L.right - L.left, h = L.bottom - L.top;
    std::vector<Bytes> channelData;
    for (int16_t id : L.channels) {
      Bytes c;
      c.u16(L.compression);
      auto value = [&](int x, int y) { return id == -1 ? 200 : 10 * (id + 1) + x + y; };
      if (L.compression == 1) {
        for (int y = 0; y < h; ++y) c.u16(uint32_t(w + 1));
        for (int y = 0; y < h; ++y) {
          c.u8(uint32_t(w - 1));
          for (int x = 0; x < w; ++x) c.u8(uint32_t(value(x, y)));
        }
      } else if (L.compression == 0) {
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) c.u8(uint32_t(value(x, y)));
      } else {
        c.str("opaque compressed data");
      }
      channelData.push_back(c);
    }
    Bytes extra;
    extra.u32(0).u32(0);  // no mask, no blending ranges
    extra.u8(3).str("abc");
    if (*L.unicode) {
      Bytes luni;
      const std::string text = L.unicode;
      luni.u32(uint32_t(text.size()));
      for (char ch : text) luni.u16(uint8_t(ch));
      if (luni.b.size() % 2) luni.u8(0);
      extra.str("8BIMluni").u32(uint32_t(luni.b.size())).add(luni);
    }
    if (L.id >= 0) extra.str("8BIMlyid").u32(4).u32(uint32_t(L.id));
    records.u32(uint32_t(L.top)).u32(uint32_t(L.left)).u32(uint32_t(L.bottom)).u32(uint32_t(L.right));
    records.u16(uint32_t(L.channels.size()));
    for (size_t i = 0; i < L.channels.size(); ++i)
      records.u16(uint16_t(L.channels[i])).u32(uint32_t(channelData[i].b.size()));
    records.str("8BIMnorm").u8(L.opacity).u8(0).u8(0).u8(0);
    records.u32(uint32_t(extra.b.size())).add(extra);
    for (const Bytes& c : channelData) data.add(c);
  }
  Bytes layerInfo;
  layerInfo.u16(uint32_t(layers.size())).add(records).add(data);
  Bytes psd;
  psd.str("8BPS").u16(1).u32(0).u16(0).u16(3).u32(4).u32(6).u16(depth).u16(mode);
  psd.u32(0);                                             // colour-mode data
  psd.u32(12).str("8BIM").u16(1000).u16(0).u32(0);  // one empty resource (12 bytes)
  if (layers.empty()) {
    psd.u32(0);
  } else {
    psd.u32(uint32_t(layerInfo.b.size() + 4)).u32(uint32_t(layerInfo.b.size())).add(layerInfo);
  }
  return psd.b;
}

const uint8_t* at(const QK_BaseImage& image, int x, int y) { return image.PixelBuffer().At(x, y); }

}  // namespace

TEST_CASE("the Photoshop reader reads layer records and pixels", "[graphics][psd]") {
  TempDir dir;
  Layer plain{0, 0, 2, 3};
  Layer named{1, 2, 4, 6};
  named.unicode = "Caf";
  named.id = 7;
  named.opacity = 128;
  named.channels = {-1, 0, 1, 2};
  named.compression = 1;
  Layer empty{0, 0, 0, 0};
  const std::vector<uint8_t> file = build_psd({plain, named, empty});
  write_file(dir / "a.psd", file);
  // The same document through gzip.
  gzFile gz = gzopen((dir / "z.psd").c_str(), "wb");
  gzwrite(gz, file.data(), unsigned(file.size()));
  gzclose(gz);

  for (const char* name : {"a.psd", "z.psd"}) {
    INFO(name);
    QK_PsdReader* reader = nullptr;
    QK_NewPsdReader(&reader);
    REQUIRE(QK_OpenPsdFile(&reader, (dir / name).c_str()) == 0);
    REQUIRE(reader->fLayerCount == 3);
    CHECK(reader->fLayers[1].unicodeName == "Caf");
    CHECK(reader->fLayers[1].name == "abc");
    CHECK(QK_PsdLayerId(&reader, 1) == 7);
    CHECK(QK_PsdLayerId(&reader, 0) == -2);
    CHECK(QK_PsdLayerId(&reader, 5) == -2);
    const QK_Rect r = QK_PsdLayerRect(&reader, 1);
    CHECK((r.left == 2 && r.top == 1 && r.right == 6 && r.bottom == 4));
    CHECK(QK_PsdBounds(&reader).right == 6);

    QK_BaseImage image;
    REQUIRE(QK_LoadPsdLayer(&reader, 0, &image, -2) == 0);  // by index; three channels: opaque
    CHECK(image.Width() == 3);
    CHECK(at(image, 2, 1)[2] == 10 + 3);
    CHECK(at(image, 2, 1)[1] == 20 + 3);
    CHECK(at(image, 2, 1)[0] == 30 + 3);
    CHECK(at(image, 2, 1)[3] == 255);
    REQUIRE(QK_LoadPsdLayer(&reader, 0, &image, 7) == 0);  // by id, whatever the index
    CHECK(image.Width() == 4);
    CHECK(at(image, 3, 2)[2] == 10 + 5);
    CHECK(at(image, 3, 2)[3] == 200 * 128 / 255);  // opacity 128 scales alpha
    CHECK(QK_LoadPsdLayer(&reader, 0, &image, 99) == -26);
    CHECK(QK_LoadPsdLayer(&reader, 9, &image, -2) == -26);
    CHECK(QK_LoadPsdLayer(&reader, 2, &image, -2) == -2);
    QK_DeletePsdReader(&reader);
    CHECK(reader == nullptr);
  }
}

TEST_CASE("PackBits rows unpack and never run past the layer", "[graphics][psd]") {
  TempDir dir;
  // One 6 x 1 red channel: FE 41 (41 three times), 02 42 43 44 (three literals).
  Bytes channel;
  channel.u16(1).u16(6).u8(0xFE).u8(0x41).u8(0x02).u8(0x42).u8(0x43).u8(0x44);
  Layer L{0, 0, 1, 6};
  L.channels = {0};
  std::vector<uint8_t> file = build_psd({L});
  // Replace the raw channel data (last 2 + 6 bytes) with the RLE bytes, and fix the length.
  file.resize(file.size() - 8);
  file.insert(file.end(), channel.b.begin(), channel.b.end());
  write_file(dir / "rle.psd", file);
  QK_PsdReader reader;
  // The section length no longer matches, but the records and channel data are whole.
  REQUIRE(reader.Open((dir / "rle.psd").c_str()) == QK_PsdReader::kOK);
  std::vector<uint8_t> pixels(6 * 4, 0xEE);
  REQUIRE(reader.ReadLayerPixels(0, pixels.data(), 24) == QK_PsdReader::kOK);
  const uint8_t expected[6] = {0x41, 0x41, 0x41, 0x42, 0x43, 0x44};
  for (int x = 0; x < 6; ++x) CHECK(pixels[size_t(4 * x + 2)] == expected[x]);
  // A run longer than the row stops at the row's end.
  std::vector<uint8_t> longRun = file;
  longRun[longRun.size() - 6] = 0x80 + 1;  // FE -> 81: 128 copies
  write_file(dir / "long.psd", longRun);
  QK_PsdReader second;
  REQUIRE(second.Open((dir / "long.psd").c_str()) == QK_PsdReader::kOK);
  std::vector<uint8_t> guarded(7 * 4, 0xEE);
  (void)second.ReadLayerPixels(0, guarded.data(), 24);
  CHECK(guarded[24] == 0xEE);
}

TEST_CASE("Photoshop modes, depths and damage give their codes", "[graphics][psd][hostile]") {
  TempDir dir;
  QK_InitImageFormats();
  Layer L{0, 0, 2, 2};
  struct Case { uint16_t mode, depth; int32_t code; };
  const Case cases[] = {{4, 8, -20}, {0, 8, -21}, {1, 8, -22}, {7, 8, -23}, {8, 8, -24},
                        {9, 8, -25}, {3, 16, -27}, {3, 8, 0},  {2, 8, 0}};
  for (const Case& c : cases) {
    write_file(dir / "m.psd", build_psd({L}, c.mode, c.depth));
    QK_PsdReader* reader = nullptr;
    QK_NewPsdReader(&reader);
    CHECK(QK_OpenPsdFile(&reader, (dir / "m.psd").c_str()) == c.code);
    QK_DeletePsdReader(&reader);
    QK_BaseImage image;
    if (c.code < 0) CHECK(QK_LoadImage((dir / "m.psd").c_str(), &image, 0, false, -2) == c.code);
  }
  // A layer with unreadable (zip) channels is skipped by its stated length: the next still reads.
  Layer zip{0, 0, 2, 2};
  zip.compression = 8;
  Layer after{0, 0, 1, 1};
  write_file(dir / "zip.psd", build_psd({zip, after}));
  QK_PsdReader reader;
  REQUIRE(reader.Open((dir / "zip.psd").c_str()) == QK_PsdReader::kOK);
  std::vector<uint8_t> pixels(16, 0);
  CHECK(reader.ReadLayerPixels(0, pixels.data(), 8) == QK_PsdReader::kNotSupported);
  REQUIRE(reader.ReadLayerPixels(1, pixels.data(), 4) == QK_PsdReader::kOK);
  CHECK(pixels[2] == 10);

  write_file(dir / "not.psd", std::vector<uint8_t>(64, 'x'));
  QK_PsdReader* holder = nullptr;
  QK_NewPsdReader(&holder);
  CHECK(QK_OpenPsdFile(&holder, (dir / "not.psd").c_str()) == -5);
  // Every cut of a layered document fails or reads; none crashes.
  Layer big{0, 0, 3, 5};
  big.compression = 1;
  big.channels = {-1, 0, 1, 2};
  const std::vector<uint8_t> whole = build_psd({big, L});
  for (size_t cut = 0; cut < whole.size(); cut += 3) {
    write_file(dir / "cut.psd", std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
    if (QK_OpenPsdFile(&holder, (dir / "cut.psd").c_str()) == 0) {
      QK_BaseImage image;
      (void)QK_LoadPsdLayer(&holder, 0, &image, -2);
    }
  }
  QK_DeletePsdReader(&holder);
}

TEST_CASE("layers of ImageMagick's Photoshop documents load by path suffix", "[graphics][psd][magick]") {
  TempDir dir;
  QK_InitImageFormats();
  const std::string psd = dir / "im.psd";
  REQUIRE(std::system(("/usr/bin/convert -size 6x4 xc:red \\( -size 6x4 gradient:white-blue \\) "
                       "\\( -size 3x2 xc:'rgba(0,255,0,0.5)' \\) -depth 8 '" + psd + "'").c_str()) == 0);
  for (int layer : {0, 1}) {
    INFO(layer);
    const std::vector<uint8_t> expected =
        run_bytes("/usr/bin/convert '" + psd + "[" + std::to_string(layer + 1) + "]' -depth 8 rgba:-");
    const std::string suffix = layer == 0 ? "*_*" : "*1*";
    QK_BaseImage image;
    REQUIRE(QK_LoadImage((psd + suffix).c_str(), &image, 0, false, -2) == 0);
    REQUIRE(expected.size() == size_t(image.Width() * image.Height() * 4));
    int worst = 0;
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x) {
        const uint8_t* p = at(image, x, y);
        const uint8_t* e = &expected[size_t((y * image.Width() + x) * 4)];
        const int ours[4] = {p[2], p[1], p[0], p[3]};
        for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(ours[k] - e[k]));
      }
    CHECK(worst == 0);
  }
  // Without a suffix the composite comes through the general reader.
  QK_BaseImage composite;
  REQUIRE(QK_LoadImage(psd.c_str(), &composite, 0, false, -2) == 0);
  CHECK(composite.Width() == 6);
  CHECK(at(composite, 0, 0)[2] == 255);
}
