#include "plugins/media/MPMediaFile.h"

#include "plugins/media/MPMediaPreset.h"
#include "plugins/media/MPMediaPresetOption.h"

#include <cstdlib>
#include <cstring>
#include <new>

std::map<int32_t, std::string> MPParseOptionText(const char* optionText) {
  std::map<int32_t, std::string> table;
  MPString rest(optionText);
  while (rest.Find("/") >= 0) {
    MPString key = rest.BeforeFirst('/');
    MPString tail = rest.AfterFirst('/');
    MPString value;
    if (tail.Find("/") >= 0) {
      value = tail.BeforeFirst('/');
      rest = tail.AfterFirst('/');
    } else {
      value = tail;
      rest = MPString();
    }
    int32_t id = 0;
    if (key.Length() > 0 && key.ParseULong(&id) && id >= 1 && id <= 42 && value.Length() > 0)
      table[id] = value.Text();
  }
  return table;
}

MPMediaFile::MPMediaFile(const char* path, const char* optionText)
    : fPath(path), fOptions(MPParseOptionText(optionText)) {}

MPMediaFile::~MPMediaFile() {
  MPMediaFile::Close();
}

int64_t MPMediaFile::AttachVideoStream(BMediaVideoStream* stream) {
  fVideoStreams.push_back(stream);
  return int64_t(fVideoStreams.size()) - 1;
}

int64_t MPMediaFile::AttachAudioStream(BMediaAudioStream* stream) {
  fAudioStreams.push_back(stream);
  return int64_t(fAudioStreams.size()) - 1;
}

BMediaVideoStream* MPMediaFile::VideoStream(int64_t index) {
  if (index == -1)
    index = fSelectedVideo;
  return index >= 0 && index < CountVideoStreams() ? fVideoStreams[size_t(index)] : nullptr;
}

BMediaAudioStream* MPMediaFile::AudioStream(int64_t index) {
  if (index == -1)
    index = fSelectedAudio;
  return index >= 0 && index < CountAudioStreams() ? fAudioStreams[size_t(index)] : nullptr;
}

bool MPMediaFile::AllStreamsReady() {
  for (BMediaAudioStream* stream : fAudioStreams)
    if (!stream->IsReady())
      return false;
  for (BMediaVideoStream* stream : fVideoStreams)
    if (!stream->IsReady())
      return false;
  return true;
}

void MPMediaFile::VideoStreamChanged(int64_t oldIndex, int64_t newIndex) {
  if (oldIndex != -1)
    if (BMediaVideoStream* old = VideoStream(oldIndex))
      old->Close();
  if (newIndex != -1)
    if (BMediaVideoStream* stream = VideoStream(newIndex)) {
      const BMediaVideoStreamInfo* info = stream->GetInfo();
      SetVideoFormat(info->width, info->height, info->depth, 257);
      stream->Open();
    }
}

void MPMediaFile::AudioStreamChanged(int64_t oldIndex, int64_t newIndex) {
  if (oldIndex != -1)
    if (BMediaAudioStream* old = AudioStream(oldIndex))
      old->Close();
  if (newIndex != -1)
    if (BMediaAudioStream* stream = AudioStream(newIndex))
      stream->Open();
}

bool MPMediaFile::SelectVideoStream(int64_t index) {
  // A position outside the list selects nothing.
  if (index < -1 || index >= CountVideoStreams())
    index = -1;
  int64_t previous = fSelectedVideo;
  fSelectedVideo = index;
  VideoStreamChanged(previous, index);
  return index != -1;
}

bool MPMediaFile::SelectAudioStream(int64_t index) {
  if (index < -1 || index >= CountAudioStreams())
    index = -1;
  int64_t previous = fSelectedAudio;
  fSelectedAudio = index;
  AudioStreamChanged(previous, index);
  return index != -1;
}

void MPMediaFile::StopStreams(int32_t argument) {
  if (BMediaAudioStream* audio = AudioStream(-1))
    audio->Stop(0);
  if (BMediaVideoStream* video = VideoStream(-1))
    video->Stop(argument);
}

bool MPMediaFile::SetVideoFormat(int32_t width, int32_t height, int32_t depth, int32_t flags) {
  bool changed = width != fWidth || height != fHeight || depth != fDepth;
  fWidth = width;
  fHeight = height;
  fDepth = depth;
  fFlags = flags;
  if (fFrameBits.empty() || changed) {
    ReleaseFrameBitmap();
    return CreateFrameBitmap();
  }
  return true;
}

