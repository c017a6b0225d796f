#include "shell/thumbnail/tests/ThumbnailFixtures.h"

#include "archive/handle/archive_handle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace thumb_test {

Bytes MakeJpeg(uint32_t width, uint32_t height, uint32_t top, uint32_t bottom) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(width * 3);
  while (info.next_scanline < height) {
    const uint32_t colour = info.next_scanline < height / 2 ? top : bottom;
    for (uint32_t x = 0; x < width; ++x) {
      row[x * 3] = uint8_t(colour >> 16);
      row[x * 3 + 1] = uint8_t(x * 255 / std::max(1u, width - 1));
      row[x * 3 + 2] = uint8_t(colour);
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&info, &p, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  free(buffer);
  return out;
}

Bytes MakePng(uint32_t width, uint32_t height) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = PNG_FORMAT_RGBA;
  Bytes pixels(PNG_IMAGE_SIZE(png));
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = 200;
    pixels[i + 1] = uint8_t(i / 4 % width * 255 / std::max(1u, width - 1));
    pixels[i + 2] = 40;
    pixels[i + 3] = 255;
  }
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr);
  Bytes out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, pixels.data(), 0, nullptr))
    throw std::runtime_error("png fixture");
  out.resize(size);
  return out;
}

std::string Base64(const Bytes& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                       (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kAlphabet[n >> 18];
    out += kAlphabet[n >> 12 & 63];
    out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

std::string LegacyDocument(const std::string& base64) {
  return "application/x-vnd.qk_kivodoc\r\n{\r\n\tMetadata\r\n\t{\r\n\t\t\"Author\"\t\"someone\"\r\n"
         "\t\t\"DocumentThumbnail\"\t\"" + base64 + "\"\r\n\t}\r\n\tLayers\r\n\t{\r\n\t}\r\n}\r\n";
}

std::string JsonProject(const std::string& base64, bool pretty) {
  if (pretty)
    return "{\n    \"mime_type\": \"application/x-vnd.qk_kivodoc\",\n    \"version\": 3,\n"
           "    \"thumbnail\": \"" + base64 + "\",\n    \"layers\": []\n}\n";
  return "{\"mime_type\":\"application/x-vnd.qk_kivodoc\",\"version\":3,\"thumbnail\":\"" + base64 +
         "\",\"layers\":[]}";
}

void WriteContainer(const std::string& path, const std::vector<std::pair<std::string, std::string>>& items) {
  ArchiveHandle* h = nullptr;
  bool ok = zip_writer_open(path.c_str(), 0, 0, 0, 0, 0, &h);
  for (const auto& item : items) {
    ok = ok && zip_writer_start_file(h, item.first.c_str()) &&
         zip_writer_encode(h, item.second.data(), uint32_t(item.second.size())) && zip_writer_finish_file(h);
  }
  if (!zip_writer_close(h, nullptr) || !ok) throw std::runtime_error("cannot write " + path);
}

namespace {

void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

}  // namespace

Bytes RawZip(const std::vector<RawItem>& items) {
  Bytes out, central;
  for (const RawItem& item : items) {
    const uint32_t offset = uint32_t(out.size());
    uint32_t crc = 0;
    if (item.crc >= 0) {
      crc = uint32_t(item.crc);
    } else if (item.method == 0) {
      crc = uint32_t(crc32(0, item.data.data(), uInt(item.data.size())));
    }
    const uint32_t stated = item.stated >= 0 ? uint32_t(item.stated) : uint32_t(item.data.size());
    for (int pass = 0; pass < 2; ++pass) {
      Bytes& b = pass == 0 ? out : central;
      put32(b, pass == 0 ? 0x04034B50 : 0x02014B50);
      if (pass == 1) put16(b, 20);
      put16(b, 20);  // version needed
      put16(b, 0);   // flags
      put16(b, uint32_t(item.method));
      put16(b, 0);
      put16(b, 0x21);  // 1980-01-01
      put32(b, crc);
      put32(b, uint32_t(item.data.size()));
      put32(b, stated);
      put16(b, uint32_t(item.name.size()));
      put16(b, 0);
      if (pass == 1) {
        put16(b, 0);
        put16(b, 0);
        put16(b, 0);
        put32(b, 0);
        put32(b, offset);
      }
      b.insert(b.end(), item.name.begin(), item.name.end());
      if (pass == 0) b.insert(b.end(), item.data.begin(), item.data.end());
    }
  }
  const uint32_t centralOffset = uint32_t(out.size());
  out.insert(out.end(), central.begin(), central.end());
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  put16(out, uint32_t(items.size()));
  put16(out, uint32_t(items.size()));
  put32(out, uint32_t(central.size()));
  put32(out, centralOffset);
  put16(out, 0);
  return out;
}

Bytes DeflatedZeros(uint64_t count) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("zlib");
  const Bytes zeros(1 << 20);
  Bytes out, chunk(1 << 16);
  for (uint64_t left = count;;) {
    const uint64_t n = std::min<uint64_t>(left, zeros.size());
    left -= n;
    z.next_in = const_cast<uint8_t*>(zeros.data());
    z.avail_in = uInt(n);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int result;
    do {
      z.next_out = chunk.data();
      z.avail_out = uInt(chunk.size());
      result = deflate(&z, flush);
      out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    if (left == 0) break;
  }
  deflateEnd(&z);
  return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Scratch(const std::string& name) {
  return std::string(KIVO_TEST_BINARY_DIR) + "/" + name;
}

bool ReadPng(const std::string& path, uint32_t* width, uint32_t* height, Bytes* rgba) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGBA;
  rgba->resize(PNG_IMAGE_SIZE(png));
  *width = png.width;
  *height = png.height;
  return png_image_finish_read(&png, nullptr, rgba->data(), 0, nullptr) != 0;
}

int Run(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace thumb_test
