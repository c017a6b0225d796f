// The FFmpeg core both media plug-ins share: a movie reader (one demux and decode context per
// stream in use, frame-exact seeking, BGRA frames with rows last row first, interleaved 16-bit
// audio) and a movie writer (encoders, muxer, and the output written through the safe
// replacement of the user's file).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct MPMovieStreamInfo {
  int avIndex = -1;  // the stream's number in the container
  int64_t startTime = 0;  // in the stream's time base, as the probe found it
  bool video = false;
  double duration = 0.0;  // seconds
  // Video
  int32_t width = 0;
  int32_t height = 0;
  int32_t frameCount = 0;
  double frameRate = 0.0;
  int32_t bitsPerPixel = 0;
  bool hasAlpha = false;
  // Audio
  int32_t sampleRate = 0;
  int32_t channels = 0;
  int64_t sampleCount = 0;
  int32_t sourceBits = 0;
};

class MPStreamDecoder;

class MPMovieReader {
public:
  MPMovieReader();
  ~MPMovieReader();
  MPMovieReader(const MPMovieReader&) = delete;
  MPMovieReader& operator=(const MPMovieReader&) = delete;

  // Probes the file and lists its usable video and audio streams; false when it is no movie.
  bool Open(const char* path);
  const std::vector<MPMovieStreamInfo>& Streams() const { return fStreams; }
  // Frame n (from 0) of a video stream (position in Streams()) as BGRA, rows last row first,
  // width x height (scaled when the stream's size differs). False past the end or on damage.
  bool ReadVideoFrame(size_t stream, uint32_t frame, uint8_t* bgra, int32_t width,
                      int32_t height);
  // Sample frames first..first+count-1 of an audio stream as interleaved signed 16-bit samples
  // in out (count x channels values). Frames that cannot be decoded are zero; the answer is
  // the number of frames up to the last one decoded.
  int64_t ReadAudio(size_t stream, int64_t first, int64_t count, int16_t* out);
  // Frames the last ReadVideoFrame decoded and dropped before its frame (a measure of seeks).
  int32_t LastSkipped() const { return fLastSkipped; }

private:
  MPStreamDecoder* Decoder(size_t stream);

  std::string fPath;
  std::vector<MPMovieStreamInfo> fStreams;
  std::vector<std::unique_ptr<MPStreamDecoder>> fDecoders;
  int32_t fLastSkipped = 0;
};

// Output settings. Codec names are FFmpeg encoder names ("libx264", "mjpeg", ...).
struct MPVideoSettings {
  std::string encoder;
  int32_t width = 0;  // output size; 0 keeps the input's
  int32_t height = 0;
  int32_t rateNum = 30;  // frame rate as a fraction
  int32_t rateDen = 1;
  int64_t bitrate = 0;  // bits per second; 0 leaves the encoder's rate control
  int32_t quality = 0;  // 1..100, 0 not given
  std::string profile;  // H.264 profile name, empty for the default
  std::string pixelFormat;  // empty: the encoder's first
};

struct MPAudioSettings {
  std::string encoder;
  int32_t sampleRate = 0;  // 0 keeps the input's
  int32_t channels = 0;
  int64_t bitrate = 0;
};

class MPMovieWriter {
public:
  MPMovieWriter();
  ~MPMovieWriter();  // an unfinished movie is dropped; the old file stays
  MPMovieWriter(const MPMovieWriter&) = delete;
  MPMovieWriter& operator=(const MPMovieWriter&) = delete;

  // format: the muxer name ("mp4", "mov", "avi", "asf").
  bool Open(const char* path, const char* format);
  bool AddVideo(const MPVideoSettings& settings, int32_t inputWidth, int32_t inputHeight);
  // Input: interleaved PCM, 8 (unsigned) or 16 bits.
  bool AddAudio(const MPAudioSettings& settings, int32_t inputRate, int32_t inputChannels,
                int32_t inputBits);
  bool HasVideo() const;
  bool HasAudio() const;
  bool Begin();
  bool IsWriting() const { return fBegun && !fFinished; }
  // One BGRA frame, rows last row first, shown at frame number n of the output rate.
  bool WriteVideo(const uint8_t* bgra, int64_t frameNumber);
  // Audio is stamped by its running sample count.
  bool WriteAudio(const void* samples, int32_t frames);
  // Drains the encoders, writes the trailer and makes the file; false leaves the old file.
  bool Finish();
  const std::string& Error() const { return fError; }

  struct Impl;

private:
  std::unique_ptr<Impl> fImpl;
  bool fBegun = false;
  bool fFinished = false;
  std::string fError;
};

// The x264 constant rate factor and the MJPEG quantiser of a quality 1..100 (one fixed
// mapping, falling as the quality rises).
double MPQualityToCrf(int32_t quality);
int32_t MPQualityToQscale(int32_t quality);
