#include "Capture/Decoding/AudioFileSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "Core/Base/TessaryError.h"
#include "Core/Log/Log.h"

namespace tessary {

namespace {

std::string ffmpegErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(error, text, sizeof text) < 0) return "error " + std::to_string(error);
  return text;
}

// FFmpeg's own complaints go to the diagnostic log rather than the terminal;
// what a caller must know reaches it as an error.
void logFromFFmpeg(void* context, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_ERROR) return;
  char line[1024];
  int printPrefix = 1;
  av_log_format_line2(context, level, format, arguments, line, sizeof line, &printPrefix);
  std::string_view text(line);
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty()) log::line("ffmpeg", text);
}

void routeFFmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(logFromFFmpeg); });
}

}  // namespace

struct AudioFileSource::FFmpeg {
  AVFormatContext* container = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwrContext* toFloat = nullptr;  // for codecs that decode to something other than float
  int toFloatFrom = AV_SAMPLE_FMT_NONE;
  int streamIndex = -1;
  bool demuxEnded = false;

  ~FFmpeg() {
    swr_free(&toFloat);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&container);
  }
};

AudioFileSource::AudioFileSource(const std::filesystem::path& path)
    : name_(path.filename().string()), ffmpeg_(std::make_unique<FFmpeg>()) {
  routeFFmpegLog();
  auto cannotDecode = [&](const std::string& reason) {
    return TessaryError::unsupported("Cannot decode audio file " + name_ + ": " + reason);
  };
  FFmpeg& f = *ffmpeg_;
  // The path is a local file and nothing else: FFmpeg would otherwise read a
  // name like "pipe:0" or "concat:a|b" as a protocol, and a playlist inside
  // the file could pull in other resources.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const std::string url = "file:" + path.string();
  const int opened = avformat_open_input(&f.container, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) throw cannotDecode(ffmpegErrorText(opened));
  if (int error = avformat_find_stream_info(f.container, nullptr); error < 0) {
    throw cannotDecode(ffmpegErrorText(error));
  }
  const AVCodec* decoder = nullptr;
  f.streamIndex = av_find_best_stream(f.container, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (f.streamIndex == AVERROR_STREAM_NOT_FOUND) throw cannotDecode("the file has no audio track");
  if (f.streamIndex == AVERROR_DECODER_NOT_FOUND) throw cannotDecode("no decoder for its audio format");
  if (f.streamIndex < 0) throw cannotDecode(ffmpegErrorText(f.streamIndex));
  AVStream* stream = f.container->streams[f.streamIndex];
  // Only the audio track is demuxed; a video track is skipped unread.
  for (unsigned i = 0; i < f.container->nb_streams; ++i) {
    if (static_cast<int>(i) != f.streamIndex) f.container->streams[i]->discard = AVDISCARD_ALL;
  }

  f.codec = avcodec_alloc_context3(decoder);
  f.packet = av_packet_alloc();
  f.frame = av_frame_alloc();
  if (f.codec == nullptr || f.packet == nullptr || f.frame == nullptr)
    throw cannotDecode(ffmpegErrorText(AVERROR(ENOMEM)));
  if (int error = avcodec_parameters_to_context(f.codec, stream->codecpar); error < 0) {
    throw cannotDecode(ffmpegErrorText(error));
  }
  if (int error = avcodec_open2(f.codec, decoder, nullptr); error < 0)
    throw cannotDecode(ffmpegErrorText(error));

  format_ = AudioFormat{f.codec->sample_rate, f.codec->ch_layout.nb_channels};
  if (format_.sampleRate < 1 || format_.channels < 1) {
    throw cannotDecode("the audio track states no sample rate or channel count");
  }
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    lengthFrames_ = av_rescale_q(stream->duration, stream->time_base, AVRational{1, format_.sampleRate});
  } else if (f.container->duration != AV_NOPTS_VALUE && f.container->duration > 0) {
    lengthFrames_ = av_rescale(f.container->duration, format_.sampleRate, AV_TIME_BASE);
  }
}

AudioFileSource::~AudioFileSource() {
  if (skippedPackets_ > 0) {
    log::line("decoding", "skipped " + std::to_string(skippedPackets_) + " damaged packets of " + name_);
  }
}

void AudioFileSource::failReading(const std::string& reason) const {
  throw TessaryError::unsupported("Failed reading " + name_ + ": " + reason);
}

