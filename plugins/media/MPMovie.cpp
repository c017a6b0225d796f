#include "plugins/media/MPMovie.h"

#include "base/BFileReplacement.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kMaxSide = 16384;

// Damaged movies are answered by return values; FFmpeg's own messages stay quiet.
const bool gQuiet = [] {
  av_log_set_level(AV_LOG_QUIET);
  return true;
}();

// Demuxers that open further files named inside the one given; a movie never needs them.
bool refused_demuxer(const char* name) {
  static const char* const kRefused[] = {"hls", "concat", "dash", "image2", "ffmetadata",
                                         "tee", "webm_dash_manifest", "mpd"};
  for (const char* refused : kRefused)
    if (std::strcmp(name, refused) == 0)
      return true;
  return false;
}

double seconds(int64_t ts, AVRational tb) {
  return double(ts) * av_q2d(tb);
}

}  // namespace

// ==== One stream's demux and decode context ====

class MPStreamDecoder {
public:
  ~MPStreamDecoder() {
    av_frame_free(&fFrame);
    av_packet_free(&fPacket);
    avcodec_free_context(&fCodec);
    avformat_close_input(&fFormat);
    sws_freeContext(fScaler);
    swr_free(&fResampler);
  }

  bool Open(const std::string& path, int avIndex, int64_t startTime = 0) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const AVInputFormat* format = nullptr;
    {
      AVIOContext* probe = nullptr;
      AVDictionary* probeOptions = nullptr;
      av_dict_set(&probeOptions, "protocol_whitelist", "file", 0);
      int rc = avio_open2(&probe, ("file:" + path).c_str(), AVIO_FLAG_READ, nullptr,
                          &probeOptions);
      av_dict_free(&probeOptions);
      if (rc < 0) {
        av_dict_free(&options);
        return false;
      }
      rc = av_probe_input_buffer2(probe, &format, nullptr, nullptr, 0, 1 << 20);
      avio_closep(&probe);
      if (rc < 0 || !format || refused_demuxer(format->name)) {
        av_dict_free(&options);
        return false;
      }
    }
    int rc = avformat_open_input(&fFormat, ("file:" + path).c_str(), format, &options);
    av_dict_free(&options);
    if (rc < 0)
      return false;
    if (avIndex < 0)
      return true;  // probing only
    // Some containers (raw DV) make their streams only while they are read.
    if (avIndex >= int(fFormat->nb_streams) && avformat_find_stream_info(fFormat, nullptr) < 0)
      return false;
    if (avIndex >= int(fFormat->nb_streams))
      return false;
    fStream = fFormat->streams[avIndex];
    const AVCodec* codec = avcodec_find_decoder(fStream->codecpar->codec_id);
    if (!codec)
      return false;
    fCodec = avcodec_alloc_context3(codec);
    if (!fCodec || avcodec_parameters_to_context(fCodec, fStream->codecpar) < 0)
      return false;
    fCodec->pkt_timebase = fStream->time_base;
    if (avcodec_open2(fCodec, codec, nullptr) < 0)
      return false;
    for (unsigned i = 0; i < fFormat->nb_streams; ++i)
      if (int(i) != avIndex)
        fFormat->streams[i]->discard = AVDISCARD_ALL;
    fPacket = av_packet_alloc();
    fFrame = av_frame_alloc();
    fStart = startTime;
    return fPacket && fFrame;
  }

  // 1: a frame in fFrame; 0: the stream ended; -1: an error that ends reading.
  int NextFrame() {
    int damaged = 0;
    for (;;) {
      int rc = avcodec_receive_frame(fCodec, fFrame);
      if (rc == 0)
        return 1;
      if (rc == AVERROR_EOF)
        return 0;
      if (rc != AVERROR(EAGAIN)) {
        // A damaged frame: go on with the next packet, but not for ever.
        if (++damaged > 256)
          return -1;
      }
      if (fDemuxEnded)
        return 0;
      rc = av_read_frame(fFormat, fPacket);
      if (rc < 0) {
        fDemuxEnded = true;
        avcodec_send_packet(fCodec, nullptr);
        continue;
      }
      if (fPacket->stream_index == fStream->index) {
        if (avcodec_send_packet(fCodec, fPacket) < 0 && ++damaged > 256) {
          av_packet_unref(fPacket);
          return -1;
        }
      }
      av_packet_unref(fPacket);
    }
  }

  bool Seek(double time) {
    int64_t ts = fStart + av_rescale_q(int64_t(std::llround(std::max(0.0, time) * AV_TIME_BASE)),
                                       AV_TIME_BASE_Q, fStream->time_base);
    int rc = av_seek_frame(fFormat, fStream->index, ts, AVSEEK_FLAG_BACKWARD);
    if (rc < 0)
      rc = av_seek_frame(fFormat, fStream->index, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    avcodec_flush_buffers(fCodec);
    fDemuxEnded = false;
    fHaveFrame = false;
    return rc >= 0;
  }

  // Seconds from the stream's start of the frame in fFrame; nan when it carries no time.
  double FrameTime() const {
    int64_t ts = fFrame->pts;
    if (ts == AV_NOPTS_VALUE)
      ts = fFrame->best_effort_timestamp;
    return ts == AV_NOPTS_VALUE ? std::nan("") : seconds(ts - fStart, fStream->time_base);
  }

  AVFormatContext* fFormat = nullptr;
  AVStream* fStream = nullptr;
  AVCodecContext* fCodec = nullptr;
  AVPacket* fPacket = nullptr;
  AVFrame* fFrame = nullptr;
  int64_t fStart = 0;
  bool fDemuxEnded = false;
  // Video: the frame in fFrame and its time.
  bool fHaveFrame = false;
  double fFrameTime = 0.0;
  SwsContext* fScaler = nullptr;
  // Audio: the converted samples of the last frame, and where they and the next frame start.
  SwrContext* fResampler = nullptr;
  bool fPositioned = false;
  std::vector<int16_t> fPending;
  int64_t fPendingStart = 0;
  int64_t fNext = 0;
};

