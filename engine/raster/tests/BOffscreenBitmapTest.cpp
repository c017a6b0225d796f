#include "engine/raster/BOffscreenBitmap.h"

#include <catch2/catch.hpp>

#include <cstring>
#include <utility>

#include "engine/raster/HERenderBridge.h"
#include "engine/raster/CPB_Offscreen.h"

TEST_CASE("offscreen bitmaps prepare their context while drawing", "[base]") {
  BOffscreenBitmap bitmap;
  bitmap.Create(4, 3, 0, -1);
  REQUIRE(bitmap.IsValid());
  REQUIRE(bitmap.Context());
  CHECK(bitmap.Context()->Mode() == 12);
  CHECK(bitmap.Context()->Routine() == 1);
  CHECK(bitmap.GetRowBytes() == 16);

  bitmap.BeginDraw();
  bitmap.BeginDraw();
  CHECK(BGetCurrentContext3d() == bitmap.Context());
  CHECK(bitmap.Offscreen()->DCLocks() == 2);
  CHECK(bitmap.Context()->Viewport().right == 4);
  CHECK(bitmap.Context()->ScannerRefreshes(3) == 2);
  CHECK(bitmap.Context()->DepthBuffer());
  bitmap.EndDraw();
  CHECK(BGetCurrentContext3d() == nullptr);
  bitmap.EndDraw();
  bitmap.EndDraw();  // at depth 0: nothing
  CHECK(bitmap.DrawDepth() == 0);
  CHECK(bitmap.Offscreen()->DCLocks() == 0);

  // While a render is in progress the context is left alone.
  gRenderInProgress = 1;
  bitmap.BeginDraw();
  CHECK(BGetCurrentContext3d() == nullptr);
  bitmap.EndDraw();
  gRenderInProgress = 0;

  BOffscreenBitmap other;
  other.Create(2, 2, 0, -1);
  bitmap.BeginDraw();
  other.Destroy();  // another bitmap's context stays current
  CHECK(BGetCurrentContext3d() == bitmap.Context());
  bitmap.Destroy();
  CHECK(BGetCurrentContext3d() == nullptr);
}

TEST_CASE("a bitmap without size has no offscreen", "[base]") {
  BOffscreenBitmap empty;
  empty.Create(0, 10, 0, -1);
  CHECK_FALSE(empty.IsValid());
  CHECK(empty.Context() == nullptr);
  CHECK(empty.LockPixels() == nullptr);
  CHECK(empty.Resize(5, 5) == -1);
  uint8_t px[4];
  CHECK(empty.GetPixel(0, 0, px) == 0);
  empty.BeginDraw();
  CHECK(empty.DrawDepth() == 1);
  empty.EndDraw();
  CHECK(empty.DrawDepth() == 0);
}

TEST_CASE("pixels lock, read top-down and stretch into another bitmap", "[base]") {
  BOffscreenBitmap image;
  image.Create(2, 2, 0, 0);
  CPB_PixelBuffer* desc = image.LockPixels();
  REQUIRE(desc);
  const uint8_t pixels[2][8] = {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}};
  for (int y = 0; y < 2; ++y)
    std::memcpy(desc->Row(y), pixels[y], 8);
  image.UnlockPixels();
  uint8_t px[4];
  REQUIRE(image.GetPixel(0, 0, px) == 1);
  CHECK(px[0] == 1);
  CHECK(px[3] == 4);
  for (const auto& outside : {std::make_pair(-1, 0), {2, 0}, {0, 2}, {0, -1}})
    CHECK(image.GetPixel(outside.first, outside.second, px) == 0);

  BOffscreenBitmap scene;
  scene.Create(4, 4, 0, 0);
  const CPB_Rect src{0, 0, 2, 2}, dst{0, 0, 4, 4};
  CHECK(image.CopyTo(&scene, &src, &dst));
  scene.GetPixel(3, 3, px);
  CHECK(px[0] == 13);
  scene.GetPixel(1, 0, px);
  CHECK(px[0] == 1);
  CHECK(scene.Resize(8, 2) == 0);
  CPB_Rect bounds{};
  scene.GetBounds(&bounds);
  CHECK(bounds.right == 8);
  void* block = BCallocArray(4, 8);
  CHECK(block);
  CHECK(BReallocArray(block, SIZE_MAX / 2, 4) == nullptr);
  BFree(block);
}
