// The window layer without windows: checked operations, window text, coordinate conversions,
// and copies within one software context.
#include <catch2/catch.hpp>

#include <cstdint>
#include <vector>

#include "engine/raster/platform/CPB_Utilities.h"
#include "engine/raster/platform/CPB_Windows.h"
#include "engine/raster/platform/SoftDC.h"

TEST_CASE("window operations refuse null windows and do nothing for others", "[raster]") {
  using Op = bool (*)(void*);
  const Op checkedOps[] = {CPB_HideWindow,     CPB_ShowWindow,    CPB_MaximizeWindow,
                           CPB_MinimizeWindow, CPB_RestoreWindow, CPB_EnableWindow,
                           CPB_DisableWindow,  CPB_SetTopmost,    CPB_ClearTopmost,
                           CPB_SetFocus,       CPB_SetForegroundWindow};
  int window = 0;
  for (Op op : checkedOps) {
    CHECK_FALSE(op(nullptr));
    CHECK(op(&window));
  }
  CHECK_FALSE(CPB_IsWindow(&window));
  CHECK_FALSE(CPB_IsWindowVisible(nullptr));
  void* parent = &window;
  CHECK(CPB_GetParent(&window, &parent));
  CHECK(parent == nullptr);

  // Text: nothing is read, so the buffer is emptied and the answer is false.
  char buffer[6] = "xxxxx";
  CHECK_FALSE(CPB_GetWindowText(&window, buffer, 5));
  CHECK(buffer[0] == '\0');
  CHECK_FALSE(CPB_CopyWindowText(&window, &window));
  CHECK_FALSE(CPB_SetWindowText(nullptr, "Settings"));

  // Drag and resize refuse only a null window; the reported area cannot be read: empty.
  CHECK_FALSE(CPB_BeginWindowDrag(nullptr, nullptr, nullptr));
  CPB_Rect area{1, 2, 3, 4};
  CHECK(CPB_BeginWindowDrag(&window, nullptr, &area));
  CHECK(area.IsEmpty());
  CHECK(CPB_BeginWindowResize(&window, nullptr));
  int32_t l = 9, t = 9, r = 9, b = 9;
  CHECK_FALSE(CPB_GetFrameMargins(&window, &l, &t, &r, &b));
  CHECK_FALSE(CPB_GetFrameMargins(&window, &l, nullptr, &r, &b));
  CHECK(l == 9);

  CPB_Rect work;
  REQUIRE(CPB_GetWorkArea(&work));
  CHECK((work.right == kCPB_ScreenWidth && work.bottom == kCPB_ScreenHeight));
  CHECK(CPB_GetProcessorCount() >= 1);
  CHECK(!CPB_GetCommandLine().empty());
}

TEST_CASE("coordinate conversions leave points alone without a readable window", "[raster]") {
  int window = 0;
  using PointOp = void (*)(void*, CPB_Point*);
  using RectOp = void (*)(void*, CPB_Rect*);
  const PointOp pointOps[] = {CPB_ClientToScreen, CPB_ScreenToClient, CPB_ClientToWindow,
                              CPB_ScreenToWindow, CPB_WindowToScreen, CPB_WindowToClient};
  const RectOp rectOps[] = {CPB_ClientToScreen, CPB_ScreenToClient, CPB_ClientToWindow,
                            CPB_ScreenToWindow, CPB_WindowToScreen, CPB_WindowToClient};
  for (void* w : {static_cast<void*>(nullptr), static_cast<void*>(&window)}) {
    for (PointOp op : pointOps) {
      CPB_Point p{5, -7};
      op(w, &p);
      op(w, static_cast<CPB_Point*>(nullptr));
      CHECK((p.x == 5 && p.y == -7));
    }
    for (RectOp op : rectOps) {
      CPB_Rect rect{30, 40, 10, 20};  // inverted: would be normalised only if converted
      op(w, &rect);
      CHECK((rect.left == 30 && rect.bottom == 20));
    }
  }
}

TEST_CASE("stretch copies between and within software contexts", "[raster]") {
  // A 4 x 1 strip of 32-bit pixels whose blue byte is the column.
  std::vector<uint8_t> bits(16, 0);
  for (int x = 0; x < 4; ++x) bits[4 * x] = static_cast<uint8_t>(x + 1);
  SoftDC dc;
  dc.pixels.Init(bits.data(), 16, 4, 1, 32, 4, true, 0);
  // Overlapping: columns 0..2 move right by one, reading the pixels as they were.
  const CPB_Rect from{0, 0, 3, 1}, to{1, 0, 4, 1};
  REQUIRE(CPB_StretchBltSelf(&dc, &to, &from));
  CHECK((bits[0] == 1 && bits[4] == 1 && bits[8] == 2 && bits[12] == 3));
  // Between contexts: one source pixel stretched over the whole strip.
  std::vector<uint8_t> other(16, 0);
  other[0] = 42;
  SoftDC src;
  src.pixels.Init(other.data(), 16, 4, 1, 32, 4, true, 0);
  const CPB_Rect one{0, 0, 1, 1}, all{0, 0, 4, 1};
  REQUIRE(CPB_StretchBlt(&dc, &src, &all, &one));
  CHECK((bits[0] == 42 && bits[12] == 42));
  CHECK_FALSE(CPB_StretchBlt(&dc, &src, nullptr, &one));
  CHECK_FALSE(CPB_StretchBltSelf(nullptr, &all, &one));
}