std::size_t AudioFileSource::read(std::size_t maxFrames, std::vector<float>& out) {
  out.clear();
  const auto channels = static_cast<std::size_t>(format_.channels);
  std::size_t frames = 0;
  while (frames < maxFrames) {
    const std::size_t available = (carry_.size() - carryOffset_) / channels;
    if (available == 0) {
      if (drained_ || !decodeNextFrame()) break;
      continue;
    }
    const std::size_t taken = std::min(available, maxFrames - frames);
    const auto begin = carry_.begin() + static_cast<std::ptrdiff_t>(carryOffset_);
    out.insert(out.end(), begin, begin + static_cast<std::ptrdiff_t>(taken * channels));
    carryOffset_ += taken * channels;
    frames += taken;
  }
  return frames;
}

bool AudioFileSource::decodeNextFrame() {
  FFmpeg& f = *ffmpeg_;
  while (true) {
    const int received = avcodec_receive_frame(f.codec, f.frame);
    if (received >= 0) {
      const bool hasFrames = f.frame->nb_samples > 0;
      if (hasFrames) appendDecodedFrame();
      av_frame_unref(f.frame);
      if (hasFrames) return true;
      continue;
    }
    if (received == AVERROR_EOF) {
      drained_ = true;
      return false;
    }
    if (received == AVERROR_INVALIDDATA) {
      ++skippedPackets_;
      continue;
    }
    if (received != AVERROR(EAGAIN)) failReading(ffmpegErrorText(received));
    if (f.demuxEnded) {
      // A drained decoder never asks for more input; stop rather than spin.
      drained_ = true;
      return false;
    }

    const int demuxed = av_read_frame(f.container, f.packet);
    if (demuxed == AVERROR_EOF) {
      f.demuxEnded = true;
      avcodec_send_packet(f.codec, nullptr);  // drain what the decoder holds
      continue;
    }
    if (demuxed < 0) failReading(ffmpegErrorText(demuxed));
    if (f.packet->stream_index != f.streamIndex) {
      av_packet_unref(f.packet);
      continue;
    }
    const int sent = avcodec_send_packet(f.codec, f.packet);
    av_packet_unref(f.packet);
    if (sent == AVERROR_INVALIDDATA) {
      ++skippedPackets_;
    } else if (sent < 0 && sent != AVERROR(EAGAIN)) {
      failReading(ffmpegErrorText(sent));
    }
  }
}

void AudioFileSource::appendDecodedFrame() {
  FFmpeg& f = *ffmpeg_;
  const AVFrame& frame = *f.frame;
  if (frame.ch_layout.nb_channels != format_.channels ||
      (frame.sample_rate != 0 && frame.sample_rate != format_.sampleRate)) {
    failReading("the audio format changes within the file");
  }
  const auto channels = static_cast<std::size_t>(format_.channels);
  const auto frames = static_cast<std::size_t>(frame.nb_samples);
  carry_.resize(frames * channels);
  carryOffset_ = 0;
  float* out = carry_.data();
  switch (frame.format) {
    case AV_SAMPLE_FMT_FLT:
      std::memcpy(out, frame.extended_data[0], frames * channels * sizeof(float));
      return;
    case AV_SAMPLE_FMT_FLTP:
      for (std::size_t c = 0; c < channels; ++c) {
        const auto* plane = reinterpret_cast<const float*>(frame.extended_data[c]);
        for (std::size_t i = 0; i < frames; ++i) out[i * channels + c] = plane[i];
      }
      return;
    default:
      break;
  }
  if (f.toFloat == nullptr || f.toFloatFrom != frame.format) {
    swr_free(&f.toFloat);
    f.toFloatFrom = frame.format;
    const int status = swr_alloc_set_opts2(
        &f.toFloat, &f.frame->ch_layout, AV_SAMPLE_FMT_FLT, format_.sampleRate, &f.frame->ch_layout,
        static_cast<AVSampleFormat>(frame.format), format_.sampleRate, 0, nullptr);
    if (status < 0 || swr_init(f.toFloat) < 0) {
      swr_free(&f.toFloat);
      failReading("cannot convert its samples to floating point");
    }
  }
  auto* target = reinterpret_cast<uint8_t*>(out);
  const int converted = swr_convert(f.toFloat, &target, frame.nb_samples,
                                    const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
  if (converted < 0) failReading(ffmpegErrorText(converted));
  carry_.resize(static_cast<std::size_t>(converted) * channels);
}

}  // namespace tessary
