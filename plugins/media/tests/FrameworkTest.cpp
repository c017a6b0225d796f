// The plug-in framework on its own: texts, option texts and options, media files and presets.
#include "plugins/media/MPMediaFile.h"
#include "plugins/media/MPMediaPlugin.h"
#include "plugins/media/MPMediaPreset.h"
#include "plugins/media/MPMediaPresetOption.h"
#include "plugins/media/MPString.h"

#include "image/media/BMediaHost.h"

#include <catch2/catch.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct LabelScope {
  LabelScope() { MPSetLabelCallback(BMediaPluginLabel, nullptr); }
  ~LabelScope() { MPSetLabelCallback(nullptr, nullptr); }
};

class TestPlugin : public MPMediaPlugin {
public:
  TestPlugin() : MPMediaPlugin("t", "T", "test", 1, 1, kBPluginMedia, 0) {}
  BMediaFile* OpenFile(const char* path, int32_t mode, uint32_t, const char* options) override {
    return mode == 1 ? new MPMediaFile(path, options) : nullptr;
  }
};

std::string write_file(const std::string& name, const std::string& text) {
  fs::path path = fs::path(KIVO_TEST_BINARY_DIR) / name;
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

}  // namespace

TEST_CASE("MPString splits, compares, searches and reads numbers") {
  MPString abc("a/b/c");
  CHECK(std::string(abc.AfterFirst('/').Text()) == "b/c");
  CHECK(std::string(abc.AfterLast('/').Text()) == "c");
  CHECK(std::string(abc.BeforeFirst('/').Text()) == "a");
  CHECK(std::string(abc.BeforeLast('/').Text()) == "a/b");
  CHECK(std::string(MPString("abc").AfterFirst('/').Text()).empty());
  CHECK(std::string(MPString("abc").BeforeFirst('/').Text()) == "abc");
  CHECK(std::string(MPString("abc").Left(10).Text()) == "abc");
  CHECK(std::string(MPString("5k").Right(4).Text()) == "5k");

  CHECK(MPString("a/").Find("/") == 1);
  CHECK(MPString("xab").Find("AB") == 1);
  CHECK(MPString("abc").Find("abc") == 0);
  CHECK(MPString("abc").Find("") == -1);
  CHECK(MPString("mjpg").CompareNoCase("MJPG") == 0);
  CHECK(MPString("mjpg2").CompareNoCase("MJPG") > 0);
  CHECK(MPString("mjp").CompareNoCase("MJPG") == -1);

  struct {
    const char* text;
    bool whole;
    int32_t value;
  } numbers[] = {{"128", true, 128}, {"128kbps", false, 128}, {" +7", true, 7},
                 {"4294967295", true, -1}};
  for (auto& n : numbers) {
    int32_t value = 0;
    CHECK(MPString(n.text).ParseULong(&value) == n.whole);
    CHECK(value == n.value);
  }
  int32_t untouched = 5;
  for (const char* bad : {"kbps", "", "4294967296"})
    CHECK_FALSE(MPString(bad).ParseULong(&untouched));
  CHECK(untouched == 5);
  double rate = 0;
  CHECK(MPString("29.97").ParseDouble(&rate));
  CHECK(rate == 29.97);

  CHECK(std::string(MPString::Format("%ld/%.*f", 4L, 0, 70.0).Text()) == "4/70");
  CHECK(std::string(MPString::Format("%ld/%s", 31L, "").Text()) == "31/");
  std::string longer(300, 'x');
  CHECK(std::string(MPString::Format("%s", longer.c_str()).Text()) == longer);
}

TEST_CASE("MPString converts to UTF-16 with surrogates and survives bad bytes") {
  MPString clef("a\xF0\x9D\x84\x9E");  // U+1D11E
  std::u16string wide = clef.WideText();
  CHECK(wide == std::u16string{u'a', char16_t(0xD834), char16_t(0xDD1E)});
  CHECK(std::string(MPString(wide.c_str()).Text()) == clef.Text());
  CHECK(MPUtf8ToUtf16("\xC3") == std::u16string(1, char16_t(0xFFFD)));
  CHECK(MPUtf8ToUtf16("\xED\xA0\x80x") == std::u16string{char16_t(0xFFFD), char16_t(0xFFFD),
                                                          char16_t(0xFFFD), u'x'});
  CHECK(MPUtf16ToUtf8(std::u16string(1, char16_t(0xD800))) == "\xEF\xBF\xBD");
}