// ==== Reader ====

MPMovieReader::MPMovieReader() = default;
MPMovieReader::~MPMovieReader() = default;

bool MPMovieReader::Open(const char* path) {
  if (!path || !*path)
    return false;
  fPath = path;
  MPStreamDecoder probe;
  if (!probe.Open(fPath, -1))
    return false;
  AVFormatContext* format = probe.fFormat;
  if (avformat_find_stream_info(format, nullptr) < 0)
    return false;
  const double fileDuration =
      format->duration != AV_NOPTS_VALUE ? double(format->duration) / AV_TIME_BASE : 0.0;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    AVStream* stream = format->streams[i];
    AVCodecParameters* par = stream->codecpar;
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
      continue;
    MPMovieStreamInfo info;
    info.avIndex = int(i);
    info.startTime = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    info.duration = stream->duration != AV_NOPTS_VALUE && stream->duration > 0
                        ? seconds(stream->duration, stream->time_base)
                        : fileDuration;
    if (!(info.duration >= 0.0 && info.duration < 1.0e7))
      info.duration = 0.0;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
      if (par->width <= 0 || par->height <= 0 || par->width > kMaxSide || par->height > kMaxSide)
        continue;
      AVRational rate = stream->avg_frame_rate;
      if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
      info.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
      if (!(info.frameRate > 0.0 && info.frameRate < 1000.0))
        info.frameRate = 30.0;
      info.video = true;
      info.width = par->width;
      info.height = par->height;
      double frames = stream->nb_frames > 0 ? double(stream->nb_frames)
                                            : std::floor(info.duration * info.frameRate + 0.5);
      info.frameCount = frames > 0 && frames < 2.0e9 ? int32_t(frames) : 0;
      const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(par->format));
      info.hasAlpha = desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA);
      info.bitsPerPixel = desc ? av_get_bits_per_pixel(desc) : 24;
      if (info.frameCount <= 0)
        continue;
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
      if (par->sample_rate <= 0 || par->sample_rate > 768000 || par->ch_layout.nb_channels <= 0 ||
          par->ch_layout.nb_channels > 16)
        continue;
      info.sampleRate = par->sample_rate;
      info.channels = par->ch_layout.nb_channels;
      info.sampleCount = int64_t(info.duration * info.sampleRate);
      info.sourceBits = par->bits_per_raw_sample ? par->bits_per_raw_sample
                                                 : av_get_bytes_per_sample(AVSampleFormat(par->format)) * 8;
    } else {
      continue;
    }
    if (!avcodec_find_decoder(par->codec_id))
      continue;
    fStreams.push_back(info);
  }
  fDecoders.clear();
  fDecoders.resize(fStreams.size());
  return !fStreams.empty();
}