bool MPMediaFile::CreateFrameBitmap() {
  ReleaseFrameBitmap();
  if (fWidth <= 0 || fHeight <= 0 || fWidth > kMPMaxFrameSide || fHeight > kMPMaxFrameSide)
    return false;
  try {
    fFrameBits.assign(size_t(fWidth) * size_t(fHeight) * 4, 0);
  } catch (const std::bad_alloc&) {
    fFrameBits.clear();
    return false;
  }
  return true;
}

bool MPMediaFile::ReleaseFrameBitmap() {
  std::vector<uint8_t>().swap(fFrameBits);
  return true;
}

void MPMediaFile::Close() {
  ReleaseFrameBitmap();
  for (BMediaVideoStream* stream : fVideoStreams)
    delete stream;
  for (BMediaAudioStream* stream : fAudioStreams)
    delete stream;
  fVideoStreams.clear();
  fAudioStreams.clear();
}

bool MPMediaFile::SetPreset(BMediaPreset* preset) {
  fPreset = MPMediaPreset::Cast(preset);
  return true;
}

bool MPMediaFile::GetIntOption(int32_t id, int32_t* out) const {
  auto it = fOptions.find(id);
  if (it == fOptions.end() || !out)
    return false;
  const char* text = it->second.c_str();
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text)
    return false;
  *out = int32_t(value);
  return true;
}

bool MPMediaFile::GetFloatOption(int32_t id, float* out) const {
  auto it = fOptions.find(id);
  if (it == fOptions.end() || !out)
    return false;
  const char* text = it->second.c_str();
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text)
    return false;
  *out = float(value);
  return true;
}

namespace {

// The choice ids each choice option of the label table offers.
struct OwnChoices {
  int32_t option;
  uint32_t first, last;
};
constexpr OwnChoices kOwnChoices[] = {{1, 2, 3},    {11, 12, 15}, {20, 21, 22}, {23, 24, 25},
                                      {26, 27, 30}, {31, 32, 33}, {34, 35, 37}, {38, 39, 42}};

bool label_matches(uint32_t id, const std::string& text) {
  for (int32_t variant = 0; variant < 2; ++variant) {
    const char* label = MPLabel(id, variant);
    if (label && text == label)
      return true;
  }
  return false;
}

}  // namespace

bool MPMediaFile::GetChoiceOption(int32_t id, uint32_t* out) const {
  auto it = fOptions.find(id);
  if (it == fOptions.end() || !out || !MPLabel(1))
    return false;
  // The option's own choices come first: "High" is both a quality (10) and a profile (15).
  for (const OwnChoices& own : kOwnChoices)
    if (own.option == id)
      for (uint32_t choice = own.first; choice <= own.last; ++choice)
        if (label_matches(choice, it->second)) {
          *out = choice;
          return true;
        }
  for (uint32_t label = 1; label <= 42; ++label)
    if (label_matches(label, it->second)) {
      *out = label;
      return true;
    }
  return false;
}

bool MPValidBitmapHeader(const void* format, BMediaBitmapHeader* out) {
  if (!format || !out)
    return false;
  std::memcpy(out, format, sizeof *out);
  const int64_t width = out->biWidth, height = out->biHeight < 0 ? -int64_t(out->biHeight)
                                                                  : int64_t(out->biHeight);
  return out->biSize >= sizeof *out && out->biBitCount == 32 && width > 0 && height > 0 &&
         width <= kMPMaxFrameSide && height <= kMPMaxFrameSide;
}

bool MPValidWaveFormat(const void* format, BMediaWaveFormat* out) {
  if (!format || !out)
    return false;
  std::memcpy(out, format, sizeof *out);
  return out->wFormatTag == 1 && (out->wBitsPerSample == 8 || out->wBitsPerSample == 16) &&
         out->nChannels >= 1 && out->nChannels <= 8 && out->nSamplesPerSec >= 1 &&
         out->nSamplesPerSec <= 768000;
}

std::string MPExtension(const char* path) {
  MPString name = MPString(path).AfterLast('/');
  if (name.Length() == 0)
    name = MPString(path);
  if (name.Find(".") < 0)
    return std::string();
  std::string extension = name.AfterLast('.').Text();
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  return extension;
}