TEST_CASE("MPString makes paths absolute against a folder") {
  CHECK(std::string(MPString::FullPath("p.prx", "/a/b").Text()) == "/a/b/p.prx");
  CHECK(std::string(MPString::FullPath("../x/./p.prx", "/a/b").Text()) == "/a/x/p.prx");
  CHECK(std::string(MPString::FullPath("/etc/passwd", "/a/b").Text()) == "/etc/passwd");
  CHECK(std::string(MPString::FullPath("sub\\p.prx", "/a").Text()) == "/a/sub/p.prx");
}

TEST_CASE("Option texts become option tables") {
  using Table = std::map<int32_t, std::string>;
  struct {
    const char* text;
    Table table;
  } cases[] = {
      {"4/70/31/NTSC", {{4, "70"}, {31, "NTSC"}}},
      {"4/70/4/80", {{4, "80"}}},
      {"4/70/", {{4, "70"}}},
      {"0/5", {}}, {"43/5", {}}, {"x/5", {}}, {"/5", {}}, {"4/", {}}, {"7", {}}, {nullptr, {}},
  };
  for (auto& c : cases) {
    INFO((c.text ? c.text : "(null)"));
    CHECK(MPParseOptionText(c.text) == c.table);
  }
}

TEST_CASE("A media file answers its options by id") {
  MPMediaFile file("movie.avi", "4/70/31/NTSC/11/High/1/Bitrate/20/junk");
  int32_t value = 0;
  float real = 0;
  CHECK(file.GetIntOption(4, &value));
  CHECK(value == 70);
  CHECK(file.GetFloatOption(4, &real));
  CHECK(real == 70.0f);
  value = 9;
  CHECK_FALSE(file.GetIntOption(31, &value));  // not a number
  CHECK_FALSE(file.GetIntOption(5, &value));   // absent
  CHECK(value == 9);
  uint32_t choice = 0;
  CHECK_FALSE(file.GetChoiceOption(31, &choice));  // no labels without the host
  LabelScope scope;
  CHECK(file.GetChoiceOption(31, &choice));
  CHECK(choice == 32);
  // "High" is a quality and a profile: the profile option finds its own choice.
  CHECK(file.GetChoiceOption(11, &choice));
  CHECK(choice == 15);
  CHECK(file.GetChoiceOption(1, &choice));
  CHECK(choice == 3);
  CHECK_FALSE(file.GetChoiceOption(20, &choice));
}

TEST_CASE("Range and choice options format their values and keep their settings") {
  LabelScope scope;
  MPMediaPresetOptionRange range(4);
  CHECK((range.GetMinimum() == 0 && range.GetMaximum() == 100 && range.GetValue() == 100));
  CHECK((range.GetStepCount() == 0 && range.HasStepList()));
  range.SetStep(1);
  CHECK((range.GetStepCount() == 1 && !range.HasStepList()));
  range.AddStep(2);
  CHECK(range.HasStepList());
  CHECK(std::string(range.FormatValue(70.0f)) == "4/70");
  range.SetPrecision(2);
  CHECK(std::string(range.FormatValue(70.0f)) == "4/70.00");
  CHECK(std::string(range.GetLabel()) == "Video Quality");

  MPMediaPresetOptionChoice choice(31);
  choice.AddChoice(32);
  choice.AddChoice(33);
  choice.SetSelectedIndex(1);
  choice.SetSelectedIndex(5);
  CHECK(choice.GetSelectedIndex() == 1);
  CHECK(choice.GetChoiceId(5) == 0);
  CHECK(std::string(choice.GetChoiceLabel(1)) == "PAL");
  CHECK(std::string(choice.FormatValue("PAL")) == "31/PAL");
  MPSetLabelCallback(nullptr, nullptr);
  CHECK(choice.GetLabel() == nullptr);
}