MPStreamDecoder* MPMovieReader::Decoder(size_t stream) {
  if (stream >= fStreams.size())
    return nullptr;
  if (!fDecoders[stream]) {
    auto decoder = std::make_unique<MPStreamDecoder>();
    if (!decoder->Open(fPath, fStreams[stream].avIndex, fStreams[stream].startTime))
      return nullptr;
    fDecoders[stream] = std::move(decoder);
  }
  return fDecoders[stream].get();
}

bool MPMovieReader::ReadVideoFrame(size_t stream, uint32_t frame, uint8_t* bgra, int32_t width,
                                   int32_t height) {
  fLastSkipped = 0;
  if (stream >= fStreams.size() || !fStreams[stream].video || !bgra || width <= 0 ||
      height <= 0)
    return false;
  const MPMovieStreamInfo& info = fStreams[stream];
  if (frame >= uint32_t(info.frameCount))
    return false;
  MPStreamDecoder* d = Decoder(stream);
  if (!d)
    return false;
  const double period = 1.0 / info.frameRate;
  const double target = frame * period;
  const double tolerance = std::min(0.010, period / 2);

  bool found = d->fHaveFrame && std::fabs(d->fFrameTime - target) < tolerance;
  if (!found) {
    // Forward within two seconds decodes on; anything else seeks, a little earlier each time
    // the container lands after the frame.
    bool decodeOn = d->fHaveFrame && target > d->fFrameTime && target < d->fFrameTime + 2.0;
    for (int attempt = 0; attempt < 4 && !found; ++attempt) {
      if (!decodeOn && !d->Seek(target - (attempt == 0 ? 0.0 : attempt * attempt * 1.0)))
        if (attempt > 0)
          break;
      decodeOn = false;
      bool first = true;
      bool late = false;
      for (;;) {
        int rc = d->NextFrame();
        if (rc <= 0) {
          // At the end the last frame stands for the frames it covers.
          found = rc == 0 && d->fHaveFrame && target < d->fFrameTime + period * 1.5;
          break;
        }
        double t = d->FrameTime();
        if (std::isnan(t))
          t = d->fHaveFrame ? d->fFrameTime + period : target;
        d->fHaveFrame = true;
        d->fFrameTime = t;
        if (t + tolerance >= target) {
          late = first && t - tolerance > target && target > 0.0;
          found = !late;
          break;
        }
        first = false;
        ++fLastSkipped;
      }
      if (!late)
        break;
    }
  }
  if (!found)
    return false;

  AVFrame* f = d->fFrame;
  if (f->width <= 0 || f->height <= 0 || f->width > kMaxSide || f->height > kMaxSide)
    return false;
  AVPixelFormat source = AVPixelFormat(f->format);
  d->fScaler = sws_getCachedContext(d->fScaler, f->width, f->height, source, width, height,
                                    AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!d->fScaler)
    return false;
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(source);
  if (desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB)) {
    int matrix = f->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    bool fullRange = f->color_range == AVCOL_RANGE_JPEG || source == AV_PIX_FMT_YUVJ420P ||
                     source == AV_PIX_FMT_YUVJ422P || source == AV_PIX_FMT_YUVJ444P;
    sws_setColorspaceDetails(d->fScaler, sws_getCoefficients(matrix), fullRange,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  }
  // Rows last row first: start at the last row and step backwards.
  uint8_t* rows[4] = {bgra + size_t(height - 1) * size_t(width) * 4, nullptr, nullptr, nullptr};
  int strides[4] = {-width * 4, 0, 0, 0};
  if (sws_scale(d->fScaler, f->data, f->linesize, 0, f->height, rows, strides) <= 0)
    return false;
  if (!info.hasAlpha)
    for (size_t i = 3; i < size_t(width) * size_t(height) * 4; i += 4)
      bgra[i] = 255;
  return true;
}

