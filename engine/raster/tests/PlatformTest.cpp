#include "engine/raster/platform/CPB_Input.h"
#include "engine/raster/platform/CPB_Platform.h"
#include "engine/raster/platform/CPB_Utilities.h"

#include <catch2/catch.hpp>

#include <cstring>
#include <string>

namespace {

int gHostCalls = 0;
void host(CPB_Window, CPB_Point* point) {
  ++gHostCalls;
  CHECK_FALSE(CPB_CallHostCallback(nullptr, point));  // no re-entry
}
void other_host(CPB_Window, CPB_Point*) {}

CPB_FileLocation spec_of(const char* path) {
  CPB_FileLocation spec;
  CPB_MakeFileSpec(&spec, path, 1);
  return spec;
}

}  // namespace

TEST_CASE("universes attach and detach the platform", "[engine][raster][platform]") {
  CHECK_FALSE(CPB_PlatformAttach(nullptr, nullptr));  // no globals record yet
  REQUIRE(CPB_GlobalsStartup());                      // the library load
  for (int round = 0; round < 2; ++round) {
    REQUIRE(CPB_PlatformStartup(nullptr, 0));         // the first universe
    CHECK(CPB_GetGlobals()->attachCount == 2);
    REQUIRE(CPB_OSDataExist());
    CHECK(CPB_GetOSData()->refCount == 1);
    CHECK(CPB_NoFilesRegistered());
    CPB_PlatformShutdown();                           // the last universe
    CHECK(CPB_GetGlobals()->attachCount == 1);
    CHECK_FALSE(CPB_OSDataExist());
  }

  int owner = 0;
  REQUIRE(CPB_PlatformStartupWith(&owner, 0, 0, nullptr, nullptr, &host));
  REQUIRE(CPB_PlatformAttach(nullptr, &other_host));  // later attaches change nothing
  CHECK(CPB_GetOSData()->hostCallback == &host);
  CHECK(CPB_FindFileOwner(kCPB_ModuleFileId) == &owner);  // the executable, for the owner
  CPB_FileLocation exe;
  REQUIRE(CPB_GetRegisteredFile(kCPB_ModuleFileId, &exe));
  CHECK(std::string(exe.path).find('/') == 0);
  CPB_Point point{3, 4};
  CHECK(CPB_CallHostCallback(nullptr, &point));
  CHECK(gHostCalls == 1);
  CHECK_FALSE(CPB_CallHostCallback(nullptr, nullptr));
  CPB_OSDataRelease();
  CHECK(CPB_FindFileOwner(kCPB_ModuleFileId) == &owner);  // still attached once
  CHECK(CPB_PlatformShutdownAll());
  CHECK_FALSE(CPB_OSDataExist());
  CHECK(CPB_GlobalsExist());
  CHECK(CPB_GlobalsShutdown());
  CHECK_FALSE(CPB_GlobalsExist());
}

TEST_CASE("the file registry keeps copies packed by id", "[engine][raster][platform]") {
  int a = 0, b = 0, c = 0;
  const CPB_FileLocation one = spec_of("/a/one.txt"), two = spec_of("/a/two.txt");
  CHECK_FALSE(CPB_RegisterFile(&a, 1, &one));  // no record
  REQUIRE(CPB_PlatformStartupNoOwner(0));
  const int64_t before = CPB_MemInUse();
  REQUIRE(CPB_RegisterFile(&a, 25001, &one));
  CHECK_FALSE(CPB_RegisterFile(&a, 25001, &two));  // same owner and id
  REQUIRE(CPB_RegisterFile(&b, 25001, &two));
  CHECK(CPB_FindFileOwner(25001) == &a);  // the first entry
  CHECK(CPB_MemInUse() > before);         // the copies are counted
  CHECK_FALSE(CPB_RegisterFile(nullptr, 7, &one));

  REQUIRE(CPB_RegisterFile(&c, 25100, &one));
  REQUIRE(CPB_RegisterFile(&c, 25101, &two));
  CHECK(CPB_FreeFileId() == 25102);
  CHECK(CPB_LastFileOwner() == &c);
  REQUIRE(CPB_UnregisterFile(25001));
  CHECK(CPB_GetOSData()->files[0].owner == &b);  // moved down
  CHECK(CPB_GetOSData()->files[2].id == 25101);
  CHECK(CPB_GetOSData()->files[3].spec == nullptr);
  CHECK_FALSE(CPB_UnregisterFile(4711));
  CPB_FileLocation out;
  REQUIRE(CPB_GetRegisteredFile(25001, &out));
  CHECK(std::string(out.path) == "/a/two.txt");
  for (const int32_t id : {25001, 25100, 25101})
    REQUIRE(CPB_UnregisterFile(id));
  CHECK(CPB_NoFilesRegistered());
  CHECK(CPB_MemInUse() == before);
  CPB_PlatformShutdown();
}