TEST_CASE("A media file keeps streams, selection and its frame bitmap") {
  MPMediaFile file("x.mov", nullptr);
  CHECK((file.CountVideoStreams() == 0 && file.VideoStream(-1) == nullptr));
  CHECK((file.AllStreamsReady() && file.FrameBits() == nullptr));
  CHECK((file.VideoFlags() == 257 && file.FrameRate() == 30.0));

  CHECK(file.SetVideoFormat(640, 480, 32, 257));
  uint8_t* bits = file.FrameBits();
  REQUIRE(bits);
  file.SetVideoFormat(640, 480, 32, 1);
  CHECK(file.FrameBits() == bits);
  file.SetVideoFormat(320, 240, 32, 257);
  REQUIRE(file.FrameBits());
  file.ReleaseFrameBitmap();
  CHECK(file.FrameBits() == nullptr);
  CHECK_FALSE(file.SetVideoFormat(0, 240, 32, 257));
  CHECK_FALSE(file.SetVideoFormat(20000, 20000, 32, 257));
  CHECK(file.FrameBits() == nullptr);

  auto* first = new MPMediaVideoStream(&file, 0, 1.0);
  first->Info().width = 8;
  first->Info().height = 4;
  CHECK(file.AttachVideoStream(first) == 0);
  CHECK(file.AttachVideoStream(new MPMediaVideoStream(&file, 1, 1.0)) == 1);
  CHECK_FALSE(file.AllStreamsReady());
  CHECK(file.SelectVideoStream(0));
  CHECK(file.VideoWidth() == 8);
  CHECK(file.VideoStream(-1) == first);
  CHECK_FALSE(file.SelectVideoStream(7));  // outside the list: nothing selected
  CHECK(file.VideoStream(-1) == nullptr);
  file.SelectVideoStream(0);
  file.Close();
  CHECK((file.CountVideoStreams() == 0 && file.VideoStream(-1) == nullptr));
}

TEST_CASE("Writers accept only sound video headers and wave formats") {
  BMediaBitmapHeader header{40, 64, 48, 1, 32, 0, 64 * 48 * 4, 10000, 10000, 0, 0};
  BMediaBitmapHeader out;
  CHECK(MPValidBitmapHeader(&header, &out));
  struct {
    int32_t width, height;
    uint16_t bits;
  } bad[] = {{0, 48, 32}, {64, 0, 32}, {-5, 48, 32}, {16385, 48, 32}, {64, INT32_MIN, 32},
             {64, 48, 24}};
  for (auto& b : bad) {
    header.biWidth = b.width;
    header.biHeight = b.height;
    header.biBitCount = b.bits;
    CHECK_FALSE(MPValidBitmapHeader(&header, &out));
  }
  BMediaWaveFormat wave{1, 2, 44100, 176400, 4, 16, 0};
  BMediaWaveFormat copy;
  CHECK(MPValidWaveFormat(&wave, &copy));
  wave.nChannels = 0;
  CHECK_FALSE(MPValidWaveFormat(&wave, &copy));
  CHECK_FALSE(MPValidBitmapHeader(nullptr, &out));
}