int64_t MPMovieReader::ReadAudio(size_t stream, int64_t first, int64_t count, int16_t* out) {
  if (stream >= fStreams.size() || fStreams[stream].video || !out || first < 0 || count <= 0)
    return 0;
  const MPMovieStreamInfo& info = fStreams[stream];
  const int channels = info.channels;
  std::memset(out, 0, size_t(count) * size_t(channels) * sizeof(int16_t));
  MPStreamDecoder* d = Decoder(stream);
  if (!d)
    return 0;
  const int64_t end = first + count;
  int64_t covered = 0;
  auto place = [&]() {
    int64_t from = std::max(first, d->fPendingStart);
    int64_t to = std::min(end, d->fPendingStart + int64_t(d->fPending.size()) / channels);
    if (to > from) {
      std::memcpy(out + (from - first) * channels,
                  d->fPending.data() + (from - d->fPendingStart) * channels,
                  size_t(to - from) * size_t(channels) * sizeof(int16_t));
      covered = std::max(covered, to - first);
    }
  };
  // Decoding goes on from where it stopped when the range starts there (or a little later);
  // otherwise the stream seeks to a little before the range.
  const int64_t rate = info.sampleRate;
  if (!d->fPositioned || first < d->fPendingStart || first > d->fNext + rate) {
    double preroll = 0.5;
    d->Seek(double(first) / double(rate) - preroll);
    d->fPositioned = true;
    d->fPending.clear();
    d->fPendingStart = 0;
    d->fNext = -1;  // taken from the next frame's time
  }
  place();
  if (!d->fResampler) {
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    AVChannelLayout source = d->fCodec->ch_layout;
    if (source.nb_channels != channels)
      source = layout;
    if (swr_alloc_set_opts2(&d->fResampler, &layout, AV_SAMPLE_FMT_S16, int(rate), &source,
                            d->fCodec->sample_fmt, d->fCodec->sample_rate, 0, nullptr) < 0 ||
        swr_init(d->fResampler) < 0)
      return covered;
  }
  while (d->fNext < end) {
    if (d->NextFrame() != 1)
      break;
    AVFrame* f = d->fFrame;
    if (f->nb_samples <= 0 || f->sample_rate != d->fCodec->sample_rate ||
        f->ch_layout.nb_channels != channels || f->format != d->fCodec->sample_fmt)
      continue;  // a format change inside the stream is not followed
    d->fPending.resize(size_t(f->nb_samples) * size_t(channels));
    uint8_t* target[1] = {reinterpret_cast<uint8_t*>(d->fPending.data())};
    int n = swr_convert(d->fResampler, target, f->nb_samples,
                        const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (n < 0)
      break;
    d->fPending.resize(size_t(n) * size_t(channels));
    double t = d->FrameTime();
    int64_t position = std::isnan(t) ? d->fNext : int64_t(std::llround(t * double(rate)));
    // Frames follow each other without gaps unless their times jump by half a second (some
    // containers stamp sound coarsely).
    if (d->fNext >= 0 && std::llabs(position - d->fNext) < rate / 2)
      position = d->fNext;
    d->fPendingStart = position;
    d->fNext = position + n;
    place();
  }
  return covered;
}

// ==== Writer ====

struct MPMovieWriter::Impl {
  ~Impl() {
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    av_frame_free(&videoFrame);
    av_frame_free(&audioFrame);
    av_packet_free(&packet);
    sws_freeContext(scaler);
    swr_free(&resampler);
    if (fifo)
      av_audio_fifo_free(fifo);
    if (format)
      avformat_free_context(format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  static int Write(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<Impl*>(opaque);
    int fd = self->file.Descriptor();
    int done = 0;
    while (done < size) {
      ssize_t n = ::write(fd, buffer + done, size_t(size - done));
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        self->file.Fail(n < 0 ? errno : EIO);
        return AVERROR(EIO);
      }
      done += int(n);
    }
    return size;
  }

  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<Impl*>(opaque);
    int fd = self->file.Descriptor();
    if (whence == AVSEEK_SIZE) {
      struct stat st;
      return fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(EIO);
    }
    off_t at = lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
  }

  bool Send(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0)
      return false;
    for (;;) {
      int rc = avcodec_receive_packet(codec, packet);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
        return true;
      if (rc < 0)
        return false;
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if ((interleave ? av_interleaved_write_frame(format, packet)
                      : av_write_frame(format, packet)) < 0)
        return false;
    }
  }

  // Encodes whole frames from the fifo; with flush also the rest.
  bool DrainAudio(bool flush) {
    int size = audio->frame_size > 0 ? audio->frame_size : 1024;
    while (av_audio_fifo_size(fifo) >= size || (flush && av_audio_fifo_size(fifo) > 0)) {
      int n = std::min(size, av_audio_fifo_size(fifo));
      bool pad = n < size && !(audio->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME |
                                                              AV_CODEC_CAP_VARIABLE_FRAME_SIZE));
      int frames = pad ? size : n;
      av_frame_unref(audioFrame);
      audioFrame->nb_samples = frames;
      audioFrame->format = audio->sample_fmt;
      audioFrame->sample_rate = audio->sample_rate;
      if (av_channel_layout_copy(&audioFrame->ch_layout, &audio->ch_layout) < 0 ||
          av_frame_get_buffer(audioFrame, 0) < 0)
        return false;
      if (pad)
        av_samples_set_silence(audioFrame->extended_data, 0, frames,
                               audio->ch_layout.nb_channels, audio->sample_fmt);
      if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(audioFrame->extended_data), n) < n)
        return false;
      audioFrame->pts = audioPts;
      audioPts += frames;
      if (!Send(audio, audioStream, audioFrame))
        return false;
    }
    return true;
  }

  BFileReplacement file;
  AVFormatContext* format = nullptr;
  bool interleave = true;
  AVIOContext* io = nullptr;
  AVPacket* packet = nullptr;
  // Video
  AVCodecContext* video = nullptr;
  AVStream* videoStream = nullptr;
  AVFrame* videoFrame = nullptr;
  SwsContext* scaler = nullptr;
  int32_t inWidth = 0, inHeight = 0;  // the host's frames
  int32_t padWidth = 0, padHeight = 0;  // the frames edge-replicated to the encoder's size
  std::vector<uint8_t> padded;
  int64_t lastVideoPts = -1;
  // Audio
  AVCodecContext* audio = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* audioFrame = nullptr;
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  int32_t inRate = 0, inChannels = 0, inBits = 0;
  int64_t audioPts = 0;
};

