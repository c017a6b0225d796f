// Movies and presets from outside: damaged, cut and lying files end in false or null, never in
// a crash or a hang.
#include "plugins/media/tests/MediaTestSupport.h"

#include <catch2/catch.hpp>

#include <fstream>
#include <memory>
#include <random>

using namespace media_test;

namespace {

std::vector<uint8_t> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

void write_all(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
}

// Opens a movie through each plug-in and reads everything it offers; the answers may be
// anything but the reading must end.
void read_everything(const std::string& path) {
  for (int which : {0, 1}) {
    std::unique_ptr<BMediaFile, void (*)(BMediaFile*)> file(
        plugin(which)->OpenFile(path.c_str(), 0, 0, nullptr), release);
    if (!file)
      continue;
    if (file->CountVideoStreams() > 0) {
      file->SelectVideoStream(0);
      const BMediaVideoStreamInfo* info = file->VideoStream(-1)->GetInfo();
      if (file->SetVideoFormat(info->width, info->height, 32, 257))
        for (int n = std::min(info->frameCount, 40) - 1; n >= 0; n -= 3)
          file->ReadVideoFrame(uint32_t(n));
    }
    if (file->CountAudioStreams() > 0) {
      file->SelectAudioStream(0);
      BMediaAudioStreamInfo info = *file->AudioStream(-1)->GetInfo();
      int32_t count = std::min(info.frameCount, 200000);
      std::vector<int16_t> samples(size_t(std::max(count, 1)) * size_t(info.channels));
      if (count > 0)
        file->ReadAudio(0, uint32_t(count - 1), samples.data());
    }
  }
}

}  // namespace

TEST_CASE("Cut, zero-filled and bit-flipped movies end in a clear answer") {
  for (const char* name : {"good.mp4", "good.avi"}) {
    INFO(name);
    std::string path = scratch(name);
    run("ffmpeg -v error -y -f lavfi -i testsrc2=s=96x64:r=25:d=1 -f lavfi -i sine=d=1 "
        "-c:v " + std::string(name[5] == 'm' ? "libx264" : "mjpeg") + " -c:a " +
        std::string(name[5] == 'm' ? "aac" : "pcm_s16le") + " '" + path + "'");
    std::vector<uint8_t> good = read_all(path);
    REQUIRE(good.size() > 1000);
    std::string bad = scratch(std::string("bad_") + name);
    for (double keep : {0.0, 0.02, 0.3, 0.6, 0.95}) {
      write_all(bad, std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() * keep)));
      read_everything(bad);
    }
    write_all(bad, std::vector<uint8_t>(good.size(), 0));
    read_everything(bad);
    std::mt19937 random(5);
    for (int round = 0; round < 6; ++round) {
      std::vector<uint8_t> flipped = good;
      for (int k = 0; k < 40; ++k)
        flipped[random() % flipped.size()] ^= uint8_t(1 << (random() % 8));
      write_all(bad, flipped);
      read_everything(bad);
    }
  }
}

TEST_CASE("Frame sizes a header claims are checked") {
  std::string path = scratch("claims.avi");
  run("ffmpeg -v error -y -f lavfi -i testsrc2=s=96x64:r=25:d=0.4 -c:v rawvideo -pix_fmt bgra '" +
      path + "'");
  std::vector<uint8_t> good = read_all(path);
  // The stream format chunk holds the bitmap header: width and height follow its size field.
  auto at = std::search(good.begin(), good.end(), std::begin("strf") , std::end("strf") - 1);
  REQUIRE(at != good.end());
  size_t header = size_t(at - good.begin()) + 8;
  for (int32_t side : {1, 20000, -20000, 0}) {
    INFO(side);
    std::vector<uint8_t> lying = good;
    std::memcpy(&lying[header + 4], &side, 4);
    std::memcpy(&lying[header + 8], &side, 4);
    std::string bad = scratch("lying.avi");
    write_all(bad, lying);
    read_everything(bad);
  }
}