TEST_CASE("Preset files give presets with their attributes and validated trees") {
  std::string path = write_file("presets.xml", R"(<?xml version="1.0"?>
<Presets>
  <MediaPreset NAME="A" default="mp4">
    <video codec="h.264" bitrate="128kbps" framerate="29.97" size="640x480" requiredosversion="99.0"/>
    <video codec="mjpg" bitrate="800000" size="0x480" requiredosversion="6.1.2"/>
    <audio codec="aac" bitrate="128 kbps"/>
  </MediaPreset>
  <MediaPreset name="B" requiredosversion="6">
    <video requiredosversion="6.x" framerate="fast"/>
  </MediaPreset>
  <MediaPreset name="C"><video codec="dv" requiredosversion="10.1"/></MediaPreset>
  <MediaPreset name="D" requiredosversion="11.0"/>
</Presets>)");
  TestPlugin plugin;
  REQUIRE(plugin.LoadPresetFile(path.c_str()));
  REQUIRE(plugin.GetPresetCount() == 2);  // C lost its only child, D its whole self
  BMediaPreset* a = plugin.GetPreset(0);
  CHECK(std::string(a->GetName()) == "A");
  CHECK(std::string(a->GetFilePath()) == path);
  CHECK(std::string(plugin.Preset(0)->GetVideoAttribute("codec")) == "mjpg");
  int32_t bits = -1, width = -1, height = -1;
  double rate = -1;
  CHECK(a->GetVideoBitrate(&bits));
  CHECK(bits == 800000);
  CHECK_FALSE(a->GetAudioBitrate(&bits));
  CHECK(bits == 0);
  CHECK_FALSE(a->GetSize(&width, &height));
  CHECK((width == 0 && height == 480));
  CHECK_FALSE(a->GetFrameRate(&rate));
  BMediaPreset* b = plugin.GetPreset(1);
  CHECK(std::string(b->GetName()) == "B");
  CHECK_FALSE(b->GetFrameRate(&rate));
  CHECK(rate == 0);
  CHECK(b->GetPlugin() == &plugin);

  struct {
    const char* text;
    int32_t bits;
  } bitrates[] = {{"800000", 800000}, {"128kbps", 128000}, {"128 kbps", 0}, {"128Kbps", 0},
                  {"kbps", 0}, {"high", 0}, {"", 0}, {"4294967kbps", 0}};
  for (auto& c : bitrates) {
    int32_t out = -1;
    CHECK(MPMediaPreset::ParseBitrate(c.text, &out) == (c.bits != 0));
    CHECK(out == c.bits);
  }
}

TEST_CASE("Preset pointers and options outlive further preset files") {
  std::string one = write_file("one.xml", R"(<Presets><MediaPreset name="1"><video codec="x"/></MediaPreset></Presets>)");
  std::string two = write_file("two.xml", R"(<Presets><MediaPreset name="2"/><MediaPreset name="3"/></Presets>)");
  TestPlugin plugin;
  REQUIRE(plugin.LoadPresetFile(one.c_str()));
  BMediaPreset* first = plugin.GetPreset(0);
  plugin.Preset(0)->AddOption(new MPMediaPresetOptionRange(4));
  for (int i = 0; i < 20; ++i)
    REQUIRE(plugin.LoadPresetFile(two.c_str()));
  CHECK(plugin.GetPreset(0) == first);
  CHECK(first->GetOptionCount() == 1);
  CHECK(std::string(first->GetName()) == "1");
  // The preset opens files through its plug-in and hands itself over.
  BMediaFile* file = first->OpenFile("out.avi", 1, 0, "4/5");
  REQUIRE(file);
  CHECK(static_cast<MPMediaFile*>(file)->Preset() == first);
  file->Release();
  CHECK(first->OpenFile("out.avi", 0, 0, nullptr) == nullptr);
}

TEST_CASE("Hostile preset files give no presets and no crash") {
  std::string deep = "<Presets><MediaPreset name=\"deep\">";
  for (int i = 0; i < 100000; ++i)
    deep += "<e>";
  std::string wide = "<Presets><MediaPreset name=\"wide\">";
  for (int i = 0; i < 5000; ++i)
    wide += "<e/>";
  wide += "</MediaPreset></Presets>";
  struct {
    const char* name;
    std::string text;
  } files[] = {
      {"broken.xml", "<Presets><MediaPreset name=\"x\"></Presets>"},
      {"empty.xml", ""},
      {"none.xml", "<Presets/>"},
      {"deep.xml", deep},
      {"wide.xml", wide},
      {"laughs.xml", "<!DOCTYPE Presets [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                     "<Presets><MediaPreset name=\"&b;\"/></Presets>"},
      {"huge.xml", "<Presets>" + std::string(2 << 20, ' ') + "<MediaPreset name=\"h\"/></Presets>"},
  };
  TestPlugin plugin;
  for (auto& f : files) {
    INFO(f.name);
    CHECK_FALSE(plugin.LoadPresetFile(write_file(f.name, f.text).c_str()));
  }
  CHECK_FALSE(plugin.LoadPresetFile("/no/such/file.xml"));
  CHECK(plugin.GetPresetCount() == 0);
}