MPMovieWriter::MPMovieWriter() = default;

MPMovieWriter::~MPMovieWriter() {
  if (fImpl)
    fImpl->file.Abort();
}

bool MPMovieWriter::Open(const char* path, const char* format) {
  if (!path || !*path || !format)
    return false;
  auto impl = std::make_unique<Impl>();
  if (avformat_alloc_output_context2(&impl->format, nullptr, format, path) < 0 || !impl->format)
    return false;
  impl->packet = av_packet_alloc();
  impl->videoFrame = av_frame_alloc();
  impl->audioFrame = av_frame_alloc();
  if (!impl->packet || !impl->videoFrame || !impl->audioFrame)
    return false;
  fImpl = std::move(impl);
  return true;
}

bool MPMovieWriter::HasVideo() const {
  return fImpl && fImpl->video;
}

bool MPMovieWriter::HasAudio() const {
  return fImpl && fImpl->audio;
}

double MPQualityToCrf(int32_t quality) {
  quality = std::clamp(quality, 1, 100);
  return 40.0 - 0.35 * quality;  // 1 -> 39.65, 100 -> 5
}

int32_t MPQualityToQscale(int32_t quality) {
  quality = std::clamp(quality, 1, 100);
  return 31 - (quality - 1) * 29 / 99;  // 1 -> 31, 100 -> 2
}