TEST_CASE("Writers refuse hostile headers and profiles outside the preset folder") {
  BMediaPreset* h264 = preset("MPEG-4 H.264");
  REQUIRE(h264);
  std::unique_ptr<BMediaFile, void (*)(BMediaFile*)> file(
      h264->OpenFile(scratch("hostile.mp4").c_str(), 1, 0, nullptr), release);
  REQUIRE(file);
  BMediaBitmapHeader huge{40, 20000, 20000, 1, 32, 0, 0, 0, 0, 0, 0};
  CHECK_FALSE(file->AddStream(1, &huge, 0));
  BMediaBitmapHeader overflow{40, 16384, INT32_MIN, 1, 32, 0, 0, 0, 0, 0, 0};
  CHECK_FALSE(file->AddStream(1, &overflow, 0));
  BMediaWaveFormat wave{1, 0, 44100, 0, 0, 16, 0};
  CHECK_FALSE(file->AddStream(0, &wave, 0));
  CHECK_FALSE(file->AddStream(7, &wave, 0));
  CHECK_FALSE(file->BeginWriting());  // no stream
  file.reset();
  CHECK_FALSE(fs::exists(scratch("hostile.mp4")));

  // A movie left unfinished leaves the file it would have replaced as it was.
  std::string kept = scratch("kept.mp4");
  std::ofstream(kept) << "old";
  BMediaFile* unfinished = h264->OpenFile(kept.c_str(), 1, 0, nullptr);
  REQUIRE(unfinished);
  unfinished->SetFrameRate(24.0);
  BMediaBitmapHeader small{40, 16, 16, 1, 32, 0, 16 * 16 * 4, 0, 0, 0, 0};
  std::vector<uint8_t> pixels(16 * 16 * 4, 128);
  CHECK(unfinished->AddStream(1, &small, 0));
  CHECK(unfinished->BeginWriting());
  CHECK(unfinished->WriteVideoFrame(0.0, 1 / 24.0, pixels.data()));
  unfinished->Release();
  CHECK(read_all(kept) == std::vector<uint8_t>{'o', 'l', 'd'});

  // An ASF preset of one's own naming a profile outside its folder opens nothing.
  fs::path folder = fs::path(KIVO_TEST_BINARY_DIR) / "own_presets";
  fs::create_directories(folder / "inner");
  std::ofstream(folder / "outside.prx") << "profile";
  std::ofstream(folder / "inner" / "inside.prx") << "profile";
  std::ofstream(folder / "inner" / "p.xml")
      << "<Presets><MediaPreset name=\"out\" profile=\"../outside.prx\"><video codec=\"wmv8\"/>"
         "</MediaPreset><MediaPreset name=\"in\" profile=\"inside.prx\"><video codec=\"wmv8\"/>"
         "</MediaPreset><MediaPreset name=\"none\"><video codec=\"wmv8\"/></MediaPreset></Presets>";
  BMediaPlugin* dshow = plugin(1);
  uint64_t before = dshow->GetPresetCount();
  REQUIRE(dshow->LoadPresetFile((folder / "inner" / "p.xml").c_str()));
  REQUIRE(dshow->GetPresetCount() == before + 3);
  std::string out = scratch("out.wmv");
  CHECK(dshow->GetPreset(before)->OpenFile(out.c_str(), 1, 0, nullptr) == nullptr);
  BMediaFile* inside = dshow->GetPreset(before + 1)->OpenFile(out.c_str(), 1, 0, nullptr);
  CHECK(inside != nullptr);
  release(inside);
  CHECK(dshow->GetPreset(before + 2)->OpenFile(out.c_str(), 1, 0, nullptr) == nullptr);
  // An AVI goes on without a profile.
  BMediaFile* avi = dshow->GetPreset(before + 2)->OpenFile(scratch("out.avi").c_str(), 1, 0, nullptr);
  CHECK(avi != nullptr);
  release(avi);
}
