// MPMovieFileReader - the movie reader both plug-ins build on: the FFmpeg core's streams as
// framework streams, frames into the frame bitmap, audio as interleaved 16-bit PCM.
#pragma once

#include "plugins/media/MPMediaFile.h"
#include "plugins/media/MPMovie.h"

struct MPReaderTraits {
  bool reportAlpha;  // the video info tells whether the source carries alpha
  bool padAudio;     // ReadAudio answers the whole range, silence after the stream's end
};

class MPMovieFileReader : public MPMediaFile {
public:
  MPMovieFileReader(const char* path, const char* optionText, MPReaderTraits traits);
  ~MPMovieFileReader() override;

  bool IsOpen() const { return fOpen; }
  bool ReadVideoFrame(uint32_t frame) override;
  uint32_t ReadAudio(uint32_t firstSample, uint32_t lastSample, void* buffer) override;
  void PlayAudio(uint32_t firstSample, uint32_t lastSample) override;
  void StopPlayback() override;
  MPMovieReader& Movie() { return fMovie; }

private:
  size_t CoreIndex(BMediaStream* stream) const;

  MPReaderTraits fTraits;
  MPMovieReader fMovie;
  bool fOpen = false;
  struct Playback;
  Playback* fPlayback = nullptr;
};

// A reader of the path, or null when it does not open.
BMediaFile* MPOpenMovieReader(const char* path, const char* optionText, MPReaderTraits traits);