bool MPMovieWriter::AddVideo(const MPVideoSettings& settings, int32_t inputWidth,
                             int32_t inputHeight) {
  if (!fImpl || fBegun || fImpl->video || inputWidth <= 0 || inputHeight <= 0 ||
      inputWidth > kMaxSide || inputHeight > kMaxSide || settings.rateNum <= 0 ||
      settings.rateDen <= 0)
    return false;
  Impl& m = *fImpl;
  const AVCodec* codec = avcodec_find_encoder_by_name(settings.encoder.c_str());
  if (!codec || codec->type != AVMEDIA_TYPE_VIDEO)
    return false;
  AVPixelFormat pixels = !settings.pixelFormat.empty()
                             ? av_get_pix_fmt(settings.pixelFormat.c_str())
                             : (codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_NONE);
  if (pixels == AV_PIX_FMT_NONE)
    return false;
  int32_t width = settings.width > 0 ? settings.width : inputWidth;
  int32_t height = settings.height > 0 ? settings.height : inputHeight;
  if (width > kMaxSide || height > kMaxSide)
    return false;
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(pixels);
  // Subsampled chroma needs whole chroma blocks: odd sizes are padded by repeating the edge.
  int32_t encWidth = width, encHeight = height;
  if (desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB)) {
    int32_t xs = 1 << desc->log2_chroma_w, ys = 1 << desc->log2_chroma_h;
    encWidth = (width + xs - 1) / xs * xs;
    encHeight = (height + ys - 1) / ys * ys;
  }
  m.video = avcodec_alloc_context3(codec);
  if (!m.video)
    return false;
  AVCodecContext* c = m.video;
  c->width = encWidth;
  c->height = encHeight;
  c->pix_fmt = pixels;
  c->time_base = AVRational{settings.rateDen, settings.rateNum};
  c->framerate = AVRational{settings.rateNum, settings.rateDen};
  c->sample_aspect_ratio = AVRational{1, 1};
  if (settings.bitrate > 0)
    c->bit_rate = settings.bitrate;
  const bool h264 = settings.encoder == "libx264";
  if (h264) {
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    if (!settings.profile.empty())
      av_opt_set(c->priv_data, "profile", settings.profile.c_str(), 0);
    if (settings.quality > 0)
      av_opt_set_double(c->priv_data, "crf", MPQualityToCrf(settings.quality), 0);
    else if (settings.bitrate > 0) {
      c->rc_max_rate = settings.bitrate;
      c->rc_buffer_size = int(std::min<int64_t>(settings.bitrate, INT32_MAX));
    }
    c->gop_size = int(std::min<int64_t>(250, 10LL * settings.rateNum / settings.rateDen + 1));
  } else if (settings.quality > 0) {
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * MPQualityToQscale(settings.quality);
  }
  if (settings.encoder == "mjpeg" && pixels == AV_PIX_FMT_YUVJ420P)
    c->color_range = AVCOL_RANGE_JPEG;
  if (m.format->oformat->flags & AVFMT_GLOBALHEADER)
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(c, codec, nullptr) < 0)
    return false;
  m.videoStream = avformat_new_stream(m.format, nullptr);
  if (!m.videoStream || avcodec_parameters_from_context(m.videoStream->codecpar, c) < 0)
    return false;
  m.videoStream->time_base = c->time_base;
  m.videoStream->avg_frame_rate = c->framerate;
  m.videoStream->r_frame_rate = c->framerate;

  m.inWidth = inputWidth;
  m.inHeight = inputHeight;
  // Without scaling, the padded frame is the input repeated at its edges.
  bool scaling = width != inputWidth || height != inputHeight;
  m.padWidth = scaling ? inputWidth : encWidth;
  m.padHeight = scaling ? inputHeight : encHeight;
  m.scaler = sws_getContext(m.padWidth, m.padHeight, AV_PIX_FMT_BGRA, scaling ? width : encWidth,
                            scaling ? height : encHeight, pixels, SWS_BICUBIC, nullptr, nullptr,
                            nullptr);
  if (!m.scaler)
    return false;
  if (desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB)) {
    int matrix = h264 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    int fullRange = c->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    sws_setColorspaceDetails(m.scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             sws_getCoefficients(matrix), fullRange, 0, 1 << 16, 1 << 16);
  }
  m.videoFrame->format = pixels;
  m.videoFrame->width = encWidth;
  m.videoFrame->height = encHeight;
  if (av_frame_get_buffer(m.videoFrame, 0) < 0)
    return false;
  if (scaling && (encWidth != width || encHeight != height)) {
    // A scaled picture that still needs padding: clear the border once.
    av_frame_make_writable(m.videoFrame);
  }
  return true;
}

