// Movies opened by the media plug-ins' reader: any bytes open or not, and whatever opens reads
// its first frames and sound without a crash or a hang.
#include "fuzz/FuzzSupport.h"
#include "plugins/media/MPMovieFile.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kivo_fuzz::kMaxInput)
    return 0;
  std::string path = kivo_fuzz::WriteScratch("input.mov", data, size);
  BMediaFile* file = MPOpenMovieReader(path.c_str(), nullptr, MPReaderTraits{true, false});
  if (!file)
    return 0;
  if (file->CountVideoStreams() > 0 && file->SelectVideoStream(0)) {
    const BMediaVideoStreamInfo* info = file->VideoStream(-1)->GetInfo();
    if (file->SetVideoFormat(info->width, info->height, 32, 257))
      for (uint32_t n = 0; n < 4 && n < uint32_t(info->frameCount); ++n)
        file->ReadVideoFrame(n);
  }
  if (file->CountAudioStreams() > 0 && file->SelectAudioStream(0)) {
    const BMediaAudioStreamInfo* info = file->AudioStream(-1)->GetInfo();
    std::vector<int16_t> samples(size_t(4096) * size_t(info->channels));
    file->ReadAudio(0, 4095, samples.data());
  }
  file->Release();
  return 0;
}