TEST_CASE("window messages translate into events", "[engine][raster][platform]") {
  const struct {
    uint32_t message;
    uintptr_t word;
    intptr_t longParam;
    int32_t kind, x, y, keyCode;
    uint8_t variant, repeat, doubleClick, shift;
  } cases[] = {
      {0x0010, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0},
      {0x0006, 2, 0, 7, 0, 0, 0, 0, 0, 0, 0},
      {0x0006, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0},
      {0x0005, 1, 0, 11, 0, 0, 0, 0, 0, 0, 0},
      {0x0005, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0x0200, 0x04, (5 << 16) | 0xFFFF, 17, 65535, 5, 0, 0, 0, 0, 1},  // (−1, 5), Shift
      {0x0203, 0, 10 | (20 << 16), 13, 10, 20, 0, 0, 0, 1, 0},
      {0x0100, 'F', 3, 18, 0, 0, 'F', 0, 1, 0, 0},                        // repeat count 3
      {0x0100, 'F', 1, 18, 0, 0, 'F', 0, 0, 0, 0},
      {0x0100, 'F', 32, 18, 0, 0, 'F', 0, 0, 0, 0},
      {0x0104, 'F', 1, 18, 0, 0, 'F', 1, 0, 0, 0},                        // Alt+F
      {0x0101, 'F', 3, 20, 0, 0, 'F', 1, 0, 0, 0},
      {0x0105, 'F', 3, 20, 0, 0, 'F', 0, 0, 0, 0},
      {0x0111, (5u << 16) | 42, 0, 23, 0, 0, 0, 0, 0, 0, 0},
      {0x0400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  int window = 0;
  for (const auto& c : cases) {
    const CPB_Message m{&window, c.message, c.word, c.longParam};
    CPB_Event e;
    REQUIRE(CPB_TranslateMessage(&m, &e));
    INFO(std::hex << c.message << " " << c.word);
    CHECK(e.window == &window);
    CHECK(e.kind == c.kind);
    CHECK((e.x == c.x && e.y == c.y));
    CHECK(e.keyCode == c.keyCode);
    CHECK((e.variant == c.variant && e.repeat == c.repeat && e.doubleClick == c.doubleClick));
    CHECK(e.shift == c.shift);
    CHECK(e.command == e.control);
  }
  CPB_Event e;
  const CPB_Message command{nullptr, 0x0111, (5u << 16) | 42, 0};
  REQUIRE(CPB_TranslateMessage(&command, &e));
  CHECK((e.commandId == 42 && e.notifyCode == 5));
  CHECK_FALSE(CPB_TranslateMessage(nullptr, &e));
}

TEST_CASE("input reads as idle; the cursor hides once", "[engine][raster][platform]") {
  CHECK_FALSE(CPB_IsShiftDown());
  CHECK_FALSE(CPB_IsMouseButtonDown(0));
  CHECK_FALSE(CPB_IsMouseButtonDown(2));
  CHECK_FALSE(CPB_PeekAnyMessage());
  CPB_FlushInputMessages();
  CHECK(CPB_PumpMessages(nullptr, false, false) == 0);
  CHECK((CPB_KeyForChar('a') == 'A' && CPB_KeyForChar('~') == -1 && CPB_CharForKey('7') == '7'));
  const CPB_Point to{12, -3};
  CPB_SetCursorPos(nullptr, &to);
  CPB_Point at{0, 0};
  CPB_GetCursorPos(nullptr, &at);
  CHECK((at.x == 12 && at.y == -3));

  REQUIRE(CPB_PlatformStartupNoOwner(0));
  const int shown = CPB_ShowCursor();
  CPB_HideCursor();
  CPB_HideCursor();
  CHECK_FALSE(CPB_IsCursorVisible(CPB_GetOSData()));
  CHECK(CPB_ShowCursor() == shown);  // visible again after one show
  CHECK(CPB_IsCursorVisible(CPB_GetOSData()));
  CPB_PlatformShutdown();
}

TEST_CASE("rectangle pairs clip in proportion; strips, text and checksums",
          "[engine][raster][platform]") {
  const struct {
    CPB_Rect clipA, clipB, rectA, rectB;
    bool result;
    CPB_Rect outA, outB;
  } cases[] = {
      {{0, 0, 100, 100}, {0, 0, 1000, 1000}, {-10, 0, 90, 100}, {0, 0, 100, 100}, true,
       {0, 0, 90, 100}, {10, 0, 100, 100}},
      {{0, 0, 100, 100}, {0, 0, 1000, 1000}, {-10, 0, 90, 100}, {0, 0, 200, 200}, true,
       {0, 0, 90, 100}, {20, 0, 200, 200}},
      {{0, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 200, 200}, true,
       {0, 0, 50, 50}, {0, 0, 100, 100}},
      {{0, 0, 10, 10}, {0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 10, 10}, false,
       {20, 20, 30, 30}, {0, 0, 10, 10}},
  };
  for (const auto& c : cases) {
    CPB_Rect a = c.rectA, b = c.rectB;
    CHECK(CPB_ClipRectPair(&c.clipA, &c.clipB, &a, &b) == c.result);
    CHECK(CPB_RectEqual(&a, &c.outA));
    CHECK(CPB_RectEqual(&b, &c.outB));
  }

  const CPB_Rect ten{0, 0, 10, 10};
  CPB_Rect strips[4];
  const CPB_Rect hole{2, 2, 8, 8}, cover{-5, -5, 20, 20};
  REQUIRE(CPB_SubtractRect(&ten, &hole, strips) == 4);
  const CPB_Rect expected[4] = {{0, 0, 2, 10}, {8, 0, 10, 10}, {2, 0, 8, 2}, {2, 8, 8, 10}};
  for (int i = 0; i < 4; ++i)
    CHECK(CPB_RectEqual(&strips[i], &expected[i]));
  CHECK(CPB_SubtractRect(&ten, &cover, strips) == 0);
  CHECK(CPB_SubtractRect(&ten, nullptr, strips) == 1);

  const CPB_Rect bounds{0, 0, 100, 100};
  CPB_Rect r{-5, 0, 15, 10};
  CPB_ConstrainRect(&r, &bounds);
  CHECK((r.left == 0 && r.right == 20));
  r = CPB_Rect{0, 0, 200, 10};
  CPB_ConstrainRect(&r, &bounds);
  CHECK((r.left == -100 && r.right == 100));

  uint8_t pascal[5];
  REQUIRE(CPB_CToPascal("abcdefghij", pascal, sizeof pascal));
  CHECK((pascal[0] == 4 && std::memcmp(pascal + 1, "abcd", 4) == 0));
  char back[3];
  REQUIRE(CPB_PascalToC(pascal, back, sizeof back));
  CHECK(std::string(back) == "ab");
  CHECK(CPB_Checksum("abc", 3) == 297);
  const uint8_t words[6] = {1, 0, 0, 0, 0xFF, 2};  // one word, then bytes −1 and 2
  CHECK(CPB_Checksum(words, 6) == 1 + 0 + static_cast<uint32_t>(-1 + 1) + 2);
  CHECK((CPB_StrCompare("a\x80", "a\x7F") == 1 && CPB_StrCompare(nullptr, "a") == 0));
  CHECK(CPB_MessageBox("test", 1) == kCPB_ButtonYes);
  CHECK(CPB_FactorProduct(nullptr) == 1.0f);
  CPB_SetFactorHookY([](void*) { return 2.0f; });
  CPB_SetFactorHookZ([](void*) { return 3.0f; });
  CHECK((CPB_FactorProduct(nullptr) == 6.0f && CPB_FactorZY(nullptr) == 6.0f));
  CPB_SetFactorHookY(nullptr);
  CPB_SetFactorHookZ(nullptr);
}