bool MPMovieWriter::AddAudio(const MPAudioSettings& settings, int32_t inputRate,
                             int32_t inputChannels, int32_t inputBits) {
  if (!fImpl || fBegun || fImpl->audio || inputRate <= 0 || inputRate > 768000 ||
      inputChannels <= 0 || inputChannels > 8 || (inputBits != 8 && inputBits != 16))
    return false;
  Impl& m = *fImpl;
  const AVCodec* codec = avcodec_find_encoder_by_name(settings.encoder.c_str());
  if (!codec || codec->type != AVMEDIA_TYPE_AUDIO)
    return false;
  m.audio = avcodec_alloc_context3(codec);
  if (!m.audio)
    return false;
  AVCodecContext* c = m.audio;
  c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  if (settings.encoder == "pcm_u8")
    c->sample_fmt = AV_SAMPLE_FMT_U8;
  c->sample_rate = settings.sampleRate > 0 ? settings.sampleRate : inputRate;
  av_channel_layout_default(&c->ch_layout, settings.channels > 0 ? settings.channels
                                                                 : inputChannels);
  if (settings.bitrate > 0)
    c->bit_rate = settings.bitrate;
  c->time_base = AVRational{1, c->sample_rate};
  if (m.format->oformat->flags & AVFMT_GLOBALHEADER)
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(c, codec, nullptr) < 0)
    return false;
  m.audioStream = avformat_new_stream(m.format, nullptr);
  if (!m.audioStream || avcodec_parameters_from_context(m.audioStream->codecpar, c) < 0)
    return false;
  m.audioStream->time_base = c->time_base;
  AVChannelLayout in;
  av_channel_layout_default(&in, inputChannels);
  if (swr_alloc_set_opts2(&m.resampler, &c->ch_layout, c->sample_fmt, c->sample_rate, &in,
                          inputBits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16, inputRate, 0,
                          nullptr) < 0 ||
      swr_init(m.resampler) < 0)
    return false;
  m.fifo = av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, 4096);
  m.inRate = inputRate;
  m.inChannels = inputChannels;
  m.inBits = inputBits;
  return m.fifo != nullptr;
}

bool MPMovieWriter::Begin() {
  if (!fImpl || fBegun || (!fImpl->video && !fImpl->audio))
    return false;
  Impl& m = *fImpl;
  if (!m.file.Open(m.format->url)) {
    fError = std::strerror(m.file.Error());
    return false;
  }
  constexpr int kBuffer = 1 << 16;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
  if (!buffer)
    return false;
  m.io = avio_alloc_context(buffer, kBuffer, 1, &m, nullptr, &Impl::Write, &Impl::Seek);
  if (!m.io) {
    av_free(buffer);
    return false;
  }
  m.io->seekable = AVIO_SEEKABLE_NORMAL;
  m.format->pb = m.io;
  m.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (avformat_write_header(m.format, nullptr) < 0)
    return false;
  // The AVI muxer's own interleaving gives an MP3 stream's first video frame a gap.
  m.interleave = std::strcmp(m.format->oformat->name, "avi") != 0;
  fBegun = true;
  return true;
}

