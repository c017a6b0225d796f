// Texture mip chains: levels are successive half-size reductions; selection by texture steps.
#include <catch2/catch.hpp>

#include <vector>

#include "engine/raster/CPB_Offscreen.h"
#include "engine/raster/2d/CPB_LineScanner.h"
#include "engine/raster/bitmap/CPB_PixelFX.h"
#include "engine/raster/scan/CPB_MipChain.h"
#include "engine/raster/scan/CPB_ScannerShaded.h"

TEST_CASE("mip levels are the half-size reductions of the level above", "[raster]") {
  auto* image = new CPB_Offscreen(40, 9, 32, true, false);
  REQUIRE(image->fValid);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const uint8_t px[4] = {static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 28),
                             static_cast<uint8_t>((x * y) & 255), 255};
      image->SetPixelUnchecked(x, y, px);
    }
  CPB_MipChain chain;
  chain.InitFromOffscreen(image);  // owned from here
  REQUIRE(chain.built);
  REQUIRE(chain.LevelCount() == 5);  // floor(log2(39))
  const int32_t sizes[5][2] = {{20, 4}, {10, 2}, {5, 2}, {2, 2}, {2, 2}};
  for (int32_t i = 1; i <= 5; ++i) {
    const CPB_PixelBuffer* level = chain.Level(i);
    CHECK(level->width == sizes[i - 1][0]);
    CHECK(level->height == sizes[i - 1][1]);
    const CPB_PixelBuffer* above = chain.Level(i - 1);
    if (above->width < 2 * level->width || above->height < 2 * level->height) continue;
    CPB_Offscreen expect(level->width, level->height, 32, true, false);
    REQUIRE(CPB_HalveInto(*above, expect.fDesc));
    for (int32_t y = 0; y < level->height; ++y)
      for (int32_t x = 0; x < level->width; ++x)
        CHECK(*reinterpret_cast<uint32_t*>(level->PixelAt(x, y)) ==
              *reinterpret_cast<uint32_t*>(expect.fDesc.PixelAt(x, y)));
  }
  // Update follows a changed image.
  image->fDesc.PixelAt(0, 0)[0] = 0;
  image->fDesc.PixelAt(1, 0)[0] = 0;
  image->fDesc.PixelAt(0, 1)[0] = 0;
  image->fDesc.PixelAt(1, 1)[0] = 0;
  chain.Update(nullptr);
  CHECK(chain.Level(1)->PixelAt(0, 0)[0] == 0);

  chain.SelectLevel(99);
  CHECK(chain.currentLevel == 5u);
  chain.SelectLevel(-3);
  CHECK(chain.current == &chain.base);
  chain.Release();
  CHECK(chain.LevelCount() == 0);
}

TEST_CASE("level selection from texture steps", "[raster]") {
  std::vector<uint32_t> pixels(256 * 256, 0x80808080u);
  CPB_PixelBuffer texture;
  texture.Init(pixels.data(), 256 * 4, 256, 256, 32, 4, true, 0);
  CPB_MipChain chain;
  chain.InitFromBuffer(&texture);
  REQUIRE(chain.LevelCount() == 7);
  CHECK(chain.uScale == Approx(0.75f));

  // Textured triangles: one texel per pixel stays at the image; a larger step goes down.
  CPB_ScannerGouraud scanner;
  scanner.textureChain = &chain;
  scanner.baseMaskU = scanner.baseMaskV = 255;
  struct Case {
    float dudx;
    uint32_t level;
  };
  // m = 0.75 step: exponent −1 for 1, 0 for 2 (1.5), 1 for 4 (3), 6 for 128 (96); L + e.
  const Case cases[] = {{0.01f, 0}, {1, 6}, {2, 7}, {4, 7}, {0.25f, 4}, {0.5f, 5}};
  for (const Case& c : cases) {
    INFO("du/dx " << c.dudx);
    scanner.gradF[kCPB_DuDx] = c.dudx;
    CPB_MipChain::SelectForTexture(&scanner);
    CHECK(chain.currentLevel == c.level);
    CHECK(scanner.mipLevel == static_cast<int32_t>(c.level));
    CHECK(scanner.maskU == (255u >> c.level));
    CHECK(scanner.texture == chain.current);
  }

  // Lines: the level follows the square root of the step area; the texture state is rescaled.
  CPB_LineScanner line;
  chain.SetBiasFactor(1.0f);
  line.channel[0] = line.channel[1] = 1 << 20;
  line.channelStep[0] = line.channelStep[1] = 1 << 17;
  line.uMask = line.vMask = 255;
  CPB_MipChain::SelectForLine(&chain, &line);
  const uint32_t level = chain.currentLevel;
  CHECK(level == 7u);  // 2^34 × bias 0.25: (32 >> 1) = 16 clamps to the last level
  CHECK(line.channelStep[0] == (1 << 17) >> 7);
  CHECK(line.uMask == 255 >> 7);
  CHECK(line.texture == chain.current);
}

TEST_CASE("a chain that could not be built selects only its image", "[raster]") {
  CPB_PixelBuffer tiny;
  std::vector<uint32_t> pixels(4);
  tiny.Init(pixels.data(), 8, 2, 2, 32, 4, true, 0);
  CPB_MipChain chain;
  chain.InitFromBuffer(&tiny);
  CHECK(chain.LevelCount() == 0);
  // A depth no halving serves: the levels cannot be made, and selection stays at level 0.
  CPB_PixelBuffer odd;
  std::vector<uint8_t> bytes(64 * 64 * 3);
  odd.Init(bytes.data(), 64 * 3, 64, 64, 12, 2, true, 0);
  chain.InitFromBuffer(&odd);
  CHECK_FALSE(chain.built);
  chain.SelectLevel(3);
  CHECK(chain.currentLevel == 0u);
  CHECK(chain.current == &chain.base);
}
