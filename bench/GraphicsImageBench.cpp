// Image files, text and scenes of graphics/: 4K PNG and JPEG decoding and encoding through the
// image-format table beside libpng and libjpeg called directly, text drawing beside a plain
// FreeType render loop, and a scene of up to 1,000 shapes through XGraphics in OpenGL mode
// (offscreen Mesa) beside the software context, with complexity runs over the picture size, the
// text length and the shape count.
#include "graphics/QK_Font.h"
#include "graphics/QK_GLContext.h"
#include "graphics/XGraphics.h"
#include "graphics/images/QK_BaseImage.h"
#include "graphics/images/QK_ImageFormats.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>
#include <png.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A picture of side x side / 16 * 9 with gradients and noise, so codecs have work to do.
QK_BaseImage& picture(int32_t width) {
  static QK_BaseImage image;
  const int32_t height = width * 9 / 16;
  if (image.Width() != width) {
    QK_InitImageFormats();
    (void)image.Allocate(width, height, 32);
    uint32_t seed = 1;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        seed = seed * 1664525u + 1013904223u;
        uint8_t* p = image.PixelBuffer().At(x, y);
        p[0] = uint8_t(x * 255 / width + (seed >> 29));
        p[1] = uint8_t(y * 255 / height);
        p[2] = uint8_t((x + y) / 8);
        p[3] = 255;
      }
  }
  return image;
}

std::string file_for(const char* ext, int32_t width) {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/kivo-bench-XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  const std::string path = dir + "/p" + std::to_string(width) + "." + ext;
  if (access(path.c_str(), F_OK) != 0)
    (void)QK_SaveImage(path.c_str(), &picture(width),
                       std::string(ext) == "png" ? QK_PngWriterIndex : QK_JpegWriterIndex, 90);
  return path;
}

void BM_PngDecodeTable(benchmark::State& state) {
  const std::string path = file_for("png", int32_t(state.range(0)));
  for (auto _ : state) {
    QK_BaseImage image;
    benchmark::DoNotOptimize(QK_LoadImage(path.c_str(), &image, 0, false, -2));
  }
  state.SetComplexityN(state.range(0));
}

void BM_PngDecodeLibpng(benchmark::State& state) {
  const std::string path = file_for("png", int32_t(state.range(0)));
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_file(&image, path.c_str());
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetComplexityN(state.range(0));
}

void BM_JpegDecodeTable(benchmark::State& state) {
  const std::string path = file_for("jpg", int32_t(state.range(0)));
  for (auto _ : state) {
    QK_BaseImage image;
    benchmark::DoNotOptimize(QK_LoadImage(path.c_str(), &image, 0, false, -2));
  }
  state.SetComplexityN(state.range(0));
}

void BM_JpegDecodeLibjpeg(benchmark::State& state) {
  const std::string path = file_for("jpg", int32_t(state.range(0)));
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_stdio_src(&c, f);
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&c);
    std::vector<uint8_t> pixels(size_t(c.output_width) * c.output_height * 4);
    while (c.output_scanline < c.output_height) {
      JSAMPROW row = &pixels[size_t(c.output_scanline) * c.output_width * 4];
      jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    std::fclose(f);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetComplexityN(state.range(0));
}

void BM_PngEncodeTable(benchmark::State& state) {
  QK_BaseImage& image = picture(int32_t(state.range(0)));
  const std::string path = file_for("png", 16) + ".out.png";
  for (auto _ : state) benchmark::DoNotOptimize(QK_SaveImage(path.c_str(), &image, QK_PngWriterIndex, 0));
  state.SetComplexityN(state.range(0));
}

void BM_PngEncodeLibpng(benchmark::State& state) {
  QK_BaseImage& image = picture(int32_t(state.range(0)));
  const std::string path = file_for("png", 16) + ".direct.png";
  for (auto _ : state) {
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = png_uint_32(image.Width());
    out.height = png_uint_32(image.Height());
    out.format = PNG_FORMAT_BGRA;
    png_image_write_to_file(&out, path.c_str(), 0, image.PixelBuffer().data,
                            image.PixelBuffer().rowBytes, nullptr);
  }
  state.SetComplexityN(state.range(0));
}

void BM_JpegEncodeTable(benchmark::State& state) {
  QK_BaseImage& image = picture(int32_t(state.range(0)));
  const std::string path = file_for("png", 16) + ".out.jpg";
  for (auto _ : state) benchmark::DoNotOptimize(QK_SaveImage(path.c_str(), &image, QK_JpegWriterIndex, 90));
  state.SetComplexityN(state.range(0));
}

void BM_JpegEncodeLibjpeg(benchmark::State& state) {
  QK_BaseImage& image = picture(int32_t(state.range(0)));
  const std::string path = file_for("png", 16) + ".direct.jpg";
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(image.Width());
    c.image_height = JDIMENSION(image.Height());
    c.input_components = 4;
    c.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = image.PixelBuffer().At(0, int32_t(c.next_scanline));
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
  }
  state.SetComplexityN(state.range(0));
}

std::string text_of(int64_t length) {
  std::string text;
  while (int64_t(text.size()) < length) text += "The quick brown fox jumps over the lazy dog. ";
  return text.substr(0, size_t(length));
}