bool MPMovieWriter::WriteVideo(const uint8_t* bgra, int64_t frameNumber) {
  if (!IsWriting() || !fImpl->video || !bgra)
    return false;
  Impl& m = *fImpl;
  if (frameNumber <= m.lastVideoPts)
    frameNumber = m.lastVideoPts + 1;  // times never run backwards
  const size_t inRow = size_t(m.inWidth) * 4;
  const uint8_t* top;
  int stride;
  if (m.padWidth == m.inWidth && m.padHeight == m.inHeight) {
    top = bgra + (size_t(m.inHeight) - 1) * inRow;  // rows come last row first
    stride = -int(inRow);
  } else {
    const size_t row = size_t(m.padWidth) * 4;
    m.padded.resize(row * size_t(m.padHeight));
    for (int32_t y = 0; y < m.padHeight; ++y) {
      const uint8_t* source = bgra + size_t(m.inHeight - 1 - std::min(y, m.inHeight - 1)) * inRow;
      uint8_t* target = m.padded.data() + size_t(y) * row;
      std::memcpy(target, source, inRow);
      for (int32_t x = m.inWidth; x < m.padWidth; ++x)
        std::memcpy(target + size_t(x) * 4, source + inRow - 4, 4);
    }
    top = m.padded.data();
    stride = int(row);
  }
  if (av_frame_make_writable(m.videoFrame) < 0)
    return false;
  const uint8_t* planes[4] = {top, nullptr, nullptr, nullptr};
  int strides[4] = {stride, 0, 0, 0};
  if (sws_scale(m.scaler, planes, strides, 0, m.padHeight, m.videoFrame->data,
                m.videoFrame->linesize) <= 0)
    return false;
  m.videoFrame->pts = frameNumber;
  m.videoFrame->quality = m.video->global_quality;
  m.lastVideoPts = frameNumber;
  return m.Send(m.video, m.videoStream, m.videoFrame);
}

bool MPMovieWriter::WriteAudio(const void* samples, int32_t frames) {
  if (!IsWriting() || !fImpl->audio || !samples || frames < 0)
    return false;
  if (frames == 0)
    return true;
  Impl& m = *fImpl;
  int room = swr_get_out_samples(m.resampler, frames);
  if (room <= 0)
    return false;
  std::vector<uint8_t*> planes(size_t(m.audio->ch_layout.nb_channels), nullptr);
  if (av_samples_alloc(planes.data(), nullptr, m.audio->ch_layout.nb_channels, room,
                       m.audio->sample_fmt, 0) < 0)
    return false;
  const uint8_t* in[1] = {static_cast<const uint8_t*>(samples)};
  int n = swr_convert(m.resampler, planes.data(), room, in, frames);
  bool ok = n >= 0 && av_audio_fifo_write(m.fifo, reinterpret_cast<void**>(planes.data()), n) == n;
  av_freep(&planes[0]);
  return ok && m.DrainAudio(false);
}

bool MPMovieWriter::Finish() {
  if (!IsWriting())
    return false;
  Impl& m = *fImpl;
  fFinished = true;
  bool ok = true;
  if (m.audio) {
    // The resampler's tail, then the fifo's rest, then the encoder's delay.
    int room = swr_get_out_samples(m.resampler, 0);
    if (room > 0) {
      std::vector<uint8_t*> planes(size_t(m.audio->ch_layout.nb_channels), nullptr);
      if (av_samples_alloc(planes.data(), nullptr, m.audio->ch_layout.nb_channels, room,
                           m.audio->sample_fmt, 0) >= 0) {
        int n = swr_convert(m.resampler, planes.data(), room, nullptr, 0);
        if (n > 0)
          av_audio_fifo_write(m.fifo, reinterpret_cast<void**>(planes.data()), n);
        av_freep(&planes[0]);
      }
    }
    ok = m.DrainAudio(true) && m.Send(m.audio, m.audioStream, nullptr) && ok;
  }
  if (m.video)
    ok = m.Send(m.video, m.videoStream, nullptr) && ok;
  ok = av_write_trailer(m.format) >= 0 && ok;
  avio_flush(m.io);
  ok = m.io->error >= 0 && ok;
  if (!ok) {
    m.file.Abort();
    return false;
  }
  if (!m.file.Commit()) {
    fError = std::strerror(m.file.Error());
    return false;
  }
  return true;
}