void BM_TextDraw(benchmark::State& state) {
  static QK_Font* font = QK_LoadFontFile(kFontFile);
  font->SetPixelSize(14);
  QK_BaseImage target;
  (void)target.Allocate(4096, 32, 32);
  const std::string text = text_of(state.range(0));
  for (auto _ : state)
    font->RenderString(target.PixelBuffer(), text.c_str(), 0, 20, rgb_color{0, 0, 0, 255});
  state.SetComplexityN(state.range(0));
}

// FreeType's own loop: load, render and kern each glyph, blitting the coverage with a plain max.
void BM_TextDrawFreeType(benchmark::State& state) {
  static FT_Library library = [] { FT_Library l; FT_Init_FreeType(&l); return l; }();
  static FT_Face face = [] { FT_Face f; FT_New_Face(library, kFontFile, 0, &f); return f; }();
  FT_Set_Pixel_Sizes(face, 0, 14);
  std::vector<uint8_t> target(4096 * 32 * 4, 0);
  const std::string text = text_of(state.range(0));
  for (auto _ : state) {
    int32_t x = 0;
    FT_UInt previous = 0;
    for (unsigned char ch : text) {
      const FT_UInt glyph = FT_Get_Char_Index(face, ch);
      if (previous && glyph) {
        FT_Vector k;
        FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &k);
        x += int32_t(k.x >> 6);
      }
      FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT);
      const FT_Bitmap& b = face->glyph->bitmap;
      for (unsigned r = 0; r < b.rows; ++r)
        for (unsigned i = 0; i < b.width; ++i) {
          const int32_t px = x + face->glyph->bitmap_left + int32_t(i);
          const int32_t py = 20 - face->glyph->bitmap_top + int32_t(r);
          if (px >= 0 && px < 4096 && py >= 0 && py < 32)
            target[size_t(py * 4096 + px) * 4 + 3] =
                std::max(target[size_t(py * 4096 + px) * 4 + 3], b.buffer[r * unsigned(b.pitch) + i]);
        }
      x += int32_t(face->glyph->advance.x >> 6);
      previous = glyph;
    }
    benchmark::DoNotOptimize(target.data());
  }
  state.SetComplexityN(state.range(0));
}

// The scene: n shapes (circles and triangles) in varied colours over 512 x 512.
void draw_scene(XGraphics& g, int64_t n) {
  uint32_t seed = 7;
  auto next = [&seed] { seed = seed * 1664525u + 1013904223u; return seed >> 8; };
  for (int64_t i = 0; i < n; ++i) {
    g.SetColor(rgb_color{uint8_t(next()), uint8_t(next()), uint8_t(next()), 255});
    const float x = float(next() % 512), y = float(next() % 512), r = 4.0f + float(next() % 24);
    if (i & 1) {
      g.FillCircle(QK_Vector2(x, y), r);
    } else {
      g.BeginShape();
      g.AddLine(x, y - r, x + r, y + r);
      g.AddLine(x + r, y + r, x - r, y + r);
      g.AddLine(x - r, y + r, x, y - r);
      (void)g.EndShape();
    }
  }
}

void BM_SceneSoftware(benchmark::State& state) {
  QK_BaseImage target;
  (void)target.Allocate(512, 512, 32);
  XGraphics g(target.PixelBuffer());
  for (auto _ : state) {
    g.BeginDraw();
    g.ClearToColor(rgb_color{255, 255, 255, 255});
    draw_scene(g, state.range(0));
    g.EndDraw();
  }
  state.SetComplexityN(state.range(0));
}

// The same scene through OpenGL (Mesa's llvmpipe, offscreen), read back once per frame.
void BM_SceneOpenGL(benchmark::State& state) {
  std::unique_ptr<QK_GLOffscreen> context = QK_GLOffscreen::Create(512, 512);
  if (!context) {
    state.SkipWithError("no OpenGL");
    return;
  }
  QK_BaseImage target;
  (void)target.Allocate(512, 512, 32);
  XGraphics g(target.PixelBuffer());
  g.SetOpenGLMode(true);
  for (auto _ : state) {
    g.BeginDraw();
    g.ClearToColor(rgb_color{255, 255, 255, 255});
    draw_scene(g, state.range(0));
    g.EndDraw();
    context->ReadPixels(target.PixelBuffer());
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_SceneSoftware)->RangeMultiplier(10)->Range(10, 1000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneOpenGL)->RangeMultiplier(10)->Range(10, 1000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

#define SIZES ->Arg(640)->Arg(1280)->Arg(3840)->Complexity(benchmark::oNSquared)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_PngDecodeTable) SIZES;
BENCHMARK(BM_PngDecodeLibpng) SIZES;
BENCHMARK(BM_JpegDecodeTable) SIZES;
BENCHMARK(BM_JpegDecodeLibjpeg) SIZES;
BENCHMARK(BM_PngEncodeTable) SIZES;
BENCHMARK(BM_PngEncodeLibpng) SIZES;
BENCHMARK(BM_JpegEncodeTable) SIZES;
BENCHMARK(BM_JpegEncodeLibjpeg) SIZES;
BENCHMARK(BM_TextDraw)->RangeMultiplier(4)->Range(16, 1024)->Complexity(benchmark::oN);
BENCHMARK(BM_TextDrawFreeType)->RangeMultiplier(4)->Range(16, 1024)->Complexity(benchmark::oN);
